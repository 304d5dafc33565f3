// The playback service's process-wide state.
#include "actions/PlaybackService.h"

namespace {

struct TrackEventGate {
    int32_t ignoreCount = 0;
    bool inTrackFinished = false;
};

TrackEventGate g_gate;

} // namespace

void TSchedulerPlaybackService::SuppressTrackEvents() {
    ++g_gate.ignoreCount;
}

void TSchedulerPlaybackService::ReleaseTrackEvents() {
    if (g_gate.ignoreCount > 0)
        --g_gate.ignoreCount;
}

void TSchedulerPlaybackService::RunUnlessSuppressed(const std::function<void()>& procedure) {
    if (g_gate.ignoreCount > 0)
        return;
    struct Flag {
        bool previous;
        Flag() : previous(g_gate.inTrackFinished) { g_gate.inTrackFinished = true; }
        ~Flag() { g_gate.inTrackFinished = previous; }
    } flag;
    procedure();
}

bool TSchedulerPlaybackService::IsInTrackFinished() {
    return g_gate.inTrackFinished;
}

int32_t TSchedulerPlaybackService::TrackEventIgnoreCount() {
    return g_gate.ignoreCount;
}
