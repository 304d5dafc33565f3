// Loads arbitrary bytes as a task file, saves what loaded, loads that again and checks that
// saving it gives the same text: after one load every value is in its stored form.
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzzsupport;
    Clock().SetUtcMs(kNowUtcMs);
    CheckStable(LoadThenSave(std::string_view(reinterpret_cast<const char*>(data), size)));
    return 0;
}
