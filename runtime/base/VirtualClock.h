// The virtual timer backend: a manual clock for tests, the command-line tool and headless runs.
#pragma once

#include "Timer.h"
#include "WakeUpTimer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Counts real (UTC) time; Now() converts it to local time with the process's time zone, so
// daylight-saving changes happen as on a real clock. Advancing the clock fires the due timers
// in time order on the calling thread, each at its own moment. Its wake-up device wakes
// nothing: every arming and disarming of it is recorded.
class VEMO_RUNTIME_API TBRXVirtualClock : public TBRXTimerBackend {
public:
    // The wake-up device was armed for a moment (replacing an earlier arming), or disarmed.
    struct WakeUpRecord {
        bool armed;    // false: disarmed
        int64_t utcMs; // the moment armed, or the moment that was disarmed
    };

    explicit TBRXVirtualClock(int64_t utcMs = 0);
    ~TBRXVirtualClock() override;

    int64_t UtcNowMs() override { return utcMs_; }
    int64_t TickCountMs() override { return tickMs_; }
    void StartTimer(TBRXTimer* timer, int64_t intervalMs) override;
    void StopTimer(TBRXTimer* timer) override;
    TBRXWakeUpDevice& WakeUpDevice() override;

    // Sets the wall clock; no timer fires and the tick counter does not move.
    void SetUtcMs(int64_t utcMs) { utcMs_ = utcMs; }
    // Sets the wall clock to a local time (see TBRXDateUtils::LocalDateTimeToUnixMs).
    void SetLocalTime(TDateTime local);

    // Moves time forward, firing every timer that falls due on the way.
    void AdvanceBy(int64_t ms);
    void AdvanceToUtc(int64_t utcMs);
    // Tick time of the earliest armed timer, or -1 when none is armed.
    int64_t NextDueTick() const;
    // Leaves out the firings that stepping through them could not tell from their last one,
    // and answers NextDueTick(). Up to the tick `throughTick`, and before the first firing
    // that may act (of a timer without a quiet promise, see TBRXTimer::SetQuietUntil, or of
    // a timer at or after the moment it promised), every promising timer keeps only its last
    // firing. No time passes: each timer keeps its phase, and timers falling due together
    // fire in the order that stepping gives them.
    int64_t Leap(int64_t throughTick);

    const std::vector<WakeUpRecord>& WakeUpRecords() const { return wakeUps_; }
    void ClearWakeUpRecords() { wakeUps_.clear(); }
    // Called for every arming and cancellation as it happens (the headless player logs them).
    void SetWakeUpObserver(std::function<void(const WakeUpRecord&)> observer) {
        wakeUpObserver_ = std::move(observer);
    }
    void RecordWakeUp(bool armed, int64_t utcMs);
    // With a reason, the system refuses wake-up timers from now on, as it does a process
    // without the right to wake the computer: arming records nothing and answers false, and
    // the first refusal raises the WakeUpUnavailable notice with the reason. Empty: allowed.
    void SetWakeUpRefusal(std::string reason);
    // Whether arming is refused; raises the notice at the first refusal.
    bool RefuseWakeUp();

private:
    class TDevice;

    using Key = std::pair<int64_t, uint64_t>; // due tick, arming sequence
    struct Armed {
        Key key;
        int64_t interval;
    };
    // A timer that promises quiet and is due before a leap's horizon.
    struct Promising {
        Key key;
        TBRXTimer* timer;
        int64_t interval;
    };
    // A timer that a leap moves to its last firing before the horizon.
    struct Move {
        int64_t due;      // that firing
        int64_t previous; // the firing before it, which orders timers falling due together
        Key from;
        TBRXTimer* timer;
    };
    int64_t utcMs_;
    int64_t tickMs_ = 0;
    uint64_t sequence_ = 0;
    std::map<Key, TBRXTimer*> queue_;
    std::unordered_map<TBRXTimer*, Armed> armed_;
    std::vector<Promising> promising_; // kept between leaps for their room
    std::vector<Move> moves_;
    std::vector<WakeUpRecord> wakeUps_;
    std::function<void(const WakeUpRecord&)> wakeUpObserver_;
    std::string wakeUpRefusal_;
    bool wakeUpRefusalReported_ = false;
    std::unique_ptr<TDevice> wakeUpDevice_;
};

// Installs a fresh virtual clock standing at `utcMs` and answers it. For tests.
VEMO_RUNTIME_API TBRXVirtualClock& InstallVirtualClock(int64_t utcMs = 0);
