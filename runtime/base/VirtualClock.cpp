// The manual clock: timers ordered by due tick, fired one at a time as time advances.
#include "VirtualClock.h"

#include "Notices.h"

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
