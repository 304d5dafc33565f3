// The two commands of vemo-tasks over a task file: a listing and a run on the virtual clock.
#pragma once

#include "runtime/base/DateUtils.h"

#include <cstdint>
#include <iosfwd>
#include <string>

struct TRunOptions {
    TDateTime from = 0;            // local time the file is loaded at
    TDateTime until = 0;           // the last tick, included
    int64_t trackEverySeconds = 0; // 0: no tracks play
};

// Both answer the exit code: 0, or 1 with a message on `err` when the file does not load.
// The action classes must be registered first.

// Every task readable by a person: id, name, stored enabled flag (with the next run when it
// is armed at `at`, local time), event, both rules and what each action does.
int ListTasks(const std::string& fileName, TDateTime at, std::ostream& out, std::ostream& err);

// Installs a virtual clock standing at `from`, loads the file, ticks once a second up to and
// including `until` and prints one line "YYYY-MM-DDTHH:MM:SS<TAB>id<TAB>name" (local time) per run,
// in running order. With a track length, a track finishes and the next one starts every that many
// seconds from `from`, after the tick of that second.
int RunTasks(const std::string& fileName, const TRunOptions& options, std::ostream& out,
             std::ostream& err);
