// Attribute text forms and the XML character rules.
#include "XmlText.h"

#include <algorithm>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() &&
           (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i])
            return false;
    }
    return true;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

bool IsXmlCodePoint(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The position of the first byte from `i` on that may need replacing: a control character
// other than tab, line feed and carriage return, a byte of a multi-byte sequence, and with
// `references` an '&'. Where the processor has SSE2, 64 bytes are tested at once, as nearly
// all of a document is plain ASCII.
size_t NextSuspect(std::string_view text, size_t i, bool references) {
    const char* p = text.data();
    const size_t n = text.size();
#if defined(__SSE2__)
    // Signed, bytes from 0x80 on are below 0x20 as well; tab and carriage return are the two
    // bytes that are 13 with bit 2 set.
    const __m128i space = _mm_set1_epi8(0x20), four = _mm_set1_epi8(4),
                  thirteen = _mm_set1_epi8(13), lineFeed = _mm_set1_epi8('\n'),
                  ampersand = references ? _mm_set1_epi8('&') : _mm_setzero_si128();
    const auto load = [&](size_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    };
    // With no references, the zero byte counts among the control characters anyway.
    const auto suspects = [&](size_t at) {
        const __m128i b = load(at);
        const __m128i allowed = _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(b, four), thirteen),
                                             _mm_cmpeq_epi8(b, lineFeed));
        return _mm_or_si128(_mm_andnot_si128(allowed, _mm_cmpgt_epi8(space, b)),
                            _mm_cmpeq_epi8(b, ampersand));
    };
    // The same, but telling apart only the line feed: tabs and carriage returns are rare in a
    // task file, and where this flags a block the exact test decides.
    const auto roughSuspects = [&](size_t at) {
        const __m128i b = load(at);
        return _mm_or_si128(_mm_andnot_si128(_mm_cmpeq_epi8(b, lineFeed), _mm_cmpgt_epi8(space, b)),
                            _mm_cmpeq_epi8(b, ampersand));
    };
    while (i + 64 <= n) {
        for (; i + 64 <= n; i += 64) {
            const __m128i rough =
                _mm_or_si128(_mm_or_si128(roughSuspects(i), roughSuspects(i + 16)),
                             _mm_or_si128(roughSuspects(i + 32), roughSuspects(i + 48)));
            if (_mm_movemask_epi8(rough) != 0)
                break;
        }
        for (const size_t end = i + 64; i < end && i + 16 <= n; i += 16)
            if (const int mask = _mm_movemask_epi8(suspects(i)))
                return i + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
    for (; i + 16 <= n; i += 16)
        if (const int mask = _mm_movemask_epi8(suspects(i)))
            return i + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(mask)));
#endif
    for (; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if ((c < 0x20 && c != '\n' && c != '\t' && c != '\r') || c >= 0x80 ||
            (references && c == '&'))
            return i;
    }
    return n;
}

struct TSpan {
    size_t length;
    bool allowed;
};

// A well-formed UTF-8 sequence of a character XML allows at `i` (a byte >= 0x80), or the
// broken sequence to replace: its first byte and the continuation bytes after it.
TSpan Utf8Sequence(std::string_view text, size_t i) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + i;
    const size_t left = text.size() - i;
    const unsigned c = p[0];
    size_t length = 0;
    bool valid = false;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        valid = left >= 2 && IsContinuation(p[1]);
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        valid = left >= 3 && IsContinuation(p[1]) && IsContinuation(p[2]) &&
                !(c == 0xE0 && p[1] < 0xA0) &&                // overlong
                !(c == 0xED && p[1] >= 0xA0) &&               // a surrogate
                !(c == 0xEF && p[1] == 0xBF && p[2] >= 0xBE); // U+FFFE, U+FFFF
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        valid = left >= 4 && IsContinuation(p[1]) && IsContinuation(p[2]) && IsContinuation(p[3]) &&
                !(c == 0xF0 && p[1] < 0x90) && // overlong
                !(c == 0xF4 && p[1] >= 0x90);  // past U+10FFFF
    }
    if (valid)
        return {length, true};
    size_t broken = 1;
    while (broken < left && broken < 4 && IsContinuation(p[broken]))
        ++broken;
    return {broken, false};
}

// A character reference "&#N;" or "&#xH;" at `i` (an '&'): refused when it names a character
// XML does not allow. Anything else passes as one plain byte, for the parser to judge.
TSpan Reference(std::string_view text, size_t i) {
    size_t j = i + 1;
    if (j >= text.size() || text[j] != '#')
        return {1, true};
    ++j;
    const bool hex = j < text.size() && text[j] == 'x';
    if (hex)
        ++j;
    uint32_t code = 0;
    size_t digits = 0;
    for (; j < text.size(); ++j, ++digits) {
        const char c = text[j];
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = static_cast<uint32_t>(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            d = static_cast<uint32_t>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            d = static_cast<uint32_t>(c - 'A' + 10);
        else
            break;
        code = std::min<uint32_t>(code * (hex ? 16 : 10) + d, 0x110000); // saturates
    }
    if (digits == 0 || j >= text.size() || text[j] != ';')
        return {1, true};
    return {j + 1 - i, IsXmlCodePoint(code)};
}

TSpan Examine(std::string_view text, size_t i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '&')
        return Reference(text, i);
    if (c >= 0x80)
        return Utf8Sequence(text, i);
    return {1, c == '\t' || c == '\n' || c == '\r'};
}

size_t Replace(std::string& text, bool references) {
    std::string out;
    size_t replaced = 0, copied = 0;
    for (size_t i = NextSuspect(text, 0, references); i < text.size();) {
        const TSpan span = Examine(text, i);
        if (!span.allowed) {
            if (replaced++ == 0)
                out.reserve(text.size() + 2 * kReplacement.size());
            out.append(text, copied, i - copied);
            out.append(kReplacement);
            copied = i + span.length;
        }
        i = NextSuspect(text, i + span.length, references);
    }
    if (replaced > 0) {
        out.append(text, copied);
        text = std::move(out);
    }
    return replaced;
}

template <class T> std::string FormatNumber(T value) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, end);
}

// Fast paths for the forms written, which answer false for anything else. Each reads from `p`
// to where `atEnd` says the text ends: the end of a view, or a C string's terminator.

struct TViewEnd {
    const char* end;
    bool operator()(const char* p) const { return p == end; }
};

struct TCStringEnd {
    bool operator()(const char* p) const { return *p == '\0'; }
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Appends the runs of eight decimal digits from `p` to `end` on to `value`; answers where
// they stop. The fractions written for times of day have sixteen digits.
const char* AppendEightDigitRuns(const char* p, const char* end, uint64_t& value) {
    if constexpr (std::endian::native == std::endian::little) {
        for (; end - p >= 8; p += 8) {
            uint64_t chunk;
            std::memcpy(&chunk, p, 8);
            // Every byte is '0'..'9' when its high half is 3 and adding 6 keeps it so.
            constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0, kThrees = 0x3333333333333333;
            if (((chunk & kHigh) | (((chunk + 0x0606060606060606) & kHigh) >> 4)) != kThrees)
                break;
            // Pairs, then fours, then the eight: the first digit is the lowest byte.
            chunk -= 0x3030303030303030;
            chunk = chunk * 10 + (chunk >> 8);
            chunk = ((chunk & 0x000000FF000000FF) * (100 + (uint64_t{1000000} << 32)) +
                     ((chunk >> 16) & 0x000000FF000000FF) * (1 + (uint64_t{10000} << 32))) >>
                    32;
            value = value * 100000000 + static_cast<uint32_t>(chunk);
        }
    }
    return p;
}

// Up to nine digits with an optional '-', which cannot overflow; more wrap around unsigned
// and are refused once counted.
template <class AtEnd> bool PlainInteger(const char* p, AtEnd atEnd, int32_t& value) {
    const bool negative = !atEnd(p) && *p == '-';
    const char* const digits = p += negative ? 1 : 0;
    uint32_t v = 0;
    for (; !atEnd(p) && IsDigit(*p); ++p)
        v = v * 10 + static_cast<uint32_t>(*p - '0');
    if (p == digits || p - digits > 9 || !atEnd(p))
        return false;
    value = negative ? -static_cast<int32_t>(v) : static_cast<int32_t>(v);
    return true;
}

// At most 17 digits with an optional '-' and '.', such as "80" or "0.3333333333333333", that
// make an integer of at most 2^53: that integer and the power of ten are exact doubles, so one
// division rounds correctly, as from_chars does.
template <class AtEnd> bool PlainDecimal(const char* p, AtEnd atEnd, double& value) {
    static constexpr double kPowersOfTen[] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                              1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
    constexpr uint64_t kMaxExact = uint64_t{1} << 53;
    const bool negative = !atEnd(p) && *p == '-';
    p += negative ? 1 : 0;
    // Wraps around only for more digits than are accepted.
    uint64_t mantissa = 0;
    const char* const whole = p;
    for (; !atEnd(p) && IsDigit(*p); ++p)
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    ptrdiff_t digits = p - whole, fraction = 0;
    if (!atEnd(p) && *p == '.') {
        const char* const part = ++p;
        if constexpr (std::is_same_v<AtEnd, TViewEnd>)
            p = AppendEightDigitRuns(p, atEnd.end, mantissa);
        for (; !atEnd(p) && IsDigit(*p); ++p)
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
        fraction = p - part;
        digits += fraction;
    }
    if (!atEnd(p) || digits == 0 || digits > 17 || mantissa > kMaxExact)
        return false;
    // A whole number, as volumes usually are, needs no division.
    const double integer = static_cast<double>(mantissa);
    const double magnitude = fraction == 0 ? integer : integer / kPowersOfTen[fraction];
    value = negative ? -magnitude : magnitude;
    return true;
}

// "true" or "false". A view is compared as a whole word.
template <class AtEnd> bool PlainBoolean(const char* p, AtEnd atEnd, bool& value) {
    if constexpr (std::is_same_v<AtEnd, TViewEnd>) {
        const std::string_view text(p, static_cast<size_t>(atEnd.end - p));
        if (text != "true" && text != "false")
            return false;
        value = text.size() == 4;
        return true;
    }
    const auto is = [&](const char(&word)[6], size_t length) {
        for (size_t i = 0; i < length; ++i)
            if (atEnd(p + i) || p[i] != word[i])
                return false;
        return atEnd(p + length);
    };
    if (atEnd(p) || (*p == 't' ? !is("true\0", 4) : !is("false", 5)))
        return false;
    value = *p == 't';
    return true;
}

// The readers of every accepted form, for what the fast paths leave: kept out of line, so
// that the fast paths need not save registers for them.

bool BooleanInAnyForm(std::string_view text, bool& value) {
    text = Trim(text);
    if (EqualsNoCase(text, "true") || EqualsNoCase(text, "yes") || text == "1" || text == "-1") {
        value = true;
        return true;
    }
    if (EqualsNoCase(text, "false") || EqualsNoCase(text, "no") || text == "0") {
        value = false;
        return true;
    }
    return false;
}

bool IntegerInAnyForm(std::string_view text, int32_t& value) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    // Digits beyond what 64 bits hold still saturate rather than fail.
    const bool negative = text.front() == '-';
    int64_t parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (end != text.data() + text.size()) {
        if (ec != std::errc::result_out_of_range)
            return false;
        const char* p = end;
        while (p != text.data() + text.size() && *p >= '0' && *p <= '9')
            ++p;
        if (p != text.data() + text.size())
            return false;
        parsed =
            negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    } else if (ec == std::errc::result_out_of_range) {
        parsed =
            negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    } else if (ec != std::errc()) {
        return false;
    }
    if (parsed > std::numeric_limits<int32_t>::max())
        parsed = std::numeric_limits<int32_t>::max();
    if (parsed < std::numeric_limits<int32_t>::min())
        parsed = std::numeric_limits<int32_t>::min();
    value = static_cast<int32_t>(parsed);
    return true;
}

bool DecimalInAnyForm(std::string_view text, double& value) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    double parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (end != text.data() + text.size())
        return false;
    if (ec == std::errc::result_out_of_range) {
        // Too large becomes an infinity, too small zero, each keeping the sign.
        const bool negative = text.front() == '-';
        const size_t e = text.find_first_of("eE");
        const bool tiny = e != std::string_view::npos
                              ? (e + 1 < text.size() && text[e + 1] == '-')
                              : Trim(text.substr(negative ? 1 : 0)).starts_with("0.") ||
                                    text.substr(negative ? 1 : 0).starts_with(".");
        if (tiny)
            parsed = negative ? -0.0 : 0.0;
        else
            parsed = negative ? -std::numeric_limits<double>::infinity()
                              : std::numeric_limits<double>::infinity();
    } else if (ec != std::errc()) {
        return false;
    }
    value = parsed;
    return true;
}

} // namespace

namespace BRXText {

bool ParseBoolean(std::string_view text, bool& value) {
    return PlainBoolean(text.data(), TViewEnd{text.data() + text.size()}, value) ||
           BooleanInAnyForm(text, value);
}

bool ParseInteger(std::string_view text, int32_t& value) {
    return PlainInteger(text.data(), TViewEnd{text.data() + text.size()}, value) ||
           IntegerInAnyForm(text, value);
}

bool ParseDouble(std::string_view text, double& value) {
    return PlainDecimal(text.data(), TViewEnd{text.data() + text.size()}, value) ||
           DecimalInAnyForm(text, value);
}

bool ParseBoolean(const char* text, bool& value) {
    return PlainBoolean(text, TCStringEnd{}, value) || BooleanInAnyForm(text, value);
}

bool ParseInteger(const char* text, int32_t& value) {
    return PlainInteger(text, TCStringEnd{}, value) || IntegerInAnyForm(text, value);
}

bool ParseDouble(const char* text, double& value) {
    return PlainDecimal(text, TCStringEnd{}, value) || DecimalInAnyForm(text, value);
}

bool ParseDateTime(std::string_view text, TDateTime& value) {
    text = Trim(text);
    if (text.size() >= 10 && text[4] == '-')
        return TBRXDateUtils::ParseIso(text, value);
    return ParseDouble(text, value);
}

std::string FormatBoolean(bool value) {
    return value ? "true" : "false";
}

std::string FormatInteger(int64_t value) {
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, end);
}

std::string FormatDouble(double value) {
    return FormatNumber(value);
}

std::string FormatFloat(float value) {
    return FormatNumber(value);
}

std::string FormatDateTime(TDateTime value) {
    if (!std::isfinite(value) || value < TBRXDateUtils::kMinDateTime ||
        value > TBRXDateUtils::kMaxDateTime)
        return FormatDouble(value);
    return TBRXDateUtils::FormatIso(value);
}

bool IsXmlText(std::string_view text) {
    for (size_t i = NextSuspect(text, 0, false); i < text.size();) {
        const TSpan span = Examine(text, i);
        if (!span.allowed)
            return false;
        i = NextSuspect(text, i + span.length, false);
    }
    return true;
}

size_t ReplaceNonXmlCharacters(std::string& text) {
    return Replace(text, false);
}

size_t ReplaceNonXmlCharactersInDocument(std::string& text) {
    return Replace(text, true);
}

} // namespace BRXText
