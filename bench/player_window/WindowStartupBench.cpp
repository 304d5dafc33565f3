// The window's start-up with many kept playlists (reading the profile and building the
// window), against a tab widget with one table of the same rows per playlist, as the window
// was built before (each tab added lays all tabs out again). Prints the window's time over
// that baseline, and how the cost per playlist grows from 1,000 to 10,000 playlists (1.0:
// linear).
#include "player/HostCore.h"
#include "player/window/PlayerProfile.h"
#include "player/window/PlayerWindow.h"

#include "runtime/base/VirtualClock.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kTracks = 3; // per playlist

// A profile of `playlists` kept playlists of kTracks tracks each.
class TProfile {
public:
    explicit TProfile(int playlists) {
        std::string pattern = (fs::temp_directory_path() / "vemo-bench-window-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder_ = pattern;
        fs::create_directories(folder_ / "playlists");
        std::string index = "{\"playlists\": [";
        for (int i = 0; i < playlists; ++i) {
            const std::string name = "List " + std::to_string(i);
            std::ofstream m3u(folder_ / "playlists" / (name + ".m3u"));
            for (int t = 0; t < kTracks; ++t)
                m3u << "#EXTINF:200,Track " << t << "\n/music/" << i << "/" << t << ".mp3\n";
            index += std::string(i ? "," : "") + "{\"name\": \"" + name + "\", \"file\": \"" +
                     name + ".m3u\"}";
        }
        std::ofstream(folder_ / "vemo-player.json") << index << "], \"tab\": 0}";
    }
    ~TProfile() { fs::remove_all(folder_); }
    const fs::path& Folder() const { return folder_; }

private:
    fs::path folder_;
};

void BM_WindowStartup(benchmark::State& state) {
    const TProfile profile(static_cast<int>(state.range(0)));
    std::ostringstream errors;
    for (auto _ : state) {
        auto core = std::make_unique<TVEMOHostCore>(
            TVEMOHostCore::TOptions{profile.Folder(), VEMO_BENCH_LANG_DIR, "en"});
        auto kept = std::make_unique<TVEMOPlayerProfile>(*core, errors);
        kept->Load();
        auto window = std::make_unique<TVEMOPlayerWindow>(*core, *kept, VEMO_BENCH_LANG_DIR,
                                                          nullptr, nullptr, errors);
        benchmark::DoNotOptimize(window->windowTitle());
        state.PauseTiming(); // the window and the host go untimed
        window.reset();
        kept.reset();
        core.reset();
        state.ResumeTiming();
    }
}

// The same widgets and rows, without the player.
void BM_TabsBaseline(benchmark::State& state) {
    const int playlists = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto tabs = std::make_unique<QTabWidget>();
        for (int i = 0; i < playlists; ++i) {
            auto* view = new QTableView;
            auto* model = new QStandardItemModel(kTracks, 3, view);
            for (int t = 0; t < kTracks; ++t)
                model->setItem(t, 1, new QStandardItem(QStringLiteral("Track %1").arg(t)));
            view->setModel(model);
            tabs->addTab(view, QStringLiteral("List %1").arg(i));
        }
        tabs->setCurrentIndex(0);
        benchmark::DoNotOptimize(tabs->count());
        state.PauseTiming();
        tabs.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_WindowStartup)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_TabsBaseline)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Keeps each run's time per iteration, by name.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    InstallVirtualClock(1736150400000);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto at = [&](const char* name) {
        return reporter.seconds[name];
    };
    for (const char* n : {"1000", "4000"}) {
        const double window = at((std::string("BM_WindowStartup/") + n + "/iterations:3").c_str());
        const double tabs = at((std::string("BM_TabsBaseline/") + n + "/iterations:3").c_str());
        if (tabs > 0)
            std::printf("%s playlists: window / baseline = %.2f\n", n, window / tabs);
    }
    const double small = at("BM_WindowStartup/1000/iterations:3");
    const double large = at("BM_WindowStartup/10000/iterations:3");
    if (small > 0)
        std::printf("window, cost per playlist at 10000 / at 1000 = %.2f (1.0: linear)\n",
                    (large / 10000) / (small / 1000));
    benchmark::Shutdown();
    return 0;
}
