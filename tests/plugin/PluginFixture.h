// The plug-in object's tests: a fake host core on a profile folder of the test's own, the
// virtual clock at 2026-12-22 08:00 UTC, and one plug-in object.
#pragma once

#include "FakeHost.h"
#include "host/ModulePath.h"
#include "plugin/SchedulerPlugin.h"
#include "runtime/base/VirtualClock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace plugintest {

namespace fs = std::filesystem;

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With the zone set to UTC, local times in the task files and on the virtual clock do not
        // depend on the machine. tzset makes the C library take up the change.
        setenv("TZ", "UTC", 1);
        tzset();
        clock_ = &InstallVirtualClock();
        clock_->SetLocalTime(TBRXDateUtils::EncodeDateTime({2026, 12, 22, 8, 0, 0, 0}));
        // The process number and the test's name keep tests that run at the same time out of each
        // other's folders.
        profile_ = fs::temp_directory_path() /
                   ("vemo-plugin-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(profile_);
        // The task file is named after the module that holds the code, so the name is worked out
        // here in the same way and not written as a constant.
        taskFile_ = (profile_ / (FileNameWithoutExtension(GetOwnModulePath()) + ".xml")).string();
    }
    void TearDown() override {
        // Releasing the plug-in can still shut it down and save, so this comes before its folder
        // is removed.
        plugin_ = nullptr;
        fs::remove_all(profile_);
    }

    TComPtr<TFakeCore> MakeCore(TFakeHostOptions options = {}) {
        auto core = MakeFake<TFakeCore>(options);
        core->profile = profile_.string() + "/";
        return core;
    }
    TVEMOSchedulerPlugin* MakePlugin() {
        // Attach takes over the reference that Create returns. The raw pointer handed out owns
        // nothing and ends with plugin_.
        plugin_.Attach(TInterfacedObjectEx::Create<TVEMOSchedulerPlugin>());
        return static_cast<TVEMOSchedulerPlugin*>(plugin_.Get());
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the plug-in reads it.
    void WriteTaskFile(const std::string& text) { std::ofstream(taskFile_) << text; }
    std::string ReadTaskFile() const {
        std::ifstream in(taskFile_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TBRXVirtualClock* clock_ = nullptr;
    fs::path profile_;
    std::string taskFile_;
    TComPtr<IVEMOPlugin> plugin_;
};

} // namespace plugintest
