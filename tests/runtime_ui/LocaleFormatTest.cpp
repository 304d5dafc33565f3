// Dates and times in the user's locale, the time left, and DateTime <-> Qt values.
#include "runtime/ui/LocaleFormat.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Compares texts and Qt values with literal expectations, taking the locale from the process-wide
// default QLocale. Use installs a locale before the text is formatted, and TearDown puts the C
// locale back so that the choice does not leak into the next test. The round trip through Qt
// values depends on the TZ variable instead, which it sets and clears itself.
class LocaleFormatTest : public ::testing::Test {
protected:
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
    static void Use(const char* name) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
};

} // namespace

TEST_F(LocaleFormatTest, LongTimeWithoutTheTimeZone) {
    const TDateTime morning = TBRXDateUtils::EncodeDateTime({2026, 3, 29, 7, 5, 9, 0});
    struct Case {
        const char* locale;
        const char* dateTime;
        const char* midnight;
    } cases[] = {
        {"en_US", "3/29/26 7:05:09 AM", "3/29/26"},
        {"en_GB", "29/03/2026 07:05:09", "29/03/2026"},
        {"ru_RU", "29.03.2026 07:05:09", "29.03.2026"},
    };
    for (const Case& c : cases) {
        Use(c.locale);
        SCOPED_TRACE(c.locale);
        // In a Qt time format the letter t stands for the time zone.
        EXPECT_FALSE(TBRXLocaleFormat::LongTimeFormat().contains(u't'));
        EXPECT_EQ(TBRXLocaleFormat::DateTimeToText(morning).toStdString(), c.dateTime);
        // A value with no time part gives the date alone, without 00:00:00.
        EXPECT_EQ(TBRXLocaleFormat::DateTimeToText(TBRXDateUtils::DateOf(morning)).toStdString(),
                  c.midnight);
    }
}

TEST_F(LocaleFormatTest, TimeLeftHasUnlimitedHoursAndStopsAtZero) {
    // 90061 is 25 * 3600 + 61, so the hours run past 24 instead of turning into a day.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0:00:00"}, {59, "0:00:59"}, {3600, "1:00:00"}, {90061, "25:01:01"}, {-5, "0:00:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(TBRXLocaleFormat::TimeLeftToText(seconds).toStdString(), text) << seconds;
}

TEST_F(LocaleFormatTest, QtValuesKeepTheWallClockReading) {
    // 02:30 on 29 March 2026 does not exist in Central Europe; the value must not move.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // Makes the C library read the changed TZ; without it the old zone could stay in use.
    tzset();
    const TDateTime gap = TBRXDateUtils::EncodeDateTime({2026, 3, 29, 2, 30, 0, 250});
    const QDateTime value = TBRXLocaleFormat::ToQDateTime(gap);
    EXPECT_EQ(value.time(), QTime(2, 30, 0, 250));
    EXPECT_EQ(TBRXLocaleFormat::FromQDateTime(value), gap);
    EXPECT_EQ(TBRXLocaleFormat::FromQDateTime(QDateTime()), 0);
    EXPECT_EQ(TBRXLocaleFormat::ToQTime(gap), QTime(2, 30, 0, 250));
    EXPECT_TRUE(TBRXDateUtils::SameMillisecond(TBRXLocaleFormat::FromQTime(QTime(2, 30, 0, 250)),
                                               TBRXDateUtils::TimeOf(gap)));
    // A number far beyond the calendar ends at the last day of 9999.
    EXPECT_EQ(TBRXLocaleFormat::ToQDateTime(1e12).date(), QDate(9999, 12, 31));
    unsetenv("TZ");
    tzset();
}
