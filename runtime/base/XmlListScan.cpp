// A scanner of tags that follows nesting without building a tree.
#include "XmlListScan.h"

#include "ByteScan.h"

#include <cstring>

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

} // namespace

bool ScanXmlList(std::string_view text, const std::vector<std::string>& path, TXmlListScan& scan) {
    scan = {};
    if (path.empty())
        return false;
    TTagScanner scanner(text);
    std::vector<std::string_view> open; // the names of the open elements, outermost first
    size_t found = 0;                   // how many elements of the path are open
    size_t childBegin = 0;
    for (;;) {
        const TTag tag = scanner.Next();
        switch (tag.kind) {
        case TTagKind::Bad:
        case TTagKind::EndOfText:
            return false;
        case TTagKind::Other:
            break;
        case TTagKind::Start:
        case TTagKind::Empty:
            if (found < path.size() && open.size() == found && tag.name == path[found]) {
                if (tag.kind == TTagKind::Empty)
                    return false;
                open.push_back(tag.name);
                if (++found == path.size())
                    scan.contentBegin = tag.end;
                break;
            }
            if (found == path.size() && open.size() == found) {
                if (tag.kind == TTagKind::Empty) {
                    scan.children.emplace_back(tag.begin, tag.end);
                    break;
                }
                childBegin = tag.begin;
            }
            if (tag.kind == TTagKind::Start)
                open.push_back(tag.name);
            break;
        case TTagKind::End:
            if (open.empty() || open.back() != tag.name)
                return false;
            open.pop_back();
            if (open.size() < found) {
                if (found < path.size())
                    return false; // the path's element ended without the child looked for
                scan.contentEnd = tag.begin;
                return true;
            }
            if (found == path.size() && open.size() == found)
                scan.children.emplace_back(childBegin, tag.end);
            break;
        }
    }
}
