// The window tests' plug-in: claims the scheduler command, offers a settings dialog and
// asks the host for what its command message says.
//
// Message 11 answers VEMO_S_OK. Show() sends the registered "VEMO.WindowTest.Settings" with
// the parent window as second parameter. The registered "VEMO.WindowTest.Command" takes a
// text: "shutdown FLAGS" (a shutdown request), "claim" and "unclaim" (take or give up
// command 11, telling the host with 0x2001).
#include "player/HostObjects.h"

#include "host/api/apiCore.h"
#include "host/api/apiMessages.h"
#include "host/api/apiPlugin.h"

#include <cstdlib>
#include <string>

namespace {

// Returns null when the host creates no string object, and the text is then dropped. SetData
// counts UTF-16 units, so the length comes from the converted text and not from the UTF-8 bytes.
TComPtr<IVEMOString> MakeString(IVEMOCore* core, const char* text) {
    TComPtr<IVEMOString> string;
    core->CreateObject(IID_IVEMOString, string.PutVoid());
    const std::u16string units = Utf8ToUtf16(text);
    if (string)
        string->SetData(units.data(), static_cast<int32_t>(units.size()));
    return string;
}

// One object serves as plug-in, message hook and settings dialog, so the host can query any of the
// three interfaces from the same reference.
class TWindowTestPlugin
    : public TVEMOComObject<IVEMOPlugin, IVEMOMessageHook, IVEMOExternalSettingsDialog> {
public:
    const char16_t* VEMO_STDCALL GetInfo(int32_t index) override {
        return index == VEMO_PLUGIN_INFO_NAME ? u"Window test" : nullptr;
    }
    uint32_t VEMO_STDCALL GetCategories() override { return VEMO_PLUGIN_CATEGORY_ADDONS; }

    HRESULT VEMO_STDCALL Initialize(IVEMOCore* core) override {
        core_.Reset(core);
        // Everything else here goes through the dispatcher, so a host without one is refused
        // before anything is hooked or registered.
        if (VEMOFailed(dispatcher_.QueryFrom(core)))
            return VEMO_E_NOTIMPL;
        // The hook goes in before the state event below, so a host that answers the event by
        // asking for command 11's state already reaches HandleMessage.
        dispatcher_->AddHook(this);
        command_ = dispatcher_->RegisterMessage(MakeString(core, "VEMO.WindowTest.Command").Get());
        settings_ =
            dispatcher_->RegisterMessage(MakeString(core, "VEMO.WindowTest.Settings").Get());
        dispatcher_->SendMessage(VEMO_MSG_EVENT_CMD_STATE, VEMO_MSG_CMD_SCHEDULER, nullptr);
        return VEMO_S_OK;
    }

    HRESULT VEMO_STDCALL Finalize() override {
        // Reverse of the start: once unhooked, this object no longer answers for command 11, and
        // only then is the host told to look again. The dispatcher must be kept until that message
        // is sent.
        dispatcher_->RemoveHook(this);
        dispatcher_->SendMessage(VEMO_MSG_EVENT_CMD_STATE, VEMO_MSG_CMD_SCHEDULER, nullptr);
        dispatcher_.Reset();
        core_.Reset();
        return VEMO_S_OK;
    }

    void VEMO_STDCALL OnSystemNotification(int32_t, IVEMOUnknown*) override {}

    // Writes the result only for a message it answers. After "unclaim" the first two branches no
    // longer match, so the result stays as the caller set it, as it does for a command without
    // text.
    void VEMO_STDCALL HandleMessage(uint32_t message, int32_t param1, void* param2,
                                    HRESULT* result) override {
        if (message == VEMO_MSG_CMD_STATE_GET && param1 == VEMO_MSG_CMD_SCHEDULER && claimed_)
            *result = VEMO_S_OK;
        else if (message == VEMO_MSG_CMD_SCHEDULER && claimed_)
            *result = VEMO_S_OK;
        else if (message == command_ && param2)
            *result = Run(Utf16ToUtf8(static_cast<const char16_t*>(param2))) ? VEMO_S_OK
                                                                             : VEMO_E_INVALIDARG;
    }

    void VEMO_STDCALL Show(VEMOHWND parentWindow) override {
        dispatcher_->SendMessage(settings_, 0, parentWindow);
    }

private:
    bool Run(const std::string& command) {
        if (command == "claim" || command == "unclaim") {
            // The flag changes before the event goes out, so a state query sent in response sees
            // the new value.
            claimed_ = command == "claim";
            dispatcher_->SendMessage(VEMO_MSG_EVENT_CMD_STATE, VEMO_MSG_CMD_SCHEDULER, nullptr);
            return true;
        }
        // rfind from position 0 is a prefix test, and 9 is the length of "shutdown " with its
        // space. Base 0 lets the flags be decimal, octal or hexadecimal: "shutdown 0x10" requests
        // 16, and text without a number requests 0.
        if (command.rfind("shutdown ", 0) == 0) {
            TComPtr<IVEMOServiceShutdown> shutdown;
            shutdown.QueryFrom(core_.Get());
            const int32_t flags =
                static_cast<int32_t>(std::strtol(command.c_str() + 9, nullptr, 0));
            return shutdown && VEMOSucceeded(shutdown->Request(flags));
        }
        return false;
    }

    TComPtr<IVEMOCore> core_;
    TComPtr<IVEMOServiceMessageDispatcher> dispatcher_;
    uint32_t command_ = 0;
    uint32_t settings_ = 0;
    bool claimed_ = true;
};

} // namespace

VEMO_PLUGIN_EXPORT HRESULT VEMO_STDCALL VEMOPluginGetHeader(IVEMOPlugin** header) {
    // On success the caller owns the one reference that Detach gives up.
    if (!header)
        return VEMO_E_INVALIDARG;
    *header = MakeComObject<TWindowTestPlugin>().Detach();
    return VEMO_S_OK;
}
