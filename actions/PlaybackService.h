// TSchedulerPlaybackService: the process-wide owner of scheduled playback and of the
// track-event gate.
#pragma once

#include <cstdint>
#include <functional>

class TSchedulerPlaybackService {
public:
    // --- the track-event gate -----------------------------------------------------------
    // Keeps the track switches the plug-in causes itself from counting as finished tracks.
    // Plain values on the user-interface thread; the service's lock does not cover them.

    // Ignore count + 1.
    static void SuppressTrackEvents();
    // Ignore count - 1, never below 0.
    static void ReleaseTrackEvents();
    // Runs `procedure` with the in-progress flag set (cleared again also when it throws)
    // when the ignore count is 0; drops it otherwise.
    static void RunUnlessSuppressed(const std::function<void()>& procedure);
    // True only while a track-finished event is being processed.
    static bool IsInTrackFinished();
    static int32_t TrackEventIgnoreCount();
};
