// The headless player on the real plug-in: one tick of the clock (the scheduler's check and
// its nearest-task report to the host) with a task whose name is 50 MB long, against the same
// tick with a name of 1,000 characters (the baseline), so a tick does not slow with the
// length of a name; the ratio is printed. A 10-character name shows the cost of showing
// the first thousand characters. Opening an M3U playlist of a million entries as a playlist
// of the host, against reading the same file into memory (the baseline).
#include "player/HeadlessSession.h"
#include "player/HostCore.h"
#include "player/PlaylistFiles.h"

#include "runtime/base/VirtualClock.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A profile whose task file holds one task, due in a day, named `name`.
class TBenchProfile {
public:
    explicit TBenchProfile(const std::string& name) {
        folder_ = fs::temp_directory_path() / ("vemo-bench-headless-" + std::to_string(getpid()) +
                                               "-" + std::to_string(name.size()));
        fs::create_directories(folder_);
        std::ofstream(folder_ / "vemo_scheduler.xml")
            << "<?xml version=\"1.0\"?>\n<scheduler mode=\"false\"><tasks>"
               "<task id=\"t\" name=\""
            << name
            << "\" enabled=\"true\"><event type=\"0\" value=\"2026-12-23T07:00:00.000\"/>"
               "<actions><action class=\"TSchedulerPausePlaybackAction\"/></actions></task>"
               "</tasks></scheduler>\n";
    }
    ~TBenchProfile() { fs::remove_all(folder_); }
    const fs::path& Folder() const { return folder_; }

private:
    fs::path folder_;
};

void Ticks(benchmark::State& state, size_t nameLength) {
    setenv("TZ", "UTC", 1);
    tzset();
    TBenchProfile profile(std::string(nameLength, 'N'));
    TVEMOHeadlessOptions options;
    options.profile = profile.Folder();
    options.pluginFolder = VEMO_BENCH_PLUGIN_DIR;
    options.languageFolder = VEMO_BENCH_LANG_DIR;
    std::ostringstream log, errors;
    THeadlessSession session(options, fs::current_path(), log, errors);
    session.Clock().SetLocalTime(TBRXDateUtils::EncodeDateTime({2026, 12, 22, 7, 0, 0, 0}));
    session.Load();
    // The first report converts the name once; the steady state is what a long run costs.
    session.AdvanceToTick(session.Clock().TickCountMs() + 1000);
    for (auto _ : state)
        session.AdvanceToTick(session.Clock().TickCountMs() + 1000);
    session.Unload();
}

void BM_TickShortName(benchmark::State& state) {
    Ticks(state, 10);
}
BENCHMARK(BM_TickShortName)->Unit(benchmark::kMicrosecond);

void BM_TickName1000(benchmark::State& state) {
    Ticks(state, 1000);
}
BENCHMARK(BM_TickName1000)->Unit(benchmark::kMicrosecond);

void BM_TickName50MB(benchmark::State& state) {
    Ticks(state, size_t{50} << 20);
}
BENCHMARK(BM_TickName50MB)->Unit(benchmark::kMicrosecond);

// An M3U file of a million entries whose files do not exist.
class TMillionEntries {
public:
    TMillionEntries()
        : file_(fs::temp_directory_path() /
                ("vemo-bench-million-" + std::to_string(getpid()) + ".m3u")) {
        std::ofstream out(file_);
        out << "#EXTM3U\n";
        for (int i = 0; i < 1000000; ++i)
            out << "#EXTINF:" << 180 + i % 100 << ",Track " << i << "\nmusic/album " << i / 12
                << "/" << i << ".mp3\n";
    }
    ~TMillionEntries() { fs::remove(file_); }
    const fs::path& File() const { return file_; }

private:
    fs::path file_;
};

void BM_ReadMillionEntryFile(benchmark::State& state) {
    const TMillionEntries m3u;
    for (auto _ : state) {
        std::ifstream in(m3u.File(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_ReadMillionEntryFile)->Unit(benchmark::kMillisecond);

void BM_OpenMillionEntryPlaylist(benchmark::State& state) {
    const TMillionEntries m3u;
    InstallVirtualClock();
    const fs::path profile = m3u.File().string() + "-profile";
    TVEMOHostCore core({profile, VEMO_BENCH_LANG_DIR, "en"});
    for (auto _ : state) {
        TVEMOPlaylist* playlist = core.Playlists().Add("Big " + std::to_string(state.iterations()));
        playlist->AddEntries(core.Library(), ReadM3U(m3u.File()).entries);
        benchmark::DoNotOptimize(playlist);
    }
    fs::remove_all(profile);
}
BENCHMARK(BM_OpenMillionEntryPlaylist)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration, to print the ratios after the run.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* name, const char* baseline) {
        if (reporter.times.count(name) && reporter.times.count(baseline))
            std::printf("%s / %s (baseline): %.2f\n", name, baseline,
                        reporter.times[name] / reporter.times[baseline]);
    };
    ratio("BM_TickName50MB", "BM_TickName1000");
    ratio("BM_OpenMillionEntryPlaylist", "BM_ReadMillionEntryFile");
    benchmark::Shutdown();
    return 0;
}
