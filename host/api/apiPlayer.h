// The player services and the playback queue with its extensions.
#pragma once

#include "apiObjects.h"
#include "apiPlaylists.h"
#include "apiTypes.h"

// IVEMOServicePlayer::GetState.
inline constexpr int32_t VEMO_PLAYER_STATE_STOPPED = 0;
inline constexpr int32_t VEMO_PLAYER_STATE_PAUSED = 1;
inline constexpr int32_t VEMO_PLAYER_STATE_PLAYING = 2;

// Properties of the player (its IVEMOPropertyList, answered by QueryInterface).
// int32 0/1: stop when the current track ends instead of going on. Cleared when it has taken
// effect and when playback stops.
inline constexpr int32_t VEMO_PLAYER_PROPID_STOP_AFTER_TRACK = 1;

// Properties of a queue item, the property list that names what plays next.
inline constexpr int32_t VEMO_QUEUEITEM_PROPID_OWNER = 0;    // object: who filled the item
inline constexpr int32_t VEMO_QUEUEITEM_PROPID_TRACK = 1;    // IVEMOPlaylistItem, or none
inline constexpr int32_t VEMO_QUEUEITEM_PROPID_POSITION = 2; // double seconds, -1: from the start

// IVEMOServicePlayer2::PlayFile: play the file on its own instead of appending it to the
// active playlist.
inline constexpr int32_t VEMO_PLAYFILE_FLAG_SEPARATE = 4;

struct IVEMOServicePlayer : IVEMOUnknown {
    // Plays the track of a queue item from its position (past the track's end: it ends at
    // once). An item with no track stops playback. Extensions hear of the selection.
    virtual HRESULT VEMO_STDCALL Play(IVEMOPropertyList* queueItem) = 0;
    // Goes to the next track as the playback queue decides; VEMO_E_FAIL when there is none
    // (nothing changes), VEMO_E_UNEXPECTED when there is no current track.
    virtual HRESULT VEMO_STDCALL GoToNext() = 0;
    // Of the current track, in seconds; VEMO_E_UNEXPECTED while stopped. A length of 0 means
    // unknown (a stream).
    virtual HRESULT VEMO_STDCALL GetDuration(double* seconds) = 0;
    virtual HRESULT VEMO_STDCALL GetPosition(double* seconds) = 0;
    // 0 .. 1.
    virtual HRESULT VEMO_STDCALL GetVolume(float* value) = 0;
    // Clamped to 0 .. 1; NaN answers VEMO_E_INVALIDARG. A change is announced with
    // VEMO_MSG_EVENT_PROPERTY_VALUE / VEMO_MSG_PROPERTY_VOLUME.
    virtual HRESULT VEMO_STDCALL SetVolume(float value) = 0;
    virtual int32_t VEMO_STDCALL GetState() = 0;
    // Without effect (and VEMO_S_OK) when not playing.
    virtual HRESULT VEMO_STDCALL Pause() = 0;
    // Continues a paused track; when stopped, plays the current track from its start
    // (VEMO_E_UNEXPECTED when there is none).
    virtual HRESULT VEMO_STDCALL Resume() = 0;
    virtual HRESULT VEMO_STDCALL Stop() = 0;
    // Sets VEMO_PLAYER_PROPID_STOP_AFTER_TRACK.
    virtual HRESULT VEMO_STDCALL StopAfterTrack() = 0;
};

struct IVEMOServicePlayer2 : IVEMOUnknown {
    // Plays a track from its start.
    virtual HRESULT VEMO_STDCALL PlayItem(IVEMOPlaylistItem* item) = 0;
    // Plays a playlist from its current track (its first when none is current) and makes it
    // the active one; VEMO_E_INVALIDARG for an empty playlist.
    virtual HRESULT VEMO_STDCALL PlayPlaylist(IVEMOPlaylist* playlist) = 0;
    // As IVEMOServicePlayer::GetPosition.
    virtual HRESULT VEMO_STDCALL GetPosition(double* seconds) = 0;
    // The track playing or paused; VEMO_E_UNEXPECTED while stopped.
    virtual HRESULT VEMO_STDCALL GetPlayingItem(IVEMOPlaylistItem** item) = 0;
    // Plays a media file from `position` seconds (negative: from the start); flags
    // VEMO_PLAYFILE_FLAG_*. A file the host cannot open answers VEMO_E_INVALIDARG.
    virtual HRESULT VEMO_STDCALL PlayFile(IVEMOString* fileName, float position, int32_t flags) = 0;
};

// Flags passed to the extensions.
inline constexpr int32_t VEMO_QUEUE_FLAG_TRACK_ENDED = 1; // the current track played to its end
inline constexpr int32_t VEMO_QUEUE_FLAG_USER = 2;        // the user's next/previous command

struct IVEMOServicePlaybackQueue : IVEMOUnknown {
    // A new queue item naming what would play after the current track: the extensions are
    // asked first, in registration order, then the host's own rules (the tracks the user
    // queued, then the playlist's order). Nothing is consumed until the item is played.
    // VEMO_E_FAIL when nothing would play.
    virtual HRESULT VEMO_STDCALL GetNextItem(IVEMOPropertyList** queueItem) = 0;
};

// Registered with IVEMOCore::RegisterExtension(IID_IVEMOServicePlaybackQueue, ...).
struct IVEMOExtensionPlaybackQueue : IVEMOUnknown {
    // Fill `queueItem` (owner, track, position) and answer true to decide the next track;
    // true with no track stops playback. `current` may be null.
    virtual bool VEMO_STDCALL GetNext(IVEMOPlaylistItem* current, int32_t flags,
                                      IVEMOPropertyList* queueItem) = 0;
    // The same for the user's previous command; true with no track leaves playback alone.
    virtual bool VEMO_STDCALL GetPrevious(IVEMOPlaylistItem* current, int32_t flags,
                                          IVEMOPropertyList* queueItem) = 0;
    // Every track the player starts, whoever chose it, with the queue item it came from
    // (a fresh one naming the track for choices made outside the queue).
    virtual void VEMO_STDCALL OnSelect(IVEMOPlaylistItem* track, IVEMOPropertyList* queueItem) = 0;
};

VEMO_DEFINE_IID(IVEMOServicePlayer, 0xda205652, 0x792b, 0x4692, 0x92, 0xb1, 0x6e, 0x3d, 0x82, 0x0f,
                0x76, 0xdd);
VEMO_DEFINE_IID(IVEMOServicePlayer2, 0xa454ba83, 0x80b5, 0x49ae, 0x8d, 0xf1, 0x54, 0xba, 0x65, 0x61,
                0x27, 0x13);
VEMO_DEFINE_IID(IVEMOServicePlaybackQueue, 0xaa6091fd, 0xe9a0, 0x4847, 0x8a, 0xbc, 0x3b, 0x92, 0xde,
                0x01, 0x09, 0xca);
VEMO_DEFINE_IID(IVEMOExtensionPlaybackQueue, 0x5d4d6f73, 0x01c7, 0x46a2, 0x82, 0xdf, 0x1c, 0x8d,
                0x12, 0xfb, 0x3b, 0x6f);
