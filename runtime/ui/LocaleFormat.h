// Dates and times as the user reads them: the locale's formats, and DateTime <-> Qt values.
#pragma once

#include "runtime/base/DateUtils.h"
#include "runtime/ui/UiApi.h"

#include <QDateTime>
#include <QString>
#include <QTime>

#include <cstdint>

// Formats follow QLocale() (the user's locale unless a host or a test set another default).
// Qt values made from a DateTime are marked Qt::UTC: they stand for the local wall-clock
// reading itself, so no time-zone rule can shift them (a time inside a daylight-saving gap
// stays as it is).
class VEMO_RUNTIME_UI_API TBRXLocaleFormat {
public:
    static QString ShortDateFormat();
    // The locale's long time format without the time-zone name.
    static QString LongTimeFormat();
    // The short date, one blank, the long time.
    static QString DateTimeFormat();

    // The long time of the time of day of `value`.
    static QString TimeToText(TDateTime value);
    // The short date, then one blank and the long time unless the time is exactly midnight.
    static QString DateTimeToText(TDateTime value);
    // "H:MM:SS": hours not padded and not limited to 24; a negative count gives "0:00:00".
    static QString TimeLeftToText(int64_t seconds);

    // Values outside the calendar are clamped to it; NaN gives 1899-12-30 00:00.
    static QDateTime ToQDateTime(TDateTime value);
    // An invalid value gives 0.
    static TDateTime FromQDateTime(const QDateTime& value);
    // The time of day of `value`, and back (an invalid time gives 0).
    static QTime ToQTime(TDateTime value);
    static TDateTime FromQTime(QTime value);
};
