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
};

// Exit statuses of RunHeadless.
inline constexpr int kHeadlessOk = 0;
inline constexpr int kHeadlessScriptError = 1; // "FILE:LINE: why" on the error stream
inline constexpr int kHeadlessSetupError = 2;  // the script, profile or language is unusable

// Installs a virtual clock, builds the host, runs the script (loading the plug-ins before
// its first action), unloads the plug-ins and answers an exit status. The log goes to
// `log`, one line per act, each starting with the local time "YYYY-MM-DDTHH:MM:SS.mmm";
// warnings and errors go to `errors`.
//
// The script: one command a line, words separated by blanks, "quoted text" (\" and \\ are
// its escapes), '#' starts a comment. Paths are relative to the script's folder; track numbers
// count from 1; lengths are seconds, M:SS or H:MM:SS (0: unknown, never ends); durations
// are like 90s, 1h30m, 2d, 500ms; moments are local "YYYY-MM-DD HH:MM[:SS[.mmm]]".
// Setting the scene (these do not load the plug-ins):
//   timezone NAME                 before the first load
//   clock DATE TIME               before the first load; later it jumps the wall clock only
//   file PATH LENGTH [TITLE]      a media file the host can play
//   playlist NAME [id ID]         then: track PATH LENGTH [TITLE] ...
//   playlist NAME m3u FILE [id ID] | playlist NAME folder DIR [id ID]
//   activate NAME | remove NAME N
//   profile put FILE [as NAME] | profile show NAME
//   language NAME                 after the load it switches and announces it
// Acting (the plug-ins load before the first of these, unless a "load" came earlier):
//   load | unload
//   play | play NAME [N] | play file PATH [at SECONDS] | enqueue NAME N
//   pause | resume | stop | stop after track | next | previous
//   volume 50% | volume 0.5 | radio on|off
//   advance DURATION | advance to DATE TIME
//   message NUMBER|"NAME" [PARAM1 ["TEXT" | int N | handle]]
//   note TEXT | nearest           (nearest: log the nearest-task report the host shows now)
int RunHeadless(const TVEMOHeadlessOptions& options, std::ostream& log, std::ostream& errors);
// The same with the script's text; relative paths are taken against `folder`, and errors
// name the script `name`.
int RunHeadlessText(const std::string& text, const std::string& name,
                    const std::filesystem::path& folder, const TVEMOHeadlessOptions& options,
                    std::ostream& log, std::ostream& errors);
