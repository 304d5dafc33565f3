// The headless runner: reads a script line by line and runs each through the command table.
#include "HeadlessRunner.h"

#include "HeadlessCommands.h"
#include "HeadlessSession.h"
#include "ScriptLanguage.h"

#include "runtime/base/Files.h"

#include <memory>
#include <ostream>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;

namespace {

// This is 64 * 2^20 = 67,108,864 bytes, passed to the reader as the most it may take in.
constexpr size_t kMaxScriptBytes = size_t{64} << 20;

// A line without words does nothing, not even the work after a step. The first command that is not
// marked as setup makes the plug-ins load before it runs, so setup commands ahead of it shape what
// the plug-ins find.
void Execute(THeadlessSession& session, const TScriptArgs& args) {
    if (args.Empty())
        return;
    // A quoted first word is not looked up, so it ends as an unknown command even when its text
    // matches one.
    const THeadlessCommand* command = args[0].quoted ? nullptr : FindHeadlessCommand(args[0].text);
    if (!command)
        throw EScriptError("unknown command \"" + args[0].text + "\"");
    // LoadedOnce stays true after an unload, so a later command does not bring the plug-ins back
    // by itself.
    if (!command->setup && !session.LoadedOnce())
        session.Load();
    command->run(session, args);
    session.AfterStep();
}

} // namespace

int RunHeadlessText(const std::string& text, const std::string& name, const fs::path& folder,
                    const TVEMOHeadlessOptions& options, std::ostream& log, std::ostream& errors) {
    std::unique_ptr<THeadlessSession> session;
    try {
        session = std::make_unique<THeadlessSession>(options, folder, log, errors);
    } catch (const std::exception& e) {
        errors << "vemo-player: " << e.what() << '\n';
        return kHeadlessSetupError;
    }
    std::istringstream lines(text);
    int number = 0;
    session->runNextLine = [&] {
        std::string raw;
        if (!std::getline(lines, raw))
            return false;
        // The line is recorded before it runs, so an error names the line read last, which may be
        // one inside a dialog.
        session->SetLine(name, ++number);
        Execute(*session, TScriptArgs(SplitScriptLine(raw)));
        return true;
    };
    try {
        // A line that opened a modal dialog ran the lines after it too; their error comes now.
        while (session->runNextLine())
            if (session->nestedError)
                std::rethrow_exception(std::exchange(session->nestedError, nullptr));
    } catch (const std::exception& e) {
        errors << name << ':' << session->Line() << ": " << e.what() << '\n';
        if (session->Loaded())
            session->Unload();
        return kHeadlessScriptError;
    }
    try {
        // The plug-ins load once even for a script that only sets the scene.
        if (!session->LoadedOnce())
            session->Load();
        if (session->Loaded())
            session->Unload();
    } catch (const std::exception& e) {
        errors << name << ": " << e.what() << '\n';
        return kHeadlessScriptError;
    }
    log.flush();
    return kHeadlessOk;
}

int RunHeadless(const TVEMOHeadlessOptions& options, std::ostream& log, std::ostream& errors) {
    std::string text;
    const TBRXFileRead read = ReadRegularFile(options.script.string(), kMaxScriptBytes, text);
    if (!read.Ok()) {
        errors << "vemo-player: cannot read the script " << options.script.string() << ": "
               << read.description << '\n';
        return kHeadlessSetupError;
    }
    // The path is made absolute before its parent is taken, since a bare "demo.txt" has an empty
    // parent.
    const fs::path folder = fs::absolute(options.script).parent_path();
    return RunHeadlessText(text, options.script.string(), folder, options, log, errors);
}
