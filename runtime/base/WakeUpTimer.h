// A timer whose only purpose is to resume the computer from sleep or hibernation at a moment.
// Nobody waits on it: the scheduler's own tick handles the task once the computer runs.
#pragma once

#include "RuntimeApi.h"

#include <cstdint>
#include <memory>

class VEMO_RUNTIME_API TBRXWakeUpTimer {
public:
    virtual ~TBRXWakeUpTimer();
    // Arms the timer for an absolute UTC moment (milliseconds since the Unix epoch), replacing
    // an earlier arming. Answers false when the system refused; the caller goes on without.
    virtual bool Arm(int64_t utcMs) = 0;
    // Disarms; harmless when not armed.
    virtual void Cancel() = 0;
};

// The operating system's implementation: on Linux a timerfd on CLOCK_REALTIME_ALARM, on
// Windows a waitable timer set to resume. When the process lacks the right to wake the
// computer, arming does nothing, answers false and says so once on standard error.
VEMO_RUNTIME_API std::unique_ptr<TBRXWakeUpTimer> CreatePlatformWakeUpTimer();
