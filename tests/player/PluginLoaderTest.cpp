// Loading plug-ins: the good one is initialized and finalized, every broken one is reported
// and skipped.
#include "HostFixture.h"

#include "player/PluginLoader.h"

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Fills a folder with one working module, several broken ones and entries that are not modules,
// then lets TVEMOPluginLoader load it into the fixture's core. The effects are read from outside
// the loader: the dispatcher's hook count, the claimed scheduler command, the log lines and the
// error text, first while the plug-in is loaded and again after UnloadAll. The second test points
// the loader at a folder that does not exist.
class PluginLoading : public THostFixture {
protected:
    void SetUp() override {
        THostFixture::SetUp();
        folder_ = profile_.string() + "-plugins";
        fs::create_directories(folder_);
        fs::copy_file(VEMO_TEST_PLUGIN, folder_ / "b_good.so");
        std::stringstream broken(VEMO_TEST_BROKEN_MODULES);
        // Copies are numbered from 1 in list order, and the messages expected below depend on that
        // order: the first module lacks the export, the second fails in it, the third fails in
        // Initialize.
        int n = 0;
        for (std::string module; std::getline(broken, module, ',');)
            fs::copy_file(module, folder_ / ("c_broken" + std::to_string(++n) + ".so"));
        std::ofstream(folder_ / "a_garbage.so") << "not a module";
        std::ofstream(folder_ / "readme.txt") << "not a module name";
        fs::create_directories(folder_ / "subfolder.so");
    }
    void TearDown() override {
        // With an error code, a failed removal does not throw, and the base TearDown still runs.
        std::error_code error;
        fs::remove_all(folder_, error);
        THostFixture::TearDown();
    }
    fs::path folder_;
};

TEST_F(PluginLoading, TheGoodModuleRunsAndEachBrokenOneIsReported) {
    std::ostringstream errors;
    std::vector<std::string> log;
    core_->Log().SetSink([&](const std::string& line) { log.push_back(line); });
    // The host may have hooks of its own, so only the difference is checked.
    const size_t hooksBefore = core_->Dispatcher().HookCount();
    {
        TVEMOPluginLoader loader(*core_, errors);
        EXPECT_EQ(loader.LoadFolder(folder_), 1u);
        EXPECT_EQ(loader.Names(), std::vector<std::string>{"Test plug-in"});
        EXPECT_EQ(core_->Dispatcher().HookCount(), hooksBefore + 1);
        EXPECT_TRUE(core_->IsCommandHandled(VEMO_MSG_CMD_SCHEDULER));
        loader.UnloadAll();
        EXPECT_EQ(loader.Count(), 0u);
    }
    EXPECT_EQ(core_->Dispatcher().HookCount(), hooksBefore);
    EXPECT_FALSE(core_->IsCommandHandled(VEMO_MSG_CMD_SCHEDULER));
    EXPECT_EQ(core_->RefCount(), 0u);
    // The sink writes to the local log by reference, so it must be gone before log is destroyed.
    core_->Log().SetSink(nullptr);

    const std::string text = errors.str();
    for (const char* expected :
         {"plug-in a_garbage.so skipped: cannot load",
          "plug-in c_broken1.so skipped: no VEMOPluginGetHeader export",
          "plug-in c_broken2.so skipped: VEMOPluginGetHeader failed with 0x8000FFFF",
          "plug-in c_broken3.so skipped: Initialize failed with 0x80004001"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin:\n" << text;
    EXPECT_EQ(text.find("readme"), std::string::npos);
    // Four modules fail with one line each; neither the text file nor the folder named like a
    // module adds a line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;
    EXPECT_NE(std::find(log.begin(), log.end(), "plugin loaded \"Test plug-in\" (b_good.so)"),
              log.end());
    EXPECT_EQ(log.back(), "plugin unloaded \"Test plug-in\"");
}

TEST_F(PluginLoading, AMissingFolderIsReported) {
    std::ostringstream errors;
    TVEMOPluginLoader loader(*core_, errors);
    EXPECT_EQ(loader.LoadFolder(folder_ / "none"), 0u);
    EXPECT_NE(errors.str().find("cannot list the plug-in folder"), std::string::npos);
}

} // namespace
