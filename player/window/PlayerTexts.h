// TVEMOPlayerTexts: the window's own texts from the host's language files, and the way it
// writes lengths and times left.
#pragma once

#include <QString>

#include <cstdint>
#include <set>
#include <string>

class TVEMOLocalizationService;

// Every key lives in the "[Player]" section of the language files, read through the host's
// localization service (the current language, then English).
class TVEMOPlayerTexts {
public:
    static constexpr const char* kSection = "Player";

    explicit TVEMOPlayerTexts(const TVEMOLocalizationService& localization)
        : localization_(localization) {}

    // The text of `key`; a key that no language file has answers the key itself, and is
    // reported once on standard error and remembered in Missing().
    QString Get(const char* key) const;
    // Keys asked for that no language file answered.
    const std::set<std::string>& Missing() const { return missing_; }

    // A track's length, "M:SS" below an hour and "H:MM:SS" from there; empty for 0 (unknown)
    // and for values that are not a positive number.
    static QString FormatLength(double seconds);
    // The time left until a moment, "H:MM:SS": hours are not padded nor limited to 24; a
    // negative count (a moment already past) shows "0:00:00".
    static QString FormatTimeLeft(int64_t seconds);

private:
    const TVEMOLocalizationService& localization_;
    mutable std::set<std::string> missing_;
};
