// One copy of the player per profile: the second copy does not start, and a copy that died
// leaves the profile free.
#include "player/ProfileLock.h"
#include "player/HeadlessRunner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Takes the lock of a temporary profile folder and checks that another Acquire throws
// EVEMOProfileInUse, first inside one process and then between a parent and its forked child. The
// returned pointer is kept in a local variable so that the profile stays taken while the other
// copy tries.
class ProfileLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        profile_ = fs::temp_directory_path() / ("vemo-lock-" + std::to_string(getpid()));
        fs::create_directories(profile_);
    }
    void TearDown() override { fs::remove_all(profile_); }
    fs::path profile_;
};

TEST_F(ProfileLockTest, ASecondHeadlessCopyOnAProfileInUseSaysSoAndDoesNotRun) {
    const std::unique_ptr<TVEMOProfileLock> first = TVEMOProfileLock::Acquire(profile_);
    EXPECT_THROW(TVEMOProfileLock::Acquire(profile_), EVEMOProfileInUse);

    TVEMOHeadlessOptions options;
    options.profile = profile_;
    options.languageFolder = VEMO_TEST_LANG_DIR;
    options.pluginFolder = fs::path(VEMO_TEST_PLUGIN).parent_path();
    std::ostringstream log, errors;
    EXPECT_EQ(RunHeadlessText("message \"VEMO.TestPlugin.Command\" 0 \"write notes.txt\"\n",
                              "s.script", fs::current_path(), options, log, errors),
              kHeadlessSetupError);
    EXPECT_NE(errors.str().find("is in use by another copy of vemo-player"), std::string::npos)
        << errors.str();
    EXPECT_EQ(log.str(), "") << "no plug-in was loaded";
    EXPECT_FALSE(fs::exists(profile_ / "notes.txt"));
}

TEST_F(ProfileLockTest, ACopyThatWasKilledLeavesTheProfileFree) {
    // The child sends a byte through this pipe once it has the lock. Without that signal the
    // parent could call Acquire first and get the lock itself.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::unique_ptr<TVEMOProfileLock> lock = TVEMOProfileLock::Acquire(profile_);
        const char held = 1;
        static_cast<void>(write(ready[1], &held, 1));
        pause();
        // Should pause return, this ends the child without running the rest of the parent's test
        // code.
        _exit(0);
    }
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    close(ready[1]);
    EXPECT_THROW(TVEMOProfileLock::Acquire(profile_), EVEMOProfileInUse);
    kill(child, SIGKILL);
    // Waiting makes sure the child is really gone before the profile is tried again.
    waitpid(child, nullptr, 0);
    // The file outlives its owner, so its mere presence must not count as a profile in use.
    EXPECT_TRUE(fs::exists(profile_ / TVEMOProfileLock::kFileName));
    EXPECT_NO_THROW(TVEMOProfileLock::Acquire(profile_));
}

} // namespace
