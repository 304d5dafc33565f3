// Reading the host's playlists and tracks: the small helpers the playback queue, the
// playback service and the playback actions share.
#pragma once

#include "host/api/ComPtr.h"
#include "host/api/apiPlaylists.h"

#include <cstdint>
#include <string>

// Whether `a` and `b` are the same host object (the same IVEMOUnknown identity); false when
// either is null.
bool SameHostObject(IVEMOUnknown* a, IVEMOUnknown* b);

// A track is still valid while its file name (property 3) can be read; false for null.
bool IsTrackValid(IVEMOPlaylistItem* track);

// The playlist's current index (property 52), or `def` when it cannot be read.
int32_t PlaylistCurrentIndex(IVEMOPlaylist* playlist, int32_t def);
// Writes property 52; false when the playlist is null or the host refuses.
bool SetPlaylistCurrentIndex(IVEMOPlaylist* playlist, int32_t index);

// The track at `index`, or empty when the playlist is null or refuses the index.
TComPtr<IVEMOPlaylistItem> PlaylistTrack(IVEMOPlaylist* playlist, int32_t index);

// The identifier (property 4) of the playlist holding `track` (its property 8); empty when
// either cannot be read.
std::string PlaylistIdOfTrack(IVEMOPlaylistItem* track);
