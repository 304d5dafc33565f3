// Loads arbitrary bytes as a task file, saves what loaded, loads that again and checks that
// saving it gives the same text: after one load every value is in its stored form. Also checks
// that the runtime's quick parser of plain slices reads the bytes as pugixml does whenever it
// reads them at all, and that a task list whose ends are taken from the text's ends, and which
// that parser reads whole, is the list the scan of the text finds, with as many children.
#include "fuzz/FuzzSupport.h"
#include "runtime/base/XmlListScan.h"
#include "tests/support/XmlPlainTreeDump.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzzsupport;
    Clock().SetUtcMs(kNowUtcMs);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // After the declaration a task file may be wholly of the plain form.
    std::string_view fragment = text;
    if (const size_t end = fragment.find("?>"); fragment.starts_with("<?") && end != fragment.npos)
        fragment.remove_prefix(end + 2);
    std::string copy(fragment);
    TXmlPlainTree tree;
    if (tree.Parse(copy.data(), copy.size()) &&
        xmldump::DumpPugixmlFragment(std::string(fragment)) != xmldump::Dump(tree)) {
        std::fprintf(stderr, "the plain parser reads this otherwise than pugixml\n");
        std::abort();
    }
    const std::vector<std::string> path = {"scheduler", "tasks"};
    size_t begin = 0, end = 0;
    if (FindXmlListEnds(text, path, begin, end)) {
        std::string content(text.substr(begin, end - begin));
        if (tree.Parse(content.data(), content.size())) {
            size_t children = 0;
            tree.ForEachChild(0, [&](uint32_t) { ++children; });
            TXmlListScan scan;
            if (!ScanXmlList(text, path, scan) || scan.contentBegin != begin ||
                scan.contentEnd != end || scan.children.size() != children) {
                std::fprintf(stderr, "the list's ends are not where the scan finds them\n");
                std::abort();
            }
        }
    }
    CheckStable(LoadThenSave(text));
    return 0;
}
