// The modal seam: real modal loops without a handler, synchronous answers with one; and the
// controls a handler acts on by name.
#include "runtime/ui/ModalDialogs.h"
#include "runtime/ui/DialogControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A handler whose answers the test gives as functions.
class THandler : public IBRXModalHandler {
public:
    // Installed for the lifetime of the object. The destructor puts the earlier handler back, so
    // nested handlers must end in the reverse order of their creation.
    THandler() { previous_ = BRXSetModalHandler(this); }
    ~THandler() { BRXSetModalHandler(previous_); }

    void ExecDialog(QDialog& dialog) override {
        ++dialogs;
        // With no function set, the dialog is only counted and stays open.
        if (onDialog)
            onDialog(dialog);
    }
    QMessageBox::StandardButton MessageBox(const TBRXMessageBoxRequest& request) override {
        // Kept so that the test can look at the request after the call has returned.
        box = request;
        return answer;
    }
    std::optional<QString> OpenFile(const TBRXOpenFileRequest& request) override {
        file = request;
        return chosen;
    }

    std::function<void(QDialog&)> onDialog;
    int dialogs = 0;
    TBRXMessageBoxRequest box;
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    TBRXOpenFileRequest file;
    // An empty value is the answer of a file dialog that was cancelled.
    std::optional<QString> chosen;

private:
    IBRXModalHandler* previous_;
};

// A dialog with one control of each kind the handler acts on.
class TDialog : public QDialog {
public:
    TDialog() {
        setObjectName("dlg");
        setWindowTitle("Owner");
        auto* layout = new QVBoxLayout(this);
        // The object name is what the handler's calls search for, so each control gets one as it
        // is added.
        auto add = [&](QWidget* w, const char* name) {
            w->setObjectName(name);
            layout->addWidget(w);
        };
        add(ok = new QPushButton("OK"), "btnOk");
        add(check = new QCheckBox("c"), "cbCheck");
        add(group = new QGroupBox("g"), "gbGroup");
        // Qt checks a group box when it becomes checkable, so unchecking it later is a real
        // change.
        group->setCheckable(true);
        add(edit = new QLineEdit, "edText");
        add(spin = new QSpinBox, "seCount");
        add(time = new QTimeEdit, "teTime");
        add(moment = new QDateTimeEdit, "dteMoment");
        // Keeps the entered moment independent of the time zone of the machine.
        moment->setTimeSpec(Qt::UTC);
        add(list = new QComboBox, "cbList");
        list->addItems({"a", "b"});
        add(hidden = new QPushButton("h"), "btnHidden");
        // An explicit hide survives show() on the dialog; a child that was merely not shown yet
        // would appear with it.
        hidden->hide();
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        // clicked comes from a click, not from setChecked, so the counter tells the two ways of
        // changing the box apart.
        connect(check, &QCheckBox::clicked, this, [this] { ++checkClicks; });
        menu = new QMenu(this);
        menu->setObjectName("pmMenu");
        item = menu->addAction("item");
        item->setObjectName("miItem");
        // The item takes over itemAllowed only when the menu opens. Until then it keeps the state
        // of the last opening.
        connect(menu, &QMenu::aboutToShow, this, [this] { item->setEnabled(itemAllowed); });
        connect(item, &QAction::triggered, this, [this] { ++itemRuns; });
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Recorded before the base class sees the key, since QDialog may act on it, for instance
        // by closing on Escape.
        keys += QKeySequence(event->keyCombination()).toString();
        QDialog::keyPressEvent(event);
    }

    QPushButton* ok;
    QCheckBox* check;
    QGroupBox* group;
    QLineEdit* edit;
    QSpinBox* spin;
    QTimeEdit* time;
    QDateTimeEdit* moment;
    QComboBox* list;
    QPushButton* hidden;
    QMenu* menu;
    QAction* item;
    bool itemAllowed = true;
    int checkClicks = 0;
    int itemRuns = 0;
    QString keys;
};

} // namespace

TEST(ModalDialogs, WithoutAHandlerTheRealModalLoopsRun) {
    TDialog dialog;
    // Queued before the blocking call; the timer fires once the dialog's own event loop runs.
    QTimer::singleShot(0, &dialog, [&] { dialog.ok->click(); });
    EXPECT_EQ(BRXExecDialog(dialog), QDialog::Accepted);

    QWidget* seen = nullptr;
    QString title;
    QTimer::singleShot(0, &dialog, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // Noted while the box is open, because it is gone when BRXMessageBox returns.
        seen = box->parentWidget();
        title = box->windowTitle();
        // Yes is not the default button, so the result must come from the click and not from the
        // default.
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(BRXMessageBox(&dialog, "Sure?", QMessageBox::Question,
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No),
              QMessageBox::Yes);
    EXPECT_EQ(seen, &dialog);
    EXPECT_EQ(title, "Owner");
}

TEST(ModalDialogs, AHandlerActsOnTheShownDialogUntilItCloses) {
    THandler handler;
    TDialog dialog;
    bool shownWhileHandled = false;
    handler.onDialog = [&](QDialog& d) {
        // Taken inside the callback, as the dialog is hidden again when the call returns.
        shownWhileHandled = d.isVisible() && d.isModal();
        TBRXDialogControls::Click(d, "btnOk");
    };
    EXPECT_EQ(BRXExecDialog(dialog), QDialog::Accepted);
    EXPECT_TRUE(shownWhileHandled);
    EXPECT_FALSE(dialog.isVisible());

    handler.onDialog = [](QDialog&) {
    }; // left open: closed as by its close box
    EXPECT_EQ(BRXExecDialog(dialog), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());

    // The exception leaves through BRXExecDialog to the caller, and the dialog is hidden on that
    // way out too.
    handler.onDialog = [](QDialog& d) {
        TBRXDialogControls::Click(d, "btnNope");
    };
    EXPECT_THROW(BRXExecDialog(dialog), EInvalidArgument);
    EXPECT_FALSE(dialog.isVisible());

    // A dialog opened from inside a handled one is handled while the outer call runs.
    TDialog inner;
    // Neither Rejected (0) nor Accepted (1), so an inner call that never ran cannot pass for a
    // result.
    int innerResult = -1;
    handler.onDialog = [&](QDialog& d) {
        // Told apart by address, because both dialogs carry the object name "dlg".
        if (&d == &dialog) {
            innerResult = BRXExecDialog(inner);
            TBRXDialogControls::Click(d, "btnOk");
        } else {
            EXPECT_TRUE(dialog.isVisible());
            TBRXDialogControls::Click(d, "btnOk");
        }
    };
    EXPECT_EQ(BRXExecDialog(dialog), QDialog::Accepted);
    EXPECT_EQ(innerResult, QDialog::Accepted);
    // Accepted, left open, thrown out of, then the outer and the inner one. The count rises before
    // the callback, so the throwing run is included.
    EXPECT_EQ(handler.dialogs, 5);
}

TEST(ModalDialogs, MessageBoxesAndFileDialogsReachTheHandlerAsRequests) {
    THandler handler;
    TDialog owner;
    handler.answer = QMessageBox::Ok;
    // The owner is a child control: the request keeps the control itself, while the title is taken
    // from the window around it.
    EXPECT_EQ(BRXMessageBox(owner.edit, "Careful", QMessageBox::Warning, QMessageBox::Ok),
              QMessageBox::Ok);
    EXPECT_EQ(handler.box.owner, owner.edit);
    EXPECT_EQ(handler.box.title, "Owner"); // the owner's window
    EXPECT_EQ(handler.box.text, "Careful");
    EXPECT_EQ(handler.box.icon, QMessageBox::Warning);

    handler.chosen = "/music/a.mp3";
    EXPECT_EQ(BRXOpenFileDialog({&owner, {"All (*.mp3)"}, "/music/b.mp3"}), "/music/a.mp3");
    EXPECT_EQ(handler.file.owner, &owner);
    EXPECT_EQ(handler.file.nameFilters, QStringList{"All (*.mp3)"});
    EXPECT_EQ(handler.file.fileName, "/music/b.mp3");
    // Without a chosen file the caller gets no value, not an empty name.
    handler.chosen.reset();
    EXPECT_EQ(BRXOpenFileDialog({&owner, {}, {}}), std::nullopt);
}

TEST(DialogControls, ActLikeAPersonOrSayWhyNot) {
    TDialog d;
    // In Qt a child is visible only once its window is shown; after this btnHidden is the only
    // hidden control in the layout.
    d.show();
    TBRXDialogControls::SetChecked(d, "cbCheck", true);
    TBRXDialogControls::SetChecked(d, "cbCheck", true);
    EXPECT_TRUE(d.check->isChecked());
    EXPECT_EQ(d.checkClicks, 1); // clicked, and only when the state differed
    TBRXDialogControls::SetChecked(d, "gbGroup", false);
    EXPECT_FALSE(d.group->isChecked());

    TBRXDialogControls::SetValue(d, "edText", "typed");
    TBRXDialogControls::SetValue(d, "seCount", "7");
    TBRXDialogControls::SetValue(d, "teTime", "07:30");
    TBRXDialogControls::SetValue(d, "dteMoment", "2026-12-19 07:00:05");
    // For a list the value is the index as text, so "1" picks "b".
    TBRXDialogControls::SetValue(d, "cbList", "1");
    EXPECT_EQ(d.edit->text(), "typed");
    EXPECT_EQ(d.spin->value(), 7);
    EXPECT_EQ(d.time->time(), QTime(7, 30));
    EXPECT_EQ(d.moment->dateTime(), QDateTime(QDate(2026, 12, 19), QTime(7, 0, 5), Qt::UTC));
    EXPECT_EQ(d.list->currentIndex(), 1);

    // A menu item is chosen from its opened menu, so the menu's update decides.
    TBRXDialogControls::Click(d, "pmMenu/miItem");
    EXPECT_EQ(d.itemRuns, 1);
    // The item is still enabled from the last opening. The refusal below therefore shows that the
    // menu was opened, and its update run, before the item was judged.
    d.itemAllowed = false;
    // The item is also found by its bare name, without the menu in front.
    EXPECT_THROW(TBRXDialogControls::Click(d, "miItem"), EInvalidOperation);
    EXPECT_EQ(d.itemRuns, 1);

    // The name of the dialog itself is accepted as well as that of a control in it.
    TBRXDialogControls::PressKey(d, "dlg", QKeyCombination(Qt::ControlModifier, Qt::Key_Delete));
    EXPECT_EQ(d.keys, "Ctrl+Del");

    // EInvalidArgument covers an unknown name, a value that does not fit and a control of the
    // wrong kind. EInvalidOperation means that the control was found but cannot be used now.
    EXPECT_THROW(TBRXDialogControls::Click(d, "btnNope"), EInvalidArgument);
    EXPECT_THROW(TBRXDialogControls::Click(d, "btnHidden"), EInvalidOperation);
    d.ok->setEnabled(false);
    EXPECT_THROW(TBRXDialogControls::Click(d, "btnOk"), EInvalidOperation);
    // Two items have the indexes 0 and 1, so 2 is just past the end.
    EXPECT_THROW(TBRXDialogControls::SetValue(d, "cbList", "2"), EInvalidArgument);
    EXPECT_THROW(TBRXDialogControls::SetValue(d, "seCount", "x"), EInvalidArgument);
    EXPECT_THROW(TBRXDialogControls::SetValue(d, "teTime", "25:99"), EInvalidArgument);
    EXPECT_THROW(TBRXDialogControls::SetChecked(d, "edText", true), EInvalidArgument);
    EXPECT_THROW(TBRXDialogControls::Find<QSpinBox>(d, "edText"), EInvalidArgument);
}
