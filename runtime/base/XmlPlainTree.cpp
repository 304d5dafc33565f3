// The plain form's parser: one pass over the text, each byte looked at once or twice.
#include "XmlPlainTree.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

enum : uint8_t { kSpace = 1, kNameStart = 2, kName = 4, kValueMark = 8 };

constexpr std::array<uint8_t, 256> MakeClasses() {
    std::array<uint8_t, 256> c{};
    for (const char s : {' ', '\t', '\n', '\r'})
        c[static_cast<uint8_t>(s)] |= kSpace;
    for (int ch = 'a'; ch <= 'z'; ++ch)
        c[ch] |= kNameStart | kName;
    for (int ch = 'A'; ch <= 'Z'; ++ch)
        c[ch] |= kNameStart | kName;
    for (const char s : {'_', ':'})
        c[static_cast<uint8_t>(s)] |= kNameStart | kName;
    for (int ch = '0'; ch <= '9'; ++ch)
        c[ch] |= kName;
    for (const char s : {'.', '-'})
        c[static_cast<uint8_t>(s)] |= kName;
    // What a value of the plain form may not hold, or holds only as an entity's start.
    for (const char s : {'<', '&', '\t', '\n', '\r', '\0'})
        c[static_cast<uint8_t>(s)] |= kValueMark;
    return c;
}

constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

bool Is(char c, uint8_t cls) {
    return (kClasses[static_cast<uint8_t>(c)] & cls) != 0;
}

#if defined(__SSE2__)
unsigned Equal(__m128i b, char c) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8(c))));
}
#endif

// The first character from p on that is not white space; stops at the NUL after the text.
// Runs of white space are one character between attributes, or a line break and an indent
// between tags.
const char* SkipSpace(const char* p, const char* end) {
    if (!Is(*p, kSpace))
        return p;
    ++p;
#if defined(__SSE2__)
    if (Is(*p, kSpace) && p + 16 <= end) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned space = Equal(b, ' ') | Equal(b, '\n') | Equal(b, '\t') | Equal(b, '\r');
        if (space != 0xFFFF)
            return p + std::countr_one(space);
        p += 16;
    }
#endif
    while (Is(*p, kSpace))
        ++p;
    return p;
}

// The first `quote` or character of kValueMark from p on, or `end`.
const char* ValueStop(const char* p, const char* end, char quote) {
#if defined(__SSE2__)
    for (; p + 16 <= end; p += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(b, _mm_set1_epi8(0x1F)), b);
        if (const unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(control)) |
                                  Equal(b, quote) | Equal(b, '<') | Equal(b, '&'))
            return p + std::countr_zero(stop);
    }
#endif
    while (p < end && *p != quote && !Is(*p, kValueMark))
        ++p;
    return p;
}

// Appends the value in [p, end) to `out` decoded; false for a character the plain form does
// not allow in a value.
bool DecodeValue(const char* p, const char* end, std::string& out) {
    for (; p < end; ++p) {
        if (!Is(*p, kValueMark)) {
            out += *p;
            continue;
        }
        // Any mark but an entity's '&' matches none of them.
        static constexpr struct {
            std::string_view reference;
            char character;
        } kEntities[] = {
            {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}};
        const std::string_view rest(p, static_cast<size_t>(end - p));
        bool known = false;
        for (const auto& e : kEntities) {
            if (rest.starts_with(e.reference)) {
                out += e.character;
                p += e.reference.size() - 1;
                known = true;
                break;
            }
        }
        if (!known)
            return false;
    }
    return true;
}

} // namespace

bool TXmlPlainTree::Parse(const char* text, size_t size, size_t enough) {
    parsed_ = 0;
    elements_.clear();
    attributes_.clear();
    decoded_.clear();
    decodedValues_.clear();
    open_.assign(1, 0);
    lastChild_.assign(1, TXmlPlainElement::kNone);
    elements_.push_back(TXmlPlainElement{""});
    const char* p = text;
    const char* const end = text + size;
    // White space past `end` (the buffer goes on) is the text's last.
    const auto skipSpace = [&] {
        p = std::min(SkipSpace(p, end), end);
    };
    // The name from p on, which p is left just after.
    const auto name = [&]() -> const char* {
        if (p >= end || !Is(*p, kNameStart))
            return nullptr;
        const char* const begin = p;
        while (Is(*++p, kName)) {
        }
        return p < end ? begin : nullptr;
    };
    const auto length = [](const char* begin, const char* end_) {
        return static_cast<uint32_t>(end_ - begin);
    };
    // The decoded values point into decoded_ once it has stopped growing.
    const auto finish = [&](size_t parsed) {
        for (const auto& [attribute, at] : decodedValues_)
            attributes_[attribute].value = decoded_.data() + at;
        parsed_ = parsed;
        return true;
    };
    // After an element: whether it is a top-level one that ends the part asked for.
    const auto done = [&] {
        return open_.size() == 1 && static_cast<size_t>(p - text) >= enough &&
               finish(static_cast<size_t>(p - text));
    };
    for (;;) {
        skipSpace();
        if (p >= end)
            return p == end && open_.size() == 1 && finish(size);
        if (*p != '<' || ++p == end)
            return false;
        if (*p == '/') {
            ++p;
            const char* const begin = name();
            if (!begin)
                return false;
            const std::string_view closed(begin, length(begin, p));
            skipSpace();
            if (p >= end || *p != '>' || open_.size() == 1)
                return false;
            const TXmlPlainElement& open = elements_[open_.back()];
            if (closed != std::string_view(open.name, open.nameLength))
                return false;
            ++p;
            open_.pop_back();
            lastChild_.pop_back();
            if (done())
                return true;
            continue;
        }
        const char* const elementName = name();
        if (!elementName)
            return false;
        // Written in place, field by field: a copy of a whole element or attribute built
        // beside it would wait for its own fields' stores.
        const auto index = static_cast<uint32_t>(elements_.size());
        {
            TXmlPlainElement& element = elements_.emplace_back();
            element.name = elementName;
            element.nameLength = length(elementName, p);
            element.firstAttribute = static_cast<uint32_t>(attributes_.size());
        }
        uint32_t attributeCount = 0;
        uint32_t& previous = lastChild_.back();
        (previous == TXmlPlainElement::kNone ? elements_[open_.back()].firstChild
                                             : elements_[previous].nextSibling) = index;
        previous = index;
        char after = *p++; // what ends the name or the value before
        bool empty = false;
        for (;;) {
            if (after == '>')
                break;
            if (after == '/') {
                if (p >= end || *p++ != '>')
                    return false;
                empty = true;
                break;
            }
            if (!Is(after, kSpace))
                return false;
            skipSpace();
            if (p < end && (*p == '>' || *p == '/')) {
                after = *p++;
                continue;
            }
            const char* const attributeName = name();
            if (!attributeName)
                return false;
            const uint32_t nameLength = length(attributeName, p);
            after = *p++;
            if (after != '=') {
                if (!Is(after, kSpace))
                    return false;
                skipSpace();
                if (p >= end || *p++ != '=')
                    return false;
            }
            skipSpace();
            if (p >= end || (*p != '"' && *p != '\''))
                return false;
            const char quote = *p++;
            // Most values need no decoding: they end at the first mark.
            const char* close = ValueStop(p, end, quote);
            const char* value = p;
            uint32_t valueLength = length(p, close);
            if (close >= end || *close != quote) {
                const char* const stop = close;
                close = static_cast<const char*>(
                    std::memchr(stop, quote, static_cast<size_t>(end - stop)));
                const size_t at = decoded_.size();
                if (!close || !DecodeValue(p, close, decoded_))
                    return false;
                value = nullptr;
                valueLength = static_cast<uint32_t>(decoded_.size() - at);
                decodedValues_.emplace_back(attributes_.size(), at);
            }
            if (close + 1 >= end)
                return false;
            TXmlPlainAttribute& attribute = attributes_.emplace_back();
            attribute.name = attributeName;
            attribute.value = value;
            attribute.nameLength = nameLength;
            attribute.valueLength = valueLength;
            ++attributeCount;
            p = close + 1;
            after = *p++;
        }
        elements_[index].attributeCount = attributeCount;
        if (!empty) {
            open_.push_back(index);
            lastChild_.push_back(TXmlPlainElement::kNone);
        } else if (done()) {
            return true;
        }
    }
}
