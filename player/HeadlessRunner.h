// The headless stand-in player: runs a scenario script on the virtual clock and prints the
// event log.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

struct TVEMOHeadlessOptions {
    std::filesystem::path script;                 // the scenario file
    std::optional<std::filesystem::path> profile; // none: a fresh temporary one, removed after
    std::string language = "en";
    std::filesystem::path pluginFolder;
    std::filesystem::path languageFolder;
    // Whether `advance` leaps over the quiet ticks (see THeadlessSession::AdvanceToTick);
    // false steps through every timer's firing, which logs the same, only slower.
    bool leap = true;
};

// Exit statuses of RunHeadless.
inline constexpr int kHeadlessOk = 0;
inline constexpr int kHeadlessScriptError = 1; // "FILE:LINE: why" on the error stream
inline constexpr int kHeadlessSetupError = 2;  // the script, profile or language is unusable

// Installs a virtual clock, builds the host, runs the script (loading the plug-ins before
// its first action), unloads the plug-ins and answers an exit status. The log goes to
// `log`, one line per act, each starting with the local time "YYYY-MM-DDTHH:MM:SS.mmm";
// warnings and errors go to `errors`. A profile that another copy of the player holds is a
// setup error: the script does not run. The language is in ScriptLanguage.h, the commands
// in HeadlessCommands.cpp and the README.
//
// With a Qt application running (vemo-player runs one on the offscreen platform), the
// plug-ins' dialogs are real widgets, and the commands of HeadlessDialogs.cpp act on them by
// control name: scheduler; click NAME; check NAME on|off, check CARDVIEW CARD on|off; choose
// NAME N|"TEXT"; set NAME VALUE; key NAME KEY; select CARDVIEW CARD...; double-click CARDVIEW
// CARD; drop NAME PATH; close; answer yes|no|ok|cancel|close, answer file PATH. A modal
// dialog, a question or a file dialog runs the lines that follow until one closes or answers
// it; the log shows "dialog opened/closed", "question" and "file dialog" lines.
int RunHeadless(const TVEMOHeadlessOptions& options, std::ostream& log, std::ostream& errors);
// The same with the script's text; relative paths are taken against `folder`, and errors
// name the script `name`.
int RunHeadlessText(const std::string& text, const std::string& name,
                    const std::filesystem::path& folder, const TVEMOHeadlessOptions& options,
                    std::ostream& log, std::ostream& errors);
