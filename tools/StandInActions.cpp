// The stand-in action classes: the real hierarchy and rules, no effect.
#include "StandInActions.h"

#include "core/SchedulerAction.h"

namespace {

// An action of class `C` that does nothing when it runs.
template <const TSchedulerActionClass& C> class TStandInAction : public TSchedulerAction {
public:
    using TSchedulerAction::TSchedulerAction;
    const TSchedulerActionClass& GetClass() const override { return C; }
    void Execute() override {}
};

template <const TSchedulerActionClass& Group>
bool RefuseGroup(const TSchedulerActionClass&, const TSchedulerActionClass& other) {
    return !other.InheritsFrom(Group);
}

bool AcceptAll(const TSchedulerActionClass&, const TSchedulerActionClass&) {
    return true;
}

// The abstract group classes.
extern const TSchedulerActionClass kAbstractPlayback, kCustomPlayback, kCustomShutdown,
    kCustomRadioCapture;
constexpr TSchedulerActionClass kAbstractPlayback{.name = "TSchedulerAbstractPlaybackAction",
                                                  .parent = &TSchedulerAction::Class,
                                                  .category = "Playback"};
constexpr TSchedulerActionClass kCustomPlayback{.name = "TSchedulerCustomPlaybackAction",
                                                .parent = &kAbstractPlayback,
                                                .compatibility = RefuseGroup<kCustomPlayback>};
constexpr TSchedulerActionClass kCustomShutdown{.name = "TSchedulerCustomShutdownAction",
                                                .parent = &TSchedulerAction::Class,
                                                .category = "Shutdown",
                                                .compatibility = RefuseGroup<kCustomShutdown>};
constexpr TSchedulerActionClass kCustomRadioCapture{.name = "TSchedulerCustomRadioCaptureAction",
                                                    .parent = &TSchedulerAction::Class,
                                                    .category = "RadioCapture",
                                                    .compatibility =
                                                        RefuseGroup<kCustomRadioCapture>};

// The concrete stand-ins: name, parent, a factory of a do-nothing action of the class.
extern const TSchedulerActionClass kPausePlayback, kResumePlayback, kStartPlayback, kStopPlayback,
    kNextTrack, kStartRadioCapture, kStopRadioCapture, kHibernate, kShutdown, kSleep, kCloseApp,
    kChangeVolume;
constexpr TSchedulerActionClass kPausePlayback{
    "TSchedulerPausePlaybackAction", &kCustomPlayback,
    CreateSchedulerAction<TStandInAction<kPausePlayback>>};
constexpr TSchedulerActionClass kResumePlayback{
    "TSchedulerResumePlaybackAction", &kCustomPlayback,
    CreateSchedulerAction<TStandInAction<kResumePlayback>>};
constexpr TSchedulerActionClass kStartPlayback{
    "TSchedulerStartPlaybackAction", &kCustomPlayback,
    CreateSchedulerAction<TStandInAction<kStartPlayback>>};
constexpr TSchedulerActionClass kStopPlayback{"TSchedulerStopPlaybackAction", &kCustomPlayback,
                                              CreateSchedulerAction<TStandInAction<kStopPlayback>>};
constexpr TSchedulerActionClass kNextTrack{"TSchedulerNextTrackAction", &kAbstractPlayback,
                                           CreateSchedulerAction<TStandInAction<kNextTrack>>};
constexpr TSchedulerActionClass kStartRadioCapture{
    "TSchedulerStartRadioCaptureAction", &kCustomRadioCapture,
    CreateSchedulerAction<TStandInAction<kStartRadioCapture>>};
constexpr TSchedulerActionClass kStopRadioCapture{
    "TSchedulerStopRadioCaptureAction", &kCustomRadioCapture,
    CreateSchedulerAction<TStandInAction<kStopRadioCapture>>};
constexpr TSchedulerActionClass kHibernate{"TSchedulerHibernateAction", &kCustomShutdown,
                                           CreateSchedulerAction<TStandInAction<kHibernate>>};
constexpr TSchedulerActionClass kShutdown{"TSchedulerShutdownAction", &kCustomShutdown,
                                          CreateSchedulerAction<TStandInAction<kShutdown>>};
constexpr TSchedulerActionClass kSleep{"TSchedulerSleepAction", &kCustomShutdown,
                                       CreateSchedulerAction<TStandInAction<kSleep>>};
constexpr TSchedulerActionClass kCloseApp{"TSchedulerCloseAppAction", &TSchedulerAction::Class,
                                          CreateSchedulerAction<TStandInAction<kCloseApp>>};
constexpr TSchedulerActionClass kChangeVolume{
    "TSchedulerChangeVolumeAction", &TSchedulerAction::Class,
    CreateSchedulerAction<TStandInAction<kChangeVolume>>, "Volume", AcceptAll};

} // namespace

void RegisterStandInActions() {
    for (const TSchedulerActionClass* actionClass :
         {&kPausePlayback, &kResumePlayback, &kStartPlayback, &kStopPlayback, &kNextTrack,
          &kStartRadioCapture, &kStopRadioCapture, &kHibernate, &kShutdown, &kSleep, &kCloseApp,
          &kChangeVolume})
        TSchedulerActionRepository::Register(*actionClass);
}
