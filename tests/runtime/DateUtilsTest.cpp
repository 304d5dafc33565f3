// Calendar arithmetic, text forms of dates and the local/UTC conversions.
#include "runtime/base/DateUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

// Builds a date with zero milliseconds; without a time it is midnight.
TDateTime D(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
    return TBRXDateUtils::EncodeDateTime({y, m, d, h, mi, s, 0});
}

// The tests compare dates as text because it stops at milliseconds. Tiny floating-point
// differences disappear, and a failure prints a readable date.
std::string Iso(TDateTime v) {
    return TBRXDateUtils::FormatIso(v);
}

// Switches the process to another time zone for the life of the object. The zone is global, so the
// destructor must restore it, including the case where TZ was not set at all.
class InZone {
public:
    explicit InZone(const char* tz) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        // Copied before setenv runs, since changing the variable can invalidate the pointer from
        // getenv.
        if (had_)
            old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~InZone() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

} // namespace

TEST(DateUtils, EveryDayFrom1900To2200RoundTrips) {
    const TDateTime first = D(1900, 1, 1), last = D(2200, 12, 31);
    int expectedDayOfWeek = 1; // 1900-01-01 was a Monday
    // A date is a count of days with the time as its fraction, so adding 1 gives the next midnight
    // and adding 0.5 gives noon.
    for (TDateTime d = first; d <= last; d += 1) {
        const TBRXDateParts p = TBRXDateUtils::Decode(d + 0.5);
        ASSERT_EQ(TBRXDateUtils::EncodeDate(p.year, p.month, p.day), d);
        ASSERT_EQ(p.hour, 12);
        TDateTime parsed = 0;
        ASSERT_TRUE(TBRXDateUtils::ParseIso(Iso(d + 0.5), parsed));
        // Compared in whole milliseconds, because the text form keeps no finer part.
        ASSERT_EQ(TBRXDateUtils::DateTimeToMilliseconds(parsed),
                  TBRXDateUtils::DateTimeToMilliseconds(d + 0.5));
        // The added 0.99 and 0.3 check that the time of day does not affect the day or the week.
        // On a Wednesday, day 3, the week starts at d - 2.
        ASSERT_EQ(TBRXDateUtils::GetDayOfWeek(d + 0.99), expectedDayOfWeek) << Iso(d);
        ASSERT_EQ(TBRXDateUtils::GetStartOfWeek(d + 0.3), d - (expectedDayOfWeek - 1));
        ASSERT_EQ(TBRXDateUtils::GetDayOfMonth(d), p.day);
        // Runs from 1 to 7 and wraps: after Sunday, 7 % 7 + 1 = 1, which is Monday.
        expectedDayOfWeek = expectedDayOfWeek % 7 + 1;
    }
}

TEST(DateUtils, MonthAndYearArithmeticClampsToTheMonthEnd) {
    struct Case {
        TDateTime from;
        int64_t months;
        // The day of the month to aim for, or 0 to keep the one in `from`. It lets a monthly
        // series starting on the 31st return to the 31st after February has cut it to the 28th.
        int day;
        TDateTime expected;
    } cases[] = {
        {D(2026, 1, 31, 8), 1, 0, D(2026, 2, 28, 8)},
        {D(2024, 1, 31, 8), 1, 0, D(2024, 2, 29, 8)},
        {D(2026, 2, 28, 8), 1, 31, D(2026, 3, 31, 8)}, // the remembered day comes back
        {D(2026, 3, 31), -1, 0, D(2026, 2, 28)},
        {D(2026, 12, 15), 1, 0, D(2027, 1, 15)},
        {D(2026, 1, 15), -13, 0, D(2024, 12, 15)},
        {D(2026, 1, 15), INT32_MAX, 0, TBRXDateUtils::kMaxDateTime},
        {D(2026, 1, 15), INT64_MIN, 0, TBRXDateUtils::kMinDateTime},
    };
    // The last two rows are far outside the calendar and must stop at its limits, not overflow.
    // Going back 13 months from January 2026 crosses two year ends and gives December 2024.
    for (const Case& c : cases)
        EXPECT_EQ(Iso(TBRXDateUtils::AddMonths(c.from, c.months, c.day)), Iso(c.expected))
            << Iso(c.from) << " + " << c.months;

    EXPECT_EQ(Iso(TBRXDateUtils::AddYears(D(2024, 2, 29), 1)), Iso(D(2025, 2, 28)));
    // The wished day works for years as well: 2025 + 3 = 2028 is a leap year, so the 29th is
    // available again.
    EXPECT_EQ(Iso(TBRXDateUtils::AddYears(D(2025, 2, 28), 3, 29)), Iso(D(2028, 2, 29)));
    EXPECT_EQ(TBRXDateUtils::AddDays(D(2026, 1, 1), INT64_MAX), TBRXDateUtils::kMaxDateTime);
    EXPECT_EQ(Iso(TBRXDateUtils::AddWeeks(D(2026, 1, 1, 7), 2)), Iso(D(2026, 1, 15, 7)));
    // An undefined date stays undefined; it is not turned into one of the limits.
    EXPECT_TRUE(std::isnan(TBRXDateUtils::AddMonths(NAN, 1)));
}

TEST(DateUtils, WeekStartsOnMonday) {
    EXPECT_EQ(TBRXDateUtils::GetDayOfWeek(D(2026, 12, 21)), 1); // Monday
    EXPECT_EQ(TBRXDateUtils::GetDayOfWeek(D(2026, 12, 27)), 7); // Sunday
    EXPECT_EQ(TBRXDateUtils::DayOfWeekToWeekDay(1), TWeekDay::Monday);
    EXPECT_EQ(TBRXDateUtils::DayOfWeekToWeekDay(7), TWeekDay::Sunday);
    TWeekDays days;
    days.Include(TWeekDay::Monday);
    days.Include(TWeekDay::Sunday);
    // Monday is bit 0 and Sunday bit 6, so the two give 0x01 + 0x40 = 0x41.
    EXPECT_EQ(TWeekDaysHelper::ToInteger(days), 0x41);
    // 0x180 sets bits 7 and 8, which belong to no weekday and must be ignored when reading.
    EXPECT_EQ(TWeekDaysHelper::FromInteger(0x41 | 0x180), days);
}

TEST(DateUtils, NearestFutureValueIsStrictlyAfterNow) {
    // The series is the anchor plus or minus whole half hours. For an anchor at 08:00 and a time
    // of 07:10 the answer is 07:30, although that lies before the anchor.
    const TDateTime step = 30 * kOneMinute;
    struct Case {
        TDateTime now, anchor, expected;
    } cases[] = {
        {D(2026, 1, 1, 9, 10), D(2026, 1, 1, 8), D(2026, 1, 1, 9, 30)},
        {D(2026, 1, 1, 9, 30), D(2026, 1, 1, 8), D(2026, 1, 1, 10)},    // equal to now is not after
        {D(2026, 1, 1, 7, 10), D(2026, 1, 1, 8), D(2026, 1, 1, 7, 30)}, // the series runs both ways
        {D(2026, 1, 1, 7, 30), D(2026, 1, 1, 8), D(2026, 1, 1, 8)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Iso(TBRXDateUtils::GetNearestFutureValue(c.now, c.anchor, step)),
                  Iso(c.expected));
    // A step of zero has no next value, so the answer is NaN and not a division by zero or an
    // endless search.
    EXPECT_TRUE(std::isnan(TBRXDateUtils::GetNearestFutureValue(1, 1, 0)));
    EXPECT_TRUE(std::isnan(TBRXDateUtils::GetNearestFutureValue(NAN, 1, step)));
}

TEST(DateUtils, SecondsConversionsRoundAndSaturate) {
    EXPECT_EQ(TBRXDateUtils::DateTimeToSeconds(90 * kOneSecond), 90);
    EXPECT_EQ(TBRXDateUtils::DateTimeToSeconds(1.4 * kOneSecond), 1);
    // NaN becomes 0, while values too large for the integer type keep their sign. Converting them
    // directly would be undefined behaviour in C++.
    EXPECT_EQ(TBRXDateUtils::DateTimeToSeconds(NAN), 0);
    EXPECT_GT(TBRXDateUtils::DateTimeToSeconds(INFINITY), 0);
    EXPECT_LT(TBRXDateUtils::DateTimeToSeconds(-1e300), 0);
    EXPECT_EQ(TBRXDateUtils::SecondsToTime(86400), 1.0);
    EXPECT_TRUE(
        TBRXDateUtils::SameMillisecond(D(2026, 1, 1, 8), D(2026, 1, 1, 8) + 0.4 * kOneMillisecond));
    // NaN equals nothing, itself included, so two undefined dates never count as the same moment.
    EXPECT_FALSE(TBRXDateUtils::SameMillisecond(NAN, NAN));
    // Exactly half a millisecond rounds away from zero, on both sides of it.
    EXPECT_EQ(TBRXDateUtils::DateTimeToMilliseconds(1.0 / 2048), 42188);
    EXPECT_EQ(TBRXDateUtils::DateTimeToMilliseconds(-1.0 / 2048), -42188);
    // The next double towards zero lies just under the tie, so it must round down to 42187.
    EXPECT_EQ(TBRXDateUtils::DateTimeToMilliseconds(std::nextafter(1.0 / 2048, 0.0)), 42187);
    EXPECT_EQ(TBRXDateUtils::DateTimeToMilliseconds(std::nextafter(-1.0 / 2048, 0.0)), -42187);
}

TEST(DateUtils, IsoTextRejectsWhatIsNotADate) {
    // The 7 is a marker: a rejected text must leave the output as it was, which is checked after
    // the loop.
    TDateTime v = 7;
    // Each text breaks one rule, among them a day missing from the month, hour 24, a field with
    // one digit, a fraction with four digits or none, and a wrong separator.
    for (const char* bad :
         {"", "2026", "2026-13-01", "2026-02-30", "2026-01-01T24:00", "2026-01-01T10:00:00.1234",
          "2026-01-01X10:00", "abcd-ef-gh", "2026/01/01", "2026-01-01T10:0", "2026-01-01T10-00",
          "2026-01-01T10:00:0", "2026-01-01T10:00:00.", "2026-01-01T10:00:00,5", "2026-01-0a"})
        EXPECT_FALSE(TBRXDateUtils::ParseIso(bad, v)) << bad;
    EXPECT_EQ(v, 7);
    ASSERT_TRUE(TBRXDateUtils::ParseIso("2026-03-01T22:00", v));
    EXPECT_EQ(Iso(v), "2026-03-01T22:00:00.000");
    // The fraction is read as a decimal part and not as a count of milliseconds: ".5" is 500 ms
    // and ".25" is 250 ms. A space may stand in place of the T.
    ASSERT_TRUE(TBRXDateUtils::ParseIso("2026-03-01T22:00:05.5", v));
    EXPECT_EQ(Iso(v), "2026-03-01T22:00:05.500");
    ASSERT_TRUE(TBRXDateUtils::ParseIso("2026-03-01 22:00:05.25", v));
    EXPECT_EQ(Iso(v), "2026-03-01T22:00:05.250");
    ASSERT_TRUE(TBRXDateUtils::ParseIso("2026-03-01", v));
    EXPECT_EQ(Iso(v), "2026-03-01T00:00:00.000");
}

TEST(DateUtils, LocalTimeToUtcFollowsTheZone) {
    // Named, so that it lives to the end of the test; an unnamed temporary would restore the old
    // zone at once.
    InZone zone("Europe/Berlin");
    // Winter: UTC+1.
    EXPECT_EQ(TBRXDateUtils::LocalDateTimeToUnixMs(D(2026, 1, 15, 12)), 1768474800000);
    // 2026-03-29 02:30 does not exist: the first moment after the gap, 03:00 CEST = 01:00 UTC.
    EXPECT_EQ(TBRXDateUtils::LocalDateTimeToUnixMs(D(2026, 3, 29, 2, 30)), 1774746000000);
    // 2026-10-25 02:30 occurs twice: the first, still CEST, 00:30 UTC.
    EXPECT_EQ(TBRXDateUtils::LocalDateTimeToUnixMs(D(2026, 10, 25, 2, 30)), 1792888200000);
    // The way back from the moment after the gap gives 03:00 and not the 02:30 asked for above, so
    // a local time inside the gap does not round-trip.
    EXPECT_EQ(Iso(TBRXDateUtils::UnixMsToLocalDateTime(1774746000000)), "2026-03-29T03:00:00.000");
    // Summer time is UTC+2, so noon becomes 10:00.
    EXPECT_EQ(Iso(TBRXDateUtils::LocalDateTimeToUTC(D(2026, 7, 1, 12))), "2026-07-01T10:00:00.000");
}
