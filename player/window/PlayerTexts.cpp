// The window's texts and time formats.
#include "player/window/PlayerTexts.h"

#include "player/Localization.h"

#include <cmath>
#include <iostream>

QString TVEMOPlayerTexts::Get(const char* key) const {
    const std::string path = std::string(kSection) + '\\' + key;
    if (std::optional<std::string> value = localization_.Lookup(path))
        return QString::fromStdString(*value);
    if (missing_.insert(key).second)
        std::cerr << "vemo-player: no text for " << path << '\n';
    return QString::fromLatin1(key);
}

QString TVEMOPlayerTexts::FormatLength(double seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds))
        return {};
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
    if (seconds < 0)
        seconds = 0;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
