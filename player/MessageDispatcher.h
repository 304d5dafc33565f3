// TVEMOMessageDispatcher: the host's message service, with the host's own message handlers,
// registered message names and the plug-ins' hooks.
#pragma once

#include "HostLog.h"
#include "HostObjects.h"

#include "host/api/apiMessages.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class TVEMOMessageDispatcher : public TVEMOComService<IVEMOServiceMessageDispatcher> {
public:
    // The host's own answer to a message, before the hooks see it.
    using THandler = std::function<HRESULT(int32_t param1, void* param2)>;
    // Whether a plug-in's send of the message, with that first parameter, is logged as a
    // request; null logs none (the handler logs what it does).
    using TLogRequest = bool (*)(int32_t param1);

    explicit TVEMOMessageDispatcher(const TVEMOHostLog& log) : log_(log) {}

    // A plug-in's message: logged as a request (see SetHandler), then Send.
    HRESULT VEMO_STDCALL SendMessage(uint32_t message, int32_t param1, void* param2) override;
    uint32_t VEMO_STDCALL RegisterMessage(IVEMOString* name) override;
    // A plug-in's hook.
    HRESULT VEMO_STDCALL AddHook(IVEMOMessageHook* hook) override;
    HRESULT VEMO_STDCALL RemoveHook(IVEMOMessageHook* hook) override;

    // The host's own handling of `message`; replaces an earlier handler. Messages without a
    // handler are always logged when a plug-in sends them.
    void SetHandler(uint32_t message, THandler handler, TLogRequest logRequest = nullptr);
    // Registers `name` and handles its number.
    uint32_t SetNamedHandler(const std::u16string& name, THandler handler,
                             TLogRequest logRequest = nullptr);
    uint32_t RegisterName(const std::u16string& name);
    // The name of a registered number; empty for others.
    std::u16string NameOf(uint32_t message) const;

    // The handler (VEMO_E_NOTIMPL without one), then every hook in the order added. A hook
    // that raises an exception is reported on standard error and the others still run.
    HRESULT Send(uint32_t message, int32_t param1 = 0, void* param2 = nullptr);

    // The host's own hook (a window, a test): RemoveHook removes it, ReleasePluginHooks
    // leaves it.
    void AddHostHook(IVEMOMessageHook* hook);
    size_t HookCount() const { return hooks_.size(); }
    // Drops the plug-ins' hooks (left behind by plug-ins that are gone); answers how many.
    size_t ReleasePluginHooks();

private:
    struct THandlerEntry {
        THandler handler;
        TLogRequest logRequest = nullptr;
    };
    struct THookEntry {
        TComPtr<IVEMOMessageHook> hook;
        bool host = false;
    };
    bool IsHooked(IVEMOMessageHook* hook) const;
    void Add(IVEMOMessageHook* hook, bool host);

    const TVEMOHostLog& log_;
    std::map<uint32_t, THandlerEntry> handlers_;
    std::map<std::u16string, uint32_t> names_;
    std::vector<THookEntry> hooks_;
};

// "0x2005" style.
std::string FormatMessageNumber(uint32_t message);
