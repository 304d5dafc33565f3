// Loads arbitrary bytes as a task file, saves what loaded, loads that again and checks that
// saving it gives the same text: after one load every value is in its stored form. Also checks
// that the runtime's quick parser of plain slices reads the bytes as pugixml does whenever it
// reads them at all.
#include "fuzz/FuzzSupport.h"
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
    CheckStable(LoadThenSave(text));
    return 0;
}
