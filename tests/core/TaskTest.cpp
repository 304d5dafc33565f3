// The task's state machine on the virtual clock: arming, due and missed moments, repetition
// within the day and over days, track counting, running actions, edits and loading.
#include "CoreTestSupport.h"

#include "runtime/base/Notices.h"

#include <climits>
#include <functional>

using namespace coretest;

namespace {

using Kind = TSchedulerEventKind;
using Record = TBRXVirtualClock::WakeUpRecord;
using Dates = TBRXDateUtils;

// Runs are recorded by the scheduler's hook as "YYYY-MM-DDTHH:MM:SS name".
class TRunRecorder : public TTestScheduler {
public:
    // The stamp is the present, not the moment the task was due, so a late run shows its delay:
    // due at 09:00:10 and run at 09:00:13, it is recorded as 09:00:13.
    void DoTaskRun(TSchedulerTask& task) override {
        runs.push_back(Iso(Now()) + " " + task.Name());
    }
    std::vector<std::string> runs;
};

// Holds one scheduler whose runs, changes and notices are recorded. Tests that do not set the
// clock start on Monday 2 March 2026 at 09:00:00, and their expected times count from there.
class TaskTest : public ClockTest {
protected:
    void SetUp() override {
        ClockTest::SetUp();
        scheduler_ = std::make_unique<TRunRecorder>();
        scheduler_->Listeners().Add(&listener_);
        BRXSetNoticeSink([this](const TBRXNotice& notice) { notices_.push_back(notice); });
    }
    void TearDown() override {
        // The scheduler goes first, while the sink and listener_ still exist. Left to the members'
        // own destruction, listener_ would go before scheduler_, which still has its address in
        // the list.
        scheduler_.reset();
        BRXSetNoticeSink({});
    }

    // Adds a task with one recording action and does not enable it, because an effective edit in
    // setup would disable it again; the caller enables it afterwards. The scheduler's list holds
    // the task, yet a test may delete it, since a freed task takes itself out of the list.
    TSchedulerTask* AddTask(const std::string& name,
                            const std::function<void(TSchedulerTask&)>& setup) {
        TSchedulerTask* task = scheduler_->Tasks().Add();
        task->SetName(name);
        action_ = static_cast<TRecordingAction*>(task->Actions().Add(TRecordingAction::Class));
        setup(*task);
        return task;
    }
    // The computer sleeps (no ticks) until one second before `moment`, then ticks once at it.
    void WakeAt(TDateTime moment) {
        clock_->SetUtcMs(Utc(moment) - 1000);
        AdvanceSeconds(1);
    }
    std::vector<std::string>& Runs() { return scheduler_->runs; }
    // The computer wakes at every moment the task waits for up to `until`, so that whole days
    // of runs cost a tick each.
    void FollowUntil(const TSchedulerTask& task, TDateTime until) {
        // Ends when the task is disabled, waits for something other than a moment, or is due after
        // `until`. It relies on a run to arm the task for a later moment; otherwise the loop would
        // repeat the same wake-up without end.
        while (task.Enabled() && task.WorkData().Kind() == Kind::OnTime &&
               task.WorkData().Time() <= until)
            WakeAt(task.WorkData().Time());
    }
    // "name moment" of every RunSkipped notice, in order.
    std::vector<std::string> Skipped() const {
        std::vector<std::string> skipped;
        for (const TBRXNotice& notice : notices_) {
            EXPECT_EQ(notice.key, BRXNoticeKeys::RunSkipped);
            EXPECT_TRUE(notice.urgent);
            skipped.push_back(notice.args.at(0) + " " + notice.args.at(1));
        }
        return skipped;
    }

    std::unique_ptr<TRunRecorder> scheduler_;
    TCountingListener listener_;
    // Set by AddTask to the action of the latest task added; it dangles once that task is freed or
    // its actions are replaced.
    TRecordingAction* action_ = nullptr;
    std::vector<TBRXNotice> notices_;
};

// Leaves the recurrence at its defaults, which repeat each day. Callers that want months or weeks
// change the kind afterwards.
void Daily(TSchedulerTask& task, TDateTime moment) {
    task.Event().SetDateTime(moment);
    task.Recurrence().SetEnabled(true);
}

// Times are fractions of a day: 11.75 * kOneHour is 11:45. A finish before the start makes the
// window run over midnight, as 22:00 to 01:45 does, and a finish equal to the start makes it 24
// hours long. `value` is minutes or tracks, depending on the mode.
void WithinDay(TSchedulerTask& task, TSchedulerThroughoutDayMode mode, int value, double start,
               double finish) {
    TSchedulerRecurrenceThroughoutDay& rule = task.RecurrenceThroughoutDay();
    rule.SetEnabled(true);
    rule.SetMode(mode);
    rule.SetValue(value);
    rule.SetStartTime(start);
    rule.SetFinishTime(finish);
}

} // namespace

// --- arming -------------------------------------------------------------------------------

TEST_F(TaskTest, ArmingByEventKind) {
    // One row gives the clock, the setup and what the work data must hold after SetEnabled(true).
    // A time of 0 means that no moment is expected.
    struct Case {
        const char* name;
        TDateTime now;
        std::function<void(TSchedulerTask&)> setup;
        bool enabled;
        Kind waits;
        TDateTime time;
        int counter;
    };
    // A one-off moment whose date is past is taken as a time of day. Yesterday's 22:00 enabled at
    // 21:00 gives today's 22:00; enabled at 23:00 it has passed too, so the task stays disabled
    // while the work data still shows today's 22:00.
    const TDateTime yesterday22 = At(2026, 3, 1, 22), today22 = At(2026, 3, 2, 22);
    const Case cases[] = {
        {"a moment to come", At(2026, 3, 2, 9), [&](auto& t) { t.Event().SetDateTime(today22); },
         true, Kind::OnTime, today22, 0},
        {"passed, later today again", At(2026, 3, 2, 21),
         [&](auto& t) { t.Event().SetDateTime(yesterday22); }, true, Kind::OnTime, today22, 0},
        {"passed, and today's too", At(2026, 3, 2, 23),
         [&](auto& t) { t.Event().SetDateTime(yesterday22); }, false, Kind::OnTime, today22, 0},
        {"exactly now", At(2026, 3, 2, 9),
         [](auto& t) { t.Event().SetDateTime(At(2026, 3, 2, 9)); }, false, Kind::OnTime,
         At(2026, 3, 2, 9), 0},
        {"daily, later today", At(2026, 3, 2, 7), [](auto& t) { Daily(t, At(2026, 2, 27, 8)); },
         true, Kind::OnTime, At(2026, 3, 2, 8), 0},
        {"daily, tomorrow", At(2026, 3, 2, 9), [](auto& t) { Daily(t, At(2026, 2, 27, 8)); }, true,
         Kind::OnTime, At(2026, 3, 3, 8), 0},
        {"monthly on the 31st", At(2026, 3, 2, 9),
         [](auto& t) {
             // The day is clamped in short months, so February's turn came on the 28th and is over
             // by 2 March; the next one is 31 March.
             Daily(t, At(2026, 1, 31, 7));
             t.Recurrence().SetEveryKind(TSchedulerRecurrenceKind::Monthly);
         },
         true, Kind::OnTime, At(2026, 3, 31, 7), 0},
        {"after the last run", At(2026, 3, 2, 9),
         [](auto& t) {
             // The last action time pushes the search forward: 3 March 08:00 would be the next
             // daily moment after the present, but 4 March 08:00 is expected.
             Daily(t, At(2026, 2, 1, 8));
             t.Event().SetLastActionTime(At(2026, 3, 4, 8));
         },
         true, Kind::OnTime, At(2026, 3, 4, 8), 0},
        {"interval", At(2026, 3, 2, 9), [](auto& t) { t.Event().SetInterval(DefaultInterval()); },
         true, Kind::OnTime, At(2026, 3, 2, 9, 5), 0},
        {"tracks", At(2026, 3, 2, 9), [](auto& t) { t.Event().SetCount(3); }, true,
         Kind::OnEndOfTrack, 0, 3},
        {"end of queue", At(2026, 3, 2, 9), [](auto& t) { t.Event().SetKind(Kind::OnEndOfQueue); },
         true, Kind::OnEndOfQueue, 0, 0},
        {"end of playlist", At(2026, 3, 2, 9),
         [](auto& t) { t.Event().SetKind(Kind::OnEndOfPlaylist); }, true, Kind::OnEndOfPlaylist, 0,
         0},
        {"unknown event kind", At(2026, 3, 2, 9), [](auto& t) { t.Event().SetKind(Kind(9)); },
         false, Kind::OnTime, 0, 0},
        {"unknown recurrence kind, moment passed", At(2026, 3, 2, 9),
         [](auto& t) {
             Daily(t, At(2026, 2, 27, 8));
             t.Recurrence().SetEveryKind(TSchedulerRecurrenceKind(7));
         },
         false, Kind::OnTime, 0, 0},
        {"unknown recurrence kind, moment to come", At(2026, 3, 2, 9),
         [](auto& t) {
             // The moment itself is still ahead, so the unknown kind is not needed yet and the
             // task is armed. In the row before, the moment had passed and no next one could be
             // found.
             Daily(t, At(2026, 3, 2, 10));
             t.Recurrence().SetEveryKind(TSchedulerRecurrenceKind(7));
         },
         true, Kind::OnTime, At(2026, 3, 2, 10), 0},
        {"recurrence at the calendar's end", At(2026, 3, 2, 9),
         [](auto& t) {
             Daily(t, At(2026, 2, 27, 8));
             // So many days lead past the end of the calendar; the result stops at kMaxDateTime
             // instead of overflowing, and the task counts as armed.
             t.Recurrence().SetEvery(INT_MAX);
         },
         true, Kind::OnTime, TBRXDateUtils::kMaxDateTime, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetNow(c.now);
        TSchedulerTask* task = AddTask(c.name, c.setup);
        task->SetEnabled(true);
        EXPECT_EQ(task->Enabled(), c.enabled);
        const TSchedulerTaskWorkData& work = task->WorkData();
        EXPECT_EQ(work.Kind(), c.waits);
        // Sums of day fractions can differ in the last bits of the double, so moments are compared
        // to the millisecond.
        EXPECT_TRUE(TBRXDateUtils::SameMillisecond(work.Time(), c.time)) << Iso(work.Time());
        EXPECT_EQ(work.Counter(), c.counter);
        // Arming writes the moment into the event as its last action time, also in the row where
        // the task ends up disabled with today's 22:00.
        if (task->Event().Kind() == Kind::OnTime && c.time != 0) {
            EXPECT_EQ(task->Event().LastActionTime(), c.time);
        }
        delete task;
    }
}

TEST_F(TaskTest, WakeUpTimerIsArmedForTheMomentAndReleasedByTheRun) {
    TSchedulerTask* task = AddTask("alarm", [](auto& t) {
        Daily(t, At(2026, 3, 2, 9, 0, 10));
        t.Event().SetWakeUp(true);
    });
    clock_->ClearWakeUpRecords();
    task->SetEnabled(true);
    const int64_t today = Utc(At(2026, 3, 2, 9, 0, 10)), tomorrow = Utc(At(2026, 3, 3, 9, 0, 10));
    EXPECT_EQ(clock_->WakeUpRecords().size(), 1u);
    AdvanceSeconds(10);
    EXPECT_EQ(Runs(), std::vector<std::string>{"2026-03-02T09:00:10 alarm"});
    // The run releases today's timer before the re-arming takes tomorrow's, so a task on its own
    // leaves three records: armed for today, released, armed for tomorrow.
    const std::vector<Record> expected{{true, today}, {false, today}, {true, tomorrow}};
    ASSERT_EQ(clock_->WakeUpRecords().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(clock_->WakeUpRecords()[i].armed, expected[i].armed) << i;
        EXPECT_EQ(clock_->WakeUpRecords()[i].utcMs, expected[i].utcMs) << i;
    }
    task->SetEnabled(false); // the timer stays armed until the task is armed again or freed
    EXPECT_EQ(clock_->WakeUpRecords().size(), 3u);
    delete task;
    ASSERT_EQ(clock_->WakeUpRecords().size(), 4u);
    EXPECT_FALSE(clock_->WakeUpRecords()[3].armed);

    // Without WakeUp nothing is armed.
    clock_->ClearWakeUpRecords();
    AddTask("quiet", [](auto& t) { Daily(t, At(2026, 3, 2, 10)); })->SetEnabled(true);
    EXPECT_TRUE(clock_->WakeUpRecords().empty());
}

// Tasks that wake the computer share one kernel timer, armed for the earliest of their
// moments: with 2,000 of them it is armed once, and again only when the earliest changes.
TEST_F(TaskTest, TwoThousandWakingTasksArmOneTimer) {
    clock_->ClearWakeUpRecords();
    const TDateTime first = At(2026, 3, 2, 10);
    for (int i = 0; i < 2000; ++i)
        AddTask("wake " + std::to_string(i), [&](auto& t) {
            // Moments run from 10:00:00 to 10:33:19. The first task enabled has the earliest one,
            // so the other 1,999 do not touch the timer.
            Daily(t, first + i * kOneSecond);
            t.Event().SetWakeUp(true);
        })->SetEnabled(true);
    ASSERT_EQ(clock_->WakeUpRecords().size(), 1u);
    EXPECT_EQ(clock_->WakeUpRecords()[0].utcMs, Utc(first));
    // The clock jumps to 10:00:00 without a tick and the one tick comes at 10:00:01, when two
    // tasks are due, one of them a second late and within the 5 seconds.
    WakeAt(first + kOneSecond); // the first two run; each re-arms for tomorrow
    EXPECT_EQ(Runs().size(), 2u);
    // As task 0 moves to tomorrow the earliest moment becomes 10:00:01, and as task 1 moves it
    // becomes 10:00:02. The timer goes straight from one moment to the next: no release is
    // recorded in between, unlike with a single task.
    const std::vector<Record> expected{
        {true, Utc(first)}, {true, Utc(first + kOneSecond)}, {true, Utc(first + 2 * kOneSecond)}};
    ASSERT_EQ(clock_->WakeUpRecords().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(clock_->WakeUpRecords()[i].armed) << i;
        EXPECT_EQ(clock_->WakeUpRecords()[i].utcMs, expected[i].utcMs) << i;
    }
}

// --- due, late and missed -------------------------------------------------------------------

// A moment missed by more than 5 seconds is run late, as one whole run, only with WakeUp, and
// skipped with a notice otherwise; either way the task re-arms after the present, so a sleep
// of days costs one run or one notice, not one per missed day.
TEST_F(TaskTest, LateMomentsRunOnlyWithinFiveSecondsUnlessWakeUpIsSet) {
    struct Case {
        const char* name;
        bool wakeUp;
        TDateTime wakeAt;
        std::vector<std::string> runs;
        std::vector<std::string> skipped;
    };
    const Case cases[] = {
        {"3 seconds late", false, At(2026, 3, 2, 9, 0, 13), {"2026-03-02T09:00:13 t"}, {}},
        {"6 seconds late", false, At(2026, 3, 2, 9, 0, 16), {}, {"t 2026-03-02T09:00:10"}},
        {"6 seconds late with wake-up",
         true,
         At(2026, 3, 2, 9, 0, 16),
         {"2026-03-02T09:00:16 t"},
         {}},
        {"3 days late", false, At(2026, 3, 5, 12), {}, {"t 2026-03-02T09:00:10"}},
        {"3 days late with wake-up", true, At(2026, 3, 5, 12), {"2026-03-05T12:00:00 t"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetNow(At(2026, 3, 2, 9));
        Runs().clear();
        notices_.clear();
        TSchedulerTask* task = AddTask("t", [&](auto& t) {
            Daily(t, At(2026, 3, 2, 9, 0, 10));
            t.Event().SetWakeUp(c.wakeUp);
        });
        task->SetEnabled(true);
        WakeAt(c.wakeAt);
        // Five further ticks show that the run or the notice does not come a second time.
        AdvanceSeconds(5);
        EXPECT_EQ(Runs(), c.runs);
        EXPECT_EQ(Skipped(), c.skipped);
        EXPECT_TRUE(task->Enabled());
        const TDateTime next = Dates::DateOf(c.wakeAt) + 1 + 9 * kOneHour + 10 * kOneSecond;
        EXPECT_TRUE(SameMoment(task->WorkData().Time(), next));
        delete task;
    }
}

TEST_F(TaskTest, MissedMomentWithoutRecurrenceLeavesTheTaskDisabled) {
    TSchedulerTask* task =
        AddTask("once", [](auto& t) { t.Event().SetDateTime(At(2026, 3, 2, 9, 0, 10)); });
    task->SetEnabled(true);
    const int changes = listener_.changed;
    WakeAt(At(2026, 3, 2, 9, 1));
    EXPECT_TRUE(Runs().empty());
    EXPECT_FALSE(task->Enabled());
    EXPECT_EQ(task->Event().LastActionTime(), At(2026, 3, 2, 9, 0, 10));
    EXPECT_EQ(listener_.changed, changes + 1); // one notification for the whole tick
    EXPECT_EQ(Skipped(), std::vector<std::string>{"once 2026-03-02T09:00:10"});
}

// --- repetition within the day --------------------------------------------------------------

TEST_F(TaskTest, MinutesInsideAWindowThenTheNextDay) {
    SetNow(At(2026, 3, 2, 9, 10));
    TSchedulerTask* task = AddTask("m", [](auto& t) {
        // The event's date lies days back; what counts is the daily 08:00 it gives. Enabled at
        // 09:10, the task joins the open window at 09:30, the next half hour counted from 08:00.
        Daily(t, At(2026, 2, 27, 8));
        WithinDay(t, TSchedulerThroughoutDayMode::Minutes, 30, 8 * kOneHour, 11.75 * kOneHour);
    });
    task->SetEnabled(true);
    EXPECT_TRUE(task->WorkData().WithinDay());
    AdvanceSeconds(86100); // to 09:05 the next day
    EXPECT_EQ(Runs(), (std::vector<std::string>{"2026-03-02T09:30:00 m", "2026-03-02T10:00:00 m",
                                                "2026-03-02T10:30:00 m", "2026-03-02T11:00:00 m",
                                                "2026-03-02T11:30:00 m", "2026-03-03T08:00:00 m",
                                                "2026-03-03T08:30:00 m", "2026-03-03T09:00:00 m"}));
    // The run at 08:00 opened the window and anchors it; the repetitions did not move it.
    EXPECT_EQ(task->WorkData().AnchorTime(), At(2026, 3, 3, 8));
    EXPECT_EQ(task->Event().LastActionTime(), At(2026, 3, 3, 8));
}

TEST_F(TaskTest, MinutesInAWindowOverMidnight) {
    SetNow(At(2026, 3, 2, 21));
    AddTask("n", [](auto& t) {
        Daily(t, At(2026, 3, 1, 22));
        WithinDay(t, TSchedulerThroughoutDayMode::Minutes, 30, 22 * kOneHour, 1.75 * kOneHour);
    })->SetEnabled(true);
    AdvanceSeconds(25 * 3600 + 31 * 60);
    // 01:30 is the last run of the night because 02:00 is after 01:45. Runs after midnight still
    // belong to the window of 2 March, so the next one waits for 22:00 on 3 March.
    EXPECT_EQ(Runs(), (std::vector<std::string>{"2026-03-02T22:00:00 n", "2026-03-02T22:30:00 n",
                                                "2026-03-02T23:00:00 n", "2026-03-02T23:30:00 n",
                                                "2026-03-03T00:00:00 n", "2026-03-03T00:30:00 n",
                                                "2026-03-03T01:00:00 n", "2026-03-03T01:30:00 n",
                                                "2026-03-03T22:00:00 n", "2026-03-03T22:30:00 n"}));
}

// A window of 24 hours from 08:00 goes on over midnight: a moment before 08:00 belongs to the
// window of the day before.
TEST_F(TaskTest, WholeDayWindowRepeatsAroundTheClock) {
    SetNow(At(2026, 3, 2, 7));
    TSchedulerTask* task = AddTask("w", [](auto& t) {
        Daily(t, At(2026, 3, 2, 8));
        // Equal start and finish mean 24 hours, and 240 minutes give six runs in it. 08:00 on 3
        // March is both the old window's end and the new one's start, and the task runs once
        // there.
        WithinDay(t, TSchedulerThroughoutDayMode::Minutes, 240, 8 * kOneHour, 8 * kOneHour);
    });
    task->SetEnabled(true);
    AdvanceSeconds(29 * 3600 + 60);
    EXPECT_EQ(Runs(), (std::vector<std::string>{"2026-03-02T08:00:00 w", "2026-03-02T12:00:00 w",
                                                "2026-03-02T16:00:00 w", "2026-03-02T20:00:00 w",
                                                "2026-03-03T00:00:00 w", "2026-03-03T04:00:00 w",
                                                "2026-03-03T08:00:00 w", "2026-03-03T12:00:00 w"}));
    // The window belongs to the day it started on: its runs do not move the anchor.
    EXPECT_EQ(task->WorkData().AnchorTime(), At(2026, 3, 3, 8));
}

// Whatever the window's start, the run exactly at it opens that day's window, and each day's
// series starts there again: the arithmetic is exact to the millisecond.
TEST_F(TaskTest, EveryStartOfAWholeDayWindowOpensItsOwnDay) {
    // Steps of 37 minutes give 39 starts between 00:00 and 23:26; apart from 0, they are day
    // fractions that no double holds exactly.
    for (int minute = 0; minute < 1440; minute += 37) {
        SCOPED_TRACE(minute);
        Runs().clear();
        const double start = minute / 1440.0;
        // Before the first window even for a start at 00:00. 1 March is no occurrence day, since
        // the event begins on 2 March, so no earlier window is open.
        SetNow(At(2026, 3, 1, 23, 59));
        TSchedulerTask* task = AddTask("w", [&](auto& t) {
            Daily(t, At(2026, 3, 2) + start);
            // 600 minutes do not divide a day: runs come 0, 10 and 20 hours after the start, and
            // the next window opens at 24 hours, before the 30 that a series carried over would
            // give.
            WithinDay(t, TSchedulerThroughoutDayMode::Minutes, 600, start, start);
        });
        task->SetEnabled(true);
        FollowUntil(*task, At(2026, 3, 4) + start);
        std::vector<std::string> expected;
        // Three runs on each of the first two days; on the third, FollowUntil stops at the moment
        // that opens the window, so one run is expected.
        for (int day = 0; day < 3; ++day)
            for (int run = 0; run < (day < 2 ? 3 : 1); ++run)
                expected.push_back(Iso(At(2026, 3, 2 + day) + start + run * 10 * kOneHour) + " w");
        EXPECT_EQ(Runs(), expected);
        delete task;
    }
}

// Every decision takes a moment before the window's start as belonging to the day before
// when that day's window reaches it and that day is an occurrence day.
TEST_F(TaskTest, EnablingFindsTheWindowThatHoldsThePresent) {
    using Mode = TSchedulerThroughoutDayMode;
    struct Case {
        const char* name;
        TDateTime now;
        std::function<void(TSchedulerTask&)> setup;
        Kind waits;
        TDateTime next;
    };
    constexpr double h = kOneHour;
    // `days` is a bit mask with Monday in the lowest bit: 0b0000001 is Monday, 0b0000010 Tuesday.
    const auto weekly = [](TSchedulerTask& t, TDateTime moment, int days) {
        Daily(t, moment);
        t.Recurrence().SetEveryKind(TSchedulerRecurrenceKind::Weekly);
        t.Recurrence().SetWeekDays(TWeekDaysHelper::FromInteger(days));
    };
    const Case cases[] = {
        {"inside today's window", At(2026, 3, 2, 9, 10),
         [](auto& t) {
             Daily(t, At(2026, 2, 27, 8));
             WithinDay(t, Mode::Minutes, 30, 8 * h, 11.75 * h);
         },
         Kind::OnTime, At(2026, 3, 2, 9, 30)},
        {"the series starts at the window, not at the event", At(2026, 3, 3, 10, 5),
         [](auto& t) {
             // Counted from the window's 08:00 the next run after 10:05 is 10:30; counted from the
             // event's 08:20 it would be 10:20.
             Daily(t, At(2026, 3, 2, 8, 20));
             WithinDay(t, Mode::Minutes, 30, 8 * h, 11.75 * h);
         },
         Kind::OnTime, At(2026, 3, 3, 10, 30)},
        {"before today's window, at its start", At(2026, 3, 3, 7),
         [](auto& t) {
             Daily(t, At(2026, 3, 2, 8, 20));
             WithinDay(t, Mode::Minutes, 30, 8 * h, 11.75 * h);
         },
         Kind::OnTime, At(2026, 3, 3, 8)},
        {"over midnight, yesterday's window", At(2026, 3, 3, 0, 40),
         [](auto& t) {
             Daily(t, At(2026, 3, 1, 22));
             WithinDay(t, Mode::Minutes, 30, 22 * h, 1.75 * h);
         },
         Kind::OnTime, At(2026, 3, 3, 1)},
        {"a chosen Monday's whole day reaches into Tuesday", At(2026, 3, 3, 5),
         [&](auto& t) {
             // The window opened on Monday 2 March at 08:00 lasts until Tuesday 08:00, so the step
             // after 05:00 is 06:00, 22 hours from the start.
             weekly(t, At(2026, 2, 23, 8), 0b0000001);
             WithinDay(t, Mode::Minutes, 120, 8 * h, 8 * h);
         },
         Kind::OnTime, At(2026, 3, 3, 6)},
        {"a Monday not chosen reaches nowhere", At(2026, 3, 3, 5),
         [&](auto& t) {
             // With Tuesday alone chosen, Monday opens no window, and 05:00 on Tuesday waits for
             // that day's own 08:00.
             weekly(t, At(2026, 2, 24, 8), 0b0000010);
             WithinDay(t, Mode::Minutes, 120, 8 * h, 8 * h);
         },
         Kind::OnTime, At(2026, 3, 3, 8)},
        {"the end of a whole day is the next day's start", At(2026, 3, 2, 23, 59, 30),
         [](auto& t) {
             // The next minute, 00:00, is the end of one window and the start of the next; the
             // task must be armed for it and not jump a day ahead.
             Daily(t, At(2026, 3, 1));
             WithinDay(t, Mode::Minutes, 1, 0, 0);
         },
         Kind::OnTime, At(2026, 3, 3)},
        {"counting tracks inside the window", At(2026, 3, 2, 9),
         [](auto& t) {
             Daily(t, At(2026, 3, 1, 8));
             WithinDay(t, Mode::Tracks, 2, 8 * h, 12 * h);
         },
         Kind::OnEndOfTrack, 0},
        {"counting tracks after the window", At(2026, 3, 2, 12, 30),
         [](auto& t) {
             Daily(t, At(2026, 3, 1, 8));
             WithinDay(t, Mode::Tracks, 2, 8 * h, 12 * h);
         },
         Kind::OnTime, At(2026, 3, 3, 8)},
        {"a one-off inside its day's window", At(2026, 3, 2, 9, 10),
         [](auto& t) {
             // The event's 08:00 has passed and there is no recurrence, yet the open window still
             // gives 09:30; without the window the task would stay disabled.
             t.Event().SetDateTime(At(2026, 3, 2, 8));
             WithinDay(t, Mode::Minutes, 30, 8 * h, 11.75 * h);
         },
         Kind::OnTime, At(2026, 3, 2, 9, 30)},
        {"a recurring moment exactly now", At(2026, 3, 2, 9),
         [](auto& t) { Daily(t, At(2026, 3, 2, 9)); }, Kind::OnTime, At(2026, 3, 3, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetNow(c.now);
        TSchedulerTask* task = AddTask(c.name, c.setup);
        task->SetEnabled(true);
        EXPECT_TRUE(task->Enabled());
        EXPECT_EQ(task->WorkData().Kind(), c.waits);
        EXPECT_TRUE(SameMoment(task->WorkData().Time(), c.next));
        delete task;
    }
}

// A one-off moment equal to the present is over: nothing is armed, whatever the fraction of
// the day's double the clock and the event give it.
TEST_F(TaskTest, AOneOffMomentExactlyNowIsNotArmed) {
    for (int second = 0; second < 86400; second += 613) {
        const TDateTime moment = At(2026, 3, 2) + Dates::SecondsToTime(second);
        SetNow(moment);
        TSchedulerTask* task = AddTask("now", [&](auto& t) { t.Event().SetDateTime(moment); });
        task->SetEnabled(true);
        EXPECT_FALSE(task->Enabled()) << Iso(moment);
        delete task;
    }
}

TEST_F(TaskTest, TracksInsideAWindowUntilARunFallsAfterIt) {
    SetNow(At(2026, 3, 2, 7));
    TSchedulerTask* task = AddTask("k", [](auto& t) {
        Daily(t, At(2026, 2, 27, 8));
        WithinDay(t, TSchedulerThroughoutDayMode::Tracks, 2, 8 * kOneHour, 12 * kOneHour);
    });
    task->SetEnabled(true);
    // Sets the clock without a tick, so a run can come from the track signals alone. A started
    // track follows each finished one, as in continuous playback.
    const auto finishTracksAt = [&](TDateTime moment, int tracks) {
        clock_->SetLocalTime(moment);
        for (int i = 0; i < tracks; ++i) {
            scheduler_->NotifyTrackFinished();
            scheduler_->NotifyTrackStarted();
        }
    };
    // One hour from 07:00 reaches 08:00, where the timed run opens the window and the task turns
    // to counting tracks.
    AdvanceSeconds(3600);
    EXPECT_EQ(task->WorkData().Kind(), Kind::OnEndOfTrack);
    finishTracksAt(At(2026, 3, 2, 9), 1);
    finishTracksAt(At(2026, 3, 2, 9, 5), 1);
    finishTracksAt(At(2026, 3, 2, 11, 59), 2);
    // The count begun inside the window is completed at 12:30. The task still runs, but since that
    // is after 12:00 it goes back to waiting for the next day's 08:00.
    finishTracksAt(At(2026, 3, 2, 12, 30), 2);
    finishTracksAt(At(2026, 3, 2, 13), 4); // the day's repetition has ended
    EXPECT_EQ(Runs(), (std::vector<std::string>{"2026-03-02T08:00:00 k", "2026-03-02T09:05:00 k",
                                                "2026-03-02T11:59:00 k", "2026-03-02T12:30:00 k"}));
    EXPECT_EQ(task->WorkData().Kind(), Kind::OnTime);
    EXPECT_EQ(task->WorkData().Time(), At(2026, 3, 3, 8));
}

// --- repetition over days -------------------------------------------------------------------

TEST_F(TaskTest, MonthlyOnThe31stAcrossMonths) {
    TSchedulerTask* task = AddTask("end", [](auto& t) {
        Daily(t, At(2026, 1, 31, 7));
        t.Recurrence().SetEveryKind(TSchedulerRecurrenceKind::Monthly);
    });
    task->SetEnabled(true);
    for (int i = 0; i < 5; ++i) {
        WakeAt(task->WorkData().Time() - 2 * kOneSecond);
        AdvanceSeconds(3);
    }
    // 30 April is followed by 31 May: the clamping to a short month is not carried on, so the day
    // must come from the event's 31st and not from the last run.
    EXPECT_EQ(Runs(),
              (std::vector<std::string>{"2026-03-31T07:00:00 end", "2026-04-30T07:00:00 end",
                                        "2026-05-31T07:00:00 end", "2026-06-30T07:00:00 end",
                                        "2026-07-31T07:00:00 end"}));
}

TEST_F(TaskTest, TriggeredKindsWithRecurrenceRunAfterwardsAtMoments) {
    TSchedulerTask* task = AddTask("q", [](auto& t) {
        t.Event().SetKind(Kind::OnEndOfQueue);
        t.Recurrence().SetEnabled(true);
    });
    task->SetEnabled(true);
    // The end of the queue has no moment of its own, so the time at which it comes, 10:15, becomes
    // the time of day for the runs that follow.
    SetNow(At(2026, 3, 2, 10, 15));
    scheduler_->NotifyEndOfQueue();
    EXPECT_EQ(Runs(), std::vector<std::string>{"2026-03-02T10:15:00 q"});
    EXPECT_EQ(task->WorkData().Kind(), Kind::OnTime);
    EXPECT_TRUE(SameMoment(task->WorkData().Time(), At(2026, 3, 3, 10, 15)));
    scheduler_->NotifyEndOfQueue(); // now waits for the moment
    EXPECT_EQ(Runs().size(), 1u);
}

// --- tracks and running actions -------------------------------------------------------------

// A daily task that waits for the playing track runs when it ends and keeps its occurrence:
// tomorrow it is due at its own time again, not later by the rest of today's track.
TEST_F(TaskTest, WaitsForThePlayingTrackToFinishAndKeepsItsOccurrence) {
    TSchedulerTask* task = AddTask("wait", [](auto& t) {
        Daily(t, At(2026, 3, 2, 9, 0, 5));
        t.Event().SetWaitForTrackToFinish(true);
    });
    task->SetEnabled(true);
    scheduler_->trackPlaying = true;
    AdvanceSeconds(5);
    EXPECT_TRUE(Runs().empty());
    EXPECT_TRUE(task->Enabled());
    EXPECT_EQ(task->WorkData().Kind(), Kind::OnEndOfTrack);
    EXPECT_EQ(task->WorkData().Counter(), 1);
    // The occurrence is noted at its due time although nothing has run yet. Tomorrow's moment
    // therefore stays at 09:00:05, even though the run comes at 09:02:05, after 5 + 60 + 60
    // seconds.
    EXPECT_EQ(task->Event().LastActionTime(), At(2026, 3, 2, 9, 0, 5));
    AdvanceSeconds(60);
    scheduler_->NotifyTrackFinished(); // the next track already plays: wait again
    EXPECT_TRUE(Runs().empty());
    scheduler_->trackPlaying = false;
    AdvanceSeconds(60);
    scheduler_->NotifyTrackFinished();
    EXPECT_EQ(Runs(), std::vector<std::string>{"2026-03-02T09:02:05 wait"});
    EXPECT_TRUE(SameMoment(task->WorkData().Time(), At(2026, 3, 3, 9, 0, 5)));
}

TEST_F(TaskTest, CountsFinishedTracksAndAnnouncesTheLastOne) {
    struct Case {
        int count;
        std::vector<std::string> log;
    };
    // The announcement comes when one track is left to count. With three it follows the second
    // start, after two finished tracks; with one it comes on enabling, since the track already
    // playing is the last.
    const Case cases[] = {
        {3,
         {"c:Scheduled", "finished", "started", "finished", "started", "c:LastTrackStarted",
          "finished", "c:BeforeExecute", "c:Execute"}},
        {1, {"c:Scheduled", "c:LastTrackStarted", "finished", "c:BeforeExecute", "c:Execute"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        ActionLog().clear();
        TSchedulerTask* task = AddTask("c", [&](auto& t) { t.Event().SetCount(c.count); });
        task->SetEnabled(true);
        for (int i = 0; i < c.count; ++i) {
            if (i > 0) {
                ActionLog().push_back("started");
                scheduler_->NotifyTrackStarted();
            }
            ActionLog().push_back("finished");
            scheduler_->NotifyTrackFinished();
        }
        EXPECT_EQ(ActionLog(), c.log);
        EXPECT_FALSE(task->Enabled());
        delete task;
    }
}

// A disabled counting task counts nothing, but still tells its actions when the last counted
// track begins.
TEST_F(TaskTest, TheEndOfATrackPassesADisabledCountingTaskBy) {
    TSchedulerTask* task = AddTask("c", [](auto& t) { t.Event().SetCount(2); });
    task->SetEnabled(true);
    task->SetEnabled(false);
    ActionLog().clear();
    scheduler_->NotifyTrackFinished();
    EXPECT_EQ(task->WorkData().Counter(), 2);
    // Set by hand, as the disabled task does not count down itself. One left is the state in which
    // a started track is announced as the last.
    task->WorkData().SetCounter(1);
    scheduler_->NotifyTrackStarted();
    scheduler_->NotifyTrackFinished();
    EXPECT_EQ(ActionLog(), std::vector<std::string>{"c:LastTrackStarted"});
    EXPECT_TRUE(Runs().empty());
}

TEST_F(TaskTest, RunningActionHoldsTheTaskUntilItFinishes) {
    TSchedulerTask* task = AddTask("r", [](auto& t) { Daily(t, At(2026, 3, 2, 9, 0, 5)); });
    // Set before the run: the action then stays running after Execute, and the task with it.
    action_->runsOn = true;
    task->SetEnabled(true);
    AdvanceSeconds(5);
    EXPECT_TRUE(task->IsRunning());
    // Enabled and active differ: a task whose actions still run is enabled but not active, so the
    // occurrence of 3 March passes without a run and without re-arming.
    EXPECT_TRUE(task->Enabled());
    EXPECT_FALSE(task->IsActive());
    const TDateTime armed = task->WorkData().Time();
    WakeAt(At(2026, 3, 3, 9, 0, 5)); // the next occurrence passes while it runs
    EXPECT_EQ(Runs().size(), 1u);
    EXPECT_EQ(task->WorkData().Time(), armed); // not re-armed

    // The run lasted past the next occurrence: it goes on from the present.
    action_->running = false;
    // The test plays the action's part: first the flag, then the call. The clock stands exactly at
    // 3 March 09:00:05, and a moment equal to the present counts as passed, hence 4 March.
    task->ActionsFinished();
    EXPECT_TRUE(task->IsActive());
    EXPECT_EQ(task->WorkData().Time(), At(2026, 3, 4, 9, 0, 5));
    WakeAt(At(2026, 3, 4, 9, 0, 5));
    EXPECT_EQ(Runs().size(), 2u);
    EXPECT_TRUE(task->IsRunning());
    ActionLog().clear();
    // Disabling a task in mid-run cancels the running action, and IsRunning() is false at once,
    // without a call of ActionsFinished.
    task->SetEnabled(false);
    EXPECT_EQ(ActionLog(), std::vector<std::string>{"r:Cancel"});
    EXPECT_FALSE(task->IsRunning());
}

TEST_F(TaskTest, ActionsTickWhileTheMomentIsAhead) {
    AddTask("tick", [](auto& t) {
        t.Event().SetDateTime(At(2026, 3, 2, 9, 0, 3));
    })->SetEnabled(true);
    AdvanceSeconds(5);
    EXPECT_EQ(action_->ticks, 2); // at 09:00:01 and 09:00:02; the run at 09:00:03 disables it
}

// --- edits, notifications, freeing ----------------------------------------------------------

// Every effective edit disables the task, and every change of the enabled state is signalled:
// a task unticked in the list must be saved, or it fires again after a restart.
TEST_F(TaskTest, EffectiveEditsDisableTheTaskAndSignal) {
    // `signals` counts listener calls: 1 for a change of the enabled state alone, 2 for an
    // effective edit, which signals itself and the disabling. SetEvery(1) counts as an edit though
    // 1 is the value already there, unlike a repeated name or interval.
    struct Case {
        const char* name;
        std::function<void(TSchedulerTask&)> edit;
        bool staysEnabled;
        int signals;
    };
    const Case cases[] = {
        {"rename", [](auto& t) { t.SetName("other"); }, false, 2},
        {"same name", [](auto& t) { t.SetName("e"); }, true, 0},
        {"event moment", [](auto& t) { t.Event().SetInterval(kOneHour); }, false, 2},
        {"same interval", [](auto& t) { t.Event().SetInterval(DefaultInterval()); }, true, 0},
        {"wait for track, a plain field", [](auto& t) { t.Event().SetWaitForTrackToFinish(true); },
         true, 0},
        {"same every", [](auto& t) { t.Recurrence().SetEvery(1); }, false, 2},
        {"throughout-day value", [](auto& t) { t.RecurrenceThroughoutDay().SetValue(4); }, false,
         2},
        {"enable again", [](auto& t) { t.SetEnabled(true); }, true, 0},
        {"disable", [](auto& t) { t.SetEnabled(false); }, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSchedulerTask* task =
            AddTask("e", [](auto& t) { t.Event().SetInterval(DefaultInterval()); });
        task->SetEnabled(true);
        const TDateTime armed = task->WorkData().Time();
        // Two seconds pass so that a task armed anew would show it: its interval would end two
        // seconds later than `armed`.
        AdvanceSeconds(2);
        const int changes = listener_.changed;
        c.edit(*task);
        EXPECT_EQ(task->Enabled(), c.staysEnabled);
        EXPECT_EQ(listener_.changed - changes, c.signals);
        if (c.staysEnabled) {
            EXPECT_EQ(task->WorkData().Time(), armed); // not re-armed
        }
        delete task;
    }
}

TEST_F(TaskTest, TaskChangesReachTheSchedulerOncePerUpdate) {
    TSchedulerTask* task = AddTask("u", [](auto&) {});
    listener_.changed = 0;
    // Between BeginUpdate and EndUpdate changes are collected into one signal. Enabling comes
    // last, since the edits before it would disable the task.
    task->BeginUpdate();
    task->SetName("v");
    task->Event().SetCount(2);
    task->SetEnabled(true);
    EXPECT_EQ(listener_.changed, 0);
    task->EndUpdate();
    EXPECT_EQ(listener_.changed, 1);
}

TEST_F(TaskTest, FreeingATaskTakesItOutOfItsList) {
    TSchedulerTask* first = AddTask("a", [](auto&) {});
    AddTask("b", [](auto&) {});
    listener_.changed = 0;
    // Freeing a task directly and calling Delete() both shorten the list at once, and neither
    // signals a change to the listener.
    delete first;
    ASSERT_EQ(scheduler_->Tasks().Count(), 1u);
    EXPECT_EQ(scheduler_->Tasks()[0]->Name(), "b");
    scheduler_->Tasks().Delete(0);
    EXPECT_TRUE(scheduler_->Tasks().IsEmpty());
    EXPECT_EQ(listener_.changed, 0);
}

TEST_F(TaskTest, EndOfQueueOrPlaylistReachesOnlyActiveTasksWaitingForIt) {
    TSchedulerTask* task = AddTask("end", [](auto& t) { t.Event().SetKind(Kind::OnEndOfQueue); });
    task->SetEnabled(true);
    task->SetEnabled(false);
    scheduler_->NotifyEndOfQueue();
    task->SetEnabled(true);
    scheduler_->NotifyEndOfPlaylist();
    scheduler_->NotifyTrackFinished();
    EXPECT_TRUE(Runs().empty());
    scheduler_->NotifyEndOfQueue();
    EXPECT_EQ(Runs(), std::vector<std::string>{"2026-03-02T09:00:00 end"});
}

TEST_F(TaskTest, NewTasksGetDistinctBracedGuids) {
    TSchedulerTask a(nullptr), b(nullptr);
    EXPECT_NE(a.ID(), b.ID());
    for (const std::string& id : {a.ID(), b.ID()}) {
        // 38 characters: two braces, 32 hexadecimal digits in groups of 8, 4, 4, 4 and 12, and
        // four hyphens, which fall at 9, 14, 19 and 24 counted with the opening brace at 0.
        ASSERT_EQ(id.size(), 38u) << id;
        EXPECT_EQ(id.front(), '{');
        EXPECT_EQ(id.back(), '}');
        for (size_t i = 1; i < 37; ++i) {
            if (i == 9 || i == 14 || i == 19 || i == 24)
                EXPECT_EQ(id[i], '-') << id;
            else
                EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(id[i]))) << id;
        }
    }
}

// --- loading --------------------------------------------------------------------------------

TEST_F(TaskTest, LoadingTakesDefaultsAndArmsAnEnabledTask) {
    TBRXXMLDocument doc;
    ASSERT_TRUE(
        doc.LoadFromString(
               "<tasks><task/><task id='x' name='n' enabled='true'>"
               "<event type='1' value='0.5'/><actions><action class='TSchedulerRecordingAction'/>"
               "</actions></task></tasks>")
            .Complete());
    scheduler_->Tasks().DataLoad(TBRXXMLNode(doc.Native().first_child()));
    ASSERT_EQ(scheduler_->Tasks().Count(), 2u);
    // Loaded from an element without attributes or children, so what it holds are the defaults.
    // Its ID is empty: loading does not invent one, although a newly constructed task gets a GUID.
    const TSchedulerTask& empty = *scheduler_->Tasks()[0];
    EXPECT_EQ(empty.ID(), "");
    EXPECT_EQ(empty.Name(), "");
    EXPECT_FALSE(empty.Enabled());
    EXPECT_EQ(empty.Event().Kind(), Kind::OnTime);
    EXPECT_EQ(empty.Event().DateTime(), 0);
    EXPECT_EQ(empty.RecurrenceThroughoutDay().Value(), 1);
    EXPECT_EQ(empty.Recurrence().Every(), 1);
    EXPECT_TRUE(empty.Actions().IsEmpty());
    const TSchedulerTask& armed = *scheduler_->Tasks()[1];
    EXPECT_TRUE(armed.Enabled());
    // The event value 0.5 is half a day, counted from the load: 09:00 plus 12 hours.
    EXPECT_EQ(armed.WorkData().Time(), At(2026, 3, 2, 21));
    EXPECT_EQ(ActionLog(), std::vector<std::string>{"n:Scheduled"});
}

TEST_F(TaskTest, AssignCopiesTheStoredTaskWithItsIdAndArmsTheCopy) {
    TSchedulerTask* source = AddTask("s", [](auto& t) { Daily(t, At(2026, 3, 2, 10)); });
    static_cast<TRecordingAction*>(source->Actions()[0])->setting = 3;
    source->SetEnabled(true);
    TSchedulerTask* copy = scheduler_->Tasks().Add();
    copy->Actions().Add(TSchedulerFreeAction::Class); // the editor's and the clone's path:
    copy->Actions().Add(TSchedulerFreeAction::Class); // the copy's actions are replaced
    const int changes = listener_.changed;
    copy->Assign(*source);
    EXPECT_EQ(listener_.changed - changes, 1) << "a task's load is one change, one save";
    EXPECT_EQ(copy->ID(), source->ID());
    EXPECT_EQ(copy->Name(), "s");
    EXPECT_TRUE(copy->Enabled());
    EXPECT_EQ(copy->WorkData().Time(), At(2026, 3, 2, 10));
    ASSERT_EQ(copy->Actions().Count(), 1u);
    // The copied action must point to its new task, not to the source.
    EXPECT_EQ(copy->Actions()[0]->Task(), copy);
    EXPECT_EQ(static_cast<TRecordingAction*>(copy->Actions()[0])->setting, 3);
}

// --- daylight saving ------------------------------------------------------------------------

namespace {
// Borrows the helpers of TaskTest and changes the time zone; the tests defined on TaskTest are not
// run again for it.
class DaylightSavingTest : public TaskTest {
protected:
    const char* TimeZone() const override { return kBerlin; }
};
} // namespace

// 29 March 2026 skips 02:00-03:00, 25 October 2026 repeats 02:00-03:00.
TEST_F(DaylightSavingTest, SkippedMomentIsDueAfterTheGapAndARepeatedOneRunsOnce) {
    SetNow(At(2026, 3, 28, 2));
    TSchedulerTask* task = AddTask("dst", [](auto& t) { Daily(t, At(2026, 3, 1, 2, 30)); });
    task->SetEnabled(true);
    // 49 hours from 02:00 winter time on 28 March end at 04:00 summer time on 30 March. 02:30 does
    // not exist on the 29th, so that run comes at 03:00, and the next day is back at 02:30.
    AdvanceSeconds(49 * 3600);
    EXPECT_EQ(Runs(),
              (std::vector<std::string>{"2026-03-28T02:30:00 dst", "2026-03-29T03:00:00 dst",
                                        "2026-03-30T02:30:00 dst"}));
    Runs().clear();
    SetNow(At(2026, 10, 24, 23));
    // The clock was moved on by months, so the old moment is long past. Arming again starts from
    // the new present, before a tick could find that moment missed.
    task->SetEnabled(false);
    task->SetEnabled(true);
    // 29 hours from 23:00 summer time end at 03:00 winter time on 26 October, so both passes of
    // 02:30 on the 25th are covered, and 02:30 on the 26th.
    AdvanceSeconds(29 * 3600);
    EXPECT_EQ(Runs(),
              (std::vector<std::string>{"2026-10-25T02:30:00 dst", "2026-10-26T02:30:00 dst"}));
}
