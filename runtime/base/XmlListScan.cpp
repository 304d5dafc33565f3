// A scanner of tags that follows nesting without building a tree.
#include "XmlListScan.h"

#include "ByteScan.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

enum class TTagKind { Start, Empty, End, Other, Bad, EndOfText };

struct TTag {
    TTagKind kind = TTagKind::EndOfText;
    std::string_view name;
    size_t begin = 0; // the '<'
    size_t end = 0;   // just after the '>'
};

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

class TTagScanner {
public:
    explicit TTagScanner(std::string_view text) : t_(text) {}

    // The next tag from the present position on; text between tags is passed over.
    TTag Next() {
        const char* lt = static_cast<const char*>(std::memchr(t_.data() + i_, '<', t_.size() - i_));
        if (!lt)
            return {};
        TTag tag;
        tag.begin = static_cast<size_t>(lt - t_.data());
        const std::string_view rest = t_.substr(tag.begin);
        if (rest.starts_with("<?"))
            return Skip(tag, "?>");
        if (rest.starts_with("<!--"))
            return Skip(tag, "-->");
        if (rest.starts_with("<![CDATA["))
            return Skip(tag, "]]>");
        if (rest.starts_with("<!"))
            return Bad(tag); // a document type declaration: its entities are the parser's
        const bool end = rest.starts_with("</");
        size_t j = tag.begin + (end ? 2 : 1);
        const size_t nameBegin = j;
        while (j < t_.size() && !IsSpace(t_[j]) && t_[j] != '/' && t_[j] != '>')
            ++j;
        if (j == nameBegin)
            return Bad(tag);
        tag.name = t_.substr(nameBegin, j - nameBegin);
        if (end) {
            while (j < t_.size() && IsSpace(t_[j]))
                ++j;
            if (j >= t_.size() || t_[j] != '>')
                return Bad(tag);
            tag.kind = TTagKind::End;
            return Finish(tag, j + 1);
        }
        // Attributes: their values may hold '>' and '/'.
        for (j = NextMarkOfTag(j); j < t_.size() && t_[j] != '>'; j = NextMarkOfTag(j + 1)) {
            const void* close = std::memchr(t_.data() + j + 1, t_[j], t_.size() - j - 1);
            if (!close)
                return Bad(tag);
            j = static_cast<size_t>(static_cast<const char*>(close) - t_.data());
        }
        if (j >= t_.size())
            return Bad(tag);
        tag.kind = t_[j - 1] == '/' ? TTagKind::Empty : TTagKind::Start;
        return Finish(tag, j + 1);
    }

private:
    // The first '>' or quote from `j` on, or the end of the text.
    size_t NextMarkOfTag(size_t j) const {
        using namespace byte_scan;
        for (; j + 8 <= t_.size(); j += 8) {
            const uint64_t w = Load(t_.data() + j);
            if (const uint64_t hits = BytesEqual(w, '>') | BytesEqual(w, '"') | BytesEqual(w, '\''))
                return j + FirstFlagged(hits);
        }
        while (j < t_.size() && t_[j] != '>' && t_[j] != '"' && t_[j] != '\'')
            ++j;
        return j;
    }

    TTag Skip(TTag& tag, std::string_view terminator) {
        const size_t close = t_.find(terminator, tag.begin + 2);
        if (close == std::string_view::npos)
            return Bad(tag);
        tag.kind = TTagKind::Other;
        return Finish(tag, close + terminator.size());
    }
    TTag Bad(TTag& tag) {
        tag.kind = TTagKind::Bad;
        return tag;
    }
    TTag Finish(TTag& tag, size_t end) {
        tag.end = end;
        i_ = end;
        return tag;
    }

    std::string_view t_;
    size_t i_ = 0;
};

// Where the characters that markup turns on stand in the 64 bytes from `at` (fewer at the
// text's end): bit k of each mask flags the byte at + k.
struct TBlockMarks {
    uint64_t lt = 0, gt = 0, quote = 0, apostrophe = 0;
};

TBlockMarks MarksAt(std::string_view text, size_t at) {
    TBlockMarks m;
    size_t k = 0;
#if defined(__SSE2__)
    const auto flags = [](__m128i bytes, char c) {
        return static_cast<uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)))));
    };
    const auto add = [&](size_t offset) {
        const __m128i b =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at + offset));
        m.lt |= flags(b, '<') << offset;
        m.gt |= flags(b, '>') << offset;
        m.quote |= flags(b, '"') << offset;
        m.apostrophe |= flags(b, '\'') << offset;
    };
    if (at + 64 <= text.size()) {
        add(0);
        add(16);
        add(32);
        add(48);
        return m;
    }
    for (; at + k + 16 <= text.size(); k += 16)
        add(k);
#endif
    for (; k < 64 && at + k < text.size(); ++k) {
        const char c = text[at + k];
        m.lt |= uint64_t{c == '<'} << k;
        m.gt |= uint64_t{c == '>'} << k;
        m.quote |= uint64_t{c == '"'} << k;
        m.apostrophe |= uint64_t{c == '\''} << k;
    }
    return m;
}

// Bit k of the result is the parity of bits 0 to k of `x`.
uint64_t PrefixParity(uint64_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// The end of the name from `i` on: the first white space, '/' or '>', or the text's end; or
// the first quote before them.
size_t NameEnd(std::string_view text, size_t i) {
#if defined(__SSE2__)
    if (i + 16 <= text.size()) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const auto is = [b](char c) {
            return _mm_cmpeq_epi8(b, _mm_set1_epi8(c));
        };
        const __m128i ends = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(is(' '), is('\n')), _mm_or_si128(is('\t'), is('\r'))),
            _mm_or_si128(_mm_or_si128(is('/'), is('>')), _mm_or_si128(is('"'), is('\''))));
        if (const int mask = _mm_movemask_epi8(ends))
            return i + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(mask)));
        i += 16;
    }
#endif
    while (i < text.size() && !IsSpace(text[i]) && text[i] != '/' && text[i] != '>' &&
           text[i] != '"' && text[i] != '\'')
        ++i;
    return i;
}

// The children of the list named `listName` whose content begins at `begin`, found the quick
// way in content of the plain form task files have: elements whose attribute values are in
// double quotes and hold no '<' or '>', and between tags text without markup characters (no
// comments, instructions or sections). Each block of 64 bytes is checked to keep to that form
// as a whole; in it the tags are where TTagScanner finds them. False, with children left
// behind, for content of any other form, for tags that do not nest and for a list that does
// not end: the tag-by-tag scan then decides.
bool ScanPlainList(std::string_view text, size_t begin, std::string_view listName,
                   TXmlListScan& scan) {
    std::vector<std::string_view> open; // the elements open inside the list
    uint64_t inTag = 0, inValue = 0;    // all ones when the block before ended inside
    size_t tagBegin = 0, childBegin = 0;
    for (size_t at = begin; at < text.size(); at += 64) {
        const TBlockMarks m = MarksAt(text, at);
        const uint64_t tags = PrefixParity(m.lt | m.gt) ^ inTag;
        const uint64_t values = PrefixParity(m.quote) ^ inValue;
        // Each '<' opens a tag and each '>' closes it; neither stands between two quotes, and
        // apostrophes stand only there. (Quotes that pair up in text between tags do no harm.)
        if ((m.lt & ~tags) | (m.gt & tags) | (m.apostrophe & ~values) | ((m.lt | m.gt) & values))
            return false;
        inTag = tags >> 63 ? ~uint64_t{0} : 0;
        inValue = values >> 63 ? ~uint64_t{0} : 0;
        for (uint64_t marks = m.lt | m.gt; marks != 0; marks &= marks - 1) {
            const size_t at_ = at + static_cast<size_t>(std::countr_zero(marks));
            if (text[at_] == '<') {
                tagBegin = at_;
                continue;
            }
            const size_t tagEnd = at_ + 1; // the tag is [tagBegin, tagEnd)
            const char second = text[tagBegin + 1];
            if (second == '?' || second == '!')
                return false;
            const bool end = second == '/';
            const size_t nameBegin = tagBegin + (end ? 2 : 1), nameEnd = NameEnd(text, nameBegin);
            // A quote in a name is not a value's: the masks do not tell where values are.
            if (nameEnd == nameBegin || text[nameEnd] == '"' || text[nameEnd] == '\'')
                return false;
            const std::string_view name = text.substr(nameBegin, nameEnd - nameBegin);
            if (end) {
                for (size_t k = nameEnd; k + 1 < tagEnd; ++k)
                    if (!IsSpace(text[k]))
                        return false;
                if (open.empty()) {
                    if (name != listName)
                        return false;
                    scan.contentEnd = tagBegin;
                    return true;
                }
                if (open.back() != name)
                    return false;
                open.pop_back();
                if (open.empty())
                    scan.children.emplace_back(childBegin, tagEnd);
            } else if (text[tagEnd - 2] == '/') {
                if (open.empty())
                    scan.children.emplace_back(tagBegin, tagEnd);
            } else {
                if (open.empty())
                    childBegin = tagBegin;
                open.push_back(name);
            }
        }
    }
    return false;
}

enum class TWalk { GoOn, Found, Failed };

// Follows the tags from the scanner's position on, `open` holding the names of the open
// elements as they nest. onStart(tag) sees each start or empty tag before a start tag's name
// goes on `open`, onEnd(tag) each end tag once its element is off it; each answers whether
// the walk goes on or ends, found or failed. Markup the scanner does not follow, the text's
// end and an end tag that closes what is not open end it as failed.
template <class Start, class End>
bool WalkTags(TTagScanner& scanner, std::vector<std::string_view>& open, Start&& onStart,
              End&& onEnd) {
    for (;;) {
        const TTag tag = scanner.Next();
        TWalk walk = TWalk::GoOn;
        switch (tag.kind) {
        case TTagKind::Bad:
        case TTagKind::EndOfText:
            return false;
        case TTagKind::Other:
            break;
        case TTagKind::Start:
        case TTagKind::Empty:
            walk = onStart(tag);
            if (walk == TWalk::GoOn && tag.kind == TTagKind::Start)
                open.push_back(tag.name);
            break;
        case TTagKind::End:
            if (open.empty() || open.back() != tag.name)
                return false;
            open.pop_back();
            walk = onEnd(tag);
            break;
        }
        if (walk != TWalk::GoOn)
            return walk == TWalk::Found;
    }
}

// Follows the tags from the text's start to the start tag of the element at `path`, where
// contentBegin is left just after it and `open` holds the names of the elements open there.
// False for a text that does not get there: markup it does not follow, mismatched tags, or
// the path's element empty or missing.
bool FindListStart(TTagScanner& scanner, const std::vector<std::string>& path,
                   std::vector<std::string_view>& open, size_t& contentBegin) {
    size_t found = 0; // how many elements of the path are open
    return WalkTags(
        scanner, open,
        [&](const TTag& tag) {
            if (open.size() != found || tag.name != path[found])
                return TWalk::GoOn;
            if (tag.kind == TTagKind::Empty)
                return TWalk::Failed;
            if (++found < path.size())
                return TWalk::GoOn;
            open.push_back(tag.name);
            contentBegin = tag.end;
            return TWalk::Found;
        },
        // The path's element ended without the child looked for.
        [&](const TTag&) { return open.size() < found ? TWalk::Failed : TWalk::GoOn; });
}

// The children of the list whose start tag the scanner has just passed, `open` holding the
// names of the elements open there, tag by tag.
bool ScanChildren(TTagScanner& scanner, std::vector<std::string_view>& open, TXmlListScan& scan) {
    const size_t depth = open.size();
    size_t childBegin = 0;
    return WalkTags(
        scanner, open,
        [&](const TTag& tag) {
            if (open.size() == depth) {
                if (tag.kind == TTagKind::Empty)
                    scan.children.emplace_back(tag.begin, tag.end);
                else
                    childBegin = tag.begin;
            }
            return TWalk::GoOn;
        },
        [&](const TTag& tag) {
            if (open.size() < depth) {
                scan.contentEnd = tag.begin;
                return TWalk::Found;
            }
            if (open.size() == depth)
                scan.children.emplace_back(childBegin, tag.end);
            return TWalk::GoOn;
        });
}

} // namespace

bool ScanXmlList(std::string_view text, const std::vector<std::string>& path, TXmlListScan& scan) {
    scan = {};
    if (path.empty())
        return false;
    TTagScanner scanner(text);
    std::vector<std::string_view> open; // the names of the open elements, outermost first
    if (!FindListStart(scanner, path, open, scan.contentBegin))
        return false;
    if (ScanPlainList(text, scan.contentBegin, path.back(), scan))
        return true;
    scan.children.clear();
    return ScanChildren(scanner, open, scan);
}

bool FindXmlListEnds(std::string_view text, const std::vector<std::string>& path,
                     size_t& contentBegin, size_t& contentEnd) {
    if (path.empty())
        return false;
    TTagScanner scanner(text);
    std::vector<std::string_view> open;
    if (!FindListStart(scanner, path, open, contentBegin))
        return false;
    // Backwards over "</name>" for each element of the path, the outermost last in the text.
    size_t at = text.size();
    const auto skipSpace = [&] {
        while (at > contentBegin && IsSpace(text[at - 1]))
            --at;
    };
    for (const std::string& name : path) {
        skipSpace();
        if (at == contentBegin || text[at - 1] != '>')
            return false;
        --at;
        skipSpace();
        if (at < contentBegin + name.size() + 2 ||
            text.substr(at - name.size(), name.size()) != name ||
            text.substr(at - name.size() - 2, 2) != "</")
            return false;
        at -= name.size() + 2;
    }
    contentEnd = at;
    return true;
}
