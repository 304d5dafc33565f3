// The playback queue, the playback service with its queue extension, and the start-playback
// action, against the stand-in player's host objects.
#include "ActionsFixture.h"

#include "actions/HostPlaylists.h"
#include "actions/PlaybackActions.h"
#include "actions/PlaybackQueue.h"

#include <gmock/gmock.h>

using namespace actionstest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Runs start-playback actions as alarms: a test sets up what the user hears, adds an action, lets
// the scheduler's tick run it and moves the virtual clock over the track ends. The action builds a
// queue that closes with the remembered track, the playback service offers it to the host through
// a queue extension, and the run ends when that queue is used up, given up or replaced. Results
// are read from the host's log, the task's state and the service's static queue and ignore count.
// Playlists and files must exist before the task runs.
class PlaybackTest : public TActionsTest {
protected:
    // The user listens to track `index` (from 0) of a 600-second "Radio" playlist, 100 seconds
    // in (101 when RunTask has run the task a second later).
    void ListenToRadio(int tracks = 1, int index = 0) {
        radio_ = MakePlaylist("Radio", tracks, 600);
        core_->Player().Select(radio_->Item(index), -1);
        // The position counts: the remembered track must resume here, so a wrong or lost position
        // shows in the log.
        AdvanceSeconds(100);
    }
    // A start-playback action for playlist `name` with the return option and N tracks.
    TSchedulerStartPlaybackAction* ReturnAfter(const std::string& name, int32_t n) {
        // Goes into the fixture's task, which takes one start-playback action at a time; a caller
        // that loops has to clear the actions between rounds.
        auto* action = AddAction<TSchedulerStartPlaybackAction>();
        action->SetPuid(name);
        action->SetReturnToPrevious(true);
        action->SetReturnAfter(n);
        return action;
    }
    static std::vector<std::string> Titles(const TSchedulerPlaybackQueue& queue) {
        std::vector<std::string> titles;
        for (const TSchedulerPlaybackPair& pair : queue.Pairs()) {
            TComPtr<TVEMOPlaylistItem> own;
            own.QueryFrom(pair.track.Get());
            titles.push_back(own ? own->Title() : "?");
        }
        return titles;
    }
    // Includes starts from before the run unless the test clears log_ first.
    std::vector<std::string> Started() const { return LogLines("track started"); }
    // Fits tasks that run once, which are disabled after their run. A recurring task stays
    // enabled, so its test checks the two states separately.
    bool RunEnded() const { return !task_->Enabled() && !task_->IsRunning(); }
    // True only when the queue and the extension are both there. A false result alone does not
    // show that both are gone.
    bool ScheduledPlayback() const {
        return TSchedulerPlaybackService::ActiveQueue() != nullptr &&
               TSchedulerPlaybackService::IsExtensionRegistered();
    }

    TVEMOPlaylist* radio_ = nullptr;
};

TEST_F(PlaybackTest, QueueOfNTracksWrapsPastTheEndThenHoldsTheRememberedTrack) {
    // With three tracks, n = 5 and current index 2 the queue takes indexes 2, 0, 1, 2, 0 and then
    // the remembered Radio1. Starting from the beginning ignores the index: 0, 1. With n at zero
    // or below, only the remembered track is queued.
    struct Case {
        int32_t n;
        int32_t currentIndex;
        bool fromBeginning;
        std::vector<std::string> titles;
    } cases[] = {
        {5, 2, false, {"Alarm3", "Alarm1", "Alarm2", "Alarm3", "Alarm1", "Radio1"}},
        {2, 2, true, {"Alarm1", "Alarm2", "Radio1"}},
        {0, 1, false, {"Radio1"}},
        {-3, 1, false, {"Radio1"}},
    };
    ListenToRadio();
    TVEMOPlaylist* alarm = MakePlaylist("Alarm", 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        alarm->SetPlayingIndex(c.currentIndex);
        auto* action = ReturnAfter("Alarm", c.n);
        action->SetStartFromBeginning(c.fromBeginning);
        // Builds the queue without playing it, so the clock stands still and the remembered
        // position is 100 and not the 101 seen after RunTask.
        const auto queue = action->BuildQueue(alarm);
        EXPECT_THAT(Titles(*queue), ElementsAreArray(c.titles));
        EXPECT_FLOAT_EQ(queue->Pairs().back().position, 100.0f);
        // The queue's id is that of the playlist to go back to, not of the one being played.
        EXPECT_EQ(queue->PlaylistId(), "Radio");
        task_->Actions().Clear();
    }
}

TEST_F(PlaybackTest, ReturnOptionPlaysTheTracksThenGoesBackAndMovesThePlaylistOn) {
    ListenToRadio();
    TVEMOPlaylist* alarm = MakePlaylist("Alarm", 3);
    // The playlist's current index decides where the alarm begins, here Alarm3.
    alarm->SetPlayingIndex(2);
    ReturnAfter("Alarm", 5);
    log_.clear();
    RunTask();
    EXPECT_TRUE(task_->IsRunning());
    EXPECT_TRUE(ScheduledPlayback());
    // Five tracks of 60 seconds each; at the end of the fifth the queue has only the remembered
    // track left.
    AdvanceSeconds(5 * 60);
    EXPECT_THAT(Started(), ElementsAre("track started \"Alarm3\" (Alarm 3/3)",
                                       "track started \"Alarm1\" (Alarm 1/3)",
                                       "track started \"Alarm2\" (Alarm 2/3)",
                                       "track started \"Alarm3\" (Alarm 3/3)",
                                       "track started \"Alarm1\" (Alarm 1/3)",
                                       "track started \"Radio1\" (Radio 1/1) at 101.000"));
    EXPECT_TRUE(RunEnded());
    EXPECT_FALSE(ScheduledPlayback());
    // Asked separately, because ScheduledPlayback() is already false when just the queue is gone.
    EXPECT_FALSE(TSchedulerPlaybackService::IsExtensionRegistered());
    // The playlist moves on past what was played: start index 2 plus 5 tracks is 7, and 7 modulo 3
    // is 1.
    EXPECT_EQ(alarm->PlayingIndex(), 1) << "the last track played was the first one";
    EXPECT_EQ(TSchedulerPlaybackService::TrackEventIgnoreCount(), 0);
}

TEST_F(PlaybackTest, FinishWrapsTheCurrentIndexOfTheLastTrack) {
    ListenToRadio();
    TVEMOPlaylist* alarm = MakePlaylist("Alarm", 3);
    alarm->SetPlayingIndex(1);
    ReturnAfter("Alarm", 2);
    RunTask();
    AdvanceSeconds(2 * 60);
    ASSERT_TRUE(RunEnded());
    // Alarm2 and Alarm3 were played from index 1; 1 + 2 = 3 wraps to 0, so the next alarm begins
    // with Alarm1.
    EXPECT_EQ(alarm->PlayingIndex(), 0);
}

TEST_F(PlaybackTest, InvalidTracksAreSkipped) {
    ListenToRadio();
    TVEMOPlaylist* alarm = MakePlaylist("Alarm", 4);
    ReturnAfter("Alarm", 3);
    RunTask();
    ASSERT_EQ(Playing(), "Alarm1");
    // The higher index goes first, so that index 1 still means Alarm2 in the next line.
    alarm->Remove(2);
    alarm->Remove(1); // the next two queued tracks are gone
    log_.clear();
    AdvanceSeconds(60);
    // Alarm4 is still in the playlist but was never queued: skipped tracks are not replaced, and
    // the return simply comes sooner.
    EXPECT_THAT(Started(), ElementsAre("track started \"Radio1\" (Radio 1/1) at 101.000"));
    EXPECT_TRUE(RunEnded());
}

TEST_F(PlaybackTest, AGoneRememberedTrackGivesWayToItsPlaylistsCurrentTrack) {
    ListenToRadio(3, 1);
    MakePlaylist("Alarm", 2);
    ReturnAfter("Alarm", 1);
    RunTask();
    radio_->Remove(1); // the remembered Radio2; the current index stays on position 2
    log_.clear();
    AdvanceSeconds(60);
    // No position follows the title: the remembered 101 seconds belonged to the removed track, so
    // its substitute starts from the beginning.
    EXPECT_THAT(Started(), ElementsAre("track started \"Radio3\" (Radio 2/2)"));
    EXPECT_TRUE(RunEnded());
}

TEST_F(PlaybackTest, ARememberedPlaylistWithoutTracksEndsTheScheduledPlayback) {
    ListenToRadio(1);
    MakePlaylist("Alarm", 2);
    ReturnAfter("Alarm", 1);
    RunTask();
    // Removes the only track, so neither the remembered track nor a current track of its playlist
    // can be served when Alarm1 ends.
    radio_->Remove(0);
    AdvanceSeconds(60);
    EXPECT_TRUE(RunEnded());
    EXPECT_FALSE(ScheduledPlayback());
    EXPECT_EQ(Playing(), "Alarm2") << "the host's own order goes on";
}

TEST_F(PlaybackTest, AnEmptyPlaylistPlaysNothingAndLowersTheGate) {
    ListenToRadio();
    MakePlaylist("Empty", 0);
    ReturnAfter("Empty", 3);
    RunTask();
    EXPECT_TRUE(RunEnded());
    EXPECT_FALSE(ScheduledPlayback());
    // The user's track was never interrupted, because nothing in the empty playlist could take its
    // place.
    EXPECT_EQ(Playing(), "Radio1");
    EXPECT_EQ(TSchedulerPlaybackService::TrackEventIgnoreCount(), 0);
    // Calls the service directly with a queue to which no pair was added; it is refused as an
    // invalid argument.
    EXPECT_EQ(
        TSchedulerPlaybackService::PlayQueue(std::make_unique<TSchedulerPlaybackQueue>(nullptr)),
        VEMO_E_INVALIDARG);
}

TEST_F(PlaybackTest, UnknownPlaylistAnswersInvalidArgument) {
    auto* action = AddAction<TSchedulerStartPlaybackAction>();
    action->SetPuid("nowhere");
    RunTask();
    EXPECT_TRUE(RunEnded());
    // The prefix matches requests to both Player and Player2, so no kind of play request was sent.
    EXPECT_TRUE(LogLines("request Player").empty());
    EXPECT_EQ(TSchedulerPlaybackService::TrackEventIgnoreCount(), 0);
}

TEST_F(PlaybackTest, StartFromBeginningWithoutReturnPlaysTheFirstTrackOrElseThePlaylist) {
    // The current index points to Alarm3, so hearing Alarm1 below proves that the option overrides
    // it.
    MakePlaylist("Alarm", 3)->SetPlayingIndex(2);
    MakePlaylist("Empty", 0);
    auto* action = AddAction<TSchedulerStartPlaybackAction>();
    action->SetPuid("Alarm");
    action->SetStartFromBeginning(true);
    RunTask();
    EXPECT_EQ(Playing(), "Alarm1");
    EXPECT_TRUE(RunEnded()) << "no queue: nothing keeps the task running";

    // The same action runs a second time with a playlist that has no first track; RunTask can arm
    // the task again because the first run is over.
    action->SetPuid("Empty");
    RunTask();
    // The log still covers the first run, so this single line also shows that Alarm was started by
    // its track and not by a playlist request.
    EXPECT_THAT(LogLines("request Player2.PlayPlaylist"),
                ElementsAre("request Player2.PlayPlaylist \"Empty\""));
    EXPECT_EQ(TSchedulerPlaybackService::TrackEventIgnoreCount(), 0);
}

TEST_F(PlaybackTest, AFileReturnsToTheInterruptedTrackAtItsPosition) {
    ListenToRadio();
    DefineFile("alarm.mp3", 30);
    auto* action = AddAction<TSchedulerStartPlaybackAction>();
    action->SetFileName("alarm.mp3");
    action->SetPuid("Radio"); // ignored: the file wins
    action->SetOffset(5);
    log_.clear();
    RunTask();
    EXPECT_THAT(LogLines("request Player2.PlayFile"),
                ElementsAre("request Player2.PlayFile \"alarm.mp3\" at 5.000 flags 0x4"));
    EXPECT_TRUE(task_->IsRunning()) << "the selection of the file itself does not end it";
    // The file is 30 seconds long and starts at 5, so 25 seconds bring it exactly to its end. The
    // player then returns although the return option is not set, since a file continues playback
    // by default.
    AdvanceSeconds(25);
    EXPECT_THAT(Started(), ElementsAre("track started \"alarm\" (file) at 5.000",
                                       "track started \"Radio1\" (Radio 1/1) at 101.000"));
    EXPECT_TRUE(RunEnded());
    EXPECT_EQ(radio_->PlayingIndex(), 0) << "a file leaves the playlist alone";
}

TEST_F(PlaybackTest, AFileWithoutContinuationStopsThePlayerAndTheStopEndsTheRun) {
    ListenToRadio();
    DefineFile("alarm.mp3", 30);
    auto* action = AddAction<TSchedulerStartPlaybackAction>();
    action->SetFileName("alarm.mp3");
    action->SetContinuePlayback(false);
    RunTask();
    // Stops one second short of the file's end to show that the run lasts as long as the file; the
    // next second ends both.
    AdvanceSeconds(29);
    EXPECT_TRUE(task_->IsRunning());
    AdvanceSeconds(1);
    EXPECT_EQ(Playing(), "");
    EXPECT_TRUE(RunEnded());
}

TEST_F(PlaybackTest, AFileTheHostRefusesLeavesNothingRunning) {
    ListenToRadio();
    auto* action = AddAction<TSchedulerStartPlaybackAction>();
    // Not defined in the host's library, so the play request fails.
    action->SetFileName("missing.mp3");
    RunTask();
    EXPECT_TRUE(RunEnded());
    EXPECT_FALSE(ScheduledPlayback());
    EXPECT_EQ(TSchedulerPlaybackService::TrackEventIgnoreCount(), 0);
    // The interrupted track is 101 seconds in, so 500 more pass its end at 600 and make the host
    // look for a successor. A queue left behind would answer with Radio1 again.
    AdvanceSeconds(500);
    EXPECT_THAT(Started(), ElementsAre("track started \"Radio1\" (Radio 1/1)"))
        << "the interrupted track is not served again";
}

TEST_F(PlaybackTest, TheUsersOwnChoiceEndsTheScheduledPlayback) {
    ListenToRadio(2);
    MakePlaylist("Alarm", 3);
    ReturnAfter("Alarm", 3);
    RunTask();
    // A selection the service did not make itself counts as the user's choice and ends the run at
    // once.
    core_->Player().Select(radio_->Item(1), -1);
    EXPECT_TRUE(RunEnded());
    EXPECT_FALSE(ScheduledPlayback());
    // As long as one alarm track: a surviving queue would have its chance to interfere by now.
    AdvanceSeconds(60);
    EXPECT_EQ(Playing(), "Radio2");
}

TEST_F(PlaybackTest, PreviousDuringAScheduledPlaybackIsAnsweredWithAnEmptiedItem) {
    ListenToRadio();
    MakePlaylist("Alarm", 3);
    ReturnAfter("Alarm", 3);
    RunTask();
    AdvanceSeconds(60);
    ASSERT_EQ(Playing(), "Alarm2");
    EXPECT_EQ(core_->Player().Previous(VEMO_QUEUE_FLAG_USER), VEMO_S_OK);
    EXPECT_EQ(Playing(), "Alarm2");

    // Asks the queue directly to show why nothing changed above: the extension does decide, but
    // its item carries no track, so the host neither moves nor falls back on its own order.
    const TVEMOPlaybackQueue::TChoice choice =
        core_->Queue().ChoosePrevious(core_->Player().Current(), VEMO_QUEUE_FLAG_USER);
    EXPECT_TRUE(choice.decided);
    EXPECT_FALSE(
        PropertyAsObject<IVEMOPlaylistItem>(choice.item.Get(), VEMO_QUEUEITEM_PROPID_TRACK));
    EXPECT_TRUE(task_->IsRunning());
}

TEST_F(PlaybackTest, TheUsersStopCommandEndsTheRunSoTheTaskIsNotRunAgain) {
    ListenToRadio();
    MakePlaylist("Alarm", 3);
    ReturnAfter("Alarm", 3);
    task_->Event().SetWakeUp(true); // a missed moment would run the task late
    RunTask();
    core_->Dispatcher().Send(VEMO_MSG_CMD_STOP); // reaches the plug-in's own message hook
    EXPECT_FALSE(ScheduledPlayback());
    // The message has already dropped the queue; the stop of the player itself then ends the run.
    core_->Player().DoStop();
    EXPECT_TRUE(RunEnded());
    // Lets further ticks pass. With wake-up set, a run not counted as done would be caught up here
    // and start the alarm again.
    AdvanceSeconds(10);
    EXPECT_EQ(Playing(), "");
}

// The computer sleeps through the alarm's moment for days. The late run is a whole run: the
// file plays and the player goes back to the interrupted track, and the task waits for its
// next morning after the present, having run once.
TEST_F(PlaybackTest, AnAlarmRunLateAfterASleepGoesBackToTheInterruptedTrack) {
    ListenToRadio();
    DefineFile("alarm.mp3", 30);
    AddAction<TSchedulerStartPlaybackAction>()->SetFileName("alarm.mp3");
    // Sixty seconds ahead, so the moment lies in the future when the task is enabled and is then
    // slept through.
    const int64_t alarmMs = clock_->UtcNowMs() + 60'000;
    task_->Event().SetDateTime(TBRXDateUtils::UnixMsToLocalDateTime(alarmMs));
    task_->Event().SetWakeUp(true);
    task_->Recurrence().SetEnabled(true);
    task_->SetEnabled(true);
    log_.clear();
    const int64_t wokenMs = alarmMs + 3 * 86'400'000 + 2 * 3'600'000;
    // Stops one second short of waking, so that the next line's advance brings the tick. Radio1
    // gains only that second, which is why it resumes at 101 despite the days between.
    clock_->SetUtcMs(wokenMs - 1000); // asleep: no tick, no track moves on
    AdvanceSeconds(1);
    EXPECT_TRUE(task_->IsRunning());
    AdvanceSeconds(60);
    EXPECT_THAT(Started(), ElementsAre("track started \"alarm\" (file)",
                                       "track started \"Radio1\" (Radio 1/1) at 101.000"));
    // A recurring task stays enabled after a run, so RunEnded() would not fit here.
    EXPECT_TRUE(task_->Enabled());
    EXPECT_FALSE(task_->IsRunning());
    // Waking comes 3 days and 2 hours late, past the third day's alarm time, so the first one
    // still ahead is 4 days after the original.
    EXPECT_EQ(TBRXDateUtils::LocalDateTimeToUnixMs(task_->WorkData().Time()),
              alarmMs + 4 * 86'400'000);
}

TEST_F(PlaybackTest, APlaybackStartedWhileStoppedReturnsToTheActivePlaylistsTrack) {
    radio_ = MakePlaylist("Radio", 3, 600);
    // Nothing is playing that could be remembered, so the active playlist and its current index 1
    // supply the track to return to, without a position.
    core_->Playlists().SetActive(radio_);
    radio_->SetPlayingIndex(1);
    DefineFile("alarm.mp3", 30);
    AddAction<TSchedulerStartPlaybackAction>()->SetFileName("alarm.mp3");
    log_.clear();
    RunTask();
    AdvanceSeconds(30);
    EXPECT_THAT(Started(), ElementsAre("track started \"alarm\" (file)",
                                       "track started \"Radio2\" (Radio 2/3)"));
    EXPECT_TRUE(RunEnded());
}

TEST_F(PlaybackTest, AnotherPlayRequestTakesThePlayerOverAndEndsTheFirstRun) {
    ListenToRadio();
    MakePlaylist("Alarm", 3);
    ReturnAfter("Alarm", 3);
    RunTask();
    // A second task outside the scheduler. Its action has no return option, so it builds no queue
    // and the first task's queue must be gone afterwards.
    TSchedulerTask other(nullptr);
    auto* start = static_cast<TSchedulerStartPlaybackAction*>(
        other.Actions().Add(TSchedulerStartPlaybackAction::Class));
    start->SetPuid("Radio");
    other.Actions().Execute();
    EXPECT_TRUE(RunEnded());
    EXPECT_FALSE(ScheduledPlayback());
    EXPECT_EQ(Playing(), "Radio1");
}

TEST_F(PlaybackTest, DisablingTheTaskCancelsItsPlaybackQuietly) {
    ListenToRadio();
    MakePlaylist("Alarm", 3);
    ReturnAfter("Alarm", 3);
    RunTask();
    task_->SetEnabled(false);
    EXPECT_FALSE(ScheduledPlayback());
    // Exactly one withdrawal: cancelling takes the extension back once, and the player itself is
    // not stopped.
    EXPECT_THAT(LogLines("extension withdrawn"), ElementsAre("extension withdrawn PlaybackQueue"));
    AdvanceSeconds(60);
    EXPECT_EQ(Playing(), "Alarm2") << "the host's own order goes on";
}

TEST_F(PlaybackTest, AFailingQueueItemRequestDiscardsTheQueue) {
    ListenToRadio();
    TVEMOPlaylist* alarm = MakePlaylist("Alarm", 2);
    auto* action = ReturnAfter("Alarm", 1);
    // Built while Alarm1 and Radio1 still exist, so that the removals below turn its pairs invalid
    // after the fact.
    auto queue = action->BuildQueue(alarm);
    alarm->Remove(0);
    radio_->Remove(0); // nothing valid is left, and the remembered playlist has no track
    // Differs from the invalid argument given for an empty queue: this one has pairs, but none of
    // them can be served.
    EXPECT_EQ(TSchedulerPlaybackService::PlayQueue(std::move(queue)), VEMO_E_UNEXPECTED);
    EXPECT_FALSE(ScheduledPlayback());
}

} // namespace
