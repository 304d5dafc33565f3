// The host's message dispatcher, message hooks, the message numbers and their parameters,
// and the nearest-task record a scheduler plug-in sends.
#pragma once

#include "apiObjects.h"
#include "apiTypes.h"

// Commands: sent to run a host command or ask about it.
// Asks whether command `param1` is handled; a hook that handles it sets the result to
// VEMO_S_OK. The result stays VEMO_E_NOTIMPL when nobody does.
inline constexpr uint32_t VEMO_MSG_CMD_STATE_GET = 1;
// Opens the scheduler (handled by the plug-in that claims it through VEMO_MSG_CMD_STATE_GET).
inline constexpr uint32_t VEMO_MSG_CMD_SCHEDULER = 11;
// The user's stop command; sent before the host stops playback.
inline constexpr uint32_t VEMO_MSG_CMD_STOP = 18;

// Properties: param1 is VEMO_MSG_PROPVALUE_GET or _SET, param2 the address of the value.
// A null param2, or SET on a read-only property, answers VEMO_E_INVALIDARG.
inline constexpr int32_t VEMO_MSG_PROPVALUE_GET = 0;
inline constexpr int32_t VEMO_MSG_PROPVALUE_SET = 1;
// The player's volume; only named in VEMO_MSG_EVENT_PROPERTY_VALUE.
inline constexpr uint32_t VEMO_MSG_PROPERTY_VOLUME = 0x1001;
// The host's main window, read-only: a VEMOHWND, 0 when the host has no window.
inline constexpr uint32_t VEMO_MSG_PROPERTY_HWND = 0x1016;
// Radio capture: an int32, -1 on, 0 off (any other value sets it on).
inline constexpr uint32_t VEMO_MSG_PROPERTY_RADIOCAP = 0x101D;

// Events: sent by the host to every hook; the result code is not used.
// The state of command `param1` changed; the host asks again with VEMO_MSG_CMD_STATE_GET.
// Plug-ins send it, the host reacts.
inline constexpr uint32_t VEMO_MSG_EVENT_CMD_STATE = 0x2001;
// A track has started playing.
inline constexpr uint32_t VEMO_MSG_EVENT_STREAM_START = 0x2003;
// A track has played to its end; param1 holds VEMO_MES_* flags. Sent before the host picks
// the next track. A track cut short by a stop, a skip or a new play request is not reported.
inline constexpr uint32_t VEMO_MSG_EVENT_STREAM_END = 0x2005;
// The player's state changed; param1 is the new VEMO_PLAYER_STATE_* value.
inline constexpr uint32_t VEMO_MSG_EVENT_PLAYER_STATE = 0x2006;
// A property changed; param1 is its VEMO_MSG_PROPERTY_* number.
inline constexpr uint32_t VEMO_MSG_EVENT_PROPERTY_VALUE = 0x2007;
// The language of the host's texts changed.
inline constexpr uint32_t VEMO_MSG_EVENT_LANGUAGE = 0x2011;

// Flags of VEMO_MSG_EVENT_STREAM_END.
// The host has nothing more lined up: the last track the user queued has finished, or,
// with no queued track, the host has no next track of its own (the end of the playlist, or
// a file played outside any playlist).
inline constexpr int32_t VEMO_MES_END_OF_QUEUE = 1;
// The last track of its playlist has finished (not counted for a track the user queued).
inline constexpr int32_t VEMO_MES_END_OF_PLAYLIST = 2;
// Further end reports until the next VEMO_MSG_EVENT_STREAM_START belong to this one and are
// to be ignored. The stand-in player never sets it.
inline constexpr int32_t VEMO_MES_FOLLOWED_BY_REPEATS = 4;

// Numbers handed out by RegisterMessage start here.
inline constexpr uint32_t VEMO_MSG_REGISTERED_FIRST = 0x10000;

struct IVEMOMessageHook : IVEMOUnknown {
    // Called for every message that passes the dispatcher, in the order hooks were added.
    // `result` starts as the host's own answer (VEMO_E_NOTIMPL when it has none); a hook
    // that answers the message overwrites it and leaves it alone otherwise.
    virtual void VEMO_STDCALL HandleMessage(uint32_t message, int32_t param1, void* param2,
                                            HRESULT* result) = 0;
};

struct IVEMOServiceMessageDispatcher : IVEMOUnknown {
    // The host handles the messages it knows, then every hook sees the message; answers the
    // final result code.
    virtual HRESULT VEMO_STDCALL SendMessage(uint32_t message, int32_t param1, void* param2) = 0;
    // A message number for a name shared between plug-ins: the same name always gives the
    // same number. 0 for a null or empty name.
    virtual uint32_t VEMO_STDCALL RegisterMessage(IVEMOString* name) = 0;
    // Holds a reference to `hook` until RemoveHook or until the host unloads the plug-ins.
    // Adding a hook twice keeps one entry. A hook added while a message is being dispatched
    // sees the next message on; a hook removed then is not called any more.
    virtual HRESULT VEMO_STDCALL AddHook(IVEMOMessageHook* hook) = 0;
    // VEMO_E_INVALIDARG when `hook` is not added.
    virtual HRESULT VEMO_STDCALL RemoveHook(IVEMOMessageHook* hook) = 0;
};

VEMO_DEFINE_IID(IVEMOMessageHook, 0x7a45666e, 0x96e0, 0x4440, 0x92, 0xb2, 0x53, 0x03, 0x51, 0x81,
                0x4d, 0x8e);
VEMO_DEFINE_IID(IVEMOServiceMessageDispatcher, 0x9c41f348, 0x2747, 0x4e6a, 0x9e, 0x29, 0x87, 0x65,
                0xa8, 0x74, 0x5e, 0x8e);

// The registered message through which a scheduler plug-in reports its next task, about once
// a second: param1 0, param2 the address of a NearestTaskInfo.
inline constexpr const char16_t* VEMO_MSG_NAME_NEAREST_TASK = u"VEMO.Scheduler.MSG.NearestTask";

// Natural alignment, field order fixed: 16 bytes on 32-bit builds, 24 on 64-bit ones.
struct NearestTaskInfo {
    uint32_t size;        // sizeof(NearestTaskInfo)
    const char16_t* name; // zero-terminated, valid during the send; null: no task
    int64_t seconds;      // until the task is due; 0 when no task is reported
};
static_assert(sizeof(NearestTaskInfo) == (sizeof(void*) == 8 ? 24 : 16));
