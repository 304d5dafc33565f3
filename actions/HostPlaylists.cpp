// Reading the host's playlists and tracks.
#include "actions/HostPlaylists.h"

#include "host/ApiWrappers.h"

// Wraps host queries so that callers get a plain value, an empty pointer or their own default
// instead of an error code. Nothing is cached between calls, so a result is only as current as the
// call that fetched it.
bool SameHostObject(IVEMOUnknown* a, IVEMOUnknown* b) {
    if (!a || !b)
        return false;
    if (a == b)
        return true;
    // One object may hand out different pointers for different interfaces, so unequal pointers are
    // compared again by their IVEMOUnknown identity.
    TComPtr<IVEMOUnknown> identityA, identityB;
    identityA.QueryFrom(a);
    identityB.QueryFrom(b);
    // Two failed queries would both be null and compare equal, hence the test of identityA.
    return identityA && identityA == identityB;
}

bool IsTrackValid(IVEMOPlaylistItem* track) {
    if (!track)
        return false;
    TComPtr<IVEMOString> fileName;
    return VEMOSucceeded(track->GetValueAsObject(VEMO_PLAYLISTITEM_PROPID_FILENAME, IID_IVEMOString,
                                                 fileName.PutVoid())) &&
           fileName;
}

int32_t PlaylistCurrentIndex(IVEMOPlaylist* playlist, int32_t def) {
    TComPtr<IVEMOPropertyList> properties;
    if (!playlist || VEMOFailed(properties.QueryFrom(playlist)))
        return def;
    // The host's value is passed on unclamped, so callers deal with a negative index themselves.
    return PropListGetInt(properties.Get(), VEMO_PLAYLIST_PROPID_PLAYING_INDEX, def);
}

bool SetPlaylistCurrentIndex(IVEMOPlaylist* playlist, int32_t index) {
    TComPtr<IVEMOPropertyList> properties;
    if (!playlist || VEMOFailed(properties.QueryFrom(playlist)))
        return false;
    return VEMOSucceeded(properties->SetValueAsInt32(VEMO_PLAYLIST_PROPID_PLAYING_INDEX, index));
}

TComPtr<IVEMOPlaylistItem> PlaylistTrack(IVEMOPlaylist* playlist, int32_t index) {
    TComPtr<IVEMOPlaylistItem> track;
    if (playlist && VEMOFailed(playlist->GetItem(index, IID_IVEMOPlaylistItem, track.PutVoid())))
        track = nullptr;
    return track;
}

std::string PlaylistIdOfTrack(IVEMOPlaylistItem* track) {
    TComPtr<IVEMOPropertyList> playlist;
    if (!track || VEMOFailed(track->GetValueAsObject(VEMO_PLAYLISTITEM_PROPID_PLAYLIST,
                                                     IID_IVEMOPropertyList, playlist.PutVoid())))
        return {};
    return PropListGetString(playlist.Get(), VEMO_PLAYLIST_PROPID_ID);
}
