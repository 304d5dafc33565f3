// TSchedulerStrs: the short texts that describe a task's rules and its next run.
#pragma once

#include "core/SchedulerEvent.h"
#include "core/SchedulerRecurrence.h"
#include "runtime/base/DateUtils.h"

#include <QString>

#include <cstdint>

class TSchedulerTaskWorkData;

// Every word comes from the localization: section "Scheduler" (keys "Every", "Days", "Weeks",
// "Months", "Years", "Tracks", "Minutes", "WeekDays", "WeekDaysShort", "Running") and the
// event-kind names of the task editor's list, "SchedulerTaskEditorDialog.cbEventKind" with
// keys "i[0]" to "i[4]". Multi-part values are picked by the rules below; counts are written
// in plain decimal, times in the user's locale. Call on the user-interface thread.
class TSchedulerStrs {
public:
    TSchedulerStrs() = delete;

    // The part of a plural unit word for `count` (its absolute value m):
    // 0 for 1; 1 for 2-4 and above 20 for numbers ending in 2-4; 3 above 20 for numbers
    // ending in 1; 2 for everything else (0, 5-20, ...). Numbers above 100 whose last two
    // digits are 11-19 take 2, as the teens themselves do (111 days, not 111 day).
    static int GetPluralForm(int32_t count);
    // The part of "Every" for `count` with a unit of `unitForm` (0: days, months, years,
    // tracks; 1: weeks, minutes): the unit form for 1; for numbers above 20 ending in 1 (teens
    // aside) the unit form, or 3 with form 0; 2 otherwise.
    static QString GetEveryText(int32_t count, int32_t unitForm);
    // The plural part of the unit word of a recurrence kind or a throughout-day mode; empty
    // for a kind or mode without a unit.
    static QString GetRecurrenceUnitText(TSchedulerRecurrenceKind kind, int32_t count);
    static QString GetThroughoutDayUnitText(TSchedulerThroughoutDayMode mode, int32_t count);
    // The full or short name of week day `day` (1 to 7, Monday first, the runtime's
    // positions); empty for other numbers.
    static QString GetWeekDayName(int day, bool shortName);
    // Item `kind` of the task editor's event-kind list; empty when the key is unknown.
    static QString GetEventKindName(TSchedulerEventKind kind);
    static QString GetRunningText();

    // "-" for a disabled rule; otherwise the every word, the count, the unit, and for a weekly
    // rule with chosen days their short names in week order: "Every 2 weeks (Mon, Wed)".
    static QString RecurrenceToText(const TSchedulerRecurrence& recurrence);
    // "-" for a disabled rule; otherwise "Every 30 minutes, 08:00:00 - 20:00:00".
    static QString ThroughoutDayToText(const TSchedulerRecurrenceThroughoutDay& rule);
    // What the task waits for: a moment as date and time (empty when not set), followed when
    // `now` is set by ", -" and the time left ("19.12.2026 07:00:00, -9:14:05"); the tracks
    // left ("After tracks: 3"); or the name of the awaited event.
    static QString NextRunToText(const TSchedulerTaskWorkData& workData, TDateTime now);
};
