// TVEMOScheduler: the scheduler bound to the host (view flag, track events, nearest task).
#pragma once

#include "core/Scheduler.h"

#include <cstdint>
#include <string>

// The nearest task as reported to the host once a second. It holds no copy of the name, so
// that finding it costs the same however long the name is.
struct TVEMONearestTask {
    const TSchedulerTask* task = nullptr; // null: no task to report
    int32_t counting = 0;                 // N for a task still counting N tracks, else 0
    int64_t seconds = 0;

    // The task's name, with " (N)" while it counts; empty without a task.
    std::string Name() const;
};

class TVEMOScheduler : public TScheduler {
public:
    const char* ClassName() const override { return "TVEMOScheduler"; }

    // True: the simple view; false (a new scheduler): the advanced view.
    bool Mode() const { return mode_; }
    // A different value deletes every task; signals nothing by itself.
    void SetMode(bool mode);

    // A current track with a known, positive length is playing (or paused).
    bool IsTrackPlaying() override;
    // Length minus position of the current track, to the nearest second (halves to even);
    // false when the player cannot tell.
    bool RemainingTrackTime(TDateTime& remaining);

    // Host message 0x2003: the gate is released once, then the tasks hear of it.
    void OnTrackStarted();
    // Host message 0x2005 with its flags, unless the gate suppresses it: flag 4 suppresses the
    // following ends until the next start; the track-counting tasks count, then flag 1 ends
    // the queue and flag 2 the playlist, all inside one update.
    void OnTrackFinished(int32_t flags);

    // The running task (distance 0), else the enabled task due soonest (ties keep the earlier
    // one; nothing beyond 65535 days counts), else the first enabled task with 0, else none.
    TVEMONearestTask FindNearestTask(TDateTime now);
    // The local time before which FindNearestTask keeps answering the task `task` with the
    // count `counting` (only its seconds change), or `now` when it may answer another at the
    // next tick.
    TDateTime NearestTaskSteadyUntil(TDateTime now, const TSchedulerTask* task, int32_t counting);

    // "mode" on the root ("true" when missing), then the tasks.
    void DataLoad(TBRXXMLNode node) override;
    void DataSave(TBRXXMLNode node) const override;

private:
    // The current track plays on, so its time left runs.
    bool TrackTimeRuns();

    bool mode_ = false;
};
