// Opening the task editor on a task with ten actions (created, localized through the host,
// loaded, shown, closed), offscreen. The goal is a median of at most 30 ms; the baseline is a
// plain dialog with as many widgets of the same kinds, shown and closed, which is what Qt
// itself costs. Both ratios are printed after the runs.
#include "core/Scheduler.h"
#include "dialogs/TaskEditorDialog.h"
#include "runtime/base/VirtualClock.h"
#include "runtime/ui/ModalDialogs.h"
#include "tests/dialogs/DialogsHost.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QStringListModel>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>

namespace {

// Used only in the printed line; exceeding it does not make the program fail.
constexpr double kBudgetMs = 30;

// Closes every dialog as soon as it is shown.
class TCloseAtOnce : public IBRXModalHandler {
public:
    // Returning at once takes the place of the modal loop, which would otherwise wait for a user
    // who is not there.
    void ExecDialog(QDialog&) override {}
    // Message boxes and file dialogs are answered as if nothing had been chosen, so neither can
    // block a run.
    QMessageBox::StandardButton MessageBox(const TBRXMessageBoxRequest&) override {
        return QMessageBox::NoButton;
    }
    std::optional<QString> OpenFile(const TBRXOpenFileRequest&) override { return std::nullopt; }
};

// Five volume fades, which go with any action including each other, and one action of each of five
// other classes: ten in all.
std::string TenActions() {
    std::string actions;
    for (int i = 0; i < 5; ++i)
        actions += R"(<action class="TSchedulerChangeVolumeAction" volume="80" time="60"/>)";
    for (const char* name :
         {"TSchedulerStartPlaybackAction", "TSchedulerNextTrackAction",
          "TSchedulerStartRadioCaptureAction", "TSchedulerSleepAction", "TSchedulerCloseAppAction"})
        actions += std::string(R"(<action class=")") + name + R"(" filename="/music/a.mp3"/>)";
    return actions;
}

void BM_OpenTaskEditorOnTenActions(benchmark::State& state) {
    // The process id in the directory name keeps two runs at the same time apart. The host is
    // declared first and so outlives the scheduler and the widgets below.
    dialogstest::TDialogsHost host(std::filesystem::temp_directory_path() /
                                       ("vemo-bench-editor-" + std::to_string(getpid())),
                                   VEMO_LANG_DIR);
    TScheduler scheduler;
    scheduler.LoadFromString(R"(<scheduler><tasks><task id="{T}" name="Morning">
        <event type="0" value="2026-12-21T07:00:00.000" wakeUp="true"/>
        <recurrenceThroughoutDay enabled="true" mode="1" startTime="0.25" finishTime="0.5" value="30"/>
        <recurrence type="1" every="1" weekDays="31" enabled="true"/><actions>)" +
                             TenActions() + "</actions></task></tasks></scheduler>");
    TSchedulerTask& task = *scheduler.Tasks()[0];
    // After SkipWithError the timed loop runs no iterations, but the function goes on, so the
    // previous handler is still restored.
    if (task.Actions().Count() != 10)
        state.SkipWithError("the task does not hold ten actions");
    TCloseAtOnce closer;
    // The handler is global while closer lives on this stack, so the previous one must be put back
    // before the function returns.
    IBRXModalHandler* previous = BRXSetModalHandler(&closer);
    QWidget owner;
    for (auto _ : state)
        benchmark::DoNotOptimize(TVEMOSchedulerTaskEditorDialog::Execute(&owner, task));
    BRXSetModalHandler(previous);
}

// The editor's widgets by kind, in a plain dialog without texts, data or rules.
void BM_OpenPlainDialogOfAsManyWidgets(benchmark::State& state) {
    QWidget owner;
    for (auto _ : state) {
        // Built and destroyed within the iteration, so the baseline's time includes freeing its
        // widgets.
        QDialog dialog(&owner);
        auto* layout = new QVBoxLayout(&dialog);
        // Each group is a box with two labels, two line edits and two combo boxes, so six groups
        // make 42 widgets. Those below add 25, for 67 in all. Widgets created without a parent get
        // one from the layout and are freed with the dialog.
        for (int i = 0; i < 6; ++i) {
            auto* group = new QGroupBox(QStringLiteral("Group"));
            auto* inner = new QVBoxLayout(group);
            for (int j = 0; j < 2; ++j) {
                inner->addWidget(new QLabel(QStringLiteral("Label")));
                inner->addWidget(new QLineEdit);
                inner->addWidget(new QComboBox);
            }
            layout->addWidget(group);
        }
        for (int i = 0; i < 11; ++i)
            layout->addWidget(new QCheckBox(QStringLiteral("Check")));
        layout->addWidget(new QDateTimeEdit);
        for (int i = 0; i < 3; ++i)
            layout->addWidget(new QTimeEdit);
        layout->addWidget(new QSpinBox);
        auto* list = new QListView;
        // setModel does not take ownership, so the list is made the model's parent. The ten rows
        // stand for the ten actions.
        auto* model = new QStringListModel(QStringList(10, QStringLiteral("Change volume")), list);
        list->setModel(model);
        layout->addWidget(list);
        for (int i = 0; i < 8; ++i)
            layout->addWidget(new QPushButton(QStringLiteral("Button")));
        // show does not wait, so the dialog can be rejected at once without an event loop.
        dialog.show();
        dialog.reject();
    }
}

// Prints the results, then the medians' ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    // Single repetitions carry no aggregate name and are only printed; of the aggregates, just the
    // median is kept. Its time is in the benchmark's own unit, milliseconds here, and so
    // comparable with kBudgetMs.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.aggregate_name == "median")
                medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // A benchmark that was filtered out has no entry; the lookup then yields 0 and the line is
        // not printed. With medians of 24 ms and 8 ms it shows 0.80 of the goal and 3.00 times the
        // plain dialog.
        const double editor = medians_["BM_OpenTaskEditorOnTenActions"];
        const double plain = medians_["BM_OpenPlainDialogOfAsManyWidgets"];
        if (editor > 0 && plain > 0)
            std::printf("task editor median %.2f ms: %.2f of the %.0f ms goal, %.2f times the "
                        "plain dialog (%.2f ms)\n",
                        editor, editor / kBudgetMs, kBudgetMs, editor / plain, plain);
    }

private:
    std::map<std::string, double> medians_;
};

} // namespace

// Repetitions make the library compute the median that the reporter needs; of nine it is the fifth
// in order.
BENCHMARK(BM_OpenTaskEditorOnTenActions)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_OpenPlainDialogOfAsManyWidgets)->Unit(benchmark::kMillisecond)->Repetitions(9);

int main(int argc, char** argv) {
    // Qt chooses its platform when the QApplication is constructed, so this must be set before it.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("TZ", "UTC", 1);
    QApplication application(argc, argv);
    InstallVirtualClock(1797630355000);
    // QApplication has already removed the Qt options it knows from argv; this takes out the
    // benchmark ones.
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
