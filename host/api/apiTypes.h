// Basic types of the host interfaces: GUID, HRESULT, result codes, the calling convention,
// IVEMOUnknown and the interface-identifier binding used by TComPtr.
//
// Conventions of every interface in host/api:
// - a pure virtual struct deriving from IVEMOUnknown, with no virtual destructor; objects
//   are reference counted and free themselves when the last reference is released;
// - the slot order of an interface never changes; new operations go at the end;
// - results are HRESULT: 0 success, negative failure;
// - texts are UTF-16 (char16_t); a window handle is the opaque, pointer-sized VEMOHWND;
// - every call is made on the host's user-interface thread (see apiThreading.h), and no
//   exception ever crosses a call.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(_WIN32) && !defined(_WIN64)
#define VEMO_STDCALL __stdcall
#else
#define VEMO_STDCALL
#endif

#if defined(_WIN32)
#include <guiddef.h>
#include <winerror.h>
#else
using HRESULT = int32_t;

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

inline bool operator==(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
inline bool operator!=(const GUID& a, const GUID& b) {
    return !(a == b);
}
#endif

// Result codes. Hosts and plug-ins produce these; any other negative value is a failure too.
inline constexpr HRESULT VEMO_S_OK = 0;
inline constexpr HRESULT VEMO_E_NOTIMPL = static_cast<HRESULT>(0x80004001);
inline constexpr HRESULT VEMO_E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
inline constexpr HRESULT VEMO_E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT VEMO_E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
inline constexpr HRESULT VEMO_E_INVALIDARG = static_cast<HRESULT>(0x80070057);

inline constexpr bool VEMOSucceeded(HRESULT result) {
    return result >= 0;
}
inline constexpr bool VEMOFailed(HRESULT result) {
    return result < 0;
}

// A window handle: the address of the window object (the QWidget* in the stand-in player),
// passed as an opaque value. 0 means no window.
using VEMOHWND = void*;

struct IVEMOUnknown {
    // Answers the interface `iid` of this object in `*object` with a reference added, or
    // VEMO_E_NOINTERFACE with `*object` set to null. A null `object` answers VEMO_E_INVALIDARG.
    virtual HRESULT VEMO_STDCALL QueryInterface(const GUID& iid, void** object) = 0;
    // Both answer the new reference count, for diagnostics only.
    virtual uint32_t VEMO_STDCALL AddRef() = 0;
    virtual uint32_t VEMO_STDCALL Release() = 0;
};

// Binds an interface to its identifier: VEMOInterfaceId<I>::value.
template <class I> struct VEMOInterfaceId;

#define VEMO_DEFINE_IID(I, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7)                             \
    inline constexpr GUID IID_##I = {d1, d2, d3, {b0, b1, b2, b3, b4, b5, b6, b7}};                \
    template <> struct VEMOInterfaceId<I> { static constexpr const GUID& value = IID_##I; }

VEMO_DEFINE_IID(IVEMOUnknown, 0x343b1589, 0xfe5b, 0x4c46, 0x8b, 0x04, 0xff, 0xe3, 0xc7, 0x37, 0x37,
                0x77);
