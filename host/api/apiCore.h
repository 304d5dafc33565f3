// IVEMOCore, the host's root interface handed to every plug-in, and the shutdown service.
#pragma once

#include "apiObjects.h"
#include "apiTypes.h"

// Kinds of IVEMOCore::GetPath.
inline constexpr int32_t VEMO_CORE_PATH_PROFILE = 0; // the user's profile folder

struct IVEMOCore : IVEMOUnknown {
    // QueryInterface (inherited) answers the core itself and the host's services by their
    // interface identifiers (IVEMOServiceMessageDispatcher, IVEMOServicePlayer, ...).
    // VEMO_E_NOINTERFACE means the host does not offer that service.

    // A new host object: IID_IVEMOString or IID_IVEMOPropertyList; VEMO_E_NOINTERFACE for
    // other identifiers.
    virtual HRESULT VEMO_STDCALL CreateObject(const GUID& iid, void** object) = 0;
    // A folder path of kind `pathId`, ending with a path separator. An unknown kind answers
    // VEMO_E_INVALIDARG.
    virtual HRESULT VEMO_STDCALL GetPath(int32_t pathId, IVEMOString** value) = 0;
    // Adds `extension` to the service named by `serviceIid`; the host holds a reference
    // until UnregisterExtension or until it unloads the plug-ins. Extensions of one service
    // are consulted in registration order. Registering the same object twice answers
    // VEMO_S_OK and keeps one entry; a service that takes no extensions, or an object that
    // lacks the service's extension interface, answers VEMO_E_INVALIDARG.
    virtual HRESULT VEMO_STDCALL RegisterExtension(const GUID& serviceIid,
                                                   IVEMOUnknown* extension) = 0;
    // Withdraws `extension` from every service; VEMO_E_INVALIDARG when it is not registered.
    // Safe while the host is consulting that very extension.
    virtual HRESULT VEMO_STDCALL UnregisterExtension(IVEMOUnknown* extension) = 0;
};

// Flags of IVEMOServiceShutdown::Request: the low bits hold one kind, 0x10 may be added.
inline constexpr int32_t VEMO_SHUTDOWN_NONE = 0;
inline constexpr int32_t VEMO_SHUTDOWN_HIBERNATE = 1;
inline constexpr int32_t VEMO_SHUTDOWN_POWEROFF = 2;
inline constexpr int32_t VEMO_SHUTDOWN_SLEEP = 3;
inline constexpr int32_t VEMO_SHUTDOWN_KIND_MASK = 0x0F;
inline constexpr int32_t VEMO_SHUTDOWN_CLOSE_APP = 0x10;

// Ends the session: closes the host and/or powers the computer down. Reached through the
// core's QueryInterface.
struct IVEMOServiceShutdown : IVEMOUnknown {
    // Carries the request out after the current message is handled. An unknown kind answers
    // VEMO_E_INVALIDARG.
    virtual HRESULT VEMO_STDCALL Request(int32_t flags) = 0;
};

VEMO_DEFINE_IID(IVEMOCore, 0x0cfdbc1f, 0x3ef2, 0x4575, 0x9b, 0x6d, 0x0c, 0x91, 0xd3, 0x05, 0x2b,
                0x40);
VEMO_DEFINE_IID(IVEMOServiceShutdown, 0x7b6a8b2a, 0x4707, 0x407a, 0xa9, 0xf7, 0x23, 0xe7, 0x97,
                0x16, 0x4e, 0x8d);
