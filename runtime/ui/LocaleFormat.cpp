// The locale's date and time formats and the conversions between DateTime and Qt values.
#include "runtime/ui/LocaleFormat.h"

#include <QLocale>

namespace {

// Drops the time-zone fields ("t" to "tttt", outside quoted text) with the blanks before
// them.
QString WithoutTimeZone(const QString& format) {
    QString result;
    bool quoted = false;
    // An escaped quote ('') flips the flag twice and so leaves it as it was, and a quoted t is
    // copied as ordinary text.
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't') {
            // For "HH:mm:ss tttt" the blank before the first t is cut from the result and the
            // inner loop steps over the other three, which leaves "HH:mm:ss".
            while (!result.isEmpty() && result.back().isSpace())
                result.chop(1);
            while (i + 1 < format.size() && format[i + 1] == u't')
                ++i;
            continue;
        }
        result += c;
    }
    // A zone field at the front leaves the blank that followed it, which the trim removes.
    return result.trimmed();
}

QTime TimeOfParts(const TBRXDateParts& p) {
    return QTime(p.hour, p.minute, p.second, p.millisecond);
}

} // namespace

QString TBRXLocaleFormat::ShortDateFormat() {
    return QLocale().dateFormat(QLocale::ShortFormat);
}

QString TBRXLocaleFormat::LongTimeFormat() {
    return WithoutTimeZone(QLocale().timeFormat(QLocale::LongFormat));
}

QString TBRXLocaleFormat::DateTimeFormat() {
    return ShortDateFormat() + u' ' + LongTimeFormat();
}

QString TBRXLocaleFormat::TimeToText(TDateTime value) {
    return QLocale().toString(ToQTime(value), LongTimeFormat());
}

QString TBRXLocaleFormat::DateTimeToText(TDateTime value) {
    const TBRXDateParts p = TBRXDateUtils::Decode(value);
    const QLocale locale;
    QString text = locale.toString(QDate(p.year, p.month, p.day), ShortDateFormat());
    if (p.hour != 0 || p.minute != 0 || p.second != 0 || p.millisecond != 0)
        text += u' ' + locale.toString(TimeOfParts(p), LongTimeFormat());
    return text;
}

QString TBRXLocaleFormat::TimeLeftToText(int64_t seconds) {
    if (seconds < 0)
        seconds = 0;
    // 90061 seconds give "25:01:01": 90061 / 3600 is 25, 1501 % 60 is 1 and 90061 % 60 is 1.
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QDateTime TBRXLocaleFormat::ToQDateTime(TDateTime value) {
    const TBRXDateParts p = TBRXDateUtils::Decode(value);
    return QDateTime(QDate(p.year, p.month, p.day), TimeOfParts(p), Qt::UTC);
}

TDateTime TBRXLocaleFormat::FromQDateTime(const QDateTime& value) {
    if (!value.isValid())
        return 0;
    // date() and time() read the value in its own time zone and convert nothing, so a value made
    // by ToQDateTime comes back with the same wall-clock parts.
    const QDate date = value.date();
    const QTime time = value.time();
    return TBRXDateUtils::EncodeDateTime({date.year(), date.month(), date.day(), time.hour(),
                                          time.minute(), time.second(), time.msec()});
}

QTime TBRXLocaleFormat::ToQTime(TDateTime value) {
    return TimeOfParts(TBRXDateUtils::Decode(TBRXDateUtils::TimeOf(value)));
}

TDateTime TBRXLocaleFormat::FromQTime(QTime value) {
    // Midnight also gives 0, so a caller cannot tell it from an invalid time by the result.
    return value.isValid() ? value.msecsSinceStartOfDay() * kOneMillisecond : 0;
}
