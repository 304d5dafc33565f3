// The plug-in object's base: the held core and the IVEMOPlugin interface.
#include "host/CustomPlugin.h"

#include "host/ApiWrappers.h"

// Puts the host's core into the module-wide holder at start-up and empties it at shut-down.
// Interface lookups are answered for the plug-in's own ids and otherwise passed to the base.
HRESULT TVEMOCustomPlugin::Initialize(IVEMOCore* core) {
    TVEMOAPIWrappers::Initialize(core);
    return VEMO_S_OK;
}

HRESULT TVEMOCustomPlugin::Finalize() {
    TVEMOAPIWrappers::Finalize();
    return VEMO_S_OK;
}

HRESULT TVEMOCustomPlugin::QueryObjectInterface(const GUID& iid, void** object) {
    if (iid == IID_IVEMOUnknown || iid == IID_IVEMOPlugin)
        return AnswerInterface<IVEMOPlugin>(this, object);
    return TInterfacedObjectEx::QueryObjectInterface(iid, object);
}
