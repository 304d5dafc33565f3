// The window's start-up with many kept playlists (reading the profile and building the
// window), against a tab widget with one table of the same rows per playlist, as the window
// was built before (each tab added lays all tabs out again). Prints the window's time over
// that baseline for 1,000 and 4,000 playlists, and the time for 10,000 playlists over the
// time for 1,000, which is 10 for a start-up linear in the playlists.
#include "player/HostCore.h"
#include "player/window/PlayerProfile.h"
#include "player/window/PlayerWindow.h"

#include "runtime/base/VirtualClock.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    InstallVirtualClock(1736150400000);
    // One name per size, since the ratios pair benchmarks by name.
    for (int playlists : {1000, 4000, 10000}) {
        const std::string n = std::to_string(playlists);
        benchmark::RegisterBenchmark(("BM_WindowStartup_" + n).c_str(), BM_WindowStartup)
            ->Arg(playlists)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        if (playlists < 10000) // the baseline takes minutes beyond
            benchmark::RegisterBenchmark(("BM_TabsBaseline_" + n).c_str(), BM_TabsBaseline)
                ->Arg(playlists)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
    }
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_WindowStartup_1000", "BM_TabsBaseline_1000"},
                                    {"BM_WindowStartup_4000", "BM_TabsBaseline_4000"},
                                    {"BM_WindowStartup_10000", "BM_WindowStartup_1000"}});
}
