// Wake-up moments that resume the computer from sleep or hibernation. Nobody waits on them:
// the scheduler's own tick handles the task once the computer runs.
//
// The process arms one kernel timer, the backend's wake-up device, for the earliest moment of
// all armed TBRXWakeUpTimer objects, and re-arms it as that moment changes: a thousand tasks
// that wake the computer cost one timer, not a thousand file descriptors or handles.
#pragma once

#include "RuntimeApi.h"

#include <cstdint>
#include <memory>
#include <set>

// The one kernel timer of a backend.
class VEMO_RUNTIME_API TBRXWakeUpDevice {
public:
    virtual ~TBRXWakeUpDevice();
    // Arms the timer for an absolute UTC moment (milliseconds since the Unix epoch), replacing
    // an earlier arming. Answers false when the system refused; the caller goes on without.
    virtual bool Arm(int64_t utcMs) = 0;
    // Disarms; harmless when not armed.
    virtual void Disarm() = 0;
};

// The operating system's device: on Linux a timerfd on CLOCK_REALTIME_ALARM, on Windows a
// waitable timer set to resume. When the process lacks the right to wake the computer, arming
// does nothing, answers false and says so once through the notice sink. Created on first use.
VEMO_RUNTIME_API std::unique_ptr<TBRXWakeUpDevice> CreatePlatformWakeUpDevice();

// One wake-up moment, such as a task's. Used on the user-interface thread only.
class VEMO_RUNTIME_API TBRXWakeUpTimer {
public:
    TBRXWakeUpTimer() = default;
    ~TBRXWakeUpTimer(); // cancels
    TBRXWakeUpTimer(const TBRXWakeUpTimer&) = delete;
    TBRXWakeUpTimer& operator=(const TBRXWakeUpTimer&) = delete;

    // Arms for an absolute UTC moment, replacing an earlier arming. Answers false when the
    // device refused the moment, which is then the earliest of all.
    bool Arm(int64_t utcMs);
    // Disarms; harmless when not armed.
    void Cancel();
    bool Armed() const { return armed_; }

private:
    std::multiset<int64_t>::iterator moment_;
    bool armed_ = false;
};

// After a backend change: arms the new backend's device for the earliest moment.
VEMO_RUNTIME_API void RearmWakeUpDevice();
