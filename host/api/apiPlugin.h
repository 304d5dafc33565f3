// IVEMOPlugin, the object a plug-in module hands to the host, its optional settings dialog,
// and the module's one export, VEMOPluginGetHeader.
#pragma once

#include "apiCore.h"
#include "apiTypes.h"

// Indexes of IVEMOPlugin::GetInfo.
inline constexpr int32_t VEMO_PLUGIN_INFO_NAME = 0;
inline constexpr int32_t VEMO_PLUGIN_INFO_AUTHOR = 1;
inline constexpr int32_t VEMO_PLUGIN_INFO_SHORT_DESCRIPTION = 2;

// Bits of IVEMOPlugin::GetCategories.
inline constexpr uint32_t VEMO_PLUGIN_CATEGORY_ADDONS = 1;

struct IVEMOPlugin : IVEMOUnknown {
    // A constant text that lives as long as the module; null for an unknown index.
    virtual const char16_t* VEMO_STDCALL GetInfo(int32_t index) = 0;
    virtual uint32_t VEMO_STDCALL GetCategories() = 0;
    // Called once after loading. A failure code makes the host finalize nothing and unload
    // the module at once.
    virtual HRESULT VEMO_STDCALL Initialize(IVEMOCore* core) = 0;
    // Called once before unloading, after a successful Initialize. The plug-in drops every
    // host reference it holds and withdraws its hooks and extensions.
    virtual HRESULT VEMO_STDCALL Finalize() = 0;
    // Host-wide notifications; the stand-in player sends none.
    virtual void VEMO_STDCALL OnSystemNotification(int32_t notifyId, IVEMOUnknown* data) = 0;
};

// Offered by a plug-in object (through its QueryInterface) that has a settings window.
struct IVEMOExternalSettingsDialog : IVEMOUnknown {
    // Shows the window without a modal loop; `parentWindow` may be 0.
    virtual void VEMO_STDCALL Show(VEMOHWND parentWindow) = 0;
};

VEMO_DEFINE_IID(IVEMOPlugin, 0x04c5e6fa, 0x30fa, 0x4c51, 0xb3, 0x38, 0xb8, 0x3a, 0x8e, 0x89, 0x0d,
                0xfc);
VEMO_DEFINE_IID(IVEMOExternalSettingsDialog, 0x98389336, 0x73fb, 0x4b26, 0x84, 0x6a, 0x38, 0x60,
                0xb9, 0xb6, 0xc3, 0xdb);

// The export of every plug-in module: stores a new plug-in object with one reference in
// `*header` and answers VEMO_S_OK, or answers a failure code with `*header` null.
using TVEMOPluginGetHeader = HRESULT(VEMO_STDCALL*)(IVEMOPlugin** header);
inline constexpr const char* VEMO_PLUGIN_EXPORT_NAME = "VEMOPluginGetHeader";

#if defined(_WIN32)
#define VEMO_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define VEMO_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif
