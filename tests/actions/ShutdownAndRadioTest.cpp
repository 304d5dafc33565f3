// The power and close actions' requests, and the radio-capture actions with the helper that
// waits for the new track.
#include "ActionsFixture.h"

#include "actions/PlaybackActions.h"
#include "actions/RadioCaptureActions.h"
#include "actions/ShutdownActions.h"

#include <gmock/gmock.h>

using namespace actionstest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Checks what the power, close and radio-capture actions send to the host. Whole tasks are
// executed directly, without the scheduler, because these actions depend on what else shares their
// task: close app merges into a power request, and capture waits when an action that brings a new
// track is present. Waiting is done by helper objects that each hold a message hook and a time
// limit, so the tests compare the pending count and the host's hook count with those of the
// started plug-in.
class ShutdownAndRadioTest : public TActionsTest {};

TEST_F(ShutdownAndRadioTest, ATaskSendsOneShutdownRequestWithTheCloseFlagAdded) {
    // Close app contributes 0x10 and the power action its own value: shutdown 0x02 with close
    // gives 0x12, hibernate 0x01 gives 0x11. Close app is listed last in one row and first in the
    // next, because the order must not matter.
    struct Case {
        std::vector<const TSchedulerActionClass*> actions;
        std::vector<int32_t> requests;
    } cases[] = {
        {{&TSchedulerShutdownAction::Class, &TSchedulerCloseAppAction::Class}, {0x12}},
        {{&TSchedulerCloseAppAction::Class, &TSchedulerHibernateAction::Class}, {0x11}},
        {{&TSchedulerCloseAppAction::Class}, {0x10}},
        {{&TSchedulerSleepAction::Class}, {0x03}},
        {{&TSchedulerHibernateAction::Class}, {0x01}},
    };
    for (const Case& c : cases) {
        TSchedulerTask task(nullptr);
        for (const TSchedulerActionClass* actionClass : c.actions)
            task.Actions().Add(*actionClass);
        // The host keeps the requests of all rows, so only those added after this count belong to
        // the present one.
        const size_t before = core_->Shutdown().Requests().size();
        task.Actions().Execute();
        const std::vector<int32_t> sent(core_->Shutdown().Requests().begin() + before,
                                        core_->Shutdown().Requests().end());
        EXPECT_THAT(sent, ElementsAreArray(c.requests)) << c.actions.front()->name;
    }
}

TEST_F(ShutdownAndRadioTest, CaptureAloneSwitchesAtOnceAndStopSwitchesOff) {
    AddAction<TSchedulerStartRadioCaptureAction>();
    task_->Actions().Execute();
    EXPECT_TRUE(core_->RadioCapture());
    EXPECT_EQ(TSchedulerStartRadioCaptureHelper::PendingCount(), 0);
    // Asking for the state that is already set still answers true.
    EXPECT_TRUE(SetRadioCapture(true));

    // A separate task, because start and stop capture refuse to share one.
    TSchedulerTask stop(nullptr);
    stop.Actions().Add(TSchedulerStopRadioCaptureAction::Class);
    stop.Actions().Execute();
    EXPECT_FALSE(core_->RadioCapture());
}

TEST_F(ShutdownAndRadioTest, CaptureWithPlaybackWaitsForTheNewTrackToStart) {
    MakePlaylist("Radio", 2, 600);
    AddAction<TSchedulerStartRadioCaptureAction>(); // listed first: it must still wait
    AddAction<TSchedulerStartPlaybackAction>()->SetPuid("Radio");
    log_.clear();
    task_->Actions().Execute();
    // The whole log is compared, since the order is the point: the capture message may only follow
    // the start of the track. Otherwise the track that was playing before would be captured.
    EXPECT_THAT(log_, ElementsAre("request Player2.PlayPlaylist \"Radio\"", "state playing",
                                  "track started \"Radio1\" (Radio 1/2)",
                                  "request SendMessage 0x101D 1 with data", "radio capture on"));
    EXPECT_EQ(TSchedulerStartRadioCaptureHelper::PendingCount(), 0);
    EXPECT_EQ(core_->Dispatcher().HookCount(), pluginHooks_) << "only the plug-in's are left";
}

TEST_F(ShutdownAndRadioTest, ATrackThatStartsAfterThirtySecondsGetsNoCapture) {
    MakePlaylist("Radio", 2, 600);
    AddAction<TSchedulerNextTrackAction>(); // nothing plays: nothing to skip to
    AddAction<TSchedulerStartRadioCaptureAction>();
    task_->Actions().Execute();
    // Next track announces a new track that never comes, so the helper is left waiting.
    EXPECT_EQ(TSchedulerStartRadioCaptureHelper::PendingCount(), 1);
    // The two advances, 29,900 and 100 milliseconds, meet the limit of 30 seconds exactly and show
    // that the helper does not give up early.
    AdvanceSeconds(29.9);
    EXPECT_EQ(TSchedulerStartRadioCaptureHelper::PendingCount(), 1);
    AdvanceSeconds(0.1);
    EXPECT_EQ(TSchedulerStartRadioCaptureHelper::PendingCount(), 0);
    // The late track does start, but the helper and its hook are gone, so capture stays off.
    core_->Player().Select(core_->Playlists().FindByName("Radio")->Item(0), -1);
    EXPECT_FALSE(core_->RadioCapture());
    EXPECT_EQ(core_->Dispatcher().HookCount(), pluginHooks_);
}

TEST_F(ShutdownAndRadioTest, EachWaitingHelperCountsOnceAndEndAllUnhooksThem) {
    AddAction<TSchedulerNextTrackAction>();
    AddAction<TSchedulerStartRadioCaptureAction>();
    task_->Actions().Execute();
    // A second run does not reuse the first helper: each adds one to the pending count and one
    // hook.
    task_->Actions().Execute();
    EXPECT_EQ(TSchedulerStartRadioCaptureHelper::PendingCount(), 2);
    EXPECT_EQ(core_->Dispatcher().HookCount(), pluginHooks_ + 2);
    TSchedulerStartRadioCaptureHelper::EndAll();
    EXPECT_EQ(TSchedulerStartRadioCaptureHelper::PendingCount(), 0);
    EXPECT_EQ(core_->Dispatcher().HookCount(), pluginHooks_);
    AdvanceSeconds(60); // their timers went with them
    EXPECT_FALSE(core_->RadioCapture());
}

TEST_F(ShutdownAndRadioTest, AHelperFreedByTheHostCountsItselfOut) {
    AddAction<TSchedulerNextTrackAction>();
    AddAction<TSchedulerStartRadioCaptureAction>();
    task_->Actions().Execute();
    ASSERT_EQ(TSchedulerStartRadioCaptureHelper::PendingCount(), 1);
    // The host drops the plug-in's own hooks together with the helper's one. Nothing calls
    // EndAll() here, so the helper has to lower the count itself when it is freed.
    EXPECT_EQ(core_->Dispatcher().ReleasePluginHooks(), pluginHooks_ + 1);
    EXPECT_EQ(TSchedulerStartRadioCaptureHelper::PendingCount(), 0);
    // Passes the 30-second limit, the moment at which a timer left over from the freed helper
    // would fire.
    AdvanceSeconds(60);
}

} // namespace
