// The script language's words and values.
#include "ScriptLanguage.h"

#include <charconv>
#include <cmath>

namespace {

// Cuts a script line into words and reads the text of single words as numbers, lengths, durations
// and moments. SplitScriptLine makes the words that a TScriptArgs holds, and its getters pass the
// text of a word to the matching ScriptValues function. Those functions report bad text by their
// return value, which the getters turn into an EScriptError quoting the word. The getters index
// words_ without a check, so a command has to call Expect or test Count first.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

} // namespace

std::vector<TScriptWord> SplitScriptLine(std::string_view line) {
    std::vector<TScriptWord> words;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (IsBlank(c)) {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            // The quoted mark keeps an empty "" as a word of its own, and keeps a quoted word from
            // matching a keyword in Is.
            TScriptWord word{{}, true};
            for (++i;; ++i) {
                if (i >= line.size())
                    throw EScriptError("the quoted text is not closed");
                if (line[i] == '"')
                    break;
                // A backslash escapes only a quote or another backslash, so "a\"b" gives a"b,
                // while the one in "C:\music" stays as text.
                if (line[i] == '\\' && i + 1 < line.size() &&
                    (line[i + 1] == '"' || line[i + 1] == '\\'))
                    ++i;
                word.text += line[i];
            }
            ++i;
            words.push_back(std::move(word));
        } else {
            const size_t start = i;
            // A '#' inside a plain word does not end it, so a#b is one word; a quote does, so ab"c
            // d" gives the two words ab and c d.
            while (i < line.size() && !IsBlank(line[i]) && line[i] != '"')
                ++i;
            words.push_back({std::string(line.substr(start, i - start)), false});
        }
    }
    return words;
}

namespace ScriptValues {

// The minus sign and the 0x prefix are taken off by hand, so -0x10 gives -16. A second minus
// fails, since from_chars reads no sign into an unsigned number. `value` is written only on
// success.
bool Integer(std::string_view text, int64_t& value) {
    int base = 10;
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        magnitude > 0xFFFFFFFFull)
        return false;
    value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

// from_chars also reads inf and nan, which isfinite turns away. It writes straight to `value`, so
// 12x answers false yet leaves 12 there.
bool Number(std::string_view text, double& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() &&
           std::isfinite(value);
}

bool Length(std::string_view text, double& seconds) {
    double total = 0;
    size_t fields = 0;
    while (true) {
        const size_t colon = text.find(':');
        double field = 0;
        if (++fields > 3 || !Number(text.substr(0, colon), field) || field < 0)
            return false;
        // Each further field shifts the earlier ones up by sixty: 1:02:03 goes 1, 62, 3723. Fields
        // are not held below 60, so 90:00 gives 5400.
        total = total * 60 + field;
        if (colon == std::string_view::npos)
            break;
        text.remove_prefix(colon + 1);
    }
    if (!std::isfinite(total))
        return false;
    seconds = total;
    return true;
}

TDurationForm Duration(std::string_view text, int64_t& ms) {
    if (text.empty())
        return TDurationForm::NotADuration;
    int64_t total = 0;
    bool overflow = false;
    while (!text.empty()) {
        size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
            ++digits;
        int64_t amount = 0;
        // Only digits reach Integer, so no sign or hexadecimal form gets through: 0x10s stops at
        // the x, which is no unit.
        if (digits == 0 || !Integer(text.substr(0, digits), amount))
            return TDurationForm::NotADuration;
        text.remove_prefix(digits);
        int64_t unit = 0;
        // ms is tested before m, or 500ms would be read as 500 minutes and then fail on the s.
        if (text.substr(0, 2) == "ms") {
            unit = 1;
            text.remove_prefix(2);
        } else if (!text.empty() &&
                   (text[0] == 'd' || text[0] == 'h' || text[0] == 'm' || text[0] == 's')) {
            unit = text[0] == 'd'   ? 86400000
                   : text[0] == 'h' ? 3600000
                   : text[0] == 'm' ? 60000
                                    : 1000;
            text.remove_prefix(1);
        } else {
            return TDurationForm::NotADuration;
        }
        int64_t part = 0;
        if (__builtin_mul_overflow(amount, unit, &part) ||
            __builtin_add_overflow(total, part, &total))
            overflow = true; // the rest is still read, so that bad text is named as such
    }
    // The sum may have wrapped by now, so it is dropped and `ms` stays as it was.
    if (overflow)
        return TDurationForm::TooLong;
    ms = total;
    return TDurationForm::Ok;
}

bool Moment(std::string_view date, std::string_view time, TDateTime& moment) {
    std::string text(date);
    if (!time.empty())
        text.append("T").append(time);
    return TBRXDateUtils::ParseIso(text, moment);
}

} // namespace ScriptValues

void TScriptArgs::Usage(std::string_view usage) {
    throw EScriptError("usage: " + std::string(usage));
}

void TScriptArgs::Expect(size_t least, size_t most, std::string_view usage) const {
    if (words_.size() < least || words_.size() > most)
        Usage(usage);
}

double TScriptArgs::Length(size_t at) const {
    double seconds = 0;
    if (!ScriptValues::Length(words_[at].text, seconds))
        throw EScriptError("not a length: \"" + words_[at].text + "\"");
    return seconds;
}

int64_t TScriptArgs::Duration(size_t at) const {
    int64_t ms = 0;
    switch (ScriptValues::Duration(words_[at].text, ms)) {
    case ScriptValues::TDurationForm::Ok:
        return ms;
    case ScriptValues::TDurationForm::TooLong:
        throw EScriptError("the duration \"" + words_[at].text + "\" is too long");
    default:
        throw EScriptError("not a duration: \"" + words_[at].text + "\" (like 90s, 1h30m, 500ms)");
    }
}

TDateTime TScriptArgs::Moment(size_t at) const {
    // Whatever word follows the date is taken as its time, so a command that reads a moment can
    // put no other argument there. An empty "" counts as no time.
    const std::string_view time =
        at + 1 < words_.size() ? std::string_view(words_[at + 1].text) : std::string_view();
    TDateTime moment = 0;
    if (!ScriptValues::Moment(words_[at].text, time, moment))
        throw EScriptError("not a moment: \"" + words_[at].text +
                           (time.empty() ? "" : " " + std::string(time)) + "\"");
    return moment;
}

int64_t TScriptArgs::Integer(size_t at, int64_t least, int64_t most, std::string_view what) const {
    int64_t value = 0;
    if (!ScriptValues::Integer(words_[at].text, value) || value < least || value > most)
        throw EScriptError("not " + std::string(what) + ": \"" + words_[at].text + "\"");
    return value;
}

std::string TScriptArgs::Text() const {
    std::string line;
    for (const TScriptWord& word : words_) {
        if (!line.empty())
            line += ' ';
        line += word.quoted ? '"' + word.text + '"' : word.text;
    }
    return line;
}
