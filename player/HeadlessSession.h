// THeadlessSession: the headless player while a script runs: the virtual clock, the host, its
// plug-ins and profile, and the event log that the script's commands add to.
#pragma once

#include "HeadlessRunner.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <set>
#include <string>

class TBRXVirtualClock;
class THeadlessDialogs;
class TScriptArgs;
struct TScriptWord;
class TVEMOHostCore;
class TVEMOPlaylist;
class TVEMOPluginLoader;
class TVEMOProfileLock;
struct TBRXNotice;

class THeadlessSession {
public:
    // Installs a fresh virtual clock and builds the host on the profile (a fresh temporary one
    // when the options name none), holding its lock. Raises EBRXError when the profile cannot
    // be made or is in use, or the language does not read.
    THeadlessSession(const TVEMOHeadlessOptions& options, std::filesystem::path scriptFolder,
                     std::ostream& log, std::ostream& errors);
    ~THeadlessSession();
    THeadlessSession(const THeadlessSession&) = delete;
    THeadlessSession& operator=(const THeadlessSession&) = delete;

    TVEMOHostCore& Core() { return *core_; }
    TBRXVirtualClock& Clock() { return clock_; }

    // A log line, stamped with the local time.
    void Write(const std::string& line);
    // The user's act, once the plug-ins are there to see it.
    void WriteUser(const TScriptArgs& args);
    // A warning on the error stream, naming the script's line.
    void Warn(const std::string& why);
    void SetLine(const std::string& script, int line);
    int Line() const { return line_; }

    bool Loaded() const { return loaded_; }
    bool LoadedOnce() const { return loadedOnce_; }
    void Load();
    void Unload();
    // What follows each command and each step of the clock: the tasks posted to the
    // user-interface thread run, and the profile's files written since the last step are
    // logged, each once.
    void AfterStep();
    // Moves the clock to the tick `target`, one step per moment at which timers fall due,
    // leaving out the firings that promise to be quiet but the last of them
    // (TBRXVirtualClock::Leap), so that a day without a task takes one step.
    void AdvanceToTick(int64_t target);

    // A file of the profile named by a plain name (no folder, not "." nor ".."); raises
    // EScriptError for any other.
    std::filesystem::path ProfileFile(const TScriptWord& name) const;
    // The profile and the script's folder as the log shows them in file contents.
    std::string Relative(std::string text) const;
    // The moment a script starts at unless it sets the clock.
    void SetDefaultStart();

    TVEMOPlaylist* currentPlaylist = nullptr; // where "track" lines go
    bool clockSet = false;

    // The plug-ins' dialogs, when a Qt application runs; else null.
    THeadlessDialogs* Dialogs() { return dialogs_.get(); }
    // Runs the script's next line, set by the runner; false at the script's end. A modal
    // dialog runs the lines that follow its opening through it.
    std::function<bool()> runNextLine;
    // The error of a line run inside a modal dialog, raised again by the runner once the line
    // that opened the dialog has returned.
    std::exception_ptr nestedError;

private:
    void OnNotice(const TBRXNotice& notice);

    const TVEMOHeadlessOptions& options_;
    const std::filesystem::path scriptFolder_;
    std::ostream& log_;
    std::ostream& errors_;
    TBRXVirtualClock& clock_;
    class TTemporaryFolder;
    std::unique_ptr<TTemporaryFolder> temporary_;
    std::unique_ptr<TVEMOProfileLock> lock_;
    std::unique_ptr<TVEMOHostCore> core_;
    std::unique_ptr<TVEMOPluginLoader> loader_;
    std::unique_ptr<THeadlessDialogs> dialogs_;
    std::filesystem::path profile_; // normalized, without a final separator
    std::set<std::string> written_; // profile files written since the last step
    std::string script_;
    int line_ = 0;
    bool loaded_ = false;
    bool loadedOnce_ = false;
};
