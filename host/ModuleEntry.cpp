// The module's one export and what happens when the module is loaded and unloaded.
#include "host/SchedulerPlugin.h"

// Stores a new plug-in object, holding one reference, in `*header`.
VEMO_PLUGIN_EXPORT HRESULT VEMO_STDCALL VEMOPluginGetHeader(IVEMOPlugin** header) {
    if (!header)
        return VEMO_E_INVALIDARG;
    *header = nullptr;
    try {
        *header = TInterfacedObjectEx::Create<TVEMOSchedulerPlugin>();
        return VEMO_S_OK;
    } catch (...) {
        ReportUnhandledException("creating the scheduler plug-in");
        return VEMO_E_UNEXPECTED;
    }
}
