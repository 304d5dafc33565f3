// Loads arbitrary bytes as a task file, saves what loaded, loads that again and checks that
// saving it gives the same text: after one load every value is in its stored form.
#include "core/Scheduler.h"
#include "runtime/base/VirtualClock.h"
#include "tools/StandInActions.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

namespace {

// A fixed present (a Monday morning), so that arming on load is repeatable.
constexpr int64_t kNowUtcMs = 1772442000000; // 2026-03-02T09:00:00Z

TBRXVirtualClock& Clock() {
    static TBRXVirtualClock* const clock = [] {
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
        RegisterStandInActions();
        return &InstallVirtualClock(kNowUtcMs);
    }();
    return *clock;
}

std::string LoadThenSave(std::string_view text) {
    TScheduler scheduler;
    try {
        scheduler.LoadFromString(text);
    } catch (const ESchedulerActionIsUncompatible&) {
        // What loaded before the refused action stays loaded.
    }
    return scheduler.SaveToString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Clock().SetUtcMs(kNowUtcMs);
    const std::string first =
        LoadThenSave(std::string_view(reinterpret_cast<const char*>(data), size));
    Clock().SetUtcMs(kNowUtcMs);
    const std::string second = LoadThenSave(first);
    if (second != first) {
        std::fprintf(stderr, "the second save differs from the first:\n%s\n---\n%s\n",
                     first.c_str(), second.c_str());
        std::abort();
    }
    return 0;
}
