// The host core.
#include "HostCore.h"

#include "runtime/base/Exceptions.h"

#include <iostream>

namespace fs = std::filesystem;

// The services are built in the order they depend on each other: the player takes references to
// the dispatcher, the queue and the playlists, so it comes after them. The message handlers
// capture this object and are set last, when the services they use exist.
TVEMOHostCore::TVEMOHostCore(const TOptions& options) {
    std::error_code error;
    fs::create_directories(options.profileFolder, error);
    if (error || !fs::is_directory(options.profileFolder))
        throw EBRXFileError("cannot make the profile folder " + options.profileFolder.string());
    profilePath_ = fs::absolute(options.profileFolder).lexically_normal().string();
    // The path always ends with one separator, so a file name can be appended directly; the
    // session's Relative also relies on it when it turns the path into "<profile>/".
    if (profilePath_.empty() || profilePath_.back() != fs::path::preferred_separator)
        profilePath_ += static_cast<char>(fs::path::preferred_separator);

    dispatcher_ = std::make_unique<TVEMOMessageDispatcher>(log_);
    playlists_ = std::make_unique<TVEMOPlaylistManager>(&log_);
    queue_ = std::make_unique<TVEMOPlaybackQueue>();
    player_ = std::make_unique<TVEMOPlayer>(log_, *dispatcher_, *queue_, *playlists_, library_);
    shutdown_ = std::make_unique<TVEMOShutdownService>(log_);
    fileFormats_ = std::make_unique<TVEMOFileFormats>();
    localization_ = std::make_unique<TVEMOLocalizationService>(options.languageFolder);
    synchronizer_ = std::make_unique<TVEMOSynchronizer>();
    // The language is set on the service itself and not through SetLanguage, so no language event
    // goes out during construction.
    localization_->SetLanguage(options.language);

    // The window handle can only be read: anything but a GET with a place to store it is an
    // invalid argument.
    dispatcher_->SetHandler(VEMO_MSG_PROPERTY_HWND, [this](int32_t param1, void* param2) {
        if (!param2 || param1 != VEMO_MSG_PROPVALUE_GET)
            return VEMO_E_INVALIDARG;
        *static_cast<VEMOHWND*>(param2) = mainWindow_;
        return VEMO_S_OK;
    });
    dispatcher_->SetHandler(
        VEMO_MSG_PROPERTY_RADIOCAP,
        [this](int32_t param1, void* param2) { return OnRadioCapture(param1, param2); },
        [](int32_t param1) { return param1 == VEMO_MSG_PROPVALUE_SET; });
    dispatcher_->SetHandler(VEMO_MSG_EVENT_CMD_STATE,
                            [this](int32_t param1, void*) { return OnCommandState(param1); });
    dispatcher_->SetNamedHandler(VEMO_MSG_NAME_NEAREST_TASK,
                                 [this](int32_t, void* param2) { return OnNearestTask(param2); });
}

// Each service counts its own references, so each is asked separately while it still exists. A
// count above zero is only reported: the services are owned by this object and go with it, whoever
// still holds a pointer to them.
TVEMOHostCore::~TVEMOHostCore() {
    const auto check = [](const char* name, uint32_t references) {
        if (references > 0)
            std::cerr << "vemo-player: " << references << " reference(s) to the " << name
                      << " were never released\n";
    };
    check("core", RefCount());
    check("message dispatcher", dispatcher_->RefCount());
    check("playlist manager", playlists_->RefCount());
    check("playback queue", queue_->RefCount());
    check("player", player_->RefCount());
    check("shutdown service", shutdown_->RefCount());
    check("file formats service", fileFormats_->RefCount());
    check("localization service", localization_->RefCount());
    check("synchronizer", synchronizer_->RefCount());
}

// Plug-ins reach the services by asking the core for their interfaces. The reference they get
// belongs to the service, not to the core, and the core's own interfaces are left to the base
// class.
HRESULT VEMO_STDCALL TVEMOHostCore::QueryInterface(const GUID& iid, void** object) {
    // A service counts its own references.
    if (IVEMOUnknown* service = ServiceFor(iid))
        return service->QueryInterface(iid, object);
    return TVEMOComService::QueryInterface(iid, object);
}

// Answers a borrowed pointer without adding a reference; QueryInterface on it does that. The casts
// select the interface that was asked for, which matters for the player, where one object serves
// two of them.
IVEMOUnknown* TVEMOHostCore::ServiceFor(const GUID& iid) {
    if (iid == IID_IVEMOServiceMessageDispatcher)
        return static_cast<IVEMOServiceMessageDispatcher*>(dispatcher_.get());
    if (iid == IID_IVEMOServicePlaylistManager)
        return static_cast<IVEMOServicePlaylistManager*>(playlists_.get());
    if (iid == IID_IVEMOServicePlaybackQueue)
        return static_cast<IVEMOServicePlaybackQueue*>(queue_.get());
    if (iid == IID_IVEMOServicePlayer)
        return static_cast<IVEMOServicePlayer*>(player_.get());
    if (iid == IID_IVEMOServicePlayer2)
        return static_cast<IVEMOServicePlayer2*>(player_.get());
    if (iid == IID_IVEMOServiceShutdown)
        return static_cast<IVEMOServiceShutdown*>(shutdown_.get());
    if (iid == IID_IVEMOServiceFileFormats)
        return static_cast<IVEMOServiceFileFormats*>(fileFormats_.get());
    if (iid == IID_IVEMOServiceMUI)
        return static_cast<IVEMOServiceMUI*>(localization_.get());
    if (iid == IID_IVEMOServiceSynchronizer)
        return static_cast<IVEMOServiceSynchronizer*>(synchronizer_.get());
    return nullptr;
}

// The result is cleared before the interface is matched, so a caller that asks for an unsupported
// one finds null there and not an old pointer.
HRESULT VEMO_STDCALL TVEMOHostCore::CreateObject(const GUID& iid, void** object) {
    if (!object)
        return VEMO_E_INVALIDARG;
    *object = nullptr;
    if (iid == IID_IVEMOString)
        return MakeComObject<TVEMOHostString>()->QueryInterface(iid, object);
    if (iid == IID_IVEMOPropertyList)
        return MakeComObject<TVEMOHostPropertyList>()->QueryInterface(iid, object);
    return VEMO_E_NOINTERFACE;
}

HRESULT VEMO_STDCALL TVEMOHostCore::GetPath(int32_t pathId, IVEMOString** value) {
    if (!value)
        return VEMO_E_INVALIDARG;
    *value = nullptr;
    // The profile is the only path that is answered; every other id is an invalid argument, with
    // the result already null.
    if (pathId != VEMO_CORE_PATH_PROFILE)
        return VEMO_E_INVALIDARG;
    *value = MakeHostString(profilePath_).Detach();
    return VEMO_S_OK;
}

HRESULT VEMO_STDCALL TVEMOHostCore::RegisterExtension(const GUID& serviceIid,
                                                      IVEMOUnknown* extension) {
    if (serviceIid != IID_IVEMOServicePlaybackQueue) {
        log_.Write("request RegisterExtension for an unknown service");
        return VEMO_E_INVALIDARG;
    }
    log_.Write("request RegisterExtension PlaybackQueue");
    // The count is compared because the result alone does not show whether the list grew. Going
    // from 2 to 3 logs the registration; staying at 2 leaves only the request line in the log. The
    // caller gets the queue's result either way.
    const size_t before = queue_->ExtensionCount();
    HRESULT result = queue_->AddExtension(extension);
    if (queue_->ExtensionCount() > before)
        log_.Write("extension registered PlaybackQueue");
    return result;
}

HRESULT VEMO_STDCALL TVEMOHostCore::UnregisterExtension(IVEMOUnknown* extension) {
    log_.Write("request UnregisterExtension");
    if (!queue_->RemoveExtension(extension))
        return VEMO_E_INVALIDARG;
    log_.Write("extension withdrawn PlaybackQueue");
    return VEMO_S_OK;
}

// The new state is stored before the event is sent, so a listener that reads the property back
// sees the new value, and one that sets the same value again returns at once without another
// event.
void TVEMOHostCore::SetRadioCapture(bool on) {
    if (on == radioCapture_)
        return;
    radioCapture_ = on;
    log_.Write(on ? "radio capture on" : "radio capture off");
    dispatcher_->Send(VEMO_MSG_EVENT_PROPERTY_VALUE,
                      static_cast<int32_t>(VEMO_MSG_PROPERTY_RADIOCAP));
}

// param2 points to a 32-bit integer in both directions. A GET stores -1 for on and 0 for off; a
// SET takes any nonzero value as on, so a value read earlier can be written back unchanged.
HRESULT TVEMOHostCore::OnRadioCapture(int32_t param1, void* param2) {
    if (!param2)
        return VEMO_E_INVALIDARG;
    int32_t* value = static_cast<int32_t*>(param2);
    if (param1 == VEMO_MSG_PROPVALUE_GET) {
        *value = radioCapture_ ? -1 : 0;
        return VEMO_S_OK;
    }
    if (param1 != VEMO_MSG_PROPVALUE_SET)
        return VEMO_E_INVALIDARG;
    SetRadioCapture(*value != 0);
    return VEMO_S_OK;
}

HRESULT TVEMOHostCore::OnNearestTask(void* param2) {
    const auto* info = static_cast<const NearestTaskInfo*>(param2);
    // The caller fills in the size of its structure; a mismatch means another layout, so no other
    // field is read.
    if (!info || info->size != sizeof(NearestTaskInfo))
        return VEMO_E_INVALIDARG;
    // The report comes every second, so it costs the same however long the name is: the
    // host looks at no more of a name than it shows, and converts and logs it only when that
    // changed.
    std::u16string_view shown;
    bool elided = false;
    if (info->name) {
        size_t length = 0;
        // At most one unit past the limit is read. With a limit of 5, a name of 5 units stops at
        // its terminator with length 5 and is shown whole; a longer one stops at 6 and counts as
        // elided, without its end being looked for.
        while (length <= kShownNameLength && info->name[length] != 0)
            ++length;
        elided = length > kShownNameLength;
        if (elided) {
            length = kShownNameLength;
            // Units from 0xD800 to 0xDBFF open a pair whose second unit would lie behind the cut.
            // With a limit of 5 and such a unit at index 4, the length becomes 4.
            if (length > 0 && info->name[length - 1] >= 0xD800 && info->name[length - 1] < 0xDC00)
                --length; // not half a character
        }
        shown = std::u16string_view(info->name, length);
    }
    // The seconds are updated on every report, even when nothing is logged, so the stored
    // countdown stays current while the log shows only its value when the name changed.
    nearestTask_.seconds = info->name ? info->seconds : 0;
    // Nothing changed if both the old and the new task are missing, or both are there with the
    // same shown text and the same elision. The flag is needed because a name of exactly the limit
    // and a longer one that begins with it show the same text.
    if ((info->name != nullptr) == nearestTask_.name.has_value() &&
        (!info->name || (shown == nearestName_ && elided == nearestElided_)))
        return VEMO_S_OK;
    if (info->name) {
        nearestName_ = shown;
        nearestElided_ = elided;
        nearestTask_.name = Utf16ToUtf8(nearestName_) + (elided ? "\u2026" : "");
    } else {
        nearestName_.clear();
        nearestTask_.name.reset();
    }
    log_.Write(nearestTask_.name ? "nearest task \"" + *nearestTask_.name + "\" in " +
                                       std::to_string(nearestTask_.seconds) + " s"
                                 : std::string("nearest task none"));
    return VEMO_S_OK;
}

// Asks the plug-ins for the command's state and keeps whether one of them answered with success.
// The answer stays until the next event for the same command; the event itself succeeds either
// way.
HRESULT TVEMOHostCore::OnCommandState(int32_t command) {
    const bool handled = VEMOSucceeded(dispatcher_->Send(VEMO_MSG_CMD_STATE_GET, command));
    commands_[command] = handled;
    log_.Write("command " + std::to_string(command) +
               (handled ? " handled by a plug-in" : " not handled"));
    return VEMO_S_OK;
}

// A command that was not reported yet counts as not handled. The lookup uses find, so asking adds
// no entry.
bool TVEMOHostCore::IsCommandHandled(int32_t command) const {
    auto it = commands_.find(command);
    return it != commands_.end() && it->second;
}

// The service changes first, so a plug-in that fetches its texts again on the event gets them in
// the new language.
void TVEMOHostCore::SetLanguage(const std::string& name) {
    localization_->SetLanguage(name);
    dispatcher_->Send(VEMO_MSG_EVENT_LANGUAGE);
}

// Tasks still waiting are dropped and not run, before the hooks and extensions are released. The
// result adds up what the dispatcher and the queue report as released.
size_t TVEMOHostCore::ReleasePluginReferences() {
    synchronizer_->DropPending();
    return dispatcher_->ReleasePluginHooks() + queue_->ReleaseAllExtensions();
}
