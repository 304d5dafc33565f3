// The Qt backend drives TBRXTimer from the event loop and survives handlers that destroy it.
#include "runtime/ui/QtTimerBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the event loop until `done` or a deadline; the deadline only guards a broken build.
template <class F> void RunUntil(F done) {
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

} // namespace

TEST(QtTimerBackend, FiresTimersAndToleratesSelfDestruction) {
    SetTimerBackend(std::make_unique<TBRXQtTimerBackend>());
    int fast = 0;
    auto doomed = std::make_unique<TBRXTimer>();
    doomed->SetInterval(5);
    doomed->SetOnTimer([&] {
        if (++fast == 3)
            doomed.reset();
    });
    doomed->SetEnabled(true);
    RunUntil([&] { return doomed == nullptr; });
    EXPECT_EQ(fast, 3);
    QCoreApplication::processEvents(); // the deferred deletion of the QTimer
}

TEST(QtTimerBackend, WholeSecondPeriodsAlignToTheTurnOfTheSecond) {
    struct Case {
        int64_t now, interval, delay;
    } cases[] = {
        {10'000, 1000, 1005}, // exactly on the turn: the next turn
        {10'004, 1000, 1001}, // just after our own shot: still the next turn, not this one
        {10'300, 1000, 705},  {10'999, 1000, 6},
        {10'700, 5000, 4305}, {10'300, 100, 100}, // sub-second periods are not aligned
    };
    for (const Case& c : cases)
        EXPECT_EQ(TBRXQtTimerBackend::NextShotDelay(c.now, c.interval), c.delay)
            << c.now << " " << c.interval;
}
