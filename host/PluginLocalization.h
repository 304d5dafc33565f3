// TVEMOPluginBasedLocalization: the runtime's text source answered by the host's
// localization service.
#pragma once

#include "host/InterfacedObject.h"
#include "host/api/ComPtr.h"
#include "host/api/apiMUI.h"
#include "host/api/apiMessages.h"
#include "runtime/base/Localization.h"

#include <memory>

// Reads no file and keeps no texts: every lookup asks the host, by the key path
// "Section\Key". Installed with LangSetFileClass(&TVEMOPluginBasedLocalization::Create).
// The host's language-change message (0x2011) reaches it through a message hook of its own,
// and it announces the change to the runtime's language listeners (the open forms).
class TVEMOPluginBasedLocalization : public TBRXLocalization {
public:
    // Asks the held core for the localization service and hooks into the message dispatcher,
    // each when the host offers it.
    TVEMOPluginBasedLocalization();
    ~TVEMOPluginBasedLocalization() override;

    static std::unique_ptr<TBRXLocalization> Create();

    // Not found (and `value` empty) without a localization service or for a key the host
    // does not know.
    bool Lookup(std::string_view section, std::string_view key, std::string& value) override;

private:
    class Hook;
    TComPtr<IVEMOServiceMUI> mui_;
    TComPtr<IVEMOServiceMessageDispatcher> dispatcher_;
    TComPtr<IVEMOMessageHook> hook_;
};
