// The file-formats service: which files the host can open, by kind.
#pragma once

#include "apiObjects.h"
#include "apiTypes.h"

// Kinds of file.
inline constexpr int32_t VEMO_FILEFORMATS_PLAYLISTS = 1;
inline constexpr int32_t VEMO_FILEFORMATS_AUDIO = 3;

struct IVEMOServiceFileFormats : IVEMOUnknown {
    // The masks of a kind separated by ';' ("*.mp3;*.flac;..."); VEMO_E_INVALIDARG for an
    // unknown kind.
    virtual HRESULT VEMO_STDCALL GetFormats(int32_t kind, IVEMOString** masks) = 0;
    // VEMO_S_OK when the file's name matches a mask of the kind (case-insensitively),
    // VEMO_E_FAIL when it does not, VEMO_E_INVALIDARG for an unknown kind or a null name.
    // The file itself is not opened.
    virtual HRESULT VEMO_STDCALL IsSupported(IVEMOString* fileName, int32_t kind) = 0;
};

VEMO_DEFINE_IID(IVEMOServiceFileFormats, 0x0bb08da8, 0x428b, 0x4e6c, 0xb3, 0x2f, 0x86, 0x26, 0x93,
                0x84, 0xe2, 0x46);
