// The manual clock: timers ordered by due tick, fired one at a time as time advances.
#include "VirtualClock.h"

#include "Notices.h"

#include <algorithm>
#include <limits>
#include <tuple>

// Keeps time by hand: armed timers wait in a map ordered by due tick and then by arming sequence.
// queue_ and armed_ describe the same timers, so starting, stopping, firing and leaping must
// update both. AdvanceBy steps from one due moment to the next and calls Fire at each, while Leap
// lets no time pass and only moves queued timers to a later firing. The nested device records
// arming requests in the clock and wakes nothing.
class TBRXVirtualClock::TDevice final : public TBRXWakeUpDevice {
public:
    explicit TDevice(TBRXVirtualClock& clock) : clock_(clock) {}

    bool Arm(int64_t utcMs) override {
        if (clock_.RefuseWakeUp())
            return false;
        clock_.RecordWakeUp(true, utcMs);
        armed_ = true;
        armedAt_ = utcMs;
        return true;
    }

    void Disarm() override {
        if (!armed_)
            return;
        armed_ = false;
        clock_.RecordWakeUp(false, armedAt_);
    }

private:
    TBRXVirtualClock& clock_;
    bool armed_ = false;
    int64_t armedAt_ = 0;
};

TBRXVirtualClock::TBRXVirtualClock(int64_t utcMs) : utcMs_(utcMs) {}

TBRXVirtualClock::~TBRXVirtualClock() = default;

void TBRXVirtualClock::StartTimer(TBRXTimer* timer, int64_t intervalMs) {
    // Without this the timer's old queue entry would stay behind and fire as well.
    StopTimer(timer);
    if (intervalMs < 1)
        intervalMs = 1;
    const Key key{tickMs_ + intervalMs, sequence_++};
    queue_.emplace(key, timer);
    armed_[timer] = Armed{key, intervalMs};
}

void TBRXVirtualClock::StopTimer(TBRXTimer* timer) {
    auto it = armed_.find(timer);
    if (it == armed_.end())
        return;
    queue_.erase(it->second.key);
    armed_.erase(it);
}

TBRXWakeUpDevice& TBRXVirtualClock::WakeUpDevice() {
    if (!wakeUpDevice_)
        wakeUpDevice_ = std::make_unique<TDevice>(*this);
    return *wakeUpDevice_;
}

void TBRXVirtualClock::SetLocalTime(TDateTime local) {
    utcMs_ = TBRXDateUtils::LocalDateTimeToUnixMs(local);
}

void TBRXVirtualClock::AdvanceBy(int64_t ms) {
    if (ms <= 0)
        return;
    const int64_t targetTick = tickMs_ + ms;
    // The queue is read afresh each round because handlers may start or stop timers. From tick 0,
    // a 10 ms timer advanced by 25 fires at 10 and 20, and the clock then ends at 25.
    while (!queue_.empty() && queue_.begin()->first.first <= targetTick) {
        auto first = queue_.begin();
        TBRXTimer* timer = first->second;
        const int64_t due = first->first.first;
        // Both clocks move by the same amount before the handler runs, so it sees the moment at
        // which it was due.
        utcMs_ += due - tickMs_;
        tickMs_ = due;
        // Re-arm for the next period before firing, so the handler may stop or restart it.
        const int64_t interval = armed_[timer].interval;
        queue_.erase(first);
        const Key next{due + interval, sequence_++};
        queue_.emplace(next, timer);
        armed_[timer] = Armed{next, interval};
        timer->Fire();
    }
    utcMs_ += targetTick - tickMs_;
    tickMs_ = targetTick;
}

void TBRXVirtualClock::AdvanceToUtc(int64_t utcMs) {
    // A moment already past gives a negative amount, which AdvanceBy ignores.
    AdvanceBy(utcMs - utcMs_);
}

int64_t TBRXVirtualClock::NextDueTick() const {
    return queue_.empty() ? -1 : queue_.begin()->first.first;
}

int64_t TBRXVirtualClock::Leap(int64_t throughTick) {
    constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
    // The horizon: the first tick at which a firing may act.
    int64_t horizon = throughTick < kNever ? throughTick + 1 : kNever;
    promising_.clear();
    for (const auto& [key, timer] : queue_) {
        if (key.first >= horizon)
            break;
        if (!timer->PromisesQuiet()) {
            // This firing may act, so nothing at or after it can be left out.
            horizon = key.first;
            break;
        }
        promising_.push_back({key, timer, armed_[timer].interval});
    }
    const auto firesTwice = [&horizon](const Promising& p) {
        // True when the firing after the queued one also falls before the horizon. The first test
        // guards the subtraction, which could overflow with the horizon at its minimum.
        return p.key.first < horizon && horizon - p.key.first > p.interval;
    };
    // Most steps have nothing to leave out; the promises are asked only when one has.
    if (std::none_of(promising_.begin(), promising_.end(), firesTwice))
        return NextDueTick();
    // Promises are UTC moments and the queue holds ticks; subtracting this offset turns the first
    // into the second.
    const int64_t offset = utcMs_ - tickMs_;
    for (const Promising& p : promising_) {
        if (p.key.first >= horizon)
            continue;
        const int64_t quietUtc = p.timer->QuietUntilUtcMs();
        constexpr int64_t kLongAgo = std::numeric_limits<int64_t>::min();
        // The subtraction below would fall under the smallest integer here.
        if (offset > 0 && quietUtc < kLongAgo + offset)
            horizon = kLongAgo; // quiet until long ago: nothing is quiet
        else if (offset > 0 || quietUtc <= kNever + offset)
            horizon = std::min(horizon, quietUtc - offset);
    }
    moves_.clear();
    for (const Promising& p : promising_)
        if (firesTwice(p)) {
            // Due at 10 every 10 ms with the horizon at 35, this is 10 + 24 / 10 * 10 = 30, and
            // the firing before it is at 20.
            const int64_t last =
                p.key.first + (horizon - 1 - p.key.first) / p.interval * p.interval;
            moves_.push_back({last, last - p.interval, p.key, p.timer});
        }
    // Stepping re-arms a timer as it fires: of timers due together, the one that fired
    // earlier before fires first, and the moved ones fired during the leap, after the others.
    std::sort(moves_.begin(), moves_.end(), [](const Move& a, const Move& b) {
        return std::tie(a.due, a.previous, a.from) < std::tie(b.due, b.previous, b.from);
    });
    for (const Move& move : moves_) {
        queue_.erase(move.from);
        // Numbers handed out in sorted order put the moved timers in that order, behind unmoved
        // ones due at the same tick.
        const Key key{move.due, sequence_++};
        queue_.emplace(key, move.timer);
        armed_[move.timer].key = key;
    }
    return NextDueTick();
}

void TBRXVirtualClock::RecordWakeUp(bool armed, int64_t utcMs) {
    const WakeUpRecord record{armed, utcMs};
    wakeUps_.push_back(record);
    if (wakeUpObserver_)
        wakeUpObserver_(record);
}

void TBRXVirtualClock::SetWakeUpRefusal(std::string reason) {
    wakeUpRefusal_ = std::move(reason);
    // A new reason earns a notice of its own.
    wakeUpRefusalReported_ = false;
}

bool TBRXVirtualClock::RefuseWakeUp() {
    if (wakeUpRefusal_.empty())
        return false;
    if (!wakeUpRefusalReported_) {
        wakeUpRefusalReported_ = true;
        BRXNotify({BRXNoticeKeys::WakeUpUnavailable,
                   {wakeUpRefusal_},
                   "cannot arm a wake-up timer (" + wakeUpRefusal_ +
                       "); tasks run on time but will not wake the computer"});
    }
    return true;
}

TBRXVirtualClock& InstallVirtualClock(int64_t utcMs) {
    auto clock = std::make_unique<TBRXVirtualClock>(utcMs);
    // Taken before the move; it stays valid for as long as this clock remains the installed
    // backend.
    TBRXVirtualClock& result = *clock;
    SetTimerBackend(std::move(clock));
    return result;
}
