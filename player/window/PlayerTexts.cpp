// The window's texts and time formats.
#include "player/window/PlayerTexts.h"

#include "player/HostNotices.h"
#include "player/Localization.h"
#include "runtime/base/Notices.h"
#include "runtime/ui/LocaleFormat.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

// Looks up the window's texts and formats notices, track lengths, countdowns and names that are
// too long to show. Get is the one lookup for the window's own keys, and FormatCountdown takes its
// wording for days from there. Notice rewrites the moments in a copy of the notice before
// NoticeText words it. The two Shortened overloads form a chain: the byte one cuts roughly and
// cheaply, the QString one makes the exact cut and adds this ellipsis.
constexpr QChar kEllipsis(0x2026);

} // namespace

QString TVEMOPlayerTexts::Get(const char* key) const {
    const std::string path = std::string(kSection) + '\\' + key;
    if (std::optional<std::string> value = localization_.Lookup(path))
        return QString::fromStdString(*value);
    // insert answers false for a key that is already in the set, so a text asked for on every
    // timer tick is reported once and not four times a second.
    if (missing_.insert(key).second)
        std::cerr << "vemo-player: no text for " << path << '\n';
    return QString::fromLatin1(key);
}

QString TVEMOPlayerTexts::Notice(const TBRXNotice& notice) const {
    // Notices carry moments as "YYYY-MM-DDTHH:MM:SS"; the window shows them as the user's
    // locale writes dates and times.
    TBRXNotice shown = notice;
    for (std::string& arg : shown.args) {
        // The length test comes first, so the two index reads stay inside the string. Arguments of
        // another shape, or with an impossible date or time, are left as they came.
        if (arg.size() != 19 || arg[4] != '-' || arg[10] != 'T')
            continue;
        const QString text = QString::fromStdString(arg);
        const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
        const QTime time = QTime::fromString(text.mid(11), Qt::ISODate);
        if (!date.isValid() || !time.isValid())
            continue;
        arg = TBRXLocaleFormat::DateTimeToText(
                  TBRXLocaleFormat::FromQDateTime(QDateTime(date, time, Qt::UTC)))
                  .toStdString();
    }
    return QString::fromStdString(NoticeText(localization_, shown));
}

QString TVEMOPlayerTexts::FormatLength(double seconds) {
    // Written as a negated comparison so that NaN, which compares false with everything, is caught
    // here too.
    if (!(seconds > 0) || !std::isfinite(seconds))
        return {};
    // Rounds before splitting into units: 59.6 becomes 60 and shows "1:00", where rounding the
    // seconds alone would show "0:60".
    const auto total = static_cast<int64_t>(std::llround(seconds));
    const int64_t hours = total / 3600, minutes = total / 60 % 60, rest = total % 60;
    if (hours == 0)
        return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(rest, 2, 10, QLatin1Char('0'));
}

QString TVEMOPlayerTexts::FormatTimeLeft(int64_t seconds) {
    return TBRXLocaleFormat::TimeLeftToText(seconds);
}

QString TVEMOPlayerTexts::FormatCountdown(int64_t seconds) const {
    constexpr int64_t kDay = 86400;
    if (seconds < kDay)
        return FormatTimeLeft(seconds);
    // 90061 seconds give 1 day and "01:01:01": 90061 / 3600 is 25, and % 24 leaves 1.
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(seconds / 3600 % 24, 2, 10, QLatin1Char('0'))
                             .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return Get("CountdownDays").arg(QString::number(seconds / kDay), time);
}

QString TVEMOPlayerTexts::Shortened(std::string_view utf8, int maxChars) {
    // A UTF-16 unit takes at least one byte; one more character tells whether it was cut.
    const size_t keep = static_cast<size_t>(std::max(maxChars, 1)) * 4 + 4;
    if (utf8.size() > keep) {
        size_t end = keep;
        // utf8[end] is the first byte dropped. While it is a continuation byte (binary 10xxxxxx)
        // the cut lies inside a character.
        while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end; // back to the first byte of a character
        utf8 = utf8.substr(0, end);
    }
    return Shortened(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), maxChars);
}

QString TVEMOPlayerTexts::Shortened(const QString& text, int maxChars) {
    if (text.size() <= maxChars)
        return text;
    qsizetype end = std::max(maxChars - 1, 0);
    // A high surrogate must not stay without its partner, so the result may be one unit shorter
    // than maxChars.
    if (end > 0 && text[end - 1].isHighSurrogate())
        --end;
    return text.left(end) + kEllipsis;
}
