// The real timer backend: the Qt event loop and the system clock.
#pragma once

#include "runtime/base/Timer.h"
#include "runtime/base/WakeUpTimer.h"

#include "runtime/ui/UiApi.h"

#include <memory>
#include <unordered_map>

class QTimer;

// Timers are QTimers on the thread that runs the Qt event loop. Timers whose period is a
// whole number of seconds fire just after the wall clock's second turns, so that a
// once-a-second tick sees each second once and on time; each shot re-aligns, so they
// do not drift. The wake-up device is the operating system's.
class VEMO_RUNTIME_UI_API TBRXQtTimerBackend : public TBRXTimerBackend {
public:
    TBRXQtTimerBackend();
    ~TBRXQtTimerBackend() override;

    int64_t UtcNowMs() override;
    int64_t TickCountMs() override;
    void StartTimer(TBRXTimer* timer, int64_t intervalMs) override;
    void StopTimer(TBRXTimer* timer) override;
    TBRXWakeUpDevice& WakeUpDevice() override;

    // Milliseconds from `utcNowMs` to the next shot of a timer with this period.
    static int64_t NextShotDelay(int64_t utcNowMs, int64_t intervalMs);

private:
    struct Entry;
    std::unordered_map<TBRXTimer*, std::unique_ptr<Entry>> timers_;
    std::unique_ptr<TBRXWakeUpDevice> wakeUpDevice_;
};
