// Playlists, their tracks and the playlist manager service.
#pragma once

#include "apiObjects.h"
#include "apiTypes.h"

// Properties of a playlist (its IVEMOPropertyList, answered by QueryInterface).
inline constexpr int32_t VEMO_PLAYLIST_PROPID_NAME = 1; // IVEMOString, read-only
inline constexpr int32_t VEMO_PLAYLIST_PROPID_ID = 4;   // IVEMOString, read-only
// int32: the index of the current track, -1 in an empty playlist; writing an index outside
// 0 .. count-1 answers VEMO_E_INVALIDARG.
inline constexpr int32_t VEMO_PLAYLIST_PROPID_PLAYING_INDEX = 52;

// Properties of a track. Once a track is removed from its playlist it answers neither its
// file name nor its playlist: reading VEMO_PLAYLISTITEM_PROPID_FILENAME is the test whether a
// track is still valid. A file played outside any playlist stays valid and has no playlist.
inline constexpr int32_t VEMO_PLAYLISTITEM_PROPID_TITLE = 2;    // IVEMOString
inline constexpr int32_t VEMO_PLAYLISTITEM_PROPID_FILENAME = 3; // IVEMOString
inline constexpr int32_t VEMO_PLAYLISTITEM_PROPID_DURATION = 5; // double seconds, 0 unknown
inline constexpr int32_t VEMO_PLAYLISTITEM_PROPID_PLAYLIST = 8; // IVEMOPlaylist

// A track is nothing but its properties, all read-only.
struct IVEMOPlaylistItem : IVEMOPropertyList {};

struct IVEMOPlaylist : IVEMOUnknown {
    // The track at `index` as `iid` (IID_IVEMOPlaylistItem); VEMO_E_INVALIDARG outside
    // 0 .. count-1.
    virtual HRESULT VEMO_STDCALL GetItem(int32_t index, const GUID& iid, void** item) = 0;
    virtual int32_t VEMO_STDCALL GetItemCount() = 0;
};

struct IVEMOServicePlaylistManager : IVEMOUnknown {
    // The playlist the user sees; VEMO_E_FAIL when there is none.
    virtual HRESULT VEMO_STDCALL GetActivePlaylist(IVEMOPlaylist** playlist) = 0;
    // By position in the manager's list; VEMO_E_INVALIDARG outside 0 .. count-1.
    virtual HRESULT VEMO_STDCALL GetLoadedPlaylist(int32_t index, IVEMOPlaylist** playlist) = 0;
    virtual int32_t VEMO_STDCALL GetLoadedPlaylistCount() = 0;
    // By VEMO_PLAYLIST_PROPID_ID (compared exactly); VEMO_E_INVALIDARG when none has it.
    virtual HRESULT VEMO_STDCALL GetLoadedPlaylistByID(IVEMOString* id,
                                                       IVEMOPlaylist** playlist) = 0;
};

VEMO_DEFINE_IID(IVEMOPlaylistItem, 0x2fe106de, 0x42d9, 0x4742, 0x9d, 0xb5, 0xd0, 0xf4, 0x48, 0x12,
                0x10, 0x6f);
VEMO_DEFINE_IID(IVEMOPlaylist, 0x0ae0bf69, 0x97e7, 0x4f31, 0x93, 0xc7, 0x99, 0xe8, 0x2f, 0x45, 0x65,
                0xf7);
VEMO_DEFINE_IID(IVEMOServicePlaylistManager, 0xf0691777, 0x8586, 0x4e23, 0x9f, 0x71, 0x5f, 0xe6,
                0x3e, 0x27, 0xdf, 0x9);
