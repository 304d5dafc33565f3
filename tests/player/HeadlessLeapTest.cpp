// The headless player's leap over quiet ticks logs exactly what stepping through every timer's
// firing logs: each scenario of the suite runs both ways and the logs are compared.
#include "player/HeadlessRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TScenario {
    fs::path script;
    fs::path plugins;
};

void PrintTo(const TScenario& scenario, std::ostream* out) {
    *out << scenario.script.string();
}

// The scenario folders and the plug-ins their scripts run with.
std::vector<TScenario> Scenarios() {
    const fs::path tests = VEMO_TEST_SOURCE_DIR;
    const std::pair<fs::path, fs::path> folders[] = {
        {tests / "scenarios", VEMO_TEST_PLUGIN_DIR},
        {tests / "scenarios" / "scheduler", VEMO_TEST_SCHEDULER_PLUGIN_DIR},
        {tests / "scenarios" / "dialogs", VEMO_TEST_SCHEDULER_PLUGIN_DIR},
        {tests / "actions_scenarios", VEMO_TEST_SCHEDULER_PLUGIN_DIR},
    };
    std::vector<TScenario> scenarios;
    for (const auto& [folder, plugins] : folders)
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".script")
                scenarios.push_back({entry.path(), plugins});
    std::sort(scenarios.begin(), scenarios.end(),
              [](const TScenario& a, const TScenario& b) { return a.script < b.script; });
    return scenarios;
}

struct TRun {
    int status;
    std::string log, errors;
};

TRun RunScenario(const TScenario& scenario, bool leap) {
    // As the scenario tests run them; a script may set its own time zone.
    setenv("TZ", "UTC", 1);
    tzset();
    TVEMOHeadlessOptions options;
    options.script = scenario.script;
    options.pluginFolder = scenario.plugins;
    options.languageFolder = VEMO_TEST_LANG_DIR;
    options.leap = leap;
    std::ostringstream log, errors;
    const int status = RunHeadless(options, log, errors);
    return {status, log.str(), errors.str()};
}

class HeadlessLeap : public ::testing::TestWithParam<TScenario> {};

TEST_P(HeadlessLeap, LogsWhatSteppingLogs) {
    const TRun stepped = RunScenario(GetParam(), false);
    const TRun leapt = RunScenario(GetParam(), true);
    ASSERT_EQ(stepped.status, kHeadlessOk) << stepped.errors;
    EXPECT_EQ(leapt.status, stepped.status);
    EXPECT_EQ(leapt.errors, stepped.errors);
    // Line by line first, so that a difference names its place.
    std::istringstream a(stepped.log), b(leapt.log);
    std::string lineA, lineB;
    for (int line = 1; std::getline(a, lineA);) {
        ASSERT_TRUE(std::getline(b, lineB)) << "the leap's log ends before line " << line;
        ASSERT_EQ(lineB, lineA) << "line " << line;
        ++line;
    }
    EXPECT_EQ(leapt.log, stepped.log);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, HeadlessLeap, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<TScenario>& info) {
                             std::string name =
                                 info.param.script.parent_path().filename().string() + "_" +
                                 info.param.script.stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
