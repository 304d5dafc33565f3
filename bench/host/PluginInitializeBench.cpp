// Plug-in start-up with a task file of 1,000 tasks, against reading and parsing the same file
// alone; the ratio is printed after the run.
#include "FakeHost.h"
#include "actions/ActionRegistration.h"
#include "core/SchedulerAction.h"
#include "host/ModulePath.h"
#include "plugin/SchedulerPlugin.h"
#include "runtime/base/VirtualClock.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A profile directory holding one task file. The text is built once in the constructor, Write puts
// it on disk as often as needed, and the destructor deletes the directory with everything in it.
struct Profile {
    fs::path dir;
    std::string taskFile;
    std::string text;

    explicit Profile(int tasks) {
        // The name depends only on the process, so two Profile objects alive at once would share a
        // directory, and the first destroyed would delete the other's file.
        dir = fs::temp_directory_path() / ("vemo-bench-init-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // Named after the module itself, since this must be the file that start-up reads: a module
        // bench.so gives bench.xml.
        taskFile = (dir / (FileNameWithoutExtension(GetOwnModulePath()) + ".xml")).string();
        text = "<?xml version=\"1.0\"?>\n<scheduler mode=\"false\">\n  <tasks>\n";
        for (int i = 0; i < tasks; ++i) {
            text += "    <task id=\"{task-" + std::to_string(i) + "}\" name=\"Task " +
                    std::to_string(i) +
                    "\" enabled=\"true\">\n"
                    "      <event type=\"0\" value=\"2026-12-23T07:00:00.000\" wttf=\"false\" "
                    "wakeUp=\"true\"/>\n"
                    "      <recurrenceThroughoutDay enabled=\"true\" mode=\"1\" startTime=\"0.25\" "
                    "finishTime=\"0.5\" "
                    "value=\"30\"/>\n"
                    "      <recurrence type=\"1\" every=\"1\" dayOfmonth=\"23\" weekDays=\"31\" "
                    "enabled=\"true\"/>\n"
                    "      <actions>\n"
                    "        <action class=\"TSchedulerChangeVolumeAction\" volume=\"80\" "
                    "time=\"60\" before=\"false\"/>\n"
                    "        <action class=\"TSchedulerStartPlaybackAction\" "
                    "filename=\"/music/wake.mp3\"/>\n"
                    "      </actions>\n"
                    "    </task>\n";
        }
        text += "  </tasks>\n</scheduler>\n";
    }
    ~Profile() { fs::remove_all(dir); }
    // The temporary stream is closed at the end of the statement, so the file is complete when
    // Write returns. An existing file is replaced.
    void Write() const { std::ofstream(taskFile) << text; }
};

void BM_PluginInitialize1000Tasks(benchmark::State& state) {
    setenv("TZ", "UTC", 1);
    tzset();
    // As the module does when it is loaded, so the file's actions load too.
    if (TSchedulerActionRepository::Count() == 0)
        RegisterSchedulerActions();
    // 23 hours before the moment of the tasks, 23 December at 07:00, so start-up finds their event
    // still ahead.
    InstallVirtualClock().SetLocalTime(TBRXDateUtils::EncodeDateTime({2026, 12, 22, 8, 0, 0, 0}));
    Profile profile(1000);
    auto core = MakeFake<TFakeCore>();
    core->profile = profile.dir.string() + "/";
    for (auto _ : state) {
        // Writing the file and creating the plug-in are left out of the time.
        state.PauseTiming();
        // Start-up writes the file too, so it is restored before each iteration to let every one
        // read the same text.
        profile.Write();
        TComPtr<IVEMOPlugin> plugin;
        plugin.Attach(TInterfacedObjectEx::Create<TVEMOSchedulerPlugin>());
        state.ResumeTiming();
        // Start-up reads the file, arms every task, and writes the file once again.
        plugin->Initialize(core.Get());
        // Finalize is not start-up and is left out as well, but it must run before the next
        // iteration brings up another plug-in.
        state.PauseTiming();
        plugin->Finalize();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PluginInitialize1000Tasks)->Unit(benchmark::kMillisecond);

// The baseline: reading the same file and parsing it with pugixml.
void BM_ReadAndParseTheSameFile(benchmark::State& state) {
    Profile profile(1000);
    // Once is enough here, as the loop only reads the file.
    profile.Write();
    for (auto _ : state) {
        // Opened at its end, so that tellg gives the size for the buffer; seekg then goes back to
        // the start before reading.
        std::ifstream in(profile.taskFile, std::ios::binary | std::ios::ate);
        std::string text(static_cast<size_t>(in.tellg()), '\0');
        in.seekg(0);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(text.data(), text.size()));
    }
}
BENCHMARK(BM_ReadAndParseTheSameFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The ratio divides the times as reported, so both benchmarks must keep the same unit: 30 ms
    // against 10 ms prints 3. If a filter leaves one of them out, no ratio is printed.
    return RunBenchmarksWithRatios(
        argc, argv, {{"BM_PluginInitialize1000Tasks", "BM_ReadAndParseTheSameFile"}});
}
