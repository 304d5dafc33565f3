// TSchedulerPlaybackService: the process-wide owner of scheduled playback, the host's
// playback-queue extension that serves it, and the track-event gate.
#pragma once

#include "actions/PlaybackQueue.h"
#include "host/InterfacedObject.h"
#include "host/api/ComPtr.h"
#include "host/api/apiPlayer.h"
#include "host/api/apiPlaylists.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

class TSchedulerStartPlaybackAction;

// At most one queue is active for the whole process. While one is, an instance of this class
// is registered with the host as an extension of its playback queue: the host asks it which
// track comes next and tells it which track was chosen. Instances hold no state; everything
// lives in class-level state guarded by one re-entrant lock, because the host calls the
// extension from inside the service's own requests (PlayQueue asks the host for its next item,
// which asks GetNext).
//
// How a scheduled playback ends:
// - Finish (the queue is used up, the user picked another track, or the player stopped at the
//   end of a file played without return): the chosen playlist's current index moves on and the
//   owner's task hears ActionsFinished.
// - CancelOwner (the owner's task cancels its own run): nothing more is told.
// - Released (ReleasePlayback, or another play request taking the player over): while the
//   host is held, the owner's task hears ActionsFinished, so that its run ends instead of
//   being found unfinished or missed on the next tick; the playlist's index stays.
// - A play request the host refuses leaves no active queue; the caller's run ends by itself.
class TSchedulerPlaybackService final : public TInterfacedObjectEx,
                                        public IVEMOExtensionPlaybackQueue {
public:
    VEMO_INTERFACED_OBJECT

    // --- IVEMOExtensionPlaybackQueue --------------------------------------------------------
    // No exception leaves these: one is reported on standard error and the answer is false.

    // Fills `queueItem` from the active queue: the first pair whose track is still valid
    // (invalid ones are dropped; the pair itself stays until OnSelect confirms it), else the
    // current track of the remembered track's playlist, else no track when the queue stops at
    // its end. False when no queue is active or it has nothing to offer (which finishes it).
    bool VEMO_STDCALL GetNext(IVEMOPlaylistItem* current, int32_t flags,
                              IVEMOPropertyList* queueItem) override;
    // Clears `queueItem`; true while a queue is active, so the host plays no previous track.
    bool VEMO_STDCALL GetPrevious(IVEMOPlaylistItem* current, int32_t flags,
                                  IVEMOPropertyList* queueItem) override;
    // A selection from the active queue removes its pair (the last one finishes the queue); a
    // selection from elsewhere finishes the queue unless the plug-in's own request caused it
    // (the track-event gate is raised).
    void VEMO_STDCALL OnSelect(IVEMOPlaylistItem* track, IVEMOPropertyList* queueItem) override;

    // --- class-level operations -------------------------------------------------------------

    // The loaded playlist with identifier `id`; empty for an empty id, without a playlist
    // manager, or when none has it.
    static TComPtr<IVEMOPlaylist> FindPlaylist(std::string_view id);
    // Makes `queue` the active one and plays `fileName` from `position` seconds on its own
    // (play flags 4). Answers the host's code; VEMO_E_NOTIMPL without the second player
    // interface, or the host's code when it refuses the extension; on any failure the queue is
    // discarded.
    static HRESULT PlayFile(std::string_view fileName,
                            std::unique_ptr<TSchedulerPlaybackQueue> queue, float position);
    // Makes `queue` the active one and plays the host's next queue item, which the extension
    // fills from it. VEMO_E_INVALIDARG for an empty queue, VEMO_E_NOTIMPL without the player or
    // the playback-queue service, VEMO_E_UNEXPECTED when the service yields no item, else the
    // player's code; on any failure the queue is discarded.
    static HRESULT PlayQueue(std::unique_ptr<TSchedulerPlaybackQueue> queue);
    // Release any active queue, then play the track or playlist through the second player
    // interface; VEMO_E_NOTIMPL when it is missing.
    static HRESULT PlayItem(IVEMOPlaylistItem* track);
    static HRESULT PlayPlaylist(IVEMOPlaylist* playlist);

    // Whether a queue is active and `action` owns it.
    static bool IsActiveOwner(const TSchedulerStartPlaybackAction* action);
    // Drops the active queue when `action` owns it; nothing is told.
    static void CancelOwner(const TSchedulerStartPlaybackAction* action);
    // Drops the active queue and withdraws the extension (host message 18, plug-in shut-down
    // and module unload); the owner's run ends (see above). Nothing when no queue is active.
    static void ReleasePlayback();
    // Host message 0x2006 with the player's new state: a player that stopped (0) while the
    // active queue is used up finishes it. (Only a played file leaves an active queue empty:
    // one that stops at its end, or one with nothing to return to.)
    static void CheckStopped(int32_t state);
    // The active queue, or null; for inspection.
    static const TSchedulerPlaybackQueue* ActiveQueue();
    // Whether an extension is registered with the host now.
    static bool IsExtensionRegistered();

    // --- the track-event gate ---------------------------------------------------------------
    // Keeps the track switches the plug-in causes itself from counting as finished tracks.
    // Plain values on the user-interface thread; the service's lock does not cover them.

    // Ignore count + 1.
    static void SuppressTrackEvents();
    // Ignore count - 1, never below 0.
    static void ReleaseTrackEvents();
    // Runs `procedure` with the in-progress flag set (cleared again also when it throws)
    // when the ignore count is 0; drops it otherwise.
    static void RunUnlessSuppressed(const std::function<void()>& procedure);
    // True only while a track-finished event is being processed.
    static bool IsInTrackFinished();
    static int32_t TrackEventIgnoreCount();

protected:
    HRESULT QueryObjectInterface(const GUID& iid, void** object) override;

private:
    friend class TInterfacedObjectEx;
    TSchedulerPlaybackService() = default;

    enum class TEnd : uint8_t { Finished, Cancelled, Released };
    // With the lock held: frees the active queue (telling its owner as `end` says), makes
    // `queue` active and registers or withdraws the extension to match. A refused
    // registration leaves no active queue and answers the host's code.
    static HRESULT SetActiveQueue(std::unique_ptr<TSchedulerPlaybackQueue> queue, TEnd end);
    // Ends the active queue normally.
    static void Finish();
    // Drops the active queue if it is still the one activated as `serial`.
    static void DiscardIfActive(uint64_t serial);
    // Fills a queue item naming `track` (none: the host plays nothing) for the active queue.
    static void FillItem(IVEMOPlaylistItem* track, IVEMOPropertyList* queueItem,
                         const float* position);
};
