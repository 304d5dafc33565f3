// What the headless player's tests share: the English texts, the plug-in folder a test names,
// and a script run from text with its log and its errors kept apart.
#pragma once

#include "player/HeadlessRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>

namespace headlesstest {

class THeadlessFixture : public ::testing::Test {
protected:
    explicit THeadlessFixture(std::filesystem::path pluginFolder)
        : pluginFolder_(std::move(pluginFolder)) {}
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        options_.languageFolder = VEMO_TEST_LANG_DIR;
        options_.pluginFolder = pluginFolder_;
    }
    int Run(const std::string& script) {
        log_.str({});
        errors_.str({});
        return RunHeadlessText(script, "s.script", std::filesystem::current_path(), options_,
                               log_, errors_);
    }
    TVEMOHeadlessOptions options_;
    std::ostringstream log_, errors_;

private:
    std::filesystem::path pluginFolder_;
};

} // namespace headlesstest
