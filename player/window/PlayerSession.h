// TVEMOPlayerSession: the windowed player put together (the host, its profile, the window
// and the plug-ins), and RunPlayerWindow, which runs one on the real clock.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TVEMOHostCore;
class TVEMOPlayerProfile;
class TVEMOPlayerWindow;
class TVEMODesktop;
class TVEMOPluginLoader;
class TVEMOPowerControl;

struct TVEMOWindowOptions {
    std::filesystem::path profile; // made to exist
    std::filesystem::path pluginFolder;
    std::filesystem::path languageFolder;
    std::optional<std::string> language; // none: the one last chosen in the window, else English
    bool allowPower = false;             // carry out the plug-ins' power requests
    std::vector<std::filesystem::path> open; // M3U files and folders to open as playlists
};

class TVEMOPlayerSession {
public:
    // Uses the runtime's timer backend as it finds it: install the clock before. Builds the
    // host on the profile folder, reads the kept playlists (laying down the default ones at
    // the first start), builds the window, opens `options.open` (a source that does not
    // read is told as a notice and skipped; the last one opened is shown), then loads the
    // plug-ins (a plug-in folder that does not exist is told as an urgent notice). `power`
    // carries out power requests (null: none is); `desktop` offers the tray and the
    // notification service (null: neither). Raises EBRXError when the profile folder
    // cannot be made or the language asked for does not read.
    TVEMOPlayerSession(const TVEMOWindowOptions& options, std::unique_ptr<TVEMOPowerControl> power,
                       std::unique_ptr<TVEMODesktop> desktop, std::ostream& errors);
    // Unloads the plug-ins while the window, their dialogs' parent, is still there, saves
    // the profile, then lets go of the window and the host.
    ~TVEMOPlayerSession();
    TVEMOPlayerSession(const TVEMOPlayerSession&) = delete;
    TVEMOPlayerSession& operator=(const TVEMOPlayerSession&) = delete;

    TVEMOHostCore& Core() { return *core_; }
    TVEMOPlayerProfile& Profile() { return *profile_; }
    TVEMOPlayerWindow& Window() { return *window_; }
    TVEMOPluginLoader& Plugins() { return *loader_; }

private:
    std::ostream& errors_;
    std::unique_ptr<TVEMOPowerControl> power_;
    std::unique_ptr<TVEMODesktop> desktop_;
    std::unique_ptr<TVEMOHostCore> core_;
    std::unique_ptr<TVEMOPlayerProfile> profile_;
    std::unique_ptr<TVEMOPlayerWindow> window_;
    std::unique_ptr<TVEMOPluginLoader> loader_;
};

// $XDG_CONFIG_HOME/vemo-player, or ~/.config/vemo-player when it is not set.
std::filesystem::path DefaultProfileFolder();

// Runs the player with its window on the real clock (the Qt timer backend), on the system's
// desktop, until the player is quit. Answers the exit status: 0, or 2 when there is no display or
// the session cannot start (the reason is on standard error).
int RunPlayerWindow(int argc, char* argv[], const TVEMOWindowOptions& options);
