// The task descriptions in both languages: plural forms, week days, repetitions within the
// day and next runs.
#include "LanguageFiles.h"

#include "core/SchedulerTask.h"
#include "dialogs/SchedulerStrs.h"

#include <gtest/gtest.h>

namespace {

using namespace dialogstest;

// These tests need no host or dialogs: the texts come straight from the language file that each
// test picks with UseLanguage.
class SchedulerStrsTest : public ::testing::Test {
protected:
    // The localization class is global, so it is reset here to keep one test's language from
    // reaching the next.
    void TearDown() override { LangSetFileClass(nullptr); }

    static std::string Utf8(const QString& text) { return text.toStdString(); }
    // "<every word> <count> <unit>" as the descriptions build it.
    static std::string EveryDays(int32_t count) {
        // The second argument selects the gender of the word "every": 0 gives the Russian
        // masculine "Каждый" that goes with "день", 1 the feminine "Каждую" that goes with
        // "неделю" and "минуту". English has the same word for both.
        return Utf8(TSchedulerStrs::GetEveryText(count, 0) + ' ' + QString::number(count) + ' ' +
                    TSchedulerStrs::GetRecurrenceUnitText(TSchedulerRecurrenceKind::Daily, count));
    }
    static std::string EveryWeeks(int32_t count) {
        return Utf8(TSchedulerStrs::GetEveryText(count, 1) + ' ' + QString::number(count) + ' ' +
                    TSchedulerStrs::GetRecurrenceUnitText(TSchedulerRecurrenceKind::Weekly, count));
    }
    static std::string EveryMinutes(int32_t count) {
        // Minutes are feminine in Russian like weeks, but their unit comes from the repetition
        // within the day, not from the recurrence kinds.
        return Utf8(
            TSchedulerStrs::GetEveryText(count, 1) + ' ' + QString::number(count) + ' ' +
            TSchedulerStrs::GetThroughoutDayUnitText(TSchedulerThroughoutDayMode::Minutes, count));
    }

    // Makes an enabled weekly rule. The days go into a set, so the order in which a test lists
    // them is lost, which the week-order test relies on.
    static std::unique_ptr<TSchedulerRecurrence> Weekly(int32_t every,
                                                        std::initializer_list<TWeekDay> days) {
        auto rule = std::make_unique<TSchedulerRecurrence>();
        rule->SetEnabled(true);
        rule->SetEveryKind(TSchedulerRecurrenceKind::Weekly);
        rule->SetEvery(every);
        TWeekDays set;
        for (TWeekDay day : days)
            set.Include(day);
        rule->SetWeekDays(set);
        return rule;
    }
};

// One count with the form index expected from GetPluralForm and the full phrases. Days cover the
// masculine gender, weeks and minutes the feminine.
struct PluralCase {
    int32_t count;
    int form;
    const char* enDays;
    const char* ruDays;
    const char* ruWeeks;
    const char* ruMinutes;
};

} // namespace

TEST_F(SchedulerStrsTest, PluralFormsInBothLanguages) {
    // Form 0 is exactly 1; form 3 is another number ending in 1, such as 21 or 101; form 1 ends in
    // 2 to 4; form 2 is the rest, including 11 and 111. Forms 0 and 3 are kept apart because
    // English says "1 day" but "21 days", while Russian uses the singular "день" for both. A
    // negative count goes by its magnitude, so -3 has the form of 3.
    const PluralCase cases[] = {
        {0, 2, "Every 0 days", "Каждые 0 дней", "Каждые 0 недель", "Каждые 0 минут"},
        {1, 0, "Every 1 day", "Каждый 1 день", "Каждую 1 неделю", "Каждую 1 минуту"},
        {2, 1, "Every 2 days", "Каждые 2 дня", "Каждые 2 недели", "Каждые 2 минуты"},
        {5, 2, "Every 5 days", "Каждые 5 дней", "Каждые 5 недель", "Каждые 5 минут"},
        {11, 2, "Every 11 days", "Каждые 11 дней", "Каждые 11 недель", "Каждые 11 минут"},
        {21, 3, "Every 21 days", "Каждый 21 день", "Каждую 21 неделю", "Каждую 21 минуту"},
        {22, 1, "Every 22 days", "Каждые 22 дня", "Каждые 22 недели", "Каждые 22 минуты"},
        {25, 2, "Every 25 days", "Каждые 25 дней", "Каждые 25 недель", "Каждые 25 минут"},
        {101, 3, "Every 101 days", "Каждый 101 день", "Каждую 101 неделю", "Каждую 101 минуту"},
        // The teens of every hundred are plural like the teens themselves.
        {111, 2, "Every 111 days", "Каждые 111 дней", "Каждые 111 недель", "Каждые 111 минут"},
        {112, 2, "Every 112 days", "Каждые 112 дней", "Каждые 112 недель", "Каждые 112 минут"},
        {-3, 1, "Every -3 days", "Каждые -3 дня", "Каждые -3 недели", "Каждые -3 минуты"},
    };
    UseLanguage("en");
    for (const PluralCase& c : cases) {
        SCOPED_TRACE(c.count);
        // The form depends on the count alone, so it is compared in the English pass and not
        // repeated in the Russian one.
        EXPECT_EQ(TSchedulerStrs::GetPluralForm(c.count), c.form);
        EXPECT_EQ(EveryDays(c.count), c.enDays);
    }
    EXPECT_EQ(EveryWeeks(1), "Every 1 week");
    EXPECT_EQ(EveryMinutes(21), "Every 21 minutes");
    UseLanguage("ru");
    for (const PluralCase& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(EveryDays(c.count), c.ruDays);
        EXPECT_EQ(EveryWeeks(c.count), c.ruWeeks);
        EXPECT_EQ(EveryMinutes(c.count), c.ruMinutes);
    }
    // The magnitude of INT32_MIN, 2147483648, does not fit in int32_t, so a plain negation would
    // overflow. It ends in 48, and the last digit 8 gives form 2.
    EXPECT_EQ(TSchedulerStrs::GetPluralForm(INT32_MIN), 2);
}

TEST_F(SchedulerStrsTest, RecurrenceListsChosenWeekDaysInWeekOrder) {
    // The rule still has its interval and its Monday, yet a disabled rule is described by a dash
    // alone.
    const auto disabled = Weekly(2, {TWeekDay::Monday});
    disabled->SetEnabled(false);
    // The Monday stays set after the change of kind, which shows that the days are listed for
    // weekly rules only.
    const auto daily = Weekly(3, {TWeekDay::Monday});
    daily->SetEveryKind(TSchedulerRecurrenceKind::Daily);
    // Wednesday is given first, but the text must list Monday first. The list of all seven below
    // is given in full reverse for the same reason.
    const auto pair = Weekly(2, {TWeekDay::Wednesday, TWeekDay::Monday});
    // Without chosen days the parentheses are left out altogether.
    const auto none = Weekly(21, {});
    const auto all =
        Weekly(1, {TWeekDay::Sunday, TWeekDay::Saturday, TWeekDay::Friday, TWeekDay::Thursday,
                   TWeekDay::Wednesday, TWeekDay::Tuesday, TWeekDay::Monday});
    // The cases hold references into the rules owned by the pointers above, so those have to
    // outlive the loop.
    struct Case {
        const TSchedulerRecurrence& rule;
        const char* en;
        const char* ru;
    } cases[] = {
        {*pair, "Every 2 weeks (Mon, Wed)", "Каждые 2 недели (Пн, Ср)"},
        {*all, "Every 1 week (Mon, Tue, Wed, Thu, Fri, Sat, Sun)",
         "Каждую 1 неделю (Пн, Вт, Ср, Чт, Пт, Сб, Вс)"},
        {*none, "Every 21 weeks", "Каждую 21 неделю"},
        {*daily, "Every 3 days", "Каждые 3 дня"},
        {*disabled, "-", "-"},
    };
    for (const char* language : {"en", "ru"}) {
        UseLanguage(language);
        for (const Case& c : cases)
            EXPECT_EQ(Utf8(TSchedulerStrs::RecurrenceToText(c.rule)),
                      language[0] == 'e' ? c.en : c.ru);
    }
    // The loop ended with Russian, so these names are Russian. Days count from 1 for Monday to 7
    // for Sunday, the second argument asks for the short name, and a number outside that range
    // gives an empty text.
    EXPECT_EQ(Utf8(TSchedulerStrs::GetWeekDayName(1, false)), "понедельник");
    EXPECT_EQ(Utf8(TSchedulerStrs::GetWeekDayName(7, true)), "Вс");
    EXPECT_EQ(Utf8(TSchedulerStrs::GetWeekDayName(8, false)), "");
    EXPECT_EQ(Utf8(TSchedulerStrs::GetWeekDayName(0, true)), "");
}

TEST_F(SchedulerStrsTest, ThroughoutDayInTheLocalesLongTime) {
    auto rule = [](TSchedulerThroughoutDayMode mode, int32_t value, bool enabled = true) {
        auto r = std::make_unique<TSchedulerRecurrenceThroughoutDay>();
        r->SetEnabled(enabled);
        r->SetMode(mode);
        r->SetValue(value);
        // The finish has 30 seconds so that the expected texts prove that seconds are shown: 20
        // hours and 30 seconds become 20:00:30.
        r->SetStartTime(8 * kOneHour);
        r->SetFinishTime(20 * kOneHour + 30 * kOneSecond);
        return r;
    };
    const auto minutes30 = rule(TSchedulerThroughoutDayMode::Minutes, 30);
    const auto minutes21 = rule(TSchedulerThroughoutDayMode::Minutes, 21);
    const auto track1 = rule(TSchedulerThroughoutDayMode::Tracks, 1);
    const auto off = rule(TSchedulerThroughoutDayMode::Tracks, 3, false);
    {
        // The locale alone decides the format of the times, and the language file the words, so
        // the Russian texts below still carry British times. The block ends this scope before the
        // next locale is pinned.
        TLocaleScope locale("en_GB");
        UseLanguage("en");
        EXPECT_EQ(Utf8(TSchedulerStrs::ThroughoutDayToText(*minutes30)),
                  "Every 30 minutes, 08:00:00 - 20:00:30");
        EXPECT_EQ(Utf8(TSchedulerStrs::ThroughoutDayToText(*track1)),
                  "Every 1 track, 08:00:00 - 20:00:30");
        EXPECT_EQ(Utf8(TSchedulerStrs::ThroughoutDayToText(*off)), "-");
        UseLanguage("ru");
        EXPECT_EQ(Utf8(TSchedulerStrs::ThroughoutDayToText(*minutes21)),
                  "Каждую 21 минуту, 08:00:00 - 20:00:30");
        EXPECT_EQ(Utf8(TSchedulerStrs::ThroughoutDayToText(*track1)),
                  "Каждый 1 трек, 08:00:00 - 20:00:30");
    }
    // The same rule and words under a locale with a 12-hour clock: 20:00:30 turns into 8:00:30 PM.
    TLocaleScope locale("en_US");
    UseLanguage("en");
    EXPECT_EQ(Utf8(TSchedulerStrs::ThroughoutDayToText(*minutes30)),
              "Every 30 minutes, 8:00:00 AM - 8:00:30 PM");
}

TEST_F(SchedulerStrsTest, NextRunByWhatTheTaskWaitsFor) {
    TLocaleScope locale("ru_RU");
    const TDateTime moment = TBRXDateUtils::EncodeDateTime({2026, 12, 19, 7, 0, 0, 0});
    // Going back 9:14:05 from 07:00:00 on the 19th gives 21:45:55 on the 18th, so the countdown
    // crosses midnight.
    const TDateTime now = moment - (9 * kOneHour + 14 * kOneMinute + 5 * kOneSecond);
    // Midnight is 17 hours after the moment above, so the time left is 26:14:05: hours run past 24
    // instead of turning into days. A time of exactly midnight is shown as the date alone.
    const TDateTime midnight = TBRXDateUtils::EncodeDate(2026, 12, 20);
    TSchedulerTaskWorkData work;
    auto waitFor = [&](TDateTime at) -> TSchedulerTaskWorkData& {
        // The same work data is reused throughout; each new wait replaces the previous one.
        work.WaitForTime(false, at);
        return work;
    };
    for (const char* language : {"en", "ru"}) {
        UseLanguage(language);
        EXPECT_EQ(Utf8(TSchedulerStrs::NextRunToText(waitFor(moment), now)),
                  "19.12.2026 07:00:00, -9:14:05");
        // A current time of 0 means that none is known, and the countdown is left out.
        EXPECT_EQ(Utf8(TSchedulerStrs::NextRunToText(waitFor(moment), 0)), "19.12.2026 07:00:00");
        EXPECT_EQ(Utf8(TSchedulerStrs::NextRunToText(waitFor(midnight), now)),
                  "20.12.2026, -26:14:05");
        // With the arguments swapped the run is already overdue; the time left stops at zero
        // rather than changing sign.
        EXPECT_EQ(Utf8(TSchedulerStrs::NextRunToText(waitFor(now), moment)),
                  "18.12.2026 21:45:55, -0:00:00");
        // A run time of 0 stands for no next run and gives an empty text.
        EXPECT_EQ(Utf8(TSchedulerStrs::NextRunToText(waitFor(0), now)), "");
    }
    // Waiting for tracks or an event has no clock time, so the current time passed in does not
    // show in these texts.
    work.WaitForTracks(3);
    UseLanguage("en");
    EXPECT_EQ(Utf8(TSchedulerStrs::NextRunToText(work, now)), "After tracks: 3");
    work.WaitForEvent(TSchedulerEventKind::OnEndOfPlaylist);
    EXPECT_EQ(Utf8(TSchedulerStrs::NextRunToText(work, now)), "At the end of the playlist");
    // The work data is unchanged, so only the text source decides the language: descriptions are
    // looked up anew at each call.
    UseLanguage("ru");
    EXPECT_EQ(Utf8(TSchedulerStrs::NextRunToText(work, now)), "В конце плейлиста");
    // The count follows a colon, so the noun keeps one form even for a single track.
    work.WaitForTracks(1);
    EXPECT_EQ(Utf8(TSchedulerStrs::NextRunToText(work, now)), "После треков: 1");
    EXPECT_EQ(Utf8(TSchedulerStrs::GetRunningText()), "Выполняется");
}
