// The host-bound scheduler: the view flag, the track-event gate and the nearest-task choice.
#include "host/VEMOScheduler.h"
#include "FakeHost.h"
#include "actions/PlaybackService.h"
#include "host/ApiWrappers.h"
#include "runtime/base/VirtualClock.h"

#include <gtest/gtest.h>

namespace {

// Runs the scheduler against the fake host with a virtual clock set to 8:00 on one fixed day, so
// that distances to tasks come out exact. The fixture attaches the core before it creates the
// scheduler and takes them down in the opposite order. Track events pass a suppression counter in
// TSchedulerPlaybackService that is shared by all schedulers, so each test begins by draining it.
TDateTime At(int h, int m = 0, int s = 0) {
    return TBRXDateUtils::EncodeDateTime({2026, 12, 22, h, m, s, 0});
}

class VEMOSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before tzset, which reads it; local times then do not depend on the machine.
        setenv("TZ", "UTC", 1);
        tzset();
        clock_ = &InstallVirtualClock();
        clock_->SetLocalTime(At(8));
        core_ = MakeFake<TFakeCore>();
        TVEMOAPIWrappers::Initialize(core_.Get());
        scheduler_ = std::make_unique<TVEMOScheduler>();
        // The counter is reached through static calls and outlives a scheduler, so a track end
        // left suppressed by one test would swallow events in the next.
        while (TSchedulerPlaybackService::TrackEventIgnoreCount() > 0)
            TSchedulerPlaybackService::ReleaseTrackEvents();
    }
    void TearDown() override {
        // Destroyed while the wrappers are still initialized.
        scheduler_.reset();
        TVEMOAPIWrappers::Finalize();
    }

    // Adds a task for one moment and enables it last, when its event is complete. The scheduler's
    // list owns the task; the pointer is for the test's use.
    TSchedulerTask* AddTimed(const char* name, TDateTime moment) {
        TSchedulerTask* task = scheduler_->Tasks().Add();
        task->SetName(name);
        task->Event().SetDateTime(moment);
        task->SetEnabled(true);
        return task;
    }
    TSchedulerTask* AddCounting(const char* name, int count) {
        TSchedulerTask* task = scheduler_->Tasks().Add();
        task->SetName(name);
        // Setting a count is enough to make the task wait for that many finished tracks; no kind
        // is set here.
        task->Event().SetCount(count);
        task->SetEnabled(true);
        return task;
    }

    TBRXVirtualClock* clock_ = nullptr;
    TComPtr<TFakeCore> core_;
    std::unique_ptr<TVEMOScheduler> scheduler_;
};

} // namespace

TEST_F(VEMOSchedulerTest, ModeDefaultsAndSwitchingDeletesTasks) {
    EXPECT_FALSE(scheduler_->Mode());
    scheduler_->LoadFromString(R"(<scheduler><tasks><task id="a"/></tasks></scheduler>)");
    EXPECT_TRUE(scheduler_->Mode()); // no "mode": the simple view
    // The mode is already true, so nothing changes and the task stays. Only the real switch to
    // false below deletes it.
    scheduler_->SetMode(true);
    EXPECT_EQ(scheduler_->Tasks().Count(), 1u);
    scheduler_->SetMode(false);
    EXPECT_EQ(scheduler_->Tasks().Count(), 0u);
    EXPECT_NE(scheduler_->SaveToString().find("<scheduler mode=\"false\">"), std::string::npos);
    scheduler_->LoadFromString(R"(<scheduler mode="false"/>)");
    EXPECT_FALSE(scheduler_->Mode());
}

TEST_F(VEMOSchedulerTest, TrackEventsCountThroughTheGate) {
    // Needs 2 tracks: the first end brings the counter to 1, the repeat is dropped, and the next
    // end after a track start completes the count and disables the task.
    TSchedulerTask* counting = AddCounting("tracks", 2);
    TSchedulerTask* queue = scheduler_->Tasks().Add();
    queue->Event().SetKind(TSchedulerEventKind::OnEndOfQueue);
    queue->SetEnabled(true);
    TSchedulerTask* playlist = scheduler_->Tasks().Add();
    playlist->Event().SetKind(TSchedulerEventKind::OnEndOfPlaylist);
    playlist->SetEnabled(true);

    scheduler_->OnTrackFinished(4); // counts, then suppresses the repeats
    EXPECT_EQ(counting->WorkData().Counter(), 1);
    scheduler_->OnTrackFinished(3); // a repeat of the same end: dropped
    EXPECT_EQ(counting->WorkData().Counter(), 1);
    // The first end counted the track but did not end the queue.
    EXPECT_TRUE(queue->Enabled());
    scheduler_->OnTrackStarted(); // lifts the suppression
    EXPECT_EQ(TSchedulerPlaybackService::TrackEventIgnoreCount(), 0);
    scheduler_->OnTrackFinished(3); // counts down the last track, then ends queue and playlist
    EXPECT_FALSE(counting->Enabled());
    EXPECT_FALSE(queue->Enabled());
    EXPECT_FALSE(playlist->Enabled());

    bool inside = false;
    // The callback runs at once, and the in-track-finished mark holds only while it runs.
    TSchedulerPlaybackService::RunUnlessSuppressed(
        [&] { inside = TSchedulerPlaybackService::IsInTrackFinished(); });
    EXPECT_TRUE(inside);
    EXPECT_FALSE(TSchedulerPlaybackService::IsInTrackFinished());
    TSchedulerPlaybackService::ReleaseTrackEvents(); // never below 0
    EXPECT_EQ(TSchedulerPlaybackService::TrackEventIgnoreCount(), 0);
}

// One track-finished event counts the tracks, then ends the queue, then the playlist, whatever
// the tasks' order in the list, and costs one change (one save of the task file).
TEST_F(VEMOSchedulerTest, ATrackFinishedCountsThenEndsQueueThenPlaylistInOneChange) {
    struct TRecordingScheduler : TVEMOScheduler {
        // Records the name instead of running the task, so the test sees the order alone.
        void DoTaskRun(TSchedulerTask& task) override { runs.push_back(task.Name()); }
        std::vector<std::string> runs;
    } scheduler;
    struct TChanges : ISchedulerListener {
        void NotifyChanged() override { ++count; }
        void NotifyTime(TDateTime) override {}
        int count = 0;
    } changes;
    // Added in the reverse of the expected order, with the track counter last: running by list
    // position would give playlist, queue, tracks.
    for (const auto& [name, kind] : {std::pair{"playlist", TSchedulerEventKind::OnEndOfPlaylist},
                                     std::pair{"queue", TSchedulerEventKind::OnEndOfQueue}}) {
        TSchedulerTask* task = scheduler.Tasks().Add();
        task->SetName(name);
        task->Event().SetKind(kind);
        task->SetEnabled(true);
    }
    TSchedulerTask* tracks = scheduler.Tasks().Add();
    tracks->SetName("tracks");
    tracks->Event().SetCount(1);
    tracks->SetEnabled(true);
    // Added after the setup, so that creating the tasks is not counted.
    scheduler.Listeners().Add(&changes);
    scheduler.OnTrackFinished(3);
    EXPECT_EQ(scheduler.runs, (std::vector<std::string>{"tracks", "queue", "playlist"}));
    EXPECT_EQ(changes.count, 1);
    scheduler.OnTrackStarted();
    // A track start by itself changes no task, so nothing more is announced.
    EXPECT_EQ(changes.count, 1);
    // `changes` is destroyed before `scheduler`, which must not keep a pointer to it.
    scheduler.Listeners().Remove(&changes);
}

TEST_F(VEMOSchedulerTest, IsTrackPlayingNeedsAKnownLength) {
    EXPECT_FALSE(scheduler_->IsTrackPlaying());
    core_->player->playing = true;
    EXPECT_FALSE(scheduler_->IsTrackPlaying()); // a stream: length 0
    core_->player->duration = 200;
    // Leaves 200 - 59.5 = 140.5 seconds.
    core_->player->position = 59.5;
    EXPECT_TRUE(scheduler_->IsTrackPlaying());
    TDateTime remaining = 0;
    ASSERT_TRUE(scheduler_->RemainingTrackTime(remaining));
    EXPECT_EQ(TBRXDateUtils::DateTimeToSeconds(remaining), 140); // 140.5 to the even neighbour
}

TEST_F(VEMOSchedulerTest, NearestTaskIsTheSoonestWithTiesToTheEarlier) {
    // With no tasks the result holds a null task.
    EXPECT_EQ(scheduler_->FindNearestTask(Now()).task, nullptr);
    AddTimed("later", At(9));
    TSchedulerTask* soon = AddTimed("soon", At(8, 30));
    // Same moment as "soon" but added later, so it must lose the tie.
    AddTimed("tie", At(8, 30));
    TVEMONearestTask nearest = scheduler_->FindNearestTask(Now());
    EXPECT_EQ(nearest.task, soon);
    EXPECT_EQ(nearest.Name(), "soon");
    // From 8:00 to 8:30 is 30 * 60 seconds.
    EXPECT_EQ(nearest.seconds, 1800);
}

TEST_F(VEMOSchedulerTest, TrackCountsAndFarTasksAreReportedWithZero) {
    // A TDateTime counts days, so the sum lies 70000 days ahead.
    TSchedulerTask* far = AddTimed("far", At(8) + 70000); // beyond 65535 days: not by distance
    TSchedulerTask* three = AddCounting("three", 3);
    TVEMONearestTask nearest = scheduler_->FindNearestTask(Now());
    // No task has a usable distance, so the choice falls to list order, and `far` was added before
    // `three`.
    EXPECT_EQ(nearest.task, far); // the first enabled task
    EXPECT_EQ(nearest.seconds, 0);
    far->SetEnabled(false);
    nearest = scheduler_->FindNearestTask(Now());
    EXPECT_EQ(nearest.task, three);
    // While more than one track is left, the number stands in brackets after the name.
    EXPECT_EQ(nearest.Name(), "three (3)");
    EXPECT_EQ(nearest.seconds, 0);

    // With one track left the distance is what remains of the current track.
    scheduler_->OnTrackFinished(0);
    // Both calls count, since an end with 0 does not suppress the next one: 3 - 2 leaves 1 track.
    scheduler_->OnTrackFinished(0);
    core_->player->playing = true;
    core_->player->duration = 180;
    core_->player->position = 60;
    nearest = scheduler_->FindNearestTask(Now());
    EXPECT_EQ(nearest.Name(), "three");
    // 180 - 60 seconds of the current track. The name has lost its bracket, as one track is left.
    EXPECT_EQ(nearest.seconds, 120);
}
