// The headless player's dialog commands against the real plug-in on the offscreen platform:
// lines that cannot act, answers that do not fit, and a script that ends or fails while a modal
// dialog is open, each named by its own line, with the plug-in unloaded cleanly after.
#include "tests/player/HeadlessFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Runs short scripts through the headless player with the real scheduler plug-in and compares the
// exit code, the errors and the log. Run takes the script text, and the test then reads errors_
// and log_. Once a line opens a modal dialog, the lines after it run inside that dialog, so a
// script can end or fail while it is still open.
class HeadlessDialogs : public headlesstest::THeadlessFixture {
protected:
    HeadlessDialogs() : THeadlessFixture(VEMO_TEST_SCHEDULER_DIR) {}
};

// The advanced view with one task, its card selected.
constexpr const char* kWithATask = "scheduler\n"
                                   "click btnAdd\n"
                                   "set edName \"Tea\"\n"
                                   "set dteDateTime 2025-01-06 10:00\n"
                                   "click btnOk\n"
                                   "select tTasks \"Tea\"\n";

} // namespace

TEST_F(HeadlessDialogs, ALineThatCannotActNamesItselfAndTheRunEndsCleanly) {
    const std::pair<std::string, std::string> cases[] = {
        {"click btnApply", "s.script:1: no dialog is open"},
        {"scheduler\nclick btnNothing", "s.script:2: no control is named btnNothing"},
        {"scheduler\nclick btnEdit", "s.script:2: the control btnEdit is disabled"},
        {"scheduler\nanswer yes", "s.script:2: no question or file dialog waits for an answer"},
        {"scheduler\nkey tTasks Bogus", "s.script:2: not a key: \"Bogus\""},
        {"scheduler\nselect tTasks \"Nope\"", "s.script:2: no card is titled \"Nope\""},
        {"scheduler\ndrop tTasks song.mp3",
         "s.script:2: the control tTasks takes no dropped files"},
        {"scheduler\ncheck btnClose maybe",
         "s.script:2: usage: check NAME on|off | check CARDVIEW CARD on|off"},
        // Inside modal dialogs and questions.
        {"scheduler\nclick btnAdd\nclick btnNothing", "s.script:3: no control is named btnNothing"},
        {"scheduler\nclick btnAdd\nset edName \"Tea\"",
         "s.script:3: the script ends while the dialog TVEMOSchedulerTaskEditorDialog \"Task\" is "
         "open"},
        {"scheduler\nclick btnAdd\nunload",
         "s.script:3: the plug-ins cannot unload while a modal dialog is open"},
        {std::string(kWithATask) + "click btnDelete\nclick btnClose",
         "s.script:8: a question or a file dialog waits for its answer"},
        {std::string(kWithATask) + "click btnDelete\nanswer ok",
         "s.script:8: the question is answered with yes/no or close"},
        {"scheduler\nclick btnSimpleView\nchoose tcMain 2\ncheck cbAlarm on\n"
         "click bePlayFileButton0\nanswer file nowhere.mp3",
         "s.script:6: no file nowhere.mp3 to choose"},
    };
    for (const auto& [script, error] : cases) {
        EXPECT_EQ(Run(script), kHeadlessScriptError) << script;
        // Takes the text from the last script error to the end, so the expected message must also
        // be the final thing written.
        EXPECT_EQ(errors_.str().substr(errors_.str().rfind("s.script:")), error + "\n") << script;
        // The plug-in has to be unloaded after a failure too, even one inside a modal dialog.
        EXPECT_NE(log_.str().find("plugin unloaded \"Scheduler\""), std::string::npos) << script;
    }
}

TEST_F(HeadlessDialogs, TheSchedulerCommandNeedsAPluginThatHandlesIt) {
    // Set before Run, so that the player finds no plug-in there and the scheduler command has
    // nobody to handle it.
    options_.pluginFolder = fs::current_path() / "no-plugins-here";
    EXPECT_EQ(Run("scheduler"), kHeadlessScriptError);
    EXPECT_NE(errors_.str().find("s.script:1: no plug-in handles the scheduler command"),
              std::string::npos)
        << errors_.str();
}

TEST_F(HeadlessDialogs, AModalDialogRunsTheLinesThatFollowUntilItCloses) {
    // After the 6 lines of kWithATask, btnDelete opens a question. The answer has to come from the
    // next line while that click is still being handled, and `close` then ends the scheduler
    // dialog.
    ASSERT_EQ(Run(std::string(kWithATask) + "click btnDelete\nanswer yes\nclose"), kHeadlessOk)
        << errors_.str();
    const std::string log = log_.str();
    // Only the order matters: other log lines may stand between these.
    const char* expected[] = {
        "user click btnAdd",
        "dialog opened TVEMOSchedulerTaskEditorDialog \"Task\"",
        "user set edName \"Tea\"",
        "user click btnOk",
        "dialog closed TVEMOSchedulerTaskEditorDialog \"Task\"",
        "question \"Scheduler\": \"Delete the selected tasks?\" (yes/no)",
        "user answer yes",
        "dialog closed TVEMOSchedulerTasksDialog \"Scheduler\"",
    };
    size_t at = 0;
    for (const char* line : expected) {
        // Each search starts at the previous match, so an entry that appears only earlier in the
        // log is not found.
        at = log.find(line, at);
        // Stops the test at the first missing line, since npos would be no use as the next
        // starting point.
        ASSERT_NE(at, std::string::npos) << line << " in order in\n" << log;
    }
}
