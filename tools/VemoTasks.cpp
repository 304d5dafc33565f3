// vemo-tasks: lists a task file, or runs it on the virtual clock and prints every run.
#include "StandInActions.h"
#include "TaskFileTool.h"

#include "runtime/base/Timer.h"

#include <charconv>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: vemo-tasks list FILE [--at YYYY-MM-DDTHH:MM:SS]\n"
    "       vemo-tasks runs FILE --from YYYY-MM-DDTHH:MM:SS --until YYYY-MM-DDTHH:MM:SS\n"
    "                  [--track-every SECONDS]\n"
    "Times are local (the TZ variable applies).\n";

// Exit code 2 is kept for a wrong command line; a file that does not load and an exception give 1.
int UsageError(const std::string& message) {
    std::cerr << "vemo-tasks: " << message << "\n" << kUsage;
    return 2;
}

// Exactly "YYYY-MM-DDTHH:MM:SS", a valid local date and time.
bool ParseLocalTime(std::string_view text, TDateTime& value) {
    // The length is tested first, which also makes reading text[10] valid, and only then is the
    // text parsed.
    return text.size() == 19 && text[10] == 'T' && TBRXDateUtils::ParseIso(text, value);
}

bool ParseSeconds(std::string_view text, int64_t& value) {
    // from_chars stops at the first character that is not part of the number, so the end is
    // compared too: "60s" is refused, as is an empty text or a number too large for the type.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The limit of 366 days is 31622400 seconds, so the product with 1000 in RunTasks cannot
    // overflow.
    return error == std::errc() && end == text.data() + text.size() && value > 0 &&
           value <= 366LL * 86400;
}

int List(const std::vector<std::string_view>& args) {
    TDateTime at = Now(); // the system's time until a virtual clock is installed
    // Two forms are accepted, FILE alone or FILE --at TIME. In the other branch the size is tested
    // before args[0] is read, so an empty list is not indexed.
    if (args.size() == 3 && args[1] == "--at") {
        if (!ParseLocalTime(args[2], at))
            return UsageError("--at takes a local time YYYY-MM-DDTHH:MM:SS, not " +
                              std::string(args[2]));
    } else if (args.size() != 1 || args[0].starts_with("--")) {
        return UsageError("list takes one FILE and optionally --at");
    }
    return ListTasks(std::string(args[0]), at, std::cout, std::cerr);
}

int Runs(const std::vector<std::string_view>& args) {
    if (args.empty() || args[0].starts_with("--"))
        return UsageError("runs needs a FILE");
    TRunOptions options;
    bool hasFrom = false, hasUntil = false;
    // Options come in pairs after the file, so the index moves by two and each value is the next
    // argument.
    for (size_t i = 1; i < args.size(); i += 2) {
        const std::string_view option = args[i];
        if (i + 1 >= args.size())
            return UsageError(std::string(option) + " needs a value");
        const std::string_view value = args[i + 1];
        if (option == "--from") {
            // The assignment inside the condition is intended: it records that the option was
            // given and tests the parse in one step.
            if (!(hasFrom = ParseLocalTime(value, options.from)))
                return UsageError("--from takes a local time YYYY-MM-DDTHH:MM:SS, not " +
                                  std::string(value));
        } else if (option == "--until") {
            if (!(hasUntil = ParseLocalTime(value, options.until)))
                return UsageError("--until takes a local time YYYY-MM-DDTHH:MM:SS, not " +
                                  std::string(value));
        } else if (option == "--track-every") {
            if (!ParseSeconds(value, options.trackEverySeconds))
                return UsageError(
                    "--track-every takes a number of seconds from 1 to 31622400, not " +
                    std::string(value));
        } else {
            return UsageError("unknown option " + std::string(option));
        }
    }
    if (!hasFrom || !hasUntil)
        return UsageError("runs needs --from and --until");
    // Equal times are allowed: the file is loaded and the loop in RunTasks makes no tick.
    if (options.until < options.from)
        return UsageError("--until is before --from");
    return RunTasks(std::string(args[0]), options, std::cout, std::cerr);
}

} // namespace

int main(int argc, char** argv) {
    // Skips the program name. The views point into argv, which lives as long as the program.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty())
        return UsageError("no command");
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << kUsage;
        return 0;
    }
    // Both commands load tasks, so the action classes have to be known before either starts; the
    // help text needs none.
    RegisterStandInActions();
    try {
        // The command word is dropped, so FILE is args[0] inside List and Runs.
        if (args[0] == "list")
            return List({args.begin() + 1, args.end()});
        if (args[0] == "runs")
            return Runs({args.begin() + 1, args.end()});
    } catch (const std::exception& error) {
        std::cerr << "vemo-tasks: " << error.what() << "\n";
        return 1;
    }
    return UsageError("unknown command " + std::string(args[0]));
}
