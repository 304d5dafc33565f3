// The localization service: the host's texts in the user's language.
#pragma once

#include "apiObjects.h"
#include "apiTypes.h"

struct IVEMOServiceMUI : IVEMOUnknown {
    // The text of `keyPath`, "Section\Key"; VEMO_E_INVALIDARG when the host does not know
    // the key (in the current language nor in its default one). Multi-part texts separate
    // their parts with '|'. VEMO_MSG_EVENT_LANGUAGE announces a change of language.
    virtual HRESULT VEMO_STDCALL GetValue(IVEMOString* keyPath, IVEMOString** value) = 0;
};

VEMO_DEFINE_IID(IVEMOServiceMUI, 0x54a9dd24, 0x6dff, 0x4229, 0xb3, 0x5e, 0xbd, 0x48, 0x11, 0x09,
                0x1d, 0xaa);
