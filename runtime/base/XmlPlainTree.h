// A read-only tree of the elements in a text of the plainest XML form, built without a general
// parser and without copying the text; used by TBRXXMLDocument for the slices of a streamed
// list. Internal to the runtime.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A name and a value, not NUL-terminated.
struct TXmlPlainAttribute {
    const char* name;
    const char* value; // entities decoded
    uint32_t nameLength;
    uint32_t valueLength;
    std::string_view Name() const { return {name, nameLength}; }
    std::string_view Value() const { return {value, valueLength}; }
};

struct TXmlPlainElement {
    static constexpr uint32_t kNone = 0; // element 0 is the fragment itself, nobody's child
    const char* name;
    uint32_t nameLength = 0;
    uint32_t firstAttribute = 0;
    uint32_t attributeCount = 0;
    uint32_t firstChild = kNone;
    uint32_t nextSibling = kNone;
};

class TXmlPlainTree {
public:
    // Builds the tree of the elements in text[0, size), which lies in a NUL-terminated buffer
    // (a std::string's, say: names are scanned up to the first character they cannot hold,
    // and reads past `size` go no further than the NUL), and answers true when the text is a
    // sequence of elements of this form with white space between tags:
    //   - names of ASCII letters, digits, '_', ':', '.' and '-', not starting with a digit,
    //     '.' or '-';
    //   - attributes written name="value" or name='value', white space allowed around '=';
    //   - values without '<', tabs, line breaks or NUL, and with no '&' but those of the five
    //     predefined entities;
    //   - end tags that close what is open, and nothing open at the end;
    //   - no text, comment, instruction, section or declaration.
    // The tree is then what pugixml's default parse of the same fragment holds: the same
    // elements and attributes, names and values, in the same order. Names and values point
    // into the text, which must outlive the tree, or, decoded, into the tree. Any other text
    // answers false, leaving the tree unusable: a general parser must decide.
    // With `enough`, the parse stops after the first top-level element that ends `enough`
    // bytes or more into the text: the tree then holds the elements up to there.
    bool Parse(const char* text, size_t size, size_t enough = SIZE_MAX);
    // How much of the text the last successful Parse read: all of it, or up to just after
    // the element it stopped after.
    size_t Parsed() const { return parsed_; }

    // Element 0 is the fragment; its children are the top-level elements.
    const TXmlPlainElement& Element(uint32_t index) const { return elements_[index]; }
    const TXmlPlainAttribute* Attributes(const TXmlPlainElement& e) const {
        return attributes_.data() + e.firstAttribute;
    }
    std::string_view Name(uint32_t index) const {
        return {elements_[index].name, elements_[index].nameLength};
    }
    // Calls visit(child) with the index of each child of `parent`, in document order.
    template <class F> void ForEachChild(uint32_t parent, F&& visit) const {
        for (uint32_t child = elements_[parent].firstChild; child != TXmlPlainElement::kNone;
             child = elements_[child].nextSibling)
            visit(child);
    }
    // The first child of `parent` of that name, or kNone.
    uint32_t FindChild(uint32_t parent, std::string_view name) const {
        for (uint32_t child = elements_[parent].firstChild; child != TXmlPlainElement::kNone;
             child = elements_[child].nextSibling)
            if (Name(child) == name)
                return child;
        return TXmlPlainElement::kNone;
    }

private:
    size_t parsed_ = 0;
    std::vector<TXmlPlainElement> elements_;
    std::string decoded_; // the values with entities, decoded
    // The attributes whose values are in decoded_, and where each begins there.
    std::vector<std::pair<size_t, size_t>> decodedValues_;
    std::vector<TXmlPlainAttribute> attributes_;
    std::vector<uint32_t> open_;      // the open elements, the fragment first
    std::vector<uint32_t> lastChild_; // of each open element, kNone before its first
};
