// The headless player's script language: lines into words, and the forms of its values.
// Nothing here acts on the player; HeadlessCommands.h holds the commands.
#pragma once

#include "runtime/base/DateUtils.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A line that cannot run; the runner names the script and the line.
class EScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TScriptWord {
    std::string text;
    bool quoted = false;

    // A plain (unquoted) word equal to `keyword`.
    bool Is(std::string_view keyword) const { return !quoted && text == keyword; }
};

// Words separated by blanks; "quoted text" may hold blanks, with \" and \\ as its escapes;
// '#' outside quotes starts a comment. Raises EScriptError for an unclosed quote.
std::vector<TScriptWord> SplitScriptLine(std::string_view line);

// The value forms. Each answers false for text that is not of its form, or out of range.
namespace ScriptValues {
// Decimal or 0x-hexadecimal, optionally negative, of at most 32 bits of magnitude.
bool Integer(std::string_view text, int64_t& value);
// A finite decimal number.
bool Number(std::string_view text, double& value);
// A length in seconds: S, M:SS or H:MM:SS.
bool Length(std::string_view text, double& seconds);
// A sum of <number><unit> with the units d, h, m, s and ms, like 90s, 1h30m, 500ms.
enum class TDurationForm { Ok, NotADuration, TooLong /* over 64 bits of milliseconds */ };
TDurationForm Duration(std::string_view text, int64_t& ms);
// A local moment "YYYY-MM-DD HH:MM[:SS[.mmm]]", given as the date word and the time word.
bool Moment(std::string_view date, std::string_view time, TDateTime& moment);
} // namespace ScriptValues

// The words of one command line, with checked access to its arguments.
class TScriptArgs {
public:
    explicit TScriptArgs(std::vector<TScriptWord> words) : words_(std::move(words)) {}

    size_t Count() const { return words_.size(); }
    bool Empty() const { return words_.empty(); }
    const TScriptWord& operator[](size_t at) const { return words_[at]; }
    const std::vector<TScriptWord>& Words() const { return words_; }

    // Raises "usage: ..." unless the line has from `least` to `most` words.
    void Expect(size_t least, size_t most, std::string_view usage) const;
    [[noreturn]] static void Usage(std::string_view usage);

    // The word at `at` as a value; raises EScriptError naming the word when it is not one.
    double Length(size_t at) const;
    int64_t Duration(size_t at) const;
    // The date at `at` and the time after it, when there is one.
    TDateTime Moment(size_t at) const;
    // A whole number from `least` to `most`.
    int64_t Integer(size_t at, int64_t least, int64_t most, std::string_view what) const;

    // The line as the log shows a user's act: words joined by blanks, quoted ones in quotes.
    std::string Text() const;

private:
    std::vector<TScriptWord> words_;
};
