// TVEMOHostCore: the stand-in player's IVEMOCore, owning every host service.
#pragma once

#include "HostLog.h"
#include "HostObjects.h"
#include "Localization.h"
#include "MessageDispatcher.h"
#include "PlaybackQueue.h"
#include "Player.h"
#include "Playlists.h"
#include "SystemServices.h"

#include "host/api/apiCore.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

// Build one with a profile folder and a language folder; install the clock (the runtime's
// timer backend) before, because the player's timers live on it. The services live as long
// as the core; plug-ins must have let go of them (TVEMOPluginLoader::UnloadAll) before it
// goes.
//
// Host behaviour besides the services:
// - VEMO_MSG_PROPERTY_HWND answers the window set with SetMainWindow (0 when headless);
// - VEMO_MSG_PROPERTY_RADIOCAP reads and switches radio capture, announcing a change with
//   VEMO_MSG_EVENT_PROPERTY_VALUE;
// - VEMO_MSG_EVENT_CMD_STATE makes the host ask VEMO_MSG_CMD_STATE_GET for that command;
// - the registered "VEMO.Scheduler.MSG.NearestTask" is shown (logged) whenever the
//   reported task changes; of a long name, the first kShownNameLength UTF-16 units.
class TVEMOHostCore : public TVEMOComService<IVEMOCore> {
public:
    struct TOptions {
        std::filesystem::path profileFolder;  // made to exist
        std::filesystem::path languageFolder; // holds <name>.ini
        std::string language = TVEMOLocalizationService::kDefaultLanguage;
    };
    // The most of a task's name the host shows; a longer one ends with "…" after it.
    static constexpr size_t kShownNameLength = 1024;
    struct TNearestTask {
        std::optional<std::string> name; // none: no task reported
        int64_t seconds = 0;
    };

    // Raises EBRXFileError when the profile folder cannot be made or the language file read.
    explicit TVEMOHostCore(const TOptions& options);
    ~TVEMOHostCore() override;

    // The core itself and the services.
    HRESULT VEMO_STDCALL QueryInterface(const GUID& iid, void** object) override;
    HRESULT VEMO_STDCALL CreateObject(const GUID& iid, void** object) override;
    HRESULT VEMO_STDCALL GetPath(int32_t pathId, IVEMOString** value) override;
    HRESULT VEMO_STDCALL RegisterExtension(const GUID& serviceIid,
                                           IVEMOUnknown* extension) override;
    HRESULT VEMO_STDCALL UnregisterExtension(IVEMOUnknown* extension) override;

    TVEMOHostLog& Log() { return log_; }
    TVEMOMessageDispatcher& Dispatcher() { return *dispatcher_; }
    TVEMOPlaylistManager& Playlists() { return *playlists_; }
    TVEMOMediaLibrary& Library() { return library_; }
    TVEMOPlaybackQueue& Queue() { return *queue_; }
    TVEMOPlayer& Player() { return *player_; }
    TVEMOShutdownService& Shutdown() { return *shutdown_; }
    TVEMOLocalizationService& Localization() { return *localization_; }
    TVEMOSynchronizer& Synchronizer() { return *synchronizer_; }

    // Ends with a separator.
    const std::string& ProfilePath() const { return profilePath_; }
    void SetMainWindow(VEMOHWND window) { mainWindow_ = window; }
    bool RadioCapture() const { return radioCapture_; }
    void SetRadioCapture(bool on);
    // Loads the language and sends VEMO_MSG_EVENT_LANGUAGE; raises as
    // TVEMOLocalizationService::SetLanguage does, the language staying as it was.
    void SetLanguage(const std::string& name);
    const TNearestTask& NearestTask() const { return nearestTask_; }
    // Whether a plug-in answered VEMO_MSG_CMD_STATE_GET for the command when last asked.
    bool IsCommandHandled(int32_t command) const;

    // Drops the hooks and extensions plug-ins left behind and the tasks still waiting for
    // the user-interface thread; answers how many references were dropped.
    size_t ReleasePluginReferences();

private:
    IVEMOUnknown* ServiceFor(const GUID& iid);
    HRESULT OnRadioCapture(int32_t param1, void* param2);
    HRESULT OnNearestTask(void* param2);
    HRESULT OnCommandState(int32_t command);

    TVEMOHostLog log_;
    TVEMOMediaLibrary library_;
    std::string profilePath_;
    std::unique_ptr<TVEMOMessageDispatcher> dispatcher_;
    std::unique_ptr<TVEMOPlaylistManager> playlists_;
    std::unique_ptr<TVEMOPlaybackQueue> queue_;
    std::unique_ptr<TVEMOPlayer> player_;
    std::unique_ptr<TVEMOShutdownService> shutdown_;
    std::unique_ptr<TVEMOFileFormats> fileFormats_;
    std::unique_ptr<TVEMOLocalizationService> localization_;
    std::unique_ptr<TVEMOSynchronizer> synchronizer_;
    VEMOHWND mainWindow_ = nullptr;
    bool radioCapture_ = false;
    TNearestTask nearestTask_;
    std::u16string nearestName_; // the part of the reported name that is shown
    bool nearestElided_ = false;
    std::map<int32_t, bool> commands_;
};
