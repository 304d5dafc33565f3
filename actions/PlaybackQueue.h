// TSchedulerPlaybackQueue: the (track, start position) pairs of one scheduled playback.
#pragma once

#include "host/api/ComPtr.h"
#include "host/api/apiPlaylists.h"

#include <cstddef>
#include <deque>
#include <string>

class TSchedulerStartPlaybackAction;

// One entry of the queue. A start position of -1 means from the beginning; other values are
// where the track was interrupted, in seconds.
struct TSchedulerPlaybackPair {
    TComPtr<IVEMOPlaylistItem> track;
    float position = -1.0f;
};

// Built by the start-playback action and, once handed to the playback service, served to the
// host through the playback-queue extension. Pairs leave it only from the front.
//
// The owner is the action that built the queue (not owned; the action drops the service's
// active queue before it goes). The host sees the owner as the owner token: a small host
// object of the queue's own that the extension writes into queue items and recognises when
// the host reports a selection. The token holds nothing, so queue items the host keeps longer
// than the queue or the action lives stay harmless.
class TSchedulerPlaybackQueue {
public:
    // `owner` may be null only in tests that play no owner's part.
    explicit TSchedulerPlaybackQueue(TSchedulerStartPlaybackAction* owner);
    TSchedulerPlaybackQueue(const TSchedulerPlaybackQueue&) = delete;
    TSchedulerPlaybackQueue& operator=(const TSchedulerPlaybackQueue&) = delete;

    TSchedulerStartPlaybackAction* Owner() const { return owner_; }
    IVEMOUnknown* OwnerToken() const { return token_.Get(); }

    // Appends the pair; a null track is ignored.
    void Add(TComPtr<IVEMOPlaylistItem> track, float position);
    bool IsEmpty() const { return pairs_.empty(); }
    size_t Count() const { return pairs_.size(); }
    // The first pair, or null when the queue is empty.
    const TSchedulerPlaybackPair* Peek() const;
    // Removes the first pair when there is one; answers the number of pairs left.
    size_t PopFront();
    // Removes the first pair when its track is the same host object as `track`; answers the
    // number of pairs left.
    size_t RemoveIfFirst(IVEMOPlaylistItem* track);

    // Appends at most one pair: the track the player is playing now at its position (from
    // the beginning when the position cannot be read); while a track-finished event is being
    // processed, the track that would play next; otherwise the current track of the active
    // playlist. Nothing when the host can tell none of these. An appended pair also sets
    // PlaylistId to the identifier of the playlist holding its track (empty when it has none).
    void RememberCurrent();

    // The playlist of the track RememberCurrent added last; empty when none.
    const std::string& PlaylistId() const { return playlistId_; }
    // When set, the player is made to stop once the queue is used up.
    bool StopAtEnd() const { return stopAtEnd_; }
    void SetStopAtEnd(bool value) { stopAtEnd_ = value; }

    const std::deque<TSchedulerPlaybackPair>& Pairs() const { return pairs_; }

private:
    void Remember(TComPtr<IVEMOPlaylistItem> track, float position);

    TSchedulerStartPlaybackAction* owner_;
    TComPtr<IVEMOUnknown> token_;
    std::deque<TSchedulerPlaybackPair> pairs_;
    std::string playlistId_;
    bool stopAtEnd_ = false;
};
