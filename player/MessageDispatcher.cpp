// The message service.
#include "MessageDispatcher.h"

#include "runtime/base/Exceptions.h"

#include <algorithm>
#include <cstdio>

// Routes messages between plug-ins and the host. A plug-in's message enters through SendMessage,
// which may log it, and goes on to Send, the common path where the host's handler makes the first
// result and the hooks then run in turn. Names are registered for numbers that work like the
// built-in ones. The hook list may change while a message is under way, because handlers and hooks
// can call back into the dispatcher, so Send works on copies.
std::string FormatMessageNumber(uint32_t message) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", message);
    return text;
}

HRESULT VEMO_STDCALL TVEMOMessageDispatcher::SendMessage(uint32_t message, int32_t param1,
                                                         void* param2) {
    // Logging comes before Send, so the request line stands ahead of whatever the handler and
    // hooks log.
    auto it = handlers_.find(message);
    if (it == handlers_.end() || (it->second.logRequest && it->second.logRequest(param1))) {
        std::u16string name = NameOf(message);
        log_.Write("request SendMessage " +
                   (name.empty() ? FormatMessageNumber(message) : '"' + Utf16ToUtf8(name) + '"') +
                   " " + std::to_string(param1) + (param2 ? " with data" : ""));
    }
    return Send(message, param1, param2);
}

uint32_t VEMO_STDCALL TVEMOMessageDispatcher::RegisterMessage(IVEMOString* name) {
    if (!name || name->GetLength() <= 0 || !name->GetData())
        return 0;
    return RegisterName(std::u16string(name->GetData(), static_cast<size_t>(name->GetLength())));
}

uint32_t TVEMOMessageDispatcher::RegisterName(const std::u16string& name) {
    if (name.empty())
        return 0;
    // The number comes from the count before insertion: the first name gets
    // VEMO_MSG_REGISTERED_FIRST, the second one more. Names are not removed, so numbers stay
    // unique, and a known name keeps its number.
    auto [it, added] =
        names_.try_emplace(name, VEMO_MSG_REGISTERED_FIRST + static_cast<uint32_t>(names_.size()));
    return it->second;
}

std::u16string TVEMOMessageDispatcher::NameOf(uint32_t message) const {
    for (const auto& [name, number] : names_)
        if (number == message)
            return name;
    return {};
}

void TVEMOMessageDispatcher::SetHandler(uint32_t message, THandler handler,
                                        TLogRequest logRequest) {
    handlers_[message] = THandlerEntry{std::move(handler), logRequest};
}

uint32_t TVEMOMessageDispatcher::SetNamedHandler(const std::u16string& name, THandler handler,
                                                 TLogRequest logRequest) {
    uint32_t message = RegisterName(name);
    SetHandler(message, std::move(handler), logRequest);
    return message;
}

HRESULT VEMO_STDCALL TVEMOMessageDispatcher::AddHook(IVEMOMessageHook* hook) {
    if (!hook)
        return VEMO_E_INVALIDARG;
    Add(hook, false);
    return VEMO_S_OK;
}

void TVEMOMessageDispatcher::AddHostHook(IVEMOMessageHook* hook) {
    if (hook)
        Add(hook, true);
}

void TVEMOMessageDispatcher::Add(IVEMOMessageHook* hook, bool host) {
    // A hook is listed once. Adding it again changes neither its place nor its host mark, and a
    // single RemoveHook takes it out.
    if (!IsHooked(hook))
        hooks_.push_back(THookEntry{TComPtr<IVEMOMessageHook>(hook), host});
}

HRESULT VEMO_STDCALL TVEMOMessageDispatcher::RemoveHook(IVEMOMessageHook* hook) {
    auto it = std::find_if(hooks_.begin(), hooks_.end(),
                           [hook](const THookEntry& e) { return e.hook.Get() == hook; });
    if (!hook || it == hooks_.end())
        return VEMO_E_INVALIDARG;
    // A dispatch in progress holds its own reference, so the hook survives its own removal.
    hooks_.erase(it);
    return VEMO_S_OK;
}

bool TVEMOMessageDispatcher::IsHooked(IVEMOMessageHook* hook) const {
    return std::any_of(hooks_.begin(), hooks_.end(),
                       [hook](const THookEntry& e) { return e.hook.Get() == hook; });
}

HRESULT TVEMOMessageDispatcher::Send(uint32_t message, int32_t param1, void* param2) {
    HRESULT result = VEMO_E_NOTIMPL;
    if (auto it = handlers_.find(message); it != handlers_.end() && it->second.handler) {
        // Copied: the handler may replace itself.
        THandler handler = it->second.handler;
        result = handler(param1, param2);
    }
    // The snapshot keeps every hook alive for the whole dispatch; one removed on the way is
    // skipped, one added on the way waits for the next message.
    const std::vector<THookEntry> snapshot = hooks_;
    for (const THookEntry& entry : snapshot) {
        // This asks the live list, not the snapshot, so a hook that an earlier one has just
        // removed is not called.
        if (!IsHooked(entry.hook.Get()))
            continue;
        try {
            // The hooks share one result: a hook sees what the handler or an earlier hook left
            // there and may replace it, and the last value written is returned.
            entry.hook->HandleMessage(message, param1, param2, &result);
        } catch (...) {
            ReportUnhandledException("a message hook");
        }
    }
    return result;
}

size_t TVEMOMessageDispatcher::ReleasePluginHooks() {
    std::vector<THookEntry> released;
    for (auto it = hooks_.begin(); it != hooks_.end();)
        if (it->host) {
            ++it;
        } else {
            // Moving the entry out delays the release of its reference until the function returns.
            // A hook destroyed by that release may call back into the dispatcher, which must not
            // happen while this loop holds an iterator into the list.
            released.push_back(std::move(*it));
            it = hooks_.erase(it);
        }
    return released.size();
}
