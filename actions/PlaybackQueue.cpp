// The scheduled playback's queue and its owner token.
#include "actions/PlaybackQueue.h"

#include "actions/HostPlaylists.h"
#include "actions/PlaybackService.h"
#include "host/ApiWrappers.h"
#include "host/InterfacedObject.h"
#include "host/api/apiPlayer.h"

namespace {

// Stands for the queue's owner in the host's queue items; only its identity matters.
class TSchedulerPlaybackOwnerToken final : public TInterfacedObjectEx, public IVEMOUnknown {
public:
    VEMO_INTERFACED_OBJECT

protected:
    HRESULT QueryObjectInterface(const GUID& iid, void** object) override {
        // SameHostObject compares objects by this very interface, so this answer is what lets
        // OnSelect recognise the token.
        if (iid == IID_IVEMOUnknown)
            return AnswerInterface<IVEMOUnknown>(this, object);
        return TInterfacedObjectEx::QueryObjectInterface(iid, object);
    }

private:
    // The constructor is private, so tokens come from Create, which needs this access.
    friend class TInterfacedObjectEx;
    TSchedulerPlaybackOwnerToken() = default;
};

} // namespace

TSchedulerPlaybackQueue::TSchedulerPlaybackQueue(TSchedulerStartPlaybackAction* owner)
    : owner_(owner) {
    // Attach takes over the reference that Create hands out, so the queue holds exactly one of its
    // own.
    token_.Attach(TInterfacedObjectEx::Create<TSchedulerPlaybackOwnerToken>());
}

void TSchedulerPlaybackQueue::Add(TComPtr<IVEMOPlaylistItem> track, float position) {
    if (track)
        pairs_.push_back({std::move(track), position});
}

const TSchedulerPlaybackPair* TSchedulerPlaybackQueue::Peek() const {
    return pairs_.empty() ? nullptr : &pairs_.front();
}

// The count is taken after the removal, so 0 tells the caller that the queue is used up.
size_t TSchedulerPlaybackQueue::PopFront() {
    if (!pairs_.empty())
        pairs_.pop_front();
    return pairs_.size();
}

size_t TSchedulerPlaybackQueue::RemoveIfFirst(IVEMOPlaylistItem* track) {
    // A different track leaves the queue as it is. An already empty queue also answers 0, which
    // OnSelect takes as the end of the run.
    if (!pairs_.empty() && SameHostObject(pairs_.front().track.Get(), track))
        pairs_.pop_front();
    return pairs_.size();
}

void TSchedulerPlaybackQueue::Remember(TComPtr<IVEMOPlaylistItem> track, float position) {
    // The identifier must be read first, because the next line moves the track away.
    playlistId_ = PlaylistIdOfTrack(track.Get());
    Add(std::move(track), position);
}

// Has to run before the queue is handed to the service: once the play request has switched the
// player, the interrupted track can no longer be asked for. The sources are tried in order and the
// first that applies is used.
void TSchedulerPlaybackQueue::RememberCurrent() {
    if (TComPtr<IVEMOServicePlayer2> player2; QueryService(player2)) {
        TComPtr<IVEMOPlaylistItem> playing;
        if (VEMOSucceeded(player2->GetPlayingItem(playing.Put())) && playing) {
            double position = -1.0;
            // Sets the value again in case the failed call changed it; -1 makes the track start
            // from its beginning.
            if (VEMOFailed(player2->GetPosition(&position)))
                position = -1.0;
            Remember(std::move(playing), static_cast<float>(position));
            return;
        }
    }
    if (TSchedulerPlaybackService::IsInTrackFinished()) {
        // The current track is over: what comes back is the track that would have followed.
        if (TComPtr<IVEMOServicePlaybackQueue> queue; QueryService(queue)) {
            TComPtr<IVEMOPropertyList> item;
            TComPtr<IVEMOPlaylistItem> next;
            if (VEMOSucceeded(queue->GetNextItem(item.Put())) && item &&
                VEMOSucceeded(item->GetValueAsObject(VEMO_QUEUEITEM_PROPID_TRACK,
                                                     IID_IVEMOPlaylistItem, next.PutVoid())) &&
                next)
                Remember(std::move(next), -1.0f);
        }
        // Leaves even when no next track was found, so the active playlist's current track is not
        // used as a substitute during a track-finished event.
        return;
    }
    TComPtr<IVEMOServicePlaylistManager> playlists;
    TComPtr<IVEMOPlaylist> active;
    if (QueryService(playlists) && VEMOSucceeded(playlists->GetActivePlaylist(active.Put())) &&
        active)
        if (TComPtr<IVEMOPlaylistItem> track =
                PlaylistTrack(active.Get(), PlaylistCurrentIndex(active.Get(), 0)))
            Remember(std::move(track), -1.0f);
}
