// Notices that a user must see (a run that was lost, a task file kept aside, a computer that
// cannot be woken): the runtime keeps one sink for them that the host may take over.
#pragma once

#include "RuntimeApi.h"

#include <functional>
#include <string>
#include <vector>

// One notice. The host shows it in its own words: `key` names its text in the host's
// "Notices" localization section, where "%1", "%2", ... stand for `args` in order. `text` is
// the same notice in English, for standard error and for hosts without a text for the key.
struct TBRXNotice {
    std::string key;
    std::vector<std::string> args;
    std::string text;
    // A run was lost or a file had to be kept aside: worth more than a status line.
    bool urgent = false;
};

// The keys of the notices that the runtime and the scheduler raise.
namespace BRXNoticeKeys {
// args: the reason the operating system gave.
inline constexpr const char* WakeUpUnavailable = "WakeUpUnavailable";
// args: the task file, what went wrong, the name it was kept under.
inline constexpr const char* TaskFileKept = "TaskFileKept";
// args: the task file, what went wrong, why it could not be kept.
inline constexpr const char* TaskFileNotKept = "TaskFileNotKept";
// args: the task file, the reason.
inline constexpr const char* TaskFileNotSaved = "TaskFileNotSaved";
// args: the task file, why it is not read (not a regular file, too large).
inline constexpr const char* TaskFileRefused = "TaskFileRefused";
// args: the task's name, the moment that passed (YYYY-MM-DDTHH:MM:SS).
inline constexpr const char* RunSkipped = "RunSkipped";
} // namespace BRXNoticeKeys

using TBRXNoticeSink = std::function<void(const TBRXNotice&)>;

// Makes `sink` receive every notice from now on; an empty sink restores the default, which
// writes "vemo: <text>" on standard error. Notices are raised on the user-interface thread.
VEMO_RUNTIME_API void BRXSetNoticeSink(TBRXNoticeSink sink);
// Hands `notice` to the sink. A sink that throws is reported on standard error; nothing
// leaves this call.
VEMO_RUNTIME_API void BRXNotify(const TBRXNotice& notice) noexcept;
// The default sink's line for `notice`, without its end of line.
VEMO_RUNTIME_API std::string BRXNoticeLine(const TBRXNotice& notice);
