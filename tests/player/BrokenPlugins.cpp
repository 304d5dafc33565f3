// Modules that fail to become plug-ins, one way each, chosen by VEMO_TEST_BROKEN:
// 1 exports nothing, 2 has an export that fails, 3 has a plug-in whose Initialize fails.
#include "player/HostObjects.h"

#include "host/api/apiPlugin.h"

#if VEMO_TEST_BROKEN == 1
extern "C" int VEMOTestNotAPlugin() {
    return 1;
}
#elif VEMO_TEST_BROKEN == 2
VEMO_PLUGIN_EXPORT HRESULT VEMO_STDCALL VEMOPluginGetHeader(IVEMOPlugin** header) {
    if (header)
        *header = nullptr;
    return VEMO_E_UNEXPECTED;
}
#else
namespace {
class TFailingPlugin : public TVEMOComObject<IVEMOPlugin> {
public:
    const char16_t* VEMO_STDCALL GetInfo(int32_t) override { return u"Failing plug-in"; }
    uint32_t VEMO_STDCALL GetCategories() override { return 0; }
    HRESULT VEMO_STDCALL Initialize(IVEMOCore*) override { return VEMO_E_NOTIMPL; }
    HRESULT VEMO_STDCALL Finalize() override { return VEMO_S_OK; }
    void VEMO_STDCALL OnSystemNotification(int32_t, IVEMOUnknown*) override {}
};
} // namespace

VEMO_PLUGIN_EXPORT HRESULT VEMO_STDCALL VEMOPluginGetHeader(IVEMOPlugin** header) {
    *header = MakeComObject<TFailingPlugin>().Detach();
    return VEMO_S_OK;
}
#endif
