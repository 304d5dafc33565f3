// vemo-tasks runs over generated files of mixed tasks: a year of 1,000 tasks (at most 3 s), and
// a day of 10,000 tasks against its baseline, ten days of 1,000 tasks, the same number of
// task-days (at most twice as long). The ratio is printed after the run.
#include "RatioReporter.h"
#include "StandInActions.h"
#include "TaskFileTool.h"
#include "runtime/base/Notices.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <ostream>
#include <streambuf>
#include <string>
#include <unistd.h>

namespace {

// The time of day as the task file stores it, a fraction of the day.
std::string DayFraction(int minutes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", minutes / 1440.0);
    return text;
}

// Task i of a mix of every recurrence and window shape, first due on `day` (YYYY-MM-DD) at a
// moment spread over the day so that hardly two tasks share one.
std::string MixedTask(int i, const std::string& day) {
    const int minute = 6 * 60 + i * 7 % (16 * 60);
    char moment[32];
    std::snprintf(moment, sizeof moment, "%sT%02d:%02d:%02d.000", day.c_str(), minute / 60,
                  minute % 60, i % 60);
    std::string event = std::string("<event type=\"0\" value=\"") + moment + "\"/>";
    std::string window, recurrence = "<recurrence type=\"0\" every=\"1\" enabled=\"true\"/>";
    switch (i % 10) {
    case 1:
        recurrence = "<recurrence type=\"1\" every=\"1\" weekDays=\"21\" enabled=\"true\"/>";
        break;
    case 2:
        recurrence = "<recurrence type=\"2\" every=\"1\" enabled=\"true\"/>";
        break;
    case 3:
        recurrence = "<recurrence type=\"0\" every=\"3\" enabled=\"true\"/>";
        break;
    case 4:
        window = "<recurrenceThroughoutDay enabled=\"true\" mode=\"1\" startTime=\"" +
                 DayFraction(minute) + "\" finishTime=\"" + DayFraction(minute + 225) +
                 "\" value=\"30\"/>";
        break;
    case 5:
        window = "<recurrenceThroughoutDay enabled=\"true\" mode=\"1\" startTime=\"" +
                 DayFraction(minute) + "\" finishTime=\"" + DayFraction(minute) +
                 "\" value=\"300\"/>";
        break;
    case 6:
        recurrence = "<recurrence type=\"3\" every=\"1\" enabled=\"true\"/>";
        break;
    case 7:
        event = "<event type=\"0\" value=\"" + day.substr(0, 8) + std::to_string(11 + i % 7) +
                std::string(moment).substr(10) + "\"/>";
        recurrence = "<recurrence enabled=\"false\"/>";
        break;
    case 8:
        recurrence = "<recurrence type=\"1\" every=\"2\" enabled=\"true\"/>";
        break;
    case 9:
        window = "<recurrenceThroughoutDay enabled=\"true\" mode=\"1\" startTime=\"" +
                 DayFraction(22 * 60 + i % 60) + "\" finishTime=\"" + DayFraction(90) +
                 "\" value=\"45\"/>";
        break;
    default:
        break;
    }
    return "<task id=\"t" + std::to_string(i) + "\" name=\"Task " + std::to_string(i) +
           "\" enabled=\"true\">" + event + window + recurrence +
           "<actions><action class=\"TSchedulerNextTrackAction\"/></actions></task>\n";
}

std::map<std::string, std::string>& TaskFiles() {
    static std::map<std::string, std::string> files;
    return files;
}

// A task file of `count` mixed tasks first due on `day`, written once.
const std::string& TaskFile(int count, const std::string& day) {
    std::string& name = TaskFiles()[std::to_string(count) + " " + day];
    if (name.empty()) {
        name = std::string(P_tmpdir) + "/vemo-runs-bench-" + std::to_string(getpid()) + "-" +
               std::to_string(count) + "-" + day + ".xml";
        std::ofstream out(name);
        out << "<?xml version=\"1.0\"?>\n<scheduler mode=\"false\"><tasks>\n";
        for (int i = 0; i < count; ++i)
            out << MixedTask(i, day);
        out << "</tasks></scheduler>\n";
    }
    return name;
}

// Counts the printed runs and keeps nothing.
class TLineCounter : public std::streambuf {
public:
    int64_t lines = 0;

protected:
    int_type overflow(int_type c) override {
        if (c == '\n')
            ++lines;
        return c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        for (std::streamsize i = 0; i < count; ++i)
            if (text[i] == '\n')
                ++lines;
        return count;
    }
};

TDateTime At(int year, int month, int day, int hour, int minute, int second) {
    return TBRXDateUtils::EncodeDateTime({year, month, day, hour, minute, second, 0});
}

// Runs the file of `tasks` tasks first due on the day of `from`.
void Runs(benchmark::State& state, int tasks, TDateTime from, TDateTime until) {
    static const bool ready = [] {
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
        RegisterStandInActions();
        BRXSetNoticeSink([](const TBRXNotice&) {}); // the runs lost before --from
        return true;
    }();
    static_cast<void>(ready);
    const std::string& file = TaskFile(tasks, TBRXDateUtils::FormatIso(from).substr(0, 10));
    TLineCounter counter;
    std::ostream out(&counter);
    std::ofstream err("/dev/null");
    for (auto _ : state) {
        counter.lines = 0;
        if (RunTasks(file, {from, until, 0}, out, err) != 0)
            state.SkipWithError("the task file did not load");
    }
    state.counters["runs"] = static_cast<double>(counter.lines);
}

void BM_Runs1000MixedTasksOneYear(benchmark::State& state) {
    Runs(state, 1000, At(2026, 1, 1, 0, 0, 0), At(2026, 12, 31, 23, 59, 59));
}
BENCHMARK(BM_Runs1000MixedTasksOneYear)->Unit(benchmark::kMillisecond);

void BM_Runs10000TasksOneDay(benchmark::State& state) {
    Runs(state, 10000, At(2026, 3, 2, 0, 0, 0), At(2026, 3, 2, 23, 59, 59));
}
BENCHMARK(BM_Runs10000TasksOneDay)->Unit(benchmark::kMillisecond);

// The baseline of the one above: as many task-days.
void BM_Runs1000TasksTenDays(benchmark::State& state) {
    Runs(state, 1000, At(2026, 3, 2, 0, 0, 0), At(2026, 3, 11, 23, 59, 59));
}
BENCHMARK(BM_Runs1000TasksTenDays)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const int result = RunBenchmarksWithRatios(
        argc, argv, {{"BM_Runs10000TasksOneDay", "BM_Runs1000TasksTenDays"}});
    for (const auto& [key, file] : TaskFiles())
        std::remove(file.c_str());
    return result;
}
