// The module's one export and what happens when the module is loaded and unloaded.
#include "actions/ActionRegistration.h"
#include "actions/PlaybackService.h"
#include "actions/RadioCaptureActions.h"
#include "actions/VolumeAction.h"
#include "core/SchedulerAction.h"
#include "dialogs/ActionSettingsDialogs.h"
#include "plugin/SchedulerPlugin.h"

namespace {

// The action classes and their settings dialogs are known from the moment the module is loaded
// until it is unloaded, before any plug-in object exists and after the last one is gone.
struct TModuleLifetime {
    TModuleLifetime() {
        try {
            RegisterSchedulerActions();
            RegisterActionSettingsDialogs();
        } catch (...) {
            ReportUnhandledException("registering the actions");
        }
    }
    ~TModuleLifetime() {
        try {
            TSchedulerPlaybackService::ReleasePlayback();
            TSchedulerStartRadioCaptureHelper::EndAll();
            TSchedulerVolumeController::StopFade();
            UnregisterActionSettingsDialogs();
            TSchedulerActionRepository::Clear();
        } catch (...) {
            ReportUnhandledException("unloading the module");
        }
    }
} g_moduleLifetime;

} // namespace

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
