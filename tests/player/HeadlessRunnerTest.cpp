// The headless runner's handling of scripts that are wrong, and of the profile.
#include "tests/player/HeadlessFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs short scripts from text through the fixture's Run and compares the returned status with the
// error text or the log. It covers scripts that must stop with an error at a given line, a profile
// folder the test supplies, and a plug-in folder that is absent. Options have to be set before
// Run, which hands them to the runner. Each Run also clears both streams, so results must be read
// before the next one.
class HeadlessRunner : public headlesstest::THeadlessFixture {
protected:
    // The build setting names the plug-in itself, while the fixture wants the folder that holds
    // it.
    HeadlessRunner() : THeadlessFixture(fs::path(VEMO_TEST_PLUGIN).parent_path()) {}
};

TEST_F(HeadlessRunner, AnErrorNamesItsLineAndStops) {
    std::string tooLong; // 25 × 2^32 days do not fit in 64 bits of milliseconds
    // One piece is about 3.71e17 ms. 24 of them make 8.91e18, which still fits in signed 64 bits
    // (9.22e18), and the 25th brings the sum to 9.28e18.
    for (int i = 0; i < 25; ++i)
        tooLong += "4294967295d";
    // Two track numbers are picked for 32-bit wrapping: both -4294967295 and 4294967297 would
    // become 1, a track that exists, so a runner that cut them short would play it instead of
    // refusing.
    const std::pair<std::string, std::string> cases[] = {
        {"bogus", "s.script:1: unknown command \"bogus\""},
        {"# comment\n\nplaylist \"P\"\ntrack a.mp3 x:1", "s.script:4: not a length: \"x:1\""},
        {"track a.mp3 10", "s.script:1: a track belongs to the playlist above it; there is none"},
        {"play \"Nope\" 1", "s.script:1: no playlist named \"Nope\""},
        {"note \"open", "s.script:1: the quoted text is not closed"},
        {"advance 5x", "s.script:1: not a duration: \"5x\" (like 90s, 1h30m, 500ms)"},
        {"clock 2025-01-06 09:00\nadvance to 2025-01-06 08:00",
         "s.script:2: the moment has passed already"},
        {"load\nload", "s.script:2: the plug-ins are loaded already"},
        {"play\ntimezone UTC", "s.script:1: there is no playlist to play"},
        {"file a.mp3 10\nplay file b.mp3", "s.script:2: playing the file failed with 0x80070057"},
        {"language xx", "s.script:1: cannot read the language file"},
        // Sums past 64 bits of milliseconds, and moments past the calendar.
        {"note a\nadvance " + tooLong, "s.script:2: the duration \"" + tooLong + "\" is too long"},
        {"advance 4294967295d", "s.script:1: the clock cannot go past the year 9999"},
        // Track numbers count from 1 up to the playlist's last.
        {"playlist \"P\"\ntrack a.mp3 10\nplay \"P\" -4294967295",
         "s.script:3: \"P\" has no track"},
        {"playlist \"P\"\ntrack a.mp3 10\nplay \"P\" 0", "s.script:3: \"P\" has no track 0"},
        {"playlist \"P\"\ntrack a.mp3 10\nremove \"P\" 2", "s.script:3: \"P\" has no track 2"},
        {"playlist \"P\"\ntrack a.mp3 10\nenqueue \"P\" 4294967297",
         "s.script:3: \"P\" has no track"},
        // Profile files are plain names inside the profile.
        {"profile put s.script as ../x", "s.script:1: not a plain file name of the profile"},
        {"profile put s.script as /tmp/x", "s.script:1: not a plain file name of the profile"},
        {"profile put s.script as ..", "s.script:1: not a plain file name of the profile"},
        {"profile show /etc/passwd", "s.script:1: not a plain file name of the profile"},
        {"profile show ../x", "s.script:1: not a plain file name of the profile"},
        {"profile show .", "s.script:1: not a plain file name of the profile"},
    };
    for (const auto& [script, error] : cases) {
        // All cases share the same checks, so the trace is what tells which script failed.
        SCOPED_TRACE(script);
        EXPECT_EQ(Run(script), kHeadlessScriptError);
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test and an expected text may leave out the end of the message.
        EXPECT_EQ(errors_.str().rfind(error, 0), 0u) << errors_.str();
    }
}

TEST_F(HeadlessRunner, AGivenProfileIsUsedAsItIsAndWritesInItAreLogged) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path profile =
        fs::temp_directory_path() / ("vemo-headless-" + std::to_string(::getpid()));
    options_.profile = profile;
    EXPECT_EQ(Run("message \"VEMO.TestPlugin.Command\" 0 \"write notes.txt\"\n"
                  "profile show notes.txt\n"),
              kHeadlessOk)
        << errors_.str();
    // Checked after Run has returned: a profile the caller gives must outlive the run.
    EXPECT_TRUE(fs::exists(profile / "notes.txt"));
    const std::string log = log_.str();
    EXPECT_NE(log.find("2025-01-06T09:00:00.000 profile wrote notes.txt\n"), std::string::npos)
        << log;
    // Lines of a shown file are logged with "| " in front.
    EXPECT_NE(log.find("| written by the test plug-in\n"), std::string::npos) << log;
    // The checks above do not end the test when they fail, so the folder is removed either way.
    fs::remove_all(profile);
}

TEST_F(HeadlessRunner, APlugInFolderThatDoesNotExistIsANotice) {
    // Replaces the folder SetUp stored, and so must come before Run.
    options_.pluginFolder = "/nonexistent/plugins";
    EXPECT_EQ(Run("load\n"), kHeadlessOk) << errors_.str();
    // The whole log is compared, so the notice must be its only line.
    EXPECT_EQ(log_.str(), "2025-01-06T09:00:00.000 notice PluginFolderMissing: The plug-in folder "
                          "/nonexistent/plugins does not exist; no plug-in is loaded.\n");
}

} // namespace
