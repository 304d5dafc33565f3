// TSchedulerRecurrence (repetition over days) and TSchedulerRecurrenceThroughoutDay (within a day).
#pragma once

#include "core/SchedulerPersistent.h"
#include "runtime/base/DateUtils.h"

#include <cstdint>

// Stored as an integer; other values are kept and give no next date.
enum class TSchedulerRecurrenceKind : uint8_t { Daily = 0, Weekly = 1, Monthly = 2, Yearly = 3 };

// Stored as an integer; other values are kept and repeat nothing within the day.
enum class TSchedulerThroughoutDayMode : uint8_t { Tracks = 0, Minutes = 1 };

// Every N days, weeks (optionally on chosen week days), months or years.
class TSchedulerRecurrence : public TSchedulerPersistent {
public:
    const char* ClassName() const override { return "TSchedulerRecurrence"; }

    bool Enabled() const { return enabled_; }
    int32_t Every() const { return every_; }
    TSchedulerRecurrenceKind EveryKind() const { return everyKind_; }
    TWeekDays WeekDays() const { return weekDays_; }

    // Each signals Changed when the value differs.
    void SetEnabled(bool value);
    void SetEveryKind(TSchedulerRecurrenceKind kind);
    void SetWeekDays(TWeekDays days);
    // Stores at least 1 and signals Changed always, also for the same value.
    void SetEvery(int32_t value);

    // The day of month that monthly and yearly steps return to; 0 lets NextDate take it from
    // the date it is given. A plain field, kept within 0..31; writing it signals nothing.
    int32_t DayOfMonth() const { return dayOfMonth_; }
    void SetDayOfMonth(int32_t value);

    // The next date after `moment`, at its time of day:
    // - Daily: Every days later.
    // - Weekly without days: Every weeks later. With days: the next chosen day later in the
    //   same week (the week starts on Monday); when none is left, the first chosen day of the
    //   week Every weeks after this one.
    // - Monthly, Yearly: Every months or years later on DayOfMonth, taking the month's last
    //   day when the month is shorter (month-end clamping: 31 January gives 28 or 29
    //   February, then 31 March again; 29 February gives 28 February in common years).
    // Fills DayOfMonth from `moment` when it is 0. Results stop at the calendar's end
    // (9999-12-31), so a huge Every cannot overflow. Answers 0 (no date) for an unknown kind
    // and for a moment that is not a finite number.
    TDateTime NextDate(TDateTime moment);

    // Attributes "type", "every", "dayOfmonth" (stored directly), "weekDays", "enabled".
    void DataLoad(TBRXXMLNode node) override;
    void DataSave(TBRXXMLNode node) const override;

private:
    TDateTime NextChosenWeekDay(TDateTime moment) const;

    int32_t dayOfMonth_ = 0;
    bool enabled_ = false;
    int32_t every_ = 1;
    TSchedulerRecurrenceKind everyKind_ = TSchedulerRecurrenceKind::Daily;
    TWeekDays weekDays_;
};

// The window of one day in local milliseconds since 1899-12-30 00:00. Its finish is inside
// it, except for a whole-day window, whose finish is the start of the next day's window.
struct TSchedulerDayWindow {
    int64_t start;
    int64_t finish;
    bool finishInside;
    bool Contains(int64_t moment) const {
        return start <= moment && (finishInside ? moment <= finish : moment < finish);
    }
};

// Again every N minutes or after every N finished tracks, inside a window of the day.
class TSchedulerRecurrenceThroughoutDay : public TSchedulerPersistent {
public:
    const char* ClassName() const override { return "TSchedulerRecurrenceThroughoutDay"; }

    bool Enabled() const { return enabled_; }
    // Only the time of day of both is used; a value that is not finite counts as midnight.
    TDateTime StartTime() const { return startTime_; }
    TDateTime FinishTime() const { return finishTime_; }
    // 0 until set or loaded, at least 1 afterwards.
    int32_t Value() const { return value_; }
    TSchedulerThroughoutDayMode Mode() const { return mode_; }

    // Each signals Changed when the value differs.
    void SetEnabled(bool value);
    void SetMode(TSchedulerThroughoutDayMode mode);
    // Compared as numbers, without rounding; a value that is not a number always differs.
    void SetStartTime(TDateTime value);
    void SetFinishTime(TDateTime value);
    // Stores at least 1.
    void SetValue(int32_t value);

    // The times of day of StartTime and FinishTime in whole milliseconds, [0, 86400000).
    int64_t StartMs() const;
    int64_t FinishMs() const;
    // Start and finish fall on the same millisecond of the day: the window covers 24 hours.
    bool IsWholeDay() const { return StartMs() == FinishMs(); }
    // The window of the day that begins at midnight `dayMs` (local milliseconds), with start S
    // and finish F: S < F gives [d+S, d+F]; S = F gives [d+S, d+S+24h), which ends where the
    // next day's window starts; S > F (over midnight) gives [d+S, d+24h+F].
    TSchedulerDayWindow WindowOn(int64_t dayMs) const;

    // Attributes "enabled", "mode", "startTime", "finishTime" (plain numbers of days), "value".
    void DataLoad(TBRXXMLNode node) override;
    void DataSave(TBRXXMLNode node) const override;

private:
    TDateTime finishTime_ = 0;
    TDateTime startTime_ = 0;
    int32_t value_ = 0;
    bool enabled_ = false;
    TSchedulerThroughoutDayMode mode_ = TSchedulerThroughoutDayMode::Tracks;
};
