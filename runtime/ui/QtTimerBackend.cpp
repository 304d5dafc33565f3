// QTimer-driven timers aligned to the wall clock's seconds.
#include "QtTimerBackend.h"

#include "runtime/base/WakeUpTimer.h"

#include <QTimer>

#include <chrono>

namespace {

// Shots land this long after the second turns, so that the clock read in the handler is
// safely inside the new second.
constexpr int64_t kAlignmentSlackMs = 5;

} // namespace

struct TBRXQtTimerBackend::Entry {
    std::unique_ptr<QTimer, void (*)(QTimer*)> qtimer{nullptr, [](QTimer* t) {
                                                          t->deleteLater();
                                                      }};
    int64_t interval = 1000;
};

TBRXQtTimerBackend::TBRXQtTimerBackend() = default;

TBRXQtTimerBackend::~TBRXQtTimerBackend() {
    for (auto& [timer, entry] : timers_)
        entry->qtimer->stop();
}

int64_t TBRXQtTimerBackend::UtcNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t TBRXQtTimerBackend::TickCountMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t TBRXQtTimerBackend::NextShotDelay(int64_t utcNowMs, int64_t intervalMs) {
    if (intervalMs % 1000 != 0)
        return intervalMs;
    const int64_t intoSecond = ((utcNowMs % 1000) + 1000) % 1000;
    return intervalMs - intoSecond + kAlignmentSlackMs;
}

void TBRXQtTimerBackend::StartTimer(TBRXTimer* timer, int64_t intervalMs) {
    StopTimer(timer);
    auto entry = std::make_unique<Entry>();
    entry->interval = intervalMs < 1 ? 1 : intervalMs;
    entry->qtimer.reset(new QTimer());
    QTimer* qtimer = entry->qtimer.get();
    qtimer->setTimerType(Qt::PreciseTimer);
    auto nextDelay = [this, interval = entry->interval]() -> int {
        return static_cast<int>(NextShotDelay(UtcNowMs(), interval));
    };
    qtimer->setInterval(nextDelay());
    QObject::connect(qtimer, &QTimer::timeout, qtimer, [timer, qtimer, nextDelay] {
        // Re-align before firing: the handler may stop or destroy the timer.
        qtimer->setInterval(nextDelay());
        timer->Fire();
    });
    qtimer->start();
    timers_[timer] = std::move(entry);
}

void TBRXQtTimerBackend::StopTimer(TBRXTimer* timer) {
    auto it = timers_.find(timer);
    if (it == timers_.end())
        return;
    // The QTimer may be emitting right now; it is deleted once control returns to the loop.
    it->second->qtimer->stop();
    QObject::disconnect(it->second->qtimer.get(), nullptr, nullptr, nullptr);
    timers_.erase(it);
}

TBRXWakeUpDevice& TBRXQtTimerBackend::WakeUpDevice() {
    if (!wakeUpDevice_)
        wakeUpDevice_ = CreatePlatformWakeUpDevice();
    return *wakeUpDevice_;
}
