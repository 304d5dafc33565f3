// The scenario tests' plug-in: asks the host for whatever a command message says, so that
// scripts can drive every kind of plug-in request.
//
// It hooks the dispatcher, claims command 11 and registers "VEMO.TestPlugin.Command"; a
// script sends that message with a text: "pause", "resume", "stop", "next", "stop-after",
// "volume 0.25", "play-file PATH SECONDS", "play-playlist ID", "play-item ID INDEX",
// "shutdown FLAGS", "radio on|off", "wakeup SECONDS", "wakeup-cancel", "write NAME",
// "nearest NAME SECONDS", "nearest-none", "queue ID INDEX...". The message answers
// VEMO_S_OK, or VEMO_E_INVALIDARG for a text it does not understand.
#include "player/HostObjects.h"

#include "host/api/apiCore.h"
#include "host/api/apiMessages.h"
#include "host/api/apiPlayer.h"
#include "host/api/apiPlugin.h"
#include "runtime/base/Exceptions.h"
#include "runtime/base/Timer.h"
#include "runtime/base/WakeUpTimer.h"
#include "runtime/base/Xml.h"

#include <cstdlib>
#include <deque>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Turns the text of a script's message into requests to the host's services and answers with a
// success or error code. VEMOPluginGetHeader hands out a TTestPlugin; its Initialize takes the
// core and the dispatcher, adds the hook and registers the messages, and Finalize removes the hook
// and lets go of both. In between, HandleMessage gives the text to Run, which reads the verb and
// lets a helper read the remaining words from the same stream. Services other than the dispatcher
// are queried afresh for a command. The queue command registers a TTestQueue, which feeds its
// tracks to the host and later unregisters itself.
TComPtr<IVEMOString> MakeString(IVEMOCore* core, const std::string& text) {
    TComPtr<IVEMOString> string;
    core->CreateObject(IID_IVEMOString, string.PutVoid());
    const std::u16string units = Utf8ToUtf16(text);
    if (string)
        string->SetData(units.data(), static_cast<int32_t>(units.size()));
    return string;
}

// A null string reads as empty text, so the result of a getter can be passed in unchecked.
std::string ToText(IVEMOString* string) {
    return string ? Utf16ToUtf8(std::u16string_view(string->GetData(), string->GetLength())) : "";
}

// The result is null if the core does not offer the interface; Initialize and Shutdown test for
// that.
template <class I> TComPtr<I> Service(IVEMOCore* core) {
    TComPtr<I> service;
    service.QueryFrom(core);
    return service;
}

// Plays the listed tracks of one playlist through the host's queue, then withdraws.
class TTestQueue : public TVEMOComObject<IVEMOExtensionPlaybackQueue> {
public:
    TTestQueue(IVEMOCore* core, std::deque<TComPtr<IVEMOPlaylistItem>> tracks)
        : core_(core), tracks_(std::move(tracks)) {}

    // Describes the front track but leaves it in the list, so asking twice gives the same track.
    // Only OnSelect removes it. With no tracks left, the item stays untouched.
    bool VEMO_STDCALL GetNext(IVEMOPlaylistItem*, int32_t, IVEMOPropertyList* item) override {
        if (tracks_.empty())
            return false;
        // OnSelect recognizes the queue's own items by this owner value.
        item->SetValueAsObject(VEMO_QUEUEITEM_PROPID_OWNER,
                               static_cast<IVEMOExtensionPlaybackQueue*>(this));
        item->SetValueAsObject(VEMO_QUEUEITEM_PROPID_TRACK, tracks_.front().Get());
        item->SetValueAsFloat(VEMO_QUEUEITEM_PROPID_POSITION, -1);
        return true;
    }
    // Answers true with an emptied item, so this queue never names a track to go back to.
    bool VEMO_STDCALL GetPrevious(IVEMOPlaylistItem*, int32_t, IVEMOPropertyList* item) override {
        item->Reset();
        return true;
    }
    // While its own items are selected, the queue drops the front track and stays registered as
    // long as others remain. It withdraws after the last one, or as soon as an item of another
    // owner is selected. With tracks A and B, selecting A leaves B waiting, and selecting B ends
    // the queue.
    void VEMO_STDCALL OnSelect(IVEMOPlaylistItem* track, IVEMOPropertyList* item) override {
        TComPtr<IVEMOUnknown> owner;
        item->GetValueAsObject(VEMO_QUEUEITEM_PROPID_OWNER, IID_IVEMOUnknown, owner.PutVoid());
        TComPtr<IVEMOUnknown> self;
        // COM guarantees a single identity pointer per object only for the unknown interface, so
        // both sides are brought to it before they are compared.
        self.QueryFrom(static_cast<IVEMOExtensionPlaybackQueue*>(this));
        if (owner && owner == self) {
            if (!tracks_.empty() && tracks_.front().Get() == track)
                tracks_.pop_front();
            if (!tracks_.empty())
                return;
        }
        // This stays the last statement, since the registration may hold the last reference to
        // this object.
        core_->UnregisterExtension(static_cast<IVEMOExtensionPlaybackQueue*>(this));
    }

private:
    TComPtr<IVEMOCore> core_;
    std::deque<TComPtr<IVEMOPlaylistItem>> tracks_;
};

class TTestPlugin : public TVEMOComObject<IVEMOPlugin, IVEMOMessageHook> {
public:
    const char16_t* VEMO_STDCALL GetInfo(int32_t index) override {
        return index == VEMO_PLUGIN_INFO_NAME ? u"Test plug-in" : nullptr;
    }
    uint32_t VEMO_STDCALL GetCategories() override { return VEMO_PLUGIN_CATEGORY_ADDONS; }

    HRESULT VEMO_STDCALL Initialize(IVEMOCore* core) override {
        core_.Reset(core);
        dispatcher_ = Service<IVEMOServiceMessageDispatcher>(core);
        // Nothing has been hooked or registered yet, so this failure leaves nothing to undo.
        if (!dispatcher_)
            return VEMO_E_NOTIMPL;
        dispatcher_->AddHook(this);
        command_ = dispatcher_->RegisterMessage(MakeString(core, "VEMO.TestPlugin.Command").Get());
        nearest_ = dispatcher_->RegisterMessage(
            MakeString(core, Utf16ToUtf8(VEMO_MSG_NAME_NEAREST_TASK)).Get());
        // Sent after the hook is in place, so that a listener that responds by asking for the
        // command's state gets an answer from HandleMessage.
        dispatcher_->SendMessage(VEMO_MSG_EVENT_CMD_STATE, VEMO_MSG_CMD_SCHEDULER, nullptr);
        return VEMO_S_OK;
    }

    HRESULT VEMO_STDCALL Finalize() override {
        wakeUp_.reset();
        dispatcher_->RemoveHook(this);
        // Sent once the hook is gone, so that a new query no longer finds the command claimed, and
        // before the dispatcher is released.
        dispatcher_->SendMessage(VEMO_MSG_EVENT_CMD_STATE, VEMO_MSG_CMD_SCHEDULER, nullptr);
        dispatcher_.Reset();
        core_.Reset();
        return VEMO_S_OK;
    }

    void VEMO_STDCALL OnSystemNotification(int32_t, IVEMOUnknown*) override {}

    // Writes the result only for the two messages it serves and leaves it alone for others. The
    // command text arrives without a length, so it must be zero-terminated UTF-16.
    void VEMO_STDCALL HandleMessage(uint32_t message, int32_t param1, void* param2,
                                    HRESULT* result) override {
        if (message == VEMO_MSG_CMD_STATE_GET && param1 == VEMO_MSG_CMD_SCHEDULER)
            *result = VEMO_S_OK;
        else if (message == command_ && param2)
            *result = Run(Utf16ToUtf8(static_cast<const char16_t*>(param2))) ? VEMO_S_OK
                                                                             : VEMO_E_INVALIDARG;
    }

private:
    // An unknown verb and a helper's failure both give false, which the sender sees as
    // VEMO_E_INVALIDARG. The verbs that call the player directly, such as "pause", give true
    // whatever the call did.
    bool Run(const std::string& command) {
        std::istringstream words(command);
        std::string verb;
        words >> verb;
        TComPtr<IVEMOServicePlayer> player = Service<IVEMOServicePlayer>(core_.Get());
        TComPtr<IVEMOServicePlayer2> player2 = Service<IVEMOServicePlayer2>(core_.Get());
        // Two branches test more than the verb and otherwise fall through to the final else:
        // "volume 0.25" sets 0.25, while "volume loud" is refused, as is "wakeup-cancel" before
        // any timer was made.
        if (verb == "pause")
            player->Pause();
        else if (verb == "resume")
            player->Resume();
        else if (verb == "stop")
            player->Stop();
        else if (verb == "next")
            player->GoToNext();
        else if (verb == "stop-after")
            player->StopAfterTrack();
        else if (float volume = 0; verb == "volume" && words >> volume)
            player->SetVolume(volume);
        else if (verb == "play-file")
            return PlayFile(words, player2.Get());
        else if (verb == "play-playlist" || verb == "play-item" || verb == "queue")
            return PlayFromPlaylist(verb, words, player2.Get());
        else if (verb == "shutdown")
            return Shutdown(words);
        else if (verb == "radio")
            return Radio(words);
        else if (verb == "wakeup")
            return WakeUp(words);
        else if (verb == "wakeup-cancel" && wakeUp_)
            wakeUp_->Cancel();
        else if (verb == "write")
            return Write(words);
        else if (verb == "nearest" || verb == "nearest-none")
            return Nearest(verb, words);
        else
            return false;
        return true;
    }

    bool PlayFile(std::istringstream& words, IVEMOServicePlayer2* player2) {
        std::string path;
        float seconds = -1;
        // Both words are required, and the path ends at the first white space, so it cannot
        // contain blanks.
        if (!(words >> path >> seconds))
            return false;
        return VEMOSucceeded(player2->PlayFile(MakeString(core_.Get(), path).Get(), seconds,
                                               VEMO_PLAYFILE_FLAG_SEPARATE));
    }

    bool PlayFromPlaylist(const std::string& verb, std::istringstream& words,
                          IVEMOServicePlayer2* player2) {
        std::string id;
        words >> id;
        TComPtr<IVEMOPlaylist> playlist;
        Service<IVEMOServicePlaylistManager>(core_.Get())
            ->GetLoadedPlaylistByID(MakeString(core_.Get(), id).Get(), playlist.Put());
        if (!playlist)
            return false;
        if (verb == "play-playlist")
            return VEMOSucceeded(player2->PlayPlaylist(playlist.Get()));
        std::deque<TComPtr<IVEMOPlaylistItem>> tracks;
        // Reading stops at the first word that is not a number: "0 2 x" gives items 0 and 2. An
        // index the playlist refuses rejects the whole command before anything is played.
        for (int index; words >> index;) {
            TComPtr<IVEMOPlaylistItem> track;
            if (VEMOFailed(playlist->GetItem(index, IID_IVEMOPlaylistItem, track.PutVoid())))
                return false;
            tracks.push_back(track);
        }
        if (tracks.empty())
            return false;
        // Further indexes were read and checked, but only the first item is played.
        if (verb == "play-item")
            return VEMOSucceeded(player2->PlayItem(tracks.front().Get()));
        // Like a scheduled playback: register, take the first item from the queue, play it.
        TComPtr<IVEMOExtensionPlaybackQueue> queue(
            MakeComObject<TTestQueue>(core_.Get(), tracks).Get());
        // The queue must be registered before the next item is asked for. Nothing here unregisters
        // it, because OnSelect does.
        core_->RegisterExtension(IID_IVEMOServicePlaybackQueue, queue.Get());
        TComPtr<IVEMOPropertyList> item;
        Service<IVEMOServicePlaybackQueue>(core_.Get())->GetNextItem(item.Put());
        return item && VEMOSucceeded(Service<IVEMOServicePlayer>(core_.Get())->Play(item.Get()));
    }

    bool Shutdown(std::istringstream& words) {
        std::string flags;
        words >> flags;
        char* end = nullptr;
        // Base 0 accepts decimal, octal and hexadecimal, so "0x10" gives 16.
        const long value = std::strtol(flags.c_str(), &end, 0);
        TComPtr<IVEMOServiceShutdown> shutdown = Service<IVEMOServiceShutdown>(core_.Get());
        // The whole word must be a number, so "5x" is refused. Emptiness is tested separately
        // because an empty word also leaves end at the terminator.
        return !flags.empty() && *end == 0 && shutdown &&
               VEMOSucceeded(shutdown->Request(static_cast<int32_t>(value)));
    }

    bool Radio(std::istringstream& words) {
        std::string state;
        words >> state;
        // Any word other than "on", or none at all, switches it off.
        int32_t value = state == "on" ? -1 : 0;
        return VEMOSucceeded(
            dispatcher_->SendMessage(VEMO_MSG_PROPERTY_RADIOCAP, VEMO_MSG_PROPVALUE_SET, &value));
    }

    bool WakeUp(std::istringstream& words) {
        int64_t seconds = 0;
        if (!(words >> seconds))
            return false;
        // The timer is made on first use and kept, so a later "wakeup" arms the same one and
        // "wakeup-cancel" can reach it.
        if (!wakeUp_)
            wakeUp_ = std::make_unique<TBRXWakeUpTimer>();
        // Arm takes an absolute UTC time in milliseconds; 90 seconds puts it 90000 after the
        // present.
        return wakeUp_->Arm(TimerBackend().UtcNowMs() + seconds * 1000);
    }

    bool Write(std::istringstream& words) {
        std::string name;
        words >> name;
        TComPtr<IVEMOString> profile;
        core_->GetPath(VEMO_CORE_PATH_PROFILE, profile.Put());
        // A failed write becomes a false result, so this exception does not travel through the
        // host's message call. The name is appended without a separator, so the profile path has
        // to end with one.
        try {
            WriteFileAtomically(ToText(profile.Get()) + name, "written by the test plug-in\n");
            return true;
        } catch (const EBRXFileError&) {
            return false;
        }
    }

    bool Nearest(const std::string& verb, std::istringstream& words) {
        std::string name;
        // "nearest-none" sends these values as they are, with a null name and zero seconds.
        NearestTaskInfo info{sizeof(NearestTaskInfo), nullptr, 0};
        if (verb == "nearest" && !(words >> name >> info.seconds))
            return false;
        // Declared outside the condition because info.name points into it until SendMessage
        // returns.
        const std::u16string units = Utf8ToUtf16(name);
        if (verb == "nearest")
            info.name = units.c_str();
        return VEMOSucceeded(dispatcher_->SendMessage(nearest_, 0, &info));
    }

    TComPtr<IVEMOCore> core_;
    TComPtr<IVEMOServiceMessageDispatcher> dispatcher_;
    uint32_t command_ = 0;
    uint32_t nearest_ = 0;
    std::unique_ptr<TBRXWakeUpTimer> wakeUp_;
};

} // namespace

// Detach passes the plug-in's reference to the caller, who then has to release it.
VEMO_PLUGIN_EXPORT HRESULT VEMO_STDCALL VEMOPluginGetHeader(IVEMOPlugin** header) {
    if (!header)
        return VEMO_E_INVALIDARG;
    *header = MakeComObject<TTestPlugin>().Detach();
    return VEMO_S_OK;
}
