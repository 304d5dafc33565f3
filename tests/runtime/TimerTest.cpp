// The virtual clock, TBRXTimer and the wake-up timer records.
#include "runtime/base/VirtualClock.h"
#include "runtime/base/WakeUpTimer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Runs timers and wake-up timers on a virtual clock, where time passes only when a test advances
// it, so moments and order can be compared exactly. Each test installs a fresh clock first, and
// timers then register with that backend. Firings follow ticks, which start at 0, while the UTC
// time is set apart from them. Wake-up timers fire nothing here; the clock records how the device
// is armed.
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
    // `fast` last fired at 900 and comes again at 1200, before `slow` at 2000.
    EXPECT_EQ(clock.NextDueTick(), 1200);
    fast.SetEnabled(false);
    log.clear();
    // Stops at tick 1999, one before `slow` is due; the next call moves that last millisecond.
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
    // The handler frees the timer that is calling it, so neither the timer nor the clock may touch
    // that timer once the handler returns.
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
    // -1 means that no timer is waiting.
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
    // The handler throws at 100, 200 and 300: each failure is reported and the timer stays
    // enabled.
    EXPECT_EQ(fired, 3);
    EXPECT_NE(err.find("handler failed"), std::string::npos);
}

TEST(VirtualClock, SettingTheWallClockFiresNothingAndATimerMovesToANewBackend) {
    TBRXVirtualClock& first = InstallVirtualClock(0);
    int fired = 0;
    TBRXTimer timer(1000, [&] { ++fired; });
    timer.SetEnabled(true);
    // Moves the wall clock on by a day, which Now() shows, but no tick passes and so the interval
    // of 1000 does not run out.
    first.SetUtcMs(86'400'000);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(Now(), TBRXDateUtils::UnixMsToLocalDateTime(86'400'000));
    // The enabled timer goes over to the new clock without being set again.
    TBRXVirtualClock& second = InstallVirtualClock(0);
    second.AdvanceBy(1000);
    EXPECT_EQ(fired, 1);
}

// A leap keeps, of each quiet timer's firings before the first firing that may act, only the
// last one; every other firing comes as stepping brings it, in stepping's order at a shared
// tick.
TEST(VirtualClock, LeapKeepsTheLastQuietFiringAndTheOrderOfStepping) {
    constexpr int64_t kUtc = 1'000'000; // promises are UTC moments, firings ticks
    constexpr int64_t kForever = std::numeric_limits<int64_t>::max();
    struct TArming {
        const char* name;
        int64_t interval;
        std::optional<int64_t> quietUntilTick; // none: no promise
    };
    struct TCase {
        const char* what;
        std::vector<TArming> timers; // armed in this order at tick 0
        int64_t through;
        std::vector<std::string> fired;
    };
    // With an interval of 1000 and quiet until 5500, the firings at 1000 to 4000 are dropped and
    // 5000 is kept as the last before 6000, which may act. With the limit at exactly 5000, that
    // firing may act itself, so 4000 is the one kept. At a shared tick the earlier previous firing
    // goes first: A at 9000 comes before C at 9600.
    const TCase cases[] = {
        {"quiet for ever", {{"A", 1000, kForever}}, 10'500, {"A@10000"}},
        {"quiet until between two firings",
         {{"A", 1000, 5500}},
         8000,
         {"A@5000", "A@6000", "A@7000", "A@8000"}},
        {"quiet until a firing's tick, which may act",
         {{"A", 1000, 5000}},
         7000,
         {"A@4000", "A@5000", "A@6000", "A@7000"}},
        {"no promise", {{"A", 1000, std::nullopt}}, 3000, {"A@1000", "A@2000", "A@3000"}},
        {"a timer without a promise bounds each leap",
         {{"A", 1000, kForever}, {"B", 3500, std::nullopt}},
         10'000,
         {"A@3000", "B@3500", "A@6000", "B@7000", "A@7000", "A@10000"}},
        {"timers leapt to one tick: the one that fired earlier before goes first",
         {{"C", 400, kForever}, {"A", 1000, kForever}},
         10'000,
         {"A@10000", "C@10000"}},
        {"a timer not leapt goes before those leapt to its tick",
         {{"A", 1000, kForever}, {"X", 10'000, kForever}},
         10'000,
         {"X@10000", "A@10000"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TBRXVirtualClock& clock = InstallVirtualClock(kUtc);
        std::vector<std::string> fired;
        std::vector<std::unique_ptr<TBRXTimer>> timers;
        for (const TArming& arming : c.timers) {
            timers.push_back(std::make_unique<TBRXTimer>(arming.interval, [&clock, &fired, arming] {
                fired.push_back(arming.name + ("@" + std::to_string(clock.TickCountMs())));
            }));
            // kForever is handed on unchanged, since adding kUtc to the largest int64_t would
            // overflow. Without a promise the callback is never set.
            if (const std::optional<int64_t> until = arming.quietUntilTick)
                timers.back()->SetQuietUntil(
                    [until] { return *until == kForever ? kForever : kUtc + *until; });
            timers.back()->SetEnabled(true);
        }
        // Leap returns the next due tick, negative if there is none. AdvanceBy takes a distance,
        // hence the subtraction, and the loop ends once the due tick lies past `through`.
        for (int64_t due; (due = clock.Leap(c.through)) >= 0 && due <= c.through;)
            clock.AdvanceBy(due - clock.TickCountMs());
        EXPECT_EQ(fired, c.fired);
    }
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
        // Now the earliest of both timers, so the device is armed anew for 5000.
        EXPECT_TRUE(b.Arm(5000)); // re-arming replaces the earlier moment of the same timer
        // The device falls back to the 7000 of `a`. The second Cancel finds nothing armed and adds
        // no record.
        b.Cancel();
        b.Cancel();
        EXPECT_FALSE(b.Armed());
        EXPECT_TRUE(a.Arm(8000));
    } // destruction cancels
    // The 9000 is absent because it never was the earliest. The closing record is the disarming
    // when `a` is destroyed, and it still carries the last moment, 8000.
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
