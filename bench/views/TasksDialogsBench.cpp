// Opening the two tasks dialogs offscreen, from creation to the first painted frame (the
// window shown and painted into its backing store), then freed. The goals are medians of at
// most 50 ms for the advanced view with 1,000 tasks and 30 ms for the simple view. Each has a
// baseline of what Qt itself costs for as much: a plain dialog whose list shows 1,000 rows,
// and a plain dialog with as many widgets of the simple view's kinds. The medians, their goals
// and the ratios to the baselines are printed after the runs.
#include "../RatioReporter.h"

#include "host/VEMOScheduler.h"
#include "runtime/base/VirtualClock.h"
#include "tests/dialogs/DialogsHost.h"
#include "views/SimpleTasksDialog.h"
#include "views/TasksDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringListModel>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
#include <string>

namespace {

struct TGoal {
    const char* benchmark;
    double milliseconds;
};
constexpr TGoal kGoals[] = {{"BM_OpenAdvancedViewOn1000Tasks", 50}, {"BM_OpenSimpleView", 30}};

std::unique_ptr<dialogstest::TDialogsHost> MakeHost() {
    return std::make_unique<dialogstest::TDialogsHost>(
        std::filesystem::temp_directory_path() / ("vemo-bench-tasks-" + std::to_string(getpid())),
        VEMO_LANG_DIR);
}

// 1,000 tasks of every kind, four in five enabled, a third with rules.
std::string ThousandTasks() {
    std::string text = R"(<scheduler mode="false"><tasks>)";
    for (int i = 0; i < 1000; ++i) {
        static const char* events[] = {
            R"(<event type="0" value="2026-12-22T07:00:00.000" wakeUp="true"/>)",
            R"(<event type="1" value="0.01"/>)", R"(<event type="2" value="3"/>)",
            R"(<event type="3"/>)", R"(<event type="4"/>)"};
        text += "<task id=\"{T" + std::to_string(i) + "}\" name=\"Task " + std::to_string(i) +
                "\" enabled=\"" + (i % 5 ? "true" : "false") + "\">" + events[i % 5];
        if (i % 3 == 0)
            text += R"(<recurrence type="1" every="1" weekDays="31" enabled="true"/>)"
                    R"(<recurrenceThroughoutDay enabled="true" mode="1" startTime="0.25" )"
                    R"(finishTime="0.75" value="30"/>)";
        text += R"(<actions><action class="TSchedulerChangeVolumeAction" volume="50"/>)"
                R"(</actions></task>)";
    }
    return text + "</tasks></scheduler>";
}

// Counts the frames a window paints.
class TFrames : public QObject {
public:
    int painted = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        painted += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// Shows the window and lets the platform expose it, which paints its first frame; then frees
// it. Skips with an error when no frame was painted.
void FirstFrame(benchmark::State& state, QDialog* dialog) {
    TFrames frames;
    dialog->installEventFilter(&frames);
    dialog->show();
    QCoreApplication::processEvents();
    delete dialog;
    if (frames.painted == 0)
        state.SkipWithError("the window painted no frame");
}

void BM_OpenAdvancedViewOn1000Tasks(benchmark::State& state) {
    auto host = MakeHost();
    TVEMOScheduler scheduler;
    scheduler.LoadFromString(ThousandTasks());
    if (scheduler.Tasks().Count() != 1000)
        state.SkipWithError("the scheduler does not hold 1,000 tasks");
    QWidget owner;
    for (auto _ : state)
        FirstFrame(state, new TVEMOSchedulerTasksDialog(&owner, scheduler));
}

// A dialog of Qt's own: a list of 1,000 rows of one height, the toolbar's and the footer's
// buttons.
void BM_OpenPlainListOf1000Rows(benchmark::State& state) {
    const QStringList rows(1000, QStringLiteral("Task\nEvery 1 week (Mon, Tue)\nIn 0:10:00"));
    QWidget owner;
    for (auto _ : state) {
        auto* dialog = new QDialog(&owner);
        dialog->resize(624, 441);
        auto* layout = new QHBoxLayout(dialog);
        auto* list = new QListView;
        list->setUniformItemSizes(true);
        list->setModel(new QStringListModel(rows, list));
        layout->addWidget(list);
        auto* buttons = new QVBoxLayout;
        for (int i = 0; i < 5; ++i)
            buttons->addWidget(new QPushButton(QStringLiteral("Button")));
        layout->addLayout(buttons);
        FirstFrame(state, dialog);
    }
}

void BM_OpenSimpleView(benchmark::State& state) {
    auto host = MakeHost();
    host->Core().Playlists().Add("Morning", "{morning}");
    host->Core().Playlists().Add("Evening", "{evening}");
    TVEMOScheduler scheduler;
    scheduler.LoadFromString(R"(<scheduler mode="true"><tasks>
        <task id="{10000000-0000-0000-0000-000000000000}" name="Alarm clock" enabled="true">
          <event type="0" value="2026-12-22T07:00:00.000" wakeUp="true"/>
          <actions><action class="TSchedulerChangeVolumeAction" volume="80" time="60"/>
            <action class="TSchedulerStartPlaybackAction" filename="/music/wake.mp3"/></actions>
        </task>
        <task id="{20000000-0000-0000-0000-000000000000}" name="Sleep timer">
          <event type="1" value="0.02"/><actions><action class="TSchedulerSleepAction"/></actions>
        </task></tasks></scheduler>)");
    QWidget owner;
    for (auto _ : state)
        FirstFrame(state, new TVEMOSchedulerSimpleTasksDialog(&owner, scheduler));
}

// The simple view's widgets by kind in a plain dialog of two pages, without texts or rules.
void BM_OpenPlainDialogOfAsManyWidgets(benchmark::State& state) {
    QWidget owner;
    for (auto _ : state) {
        auto* dialog = new QDialog(&owner);
        dialog->resize(600, 460);
        auto* layout = new QVBoxLayout(dialog);
        auto* pages = new QTabWidget;
        for (int page = 0; page < 2; ++page) {
            auto* content = new QWidget;
            auto* rows = new QVBoxLayout(content);
            for (int i = 0; i < 3; ++i) {
                auto* group = new QGroupBox(QStringLiteral("Group"));
                auto* inner = new QVBoxLayout(group);
                for (int j = 0; j < 2; ++j) {
                    inner->addWidget(new QCheckBox(QStringLiteral("Check")));
                    inner->addWidget(new QRadioButton(QStringLiteral("Radio")));
                    inner->addWidget(new QRadioButton(QStringLiteral("Radio")));
                }
                inner->addWidget(new QTimeEdit);
                inner->addWidget(new QSpinBox);
                inner->addWidget(new QPushButton(QStringLiteral("…")));
                rows->addWidget(group);
            }
            rows->addWidget(new QComboBox);
            rows->addWidget(new QLineEdit);
            rows->addWidget(new QLabel(QStringLiteral("Label")));
            pages->addTab(content, QStringLiteral("Page"));
        }
        layout->addWidget(pages);
        for (int i = 0; i < 3; ++i)
            layout->addWidget(new QPushButton(QStringLiteral("Button")));
        FirstFrame(state, dialog);
    }
}

// The medians against their goals, after the ratios to the baselines.
class TGoalReporter : public TRatioReporter {
public:
    using TRatioReporter::TRatioReporter;
    void ReportRuns(const std::vector<Run>& runs) override {
        TRatioReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.aggregate_name == "median")
                medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    void PrintGoals() const {
        for (const TGoal& goal : kGoals)
            if (const auto it = medians_.find(goal.benchmark); it != medians_.end())
                std::printf("%s median %.2f ms: %.2f of the %.0f ms goal\n", goal.benchmark,
                            it->second, it->second / goal.milliseconds, goal.milliseconds);
    }

private:
    std::map<std::string, double> medians_;
};

} // namespace

BENCHMARK(BM_OpenAdvancedViewOn1000Tasks)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_OpenPlainListOf1000Rows)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_OpenSimpleView)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_OpenPlainDialogOfAsManyWidgets)->Unit(benchmark::kMillisecond)->Repetitions(9);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("TZ", "UTC", 1);
    tzset();
    QApplication application(argc, argv);
    InstallVirtualClock(1797630355000); // 2026-12-18 21:45:55 UTC
    benchmark::Initialize(&argc, argv);
    TGoalReporter reporter({{"BM_OpenAdvancedViewOn1000Tasks", "BM_OpenPlainListOf1000Rows"},
                            {"BM_OpenSimpleView", "BM_OpenPlainDialogOfAsManyWidgets"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    reporter.PrintGoals();
    benchmark::Shutdown();
    return 0;
}
