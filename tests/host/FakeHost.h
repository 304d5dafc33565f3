// A small configurable host for the plug-in's tests: a core whose services can be left out,
// a recording message dispatcher, a player with a settable track, and a localization table.
#pragma once

#include "host/InterfacedObject.h"
#include "host/api/ComPtr.h"
#include "host/api/apiCore.h"
#include "host/api/apiMUI.h"
#include "host/api/apiMessages.h"
#include "host/api/apiPlayer.h"
#include "host/api/apiPlaylists.h"
#include "runtime/base/TextConversion.h"

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// Gives tests an in-memory host that they steer through public fields and whose records they read
// back. Each fake derives from TFakeObject, which supplies the interface lookup, and MakeFake
// creates one and hands it to a TComPtr. TFakeCore keeps its service fakes under their concrete
// types, so a test configures the same objects that the tested code calls. Messages go through
// TFakeDispatcher, which logs them in sent_ and then runs the hooks over a copy of its list.
template <class I> class TFakeObject : public TInterfacedObjectEx, public I {
public:
    VEMO_INTERFACED_OBJECT

protected:
    HRESULT QueryObjectInterface(const GUID& iid, void** object) override {
        if (iid == IID_IVEMOUnknown || iid == VEMOInterfaceId<I>::value)
            return AnswerInterface<I>(this, object);
        return TInterfacedObjectEx::QueryObjectInterface(iid, object);
    }
};

template <class T, class... Args> TComPtr<T> MakeFake(Args&&... args) {
    TComPtr<T> p;
    // Attach takes over the reference that comes with the new object; adding another would keep
    // the fake alive after its last TComPtr.
    p.Attach(TInterfacedObjectEx::Create<T>(std::forward<Args>(args)...));
    return p;
}

class TFakeString : public TFakeObject<IVEMOString> {
public:
    // Points into `text` itself, so the pointer may go stale as soon as SetData changes the text.
    char16_t* VEMO_STDCALL GetData() override { return text.data(); }
    // Counts UTF-16 units: a character outside the basic plane counts as 2.
    int32_t VEMO_STDCALL GetLength() override { return static_cast<int32_t>(text.size()); }
    HRESULT VEMO_STDCALL SetData(const char16_t* chars, int32_t length) override {
        // Null is accepted only together with length 0, which empties the text.
        if (length < 0 || (!chars && length > 0))
            return VEMO_E_INVALIDARG;
        // The length bounds the copy, not a terminator, so embedded zero characters are kept.
        text.assign(chars ? chars : u"", static_cast<size_t>(length));
        return VEMO_S_OK;
    }
    std::u16string text;
};

// Integers and objects live in separate maps, so one id can hold a value of each kind at the same
// time. Floats are refused both ways.
class TFakePropertyList : public TFakeObject<IVEMOPropertyList> {
public:
    HRESULT VEMO_STDCALL Reset() override {
        ints.clear();
        return VEMO_S_OK;
    }
    HRESULT VEMO_STDCALL GetValueAsInt32(int32_t id, int32_t* value) override {
        auto it = ints.find(id);
        // An unset id fails and leaves *value as the caller had it.
        if (it == ints.end())
            return VEMO_E_INVALIDARG;
        *value = it->second;
        return VEMO_S_OK;
    }
    HRESULT VEMO_STDCALL GetValueAsObject(int32_t id, const GUID& iid, void** value) override {
        *value = nullptr;
        auto it = objects.find(id);
        // An id that was never set and one set to null look the same to the caller: a null result
        // and VEMO_E_NOINTERFACE.
        if (it == objects.end() || !it->second)
            return VEMO_E_NOINTERFACE;
        return it->second->QueryInterface(iid, value);
    }
    HRESULT VEMO_STDCALL SetValueAsFloat(int32_t, double) override { return VEMO_E_NOTIMPL; }
    HRESULT VEMO_STDCALL SetValueAsInt32(int32_t id, int32_t value) override {
        if (refuseWrites)
            return VEMO_E_INVALIDARG;
        ints[id] = value;
        return VEMO_S_OK;
    }
    HRESULT VEMO_STDCALL SetValueAsObject(int32_t id, IVEMOUnknown* value) override {
        // A null value still leaves an entry in the map, which GetValueAsObject then treats as
        // missing.
        objects[id].Reset(value);
        return VEMO_S_OK;
    }
    HRESULT VEMO_STDCALL GetValueAsFloat(int32_t, double*) override { return VEMO_E_NOTIMPL; }

    std::map<int32_t, int32_t> ints;
    std::map<int32_t, TComPtr<IVEMOUnknown>> objects;
    // Makes SetValueAsInt32 fail; reads and SetValueAsObject do not look at it.
    bool refuseWrites = false;
};

// Holds copies of what was sent, because the structure behind param2 belongs to the sender and may
// be gone when the test looks.
struct TSentMessage {
    uint32_t message;
    int32_t param1;
    std::u16string nearestName; // for the nearest-task message
    int64_t nearestSeconds = 0;
    // Tells a null name from an empty one, which both leave nearestName empty.
    bool nearestHasTask = false;
};

class TFakeDispatcher : public TFakeObject<IVEMOServiceMessageDispatcher> {
public:
    HRESULT VEMO_STDCALL SendMessage(uint32_t message, int32_t param1, void* param2) override {
        // Raised before anything is recorded, so a failed send leaves no entry in sent_ and
        // reaches no hook.
        if (failSends)
            throw std::runtime_error("the host failed to send");
        TSentMessage sent{message, param1, {}, 0, false};
        // The type behind param2 depends on the message, so it is read as NearestTaskInfo for this
        // number alone.
        if (message == registeredNumber && param2) {
            const auto* info = static_cast<const NearestTaskInfo*>(param2);
            sent.nearestHasTask = info->name != nullptr;
            if (info->name)
                sent.nearestName = info->name;
            sent.nearestSeconds = info->seconds;
        }
        if (message == VEMO_MSG_PROPERTY_HWND && param2)
            *static_cast<VEMOHWND*>(param2) = mainWindow;
        sent_.push_back(sent);
        // The host's own answer, which a hook may replace through the pointer: an unknown message
        // returns VEMO_E_NOTIMPL unless some hook sets another result.
        HRESULT result = message == VEMO_MSG_PROPERTY_HWND ? VEMO_S_OK : VEMO_E_NOTIMPL;
        // The copy keeps the loop valid when a hook adds or removes hooks. A hook removed
        // meanwhile is still called in this round, and an added one waits for the next message.
        const std::vector<TComPtr<IVEMOMessageHook>> hooks = hooks_;
        for (const auto& hook : hooks)
            hook->HandleMessage(message, param1, param2, &result);
        return result;
    }
    uint32_t VEMO_STDCALL RegisterMessage(IVEMOString* name) override {
        // Only the last name is kept, a null one as empty text; every name gets the same number.
        registeredName =
            name ? std::u16string(name->GetData(), static_cast<size_t>(name->GetLength())) : u"";
        return registeredNumber;
    }
    HRESULT VEMO_STDCALL AddHook(IVEMOMessageHook* hook) override {
        // Duplicates are not looked for: a hook added twice is called twice, and one RemoveHook
        // drops both entries.
        hooks_.emplace_back(hook);
        events.push_back("AddHook");
        return VEMO_S_OK;
    }
    HRESULT VEMO_STDCALL RemoveHook(IVEMOMessageHook* hook) override {
        // Raised before the list is touched, so the hook stays in place.
        if (failUnhooks)
            throw std::runtime_error("the host failed to unhook");
        // Compares by address; a hook that is not in the list is no error here.
        std::erase_if(hooks_, [&](const TComPtr<IVEMOMessageHook>& h) { return h.Get() == hook; });
        events.push_back("RemoveHook");
        return VEMO_S_OK;
    }
    size_t HookCount() const { return hooks_.size(); }
    // Hands `message` to the hooks as the host does, also while sends fail.
    void Dispatch(uint32_t message, int32_t param1) {
        // Nothing goes into sent_, the hooks get a null param2, and the result they leave is
        // dropped.
        HRESULT result = VEMO_E_NOTIMPL;
        const std::vector<TComPtr<IVEMOMessageHook>> hooks = hooks_;
        for (const auto& hook : hooks)
            hook->HandleMessage(message, param1, nullptr, &result);
    }
    // What a host does with the hooks of plug-ins it releases.
    void DropHooks() { hooks_.clear(); }
    // A host that breaks the rules: sending or unhooking raises.
    bool failSends = false, failUnhooks = false;

    std::vector<TSentMessage> sent_;
    // Hook changes in the order they happened, for tests that check the sequence.
    std::vector<std::string> events;
    std::u16string registeredName;
    // RegisterMessage hands it out and SendMessage compares against it, so a change between the
    // two stops the nearest-task fields from being filled.
    uint32_t registeredNumber = 0x10001;
    VEMOHWND mainWindow = nullptr;

private:
    std::vector<TComPtr<IVEMOMessageHook>> hooks_;
};

// The test sets the state through the fields. Pause, Resume and Stop report success but leave
// `playing` alone.
class TFakePlayer : public TFakeObject<IVEMOServicePlayer> {
public:
    HRESULT VEMO_STDCALL Play(IVEMOPropertyList*) override { return VEMO_E_NOTIMPL; }
    HRESULT VEMO_STDCALL GoToNext() override { return VEMO_E_NOTIMPL; }
    HRESULT VEMO_STDCALL GetDuration(double* seconds) override {
        // Without a track the call fails and *seconds keeps its old value.
        if (!playing)
            return VEMO_E_UNEXPECTED;
        *seconds = duration;
        return VEMO_S_OK;
    }
    HRESULT VEMO_STDCALL GetPosition(double* seconds) override {
        if (!playing)
            return VEMO_E_UNEXPECTED;
        *seconds = position;
        return VEMO_S_OK;
    }
    HRESULT VEMO_STDCALL GetVolume(float* value) override {
        *value = 1;
        return VEMO_S_OK;
    }
    HRESULT VEMO_STDCALL SetVolume(float) override { return VEMO_S_OK; }
    int32_t VEMO_STDCALL GetState() override {
        return playing ? VEMO_PLAYER_STATE_PLAYING : VEMO_PLAYER_STATE_STOPPED;
    }
    HRESULT VEMO_STDCALL Pause() override { return VEMO_S_OK; }
    HRESULT VEMO_STDCALL Resume() override { return VEMO_S_OK; }
    HRESULT VEMO_STDCALL Stop() override { return VEMO_S_OK; }
    HRESULT VEMO_STDCALL StopAfterTrack() override { return VEMO_S_OK; }

    bool playing = false;
    // In seconds. A playing track with duration 0 plays the part of a stream.
    double duration = 0, position = 0;
};

// A host without playlists: the count is 0 and each getter nulls its out pointer and fails.
class TFakePlaylists : public TFakeObject<IVEMOServicePlaylistManager> {
public:
    HRESULT VEMO_STDCALL GetActivePlaylist(IVEMOPlaylist** p) override {
        *p = nullptr;
        return VEMO_E_FAIL;
    }
    HRESULT VEMO_STDCALL GetLoadedPlaylist(int32_t, IVEMOPlaylist** p) override {
        *p = nullptr;
        return VEMO_E_INVALIDARG;
    }
    int32_t VEMO_STDCALL GetLoadedPlaylistCount() override { return 0; }
    HRESULT VEMO_STDCALL GetLoadedPlaylistByID(IVEMOString*, IVEMOPlaylist** p) override {
        *p = nullptr;
        return VEMO_E_INVALIDARG;
    }
};

class TFakeMUI : public TFakeObject<IVEMOServiceMUI> {
public:
    HRESULT VEMO_STDCALL GetValue(IVEMOString* keyPath, IVEMOString** value) override;
    // Keyed by section and key joined with a backslash, as in Scheduler.Actions\CloseApp.
    std::map<std::string, std::string> texts;
};

// Which services the core answers; all by default.
struct TFakeHostOptions {
    bool playlists = true, dispatcher = true, player = true, mui = true, profile = true;
    bool createObjects = true;
};

// The service fakes exist even when an option keeps the core from answering them, so a test can
// still fill or inspect them.
class TFakeCore : public TFakeObject<IVEMOCore> {
public:
    explicit TFakeCore(TFakeHostOptions options = {});
    HRESULT VEMO_STDCALL CreateObject(const GUID& iid, void** object) override;
    HRESULT VEMO_STDCALL GetPath(int32_t pathId, IVEMOString** value) override;
    // Accepts an extension without keeping it.
    HRESULT VEMO_STDCALL RegisterExtension(const GUID&, IVEMOUnknown*) override {
        return VEMO_S_OK;
    }
    HRESULT VEMO_STDCALL UnregisterExtension(IVEMOUnknown*) override { return VEMO_S_OK; }

    TFakeHostOptions options;
    std::string profile; // ends with '/'
    TComPtr<TFakeDispatcher> dispatcher;
    TComPtr<TFakePlayer> player;
    TComPtr<TFakePlaylists> playlists;
    TComPtr<TFakeMUI> mui;

protected:
    HRESULT QueryObjectInterface(const GUID& iid, void** object) override;
};
