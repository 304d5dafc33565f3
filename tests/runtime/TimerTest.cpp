// The virtual clock, TBRXTimer and the wake-up timer records.
#include "runtime/base/VirtualClock.h"
#include "runtime/base/WakeUpTimer.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

TEST(VirtualClock, FiresDueTimersInTimeOrderEachAtItsMoment) {
    TBRXVirtualClock& clock = InstallVirtualClock(1'000'000);
    std::vector<std::string> log;
    TBRXTimer fast(300, [&] { log.push_back("fast@" + std::to_string(clock.TickCountMs())); });
    TBRXTimer slow(1000,
                   [&] { log.push_back("slow@" + std::to_string(clock.UtcNowMs() - 1'000'000)); });
    fast.SetEnabled(true);
    slow.SetEnabled(true);
    clock.AdvanceBy(1000);
    EXPECT_EQ(log, (std::vector<std::string>{"fast@300", "fast@600", "fast@900", "slow@1000"}));
    EXPECT_EQ(GetExactTickCount(), 1000);
    EXPECT_EQ(clock.NextDueTick(), 1200);
    fast.SetEnabled(false);
    log.clear();
    clock.AdvanceBy(999);
    EXPECT_TRUE(log.empty());
    clock.AdvanceToUtc(1'000'000 + 2000);
    EXPECT_EQ(log, std::vector<std::string>{"slow@2000"});
}

TEST(VirtualClock, HandlersMayStopRestartOrDestroyTimers) {
    TBRXVirtualClock& clock = InstallVirtualClock();
    int fired = 0;
    auto doomed = std::make_unique<TBRXTimer>();
    doomed->SetInterval(100);
    doomed->SetOnTimer([&] {
        ++fired;
        doomed.reset(); // destroys the running timer
    });
    doomed->SetEnabled(true);
    TBRXTimer once(100, {});
    once.SetOnTimer([&] {
        ++fired;
        once.SetEnabled(false);
    });
    once.SetEnabled(true);
    clock.AdvanceBy(1000);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(clock.NextDueTick(), -1);
}

TEST(VirtualClock, AnExceptionInAHandlerStopsThere) {
    TBRXVirtualClock& clock = InstallVirtualClock();
    int fired = 0;
    TBRXTimer failing(100, [&] {
        ++fired;
        throw std::runtime_error("handler failed");
    });
    failing.SetEnabled(true);
    testing::internal::CaptureStderr();
    clock.AdvanceBy(300);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(fired, 3);
    EXPECT_NE(err.find("handler failed"), std::string::npos);
}

TEST(VirtualClock, SettingTheWallClockFiresNothingAndATimerMovesToANewBackend) {
    TBRXVirtualClock& first = InstallVirtualClock(0);
    int fired = 0;
    TBRXTimer timer(1000, [&] { ++fired; });
    timer.SetEnabled(true);
    first.SetUtcMs(86'400'000);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(Now(), TBRXDateUtils::UnixMsToLocalDateTime(86'400'000));
    TBRXVirtualClock& second = InstallVirtualClock(0);
    second.AdvanceBy(1000);
    EXPECT_EQ(fired, 1);
}

// Every wake-up timer shares the clock's one device, which is armed for the earliest moment.
TEST(VirtualClock, WakeUpTimersShareOneDeviceArmedForTheEarliest) {
    TBRXVirtualClock& clock = InstallVirtualClock();
    std::vector<TBRXVirtualClock::WakeUpRecord> seen;
    clock.SetWakeUpObserver([&](const TBRXVirtualClock::WakeUpRecord& r) { seen.push_back(r); });
    {
        TBRXWakeUpTimer a, b;
        EXPECT_TRUE(a.Arm(7000));
        EXPECT_TRUE(b.Arm(9000)); // not the earliest: the device stays as it is
        EXPECT_TRUE(b.Arm(5000)); // re-arming replaces the earlier moment of the same timer
        b.Cancel();
        b.Cancel();
        EXPECT_FALSE(b.Armed());
        EXPECT_TRUE(a.Arm(8000));
    } // destruction cancels
    const std::vector<std::pair<bool, int64_t>> expected{
        {true, 7000}, {true, 5000}, {true, 7000}, {true, 8000}, {false, 8000}};
    ASSERT_EQ(clock.WakeUpRecords().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(clock.WakeUpRecords()[i].armed, expected[i].first) << i;
        EXPECT_EQ(clock.WakeUpRecords()[i].utcMs, expected[i].second) << i;
    }
    EXPECT_EQ(seen.size(), expected.size());

    // A new backend takes the armed moment over.
    TBRXWakeUpTimer c;
    c.Arm(4000);
    TBRXVirtualClock& next = InstallVirtualClock();
    ASSERT_EQ(next.WakeUpRecords().size(), 1u);
    EXPECT_EQ(next.WakeUpRecords()[0].utcMs, 4000);
}
