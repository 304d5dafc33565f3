// TSchedulerTask, one scheduled job, and TSchedulerTaskWorkData, what it waits for right now.
#pragma once

#include "core/SchedulerAction.h"
#include "core/SchedulerEvent.h"
#include "core/SchedulerPersistent.h"
#include "core/SchedulerRecurrence.h"
#include "runtime/base/WakeUpTimer.h"

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

class TScheduler;
class TSchedulerTask;

// The scheduler's agenda of the tasks waiting for a moment, by the moment's local
// milliseconds and the task's place in list order (see TSchedulerTasks).
using TSchedulerAgenda = std::map<std::pair<int64_t, uint64_t>, TSchedulerTask*>;

// The run-time state of a task; never stored and without OnChanged. Each Wait operation first
// releases the wake-up timer and clears WithinDay; none touches AnchorTime.
class TSchedulerTaskWorkData : public TSchedulerPersistent {
public:
    TSchedulerTaskWorkData() = default;
    ~TSchedulerTaskWorkData() override; // releases the timer
    const char* ClassName() const override { return "TSchedulerTaskWorkData"; }

    // What is waited for: OnTime (the moment Time), OnEndOfTrack (Counter more finished
    // tracks), OnEndOfQueue or OnEndOfPlaylist. An interval is waited for as a moment.
    TSchedulerEventKind Kind() const { return kind_; }
    TDateTime Time() const { return time_; }
    int32_t Counter() const { return counter_; }
    void SetCounter(int32_t value) { counter_ = value; }
    // The last run that counts as an occurrence; 0 when none since the task was enabled.
    TDateTime AnchorTime() const { return anchorTime_; }
    void SetAnchorTime(TDateTime value) { anchorTime_ = value; }
    // The waiting state was armed by the repetition within the day.
    bool WithinDay() const { return withinDay_; }
    void SetWithinDay(bool value) { withinDay_ = value; }
    // A wake-up moment is armed.
    bool HasTimer() const { return timer_ && timer_->Armed(); }

    // Waits for `moment`; with `wakeUp` also arms a wake-up moment that resumes the computer
    // then (not for a moment that is not a finite number).
    void WaitForTime(bool wakeUp, TDateTime moment);
    void WaitForTracks(int32_t count);
    // `kind` must be OnEndOfQueue or OnEndOfPlaylist; anything else raises EInvalidArgument.
    void WaitForEvent(TSchedulerEventKind kind);
    // Cancels the wake-up moment, if any.
    void ReleaseTimer();

private:
    std::unique_ptr<TBRXWakeUpTimer> timer_;
    TDateTime time_ = 0;
    TDateTime anchorTime_ = 0;
    int32_t counter_ = 0;
    TSchedulerEventKind kind_ = TSchedulerEventKind::OnTime;
    bool withinDay_ = false;
};

// A task is disabled (Enabled false), waiting (enabled, no action running) or running
// (enabled, an action still at work: every trigger skips it until ActionsFinished). A task
// that has run with nothing to repeat is disabled, never deleted.
//
// A recurrence rule that has no next date (an unknown kind, or the calendar's end) is treated
// as repeating nothing: the task is not armed from it and stays disabled once its moment has
// passed.
class TSchedulerTask : public TSchedulerPersistent {
public:
    // `scheduler` is not owned and may be null (a task edited outside any list).
    explicit TSchedulerTask(TScheduler* scheduler);
    // Cancels running actions and takes the task out of its scheduler's list (without freeing
    // it twice), so freeing a task removes it.
    ~TSchedulerTask() override;
    const char* ClassName() const override { return "TSchedulerTask"; }

    TScheduler* Scheduler() const { return scheduler_; }
    TSchedulerEvent& Event() { return event_; }
    const TSchedulerEvent& Event() const { return event_; }
    TSchedulerRecurrence& Recurrence() { return recurrence_; }
    const TSchedulerRecurrence& Recurrence() const { return recurrence_; }
    TSchedulerRecurrenceThroughoutDay& RecurrenceThroughoutDay() {
        return recurrenceThroughoutDay_;
    }
    const TSchedulerRecurrenceThroughoutDay& RecurrenceThroughoutDay() const {
        return recurrenceThroughoutDay_;
    }
    TSchedulerActions& Actions() { return actions_; }
    const TSchedulerActions& Actions() const { return actions_; }
    TSchedulerTaskWorkData& WorkData() { return workData_; }
    const TSchedulerTaskWorkData& WorkData() const { return workData_; }

    bool Enabled() const { return enabled_; }
    const std::string& Name() const { return name_; }
    // A new task gets a fresh GUID text with braces (38 characters). Writing it signals nothing.
    const std::string& ID() const { return id_; }
    void SetID(std::string id) { id_ = std::move(id); }

    // Any action reports running.
    bool IsRunning() const { return actions_.IsRunning(); }
    bool IsActive() const { return enabled_ && !IsRunning(); }

    // Nothing when unchanged. True arms the task from the present (it may stay disabled when
    // nothing is left to wait for); false cancels running actions (an armed wake-up timer
    // stays armed). Either way a change is signalled that does not disable the task.
    void SetEnabled(bool value);
    // Stores a different name and calls Changed, which disables the task.
    void SetName(std::string_view name);
    // Disables the task, then signals the change: every effective edit of the name, the event
    // or a rule (they report here) disables the task until it is enabled again.
    void Changed() override;
    // The task list does not save a task that answers true.
    virtual bool IsExcludedFromSaving() const { return false; }

    // Once a tick: an active task waiting for a moment runs when it is due (up to 5 seconds
    // late) and lets its actions Tick while it is not yet. A moment missed by more runs late,
    // as a whole run, when the event allows waking the computer, and is skipped otherwise
    // (with a RunSkipped notice); either way the task then re-arms for its next run after the
    // present moment, so a long sleep costs one run, not one per missed occurrence.
    void CheckTime(TDateTime now);
    // An active task counting finished tracks counts one down and runs at 0.
    void NotifyTrackFinished();
    // Also while disabled: with exactly one counted track left the actions hear that the last
    // counted track has begun.
    void NotifyTrackStarted();
    void NotifyEndOfQueue();
    void NotifyEndOfPlaylist();
    // Called by an action whose work outlasted Execute once it has ended: finishes the run at
    // the present moment.
    void ActionsFinished();

    // Attributes "id", "name", "enabled"; children "event", "recurrenceThroughoutDay",
    // "recurrence", "actions" (a missing child loads defaults). Loading happens in one update
    // and ends with SetEnabled, so an enabled task is armed afresh. When a part raises (an
    // incompatible action) the task stays partly loaded and disabled.
    void DataLoad(TBRXXMLNode node) override;
    void DataSave(TBRXXMLNode node) const override;

protected:
    // Arms the task from `now` by its event kind; an unknown kind leaves it disabled. Tells
    // the actions when it ended enabled, also when an exception leaves it.
    void Start(TDateTime now);
    // Runs the actions for the occurrence `moment` unless one is still running; a time-based
    // event that waits for the track to finish switches to counting one track instead while
    // the scheduler reports a track playing. A run later than the due tolerance counts as
    // made at `now`.
    void Execute(bool byEvent, TDateTime moment, TDateTime now);
    void ExecuteNow();
    // Once no action runs: disables the task and re-arms it from the run made at `moment`.
    void AfterExecute(TDateTime moment, TDateTime now);
    // Records a run as an occurrence, except for repetitions inside a day's window.
    void UpdateLastActionTime(TDateTime moment);
    // For a disabled task with no action running: the repetition within the day after the run
    // at `moment`, else the next occurrence, never at or before `now`; tells the actions when
    // armed and signals a change.
    void Reschedule(TDateTime moment, TDateTime now);
    void ScheduleWithinDay(TDateTime moment, TDateTime now);
    void ScheduleNextOccurrence(TDateTime moment, TDateTime now);
    // The actions' Scheduled, then NotifyTrackStarted (a count of 1 reaches them at once).
    void NotifyScheduled();
    void StopRunningActions();

private:
    // For the list's loading: no ID of its own, the file gives it.
    TSchedulerTask(TScheduler* scheduler, std::string id);
    // DataLoad. Loading the task file at `fileLoadedAt` also raises a RunSkipped notice for a
    // task stored waiting for a moment that has passed since.
    void Load(TBRXXMLNode node, const TDateTime* fileLoadedAt);
    // SetEnabled(true) at `now`.
    void Enable(TDateTime now);
    void StartOnTime(TDateTime now);
    // Goes on inside the window of an occurrence day that holds `now`: at the next step of
    // that day's series, or counting tracks. False when no such window holds it.
    bool ResumeWindow(int64_t nowMs);
    // Waits for the occurrence `moment` and records it as the one scheduled.
    void ArmOccurrence(TDateTime moment);
    // The recurrence's next date after `from` into `next`; false when the rule has none.
    bool NextOccurrence(TDateTime from, TDateTime& next);
    // Walks the occurrences from the last one (then the recurrence's dates) while `before`
    // holds, and answers the first for which it does not; false when the series ends first.
    // A walk over the same series resumes where the last one stopped.
    template <class Before> bool WalkOccurrences(Before before, TDateTime& found);
    // The first occurrence day (its midnight in local milliseconds) not before `dayMs`.
    bool FirstOccurrenceDay(int64_t dayMs, int64_t& found);
    // The occurrence day whose within-day window holds `momentMs`.
    bool WindowDayOf(int64_t momentMs, int64_t& dayMs);
    // The next occurrence after `afterMs`: the window's start on an occurrence day with a
    // within-day rule, else the recurrence's next moment.
    bool NextOccurrenceAfter(int64_t afterMs, TDateTime& next);
    // The OnChanged of the event and of both rules.
    void PartChanged(TSchedulerPersistent*) { Changed(); }
    // Tells the scheduler's agenda what the task waits for now.
    void SyncAgenda();
    void NotifyRunSkipped(TDateTime moment) const;

    // Hot fields of the tick first; sub-objects in reverse order of their destruction. The
    // flags lie together: a task is loaded into fresh memory, so its size counts.
    bool enabled_ = false;
    // In its scheduler's list: set and cleared by the list, so that freeing the whole list
    // does not search it once per task.
    bool listed_ = false;
    // What the list's agenda holds of the task.
    bool inAgendaMoments_ = false;
    bool inAgendaTicking_ = false;
    TSchedulerEvent event_;
    TSchedulerActions actions_;
    TSchedulerTaskWorkData workData_;
    TSchedulerRecurrence recurrence_;
    TSchedulerRecurrenceThroughoutDay recurrenceThroughoutDay_;
    TScheduler* scheduler_;
    // The task's place in list order, and its entry in the list's agenda.
    uint64_t order_ = 0;
    TSchedulerAgenda::iterator agendaEntry_;
    // Where the last walk over the occurrences stopped, and from which reference.
    TDateTime walkReference_ = std::numeric_limits<double>::quiet_NaN();
    TDateTime walkMoment_ = 0;
    std::string name_;
    std::string id_;

    friend class TSchedulerTasks;
    friend class TSchedulerActions;
};
