// What the fuzz targets share: a fixed present on the virtual clock and the load-save round
// trip whose second save must equal the first.
#pragma once

#include "core/Scheduler.h"
#include "runtime/base/VirtualClock.h"
#include "tools/StandInActions.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

namespace fuzzsupport {

// A fixed present (a Monday morning), so that arming on load is repeatable.
inline constexpr int64_t kNowUtcMs = 1772442000000; // 2026-03-02T09:00:00Z

// The virtual clock in Central European time, the stand-in actions registered, on first use.
inline TBRXVirtualClock& Clock() {
    static TBRXVirtualClock* const clock = [] {
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
        RegisterStandInActions();
        return &InstallVirtualClock(kNowUtcMs);
    }();
    return *clock;
}

// Loads `text` into `scheduler`; a refused pair of actions leaves what loaded before it.
inline void Load(TScheduler& scheduler, std::string_view text) {
    try {
        scheduler.LoadFromString(text);
    } catch (const ESchedulerActionIsUncompatible&) {
    }
}

inline std::string LoadThenSave(std::string_view text) {
    TScheduler scheduler;
    Load(scheduler, text);
    return scheduler.SaveToString();
}

// After one load every value is in its stored form: loading and saving `saved` at the fixed
// present gives it back.
inline void CheckStable(const std::string& saved) {
    Clock().SetUtcMs(kNowUtcMs);
    const std::string first = LoadThenSave(saved);
    Clock().SetUtcMs(kNowUtcMs);
    const std::string second = LoadThenSave(first);
    if (second != first) {
        std::fprintf(stderr, "the second save differs from the first:\n%s\n---\n%s\n",
                     first.c_str(), second.c_str());
        std::abort();
    }
}

} // namespace fuzzsupport
