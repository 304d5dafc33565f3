// The manual clock: timers ordered by due tick, fired one at a time as time advances.
#include "VirtualClock.h"

#include "Notices.h"

namespace {

class TVirtualWakeUpTimer final : public TBRXWakeUpTimer {
public:
    ~TVirtualWakeUpTimer() override { Cancel(); }

    bool Arm(int64_t utcMs) override {
        Cancel();
        if (TBRXVirtualClock* clock = Clock()) {
            if (clock->RefuseWakeUp())
                return false;
            clock->RecordWakeUp(true, utcMs);
            armedAt_ = utcMs;
            armed_ = true;
        }
        return true;
    }

    void Cancel() override {
        if (!armed_)
            return;
        armed_ = false;
        if (TBRXVirtualClock* clock = Clock())
            clock->RecordWakeUp(false, armedAt_);
    }

private:
    // The clock may have been replaced since the arming; records go to the current one.
    static TBRXVirtualClock* Clock() { return dynamic_cast<TBRXVirtualClock*>(&TimerBackend()); }
    bool armed_ = false;
    int64_t armedAt_ = 0;
};

} // namespace

TBRXVirtualClock::TBRXVirtualClock(int64_t utcMs) : utcMs_(utcMs) {}

TBRXVirtualClock::~TBRXVirtualClock() = default;

void TBRXVirtualClock::StartTimer(TBRXTimer* timer, int64_t intervalMs) {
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

std::unique_ptr<TBRXWakeUpTimer> TBRXVirtualClock::CreateWakeUpTimer() {
    return std::make_unique<TVirtualWakeUpTimer>();
}

void TBRXVirtualClock::SetLocalTime(TDateTime local) {
    utcMs_ = TBRXDateUtils::LocalDateTimeToUnixMs(local);
}

void TBRXVirtualClock::AdvanceBy(int64_t ms) {
    if (ms <= 0)
        return;
    const int64_t targetTick = tickMs_ + ms;
    while (!queue_.empty() && queue_.begin()->first.first <= targetTick) {
        auto first = queue_.begin();
        TBRXTimer* timer = first->second;
        const int64_t due = first->first.first;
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
    AdvanceBy(utcMs - utcMs_);
}

int64_t TBRXVirtualClock::NextDueTick() const {
    return queue_.empty() ? -1 : queue_.begin()->first.first;
}

void TBRXVirtualClock::RecordWakeUp(bool armed, int64_t utcMs) {
    const WakeUpRecord record{armed, utcMs};
    wakeUps_.push_back(record);
    if (wakeUpObserver_)
        wakeUpObserver_(record);
}

void TBRXVirtualClock::SetWakeUpRefusal(std::string reason) {
    wakeUpRefusal_ = std::move(reason);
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
    TBRXVirtualClock& result = *clock;
    SetTimerBackend(std::move(clock));
    return result;
}
