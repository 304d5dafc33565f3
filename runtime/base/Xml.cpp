// XML wrappers over pugixml and the streaming writer.
#include "Xml.h"

#include "XmlListScan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Whether the NUL-terminated `name` equals `expected`, without measuring `name` first: most
// comparisons end at the first character.
bool NameEquals(const char* name, std::string_view expected) {
    // Stops at the terminator of a shorter name: `expected` holds no NUL.
    for (size_t i = 0; i < expected.size(); ++i)
        if (name[i] != expected[i])
            return false;
    // A longer name still has a character here: looking for "item", the name "items" has its "s"
    // at index 4.
    return name[expected.size()] == '\0';
}

// Whether `a` equals `b`, both `size` bytes long. Names are short: compared as two words
// that may overlap, they cost no call and no loop.
bool SameText(const char* a, const char* b, size_t size) {
    // The first argument only selects the word type. The bytes are copied because the texts need
    // not be aligned for it.
    const auto same = [&]<class T>(T, size_t at) {
        T x, y;
        std::memcpy(&x, a + at, sizeof x);
        std::memcpy(&y, b + at, sizeof y);
        return x == y;
    };
    if (size > 16)
        return std::memcmp(a, b, size) == 0;
    // For 11 bytes the words cover 0 to 7 and 3 to 10, so no byte is missed.
    if (size >= 8)
        return same(uint64_t{}, 0) && same(uint64_t{}, size - 8);
    if (size >= 4)
        return same(uint32_t{}, 0) && same(uint32_t{}, size - 4);
    for (size_t i = 0; i < size; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// A NUL-terminated copy of a short text on the stack (pugixml takes C strings).
class TCString {
public:
    explicit TCString(std::string_view text) {
        // At most 63 bytes fit, which leaves room for the terminator.
        if (text.size() < sizeof small_) {
            std::memcpy(small_, text.data(), text.size());
            small_[text.size()] = '\0';
        } else {
            large_.assign(text);
        }
    }
    // A text kept in large_ has at least 64 bytes, so an empty large_ means that small_ holds it.
    const char* c_str() const { return large_.empty() ? small_ : large_.c_str(); }

private:
    char small_[64];
    std::string large_;
};

} // namespace

// --- attributes -------------------------------------------------------------------------

TBRXXMLAttributes& TBRXXMLAttributes::operator=(const TBRXXMLAttributes& other) {
    if (this == &other)
        return *this;
    node_ = other.node_;
    hint_ = other.hint_;
    writer_ = other.writer_;
    element_ = other.element_;
    plain_ = other.plain_;
    // With plain_ set, lookups read from there and copies_ is not used; otherwise only the filled
    // entries are worth copying.
    if (!plain_)
        std::copy_n(other.copies_, other.readCount_, copies_);
    readCount_ = other.readCount_;
    next_ = other.next_;
    read_ = other.read_;
    uncached_ = other.uncached_;
    found_ = other.found_;
    return *this;
}

namespace {

// Keeps pugixml's own pointers and adds the lengths, so the result is good only while the
// attribute's text stays where it is.
TXmlPlainAttribute Measured(pugi::xml_attribute a) {
    return {a.name(), a.value(), static_cast<uint32_t>(std::strlen(a.name())),
            static_cast<uint32_t>(std::strlen(a.value()))};
}

} // namespace

// Looks a name up among the element's measured attributes, which are collected once, and answers
// null when it is absent. A result in found_ is overwritten by the next successful lookup on an
// element with too many attributes to copy.
const TXmlPlainAttribute* TBRXXMLAttributes::Search(std::string_view name) const {
    if (!read_) {
        read_ = true;
        for (pugi::xml_attribute a = Node().first_attribute(); a; a = a.next_attribute()) {
            if (readCount_ == kReadCapacity) {
                uncached_ = true; // too many to copy: pugixml searches
                readCount_ = 0;
                break;
            }
            copies_[readCount_++] = Measured(a);
        }
    }
    if (uncached_) {
        const pugi::xml_attribute a = Find(name);
        if (!a)
            return nullptr;
        found_ = Measured(a);
        return &found_;
    }
    // In the order of pugixml's search from a hint: from the one after the attribute found
    // last to the end, then from the first.
    const TXmlPlainAttribute* read = plain_ ? plain_ : copies_;
    const size_t size = name.size();
    const auto search = [&](uint32_t from, uint32_t to) -> const TXmlPlainAttribute* {
        for (uint32_t i = from; i < to; ++i)
            if (read[i].nameLength == size && SameText(read[i].name, name.data(), size)) {
                // Reading attributes in their written order then hits on the first comparison each
                // time.
                next_ = i + 1;
                return &read[i];
            }
        return nullptr;
    };
    const uint32_t next = next_;
    // With next at 2 of 5 attributes this tries 2, 3 and 4, and the line below tries 0 and 1, so
    // none is compared twice.
    if (const TXmlPlainAttribute* a = search(next, readCount_))
        return a;
    return search(0, next);
}

pugi::xml_attribute TBRXXMLAttributes::Find(std::string_view name) const {
    // Readers take attributes in the order writers wrote them, so the search starts where the
    // last one was found and usually succeeds at once.
    pugi::xml_attribute hint(hint_);
    const pugi::xml_attribute found = Node().attribute(TCString(name).c_str(), hint);
    // pugixml moved the hint past the attribute it found; keeping it lets the next search start
    // there.
    hint_ = hint.internal_object();
    return found;
}

// Answers an empty handle when there is no node to add to, which callers must test.
pugi::xml_attribute TBRXXMLAttributes::FindOrAdd(std::string_view name) {
    pugi::xml_attribute a = Find(name);
    if (!a && node_)
        a = Node().append_attribute(TCString(name).c_str());
    return a;
}

// The setters for the other value types end here, so this is where characters that XML forbids are
// replaced and where streamed and tree output part ways.
void TBRXXMLAttributes::SetText(std::string_view name, std::string_view value) {
    // Declared outside the block because value may view it until the end of the call.
    std::string clean;
    if (!BRXText::IsXmlText(value)) {
        clean.assign(value);
        BRXText::ReplaceNonXmlCharacters(clean);
        value = clean;
    }
    if (writer_) {
        writer_->SetAttribute(element_, name, value);
        return;
    }
    if (pugi::xml_attribute a = FindOrAdd(name))
        a.set_value(value.data(), value.size());
    // Measured copies may point at the text just replaced, so they must be read again.
    Forget();
}

void TBRXXMLAttributes::SetValue(std::string_view name, std::string_view value) {
    SetText(name, value);
}

void TBRXXMLAttributes::Remove(std::string_view name) {
    if (pugi::xml_attribute a = Find(name)) {
        hint_ = nullptr; // it may be the one that goes
        Node().remove_attribute(a);
        Forget();
    }
}

void TBRXXMLAttributes::SetValueAsBoolean(std::string_view name, bool value) {
    SetText(name, value ? "true" : "false");
}

void TBRXXMLAttributes::SetValueAsInteger(std::string_view name, int64_t value) {
    // The longest value, the lowest 64-bit integer, takes 20 characters, so the conversion cannot
    // run out of room.
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    SetText(name, std::string_view(buf, static_cast<size_t>(end - buf)));
}

void TBRXXMLAttributes::SetValueAsDouble(std::string_view name, double value) {
    if (!std::isfinite(value)) {
        SetText(name, BRXText::FormatDouble(value));
        return;
    }
    // The conversion gives the shortest text that reads back as the same double, 24 characters at
    // most.
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    SetText(name, std::string_view(buf, static_cast<size_t>(end - buf)));
}

// Converts as a float on purpose: 0.1f becomes 0.1, while widened to double it would become
// 0.10000000149011612.
void TBRXXMLAttributes::SetValueAsFloat(std::string_view name, float value) {
    if (!std::isfinite(value)) {
        SetText(name, BRXText::FormatFloat(value));
        return;
    }
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    SetText(name, std::string_view(buf, static_cast<size_t>(end - buf)));
}

void TBRXXMLAttributes::SetValueAsDateTime(std::string_view name, TDateTime value) {
    // A value without a date in the supported range is kept as a plain number instead.
    if (!std::isfinite(value) || value < TBRXDateUtils::kMinDateTime ||
        value > TBRXDateUtils::kMaxDateTime) {
        SetValueAsDouble(name, value);
        return;
    }
    char text[TBRXDateUtils::kIsoLength];
    TBRXDateUtils::FormatIsoTo(value, text);
    // The length is passed along because the text has no terminator.
    SetText(name, std::string_view(text, sizeof text));
}

// --- nodes -------------------------------------------------------------------------------

TBRXXMLNode TBRXXMLNode::Add(std::string_view name) {
    if (writer_) {
        const uint32_t element = writer_->AddElement(element_, name);
        // The writer answers 0 when the parent is closed already, and the caller gets an empty
        // node.
        return element ? TBRXXMLNode(writer_, element) : TBRXXMLNode();
    }
    if (!node_)
        return {};
    return TBRXXMLNode(Node().append_child(TCString(name).c_str()), document_);
}

// Answers the first direct child element of that name, or an empty node. Text and comments between
// elements are passed over by the type test.
TBRXXMLNode TBRXXMLNode::FindNode(std::string_view name) const {
    if (plain_) {
        const uint32_t child = plain_->FindChild(element_, name);
        return child != TXmlPlainElement::kNone ? TBRXXMLNode(plain_, child) : TBRXXMLNode();
    }
    for (pugi::xml_node child = Node().first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && NameEquals(child.name(), name))
            return TBRXXMLNode(child, document_);
    }
    return {};
}

// Walks down one name at a time, adding what is missing. Both slashes separate and empty parts are
// skipped, so a//b\c visits a, b and c. An empty path answers this node, and a failed Add ends the
// walk with an empty one.
TBRXXMLNode TBRXXMLNode::FindOrCreateNode(std::string_view path) {
    TBRXXMLNode current = *this;
    while (current && !path.empty()) {
        const size_t sep = path.find_first_of("\\/");
        const std::string_view part = path.substr(0, sep);
        path = sep == std::string_view::npos ? std::string_view{} : path.substr(sep + 1);
        if (part.empty())
            continue;
        TBRXXMLNode next = current.FindNode(part);
        current = next ? next : current.Add(part);
    }
    return current;
}

// Compares the underlying pugixml node, so any handle to the list is recognised, not just the one
// the document holds.
bool TBRXXMLNode::IsStreamed() const {
    return document_ && document_->streamed_ && node_ == document_->streamed_.internal_object();
}

size_t TBRXXMLNode::Count() const {
    // The list's children were cut out before the tree was parsed, so counting in the tree would
    // miss them.
    if (IsStreamed())
        return document_->StreamedCount();
    size_t count = 0;
    if (plain_) {
        plain_->ForEachChild(element_, [&](uint32_t) { ++count; });
        return count;
    }
    for (pugi::xml_node child = Node().first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            ++count;
    return count;
}

// --- streaming writer --------------------------------------------------------------------

namespace {

bool NeedsEscaping(std::string_view value) {
    for (const char ch : value) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 32 || c == '&' || c == '<' || c == '"')
            return true;
    }
    return false;
}

// Escapes as pugixml does for attribute values, so that both savers write the same text.
void AppendEscapedAttribute(std::string& out, std::string_view value) {
    // Start of the run not yet copied. Ordinary characters only lengthen the run, which is written
    // in one piece when a special character or the end is reached.
    size_t plain = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        const char* entity = nullptr;
        switch (c) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '"':
            entity = "&quot;";
            break;
        default:
            if (c >= 32)
                continue;
        }
        out.append(value.substr(plain, i - plain));
        if (entity) {
            out.append(entity);
        } else {
            char code[8];
            // Control characters are below 32, so two digits are enough: a tab is written with the
            // code 09.
            const int n = std::snprintf(code, sizeof code, "&#%02u;", static_cast<unsigned>(c));
            out.append(code, static_cast<size_t>(n));
        }
        plain = i + 1;
    }
    out.append(value.substr(plain));
}

void AppendIndent(std::string& out, size_t depth) {
    out.append(depth * 2, ' ');
}

} // namespace

TBRXXMLWriter::TBRXXMLWriter() {
    out_.reserve(1 << 16);
    out_ = "<?xml version=\"1.0\"?>\n";
    // The bottom entry, id 0, stands for the document itself: a root element is added with parent
    // 0, and this entry is not closed like an element.
    open_.push_back(TOpen{0, 0, 0, false});
}

// Output goes strictly forward, so adding to a parent first closes everything opened below it.
// With root, a and b open, adding to root writes the ends of b and a, and their ids take no more
// children. Answers the new element's id, or 0.
uint32_t TBRXXMLWriter::AddElement(uint32_t parent, std::string_view name) {
    size_t level = open_.size();
    while (level > 0 && open_[level - 1].id != parent)
        --level;
    if (level == 0)
        return 0; // the parent is closed already
    CloseAbove(level - 1);
    TOpen& owner = open_.back();
    if (owner.startTagOpen) {
        // The first child ends its owner's start tag, after which SetAttribute ignores that owner.
        out_ += ">\n";
        owner.startTagOpen = false;
    }
    AppendIndent(out_, open_.size() - 1);
    out_ += '<';
    // Remembered as an offset because out_ may move as it grows; the end tag copies the name from
    // here.
    const size_t offset = out_.size();
    out_.append(name);
    open_.push_back(TOpen{nextId_++, offset, name.size(), true});
    return open_.back().id;
}

void TBRXXMLWriter::SetAttribute(uint32_t element, std::string_view name, std::string_view value) {
    // An attribute can be added only to the element opened last, and only before its first child.
    if (open_.size() < 2 || open_.back().id != element || !open_.back().startTagOpen)
        return;
    const size_t start = out_.size();
    // The four extra bytes are the space, the equals sign and the two quotes. This is the exact
    // size when nothing needs escaping.
    out_.resize(start + name.size() + value.size() + 4);
    char* p = out_.data() + start;
    *p++ = ' ';
    std::memcpy(p, name.data(), name.size());
    p += name.size();
    *p++ = '=';
    *p++ = '"';
    if (!NeedsEscaping(value)) {
        std::memcpy(p, value.data(), value.size());
        p[value.size()] = '"';
        return;
    }
    // Escaping makes the value longer than the room taken above, so the text is cut back to just
    // after the opening quote and grown by appending.
    out_.resize(static_cast<size_t>(p - out_.data()));
    AppendEscapedAttribute(out_, value);
    out_ += '"';
}

// Closes open elements, innermost first, until the entry at index level is on top.
void TBRXXMLWriter::CloseAbove(size_t level) {
    while (open_.size() > level + 1) {
        // Copied because pop_back destroys the entry while its name position is still needed.
        const TOpen element = open_.back();
        open_.pop_back();
        if (element.startTagOpen) {
            out_ += " />\n";
        } else {
            // With the element already popped, this gives the same depth that its start tag was
            // indented by.
            AppendIndent(out_, open_.size() - 1);
            out_ += "</";
            out_.append(out_, element.nameOffset, element.nameLength);
            out_ += ">\n";
        }
    }
}

std::string TBRXXMLWriter::Finish() {
    CloseAbove(0);
    std::string text = std::move(out_);
    // A moved-from string has no specified content, so it is emptied explicitly.
    out_.clear();
    open_.resize(1);
    return text;
}

// --- document ----------------------------------------------------------------------------

TBRXXMLDocument::TBRXXMLDocument(const std::string& fileName) {
    LoadFromFile(fileName);
}

// Splits the path at its slashes and drops empty parts, so /a//b gives a and b. It takes effect at
// the next load and outlasts Clear; an empty path turns streaming off.
void TBRXXMLDocument::StreamChildrenOf(std::string_view path) {
    streamPath_.clear();
    while (!path.empty()) {
        const size_t slash = path.find('/');
        if (slash != 0)
            streamPath_.emplace_back(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
}

void TBRXXMLDocument::Clear() {
    // The tree is parsed in place and points into skeleton_ or buffer_, so it goes before either
    // text is changed.
    doc_.reset();
    skeleton_.clear();
    streamed_ = {};
    listGuessed_ = false;
    streamedContent_ = {};
    streamedChildren_.clear();
}

TBRXXMLLoadResult TBRXXMLDocument::LoadFromFile(const std::string& fileName, size_t maxBytes) {
    using Status = TBRXXMLLoadResult::Status;
    // Must come before the read, which overwrites the buffer that the old tree may lie in.
    Clear();
    const TBRXFileRead read = ReadRegularFile(fileName, maxBytes, buffer_);
    switch (read.status) {
    case TBRXFileRead::Status::Ok:
        return Parse();
    case TBRXFileRead::Status::Missing:
        lastLoad_ = {Status::Missing, read.description};
        break;
    case TBRXFileRead::Status::NotRegular:
    case TBRXFileRead::Status::TooLarge:
        lastLoad_ = {Status::Refused, read.description};
        break;
    case TBRXFileRead::Status::Unreadable:
        lastLoad_ = {Status::Unreadable, read.description};
        break;
    }
    buffer_.clear();
    return lastLoad_;
}

TBRXXMLLoadResult TBRXXMLDocument::LoadFromString(std::string_view text) {
    Clear();
    // The text is copied since parsing in place writes into its buffer.
    buffer_.assign(text);
    return Parse();
}

namespace {

// The element at `path` below `node` (the first child of each name), or an empty handle.
pugi::xml_node FindPath(pugi::xml_node node, const std::vector<std::string>& path) {
    // Once a name is not found, the handle stays empty through the remaining names.
    for (const std::string& name : path)
        node = node ? TBRXXMLNode(node).FindNode(name).Native() : node;
    return node;
}

// Adds the start of the parsed piece to pugixml's offset: an error 10 bytes into a slice that
// begins at 4096 is reported at 4106.
std::string ParseError(const pugi::xml_parse_result& r, size_t offsetInText) {
    return std::string(r.description()) + " at offset " +
           std::to_string(offsetInText + static_cast<size_t>(r.offset));
}

} // namespace

const TBRXXMLLoadResult& TBRXXMLDocument::Parse() {
    using Status = TBRXXMLLoadResult::Status;
    // The repair comes first because the list's bounds and its children are kept as offsets into
    // buffer_, which a later change in length would shift.
    const size_t replaced = BRXText::ReplaceNonXmlCharactersInDocument(buffer_);
    if (!ParseStreamed(true)) {
        // UTF-8 whatever the declaration says: that is what the repair made sure of.
        const pugi::xml_parse_result r = doc_.load_buffer_inplace(
            buffer_.data(), buffer_.size(), pugi::parse_default, pugi::encoding_utf8);
        if (!r) {
            Clear();
            buffer_.clear();
            lastLoad_ = {Status::Malformed, ParseError(r, 0)};
            return lastLoad_;
        }
    }
    if (replaced > 0)
        lastLoad_ = {Status::Repaired,
                     std::to_string(replaced) +
                         (replaced == 1 ? " character that is" : " characters that are") +
                         " not UTF-8 or not allowed in XML replaced with U+FFFD"};
    else
        lastLoad_ = {Status::Ok, {}};
    return lastLoad_;
}

// The tree is parsed from the text less the list's content; buffer_ stays as it was read, for
// the slices. The list's ends are taken from the text's start and end where they can be
// (`mayGuess`): its children are then found as they are parsed.
bool TBRXXMLDocument::ParseStreamed(bool mayGuess) {
    if (streamPath_.empty())
        return false;
    TXmlListScan scan;
    // The guess yields only the two ends, whereas the scan also lists where each child begins and
    // ends.
    const bool guessed =
        mayGuess && FindXmlListEnds(buffer_, streamPath_, scan.contentBegin, scan.contentEnd);
    if (!guessed && !ScanXmlList(buffer_, streamPath_, scan))
        return false;
    skeleton_.reserve(buffer_.size() - (scan.contentEnd - scan.contentBegin));
    // Keeps the list's own tags: of 1000 bytes with content from 100 to 900, the skeleton holds
    // the first 100 and the last 100.
    skeleton_.assign(buffer_, 0, scan.contentBegin);
    skeleton_.append(buffer_, scan.contentEnd);
    const pugi::xml_parse_result r = doc_.load_buffer_inplace(
        skeleton_.data(), skeleton_.size(), pugi::parse_default, pugi::encoding_utf8);
    const pugi::xml_node list = FindPath(doc_, streamPath_);
    if (!r || !list) {
        // Clear drops the skeleton and its tree before the second try, which cannot guess again
        // and so goes at most one call deeper.
        Clear();
        // Guessed: as the scan finds the list, if it does; else parsed whole instead, which
        // tells where it goes wrong.
        return guessed && ParseStreamed(false);
    }
    streamed_ = list;
    listGuessed_ = guessed;
    streamedContent_ = {scan.contentBegin, scan.contentEnd};
    streamedChildren_ = std::move(scan.children);
    return true;
}

namespace {

// A slice of about this much text is parsed at once (a larger child is one slice): small, so
// that its tree is still in the processor's nearest caches when its children are visited.
constexpr size_t kSliceBytes = 4 << 10;

} // namespace

// Immediate after a scan. After a guess the children have to be parsed to be counted, which costs
// as much as visiting them.
size_t TBRXXMLDocument::StreamedCount() {
    if (!listGuessed_)
        return streamedChildren_.size();
    size_t count = 0;
    EnumStreamed([&count](TBRXXMLNode) { ++count; });
    return count;
}

// Visits the list's children in document order. A scanned list is read by its known offsets. A
// guessed one is read slice by slice as plain text, and from the first place where that fails it
// continues with a scan or a full parse. The count of children visited so far keeps the change of
// method from repeating or skipping one.
void TBRXXMLDocument::EnumStreamed(const std::function<void(TBRXXMLNode)>& visit) {
    if (!listGuessed_) {
        VisitScannedChildren(0, visit);
        return;
    }
    // Most lists are of the plain form all through, and so read without a scan.
    const size_t begin = streamedContent_.first, end = streamedContent_.second;
    TXmlPlainTree plain;
    size_t at = begin, visited = 0;
    const auto parseAndVisit = [&](size_t enough) {
        if (at >= end || !plain.Parse(buffer_.data() + at, end - at, enough))
            return false;
        TBRXXMLNode(&plain, 0).Enum([&](TBRXXMLNode child) {
            ++visited;
            visit(child);
        });
        // Only the text actually taken is passed, so the next slice, or the fallback, starts right
        // behind the last child visited.
        at += plain.Parsed();
        return true;
    };
    while (parseAndVisit(kSliceBytes)) {
    }
    // Where a slice is not of that form, its children up to the first that is not.
    while (parseAndVisit(1)) {
    }
    if (at >= end)
        return;
    // The rest as a load that scans first would have read it: slice by slice where the scan
    // finds the list the guess found, else parsed whole.
    TXmlListScan scan;
    if (ScanXmlList(buffer_, streamPath_, scan) &&
        std::pair(scan.contentBegin, scan.contentEnd) == streamedContent_) {
        size_t first = 0;
        while (first < scan.children.size() && scan.children[first].first < at)
            ++first;
        // The scan must count as many children before this point as were visited. With three
        // visited, the scan's child 3 has to be the first one at or after it.
        if (first == visited) {
            // Later counts and enumerations use the scanned offsets directly.
            listGuessed_ = false;
            streamedChildren_ = std::move(scan.children);
            VisitScannedChildren(first, visit);
            return;
        }
    }
    // Parsed from a copy, not in place, because buffer_ must stay as it was read for later
    // enumerations.
    pugi::xml_document whole;
    const pugi::xml_parse_result r =
        whole.load_buffer(buffer_.data(), buffer_.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!r) {
        // Children before the bad spot may have been visited already, so a caller learns of the
        // failure from the load result and not from the visits.
        lastLoad_ = {TBRXXMLLoadResult::Status::Malformed, ParseError(r, 0)};
        return;
    }
    size_t index = 0;
    TBRXXMLNode(FindPath(whole, streamPath_)).Enum([&](TBRXXMLNode child) {
        // Children already visited are counted but passed over: with three visited, index 3 is the
        // first one handed on.
        if (index++ >= visited)
            visit(child);
    });
}

// Reads the scanned children from index first on, in slices, trying the plain parser before
// pugixml. The parsers are reused from slice to slice, so a node handed to visit is valid only
// during that call.
void TBRXXMLDocument::VisitScannedChildren(size_t first,
                                           const std::function<void(TBRXXMLNode)>& visit) {
    std::string slice;
    TXmlPlainTree plain;
    pugi::xml_document tree;
    const auto parsePlain = [&](size_t begin, size_t end) {
        return plain.Parse(buffer_.data() + begin, end - begin);
    };
    const auto parse = [&](size_t begin, size_t end) {
        // Parsing in place changes the text, so pugixml works on a copy and buffer_ keeps its
        // content.
        slice.assign(buffer_, begin, end - begin);
        // A slice may hold several elements side by side without a common root, which the fragment
        // option allows.
        const pugi::xml_parse_result r = tree.load_buffer_inplace(
            slice.data(), slice.size(), pugi::parse_default | pugi::parse_fragment,
            pugi::encoding_utf8);
        if (!r)
            lastLoad_ = {TBRXXMLLoadResult::Status::Malformed, ParseError(r, begin)};
        return static_cast<bool>(r);
    };
    const auto visitTree = [&] {
        for (pugi::xml_node child = tree.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element)
                visit(TBRXXMLNode(child));
    };
    const auto& children = streamedChildren_;
    while (first < children.size()) {
        size_t last = first;
        // Adds children while the span from the first one's start stays within 4096 bytes.
        // Children ending at 1500, 3000 and 4500 from there give a slice of two, and the third
        // begins the next.
        while (last + 1 < children.size() &&
               children[last + 1].second - children[first].first <= kSliceBytes)
            ++last;
        if (parsePlain(children[first].first, children[last].second)) {
            TBRXXMLNode(&plain, 0).Enum(visit); // element 0 is the slice itself
        } else if (parse(children[first].first, children[last].second)) {
            visitTree();
        } else {
            // One at a time: every child before the first that does not parse is visited.
            for (size_t k = first; k <= last; ++k) {
                // Stops the whole enumeration; parse has recorded the error with its place in the
                // full text.
                if (!parse(children[k].first, children[k].second))
                    return;
                visitTree();
            }
        }
        first = last + 1;
    }
}

namespace {

// pugixml delivers its output in pieces, which are joined here.
struct StringWriter final : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }
};

} // namespace

// Writes the tree as it stands, in which a streamed list has only its own tags and not the
// children that were cut out.
std::string TBRXXMLDocument::SaveToString() const {
    StringWriter writer;
    writer.out.reserve(4096);
    doc_.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
    // A member is not moved on return by itself, so the move saves copying the whole text.
    return std::move(writer.out);
}

void TBRXXMLDocument::SaveToFile(const std::string& fileName) const {
    // The text is complete before the file is touched.
    WriteFileAtomically(fileName, SaveToString());
}

TBRXXMLNode TBRXXMLDocument::FindNode(std::string_view name) {
    return Root().FindNode(name);
}
