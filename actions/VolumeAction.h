// TSchedulerChangeVolumeAction, which sets or fades the player's volume, and
// TSchedulerVolumeController, the process-wide fade it drives.
#pragma once

#include "actions/ActionSettings.h"
#include "core/SchedulerAction.h"

#include <cstdint>
#include <string>

// One fade at a time for the whole process, on a 100-millisecond timer that exists only
// while a fade runs. Volumes are percentages (the host's 1.0 is 100). Without the player
// service GetVolume answers 100 and SetVolume does nothing, so fades run without effect.
class TSchedulerVolumeController {
public:
    static constexpr int64_t kFadeIntervalMs = 100;

    // Fades linearly from `from` to `to` over `seconds`, measured on the exact tick counter;
    // the volume is `from` at once.
    // A negative (or NaN) volume stands for the player's volume now. Zero or fewer seconds
    // set `to` at once. A fade already running takes the new values and keeps its timer.
    static void StartFade(int64_t seconds, float from, float to);
    // Ends a running fade; the volume stays where it is. Also for module unload.
    static void StopFade();
    static bool IsFading();
    // Host message 0x2007 with 0x1001: a volume change that is not the controller's own
    // stops the fade.
    static void HostVolumeChanged();

    // Sets the host's volume to `percent` / 100; nothing while the controller's own request is
    // already in progress.
    static void SetVolume(float percent);
    // The host's volume as a percentage; 100 when the player cannot tell.
    static float GetVolume();

private:
    static void OnTimer();
};

// Sets the player's volume when its task runs, at once or as a fade over Time seconds; with
// Before the fade is placed before the due moment so that it ends exactly then. Goes with any
// action, also with other volume actions (the later fade's values win).
//
// Stored attributes: "volume", "time", "before" always, "volumeInitial" only when it is 0 or
// more. Reading goes through the setters.
class TSchedulerChangeVolumeAction : public TSchedulerAction {
public:
    static const TSchedulerActionClass Class;
    using TSettings = TSchedulerActionSettings<TSchedulerChangeVolumeAction>;

    explicit TSchedulerChangeVolumeAction(TSchedulerTask* task) : TSchedulerAction(task) {}
    const TSchedulerActionClass& GetClass() const override { return Class; }

    // The target, a percentage from 0 to 100 (NaN becomes 0).
    float Volume() const { return volume_; }
    void SetVolume(float value);
    // Where the fade starts; -1 (any negative value or NaN) means the player's volume when the
    // fade starts. At least -1.
    float VolumeInitial() const { return volumeInitial_; }
    void SetVolumeInitial(float value);
    // Seconds of the fade, at least 0; 0 sets the volume at once.
    int32_t Time() const { return time_; }
    void SetTime(int32_t value);
    // Fade before the due moment instead of after it.
    bool Before() const { return before_; }
    void SetBefore(bool value) { before_ = value; }
    // Whether this run's change has begun (not stored).
    bool Started() const { return started_; }

    // Starts the change unless Tick has already started it for this run.
    void Execute() override;
    // With Before: starts the fade on the first tick at which the due moment is Time seconds
    // or less away, lasting exactly the seconds that remain.
    void Tick(TDateTime now) override;
    bool UsesTick() const override { return true; }
    // With Before and not yet started: a second before the fade could start; for ever
    // otherwise.
    TDateTime TickQuietUntil(TDateTime moment) const override;
    // A new run may start its change again.
    void Scheduled() override { started_ = false; }
    // The name, " - ", the volume rounded (halves to even) with "%", and with a fade " / ",
    // the seconds and the host's unit word for seconds.
    std::string ToString() const override;
    // The change-volume settings dialog, while one is registered.
    ISchedulerActionSettingsDialog* SettingsDialog() override { return settings_.Offer(); }

    void DataLoad(TBRXXMLNode node) override;
    void DataSave(TBRXXMLNode node) const override;

private:
    float volume_ = 0;
    float volumeInitial_ = -1;
    int32_t time_ = 0;
    bool before_ = false;
    bool started_ = false;
    TSettings settings_{*this};
};
