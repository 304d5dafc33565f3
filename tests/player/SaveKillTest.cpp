// The real headless player killed at random points while its plug-in rewrites the task file
// every virtual second, and started again on the file each kill leaves: the file is always
// whole, and the next start removes what the killed saves left behind.
#include "runtime/base/Xml.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kTasks = 60;

// k seconds as the shortest text of a fraction of a day that reads back the same.
std::string DayFraction(int seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", seconds / 86400.0);
    return text;
}

// Task k runs every minute at second k, so that some task runs, and the file is saved, every
// second.
std::string EverySecondTasks() {
    std::string xml = "<?xml version=\"1.0\"?>\n<scheduler mode=\"false\"><tasks>\n";
    for (int k = 0; k < kTasks; ++k) {
        std::string second = std::to_string(k);
        if (k < 10)
            second.insert(second.begin(), '0');
        xml += "<task id=\"t" + second + "\" name=\"Second " + second +
               "\" enabled=\"true\"><event type=\"0\" value=\"2026-01-05T00:00:" + second +
               ".000\"/><recurrenceThroughoutDay enabled=\"true\" mode=\"1\" startTime=\"" +
               DayFraction(k) + "\" finishTime=\"" + DayFraction(k) +
               "\" value=\"1\"/><recurrence type=\"0\" every=\"1\" enabled=\"true\"/><actions>"
               "<action class=\"TSchedulerChangeVolumeAction\" volume=\"50\" time=\"0\"/>"
               "</actions></task>\n";
    }
    return xml + "</tasks></scheduler>\n";
}

class TProfile {
public:
    TProfile() {
        std::string pattern = (fs::temp_directory_path() / "vemo-kill-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~TProfile() {
        std::error_code error;
        fs::remove_all(path_, error);
    }
    const fs::path& Path() const { return path_; }
    fs::path TaskFile() const { return path_ / "vemo_scheduler.xml"; }

    // What the saves name their temporary files: "<file>.tmp-XXXXXX".
    std::set<std::string> Temporaries() const {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(path_))
            if (entry.path().filename().string().find(".tmp-") != std::string::npos)
                names.insert(entry.path().filename().string());
        return names;
    }

    // What tells one version of the task file from the next: a save replaces the file by
    // another, or at least writes it.
    std::tuple<ino_t, int64_t, int64_t, off_t> TaskFileVersion() const {
        struct stat status {};
        if (stat(TaskFile().c_str(), &status) != 0)
            return {};
        return {status.st_ino, status.st_mtim.tv_sec, status.st_mtim.tv_nsec, status.st_size};
    }

private:
    fs::path path_;
};

// The player on the profile, running `script`, with its output in `output`; killed when it
// goes out of scope still running.
class TPlayer {
public:
    TPlayer(const TProfile& profile, const fs::path& script, const fs::path& output) {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        std::vector<std::string> words{VEMO_TEST_PLAYER, "--headless",
                                       "--script",       script.string(),
                                       "--profile",      profile.Path().string(),
                                       "--plugins",      VEMO_TEST_SCHEDULER_PLUGIN_DIR};
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&files);
    }
    ~TPlayer() {
        if (pid_ > 0 && !ended_)
            Kill();
    }
    TPlayer(const TPlayer&) = delete;
    TPlayer& operator=(const TPlayer&) = delete;

    bool Started() const { return pid_ > 0; }
    // Whether it has ended by itself; its status is then Status().
    bool Ended() {
        if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_)
            ended_ = true;
        return ended_;
    }
    void Kill() {
        ::kill(pid_, SIGKILL);
        Wait();
    }
    int Wait() {
        if (!ended_ && waitpid(pid_, &status_, 0) == pid_)
            ended_ = true;
        return status_;
    }
    int Status() const { return status_; }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whole: it parses, and every task is in it.
::testing::AssertionResult Whole(const fs::path& file) {
    TBRXXMLDocument document;
    const TBRXXMLLoadResult read = document.LoadFromFile(file.string());
    if (read.status != TBRXXMLLoadResult::Status::Ok)
        return ::testing::AssertionFailure() << "it does not read: " << read.description;
    const size_t tasks = document.FindNode("scheduler").FindNode("tasks").Count();
    if (tasks != kTasks)
        return ::testing::AssertionFailure() << "it holds " << tasks << " tasks";
    return ::testing::AssertionSuccess();
}

TEST(PlayerKilledWhileSaving, TheTaskFileStaysWholeAndTheNextStartRemovesTheTemporaries) {
    setenv("TZ", "UTC", 1);
    TProfile profile;
    std::ofstream(profile.TaskFile()) << EverySecondTasks();
    const fs::path forever = profile.Path() / "forever.script",
                   brief = profile.Path() / "brief.script", output = profile.Path() / "player.log";
    std::ofstream(forever) << "clock 2026-01-05 00:00\nadvance 1000d\n";
    std::ofstream(brief) << "clock 2026-01-05 00:00\nadvance 3s\n";

    // The kill falls anywhere from the first save on; what is checked holds wherever it falls.
    std::mt19937 random(20260105);
    std::uniform_int_distribution<int> delayUs(0, 20'000);
    constexpr int kKills = 20;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const std::set<std::string> left = profile.Temporaries();
        const auto before = profile.TaskFileVersion();
        TPlayer player(profile, forever, output);
        ASSERT_TRUE(player.Started());
        // The first save of this run comes after the plug-in's start-up has removed what the
        // killed saves left. (The deadline only keeps a broken player from hanging the test.)
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (profile.TaskFileVersion() == before && !player.Ended() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(player.Ended())
            << "the player ended before saving, with status " << player.Status() << ":\n"
            << ReadText(output);
        ASSERT_NE(profile.TaskFileVersion(), before) << "the player did not save";
        for (const std::string& name : left)
            EXPECT_FALSE(fs::exists(profile.Path() / name)) << name << " is still there";
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        player.Kill();
        ASSERT_TRUE(Whole(profile.TaskFile()));
        // At most the one save under way was cut off.
        EXPECT_LE(profile.Temporaries().size(), 1u);
    }

    TPlayer player(profile, brief, output);
    ASSERT_TRUE(player.Started());
    const int status = player.Wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadText(output);
    EXPECT_TRUE(Whole(profile.TaskFile()));
    EXPECT_EQ(profile.Temporaries(), std::set<std::string>{});
}

} // namespace
