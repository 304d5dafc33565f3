// The scheduler view with 1,000 and 10,000 tasks, offscreen: rebuilding the cards against
// sorting the same tasks alone, and a full repaint with warm caches against drawing the
// visible cards' texts straight with QPainter. Each prints its median, its budget, its
// baseline and the ratios; a warm repaint must convert no colour and lay out no card.
#include "views/SchedulerView.h"

#include "runtime/base/Localization.h"
#include "runtime/base/VirtualClock.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const TDateTime kNow = TBRXDateUtils::EncodeDateTime({2026, 3, 2, 9, 0, 0, 0});

class TBenchTexts : public TBRXLocalization {
public:
    bool Lookup(std::string_view section, std::string_view key, std::string& value) override {
        static const std::pair<const char*, const char*> texts[] = {
            {"GroupByTime", "Tasks by time"},
            {"GroupByEvent", "Tasks by event"},
            {"Every", "Every|Every|Every|Every"},
            {"Days", "day|days|days|days"},
            {"Weeks", "week|weeks|weeks|weeks"},
            {"Minutes", "minute|minutes|minutes|minutes"},
            {"WeekDaysShort", "Mon|Tue|Wed|Thu|Fri|Sat|Sun"},
            {"Running", "Running"}};
        if (section != "Scheduler")
            return false;
        for (const auto& [k, v] : texts)
            if (key == k) {
                value = v;
                return true;
            }
        return false;
    }
    static std::unique_ptr<TBRXLocalization> Create() { return std::make_unique<TBenchTexts>(); }
};

// Time zone, clock and texts, once for the program.
void Setup() {
    [[maybe_unused]] static const bool ready = [] {
        setenv("TZ", "UTC", 1);
        tzset();
        InstallVirtualClock().SetLocalTime(kNow);
        LangSetFileClass(&TBenchTexts::Create);
        return true;
    }();
}

// Tasks of every kind, four in five enabled, with rules on some.
void Fill(TScheduler& scheduler, int count) {
    scheduler.BeginUpdate();
    for (int i = 0; i < count; ++i) {
        TSchedulerTask* task = scheduler.Tasks().Add();
        task->SetName("Task " + std::to_string(count - i));
        switch (i % 5) {
        case 0:
        case 1:
            task->Event().SetDateTime(kNow + 1 + (i * 37 % 1000) * kOneMinute);
            break;
        case 2:
            task->Event().SetInterval((1 + i % 90) * kOneMinute);
            break;
        case 3:
            task->Event().SetCount(1 + i % 7);
            break;
        default:
            task->Event().SetKind(i % 2 ? TSchedulerEventKind::OnEndOfQueue
                                        : TSchedulerEventKind::OnEndOfPlaylist);
            break;
        }
        if (i % 3 == 0) {
            task->Recurrence().SetEnabled(true);
            task->Recurrence().SetEveryKind(TSchedulerRecurrenceKind::Weekly);
            task->Recurrence().SetWeekDays(TWeekDaysHelper::FromInteger(0b0010101));
        }
        if (i % 4 == 0) {
            task->RecurrenceThroughoutDay().SetEnabled(true);
            task->RecurrenceThroughoutDay().SetMode(TSchedulerThroughoutDayMode::Minutes);
            task->RecurrenceThroughoutDay().SetValue(30);
            task->RecurrenceThroughoutDay().SetStartTime(8 * kOneHour);
            task->RecurrenceThroughoutDay().SetFinishTime(20 * kOneHour);
        }
        task->SetEnabled(i % 5 != 4);
    }
    scheduler.EndUpdate();
}

// A view of 520 x 900 pixels showing `count` tasks.
struct TBenchView {
    explicit TBenchView(int count) {
        Setup();
        Fill(scheduler, count);
        view.resize(520, 900);
        view.SetScheduler(&scheduler);
    }
    ~TBenchView() { view.SetScheduler(nullptr); }

    TScheduler scheduler;
    TVEMOSchedulerView view;
};

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

template <class F> double MedianMs(int runs, F&& run) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        run();
        times.push_back(Ms(Clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Times each iteration by hand, so the median can be set against budget and baseline.
template <class F>
void Measure(benchmark::State& state, double budgetMs, double baselineMs, F&& run) {
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = Clock::now();
        run();
        const double ms = Ms(Clock::now() - start);
        times.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["budget_ms"] = budgetMs;
    state.counters["of_budget"] = median / budgetMs;
    state.counters["baseline_ms"] = baselineMs;
    state.counters["x_baseline"] = median / baselineMs;
}

// Rebuilding the cards: all of them go, one per task comes back, sorted and laid out.
void BM_Rebuild(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    TBenchView bench(count);
    TScheduler& scheduler = bench.scheduler;
    TVEMOSchedulerView& view = bench.view;
    // Baseline: sorting the same tasks by the same comparison, the least a rebuild does.
    const double baseline = MedianMs(15, [&] {
        std::vector<const TSchedulerTask*> tasks;
        for (const auto& task : scheduler.Tasks())
            tasks.push_back(task.get());
        std::stable_sort(tasks.begin(), tasks.end(), [](auto* a, auto* b) {
            return TVEMOSchedulerView::CompareTasks(*a, *b) < 0;
        });
        benchmark::DoNotOptimize(tasks.data());
    });
    Measure(state, count <= 1000 ? 20 : 200, baseline, [&] { view.NotifyChanged(); });
    state.counters["cards"] = static_cast<double>(view.SubClass().Count());
}
BENCHMARK(BM_Rebuild)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

// A full repaint of the view with warm caches while the time goes on, as the one-second timer
// does: every visible card's texts are made anew.
void BM_Repaint(benchmark::State& state) {
    TBenchView bench(static_cast<int>(state.range(0)));
    TVEMOSchedulerView& view = bench.view;
    TVEMOSchedulerViewSubClass& sub = view.SubClass();
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    view.viewport()->render(&image); // warms the caches

    // Baseline: the visible cards' three texts drawn straight, without layout or icons.
    const double baseline = MedianMs(15, [&] {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        painter.setFont(sub.CardFont());
        for (size_t i = 0; i < sub.Count(); ++i) {
            const QRect rect = sub.NodeRect(sub.DisplayNode(i));
            if (rect.top() > image.height())
                break;
            for (int v = 0; v < 3; ++v)
                painter.drawText(rect.adjusted(0, v * 20, 0, 0), sub.DisplayNode(i)->GetValue(v));
        }
    });
    const int64_t tints = sub.TaskStyle().TintCount();
    const int64_t layouts = sub.NodeLayoutCount();
    TDateTime now = kNow;
    Measure(state, 8, baseline, [&] {
        now += kOneSecond;
        sub.SetCurrentTime(now);
        view.viewport()->render(&image);
    });
    state.counters["colours_converted"] = static_cast<double>(sub.TaskStyle().TintCount() - tints);
    state.counters["cards_laid_out"] = static_cast<double>(sub.NodeLayoutCount() - layouts);
    if (sub.TaskStyle().TintCount() != tints || sub.NodeLayoutCount() != layouts)
        state.SkipWithError("a warm repaint converted colours or laid out cards");
}
BENCHMARK(BM_Repaint)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
