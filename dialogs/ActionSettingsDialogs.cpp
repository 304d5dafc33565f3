// Registration of the settings dialogs with their action classes.
#include "dialogs/ActionSettingsDialogs.h"

#include "actions/PlaybackActions.h"
#include "actions/VolumeAction.h"
#include "dialogs/ChangeVolumeSettingsDialog.h"
#include "dialogs/PlaybackSettingsDialog.h"

namespace {

// The parent window handle is the window's QWidget*.
template <class TDialog, class TAction> bool Show(void* parentWindow, TAction& action) {
    return TDialog::Execute(static_cast<QWidget*>(parentWindow), action);
}

} // namespace

void RegisterActionSettingsDialogs() {
    TSchedulerStartPlaybackAction::TSettings::SetDialog(
        Show<TVEMOSchedulerPlaybackSettingsDialog, TSchedulerStartPlaybackAction>);
    TSchedulerChangeVolumeAction::TSettings::SetDialog(
        Show<TVEMOSchedulerChangeVolumeSettingsDialog, TSchedulerChangeVolumeAction>);
}

void UnregisterActionSettingsDialogs() {
    TSchedulerStartPlaybackAction::TSettings::SetDialog(nullptr);
    TSchedulerChangeVolumeAction::TSettings::SetDialog(nullptr);
}
