// The headless player on the real plug-in: one tick of the clock (the scheduler's check and
// its nearest-task report to the host) with a task whose name is 50 MB long, against the same
// tick with a name of 1,000 characters (the baseline), so a tick does not slow with the
// length of a name; the ratio is printed. A 10-character name shows the cost of showing
// the first thousand characters. A day of `advance` with no task due, which leaps over the
// quiet ticks, against the same day stepped through its 86,400 ticks (the baseline) and
// against one tick. Opening an M3U playlist of a million entries as a playlist of the host,
// against reading the same file into memory (the baseline).
#include "player/HeadlessSession.h"
#include "player/HostCore.h"
#include "player/PlaylistFiles.h"

#include "runtime/base/VirtualClock.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A profile whose task file holds one task named `name`, due at the local time `due`.
class TBenchProfile {
public:
    explicit TBenchProfile(const std::string& name,
                           const std::string& due = "2026-12-23T07:00:00.000") {
        folder_ = fs::temp_directory_path() / ("vemo-bench-headless-" + std::to_string(getpid()) +
                                               "-" + std::to_string(name.size()));
        fs::create_directories(folder_);
        std::ofstream(folder_ / "vemo_scheduler.xml")
            << "<?xml version=\"1.0\"?>\n<scheduler mode=\"false\"><tasks>"
               "<task id=\"t\" name=\""
            << name << "\" enabled=\"true\"><event type=\"0\" value=\"" << due
            << "\"/><actions><action class=\"TSchedulerPausePlaybackAction\"/></actions></task>"
               "</tasks></scheduler>\n";
    }
    ~TBenchProfile() { fs::remove_all(folder_); }
    const fs::path& Folder() const { return folder_; }

private:
    fs::path folder_;
};

// Advances by `stepMs` per iteration, from a day before the task of the profile is due; a
// task due in a hundred years leaves every step quiet.
void Advances(benchmark::State& state, const TBenchProfile& profile, int64_t stepMs,
              bool leap = true) {
    setenv("TZ", "UTC", 1);
    tzset();
    TVEMOHeadlessOptions options;
    options.profile = profile.Folder();
    options.pluginFolder = VEMO_BENCH_PLUGIN_DIR;
    options.languageFolder = VEMO_BENCH_LANG_DIR;
    options.leap = leap;
    std::ostringstream log, errors;
    THeadlessSession session(options, fs::current_path(), log, errors);
    session.Clock().SetLocalTime(TBRXDateUtils::EncodeDateTime({2026, 12, 22, 7, 0, 0, 0}));
    session.Load();
    // The first report converts the name once; the steady state is what a long run costs.
    session.AdvanceToTick(session.Clock().TickCountMs() + 1000);
    for (auto _ : state) {
        session.AdvanceToTick(session.Clock().TickCountMs() + stepMs);
        log.str({});
    }
    session.Unload();
}

void Ticks(benchmark::State& state, size_t nameLength) {
    Advances(state, TBenchProfile(std::string(nameLength, 'N')), 1000);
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

constexpr int64_t kDayMs = 86'400'000;
const char* const kInACentury = "2126-12-23T07:00:00.000";

void BM_AdvanceQuietDay(benchmark::State& state) {
    Advances(state, TBenchProfile("Far", kInACentury), kDayMs);
}
BENCHMARK(BM_AdvanceQuietDay)->Unit(benchmark::kMicrosecond);

void BM_AdvanceQuietDayStepped(benchmark::State& state) {
    Advances(state, TBenchProfile("Far", kInACentury), kDayMs, false);
}
BENCHMARK(BM_AdvanceQuietDayStepped)->Unit(benchmark::kMicrosecond);

void BM_AdvanceQuietSecond(benchmark::State& state) {
    Advances(state, TBenchProfile("Far", kInACentury), 1000);
}
BENCHMARK(BM_AdvanceQuietSecond)->Unit(benchmark::kMicrosecond);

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

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_TickName50MB", "BM_TickName1000"},
                                    {"BM_AdvanceQuietDay", "BM_AdvanceQuietDayStepped"},
                                    {"BM_AdvanceQuietDay", "BM_AdvanceQuietSecond"},
                                    {"BM_OpenMillionEntryPlaylist", "BM_ReadMillionEntryFile"}});
}
