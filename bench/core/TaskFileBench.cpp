// The task file, each measurement beside its baseline in the same run, every one on a file or
// text of its own made before it starts:
// - loading 10,000 tasks from the file, against pugixml reading and parsing the same file;
// - saving them to the file, against pugixml serializing the same document and writing it with
//   the same atomic durable write;
// - the same two in memory, against pugixml parsing and serializing the text;
// - loading one task of 8,000 actions, against one of 1,000 (linear: about 8);
// - the peak memory of `vemo-tasks list` on 100,000 tasks, against the file's size.
#include "RatioReporter.h"
#include "core/Scheduler.h"
#include "runtime/base/Files.h"
#include "runtime/base/VirtualClock.h"
#include "tools/StandInActions.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kTasks = 10000;
const TDateTime kNow = TBRXDateUtils::EncodeDateTime({2026, 3, 2, 9, 0, 0, 0});

void Setup() {
    static bool done = false;
    if (done)
        return;
    done = true;
    setenv("TZ", "UTC", 1);
    tzset();
    InstallVirtualClock().SetLocalTime(kNow);
    RegisterStandInActions();
}

// A file's text of `count` enabled tasks like those users keep: a moment, a weekly rule, a
// within-day rule on every other one, a volume fade and a playback.
std::string TasksText(int count) {
    std::string text = "<?xml version=\"1.0\"?>\n<scheduler mode=\"false\">\n  <tasks>\n";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        text += "    <task id=\"{A1B2C3D4-0000-4000-8000-" + std::string(12 - n.size(), '0') + n +
                "}\" name=\"Task " + n + "\" enabled=\"true\">\n" +
                "      <event type=\"0\" value=\"2026-03-0" + std::to_string(3 + i % 5) + "T0" +
                std::to_string(i % 10) + ":" + std::to_string(10 + i % 50) +
                ":00.000\" wttf=\"false\" wakeUp=\"false\" />\n"
                "      <recurrenceThroughoutDay enabled=\"" +
                (i % 2 ? "false" : "true") +
                "\" mode=\"0\" startTime=\"0.3333333333333333\" finishTime=\"0.4895833333333333\" "
                "value=\"30\" />\n"
                "      <recurrence type=\"1\" every=\"1\" dayOfmonth=\"0\" weekDays=\"31\" "
                "enabled=\"true\" />\n"
                "      <actions>\n"
                "        <action class=\"TSchedulerChangeVolumeAction\" volume=\"80\" time=\"60\" "
                "before=\"false\" volumeInitial=\"0\" />\n"
                "        <action class=\"TSchedulerStartPlaybackAction\" puid=\"{playlist-" +
                std::to_string(i % 7) + "}\" returnToPrevious=\"3\" />\n" +
                "      </actions>\n    </task>\n";
    }
    return text + "  </tasks>\n</scheduler>\n";
}

// A file of its own for one benchmark, removed when it ends.
class TTempFile {
public:
    explicit TTempFile(const char* name, const std::string& text = {})
        : path_(std::string(P_tmpdir) + "/vemo-taskfile-bench-" + std::to_string(getpid()) + "-" +
                name) {
        if (!text.empty())
            WriteFileAtomically(path_, text);
    }
    ~TTempFile() { std::remove(path_.c_str()); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

struct TStringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
};

// --- loading --------------------------------------------------------------------------------

// Times `load` into a new `T` each iteration; freeing it is not loading and is left out, for
// the measurement and its baseline alike.
template <class T, class F> void LoadIntoFresh(benchmark::State& state, F&& load) {
    for (auto _ : state) {
        auto loaded = std::make_unique<T>();
        load(*loaded);
        state.PauseTiming();
        loaded.reset();
        state.ResumeTiming();
    }
}

void BM_LoadFile(benchmark::State& state) {
    Setup();
    TTempFile file("load.xml", TasksText(kTasks));
    LoadIntoFresh<TScheduler>(state, [&](TScheduler& scheduler) {
        scheduler.LoadFromFile(file.Path(), TSchedulerBadFile::Ignore);
    });
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);

void BM_PugixmlLoadFile(benchmark::State& state) {
    Setup();
    TTempFile file("pugixml-load.xml", TasksText(kTasks));
    LoadIntoFresh<pugi::xml_document>(state, [&](pugi::xml_document& document) {
        benchmark::DoNotOptimize(document.load_file(file.Path().c_str()));
    });
}
BENCHMARK(BM_PugixmlLoadFile)->Unit(benchmark::kMillisecond);

void BM_LoadText(benchmark::State& state) {
    Setup();
    const std::string text = TasksText(kTasks);
    LoadIntoFresh<TScheduler>(state,
                              [&](TScheduler& scheduler) { scheduler.LoadFromString(text); });
}
BENCHMARK(BM_LoadText)->Unit(benchmark::kMillisecond);

void BM_PugixmlParseText(benchmark::State& state) {
    Setup();
    const std::string text = TasksText(kTasks);
    LoadIntoFresh<pugi::xml_document>(state, [&](pugi::xml_document& document) {
        benchmark::DoNotOptimize(document.load_buffer(text.data(), text.size()));
    });
}
BENCHMARK(BM_PugixmlParseText)->Unit(benchmark::kMillisecond);

// One task with `count` actions that go together (volume fades).
void LoadOneTaskOfActions(benchmark::State& state, int count) {
    Setup();
    std::string text = "<scheduler><tasks><task><actions>";
    for (int i = 0; i < count; ++i)
        text += "<action class=\"TSchedulerChangeVolumeAction\" volume=\"50\"/>";
    text += "</actions></task></tasks></scheduler>";
    LoadIntoFresh<TScheduler>(state,
                              [&](TScheduler& scheduler) { scheduler.LoadFromString(text); });
}

void BM_LoadOneTaskOf1000Actions(benchmark::State& state) {
    LoadOneTaskOfActions(state, 1000);
}
BENCHMARK(BM_LoadOneTaskOf1000Actions)->Unit(benchmark::kMillisecond);

void BM_LoadOneTaskOf8000Actions(benchmark::State& state) {
    LoadOneTaskOfActions(state, 8000);
}
BENCHMARK(BM_LoadOneTaskOf8000Actions)->Unit(benchmark::kMillisecond);

// --- saving ---------------------------------------------------------------------------------

void BM_SaveFile(benchmark::State& state) {
    Setup();
    TScheduler source;
    source.LoadFromString(TasksText(kTasks));
    TTempFile file("save.xml");
    for (auto _ : state)
        source.SaveToFile(file.Path());
}
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond);

void BM_PugixmlSaveFile(benchmark::State& state) {
    Setup();
    pugi::xml_document document;
    const std::string text = TasksText(kTasks);
    document.load_buffer(text.data(), text.size());
    TTempFile file("pugixml-save.xml");
    for (auto _ : state) {
        TStringWriter writer;
        document.save(writer, "  ");
        WriteFileAtomically(file.Path(), writer.text);
    }
}
BENCHMARK(BM_PugixmlSaveFile)->Unit(benchmark::kMillisecond);

void BM_SaveText(benchmark::State& state) {
    Setup();
    TScheduler source;
    source.LoadFromString(TasksText(kTasks));
    for (auto _ : state)
        benchmark::DoNotOptimize(source.SaveToString());
}
BENCHMARK(BM_SaveText)->Unit(benchmark::kMillisecond);

void BM_PugixmlSerializeText(benchmark::State& state) {
    Setup();
    pugi::xml_document document;
    const std::string text = TasksText(kTasks);
    document.load_buffer(text.data(), text.size());
    for (auto _ : state) {
        TStringWriter writer;
        document.save(writer, "  ");
        benchmark::DoNotOptimize(writer.text);
    }
}
BENCHMARK(BM_PugixmlSerializeText)->Unit(benchmark::kMillisecond);

// --- memory ---------------------------------------------------------------------------------

// Runs `vemo-tasks list` on 100,000 tasks in a process of its own and reports its peak
// resident memory against the file's size (the time is that of the whole listing).
void BM_ListPeakMemory(benchmark::State& state) {
    Setup();
    TTempFile file("list.xml", TasksText(100000));
    struct stat st {};
    stat(file.Path().c_str(), &st);
    long peakKb = 0;
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            execl(VEMO_TASKS_PROGRAM, "vemo-tasks", "list", file.Path().c_str(), "--at",
                  "2026-03-02T09:00:00", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("vemo-tasks list failed");
        peakKb = usage.ru_maxrss;
    }
    const double fileMB = static_cast<double>(st.st_size) / (1 << 20);
    state.counters["file_MB"] = fileMB;
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024;
    state.counters["x_file"] = static_cast<double>(peakKb) * 1024 / static_cast<double>(st.st_size);
}
BENCHMARK(BM_ListPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(
        argc, argv,
        {{"BM_LoadFile", "BM_PugixmlLoadFile"},
         {"BM_SaveFile", "BM_PugixmlSaveFile"},
         {"BM_LoadText", "BM_PugixmlParseText"},
         {"BM_SaveText", "BM_PugixmlSerializeText"},
         {"BM_LoadOneTaskOf8000Actions", "BM_LoadOneTaskOf1000Actions"}});
}
