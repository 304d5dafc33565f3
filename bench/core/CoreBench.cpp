// Benchmarks of the core, each beside a baseline measured in the same run: NextDate against a
// direct calendar computation, and the tick over 10,000 waiting tasks against a loop over as
// many 64-bit moments (the ratio is printed after the run). The task file has its own
// program, TaskFileBench.cpp.
#include "core/Scheduler.h"
#include "runtime/base/VirtualClock.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono;

// Does nothing when run. A default action level of 50 is all it carries, so filling 10,000 tasks
// with it brings in no player or system service.
class TBenchAction : public TSchedulerAction {
public:
    static const TSchedulerActionClass Class;
    using TSchedulerAction::TSchedulerAction;
    const TSchedulerActionClass& GetClass() const override { return Class; }
    void Execute() override {}
    void DataLoad(TBRXXMLNode node) override {
        level = node.Attributes().GetValueAsInteger("level", 0);
    }
    void DataSave(TBRXXMLNode node) const override {
        node.Attributes().SetValueAsInteger("level", level);
    }
    int level = 50;
};
// Says yes to every pair of classes, so two actions of the same class can stand in one task, as
// Fill adds them.
bool AcceptAll(const TSchedulerActionClass&, const TSchedulerActionClass&) {
    return true;
}
// Only the address of the base's Class is taken, which is valid even if that object, in another
// translation unit, has not been constructed yet.
const TSchedulerActionClass TBenchAction::Class{"TSchedulerBenchAction", &TSchedulerAction::Class,
                                                CreateSchedulerAction<TBenchAction>, nullptr,
                                                AcceptAll};

constexpr int kTasks = 10000;
const TDateTime kNow = TBRXDateUtils::EncodeDateTime({2026, 3, 2, 9, 0, 0, 0});

// The library may call a benchmark function several times while it settles the iteration count.
// The static flag keeps the clock from being installed, and the action class from being
// registered, more than once.
void Setup() {
    static bool done = false;
    if (done)
        return;
    done = true;
    // The zone has to be in place, and read by tzset, before the clock is given a local time;
    // otherwise kNow would be taken in the machine's own zone.
    setenv("TZ", "UTC", 1);
    tzset();
    InstallVirtualClock().SetLocalTime(kNow);
    TSchedulerActionRepository::Register(TBenchAction::Class);
}

// 10,000 enabled tasks waiting for moments over the coming days: event, both rules, two actions.
void Fill(TScheduler& scheduler) {
    for (int i = 0; i < kTasks; ++i) {
        TSchedulerTask* task = scheduler.Tasks().Add();
        task->SetName("Task " + std::to_string(i));
        // A TDateTime counts days, so + 1 is a day. Task 0 is due on 3 March at 09:00, task 9,999
        // on 10 March at 07:39.
        task->Event().SetDateTime(kNow + 1 + i * kOneMinute);
        task->Recurrence().SetEnabled(true);
        task->Recurrence().SetEveryKind(TSchedulerRecurrenceKind::Weekly);
        // The lowest bit is Monday, as in DirectNext, so these five bits are Monday to Friday.
        task->Recurrence().SetWeekDays(TWeekDaysHelper::FromInteger(0b0011111));
        task->RecurrenceThroughoutDay().SetEnabled(i % 2 == 0);
        task->RecurrenceThroughoutDay().SetMode(TSchedulerThroughoutDayMode::Minutes);
        task->RecurrenceThroughoutDay().SetValue(30);
        task->RecurrenceThroughoutDay().SetStartTime(8 * kOneHour);
        // 11.75 hours is 11:45.
        task->RecurrenceThroughoutDay().SetFinishTime(11.75 * kOneHour);
        task->Actions().Add(TBenchAction::Class);
        task->Actions().Add(TBenchAction::Class);
        task->SetEnabled(true);
    }
}

// --- NextDate against direct calendar arithmetic ------------------------------------------

TDateTime FromSysDays(sys_days d, TDateTime timeOfDay) {
    // Day 0 of a TDateTime is 30 December 1899 and the time is the fraction of a day: 31 January
    // 2026 at 08:00 is 46053 + 0.333.
    return static_cast<double>((d - sys_days{1899y / December / 30}).count()) + timeOfDay;
}

// The same steps computed straight with std::chrono, the baseline.
TDateTime DirectNext(TSchedulerRecurrenceKind kind, int weekDays, TDateTime d) {
    // Splits the moment into whole days and the time of day, which the calendar branches carry
    // over unchanged.
    const double dayNumber = std::floor(d);
    const TDateTime time = d - dayNumber;
    const sys_days date = sys_days{1899y / December / 30} + days{static_cast<int64_t>(dayNumber)};
    switch (kind) {
    case TSchedulerRecurrenceKind::Daily:
        return d + 1;
    case TSchedulerRecurrenceKind::Weekly: {
        // Without chosen days the rule is simply a week later. Otherwise the rest of this week is
        // searched first, then the next week from its Monday. With Monday, Wednesday and Saturday
        // (0b0100101), Monday 2 February 2026 leads to Wednesday the 4th, and Saturday 31 January
        // finds nothing on Sunday and leads to Monday 2 February.
        if (weekDays == 0)
            return d + 7;
        const unsigned position = weekday{date}.iso_encoding(); // 1..7, Monday first
        for (unsigned p = position + 1; p <= 7; ++p)
            if (weekDays & (1 << (p - 1)))
                return FromSysDays(date + days{p - position}, time);
        const sys_days nextWeek = date - days{position - 1} + weeks{1};
        for (unsigned p = 1; p <= 7; ++p)
            if (weekDays & (1 << (p - 1)))
                return FromSysDays(nextWeek + days{p - 1}, time);
        // Reached only when weekDays is not 0 but has none of its seven low bits set.
        return 0;
    }
    case TSchedulerRecurrenceKind::Monthly:
    case TSchedulerRecurrenceKind::Yearly: {
        const year_month_day ymd{date};
        // Adds to the year and month alone, so no invalid date such as 31 February arises on the
        // way.
        const year_month ym = kind == TSchedulerRecurrenceKind::Monthly
                                  ? year_month{ymd.year(), ymd.month()} + months{1}
                                  : year_month{ymd.year(), ymd.month()} + years{1};
        const std::chrono::day last = (ym / std::chrono::last).day();
        // The day is 31 cut to the month's length, not the day of the previous date, so a short
        // month does not pull later ones down: 31 January, 28 February, 31 March.
        return FromSysDays(sys_days{ym / std::min(std::chrono::day{31}, last)}, time);
    }
    }
    return 0;
}

struct Rule {
    TSchedulerRecurrenceKind kind;
    int weekDays;
};
// The benchmark argument indexes this table and kRuleNames alike, so both need the same order and
// length, and DenseRange must end at their last index.
const Rule kRules[] = {{TSchedulerRecurrenceKind::Daily, 0},
                       {TSchedulerRecurrenceKind::Weekly, 0},
                       {TSchedulerRecurrenceKind::Weekly, 0b0100101},
                       {TSchedulerRecurrenceKind::Monthly, 0},
                       {TSchedulerRecurrenceKind::Yearly, 0}};
const char* const kRuleNames[] = {"Daily", "Weekly", "WeeklyOnDays", "Monthly", "Yearly"};

void BM_NextDate(benchmark::State& state) {
    const Rule rule = kRules[state.range(0)];
    state.SetLabel(kRuleNames[state.range(0)]);
    TSchedulerRecurrence recurrence;
    recurrence.SetEveryKind(rule.kind);
    recurrence.SetWeekDays(TWeekDaysHelper::FromInteger(rule.weekDays));
    // Day 31 matches the last day of the month that DirectNext computes, so the monthly and yearly
    // rules are compared on the same task.
    recurrence.SetDayOfMonth(31);
    const TDateTime start = TBRXDateUtils::EncodeDateTime({2026, 1, 31, 8, 0, 0, 0});
    TDateTime d = start;
    int steps = 0;
    for (auto _ : state) {
        // Each result is the next input, so the loop walks through many dates instead of repeating
        // one.
        d = recurrence.NextDate(d);
        benchmark::DoNotOptimize(d);
        if (++steps == 1000) { // stay within a few centuries
            d = start;
            steps = 0;
        }
    }
}
BENCHMARK(BM_NextDate)->DenseRange(0, 4);

void BM_DirectCalendar(benchmark::State& state) {
    const Rule rule = kRules[state.range(0)];
    state.SetLabel(kRuleNames[state.range(0)]);
    const TDateTime start = TBRXDateUtils::EncodeDateTime({2026, 1, 31, 8, 0, 0, 0});
    TDateTime d = start;
    int steps = 0;
    for (auto _ : state) {
        d = DirectNext(rule.kind, rule.weekDays, d);
        benchmark::DoNotOptimize(d);
        // Starts over after as many steps as BM_NextDate, so that the reset weighs equally on
        // both.
        if (++steps == 1000) {
            d = start;
            steps = 0;
        }
    }
}
BENCHMARK(BM_DirectCalendar)->DenseRange(0, 4);

// --- the tick -------------------------------------------------------------------------------

void BM_TickOverWaitingTasks(benchmark::State& state) {
    Setup();
    TScheduler scheduler;
    Fill(scheduler);
    TDateTime now = kNow;
    for (auto _ : state) {
        // The first task is a day away, which is 86,400,000 iterations of one millisecond.
        now += kOneMillisecond; // nothing becomes due
        scheduler.DoOnTime(now);
    }
    // The rate is tasks per second and kInvert turns it into seconds per task: 1,000 iterations in
    // 0.1 s are 100,000,000 tasks a second, shown as 10 ns.
    state.counters["per_task"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kTasks,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TickOverWaitingTasks)->Unit(benchmark::kMicrosecond);

// The baseline of the tick: a loop over as many 64-bit moments, counting those that have come.
void BM_LoopOverAsManyMoments(benchmark::State& state) {
    std::vector<int64_t> moments(kTasks);
    // The same moments that Fill gives its tasks, converted beforehand so that the loop only
    // compares integers.
    for (int i = 0; i < kTasks; ++i)
        moments[static_cast<size_t>(i)] =
            TBRXDateUtils::DateTimeToMilliseconds(kNow + 1 + i * kOneMinute);
    int64_t now = TBRXDateUtils::DateTimeToMilliseconds(kNow);
    for (auto _ : state) {
        ++now;
        int due = 0;
        for (const int64_t moment : moments)
            due += moment <= now;
        // Without a use of the count the compiler could drop the whole loop.
        benchmark::DoNotOptimize(due);
    }
}
BENCHMARK(BM_LoopOverAsManyMoments)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // The reporter keeps one time per function name, without the argument, so the five rules of
    // BM_NextDate would overwrite each other there. Their times are compared by label in the
    // console report instead.
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_TickOverWaitingTasks", "BM_LoopOverAsManyMoments"}});
}
