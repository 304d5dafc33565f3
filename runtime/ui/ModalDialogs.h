// The one way the plug-in shows a modal dialog, a message box or a file dialog, so that a host
// without a person in front of it, or a test, can answer them.
#pragma once

#include "runtime/ui/UiApi.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <optional>

class QDialog;
class QWidget;

// A message box as the plug-in asks for it. The box belongs to `owner` (the dialog that raises
// it) and carries the owner window's title.
struct TBRXMessageBoxRequest {
    QWidget* owner = nullptr;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// A dialog that picks one existing file to open.
struct TBRXOpenFileRequest {
    QWidget* owner = nullptr;
    // Qt's form, "All Supported (*.mp3 *.flac)"; the first is chosen.
    QStringList nameFilters;
    // The initial choice; may be empty.
    QString fileName;
};

// Answers the plug-in's modal requests synchronously instead of a person. Installed by the
// host or a test; everything runs on the user-interface thread.
//
// A dialog is handed over shown and modal, but without a loop of its own: the handler acts on
// its controls by name (TBRXDialogControls) as a person would, and usually ends by clicking a
// button that closes it. When ExecDialog returns, a dialog still open is rejected (as its
// close box would do), and the code that asked carries on with the dialog's result. A dialog
// opened from inside that one (a settings dialog from the task editor) calls the handler again
// while the first call is still running; its commands act on the innermost dialog.
class IBRXModalHandler {
public:
    virtual void ExecDialog(QDialog& dialog) = 0;
    // The button chosen; NoButton stands for a box closed without a choice.
    virtual QMessageBox::StandardButton MessageBox(const TBRXMessageBoxRequest& request) = 0;
    // The chosen file, or none when the choice was cancelled.
    virtual std::optional<QString> OpenFile(const TBRXOpenFileRequest& request) = 0;

protected:
    ~IBRXModalHandler() = default;
};

// Makes `handler` answer from now on (null: every request is shown for real, in its own modal
// loop) and answers the handler it replaces.
VEMO_RUNTIME_UI_API IBRXModalHandler* BRXSetModalHandler(IBRXModalHandler* handler);
VEMO_RUNTIME_UI_API IBRXModalHandler* BRXModalHandler();

// Shows `dialog` modally and answers its result (QDialog::Accepted or Rejected).
VEMO_RUNTIME_UI_API int BRXExecDialog(QDialog& dialog);
// A message box owned by `owner`, titled with the owner window's title; answers the button
// chosen.
VEMO_RUNTIME_UI_API QMessageBox::StandardButton
BRXMessageBox(QWidget* owner, const QString& text, QMessageBox::Icon icon,
              QMessageBox::StandardButtons buttons,
              QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
// An open-file dialog owned by `owner`; the chosen file, or none.
VEMO_RUNTIME_UI_API std::optional<QString> BRXOpenFileDialog(const TBRXOpenFileRequest& request);
