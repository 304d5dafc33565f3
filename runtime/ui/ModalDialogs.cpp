// The modal seam: every modal request goes to the installed handler or to a real modal loop.
#include "runtime/ui/ModalDialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QWidget>

namespace {

// Borrowed, not owned: whoever installs a handler must keep it alive until another one or null is
// installed.
IBRXModalHandler* g_handler = nullptr;

// Closes a dialog the handler left open, also when the handler raised.
class TCloseIfOpen {
public:
    explicit TCloseIfOpen(QDialog& dialog) : dialog_(dialog) {}
    ~TCloseIfOpen() {
        // A dialog the handler has closed is left alone, because reject() would turn its Accepted
        // into Rejected.
        if (dialog_.isVisible())
            dialog_.reject();
    }
    TCloseIfOpen(const TCloseIfOpen&) = delete;
    TCloseIfOpen& operator=(const TCloseIfOpen&) = delete;

private:
    QDialog& dialog_;
};

} // namespace

IBRXModalHandler* BRXSetModalHandler(IBRXModalHandler* handler) {
    // Handing back the old handler lets a caller put it back when done, so installations can nest.
    IBRXModalHandler* previous = g_handler;
    g_handler = handler;
    return previous;
}

IBRXModalHandler* BRXModalHandler() {
    return g_handler;
}

int BRXExecDialog(QDialog& dialog) {
    if (!g_handler)
        return dialog.exec();
    // A dialog shown before may still hold its last result; the reset keeps an old Accepted from
    // being answered.
    dialog.setResult(QDialog::Rejected);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    {
        // The inner block ends before result() is read, so a reject() from the destructor is
        // already in the answer.
        TCloseIfOpen close(dialog);
        g_handler->ExecDialog(dialog);
    }
    return dialog.result();
}

QMessageBox::StandardButton BRXMessageBox(QWidget* owner, const QString& text,
                                          QMessageBox::Icon icon,
                                          QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton) {
    // The handler and the real box are both served from this one request. Without an owner the
    // title is empty.
    const TBRXMessageBoxRequest request{owner,   owner ? owner->window()->windowTitle() : QString(),
                                        text,    icon,
                                        buttons, defaultButton};
    if (g_handler)
        return g_handler->MessageBox(request);
    QMessageBox box(request.icon, request.title, request.text, request.buttons, request.owner);
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

std::optional<QString> BRXOpenFileDialog(const TBRXOpenFileRequest& request) {
    if (g_handler)
        return g_handler->OpenFile(request);
    QFileDialog dialog(request.owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(request.nameFilters);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    // The emptiness check keeps constFirst() below from reading an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
