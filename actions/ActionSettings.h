// TSchedulerActionSettings: how an action with settings offers its settings dialog without
// knowing any user interface.
#pragma once

#include "core/SchedulerAction.h"

// The settings dialog of action class TAction. The dialogs register one function per class
// when the module is loaded (SetDialog); an action holds one of these as a member and answers
// it from SettingsDialog() only while a dialog is registered, so without the dialogs (the
// command-line tool, the actions' own tests) the action is simply not editable.
template <class TAction>
class TSchedulerActionSettings final : public ISchedulerActionSettingsDialog {
public:
    // Shows the dialog on `action` over `parentWindow`; true when the user confirmed.
    using TShowDialog = bool (*)(void* parentWindow, TAction& action);

    explicit TSchedulerActionSettings(TAction& action) : action_(action) {}
    TSchedulerActionSettings(const TSchedulerActionSettings&) = delete;
    TSchedulerActionSettings& operator=(const TSchedulerActionSettings&) = delete;

    // Null unregisters.
    static void SetDialog(TShowDialog show) { show_ = show; }
    static bool HasDialog() { return show_ != nullptr; }
    // This, while a dialog is registered.
    ISchedulerActionSettingsDialog* Offer() { return show_ ? this : nullptr; }

    bool Execute(void* parentWindow) override { return show_ && show_(parentWindow, action_); }

private:
    static inline TShowDialog show_ = nullptr;
    TAction& action_;
};
