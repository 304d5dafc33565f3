// The task descriptions: unit words picked by count, week days, event kinds and next runs.
#include "dialogs/SchedulerStrs.h"

#include "core/SchedulerTask.h"
#include "runtime/base/Localization.h"
#include "runtime/ui/LocaleFormat.h"

#include <cstdlib>

namespace {

// Turns a task's rules and waiting state into localized text. RecurrenceToText and
// ThroughoutDayToText join an "every" word, a count and a unit word, where the count picks the
// grammatical form of both words. GetPluralForm chooses among the unit's forms and GetEveryText
// among those of the "every" word; Part then fetches the chosen piece of a language entry. The
// functions keep no state, so each call reads the language texts anew.
constexpr const char* kSection = "Scheduler";
constexpr const char* kEventKindSection = "SchedulerTaskEditorDialog.cbEventKind";

// One language entry holds several forms of a word. For the unit words `part` comes from
// GetPluralForm, so those entries need parts 0 to 3.
QString Part(const char* key, int part) {
    return QString::fromStdString(LangExtractPart(LangGet(kSection, key), part));
}

// The last two digits are 11 to 19: such numbers take the plural of the teens.
bool EndsInTeen(int64_t m) {
    return m % 100 >= 11 && m % 100 <= 19;
}

// Null for a value outside the enumeration; the caller then shows no unit word.
const char* RecurrenceUnitKey(TSchedulerRecurrenceKind kind) {
    switch (kind) {
    case TSchedulerRecurrenceKind::Daily:
        return "Days";
    case TSchedulerRecurrenceKind::Weekly:
        return "Weeks";
    case TSchedulerRecurrenceKind::Monthly:
        return "Months";
    case TSchedulerRecurrenceKind::Yearly:
        return "Years";
    }
    return nullptr;
}

const char* ThroughoutDayUnitKey(TSchedulerThroughoutDayMode mode) {
    switch (mode) {
    case TSchedulerThroughoutDayMode::Tracks:
        return "Tracks";
    case TSchedulerThroughoutDayMode::Minutes:
        return "Minutes";
    }
    return nullptr;
}

// The every word, the count and the unit word.
QString EveryCountUnit(int32_t count, int32_t unitForm, const QString& unit) {
    return TSchedulerStrs::GetEveryText(count, unitForm) + u' ' + QString::number(count) + u' ' +
           unit;
}

} // namespace

// Form 0 is for 1 alone, 1 for counts ending in 2 to 4, 2 for 0, 5 to 20 and the like, and 3 for
// 21, 31 and so on. Examples: 3 gives 1, 12 gives 2, 21 gives 3, 24 gives 1, 111 gives 2. The sign
// is ignored.
int TSchedulerStrs::GetPluralForm(int32_t count) {
    // Widened first, because the absolute value of the smallest int32_t does not fit in 32 bits.
    int64_t m = std::llabs(static_cast<int64_t>(count));
    if (m > 20) {
        // Must come before the reduction to the last digit, which would turn 112 into 2 and pick
        // form 1. Numbers up to 20 need no such test, since 11 to 19 already count as 5 or more.
        if (EndsInTeen(m))
            return 2;
        m %= 10;
        if (m == 1)
            return 3;
    }
    if (m == 0 || m >= 5)
        return 2;
    return m >= 2 ? 1 : 0;
}

// `unitForm` matters only for 1 and for larger numbers ending in 1 outside the teens. With 0, a
// count of 1 takes part 0 and 21 takes part 3; with 1, both take part 1. Counts such as 5, 11 or
// 111 take part 2 whatever the unit.
QString TSchedulerStrs::GetEveryText(int32_t count, int32_t unitForm) {
    const int64_t m = std::llabs(static_cast<int64_t>(count));
    int part = 2;
    if (m == 1)
        part = unitForm;
    else if (m > 20 && m % 10 == 1 && !EndsInTeen(m))
        part = unitForm != 0 ? unitForm : 3;
    return Part("Every", part);
}

QString TSchedulerStrs::GetRecurrenceUnitText(TSchedulerRecurrenceKind kind, int32_t count) {
    const char* key = RecurrenceUnitKey(kind);
    return key ? Part(key, GetPluralForm(count)) : QString();
}

QString TSchedulerStrs::GetThroughoutDayUnitText(TSchedulerThroughoutDayMode mode, int32_t count) {
    const char* key = ThroughoutDayUnitKey(mode);
    return key ? Part(key, GetPluralForm(count)) : QString();
}

QString TSchedulerStrs::GetWeekDayName(int day, bool shortName) {
    if (day < 1 || day > 7)
        return {};
    // The names are stored in the order of the week-day enumeration, which need not be that of
    // `day`, hence the conversion.
    const int ordinal = static_cast<int>(TBRXDateUtils::DayOfWeekToWeekDay(day));
    return Part(shortName ? "WeekDaysShort" : "WeekDays", ordinal);
}

QString TSchedulerStrs::GetEventKindName(TSchedulerEventKind kind) {
    // The names are the item texts of the editor's event-kind box, keyed by the enumerator's
    // number: value 2 reads "i[2]". Renumbering the kinds would shift the names.
    const std::string key = "i[" + std::to_string(static_cast<int>(kind)) + "]";
    return QString::fromStdString(LangGet(kEventKindSection, key, ""));
}

QString TSchedulerStrs::GetRunningText() {
    return QString::fromStdString(LangGet(kSection, "Running"));
}

QString TSchedulerStrs::RecurrenceToText(const TSchedulerRecurrence& recurrence) {
    if (!recurrence.Enabled())
        return QStringLiteral("-");
    const bool weekly = recurrence.EveryKind() == TSchedulerRecurrenceKind::Weekly;
    // Weeks take a different form of the "every" word than the other units, hence the 1.
    QString text =
        EveryCountUnit(recurrence.Every(), weekly ? 1 : 0,
                       GetRecurrenceUnitText(recurrence.EveryKind(), recurrence.Every()));
    if (weekly && !recurrence.WeekDays().IsEmpty()) {
        QStringList days;
        // Lists the days in the order of this loop, for example "(Mon, Fri)" after the unit word,
        // with the same day conversion as GetWeekDayName.
        for (int day = 1; day <= 7; ++day)
            if (recurrence.WeekDays().Contains(TBRXDateUtils::DayOfWeekToWeekDay(day)))
                days << GetWeekDayName(day, true);
        text += QStringLiteral(" (") + days.join(QStringLiteral(", ")) + u')';
    }
    return text;
}

QString TSchedulerStrs::ThroughoutDayToText(const TSchedulerRecurrenceThroughoutDay& rule) {
    if (!rule.Enabled())
        return QStringLiteral("-");
    // The mode's number doubles as the form of the "every" word, so changing the enumerator values
    // would change the wording.
    return EveryCountUnit(rule.Value(), static_cast<int32_t>(rule.Mode()),
                          GetThroughoutDayUnitText(rule.Mode(), rule.Value())) +
           QStringLiteral(", ") + TBRXLocaleFormat::TimeToText(rule.StartTime()) +
           QStringLiteral(" - ") + TBRXLocaleFormat::TimeToText(rule.FinishTime());
}

// Looks only at the waiting state and not at whether the task is enabled or running, which is left
// to the caller.
QString TSchedulerStrs::NextRunToText(const TSchedulerTaskWorkData& workData, TDateTime now) {
    switch (workData.Kind()) {
    case TSchedulerEventKind::OnTime: {
        // Written as a negation so that a time that is not a number also gives an empty text.
        if (!(workData.Time() > 0))
            return {};
        QString text = TBRXLocaleFormat::DateTimeToText(workData.Time());
        // Passing 0 for `now` leaves out the countdown and shows the moment alone.
        if (now > 0)
            text += QStringLiteral(", -") + TBRXLocaleFormat::TimeLeftToText(
                                                TBRXDateUtils::DateTimeToSeconds(workData.Time()) -
                                                TBRXDateUtils::DateTimeToSeconds(now));
        return text;
    }
    case TSchedulerEventKind::OnEndOfTrack:
        return GetEventKindName(TSchedulerEventKind::OnEndOfTrack) + QStringLiteral(": ") +
               QString::number(workData.Counter());
    // The end of the queue or playlist has neither a moment nor a count, so the name says it all.
    default:
        return GetEventKindName(workData.Kind());
    }
}
