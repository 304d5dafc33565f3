// TSchedulerEvent, the trigger of a task, and TSchedulerEventKind.
#pragma once

#include "core/SchedulerPersistent.h"
#include "runtime/base/DateUtils.h"

#include <cstdint>

// Stored as an integer. Values outside the named ones are kept as they are (a task with such
// an event cannot be enabled); integers that do not fit the byte load as 255.
enum class TSchedulerEventKind : uint8_t {
    OnTime = 0,          // at DateTime, repeated by the task's recurrence rules
    OnEndOfInterval = 1, // when Interval has elapsed since the task was enabled
    OnEndOfTrack = 2,    // when Count tracks have finished since the task was enabled
    OnEndOfQueue = 3,    // when the host reports the end of the playback queue
    OnEndOfPlaylist = 4, // when the host reports the end of the playlist
};

// 5 minutes, the initial value of elapsed-time fields in the editors.
TDateTime DefaultInterval();

// Stores and validates the trigger; the task turns it into a concrete next run. Every setter
// also switches Kind to its own kind and signals Changed only when it stores something new.
class TSchedulerEvent : public TSchedulerPersistent {
public:
    const char* ClassName() const override { return "TSchedulerEvent"; }

    TSchedulerEventKind Kind() const { return kind_; }
    TDateTime DateTime() const { return dateTime_; }
    TDateTime Interval() const { return interval_; }
    int32_t Count() const { return count_; }
    bool WakeUp() const { return wakeUp_; }

    // Kept from 0 to the calendar's end (NaN becomes 0). Nothing happens when the value is the
    // same to the millisecond and Kind is OnTime; otherwise LastActionTime is cleared too.
    void SetDateTime(TDateTime value);
    // At least one second, at most the calendar's span (NaN becomes one second). Nothing
    // happens when it is the same to the millisecond and Kind is OnEndOfInterval.
    void SetInterval(TDateTime value);
    // At least 1.
    void SetCount(int32_t value);
    void SetKind(TSchedulerEventKind kind);
    void SetWakeUp(bool value);

    // Plain fields: writing them signals nothing. LastActionTime is the occurrence last run or
    // scheduled: the task writes it when it arms an occurrence and when one runs.
    bool WaitForTrackToFinish() const { return waitForTrackToFinish_; }
    void SetWaitForTrackToFinish(bool value) { waitForTrackToFinish_ = value; }
    TDateTime LastActionTime() const { return lastActionTime_; }
    void SetLastActionTime(TDateTime value) { lastActionTime_ = value; }

    // Back to an OnTime event at 0 with every option off; signals Changed always.
    void Reset();
    // The later of LastActionTime and DateTime; a LastActionTime that is not a number is
    // passed over.
    TDateTime ReferenceTime() const;

    // Attributes "type", then by kind "value", "lastActionTime", "wttf", "wakeUp". Loading
    // goes through the setters; an unknown kind reads and writes only "type".
    void DataLoad(TBRXXMLNode node) override;
    void DataSave(TBRXXMLNode node) const override;

private:
    // The small fields together: a task is loaded into fresh memory, so its size counts.
    TDateTime dateTime_ = 0;
    TDateTime interval_ = 0;
    TDateTime lastActionTime_ = 0;
    int32_t count_ = 0;
    TSchedulerEventKind kind_ = TSchedulerEventKind::OnTime;
    bool waitForTrackToFinish_ = false;
    bool wakeUp_ = false;
};
