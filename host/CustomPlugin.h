// TVEMOCustomPlugin: the base of a plug-in object as the host sees it.
#pragma once

#include "host/InterfacedObject.h"
#include "host/api/apiPlugin.h"

// Holds the host core between Initialize and Finalize; a subclass answers the texts and
// categories and adds its own start-up and shut-down around these.
class TVEMOCustomPlugin : public TInterfacedObjectEx, public IVEMOPlugin {
public:
    VEMO_INTERFACED_OBJECT

    // Hands the core to TVEMOAPIWrappers; answers VEMO_S_OK.
    HRESULT VEMO_STDCALL Initialize(IVEMOCore* core) override;
    // Drops the held core.
    HRESULT VEMO_STDCALL Finalize() override;
    void VEMO_STDCALL OnSystemNotification(int32_t, IVEMOUnknown*) override {}

protected:
    HRESULT QueryObjectInterface(const GUID& iid, void** object) override;
};
