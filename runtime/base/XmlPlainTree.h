// A read-only tree of the elements in a text of the plainest XML form, built in place without
// a general parser; used by TBRXXMLDocument for the slices of a streamed list. Internal to the
// runtime.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct TXmlPlainAttribute {
    const char* name;  // NUL-terminated, inside the parsed text
    const char* value; // NUL-terminated, entities decoded
};

struct TXmlPlainElement {
    static constexpr uint32_t kNone = 0; // element 0 is the fragment itself, nobody's child
    const char* name;
    uint32_t firstAttribute = 0;
    uint32_t attributeCount = 0;
    uint32_t firstChild = kNone;
    uint32_t nextSibling = kNone;
};

class TXmlPlainTree {
public:
    // Builds the tree of the elements in text[0, size), which a NUL must follow (as it follows
    // a std::string's text), and answers true when the text is a sequence of elements of
    // this form with white space between tags:
    //   - names of ASCII letters, digits, '_', ':', '.' and '-', not starting with a digit,
    //     '.' or '-';
    //   - attributes written name="value" or name='value', white space allowed around '=';
    //   - values without '<', tabs, line breaks or NUL, and with no '&' but those of the five
    //     predefined entities;
    //   - end tags that close what is open, and nothing open at the end;
    //   - no text, comment, instruction, section or declaration.
    // The tree is then what pugixml's default parse of the same fragment holds: the same
    // elements and attributes, names and values, in the same order. Names and values are
    // terminated and decoded in the text, which must outlive the tree. Any other text answers
    // false, leaving the tree and the text unusable: a general parser must decide.
    bool Parse(char* text, size_t size);

    // Element 0 is the fragment; its children are the top-level elements.
    const TXmlPlainElement& Element(uint32_t index) const { return elements_[index]; }
    const TXmlPlainAttribute* Attributes(const TXmlPlainElement& e) const {
        return attributes_.data() + e.firstAttribute;
    }

private:
    std::vector<TXmlPlainElement> elements_;
    std::vector<TXmlPlainAttribute> attributes_;
    std::vector<uint32_t> open_;      // the open elements, the fragment first
    std::vector<uint32_t> lastChild_; // of each open element, kNone before its first
};
