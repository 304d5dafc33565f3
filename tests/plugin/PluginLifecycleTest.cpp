// The plug-in object's start-up and shut-down against hosts that lack services, the task
// file it keeps, and the reports it sends.
#include "PluginFixture.h"

#include "actions/RadioCaptureActions.h"
#include "host/ApiWrappers.h"
#include "runtime/base/Localization.h"
#include "runtime/base/Notices.h"

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using PluginLifecycle = plugintest::PluginTest;

constexpr const char* kTwoTasks = R"(<?xml version="1.0"?>
<scheduler mode="%MODE%">
  <tasks>
    <task id="a" name="Alarm" enabled="true"><event type="0" value="2026-12-22T09:00:00.000"/></task>
    <task id="b" name="Later" enabled="true"><event type="0" value="2026-12-22T10:00:00.000"/></task>
  </tasks>
</scheduler>
)";

// Replaces the six characters of the placeholder, so TwoTasks("true") begins with <scheduler
// mode="true">. Both tasks are enabled in either mode, which the saving tests rely on.
std::string TwoTasks(const char* mode) {
    std::string text = kTwoTasks;
    text.replace(text.find("%MODE%"), 6, mode);
    return text;
}

} // namespace

TEST_F(PluginLifecycle, AnswersItsInfoAndCategories) {
    TVEMOSchedulerPlugin* plugin = MakePlugin();
    EXPECT_EQ(std::u16string(plugin->GetInfo(0)), u"Scheduler");
    EXPECT_NE(plugin->GetInfo(1), nullptr);
    EXPECT_EQ(std::u16string(plugin->GetInfo(2)),
              u"Schedule the tasks to control the app automatically");
    // Indexes past the last text and below zero both answer null, so a host may probe without
    // knowing the range.
    EXPECT_EQ(plugin->GetInfo(3), nullptr);
    EXPECT_EQ(plugin->GetInfo(-1), nullptr);
    EXPECT_EQ(plugin->GetCategories(), 1u);
    TComPtr<IVEMOMessageHook> hook;
    EXPECT_EQ(hook.QueryFrom(plugin_.Get()), VEMO_S_OK);
}

TEST_F(PluginLifecycle, StartsAndStopsInOrderLoadingAndSavingTheTaskFile) {
    WriteTaskFile(TwoTasks("false"));
    TComPtr<TFakeCore> core = MakeCore();
    TVEMOSchedulerPlugin* plugin = MakePlugin();
    ASSERT_EQ(plugin->Initialize(core.Get()), VEMO_S_OK);
    EXPECT_EQ(plugin->TaskFileName(), taskFile_);
    ASSERT_NE(plugin->Scheduler(), nullptr);
    EXPECT_EQ(plugin->Scheduler()->Tasks().Count(), 2u);
    // The plug-in's hook, then the localization's own for language changes.
    EXPECT_EQ(core->dispatcher->events, (std::vector<std::string>{"AddHook", "AddHook"}));
    EXPECT_EQ(core->dispatcher->registeredName, u"VEMO.Scheduler.MSG.NearestTask");
    EXPECT_EQ(core->dispatcher->sent_.back().message, VEMO_MSG_EVENT_CMD_STATE);
    // The event for command 11 is the last message of the start, sent when the plug-in is ready to
    // answer the host's question about it.
    EXPECT_EQ(core->dispatcher->sent_.back().param1, 11);
    EXPECT_NE(LangStore(), nullptr); // the host had installed no text source
    EXPECT_NE(TdmSchedulerDialogsData::Instance(), nullptr);

    // The load ends with one change, which rewrote the file in our own form.
    EXPECT_NE(ReadTaskFile().find("<task id=\"a\" name=\"Alarm\" enabled=\"true\">"),
              std::string::npos);

    // Once a second the nearest task goes to the host.
    clock_->AdvanceBy(1000);
    // Refers into the list of sent messages, so its values are checked before the clock moves on
    // and more are added.
    const TSentMessage& report = core->dispatcher->sent_.back();
    EXPECT_EQ(report.message, core->dispatcher->registeredNumber);
    EXPECT_TRUE(report.nearestHasTask);
    EXPECT_EQ(report.nearestName, u"Alarm");
    // The clock started at 08:00:00 and has moved one second, so 3600 - 1 = 3599 seconds remain
    // until 09:00.
    EXPECT_EQ(report.nearestSeconds, 3599);
    // The report follows a task renamed in place, as the editor does it.
    TSchedulerTask* alarm = plugin->Scheduler()->Tasks()[0];
    // The name changes on the task object itself, with no new task added, so a report that kept
    // its own copy of the old name would fail below.
    alarm->SetName("Wake up");
    alarm->SetEnabled(true);
    clock_->AdvanceBy(1000);
    EXPECT_EQ(core->dispatcher->sent_.back().nearestName, u"Wake up");

    // Emptied so that the count below covers the messages of Finalize alone.
    core->dispatcher->sent_.clear();
    // Finalize must undo all that Initialize set up: the scheduler, both hooks, the text store,
    // the dialogs' data and the API wrappers.
    ASSERT_EQ(plugin->Finalize(), VEMO_S_OK);
    EXPECT_EQ(plugin->Scheduler(), nullptr);
    EXPECT_EQ(core->dispatcher->HookCount(), 0u);
    EXPECT_EQ(LangStore(), nullptr);
    EXPECT_EQ(TdmSchedulerDialogsData::Instance(), nullptr);
    // Exactly two messages, in this order. The empty report comes first, so the host does not go
    // on showing a task that can no longer run.
    ASSERT_EQ(core->dispatcher->sent_.size(), 2u);
    EXPECT_FALSE(core->dispatcher->sent_[0].nearestHasTask); // the display is cleared
    EXPECT_EQ(core->dispatcher->sent_[1].message, VEMO_MSG_EVENT_CMD_STATE);
    EXPECT_FALSE(TVEMOAPIWrappers::IsInitialized());
    // The advanced view keeps each task's state.
    EXPECT_NE(ReadTaskFile().find("name=\"Later\" enabled=\"true\""), std::string::npos);
}

TEST_F(PluginLifecycle, TheSimpleViewIsSavedWithEveryTaskDisabled) {
    WriteTaskFile(TwoTasks("true"));
    TComPtr<TFakeCore> core = MakeCore();
    TVEMOSchedulerPlugin* plugin = MakePlugin();
    ASSERT_EQ(plugin->Initialize(core.Get()), VEMO_S_OK);
    EXPECT_TRUE(plugin->Scheduler()->Mode());
    plugin->Finalize();
    const std::string saved = ReadTaskFile();
    EXPECT_NE(saved.find("<scheduler mode=\"true\">"), std::string::npos);
    // Both tasks were enabled in the file that was loaded, so finding no enabled one shows that
    // the save wrote them as disabled. The tasks themselves are kept, as the next check shows for
    // "Later".
    EXPECT_EQ(saved.find("enabled=\"true\""), std::string::npos);
    EXPECT_NE(saved.find("name=\"Later\" enabled=\"false\""), std::string::npos);
}

TEST_F(PluginLifecycle, AHostWithoutAPlaylistManagerIsNotServed) {
    // Unreadable on purpose: a load attempt would leave a ".bad" copy behind, so its absence shows
    // that the host was refused before the file was touched.
    WriteTaskFile("not even xml");
    TComPtr<TFakeCore> core = MakeCore({.playlists = false});
    TVEMOSchedulerPlugin* plugin = MakePlugin();
    EXPECT_EQ(plugin->Initialize(core.Get()), VEMO_E_NOTIMPL);
    EXPECT_EQ(plugin->Scheduler(), nullptr);
    EXPECT_FALSE(TVEMOAPIWrappers::IsInitialized());
    // The refusal comes before any hook is added, so there is nothing to undo in the dispatcher.
    EXPECT_TRUE(core->dispatcher->events.empty());
    EXPECT_FALSE(fs::exists(taskFile_ + ".bad")); // the file was not even read
}

TEST_F(PluginLifecycle, WithoutADispatcherTheTasksStillRun) {
    WriteTaskFile(TwoTasks("false"));
    TComPtr<TFakeCore> core = MakeCore({.dispatcher = false});
    TVEMOSchedulerPlugin* plugin = MakePlugin();
    ASSERT_EQ(plugin->Initialize(core.Get()), VEMO_S_OK);
    EXPECT_EQ(plugin->Scheduler()->Tasks().Count(), 2u);
    // Moves from 08:00 to exactly 09:00, the alarm's due time. A task that runs once is disabled
    // when it has run, so its state is the proof, with no message needed.
    clock_->AdvanceBy(3600 * 1000);
    EXPECT_FALSE(plugin->Scheduler()->Tasks()[0]->Enabled()); // ran at 09:00
    EXPECT_TRUE(core->dispatcher->sent_.empty());
    EXPECT_EQ(plugin->Finalize(), VEMO_S_OK);
}

TEST_F(PluginLifecycle, AMissingProfileStopsStartUpAndUndoesIt) {
    TComPtr<TFakeCore> core = MakeCore({.profile = false});
    TVEMOSchedulerPlugin* plugin = MakePlugin();
    // The failure is reported on stderr, so the output is captured both to check it and to keep it
    // out of the test log.
    testing::internal::CaptureStderr();
    EXPECT_EQ(plugin->Initialize(core.Get()), VEMO_E_UNEXPECTED);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Profile path is not found"),
              std::string::npos);
    // These are things a completed start leaves in place. A failed one must leave none of them,
    // since the host has no reason to call Finalize after an error.
    EXPECT_EQ(plugin->Scheduler(), nullptr);
    EXPECT_EQ(core->dispatcher->HookCount(), 0u);
    EXPECT_EQ(LangStore(), nullptr);
    EXPECT_FALSE(TVEMOAPIWrappers::IsInitialized());
}

TEST_F(PluginLifecycle, AFileThatDidNotLoadWholeIsKeptAndStartUpGoesOn) {
    // Cut off in the middle of a tag, as a file that was only partly written would be.
    const std::string broken = "<scheduler mode=\"false\"><tasks><task id=\"a\"";
    WriteTaskFile(broken);
    TComPtr<TFakeCore> core = MakeCore();
    TVEMOSchedulerPlugin* plugin = MakePlugin();
    testing::internal::CaptureStderr();
    ASSERT_EQ(plugin->Initialize(core.Get()), VEMO_S_OK);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(".bad"), std::string::npos) << err;
    std::ifstream kept(taskFile_ + ".bad");
    // The copy must match byte for byte, so that the user can still recover tasks from it after
    // the plug-in has started with an empty list.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), broken);
    EXPECT_EQ(plugin->Scheduler()->Tasks().Count(), 0u);
    plugin->Finalize();
}

TEST_F(PluginLifecycle, MessagesOutsideTheScheduledOnesLeaveTheResultAlone) {
    TComPtr<TFakeCore> core = MakeCore();
    TVEMOSchedulerPlugin* plugin = MakePlugin();
    ASSERT_EQ(plugin->Initialize(core.Get()), VEMO_S_OK);
    for (uint32_t message : {1u, 0x2007u, 0x1234u}) {
        // 77 is a marker the plug-in has no reason to write. If it is still there after the call,
        // the handler left the result alone for other hooks or the host to set.
        HRESULT result = 77;
        plugin->HandleMessage(message, 0x1001, nullptr, &result);
        EXPECT_EQ(result, 77) << message;
    }
    plugin->Finalize();
}

TEST_F(PluginLifecycle, ATaskFileThatIsNotReadIsNeverWrittenOver) {
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a plain
    // read would hang the test in Initialize.
    ASSERT_EQ(mkfifo(taskFile_.c_str(), 0600), 0);
    std::vector<std::string> notices;
    // The sink holds a reference to the local list, so it has to be removed again before the test
    // returns.
    BRXSetNoticeSink([&](const TBRXNotice& notice) { notices.push_back(notice.key); });
    TComPtr<TFakeCore> core = MakeCore();
    TVEMOSchedulerPlugin* plugin = MakePlugin();
    ASSERT_EQ(plugin->Initialize(core.Get()), VEMO_S_OK); // does not wait for a writer
    TSchedulerTask* task = plugin->Scheduler()->Tasks().Add();
    task->Event().SetInterval(TBRXDateUtils::SecondsToTime(60));
    task->SetEnabled(true); // a change, which would save
    plugin->Finalize();
    BRXSetNoticeSink({});
    // A save that replaced the path by renaming would have turned the FIFO into a regular file. It
    // must still be one after both the change and the shut-down.
    EXPECT_TRUE(fs::is_fifo(taskFile_));
    EXPECT_FALSE(fs::exists(taskFile_ + ".bad"));
    // One notice for the whole run: the refusal is reported once and not again for each save that
    // is held back.
    EXPECT_EQ(notices, std::vector<std::string>{BRXNoticeKeys::TaskFileRefused});
}

TEST_F(PluginLifecycle, StartUpRemovesWhatKilledSavesLeftAndNothingElse) {
    WriteTaskFile(TwoTasks("false"));
    // A temporary name ends in ".tmp-" and six letters or digits, and it may belong to the task
    // file or to its ".bad" copy. Among the kept names, "notours" has seven characters, ".bad" is
    // no temporary, and the last belongs to another file in the same folder.
    const std::string stale[] = {taskFile_ + ".tmp-Ab3xY9", taskFile_ + ".bad.tmp-000000"};
    const std::string kept[] = {taskFile_ + ".tmp-notours", taskFile_ + ".bad",
                                (profile_ / "vemo-player.json.tmp-Ab3xY9").string()};
    for (const std::string& name : stale)
        std::ofstream(name) << "half a save";
    for (const std::string& name : kept)
        std::ofstream(name) << "someone's";
    TComPtr<TFakeCore> core = MakeCore();
    TVEMOSchedulerPlugin* plugin = MakePlugin();
    ASSERT_EQ(plugin->Initialize(core.Get()), VEMO_S_OK);
    for (const std::string& name : stale)
        EXPECT_FALSE(fs::exists(name)) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(name)) << name;
    // The clean-up must not disturb the load: the real task file is still read in full.
    EXPECT_EQ(plugin->Scheduler()->Tasks().Count(), 2u);
    plugin->Finalize();
}

TEST_F(PluginLifecycle, AFailingHostNeverSeesAnExceptionFromTheReleasedPluginOrItsHelpers) {
    WriteTaskFile(TwoTasks("false"));
    TComPtr<TFakeCore> core = MakeCore();
    TVEMOSchedulerPlugin* plugin = MakePlugin();
    ASSERT_EQ(plugin->Initialize(core.Get()), VEMO_S_OK);
    // Leaves a helper waiting for the next track, so a second object besides the plug-in has to
    // cope with the failing host.
    TSchedulerStartRadioCaptureHelper::Start();
    ASSERT_EQ(TSchedulerStartRadioCaptureHelper::PendingCount(), 1);
    core->dispatcher->failSends = core->dispatcher->failUnhooks = true;
    testing::internal::CaptureStderr();
    // The track the helper waits for: switching the capture on and unhooking both fail.
    EXPECT_NO_THROW(core->dispatcher->Dispatch(VEMO_MSG_EVENT_STREAM_START, 0));
    // The helper counts as finished although both of its calls failed. If it stayed pending, it
    // would try again on each later track.
    EXPECT_EQ(TSchedulerStartRadioCaptureHelper::PendingCount(), 0);
    // Released without Finalize: its destructor shuts down while every message fails.
    core->dispatcher->failUnhooks = false;
    core->dispatcher->DropHooks();
    // The destructor runs inside the capture, so its complaints end up in err. An exception
    // leaving a destructor would normally end the process, so failures there may only be logged.
    plugin_ = nullptr;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("the host failed to send"), std::string::npos) << err;
    EXPECT_NE(err.find("the host failed to unhook"), std::string::npos) << err;
    // Even with the messages failing, the shut-down has to run to its end and release the
    // wrappers.
    EXPECT_FALSE(TVEMOAPIWrappers::IsInitialized());
    core->dispatcher->failSends = false;
}
