// Calendar arithmetic on DateTime values, week-day sets and the local/UTC conversions.
#pragma once

#include "RuntimeApi.h"

#include <cstdint>
#include <string>
#include <string_view>

// Days since 1899-12-30 00:00 local time; the fraction is the time of day. Durations use
// the same unit.
using TDateTime = double;

inline constexpr TDateTime kOneDay = 1.0;
inline constexpr TDateTime kOneHour = 1.0 / 24;
inline constexpr TDateTime kOneMinute = 1.0 / 1440;
inline constexpr TDateTime kOneSecond = 1.0 / 86400;
inline constexpr TDateTime kOneMillisecond = 1.0 / 86400000;
inline constexpr int64_t kMillisecondsPerDay = 86400000;

// DateTime of 1970-01-01 00:00, the Unix epoch.
inline constexpr TDateTime kUnixEpochDateTime = 25569.0;

// Week days by ordinal; the week starts on Monday.
enum class TWeekDay : uint8_t { Monday, Tuesday, Wednesday, Thursday, Friday, Saturday, Sunday };

// A set of week days in one byte: bit n holds the day of ordinal n (Monday = bit 0).
struct TWeekDays {
    uint8_t bits = 0;

    constexpr bool Contains(TWeekDay d) const { return bits & (1u << static_cast<unsigned>(d)); }
    constexpr void Include(TWeekDay d) {
        bits |= static_cast<uint8_t>(1u << static_cast<unsigned>(d));
    }
    constexpr void Exclude(TWeekDay d) {
        bits &= static_cast<uint8_t>(~(1u << static_cast<unsigned>(d)));
    }
    constexpr bool IsEmpty() const { return bits == 0; }
    friend constexpr bool operator==(TWeekDays, TWeekDays) = default;
};

class VEMO_RUNTIME_API TWeekDaysHelper {
public:
    static int ToInteger(TWeekDays days) { return days.bits; }
    // Bits above the seven days are dropped.
    static TWeekDays FromInteger(int value) {
        return TWeekDays{static_cast<uint8_t>(value & 0x7F)};
    }
};

struct TBRXDateParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// All operations work on local calendar time, with no daylight-saving adjustment: adding a
// day keeps the time of day. Values are kept within 0001-01-01 .. 9999-12-31 23:59:59.999;
// results beyond those bounds are clamped to them, and a NaN argument gives NaN back where
// a DateTime is answered.
class VEMO_RUNTIME_API TBRXDateUtils {
public:
    static constexpr TDateTime kMinDateTime = -693593.0;                         // 0001-01-01
    static constexpr TDateTime kMaxDateTime = 2958465.0 + 86399999.0 / 86400000; // 9999-12-31

    static TDateTime Clamp(TDateTime value);

    static TDateTime EncodeDate(int year, int month, int day);
    static TDateTime EncodeDateTime(const TBRXDateParts& parts);
    // Rounds to the millisecond; NaN decodes as 1899-12-30 00:00.
    static TBRXDateParts Decode(TDateTime value);

    static TDateTime DateOf(TDateTime value); // midnight of the day
    static TDateTime TimeOf(TDateTime value); // [0, 1): the time of day
    // Same moment to the millisecond; false when either is NaN.
    static bool SameMillisecond(TDateTime a, TDateTime b);

    static TDateTime AddDays(TDateTime value, int64_t days);
    static TDateTime AddWeeks(TDateTime value, int64_t weeks);
    // Month-end clamping: the result keeps `dayOfMonth` (0: the day of `value`), or takes the
    // last day of the target month when that month is shorter. The time of day is kept.
    static TDateTime AddMonths(TDateTime value, int64_t months, int dayOfMonth = 0);
    static TDateTime AddYears(TDateTime value, int64_t years, int dayOfMonth = 0);

    static int GetDayOfMonth(TDateTime value);        // [1, 31]
    static int GetDayOfWeek(TDateTime value);         // position in the week, [1, 7], Monday = 1
    static TDateTime GetStartOfWeek(TDateTime value); // midnight of the week's Monday
    // The week day at position n (1..7): the day of ordinal n-1.
    static TWeekDay DayOfWeekToWeekDay(int position);

    static bool InRange(double value, double start, double finish) {
        return start <= value && value <= finish;
    }

    // The first value anchor + k*step (k any integer) strictly after now. A step that is not
    // positive, or NaN arguments, answer NaN.
    static TDateTime GetNearestFutureValue(TDateTime now, TDateTime anchor, TDateTime step);

    // Whole seconds of a DateTime, rounded to the nearest second; saturates far outside the
    // calendar and answers 0 for NaN.
    static int64_t DateTimeToSeconds(TDateTime value);
    static TDateTime SecondsToTime(int64_t seconds);
    static int64_t TimeToSeconds(TDateTime duration) { return DateTimeToSeconds(duration); }
    static TDateTime MinutesToTime(int64_t minutes) {
        return static_cast<double>(minutes) * kOneMinute;
    }
    static int64_t DateTimeToMilliseconds(TDateTime value);
    // The DateTime of a whole number of milliseconds since 1899-12-30 00:00; converting it back
    // gives the same number.
    static TDateTime MillisecondsToDateTime(int64_t milliseconds) {
        return static_cast<double>(milliseconds) / kMillisecondsPerDay;
    }

    // Local time and UTC. A local time that occurs twice (when daylight saving ends) is taken
    // at its first occurrence; one that does not exist (the hour skipped when it starts)
    // becomes the first moment after the gap.
    static int64_t LocalDateTimeToUnixMs(TDateTime local);
    static TDateTime UnixMsToLocalDateTime(int64_t unixMs);
    static TDateTime LocalDateTimeToUTC(TDateTime local); // as a DateTime in UTC

    // "YYYY-MM-DDTHH:MM:SS.mmm", the text form of DateTime attributes.
    static std::string FormatIso(TDateTime value);
    static constexpr size_t kIsoLength = 23;
    // The same into a buffer, without the terminating zero.
    static void FormatIsoTo(TDateTime value, char (&out)[kIsoLength]);
    // Accepts the form above, also without milliseconds or without seconds, and a date alone.
    static bool ParseIso(std::string_view text, TDateTime& value);
};
