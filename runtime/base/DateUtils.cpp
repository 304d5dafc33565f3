// Calendar arithmetic with std::chrono calendar types; DateTime conversions stay at the edges.
#include "DateUtils.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

namespace {

using namespace std::chrono;

// DateTime day 0 (1899-12-30) in days since the Unix epoch.
constexpr int64_t kEpochOffsetDays = -25569;

// Floors rather than truncates, so -1.25 gives day -2 and the time of day left over stays in [0,
// 1). Callers must deal with NaN first, because Clamp passes it through and it has no integer
// value.
int64_t DayNumber(TDateTime value) { // [kMinDateTime, kMaxDateTime] days, floor
    return static_cast<int64_t>(std::floor(TBRXDateUtils::Clamp(value)));
}

year_month_day ToYmd(int64_t dayNumber) {
    return year_month_day{sys_days{days{dayNumber + kEpochOffsetDays}}};
}

int64_t FromYmd(const year_month_day& ymd) {
    return sys_days{ymd}.time_since_epoch().count() - kEpochOffsetDays;
}

// Month-end clamping: the requested day, or the month's last day when the month is shorter.
year_month_day OnDayOrMonthEnd(year_month ym, int day) {
    // Raising the day to 1 before the cast keeps zero and negative days from becoming invalid or
    // huge unsigned ones. Day 31 in February 2024 gives 29.
    const unsigned last = static_cast<unsigned>((ym / std::chrono::last).day());
    return ym / std::chrono::day{std::min<unsigned>(static_cast<unsigned>(std::max(day, 1)), last)};
}

// Adds months in 64-bit and clamps to the calendar's bounds, so any step stays defined.
TDateTime ShiftMonths(TDateTime value, int64_t months, int dayOfMonth) {
    if (std::isnan(value))
        return value;
    value = TBRXDateUtils::Clamp(value);
    const int64_t dayNumber = DayNumber(value);
    const TDateTime timeOfDay = value - static_cast<double>(dayNumber);
    const year_month_day ymd = ToYmd(dayNumber);
    // A caller stepping a monthly series can pass the wanted day so that it survives short months:
    // from 28 February, one month on with 31 gives 31 March, while 0 would stay on the 28th.
    const int day =
        dayOfMonth > 0 ? dayOfMonth : static_cast<int>(static_cast<unsigned>(ymd.day()));
    // Months counted from January of year 0, so a step across years is one addition: March 2024 is
    // 2024 * 12 + 2 = 24290.
    const int64_t monthIndex = static_cast<int64_t>(static_cast<int>(ymd.year())) * 12 +
                               static_cast<int64_t>(static_cast<unsigned>(ymd.month())) - 1;
    constexpr int64_t kMinIndex = 1 * 12, kMaxIndex = 9999 * 12 + 11;
    // Saturate before adding so that huge steps cannot overflow.
    int64_t target;
    // Both differences are small numbers, so these tests hold for the most extreme `months`. A
    // step too far lands just one past the bound, enough for the checks below.
    if (months > kMaxIndex - monthIndex)
        target = kMaxIndex + 1;
    else if (months < kMinIndex - monthIndex)
        target = kMinIndex - 1;
    else
        target = monthIndex + months;
    // Past either end the bound itself is returned, and the original time of day is dropped.
    if (target > kMaxIndex)
        return TBRXDateUtils::kMaxDateTime;
    if (target < kMinIndex)
        return TBRXDateUtils::kMinDateTime;
    // The target is at least 12 here, so plain division and remainder split it back: 24290 gives
    // year 2024 and 2 + 1 = month 3.
    const year_month ym{year{static_cast<int>(target / 12)},
                        month{static_cast<unsigned>(target % 12 + 1)}};
    return static_cast<double>(FromYmd(OnDayOrMonthEnd(ym, day))) + timeOfDay;
}

} // namespace

TDateTime TBRXDateUtils::Clamp(TDateTime value) {
    if (std::isnan(value))
        return value;
    return std::clamp(value, kMinDateTime, kMaxDateTime);
}

TDateTime TBRXDateUtils::EncodeDate(int y, int m, int d) {
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(m)},
                             day{static_cast<unsigned>(d)}};
    // Year 0 is valid to std::chrono but lies outside the calendar kept here. A date such as 30
    // February yields NaN, which EncodeDateTime carries through its addition and ParseIso tests
    // for.
    if (!ymd.ok() || y < 1 || y > 9999)
        return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(FromYmd(ymd));
}

TDateTime TBRXDateUtils::EncodeDateTime(const TBRXDateParts& p) {
    const TDateTime date = EncodeDate(p.year, p.month, p.day);
    // The time fields are not range-checked, so hour 24 runs into the next day. The time is added
    // forwards on days before 1899-12-30 too: day -2 at 06:00 is -1.75.
    const int64_t ms =
        ((static_cast<int64_t>(p.hour) * 60 + p.minute) * 60 + p.second) * 1000 + p.millisecond;
    return date + static_cast<double>(ms) / kMillisecondsPerDay;
}

namespace {

// A DateTime scaled to whole units, rounded; 0 for NaN. Beyond the calendar the result
// saturates (well inside 64 bits); inside it the product is exact enough.
int64_t RoundScaled(TDateTime value, double unitsPerDay) {
    if (std::isnan(value))
        return 0;
    // Just under 2^53, so whole numbers up to here are exact in a double. Infinities stop at the
    // limit as well, since casting them to an integer would be undefined.
    constexpr double kLimit = 9.0e15;
    const double scaled = value * unitsPerDay;
    if (scaled >= kLimit)
        return static_cast<int64_t>(kLimit);
    if (scaled <= -kLimit)
        return -static_cast<int64_t>(kLimit);
    // Half away from zero, as llround, without its call: below 2^53 the fraction left by
    // truncating is exact.
    const int64_t whole = static_cast<int64_t>(scaled);
    const double fraction = scaled - static_cast<double>(whole);
    return fraction >= 0.5 ? whole + 1 : fraction <= -0.5 ? whole - 1 : whole;
}

} // namespace

int64_t TBRXDateUtils::DateTimeToMilliseconds(TDateTime value) {
    return RoundScaled(value, kMillisecondsPerDay);
}

TBRXDateParts TBRXDateUtils::Decode(TDateTime value) {
    value = std::isnan(value) ? 0.0 : Clamp(value);
    // The whole value is rounded before it is split, so 23:59:59.9996 carries into the next day
    // instead of yielding 1000 milliseconds.
    int64_t ms = DateTimeToMilliseconds(value);
    // Division rounded down for negative values too: -1 ms gives day -1 and rest 86399999, which
    // is 23:59:59.999 on 1899-12-29.
    int64_t dayNumber = ms >= 0 ? ms / kMillisecondsPerDay
                                : -((-ms + kMillisecondsPerDay - 1) / kMillisecondsPerDay);
    int64_t rest = ms - dayNumber * kMillisecondsPerDay; // [0, 86399999]
    if (static_cast<double>(dayNumber) > kMaxDateTime) { // rounding past the last millisecond
        dayNumber = static_cast<int64_t>(kMaxDateTime);
        rest = kMillisecondsPerDay - 1;
    }
    const year_month_day ymd = ToYmd(dayNumber);
    TBRXDateParts p;
    p.year = static_cast<int>(ymd.year());
    p.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    p.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    // Units are peeled off from the smallest up: 45296789 leaves 789 ms, then 56 s, 34 min and 12
    // h.
    p.millisecond = static_cast<int>(rest % 1000);
    rest /= 1000;
    p.second = static_cast<int>(rest % 60);
    rest /= 60;
    p.minute = static_cast<int>(rest % 60);
    p.hour = static_cast<int>(rest / 60);
    return p;
}

TDateTime TBRXDateUtils::DateOf(TDateTime value) {
    return std::isnan(value) ? value : std::floor(Clamp(value));
}

TDateTime TBRXDateUtils::TimeOf(TDateTime value) {
    // Subtracting the floor keeps the result non-negative before day 0: -1.25 gives 0.75, which is
    // 18:00.
    return std::isnan(value) ? value : Clamp(value) - std::floor(Clamp(value));
}

bool TBRXDateUtils::SameMillisecond(TDateTime a, TDateTime b) {
    if (std::isnan(a) || std::isnan(b))
        return false;
    // Each side is rounded on its own, so moments 0.2 ms apart still differ when they fall on
    // either side of a half millisecond.
    return DateTimeToMilliseconds(a) == DateTimeToMilliseconds(b);
}

TDateTime TBRXDateUtils::AddDays(TDateTime value, int64_t n) {
    if (std::isnan(value))
        return value;
    // The calendar spans about 3.65 million days, so capping the step at 4 million changes no
    // result. The inner Clamp brings an infinite or distant start into range before the step is
    // added.
    return Clamp(Clamp(value) + static_cast<double>(std::clamp<int64_t>(n, -4000000, 4000000)));
}

TDateTime TBRXDateUtils::AddWeeks(TDateTime value, int64_t n) {
    // Capped before the multiplication so that it cannot overflow; 7 million days still reach past
    // either end.
    return AddDays(value, std::clamp<int64_t>(n, -1000000, 1000000) * 7);
}

TDateTime TBRXDateUtils::AddMonths(TDateTime value, int64_t months, int dayOfMonth) {
    return ShiftMonths(value, months, dayOfMonth);
}

TDateTime TBRXDateUtils::AddYears(TDateTime value, int64_t years, int dayOfMonth) {
    // The cap keeps the product within 64 bits and still exceeds the calendar's 9999 years. 29
    // February 2024 plus one year gives 28 February 2025 through the month-end rule.
    return ShiftMonths(value, std::clamp<int64_t>(years, -100000, 100000) * 12, dayOfMonth);
}

int TBRXDateUtils::GetDayOfMonth(TDateTime value) {
    return static_cast<int>(
        static_cast<unsigned>(ToYmd(DayNumber(std::isnan(value) ? 0 : value)).day()));
}

int TBRXDateUtils::GetDayOfWeek(TDateTime value) {
    // Day 0 was a Saturday, position 6.
    const int64_t d = DayNumber(std::isnan(value) ? 0 : value);
    // Adding 7 after the first remainder corrects negative days: day 0 gives 5 + 1 = 6, Saturday,
    // and day -6 gives -1 + 7 = 6, then 7, Sunday.
    return static_cast<int>(((d + 5) % 7 + 7) % 7) + 1;
}

TDateTime TBRXDateUtils::GetStartOfWeek(TDateTime value) {
    if (std::isnan(value))
        return value;
    return Clamp(DateOf(value) - (GetDayOfWeek(value) - 1));
}

TWeekDay TBRXDateUtils::DayOfWeekToWeekDay(int position) {
    // Positions outside the week go to its nearer end: 0 gives Monday and 9 gives Sunday.
    return static_cast<TWeekDay>(std::clamp(position, 1, 7) - 1);
}

TDateTime TBRXDateUtils::GetNearestFutureValue(TDateTime now, TDateTime anchor, TDateTime step) {
    // Written as !(step > 0) so that a NaN step is refused together with zero and negative ones.
    if (!(step > 0) || std::isnan(now) || std::isnan(anchor) || std::isinf(now) ||
        std::isinf(anchor))
        return std::numeric_limits<double>::quiet_NaN();
    // Work in milliseconds so that values on the series compare exactly.
    const int64_t n = DateTimeToMilliseconds(now);
    const int64_t a = DateTimeToMilliseconds(anchor);
    // A step under half a millisecond rounds to 0, which would divide by zero below.
    const int64_t s = std::max<int64_t>(1, DateTimeToMilliseconds(step));
    const int64_t diff = n - a;
    // Anchor 1.0, step 0.25 and now 1.5 give floor 2, so k is 3 and the answer 1.75, strictly
    // later although now is on the series. A now 1 ms before the anchor gives floor -1 and k 0,
    // the anchor itself.
    const int64_t below = diff / s - (diff % s < 0 ? 1 : 0); // floor(diff / s)
    const int64_t k = below + 1;
    return static_cast<double>(a + k * s) / kMillisecondsPerDay;
}

int64_t TBRXDateUtils::DateTimeToSeconds(TDateTime value) {
    return RoundScaled(value, 86400.0);
}

TDateTime TBRXDateUtils::SecondsToTime(int64_t seconds) {
    return static_cast<double>(seconds) / 86400.0;
}

namespace {

// Offset of local time from UTC at a Unix second.
int64_t GmtOffsetAt(int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_gmtoff;
}

} // namespace

int64_t TBRXDateUtils::LocalDateTimeToUnixMs(TDateTime local) {
    const int64_t localMs = DateTimeToMilliseconds(std::isnan(local) ? 0 : Clamp(local)) -
                            static_cast<int64_t>(kUnixEpochDateTime) * kMillisecondsPerDay;
    // Rounded down so that the fraction stays in 0 to 999 before 1970 as well: -1 ms is second -1
    // with fraction 999.
    const int64_t localSec = localMs >= 0 ? localMs / 1000 : -((-localMs + 999) / 1000);
    const int64_t fraction = localMs - localSec * 1000;
    // The offsets in force a day before and a day after bracket every transition near here.
    const int64_t offBefore = GmtOffsetAt(localSec - 86400);
    const int64_t offAfter = GmtOffsetAt(localSec + 86400);
    const int64_t c1 = localSec - offBefore, c2 = localSec - offAfter;
    // A candidate counts only if the offset in force at that UTC second leads back to the
    // requested local time.
    const bool ok1 = c1 + GmtOffsetAt(c1) == localSec;
    const bool ok2 = c2 + GmtOffsetAt(c2) == localSec;
    int64_t utcSec;
    if (ok1 && ok2)
        utcSec = std::min(c1, c2); // occurs twice: the first
    else if (ok1)
        utcSec = c1;
    else if (ok2)
        utcSec = c2;
    else {
        // Skipped by the clock: the first moment after the gap, where the offset changes.
        int64_t lo = std::min(c1, c2), hi = std::max(c1, c2);
        // The search keeps `lo` on the old offset and `hi` on the new one until they are adjacent,
        // so `hi` ends as the first second after the change. With clocks going from 02:00 to
        // 03:00, 02:30 becomes 03:00; its milliseconds are dropped.
        const int64_t offLo = GmtOffsetAt(lo);
        while (hi - lo > 1) {
            const int64_t mid = lo + (hi - lo) / 2;
            (GmtOffsetAt(mid) == offLo ? lo : hi) = mid;
        }
        return hi * 1000;
    }
    return utcSec * 1000 + fraction;
}

TDateTime TBRXDateUtils::UnixMsToLocalDateTime(int64_t unixMs) {
    // The offset lookup needs whole seconds, rounded down for times before 1970; the milliseconds
    // stay in unixMs.
    const int64_t sec = unixMs >= 0 ? unixMs / 1000 : -((-unixMs + 999) / 1000);
    const int64_t localMs = unixMs + GmtOffsetAt(sec) * 1000;
    return kUnixEpochDateTime + static_cast<double>(localMs) / kMillisecondsPerDay;
}

TDateTime TBRXDateUtils::LocalDateTimeToUTC(TDateTime local) {
    if (std::isnan(local))
        return local;
    return kUnixEpochDateTime +
           static_cast<double>(LocalDateTimeToUnixMs(local)) / kMillisecondsPerDay;
}

namespace {

// `value` in exactly `width` decimal digits at `out`.
void Put(char* out, int value, int width) {
    // Filled from the right, which pads with zeros: 7 in width 3 gives 007. The value must not be
    // negative, and digits beyond the width are lost.
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// The `width` decimal digits of `text` from `at` on, which the caller has measured.
bool DigitsAt(std::string_view text, size_t at, size_t width, int& value) {
    int v = 0;
    for (size_t i = at; i < at + width; ++i) {
        // Characters below '0' wrap round to large unsigned numbers, so one comparison rejects
        // everything that is not a digit. `value` is written only on success.
        const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
        if (digit > 9)
            return false;
        v = v * 10 + static_cast<int>(digit);
    }
    value = v;
    return true;
}

} // namespace

void TBRXDateUtils::FormatIsoTo(TDateTime value, char (&out)[kIsoLength]) {
    // Decode clamps the value, so the year fits four digits, and NaN is written as 1899-12-30 at
    // midnight.
    const TBRXDateParts p = Decode(value);
    Put(out + 0, p.year, 4);
    out[4] = '-';
    Put(out + 5, p.month, 2);
    out[7] = '-';
    Put(out + 8, p.day, 2);
    out[10] = 'T';
    Put(out + 11, p.hour, 2);
    out[13] = ':';
    Put(out + 14, p.minute, 2);
    out[16] = ':';
    Put(out + 17, p.second, 2);
    out[19] = '.';
    Put(out + 20, p.millisecond, 3);
}

std::string TBRXDateUtils::FormatIso(TDateTime value) {
    char text[kIsoLength];
    FormatIsoTo(value, text);
    // The length is passed because the buffer has no terminating zero.
    return std::string(text, kIsoLength);
}

bool TBRXDateUtils::ParseIso(std::string_view text, TDateTime& value) {
    // "YYYY-MM-DD", then optionally "THH:MM" (or with a space), ":SS" and "." with one to
    // three digits of milliseconds: each part sits at a fixed place.
    TBRXDateParts p;
    const size_t n = text.size();
    // The length test comes first and short-circuits, so the fixed positions are not read in a
    // shorter text.
    if (n < 10 || text[4] != '-' || text[7] != '-' || !DigitsAt(text, 0, 4, p.year) ||
        !DigitsAt(text, 5, 2, p.month) || !DigitsAt(text, 8, 2, p.day))
        return false;
    if (n > 10) {
        if (n < 16 || (text[10] != 'T' && text[10] != ' ') || text[13] != ':' ||
            !DigitsAt(text, 11, 2, p.hour) || !DigitsAt(text, 14, 2, p.minute))
            return false;
        if (n > 16) {
            if (n < 19 || text[16] != ':' || !DigitsAt(text, 17, 2, p.second))
                return false;
            if (n > 19) {
                if (n < 21 || n > 23 || text[19] != '.' ||
                    !DigitsAt(text, 20, n - 20, p.millisecond))
                    return false;
                // Scales a short fraction to milliseconds: ".5" becomes 500 and ".25" becomes 250.
                for (size_t digits = n - 20; digits < 3; ++digits)
                    p.millisecond *= 10;
            }
        }
    }
    // Checked here because EncodeDateTime would roll such times over; 24:00 and second 60 are
    // refused. Bad months and days show up as NaN below, and `value` stays untouched on every
    // failure.
    if (p.hour > 23 || p.minute > 59 || p.second > 59)
        return false;
    const TDateTime result = EncodeDateTime(p);
    if (std::isnan(result))
        return false;
    value = result;
    return true;
}
