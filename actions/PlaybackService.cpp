// The playback service's process-wide state, its play requests and the playback-queue
// extension.
#include "actions/PlaybackService.h"

#include "actions/HostPlaylists.h"
#include "actions/ModuleState_p.h"
#include "actions/PlaybackActions.h"
#include "core/SchedulerTask.h"
#include "host/ApiWrappers.h"
#include "runtime/base/CriticalSection.h"

#include <mutex>
#include <optional>

namespace {

// Keeps at most one scheduled playback going and feeds its tracks to the host. A play request
// activates a queue through SetActiveQueue, which registers the extension with it; the host then
// asks GetNext for a track and reports its choice to OnSelect, which removes the pair and calls
// Finish when none is left. Finish drops the queue and tells the owner's task. The queue, its
// serial and the extension change under one lock, while the separate track-event gate decides
// whether track events and foreign selections count.
struct TrackEventGate {
    int32_t ignoreCount = 0;
    bool inTrackFinished = false;
};

// The lock must be re-entrant: PlayQueue holds it while the host calls back into GetNext, which
// takes it again on the same thread.
struct PlaybackState {
    TBRXCriticalSection lock;
    std::unique_ptr<TSchedulerPlaybackQueue> active;
    // Counts activations, so a request can tell whether the queue it activated is still the
    // active one after the host has called back into the extension.
    uint64_t serial = 0;
    TComPtr<IVEMOExtensionPlaybackQueue> extension;
};

TrackEventGate g_gate;
TModuleState<PlaybackState> g_playback;

using TLock = std::lock_guard<TBRXCriticalSection>;

} // namespace

HRESULT TSchedulerPlaybackService::QueryObjectInterface(const GUID& iid, void** object) {
    // Both identifiers get the same interface pointer, so the object shows the host one identity.
    if (iid == IID_IVEMOUnknown || iid == IID_IVEMOExtensionPlaybackQueue)
        return AnswerInterface<IVEMOExtensionPlaybackQueue>(this, object);
    return TInterfacedObjectEx::QueryObjectInterface(iid, object);
}

// --- the active queue -----------------------------------------------------------------------

HRESULT TSchedulerPlaybackService::SetActiveQueue(std::unique_ptr<TSchedulerPlaybackQueue> queue,
                                                  TEnd end) {
    // The old queue is moved aside, not freed, because its owner is still needed at the end. What
    // `end` decides is who hears of it: with Released this method tells the old owner's task, with
    // Finished the caller does, with Cancelled nobody.
    std::unique_ptr<TSchedulerPlaybackQueue> old =
        std::exchange(g_playback->active, std::move(queue));
    HRESULT result = VEMO_S_OK;
    if (g_playback->active) {
        // Only a real activation counts; clearing the queue leaves the serial as it is.
        ++g_playback->serial;
        // Replacing one queue by another keeps the existing registration, so the extension is
        // registered only when a run starts from idle.
        if (!g_playback->extension) {
            TComPtr<TSchedulerPlaybackService> instance;
            instance.Attach(TInterfacedObjectEx::Create<TSchedulerPlaybackService>());
            result = TVEMOAPIWrappers::GetCore()->RegisterExtension(
                IID_IVEMOServicePlaybackQueue,
                static_cast<IVEMOExtensionPlaybackQueue*>(instance.Get()));
            // Without the extension the host could never ask for the queue's tracks, so a failed
            // registration drops the new queue too and its code goes back to the caller.
            if (VEMOSucceeded(result))
                g_playback->extension.Reset(instance.Get());
            else
                g_playback->active.reset();
        }
    }
    if (!g_playback->active && g_playback->extension) {
        // The member is emptied before the host is called, so a call coming back during
        // unregistration already finds the service idle.
        TComPtr<IVEMOExtensionPlaybackQueue> extension = std::move(g_playback->extension);
        if (TVEMOAPIWrappers::IsInitialized())
            TVEMOAPIWrappers::GetCore()->UnregisterExtension(extension.Get());
    }
    // The old owner hears of the end last, when the service's state is settled again; not
    // once the host has let the plug-in go (module unload), when no run goes on anyway.
    if (old && end == TEnd::Released && old->Owner() && TVEMOAPIWrappers::IsInitialized() &&
        !(g_playback->active && g_playback->active->Owner() == old->Owner())) {
        // The task is reached through the old queue, so it is read before that queue is freed. An
        // owner that has just replaced its own queue is not told, because its run goes on.
        TSchedulerTask* task = old->Owner()->Task();
        old.reset();
        task->ActionsFinished();
    }
    return result;
}

void TSchedulerPlaybackService::Finish() {
    if (!g_playback->active)
        return;
    // Read now, since SetActiveQueue frees the queue that knows its owner.
    TSchedulerStartPlaybackAction* owner = g_playback->active->Owner();
    SetActiveQueue(nullptr, TEnd::Finished);
    if (!owner)
        return;
    // The playlist moves on past what was played; a file leaves the playlist alone.
    if (owner->FileName().empty())
        if (TComPtr<IVEMOPlaylist> playlist = FindPlaylist(owner->Puid())) {
            const int32_t count = playlist->GetItemCount();
            if (count > 0) {
                // The remainder is taken twice so that negative indexes also land in range. With 5
                // tracks, index 4 gives 5 and then 0; index -1 gives 0; index -3 gives -2, then 3.
                // The 64-bit sum keeps the largest index from overflowing.
                const int64_t next =
                    static_cast<int64_t>(PlaylistCurrentIndex(playlist.Get(), 0)) + 1;
                SetPlaylistCurrentIndex(playlist.Get(),
                                        static_cast<int32_t>((next % count + count) % count));
            }
        }
    owner->Task()->ActionsFinished();
}

// During a play call the host may call back and another queue may become active. If the request
// activated serial 7 and 8 is active when it fails, queue 8 stays. The task is not told, as the
// failure code already reaches the caller.
void TSchedulerPlaybackService::DiscardIfActive(uint64_t serial) {
    if (g_playback->active && g_playback->serial == serial)
        SetActiveQueue(nullptr, TEnd::Cancelled);
}

const TSchedulerPlaybackQueue* TSchedulerPlaybackService::ActiveQueue() {
    return g_playback->active.get();
}

bool TSchedulerPlaybackService::IsExtensionRegistered() {
    return static_cast<bool>(g_playback->extension);
}

bool TSchedulerPlaybackService::IsActiveOwner(const TSchedulerStartPlaybackAction* action) {
    return g_playback->active && action && g_playback->active->Owner() == action;
}

void TSchedulerPlaybackService::CancelOwner(const TSchedulerStartPlaybackAction* action) {
    // Actions that own nothing leave without taking the lock. The test is repeated under the lock
    // because the queue may have changed during the wait.
    if (!IsActiveOwner(action))
        return;
    TLock lock(g_playback->lock);
    if (IsActiveOwner(action))
        SetActiveQueue(nullptr, TEnd::Cancelled);
}

void TSchedulerPlaybackService::ReleasePlayback() {
    TLock lock(g_playback->lock);
    // Released lets the owner's task finish, but unlike Finish it does not move the playlist's
    // index on.
    SetActiveQueue(nullptr, TEnd::Released);
}

void TSchedulerPlaybackService::CheckStopped(int32_t state) {
    // A queue that still holds pairs survives a stop; only a stopped player together with an empty
    // queue ends the run.
    if (!g_playback->active || state != VEMO_PLAYER_STATE_STOPPED)
        return;
    TLock lock(g_playback->lock);
    // An empty queue that does not stop at its end is a file played with nothing to return
    // to: once the player has stopped after it, nothing will ever select from the queue.
    if (g_playback->active && g_playback->active->IsEmpty())
        Finish();
}

// --- play requests --------------------------------------------------------------------------

TComPtr<IVEMOPlaylist> TSchedulerPlaybackService::FindPlaylist(std::string_view id) {
    TComPtr<IVEMOPlaylist> playlist;
    TComPtr<IVEMOServicePlaylistManager> playlists;
    // An empty identifier, as left by a queue that remembered no playlist, finds nothing and the
    // host is not asked.
    if (id.empty() || !QueryService(playlists))
        return playlist;
    TComPtr<IVEMOString> hostId = MakeString(id);
    if (VEMOFailed(playlists->GetLoadedPlaylistByID(hostId.Get(), playlist.Put())))
        playlist = nullptr;
    return playlist;
}

HRESULT TSchedulerPlaybackService::PlayFile(std::string_view fileName,
                                            std::unique_ptr<TSchedulerPlaybackQueue> queue,
                                            float position) {
    TLock lock(g_playback->lock);
    // The player is looked up before the queue is activated, so a host without this service leaves
    // a running playback untouched.
    TComPtr<IVEMOServicePlayer2> player2;
    if (!QueryService(player2))
        return VEMO_E_NOTIMPL;
    TComPtr<IVEMOString> hostFileName = MakeString(fileName);
    HRESULT result = SetActiveQueue(std::move(queue), TEnd::Released);
    if (VEMOFailed(result))
        return result;
    // Taken after the activation and before the host is called, so it names this request's queue
    // in DiscardIfActive.
    const uint64_t serial = g_playback->serial;
    result = player2->PlayFile(hostFileName.Get(), position, VEMO_PLAYFILE_FLAG_SEPARATE);
    if (VEMOFailed(result))
        DiscardIfActive(serial);
    return result;
}

HRESULT TSchedulerPlaybackService::PlayQueue(std::unique_ptr<TSchedulerPlaybackQueue> queue) {
    // An empty queue is refused before anything changes, so the previous run goes on.
    if (!queue || queue->IsEmpty())
        return VEMO_E_INVALIDARG;
    TLock lock(g_playback->lock);
    TComPtr<IVEMOServicePlayer> player;
    if (!QueryService(player))
        return VEMO_E_NOTIMPL;
    HRESULT result = SetActiveQueue(std::move(queue), TEnd::Released);
    if (VEMOFailed(result))
        return result;
    const uint64_t serial = g_playback->serial;
    // This code stands when the host offers no playback-queue service.
    result = VEMO_E_NOTIMPL;
    if (TComPtr<IVEMOServicePlaybackQueue> hostQueue; QueryService(hostQueue)) {
        // The host asks the extension, so the item comes from the queue just activated.
        TComPtr<IVEMOPropertyList> item;
        // A call that succeeds without delivering an item counts as a failure too.
        if (VEMOFailed(hostQueue->GetNextItem(item.Put())) || !item)
            result = VEMO_E_UNEXPECTED;
        else
            result = player->Play(item.Get());
    }
    if (VEMOFailed(result))
        DiscardIfActive(serial);
    return result;
}

HRESULT TSchedulerPlaybackService::PlayItem(IVEMOPlaylistItem* track) {
    TLock lock(g_playback->lock);
    // Ends the previous run first, or the extension would go on offering that queue's tracks after
    // this one. No new queue is activated, so the calling action does not count as running
    // afterwards.
    SetActiveQueue(nullptr, TEnd::Released);
    TComPtr<IVEMOServicePlayer2> player2;
    if (!QueryService(player2))
        return VEMO_E_NOTIMPL;
    return player2->PlayItem(track);
}

HRESULT TSchedulerPlaybackService::PlayPlaylist(IVEMOPlaylist* playlist) {
    TLock lock(g_playback->lock);
    SetActiveQueue(nullptr, TEnd::Released);
    TComPtr<IVEMOServicePlayer2> player2;
    if (!QueryService(player2))
        return VEMO_E_NOTIMPL;
    return player2->PlayPlaylist(playlist);
}

// --- the extension --------------------------------------------------------------------------

void TSchedulerPlaybackService::FillItem(IVEMOPlaylistItem* track, IVEMOPropertyList* queueItem,
                                         const float* position) {
    // Needs an active queue, which callers have checked. The token written here is what OnSelect
    // later looks for; a null track stands for stopping, and a null position leaves that property
    // unset.
    queueItem->SetValueAsObject(VEMO_QUEUEITEM_PROPID_OWNER, g_playback->active->OwnerToken());
    queueItem->SetValueAsObject(VEMO_QUEUEITEM_PROPID_TRACK, track);
    if (position)
        queueItem->SetValueAsFloat(VEMO_QUEUEITEM_PROPID_POSITION, *position);
}

bool TSchedulerPlaybackService::GetNext(IVEMOPlaylistItem*, int32_t, IVEMOPropertyList* queueItem) {
    if (!g_playback->active || !queueItem)
        return false;
    try {
        TLock lock(g_playback->lock);
        // The first valid pair is offered but stays in the queue until OnSelect reports it, so
        // asking twice gives the same track. With an invalid A before a valid B, A is dropped and
        // B is offered. The active queue is tested on each turn because Finish below clears it,
        // and the finished task may start another.
        while (g_playback->active && !g_playback->active->IsEmpty()) {
            const TSchedulerPlaybackPair& first = *g_playback->active->Peek();
            // A track may have become unreadable since the queue was built, so it is checked only
            // now.
            if (IsTrackValid(first.track.Get())) {
                FillItem(first.track.Get(), queueItem, &first.position);
                return true;
            }
            if (g_playback->active->PopFront() > 0)
                continue;
            // Nothing valid is left: go on with the remembered track's playlist.
            if (TComPtr<IVEMOPlaylist> playlist = FindPlaylist(g_playback->active->PlaylistId()))
                if (TComPtr<IVEMOPlaylistItem> track = PlaylistTrack(
                        playlist.Get(), std::max(0, PlaylistCurrentIndex(playlist.Get(), 0)))) {
                    // The queue is empty by now but still active; when the host selects this item,
                    // OnSelect finds 0 pairs left and finishes the run.
                    FillItem(track.Get(), queueItem, nullptr);
                    return true;
                }
            Finish();
        }
        if (g_playback->active && g_playback->active->StopAtEnd()) {
            // An item with the owner token but no track; its selection ends the run in OnSelect.
            FillItem(nullptr, queueItem, nullptr);
            return true;
        }
        return false;
    } catch (...) {
        // Exceptions are stopped here so that they do not pass into the host that made the call.
        ReportUnhandledException("the playback queue extension (next track)");
        return false;
    }
}

bool TSchedulerPlaybackService::GetPrevious(IVEMOPlaylistItem*, int32_t,
                                            IVEMOPropertyList* queueItem) {
    try {
        TLock lock(g_playback->lock);
        // The item is cleared and nothing is put in, so during a run the answer is true without a
        // previous track.
        if (queueItem)
            queueItem->Reset();
        return static_cast<bool>(g_playback->active);
    } catch (...) {
        ReportUnhandledException("the playback queue extension (previous track)");
        return false;
    }
}

void TSchedulerPlaybackService::OnSelect(IVEMOPlaylistItem* track, IVEMOPropertyList* queueItem) {
    try {
        TLock lock(g_playback->lock);
        if (!g_playback->active)
            return;
        const TComPtr<IVEMOUnknown> owner =
            PropListGetObject(queueItem, VEMO_QUEUEITEM_PROPID_OWNER);
        // With three pairs, selections leave 2, 1 and 0, so the run finishes when the last track
        // is selected, not when it ends. A selection without the token ends the run only while the
        // gate is down; the start action raises the gate so that its own switch is not taken for
        // the user's choice.
        if (SameHostObject(owner.Get(), g_playback->active->OwnerToken())) {
            if (g_playback->active->RemoveIfFirst(track) == 0)
                Finish();
        } else if (g_gate.ignoreCount == 0) {
            Finish(); // the user chose a track of their own
        }
    } catch (...) {
        ReportUnhandledException("the playback queue extension (selection)");
    }
}

// --- the track-event gate -------------------------------------------------------------------

void TSchedulerPlaybackService::SuppressTrackEvents() {
    // A count rather than a flag, so that overlapping requests each hold the gate until their own
    // release.
    ++g_gate.ignoreCount;
}

void TSchedulerPlaybackService::ReleaseTrackEvents() {
    // Stops at 0, since a negative count would swallow the next SuppressTrackEvents.
    if (g_gate.ignoreCount > 0)
        --g_gate.ignoreCount;
}

void TSchedulerPlaybackService::RunUnlessSuppressed(const std::function<void()>& procedure) {
    // A suppressed event is dropped, not kept for later, and the count stays as it is.
    if (g_gate.ignoreCount > 0)
        return;
    // Restores the earlier value even when the procedure throws, and a nested call does not clear
    // the flag for the outer one. While it is set, RememberCurrent takes the upcoming track
    // instead of the one that is over.
    struct Flag {
        bool previous;
        Flag() : previous(g_gate.inTrackFinished) { g_gate.inTrackFinished = true; }
        ~Flag() { g_gate.inTrackFinished = previous; }
    } flag;
    procedure();
}

bool TSchedulerPlaybackService::IsInTrackFinished() {
    return g_gate.inTrackFinished;
}

int32_t TSchedulerPlaybackService::TrackEventIgnoreCount() {
    return g_gate.ignoreCount;
}
