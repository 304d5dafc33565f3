// What the dialogs find around them, set up as the plug-in sets it up: the stand-in player's
// host objects held as the plug-in's core, texts through the host's localization service, the
// actions and their settings dialogs registered, and the shared images. Shared by the dialogs'
// tests, their screenshots and their benchmark; install a clock before making one.
#pragma once

#include "actions/ActionRegistration.h"
#include "core/SchedulerAction.h"
#include "dialogs/ActionSettingsDialogs.h"
#include "dialogs/DialogsData.h"
#include "host/ApiWrappers.h"
#include "host/PluginLocalization.h"
#include "player/HostCore.h"

#include <filesystem>
#include <memory>
#include <string>

namespace dialogstest {

class TDialogsHost {
public:
    // `profile` is made and removed again; `languages` holds the language files.
    TDialogsHost(std::filesystem::path profile, const std::filesystem::path& languages)
        : profile_{std::move(profile)},
          core_(TVEMOHostCore::TOptions{profile_.path, languages, "en"}) {
        TVEMOAPIWrappers::Initialize(&core_);
        LangSetFileClass(&TVEMOPluginBasedLocalization::Create);
        RegisterSchedulerActions();
        RegisterActionSettingsDialogs();
        data = std::make_unique<TdmSchedulerDialogsData>();
    }
    ~TDialogsHost() {
        data.reset();
        UnregisterActionSettingsDialogs();
        TSchedulerActionRepository::Clear();
        LangSetFileClass(nullptr);
        TVEMOAPIWrappers::Finalize();
    }
    TDialogsHost(const TDialogsHost&) = delete;
    TDialogsHost& operator=(const TDialogsHost&) = delete;

    TVEMOHostCore& Core() { return core_; }

    std::unique_ptr<TdmSchedulerDialogsData> data;

private:
    // Removed after the core is gone.
    struct TFolder {
        std::filesystem::path path;
        ~TFolder() {
            std::error_code error;
            std::filesystem::remove_all(path, error);
        }
    };
    TFolder profile_;
    TVEMOHostCore core_;
};

} // namespace dialogstest
