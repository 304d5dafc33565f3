// Finding one element and its children in a document's text without building its tree; used
// by TBRXXMLDocument to parse a long list a slice at a time. Internal to the runtime.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TXmlListScan {
    size_t contentBegin = 0; // just after the start tag of the element
    size_t contentEnd = 0;   // where its end tag starts
    // Each child element from its '<' to just after its last '>', in document order.
    std::vector<std::pair<size_t, size_t>> children;
};

// Looks for the element at `path` (the first top-level element named path[0], its first child
// element named path[1], ...) and the extents of its child elements. Answers false on
// anything it does not follow (a document type declaration, mismatched or unterminated
// markup, an empty element at the end of the path): the document is then parsed whole.
// Markup inside the children is not checked beyond what finding their ends takes.
bool ScanXmlList(std::string_view text, const std::vector<std::string>& path, TXmlListScan& scan);

// Where the content of the element at `path` begins and ends (contentBegin and contentEnd as
// in TXmlListScan), from the text up to its start tag and from the text's end alone, which
// must be the end tags of the path's elements, the innermost first, and white space. False
// for any other text. Nothing of the content itself is looked at: whether it is a sequence
// of elements is for its parse to tell.
bool FindXmlListEnds(std::string_view text, const std::vector<std::string>& path,
                     size_t& contentBegin, size_t& contentEnd);
