// The change-volume action and the volume controller.
#include "actions/VolumeAction.h"

#include "actions/ModuleState_p.h"

#include "core/SchedulerTask.h"
#include "host/ApiWrappers.h"
#include "host/api/apiPlayer.h"
#include "runtime/base/Localization.h"
#include "runtime/base/Timer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

namespace {

// Sets the player's volume at once or moves it in a straight line over time. The action starts a
// fade from Execute, or from Tick ahead of the task's time, and started_ keeps the two from both
// doing so. The controller has one fade state for the module, so a new fade replaces the running
// one; its timer computes each step from the elapsed ticks, and the timer's existence is what
// counts as fading. A volume change reported from outside the controller's own request ends the
// fade.
struct FadeState {
    std::unique_ptr<TBRXTimer> timer;
    float startVolume = 0;
    float targetVolume = 0;
    int64_t startTick = 0;
    int64_t endTick = 0;
    // True while the controller's own volume request runs: the host's report of that change
    // must not stop the fade.
    bool settingVolume = false;
};

TModuleState<FadeState> g_fade;

constexpr int kSecondsUnitMessage = 153;

// True means compatible, so even a second volume action is accepted here.
bool RefuseNothing(const TSchedulerActionClass&, const TSchedulerActionClass&) {
    return true;
}

} // namespace

// --- the controller -------------------------------------------------------------------------

void TSchedulerVolumeController::StartFade(int64_t seconds, float from, float to) {
    // Negated so that NaN, like the -1 of an unset initial volume, falls back to the current
    // volume.
    if (!(from >= 0))
        from = GetVolume();
    if (!(to >= 0))
        to = GetVolume();
    if (seconds <= 0) {
        // A fade still running would overwrite the new volume at its next timer event.
        StopFade();
        SetVolume(to);
        return;
    }
    g_fade->startVolume = from;
    g_fade->targetVolume = to;
    g_fade->startTick = GetExactTickCount();
    g_fade->endTick = g_fade->startTick + TimeToTickCount(seconds * 1000);
    // At once, not with the first timer event: a fade in from silence must not begin with a
    // tenth of a second at the old volume.
    SetVolume(from);
    if (!g_fade->timer)
        g_fade->timer =
            std::make_unique<TBRXTimer>(kFadeIntervalMs, &TSchedulerVolumeController::OnTimer);
    g_fade->timer->SetEnabled(true);
}

void TSchedulerVolumeController::StopFade() {
    g_fade->timer.reset();
}

bool TSchedulerVolumeController::IsFading() {
    return static_cast<bool>(g_fade->timer);
}

void TSchedulerVolumeController::HostVolumeChanged() {
    // The flag is up only during the player's SetVolume call; a report arriving later counts as a
    // change from outside.
    if (!g_fade->settingVolume)
        StopFade();
}

void TSchedulerVolumeController::OnTimer() {
    // Capped at the end, so that a late timer event lands exactly on the target.
    const int64_t now = std::min(GetExactTickCount(), g_fade->endTick);
    if (now == g_fade->endTick) {
        StopFade();
        SetVolume(g_fade->targetVolume);
        return;
    }
    // From 20 to 80 over 10 seconds, 2.5 seconds in: p = 0.25 and the volume is 0.75 * 20 + 0.25 *
    // 80 = 35.
    const double p = static_cast<double>(now - g_fade->startTick) /
                     static_cast<double>(g_fade->endTick - g_fade->startTick);
    SetVolume(static_cast<float>((1 - p) * g_fade->startVolume + p * g_fade->targetVolume));
}

void TSchedulerVolumeController::SetVolume(float percent) {
    // A nested request is dropped; its guard would otherwise clear the flag while the outer one
    // still runs.
    if (g_fade->settingVolume)
        return;
    struct Guard {
        Guard() { g_fade->settingVolume = true; }
        ~Guard() { g_fade->settingVolume = false; }
    } guard;
    if (TComPtr<IVEMOServicePlayer> player = QueryService<IVEMOServicePlayer>())
        player->SetVolume(percent / 100);
}

float TSchedulerVolumeController::GetVolume() {
    float volume = 0;
    TComPtr<IVEMOServicePlayer> player = QueryService<IVEMOServicePlayer>();
    if (!player || VEMOFailed(player->GetVolume(&volume)))
        return 100;
    return volume * 100;
}

// --- the action -----------------------------------------------------------------------------

const TSchedulerActionClass TSchedulerChangeVolumeAction::Class{
    .name = "TSchedulerChangeVolumeAction",
    .parent = &TSchedulerAction::Class,
    .factory = CreateSchedulerAction<TSchedulerChangeVolumeAction>,
    .category = "Volume",
    .compatibility = RefuseNothing};

void TSchedulerChangeVolumeAction::SetVolume(float value) {
    // NaN and negative values become 0, and 150 becomes 100.
    volume_ = value >= 0 ? std::min(value, 100.0f) : 0;
}

void TSchedulerChangeVolumeAction::SetVolumeInitial(float value) {
    volumeInitial_ = value >= -1 ? value : -1;
}

void TSchedulerChangeVolumeAction::SetTime(int32_t value) {
    time_ = std::max(value, 0);
}

void TSchedulerChangeVolumeAction::Execute() {
    // If Tick has begun the fade early, it must not start again at the task's time. If no tick
    // fell into the window, the fade starts here with its full length.
    if (started_)
        return;
    started_ = true;
    TSchedulerVolumeController::StartFade(time_, volumeInitial_, volume_);
}

void TSchedulerChangeVolumeAction::Tick(TDateTime now) {
    if (!before_ || started_)
        return;
    const int64_t remaining = TBRXDateUtils::DateTimeToSeconds(Task()->WorkData().Time()) -
                              TBRXDateUtils::DateTimeToSeconds(now);
    // With time_ 30 and the task due at 08:00:00, a tick at 07:59:20 leaves 40 seconds and waits;
    // one at 07:59:40 starts a fade of the remaining 20, which still ends on time.
    if (remaining < 0 || remaining > time_)
        return;
    started_ = true;
    TSchedulerVolumeController::StartFade(remaining, volumeInitial_, volume_);
}

TDateTime TSchedulerChangeVolumeAction::TickQuietUntil(TDateTime moment) const {
    // Infinity means that no tick is needed. Otherwise one second is added for the rounding:
    // 08:00:00 with time_ 30 gives 07:59:29. The sum is 64-bit, as the largest time_ plus one
    // would overflow.
    if (!before_ || started_ || !std::isfinite(moment))
        return std::numeric_limits<TDateTime>::infinity();
    // Tick rounds both times to whole seconds.
    return moment - TBRXDateUtils::SecondsToTime(int64_t{time_} + 1);
}

std::string TSchedulerChangeVolumeAction::ToString() const {
    char volume[64];
    std::snprintf(volume, sizeof volume, "%.0f", std::nearbyint(static_cast<double>(volume_)));
    std::string text = GetClass().GetName() + " - " + volume + "%";
    if (time_ > 0)
        text += " / " + std::to_string(time_) + " " + LangGetMsg(kSecondsUnitMessage);
    return text;
}

// Loading through the setters brings stored values into range.
void TSchedulerChangeVolumeAction::DataLoad(TBRXXMLNode node) {
    const TBRXXMLAttributes attributes = node.Attributes();
    // In the order they are written, which the attribute lookups are quickest for.
    SetVolume(attributes.GetValueAsFloat("volume", 0));
    SetTime(attributes.GetValueAsInteger("time", 0));
    SetBefore(attributes.GetValueAsBoolean("before", false));
    SetVolumeInitial(attributes.GetValueAsFloat("volumeInitial", -1));
}

void TSchedulerChangeVolumeAction::DataSave(TBRXXMLNode node) const {
    TBRXXMLAttributes attributes = node.Attributes();
    attributes.SetValueAsFloat("volume", volume_);
    attributes.SetValueAsInteger("time", time_);
    attributes.SetValueAsBoolean("before", before_);
    // An unset initial volume is left out, and loading then restores it as -1.
    if (volumeInitial_ >= 0)
        attributes.SetValueAsFloat("volumeInitial", volumeInitial_);
}
