// Loads a task file and drives the core with it on the virtual clock: ticks, jumps of the clock
// forwards and backwards (a resume from sleep, a changed system time), finished and started
// tracks, a playing track, tasks switched off and on, saves and reloads. What is left must save
// and reload to the same text.
//
// The input is the task file, ended by a backslash and one more byte (a backslash in the file
// is written twice), then the steps; without a backslash it is all task file.
#include "fuzz/FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

// Tells the tasks whatever the steps say about the current track.
class TDrivenScheduler : public TScheduler {
public:
    bool IsTrackPlaying() override { return trackPlaying; }
    bool trackPlaying = false;
};

// Ticking costs time per second and task: the clock jumps over longer spans.
constexpr int64_t kMaxTickedMs = 6 * 3600 * 1000;
constexpr int64_t kMaxJumpMs = int64_t{400} * 24 * 3600 * 1000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzzsupport;
    TBRXVirtualClock& clock = Clock();
    clock.SetUtcMs(kNowUtcMs);
    FuzzedDataProvider input(data, size);
    const std::string file = input.ConsumeRandomLengthString(size);
    TDrivenScheduler scheduler;
    Load(scheduler, file);
    int64_t ticked = 0;
    for (int step = 0; step < 256 && input.remaining_bytes() > 0; ++step) {
        switch (input.ConsumeIntegralInRange<int>(0, 8)) {
        case 0: { // time goes by, a tick a second
            const int64_t ms = input.ConsumeIntegralInRange<int64_t>(1, 3600 * 1000);
            if (ticked + ms > kMaxTickedMs)
                break;
            ticked += ms;
            clock.AdvanceBy(ms);
            break;
        }
        case 1: // the clock jumps, no tick on the way
            clock.SetUtcMs(clock.UtcNowMs() +
                           input.ConsumeIntegralInRange<int64_t>(-kMaxJumpMs, kMaxJumpMs));
            break;
        case 2: { // a track ends; with flags, the queue or the playlist as well
            const int flags = input.ConsumeIntegralInRange<int>(0, 3);
            TBRXUpdateScope update(scheduler);
            scheduler.NotifyTrackFinished();
            if (flags & 1)
                scheduler.NotifyEndOfQueue();
            if (flags & 2)
                scheduler.NotifyEndOfPlaylist();
            break;
        }
        case 3:
            scheduler.NotifyTrackStarted();
            break;
        case 4:
            scheduler.trackPlaying = !scheduler.trackPlaying;
            break;
        case 5: // the user switches a task off or on
            if (!scheduler.Tasks().IsEmpty()) {
                TSchedulerTask* task = scheduler.Tasks()[input.ConsumeIntegralInRange<size_t>(
                    0, scheduler.Tasks().Count() - 1)];
                task->SetEnabled(!task->Enabled());
            }
            break;
        case 6: // the player restarts on what it saved
            Load(scheduler, scheduler.SaveToString());
            break;
        case 7: // one tick
            if (ticked + 1000 <= kMaxTickedMs) {
                ticked += 1000;
                clock.AdvanceBy(1000);
            }
            break;
        case 8: // a task goes
            if (!scheduler.Tasks().IsEmpty())
                scheduler.Tasks().Delete(
                    input.ConsumeIntegralInRange<size_t>(0, scheduler.Tasks().Count() - 1));
            break;
        }
    }
    CheckStable(scheduler.SaveToString());
    return 0;
}
