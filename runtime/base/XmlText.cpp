// Attribute text forms and the XML character rules.
#include "XmlText.h"

#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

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
// `references` an '&'. Where the processor has SSE2, sixteen bytes are tested at once, as
// nearly all of a document is plain ASCII.
size_t NextSuspect(std::string_view text, size_t i, bool references) {
    const char* p = text.data();
    const size_t n = text.size();
#if defined(__SSE2__)
    const __m128i control = _mm_set1_epi8(static_cast<char>(0xE0)), none = _mm_setzero_si128(),
                  tab = _mm_set1_epi8('\t'), lineFeed = _mm_set1_epi8('\n'),
                  carriageReturn = _mm_set1_epi8('\r'), ampersand = _mm_set1_epi8('&');
    for (; i + 16 <= n; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i hits = _mm_andnot_si128(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, tab), _mm_cmpeq_epi8(b, lineFeed)),
                         _mm_cmpeq_epi8(b, carriageReturn)),
            _mm_cmpeq_epi8(_mm_and_si128(b, control), none));
        if (references)
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(b, ampersand));
        // The high bit of every byte of 0x80 and above counts as well.
        if (const int mask = _mm_movemask_epi8(hits) | _mm_movemask_epi8(b))
            return i + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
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

// Fast paths for the forms written, which answer false for anything else.

// Up to nine digits with an optional '-': no overflow is possible.
bool PlainInteger(std::string_view text, int32_t& value) {
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = text.substr(negative ? 1 : 0);
    if (digits.empty() || digits.size() > 9)
        return false;
    int32_t v = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    value = negative ? -v : v;
    return true;
}

// At most 17 digits with an optional '-' and '.', such as "80" or "0.3333333333333333", that
// make an integer of at most 2^53: that integer and the power of ten are exact doubles, so one
// division rounds correctly, as from_chars does.
bool PlainDecimal(std::string_view text, double& value) {
    static constexpr double kPowersOfTen[] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                              1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
    constexpr uint64_t kMaxExact = uint64_t{1} << 53;
    const bool negative = !text.empty() && text.front() == '-';
    uint64_t mantissa = 0;
    size_t digits = 0, fraction = 0;
    bool point = false;
    for (size_t i = negative ? 1 : 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9' || ++digits > 17)
            return false;
        mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
        fraction += point ? 1 : 0;
    }
    if (digits == 0 || mantissa > kMaxExact)
        return false;
    const double magnitude = static_cast<double>(mantissa) / kPowersOfTen[fraction];
    value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace

namespace BRXText {

bool ParseBoolean(std::string_view text, bool& value) {
    if (text == "true" || text == "false") { // as written
        value = text.size() == 4;
        return true;
    }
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

bool ParseInteger(std::string_view text, int32_t& value) {
    if (PlainInteger(text, value))
        return true;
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

bool ParseDouble(std::string_view text, double& value) {
    if (PlainDecimal(text, value))
        return true;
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
