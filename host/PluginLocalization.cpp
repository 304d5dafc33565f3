// Lookups through the host's localization service and the language-change message.
#include "host/PluginLocalization.h"

#include "host/ApiWrappers.h"

// The message hook is a COM object of its own, so that the dispatcher's reference never
// keeps the store alive beyond the runtime's ownership of it.
class TVEMOPluginBasedLocalization::Hook final : public TInterfacedObjectEx,
                                                 public IVEMOMessageHook {
public:
    VEMO_INTERFACED_OBJECT

    void VEMO_STDCALL HandleMessage(uint32_t message, int32_t, void*, HRESULT*) override {
        if (message != VEMO_MSG_EVENT_LANGUAGE)
            return;
        try {
            LangNotifyChanged();
        } catch (...) {
            ReportUnhandledException("language change");
        }
    }

protected:
    HRESULT QueryObjectInterface(const GUID& iid, void** object) override {
        if (iid == IID_IVEMOUnknown || iid == IID_IVEMOMessageHook)
            return AnswerInterface<IVEMOMessageHook>(this, object);
        return TInterfacedObjectEx::QueryObjectInterface(iid, object);
    }
};

TVEMOPluginBasedLocalization::TVEMOPluginBasedLocalization() {
    QueryService(mui_);
    if (QueryService(dispatcher_)) {
        hook_.Attach(TInterfacedObjectEx::Create<Hook>());
        dispatcher_->AddHook(hook_.Get());
    }
}

TVEMOPluginBasedLocalization::~TVEMOPluginBasedLocalization() {
    if (dispatcher_ && hook_)
        dispatcher_->RemoveHook(hook_.Get());
}

std::unique_ptr<TBRXLocalization> TVEMOPluginBasedLocalization::Create() {
    return std::make_unique<TVEMOPluginBasedLocalization>();
}

bool TVEMOPluginBasedLocalization::Lookup(std::string_view section, std::string_view key,
                                          std::string& value) {
    value.clear();
    if (!mui_)
        return false;
    try {
        std::string path;
        path.reserve(section.size() + key.size() + 1);
        path.append(section).append("\\").append(key);
        TComPtr<IVEMOString> keyPath = MakeString(path);
        TComPtr<IVEMOString> text;
        if (VEMOFailed(mui_->GetValue(keyPath.Get(), text.Put())))
            return false;
        value = StringToText(text.Get());
        return true;
    } catch (const EBRXError&) {
        return false; // the host could not make the key's string: as if unknown
    }
}
