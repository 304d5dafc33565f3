// Plug-in loading.
#include "PluginLoader.h"

#include "HostCore.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace fs = std::filesystem;

namespace {

std::string Hex(HRESULT result) {
    char text[16];
    // The cast prints the bit pattern of a negative code: -1 becomes 0xFFFFFFFF.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
    return text;
}

} // namespace

void TVEMOPluginLoader::Report(const fs::path& file, const std::string& why) {
    errors_ << "vemo-player: plug-in " << file.filename().string() << " skipped: " << why << '\n';
}

size_t TVEMOPluginLoader::LoadFolder(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    // A failed increment moves the iterator to the end and sets error, so the check after the loop
    // covers failures both at the start and halfway.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (TVEMOModule::IsModuleFile(it->path()) && !it->is_directory())
            files.push_back(it->path());
    if (error) {
        errors_ << "vemo-player: cannot list the plug-in folder " << folder.string() << ": "
                << error.message() << '\n';
        return 0;
    }
    // Sorting makes the load order, and with it the unload order, independent of how the file
    // system lists the folder.
    std::sort(files.begin(), files.end());
    size_t loaded = 0;
    for (const fs::path& file : files)
        loaded += Load(file) ? 1 : 0;
    return loaded;
}

bool TVEMOPluginLoader::Load(const fs::path& file) {
    // Saved before the first module is opened, because opening one can already run its code.
    // UnloadAll compares against this value.
    if (!textSourceSaved_) {
        textSource_ = LangFileClass();
        textSourceSaved_ = true;
    }
    std::string error;
    std::unique_ptr<TVEMOModule> module = TVEMOModule::Open(file, error);
    if (!module) {
        Report(file, "cannot load: " + error);
        return false;
    }
    auto getHeader =
        reinterpret_cast<TVEMOPluginGetHeader>(module->Symbol(VEMO_PLUGIN_EXPORT_NAME));
    if (!getHeader) {
        Report(file, std::string("no ") + VEMO_PLUGIN_EXPORT_NAME + " export");
        return false; // nothing of it ran: unloaded at once
    }
    // Stored before its code is called. From here on the module stays loaded until UnloadAll, even
    // when the plug-in fails, because what it registered may still point into its code.
    modules_.push_back(std::move(module));

    TComPtr<IVEMOPlugin> plugin;
    HRESULT result = VEMO_E_UNEXPECTED;
    try {
        result = getHeader(plugin.Put());
    } catch (...) {
        result = VEMO_E_UNEXPECTED;
    }
    // A plug-in that reports success but hands over no object is refused as well.
    if (VEMOFailed(result) || !plugin) {
        Report(file, VEMO_PLUGIN_EXPORT_NAME + std::string(" failed with ") + Hex(result));
        return false;
    }
    std::string name;
    try {
        if (const char16_t* info = plugin->GetInfo(VEMO_PLUGIN_INFO_NAME))
            name = Utf16ToUtf8(info);
        result = plugin->Initialize(&core_);
    } catch (...) {
        result = VEMO_E_UNEXPECTED;
    }
    // A plug-in that fails here does not enter plugins_, so UnloadAll will not call its Finalize.
    if (VEMOFailed(result)) {
        Report(file, "Initialize failed with " + Hex(result));
        return false;
    }
    core_.Log().Write("plugin loaded \"" + name + "\" (" + file.filename().string() + ")");
    plugins_.push_back(TPlugin{file, name, std::move(plugin)});
    return true;
}

void TVEMOPluginLoader::UnloadAll() {
    while (!plugins_.empty()) {
        // Plug-ins are finalized in reverse load order, so a later one can still rely on those
        // loaded before it.
        TPlugin last = std::move(plugins_.back());
        plugins_.pop_back();
        HRESULT result = VEMO_E_UNEXPECTED;
        try {
            result = last.plugin->Finalize();
        } catch (...) {
            result = VEMO_E_UNEXPECTED;
        }
        if (VEMOFailed(result))
            errors_ << "vemo-player: plug-in " << last.file.filename().string()
                    << " failed to finalize with " << Hex(result) << '\n';
        // Releasing the object may run its destructor, whose code lives in the module, so this has
        // to precede the unloading below.
        last.plugin.Reset();
        core_.Log().Write("plugin unloaded \"" + last.name + "\"");
    }
    // Leftover hooks and extensions also run module code when released, so they go while the
    // modules are still loaded.
    if (const size_t left = core_.ReleasePluginReferences())
        errors_ << "vemo-player: dropped " << left
                << " hook(s) and extension(s) the plug-ins left registered\n";
    if (textSourceSaved_ && LangFileClass() != textSource_) {
        errors_ << "vemo-player: a plug-in left its text source installed; removed\n";
        LangSetFileClass(textSource_);
    }
    // Removed one by one to unload the last module first; clear() promises no such order.
    while (!modules_.empty())
        modules_.pop_back();
}

// Gives names in load order, leaving out plug-ins that failed; one that reported no name appears
// as an empty string.
std::vector<std::string> TVEMOPluginLoader::Names() const {
    std::vector<std::string> names;
    for (const TPlugin& plugin : plugins_)
        names.push_back(plugin.name);
    return names;
}
