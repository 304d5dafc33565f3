// Threads and the host: where calls happen, and how other threads reach the UI thread.
//
// The host makes every call into a plug-in (IVEMOPlugin, hooks, extensions, dialogs) on its
// user-interface thread, and a plug-in calls the host's services on that thread too. Only
// AddRef, Release and IVEMOServiceSynchronizer may be called from other threads.
#pragma once

#include "apiTypes.h"

struct IVEMOTask : IVEMOUnknown {
    virtual void VEMO_STDCALL Execute() = 0;
};

struct IVEMOServiceSynchronizer : IVEMOUnknown {
    // Runs `task` on the user-interface thread, holding a reference until it has run: at once
    // when called on that thread, otherwise soon after, in the order of the calls. A null
    // task answers VEMO_E_INVALIDARG.
    virtual HRESULT VEMO_STDCALL ExecuteInMainThread(IVEMOTask* task) = 0;
};

VEMO_DEFINE_IID(IVEMOTask, 0xdeafd5e3, 0xaf09, 0x403f, 0x95, 0xcb, 0xbb, 0x71, 0x2a, 0x28, 0x08,
                0x9b);
VEMO_DEFINE_IID(IVEMOServiceSynchronizer, 0xd569c3a6, 0x7f70, 0x49a3, 0xb4, 0x83, 0x4f, 0xd2, 0x53,
                0x37, 0xa2, 0x79);
