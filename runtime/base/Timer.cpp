// The process-wide backend, Now(), the tick counter and TBRXTimer.
#include "Timer.h"

#include "Exceptions.h"
#include "VirtualClock.h"
#include "WakeUpTimer.h"

#include <chrono>
#include <limits>
#include <unordered_set>

namespace {

// Holds the process's one timer backend and the set of enabled timers, and routes the clock
// functions and TBRXTimer through that backend. A timer joins the set when enabled and leaves it
// when disabled or destroyed, which is how a replacement backend learns what to take over. Firing
// runs the other way, from the backend into Fire, which keeps handler exceptions from reaching it.
std::unique_ptr<TBRXTimerBackend>& BackendSlot() {
    static std::unique_ptr<TBRXTimerBackend> backend;
    return backend;
}

// Enabled timers, so that a new backend can take them over.
std::unordered_set<TBRXTimer*>& EnabledTimers() {
    static std::unordered_set<TBRXTimer*> timers;
    return timers;
}

} // namespace

TBRXTimerBackend::~TBRXTimerBackend() = default;

void SetTimerBackend(std::unique_ptr<TBRXTimerBackend> backend) {
    std::unique_ptr<TBRXTimerBackend>& slot = BackendSlot();
    if (slot)
        for (TBRXTimer* timer : EnabledTimers())
            slot->StopTimer(timer);
    slot = std::move(backend);
    if (!slot)
        return;
    // Each timer begins a full period here; the part already elapsed on the old backend is not
    // carried over.
    for (TBRXTimer* timer : EnabledTimers())
        slot->StartTimer(timer, timer->Interval());
    // Goes through TimerBackend, so the new backend must already be in the slot.
    RearmWakeUpDevice();
}

TBRXTimerBackend& TimerBackend() {
    std::unique_ptr<TBRXTimerBackend>& slot = BackendSlot();
    if (!slot) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        slot = std::make_unique<TBRXVirtualClock>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    }
    return *slot;
}

TDateTime Now() {
    return TBRXDateUtils::UnixMsToLocalDateTime(TimerBackend().UtcNowMs());
}

int64_t GetExactTickCount() {
    return TimerBackend().TickCountMs();
}

TBRXTimer::TBRXTimer(int64_t intervalMs, std::function<void()> onTimer)
    : interval_(intervalMs < 1 ? 1 : intervalMs), onTimer_(std::move(onTimer)) {}

TBRXTimer::~TBRXTimer() {
    SetEnabled(false);
    if (destroyed_)
        *destroyed_ = true;
}

void TBRXTimer::SetInterval(int64_t intervalMs) {
    interval_ = intervalMs < 1 ? 1 : intervalMs;
    if (enabled_)
        TimerBackend().StartTimer(this, interval_);
}

void TBRXTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (enabled) {
        EnabledTimers().insert(this);
        TimerBackend().StartTimer(this, interval_);
    } else {
        EnabledTimers().erase(this);
        TimerBackend().StopTimer(this);
    }
}

void TBRXTimer::Fire() {
    if (!enabled_ || !onTimer_)
        return;
    bool destroyed = false;
    // A handler that drives the clock can enter Fire again for the same timer, so the outer call's
    // flag is kept, to be restored or set.
    bool* outer = destroyed_;
    destroyed_ = &destroyed;
    const std::function<void()> handler = onTimer_; // the handler may replace itself
    try {
        handler();
    } catch (...) {
        ReportUnhandledException("timer handler");
    }
    // The members are gone in this case, so only locals may be touched from here on.
    if (destroyed) {
        if (outer)
            *outer = true;
        return;
    }
    destroyed_ = outer;
}

int64_t TBRXTimer::QuietUntilUtcMs() const {
    if (!quietUntil_)
        return std::numeric_limits<int64_t>::min();
    try {
        return quietUntil_();
    } catch (...) {
        ReportUnhandledException("timer quiet answer");
        // The lowest moment means that no firing counts as quiet, so a failed answer makes a leap
        // leave nothing out.
        return std::numeric_limits<int64_t>::min();
    }
}
