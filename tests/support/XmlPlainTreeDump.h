// Writes the elements of a plain tree and of a pugixml fragment in one unambiguous form, so
// that a test or a fuzz target can tell whether both parsers read the same text alike.
#pragma once

#include "runtime/base/XmlPlainTree.h"

#include <pugixml.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace xmldump {

inline void Append(std::string& out, std::string_view text) {
    out += std::to_string(text.size());
    out += ':';
    out += text;
}

inline void DumpChildren(const TXmlPlainTree& tree, uint32_t parent, std::string& out) {
    tree.ForEachChild(parent, [&](uint32_t i) {
        const TXmlPlainElement& e = tree.Element(i);
        Append(out, tree.Name(i));
        out += '(';
        for (uint32_t a = 0; a < e.attributeCount; ++a) {
            Append(out, tree.Attributes(e)[a].Name());
            Append(out, tree.Attributes(e)[a].Value());
        }
        out += ")[";
        DumpChildren(tree, i, out);
        out += ']';
    });
}

inline std::string Dump(const TXmlPlainTree& tree) {
    std::string out;
    DumpChildren(tree, 0, out);
    return out;
}

// Elements only: the plain form has no other nodes.
inline void DumpChildren(pugi::xml_node parent, std::string& out) {
    for (pugi::xml_node e = parent.first_child(); e; e = e.next_sibling()) {
        if (e.type() != pugi::node_element) {
            out += "<not an element>";
            continue;
        }
        Append(out, e.name());
        out += '(';
        for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
            Append(out, a.name());
            Append(out, a.value());
        }
        out += ")[";
        DumpChildren(e, out);
        out += ']';
    }
}

// The dump of `text` parsed as a fragment by pugixml the way the runtime parses slices, or
// nothing when it does not parse.
inline std::optional<std::string> DumpPugixmlFragment(std::string text) {
    pugi::xml_document document;
    if (!document.load_buffer_inplace(text.data(), text.size(),
                                      pugi::parse_default | pugi::parse_fragment,
                                      pugi::encoding_utf8))
        return std::nullopt;
    std::string out;
    DumpChildren(document, out);
    return out;
}

} // namespace xmldump
