// Next-date computation, day windows and persistence of the two recurrence rules.
#include "core/SchedulerRecurrence.h"

#include <algorithm>
#include <cmath>

namespace {

using Dates = TBRXDateUtils;

// The time of day of a window bound in milliseconds; a bound that is not finite counts as
// midnight.
int64_t MillisecondOfDay(TDateTime value) {
    if (!std::isfinite(value))
        return 0;
    const int64_t ms = Dates::DateTimeToMilliseconds(value) % kMillisecondsPerDay;
    // The remainder keeps the sign of the value, so a moment before day zero gives a negative one:
    // -1 ms becomes 86399999, the last millisecond of the day.
    return ms < 0 ? ms + kMillisecondsPerDay : ms;
}

} // namespace

// --- TSchedulerRecurrence -----------------------------------------------------------------

void TSchedulerRecurrence::SetEnabled(bool value) {
    if (value == enabled_)
        return;
    enabled_ = value;
    Changed();
}

void TSchedulerRecurrence::SetEveryKind(TSchedulerRecurrenceKind kind) {
    if (kind == everyKind_)
        return;
    everyKind_ = kind;
    Changed();
}

void TSchedulerRecurrence::SetWeekDays(TWeekDays days) {
    if (days == weekDays_)
        return;
    weekDays_ = days;
    Changed();
}

void TSchedulerRecurrence::SetEvery(int32_t value) {
    // A step of 0 would make NextDate return the moment it was given, which TSchedulerTask takes
    // as having no next occurrence.
    every_ = std::max(value, 1);
    Changed();
}

void TSchedulerRecurrence::SetDayOfMonth(int32_t value) {
    // TSchedulerTask writes this while it is arming itself, so a change signal from here would go
    // back to the task halfway through.
    dayOfMonth_ = std::clamp(value, 0, 31);
}

TDateTime TSchedulerRecurrence::NextDate(TDateTime moment) {
    if (!std::isfinite(moment))
        return 0;
    // The day is kept for later calls, which is why this method is not const: a series from 31
    // January still aims at 31 after February has given 28.
    if (dayOfMonth_ == 0)
        dayOfMonth_ = Dates::GetDayOfMonth(moment);
    switch (everyKind_) {
    case TSchedulerRecurrenceKind::Daily:
        return Dates::AddDays(moment, every_);
    case TSchedulerRecurrenceKind::Weekly:
        // NextChosenWeekDay needs at least one chosen day, so the empty set is handled here as a
        // plain step of weeks.
        return weekDays_.IsEmpty() ? Dates::AddWeeks(moment, every_) : NextChosenWeekDay(moment);
    case TSchedulerRecurrenceKind::Monthly:
        return Dates::AddMonths(moment, every_, dayOfMonth_);
    case TSchedulerRecurrenceKind::Yearly:
        return Dates::AddYears(moment, every_, dayOfMonth_);
    }
    // For a moment above 0 this is not later than the moment, so the occurrence search in
    // TSchedulerTask ends here.
    return 0;
}

TDateTime TSchedulerRecurrence::NextChosenWeekDay(TDateTime moment) const {
    // Later chosen days of this week come first; the step applies once the week is used up.
    const int position = Dates::GetDayOfWeek(moment); // [1, 7]
    // Starts after today, so a chosen day never returns the moment itself. From Wednesday (3) with
    // Monday and Friday chosen, p = 5 gives two days later.
    for (int p = position + 1; p <= 7; ++p)
        if (weekDays_.Contains(Dates::DayOfWeekToWeekDay(p)))
            return Dates::AddDays(moment, p - position);
    // Steps from Monday so that p - 1 is the offset of the chosen day. From Friday with Monday and
    // Friday chosen and a step of 2, the result is the Monday 10 days later.
    const TDateTime week =
        Dates::AddWeeks(Dates::GetStartOfWeek(moment) + Dates::TimeOf(moment), every_);
    for (int p = 1; p <= 7; ++p)
        if (weekDays_.Contains(Dates::DayOfWeekToWeekDay(p)))
            return Dates::AddDays(week, p - 1);
    return 0; // not reached: the set is not empty
}

void TSchedulerRecurrence::DataLoad(TBRXXMLNode node) {
    BeginUpdate(); // one change for the whole load; nothing until EndUpdate throws
    const TBRXXMLAttributes attributes = node.Attributes();
    SetEveryKind(SchedulerEnumFromInteger<TSchedulerRecurrenceKind>(
        attributes.GetValueAsInteger("type", 0)));
    // Signals even for an equal value, so a load counts as a change when every field stays the
    // same.
    SetEvery(attributes.GetValueAsInteger("every", 1));
    SetDayOfMonth(attributes.GetValueAsInteger("dayOfmonth", 0));
    SetWeekDays(TWeekDaysHelper::FromInteger(attributes.GetValueAsInteger("weekDays", 0)));
    SetEnabled(attributes.GetValueAsBoolean("enabled", false));
    EndUpdate();
}

void TSchedulerRecurrence::DataSave(TBRXXMLNode node) const {
    TBRXXMLAttributes attributes = node.Attributes();
    attributes.SetValueAsInteger("type", static_cast<int>(everyKind_));
    attributes.SetValueAsInteger("every", every_);
    // May hold a day that NextDate filled in, not the 0 that was set.
    attributes.SetValueAsInteger("dayOfmonth", dayOfMonth_);
    attributes.SetValueAsInteger("weekDays", TWeekDaysHelper::ToInteger(weekDays_));
    attributes.SetValueAsBoolean("enabled", enabled_);
}

// --- TSchedulerRecurrenceThroughoutDay -----------------------------------------------------

void TSchedulerRecurrenceThroughoutDay::SetEnabled(bool value) {
    if (value == enabled_)
        return;
    enabled_ = value;
    Changed();
}

void TSchedulerRecurrenceThroughoutDay::SetMode(TSchedulerThroughoutDayMode mode) {
    if (mode == mode_)
        return;
    mode_ = mode;
    Changed();
}

void TSchedulerRecurrenceThroughoutDay::SetStartTime(TDateTime value) {
    // The date part counts here though the window ignores it: 1.5 and 2.5 are both noon, yet
    // replacing one with the other signals a change.
    if (value == startTime_)
        return;
    startTime_ = value;
    Changed();
}

void TSchedulerRecurrenceThroughoutDay::SetFinishTime(TDateTime value) {
    if (value == finishTime_)
        return;
    finishTime_ = value;
    Changed();
}

void TSchedulerRecurrenceThroughoutDay::SetValue(int32_t value) {
    // Limited before the comparison, so 0 or -5 over a stored 1 changes nothing, while the first
    // call always replaces the initial 0.
    const int32_t v = std::max(value, 1);
    if (v == value_)
        return;
    value_ = v;
    Changed();
}

int64_t TSchedulerRecurrenceThroughoutDay::StartMs() const {
    return MillisecondOfDay(startTime_);
}

int64_t TSchedulerRecurrenceThroughoutDay::FinishMs() const {
    return MillisecondOfDay(finishTime_);
}

TSchedulerDayWindow TSchedulerRecurrenceThroughoutDay::WindowOn(int64_t dayMs) const {
    // Compared in whole milliseconds, so bounds that differ by less than that can still make a
    // whole-day window.
    const int64_t start = StartMs(), finish = FinishMs();
    if (start < finish)
        return {dayMs + start, dayMs + finish, true};
    // The finish is left out because it is also the next window's start; TSchedulerTask relies on
    // a moment lying in one window at most.
    if (start == finish)
        return {dayMs + start, dayMs + kMillisecondsPerDay + start, false};
    // From 22:00 to 02:00 the finish is dayMs + 86400000 + 7200000, which is 02:00 on the
    // following day.
    return {dayMs + start, dayMs + kMillisecondsPerDay + finish, true};
}

void TSchedulerRecurrenceThroughoutDay::DataLoad(TBRXXMLNode node) {
    BeginUpdate(); // one change for the whole load; nothing until EndUpdate throws
    const TBRXXMLAttributes attributes = node.Attributes();
    SetEnabled(attributes.GetValueAsBoolean("enabled", false));
    SetMode(SchedulerEnumFromInteger<TSchedulerThroughoutDayMode>(
        attributes.GetValueAsInteger("mode", 0)));
    SetStartTime(attributes.GetValueAsDouble("startTime", 0));
    SetFinishTime(attributes.GetValueAsDouble("finishTime", 0));
    SetValue(attributes.GetValueAsInteger("value", 1));
    EndUpdate();
}

void TSchedulerRecurrenceThroughoutDay::DataSave(TBRXXMLNode node) const {
    TBRXXMLAttributes attributes = node.Attributes();
    attributes.SetValueAsBoolean("enabled", enabled_);
    attributes.SetValueAsInteger("mode", static_cast<int>(mode_));
    attributes.SetValueAsDouble("startTime", startTime_);
    attributes.SetValueAsDouble("finishTime", finishTime_);
    // A value never set is written as 0 and loads back as 1, since SetValue raises it.
    attributes.SetValueAsInteger("value", value_);
}
