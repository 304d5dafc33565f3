// XML document, node and attribute wrappers over pugixml, with the value encodings of the
// task file. Nodes and attribute sets are non-owning handles into their document: operations
// on an empty handle are harmless and answer defaults, and no reader throws for a bad value.
// Every text set on an attribute keeps to the characters XML allows (XmlText.h).
#pragma once

#include "DateUtils.h"
#include "Files.h"
#include "RuntimeApi.h"
#include "XmlPlainTree.h"
#include "XmlText.h"

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TBRXXMLDocument;
class TBRXXMLWriter;

// The attributes of a node of a document, or of an element being streamed by a TBRXXMLWriter
// (where only the setters have an effect and every reader answers its default).
class VEMO_RUNTIME_API TBRXXMLAttributes {
public:
    TBRXXMLAttributes() = default;
    explicit TBRXXMLAttributes(pugi::xml_node node) : node_(node.internal_object()) {}
    // Copies only the attributes read so far: a handle is made for every element read, and
    // most are never copied.
    TBRXXMLAttributes(const TBRXXMLAttributes& other) { *this = other; }
    TBRXXMLAttributes& operator=(const TBRXXMLAttributes& other);
    TBRXXMLAttributes(TBRXXMLWriter* writer, uint32_t element)
        : writer_(writer), element_(element) {}
    // The attributes of an element of a plain tree, which are read only.
    TBRXXMLAttributes(const TXmlPlainTree& tree, uint32_t element)
        : plain_(tree.Attributes(tree.Element(element))),
          readCount_(tree.Element(element).attributeCount), read_(true) {}

    bool Contains(std::string_view name) const { return FindValue(name) != nullptr; }
    // The raw text, or `def` when the attribute is missing.
    std::string GetValue(std::string_view name, std::string_view def = {}) const {
        return std::string(GetValueView(name, def));
    }
    // Same without copying; valid until the attribute changes.
    std::string_view GetValueView(std::string_view name, std::string_view def = {}) const {
        const TXmlPlainAttribute* a = FindValue(name);
        return a ? a->Value() : def;
    }
    void SetValue(std::string_view name, std::string_view value);
    void Remove(std::string_view name);

    bool GetValueAsBoolean(std::string_view name, bool def) const {
        const TXmlPlainAttribute* a = FindValue(name);
        bool value = def;
        return a && BRXText::ParseBoolean(a->Value(), value) ? value : def;
    }
    int32_t GetValueAsInteger(std::string_view name, int32_t def) const {
        const TXmlPlainAttribute* a = FindValue(name);
        int32_t value = def;
        return a && BRXText::ParseInteger(a->Value(), value) ? value : def;
    }
    double GetValueAsDouble(std::string_view name, double def) const {
        const TXmlPlainAttribute* a = FindValue(name);
        double value = def;
        return a && BRXText::ParseDouble(a->Value(), value) ? value : def;
    }
    float GetValueAsFloat(std::string_view name, float def) const {
        // The nearest double rounds to the nearest float: double has more than twice the
        // digits.
        return static_cast<float>(GetValueAsDouble(name, def));
    }
    TDateTime GetValueAsDateTime(std::string_view name, TDateTime def) const {
        const TXmlPlainAttribute* a = FindValue(name);
        TDateTime value = def;
        return a && BRXText::ParseDateTime(a->Value(), value) ? value : def;
    }

    void SetValueAsBoolean(std::string_view name, bool value);
    void SetValueAsInteger(std::string_view name, int64_t value);
    void SetValueAsDouble(std::string_view name, double value);
    // Single precision: the shortest text that reads back to the same float.
    void SetValueAsFloat(std::string_view name, float value);
    void SetValueAsDateTime(std::string_view name, TDateTime value);

private:
    // The attribute, or null when it is missing; valid until the attribute changes. Readers
    // usually ask for the attribute after the one found last, or the one after that (past an
    // action's "class", which the list reads), which is answered here.
    const TXmlPlainAttribute* FindValue(std::string_view name) const {
        const TXmlPlainAttribute* read = plain_ ? plain_ : copies_;
        for (uint32_t i = next_; i < readCount_ && i < next_ + 2; ++i)
            if (read[i].Name() == name) {
                next_ = i + 1;
                return &read[i];
            }
        return Search(name);
    }
    const TXmlPlainAttribute* Search(std::string_view name) const;
    pugi::xml_attribute Find(std::string_view name) const;
    pugi::xml_attribute FindOrAdd(std::string_view name);
    void SetText(std::string_view name, std::string_view value);
    // After a change through this handle the attributes are read afresh.
    void Forget() {
        if (!plain_)
            read_ = uncached_ = false, readCount_ = next_ = 0;
    }

    // pugixml's handles as their plain pointers: their constructors are not inline, and a
    // handle is made for every element read.
    pugi::xml_node Node() const { return pugi::xml_node(node_); }
    pugi::xml_node_struct* node_ = nullptr;
    mutable pugi::xml_attribute_struct* hint_ = nullptr; // the attribute after the one found last
    TBRXXMLWriter* writer_ = nullptr;
    uint32_t element_ = 0;
    // Readers ask for attributes by name one after the other, and each step over an attribute
    // takes several calls into pugixml; so the first lookup copies every attribute's name and
    // value, and lookups search the copies. An element with more attributes than fit here is
    // searched through pugixml. A plain tree's attributes are searched where they are.
    static constexpr uint32_t kReadCapacity = 16;
    const TXmlPlainAttribute* plain_ = nullptr;
    mutable TXmlPlainAttribute copies_[kReadCapacity]; // the first readCount_ are set
    mutable TXmlPlainAttribute found_ = {};            // what pugixml found, uncached
    mutable uint32_t readCount_ = 0;
    mutable uint32_t next_ = 0; // the attribute after the one found last
    mutable bool read_ = false;
    mutable bool uncached_ = false;
};

// A node of a document, or an element being streamed by a TBRXXMLWriter. A streamed element
// has no children to find or enumerate (FindOrCreateNode adds them) and answers no name. The
// children that Enum visits of a streamed list may be read only: adding to them or setting
// their attributes has no effect.
class VEMO_RUNTIME_API TBRXXMLNode {
public:
    TBRXXMLNode() = default;
    explicit TBRXXMLNode(pugi::xml_node node) : node_(node.internal_object()) {}
    TBRXXMLNode(TBRXXMLWriter* writer, uint32_t element) : writer_(writer), element_(element) {}

    bool IsEmpty() const { return !node_ && !writer_ && !plain_; }
    explicit operator bool() const { return !IsEmpty(); }
    std::string_view Name() const { return plain_ ? plain_->Name(element_) : Node().name(); }

    // Appends a new child element and answers it.
    TBRXXMLNode Add(std::string_view name);
    // The first child element of that name, or an empty handle.
    TBRXXMLNode FindNode(std::string_view name) const;
    // Same, appending an empty child when there is none. `path` may name several levels
    // separated by '\' or '/'; each missing level is created.
    TBRXXMLNode FindOrCreateNode(std::string_view path);

    // Child elements, in document order, not recursive; also those of a streamed element
    // (TBRXXMLDocument::StreamChildrenOf).
    size_t Count() const;
    template <class F> void Enum(F&& visit) const;

    TBRXXMLAttributes Attributes() const {
        return plain_    ? TBRXXMLAttributes(*plain_, element_)
               : writer_ ? TBRXXMLAttributes(writer_, element_)
                         : TBRXXMLAttributes(Node());
    }
    pugi::xml_node Native() const { return Node(); }

private:
    friend class TBRXXMLDocument;
    TBRXXMLNode(pugi::xml_node node, TBRXXMLDocument* document)
        : node_(node.internal_object()), document_(document) {}
    TBRXXMLNode(const TXmlPlainTree* tree, uint32_t element) : plain_(tree), element_(element) {}
    bool IsStreamed() const;

    pugi::xml_node Node() const { return pugi::xml_node(node_); }
    pugi::xml_node_struct* node_ = nullptr; // as in TBRXXMLAttributes
    TBRXXMLDocument* document_ = nullptr;   // the document of a node that may be streamed
    TBRXXMLWriter* writer_ = nullptr;
    const TXmlPlainTree* plain_ = nullptr; // a plain tree's element is read only
    uint32_t element_ = 0;                 // the writer's or the plain tree's element
};

// Writes a document while it is being built, without holding it in memory: the fast way to
// save a large tree. The tree must be built in document order, as every DataSave does: a
// node's attributes before its children, and each child complete before the next one is
// added. An attribute set out of that order (on an element whose children have begun, or
// that is closed) is dropped. The text equals TBRXXMLDocument::SaveToString of the same tree.
class VEMO_RUNTIME_API TBRXXMLWriter {
public:
    TBRXXMLWriter();
    TBRXXMLWriter(const TBRXXMLWriter&) = delete;
    TBRXXMLWriter& operator=(const TBRXXMLWriter&) = delete;

    // The document level: its children are the top-level elements.
    TBRXXMLNode Root() { return TBRXXMLNode(this, 0); }
    // Closes every open element and hands over the text; the writer is empty afterwards.
    std::string Finish();

private:
    friend class TBRXXMLNode;
    friend class TBRXXMLAttributes;

    // A new child of `parent` (which must be open); 0 when it is not.
    uint32_t AddElement(uint32_t parent, std::string_view name);
    void SetAttribute(uint32_t element, std::string_view name, std::string_view value);
    // Closes the open elements above position `level` of the stack.
    void CloseAbove(size_t level);

    struct TOpen {
        uint32_t id;
        size_t nameOffset; // where the name stands in the text written so far
        size_t nameLength;
        bool startTagOpen; // no child yet: attributes may still come
    };
    std::string out_;
    std::vector<TOpen> open_; // open_[0] is the document itself
    uint32_t nextId_ = 1;
};

struct TBRXXMLLoadResult {
    enum class Status {
        Ok,         // read and parsed
        Repaired,   // parsed after characters XML does not allow were replaced with U+FFFD
        Missing,    // no such file: an empty document
        Refused,    // not a regular file, or too large: not read, the document is empty
        Unreadable, // exists but could not be read
        Malformed,  // read but did not parse; the document is empty
    };
    Status status = Status::Ok;
    std::string description;
    // Ok or Missing: the document holds everything the file had.
    bool Complete() const { return status == Status::Ok || status == Status::Missing; }
};

class VEMO_RUNTIME_API TBRXXMLDocument {
public:
    TBRXXMLDocument() = default;
    // Reads the file; see LoadFromFile. The result of that read is LastLoad().
    explicit TBRXXMLDocument(const std::string& fileName);
    TBRXXMLDocument(const TBRXXMLDocument&) = delete;
    TBRXXMLDocument& operator=(const TBRXXMLDocument&) = delete;

    // The largest file LoadFromFile reads unless told otherwise.
    static constexpr size_t kDefaultMaxFileBytes = size_t{256} << 20;

    // Reads the file through ReadRegularFile, so a FIFO, a device or a file over `maxBytes`
    // is refused without blocking or reading it. A missing file reads as an empty document;
    // any other failure empties the document and says why. Invalid UTF-8, characters XML
    // does not allow and references to them are replaced with U+FFFD (Status::Repaired).
    TBRXXMLLoadResult LoadFromFile(const std::string& fileName,
                                   size_t maxBytes = kDefaultMaxFileBytes);
    TBRXXMLLoadResult LoadFromString(std::string_view text);
    const TBRXXMLLoadResult& LastLoad() const { return lastLoad_; }

    // UTF-8 with an XML declaration, indented.
    std::string SaveToString() const;
    // Replaces the file with WriteFileAtomically. Raises EBRXFileError.
    void SaveToFile(const std::string& fileName) const;

    // From the next load on, the children of the element at `path` (element names from the
    // top level down, separated by '/', such as "scheduler/tasks") are not kept in the tree:
    // Count on that element counts them, and Enum parses them a slice at a time, freeing each
    // slice after visiting it, so that a long list never has its whole tree in memory. A
    // slice that does not parse ends Enum there and makes LastLoad() Malformed. Nothing else
    // sees those children (FindNode, Native). A document without the plain structure this
    // needs (a document type declaration, say) is parsed whole as usual.
    //
    // Where the text ends right after the list with the end tags of the path (as every file
    // this system writes does), the load does not look through the list first: the slices'
    // parses do, as Enum goes. A list that does not hold together (tags that do not nest, an
    // element left open) is then found only there: Enum visits the children before the fault
    // and makes LastLoad() Malformed, where a load that looked first would have been
    // Malformed with an empty document. Count on such a list counts what Enum visits.
    void StreamChildrenOf(std::string_view path);

    // The document node; its children are the top-level elements.
    TBRXXMLNode Root() { return TBRXXMLNode(doc_, this); }
    // The first top-level element of that name, or an empty handle.
    TBRXXMLNode FindNode(std::string_view name);
    void Clear();
    pugi::xml_document& Native() { return doc_; }

private:
    friend class TBRXXMLNode;

    // Parses buffer_, in place or, streaming, as a skeleton without the list's children.
    const TBRXXMLLoadResult& Parse();
    // The skeleton, the list's ends guessed from the text's ends if `mayGuess`; false when
    // the text is to be parsed whole.
    bool ParseStreamed(bool mayGuess);
    size_t StreamedCount();
    void EnumStreamed(const std::function<void(TBRXXMLNode)>& visit);
    // Visits streamedChildren_ from `first` on.
    void VisitScannedChildren(size_t first, const std::function<void(TBRXXMLNode)>& visit);

    std::string buffer_; // the file's text; parsed in place unless a list is streamed
    pugi::xml_document doc_;
    TBRXXMLLoadResult lastLoad_;
    std::vector<std::string> streamPath_;
    // After a load that streams: the text parsed for the tree, the list's element in it, where
    // its content lies in buffer_ and, unless those ends were guessed, its children's extents.
    std::string skeleton_;
    pugi::xml_node streamed_;
    bool listGuessed_ = false;
    std::pair<size_t, size_t> streamedContent_;
    std::vector<std::pair<size_t, size_t>> streamedChildren_;
};

template <class F> void TBRXXMLNode::Enum(F&& visit) const {
    if (plain_) {
        plain_->ForEachChild(element_, [&](uint32_t child) { visit(TBRXXMLNode(plain_, child)); });
        return;
    }
    if (IsStreamed()) {
        document_->EnumStreamed(visit);
        return;
    }
    for (pugi::xml_node child = Node().first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            visit(TBRXXMLNode(child, document_));
}
