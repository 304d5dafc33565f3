// The process-wide time source, the timer backend and TBRXTimer.
//
// Everything runs on one thread. The host installs one backend before it loads plug-ins: the
// Qt event loop with the system clock, or the virtual clock of tests and headless runs.
// Timers, the wake-up timer, Now() and the tick counter go through it and nothing else.
#pragma once

#include "DateUtils.h"
#include "RuntimeApi.h"

#include <cstdint>
#include <functional>
#include <memory>

class TBRXTimer;
class TBRXWakeUpDevice;

class VEMO_RUNTIME_API TBRXTimerBackend {
public:
    virtual ~TBRXTimerBackend();

    // Milliseconds since the Unix epoch, UTC.
    virtual int64_t UtcNowMs() = 0;
    // Monotonic milliseconds; unaffected by changes of the wall clock.
    virtual int64_t TickCountMs() = 0;

    // Fires `timer->Fire()` every `intervalMs` (at least 1) from now on until StopTimer. Starting
    // an armed timer again restarts its period.
    virtual void StartTimer(TBRXTimer* timer, int64_t intervalMs) = 0;
    virtual void StopTimer(TBRXTimer* timer) = 0;

    // The one kernel timer that resumes the computer from sleep, which every wake-up timer of
    // the process shares (see WakeUpTimer.h).
    virtual TBRXWakeUpDevice& WakeUpDevice() = 0;
};

// Installs the process-wide backend. Timers running on the previous one, and the armed wake-up
// moment, are moved over.
// Until a host installs one, a virtual clock standing at the system time is used.
VEMO_RUNTIME_API void SetTimerBackend(std::unique_ptr<TBRXTimerBackend> backend);
VEMO_RUNTIME_API TBRXTimerBackend& TimerBackend();

// The current local time.
VEMO_RUNTIME_API TDateTime Now();
// Monotonic 64-bit tick counter in milliseconds.
VEMO_RUNTIME_API int64_t GetExactTickCount();
// Converts milliseconds to ticks of GetExactTickCount.
inline int64_t TimeToTickCount(int64_t milliseconds) {
    return milliseconds;
}

// A periodic timer on the backend. The handler runs on the backend's thread; an exception
// it throws is reported on standard error and goes no further.
class VEMO_RUNTIME_API TBRXTimer {
public:
    TBRXTimer() = default;
    TBRXTimer(int64_t intervalMs, std::function<void()> onTimer);
    ~TBRXTimer();
    TBRXTimer(const TBRXTimer&) = delete;
    TBRXTimer& operator=(const TBRXTimer&) = delete;

    int64_t Interval() const { return interval_; }
    void SetInterval(int64_t intervalMs); // restarts the period of an enabled timer
    void SetOnTimer(std::function<void()> onTimer) { onTimer_ = std::move(onTimer); }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    // Called by the backend when the period elapsed. The handler may stop or destroy the timer.
    void Fire();

    // The owner's promise that lets a backend leap over time (TBRXVirtualClock::Leap): the
    // answer is a UTC moment such that every firing before it changes nothing that the
    // timer's next firing does not set again, and writes, posts, shows and logs nothing. Of
    // such firings a leap keeps only the last. Asked only while no handler runs; without a
    // promise every firing counts.
    void SetQuietUntil(std::function<int64_t()> quietUntilUtcMs) {
        quietUntil_ = std::move(quietUntilUtcMs);
    }
    bool PromisesQuiet() const { return static_cast<bool>(quietUntil_); }
    // The promised moment; INT64_MIN without a promise.
    int64_t QuietUntilUtcMs() const;

private:
    int64_t interval_ = 1000;
    bool enabled_ = false;
    bool* destroyed_ = nullptr; // set while Fire runs, so it notices its own destruction
    std::function<void()> onTimer_;
    std::function<int64_t()> quietUntil_;
};
