// The headless player's side of the plug-ins' dialogs: their opening and closing in the log,
// the script's answers to modal dialogs, questions and file dialogs, and the commands that act
// on dialogs by control name.
#pragma once

#include <memory>
#include <string_view>

class THeadlessSession;
struct THeadlessCommand;

// Made by the session when a Qt application runs (vemo-player runs one on the offscreen
// platform for its headless runs), so that the plug-ins' dialogs exist as real widgets.
//
// A modal dialog, a question or a file dialog that a plug-in opens runs the script's
// following lines until it is closed or answered; dialog commands then act on the innermost
// modal dialog, otherwise on the plug-in window shown last. An error on such a line closes
// the modal dialogs and ends the script with that line's error.
class THeadlessDialogs {
public:
    explicit THeadlessDialogs(THeadlessSession& session);
    ~THeadlessDialogs();
    THeadlessDialogs(const THeadlessDialogs&) = delete;
    THeadlessDialogs& operator=(const THeadlessDialogs&) = delete;

    // A Qt application runs to show dialogs in.
    static bool Available();

    // A modal dialog, a question or a file dialog waits for the script.
    bool InModal() const;
    // After each step outside modal dialogs: the windows that closed are freed.
    void AfterStep();

    class TImpl;
    TImpl& Impl() { return *impl_; }

private:
    std::unique_ptr<TImpl> impl_;
};

// The dialog commands by name, after those of HeadlessCommands.cpp; null for none.
const THeadlessCommand* FindHeadlessDialogCommand(std::string_view name);
