// Registration of the action classes.
#include "actions/ActionRegistration.h"

#include "actions/PlaybackActions.h"
#include "actions/RadioCaptureActions.h"
#include "actions/ShutdownActions.h"
#include "actions/VolumeAction.h"
#include "core/SchedulerAction.h"

// Passes the static class descriptor of each listed action to the action repository, one after
// another in list order. That order is what the editor's menu shows, so moving an entry here moves
// it there. The list holds pointers because an initializer list cannot hold references.
void RegisterSchedulerActions() {
    for (const TSchedulerActionClass* actionClass : {
             &TSchedulerPausePlaybackAction::Class,
             &TSchedulerResumePlaybackAction::Class,
             &TSchedulerStartPlaybackAction::Class,
             &TSchedulerStopPlaybackAction::Class,
             &TSchedulerNextTrackAction::Class,
             &TSchedulerStartRadioCaptureAction::Class,
             &TSchedulerStopRadioCaptureAction::Class,
             &TSchedulerHibernateAction::Class,
             &TSchedulerShutdownAction::Class,
             &TSchedulerSleepAction::Class,
             &TSchedulerCloseAppAction::Class,
             &TSchedulerChangeVolumeAction::Class,
         })
        TSchedulerActionRepository::Register(*actionClass);
}
