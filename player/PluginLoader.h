// TVEMOPluginLoader: finds, loads, initializes and finally unloads the plug-in modules.
#pragma once

#include "Platform.h"

#include "host/api/ComPtr.h"
#include "host/api/apiPlugin.h"
#include "runtime/base/Localization.h"

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class TVEMOHostCore;

// A plug-in is a module that exports VEMOPluginGetHeader. A module that does not load, has
// no export, answers no plug-in or fails to initialize is reported on the error stream and
// skipped; one that failed only at initialization stays mapped until UnloadAll, since it
// may have left something with the host.
class TVEMOPluginLoader {
public:
    TVEMOPluginLoader(TVEMOHostCore& core, std::ostream& errors) : core_(core), errors_(errors) {}
    ~TVEMOPluginLoader() { UnloadAll(); }
    TVEMOPluginLoader(const TVEMOPluginLoader&) = delete;
    TVEMOPluginLoader& operator=(const TVEMOPluginLoader&) = delete;

    // Every module file of the folder (not its subfolders), in file-name order; answers how
    // many plug-ins were initialized. A folder that cannot be listed is reported.
    size_t LoadFolder(const std::filesystem::path& folder);
    // One module; false when it was reported and skipped.
    bool Load(const std::filesystem::path& file);
    // Finalizes the plug-ins, last loaded first, drops them, then drops whatever hooks,
    // extensions and text source they left behind (reported), and unloads the modules.
    void UnloadAll();

    size_t Count() const { return plugins_.size(); }
    // GetInfo(VEMO_PLUGIN_INFO_NAME) of the loaded plug-ins, in load order.
    std::vector<std::string> Names() const;
    // The object of the loaded plug-in at `index` (the order of Names()), valid until
    // UnloadAll; null past the last.
    IVEMOPlugin* Plugin(size_t index) const {
        return index < plugins_.size() ? plugins_[index].plugin.Get() : nullptr;
    }

private:
    struct TPlugin {
        std::filesystem::path file;
        std::string name;
        TComPtr<IVEMOPlugin> plugin; // empty when it did not initialize
    };
    void Report(const std::filesystem::path& file, const std::string& why);

    TVEMOHostCore& core_;
    std::ostream& errors_;
    std::vector<TPlugin> plugins_;
    std::vector<std::unique_ptr<TVEMOModule>> modules_; // every module opened, in load order
    bool textSourceSaved_ = false;
    TBRXLocalizationClass textSource_ = nullptr; // the runtime's before the first load
};
