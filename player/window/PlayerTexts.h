// TVEMOPlayerTexts: the window's own texts from the host's language files, the notices' texts,
// and the way the window writes lengths, times left and texts too long to show.
#pragma once

#include <QString>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

class TVEMOLocalizationService;
struct TBRXNotice;

// The window's keys live in the "[Player]" section of the language files, read through the host's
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
    // The notice in the user's language, as NoticeText words it, its moments in the user's
    // locale.
    QString Notice(const TBRXNotice& notice) const;

    // A track's length, "M:SS" below an hour and "H:MM:SS" from there; empty for 0 (unknown)
    // and for values that are not a positive number.
    static QString FormatLength(double seconds);
    // The time left until a moment, "H:MM:SS": hours are not padded nor limited to 24; a
    // negative count (a moment already past) shows "0:00:00".
    static QString FormatTimeLeft(int64_t seconds);
    // The time left as the status bar shows it: "H:MM:SS" below a day, from there the days
    // in the words of "CountdownDays" ("2 d 23:59:31").
    QString FormatCountdown(int64_t seconds) const;

    // At most `maxChars` UTF-16 units of `text`, the last of them "…" when it was cut; never
    // splits a character. Reads no more of `text` than it keeps, so a name of megabytes
    // costs no more than a short one.
    static QString Shortened(std::string_view utf8, int maxChars);
    static QString Shortened(const QString& text, int maxChars);

private:
    const TVEMOLocalizationService& localization_;
    mutable std::set<std::string> missing_;
};
