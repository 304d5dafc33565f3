// TVEMOPlayer: the simulated player. It decodes nothing: a track "plays" on the runtime's
// clock for its known length, and the player announces what happens through the host's
// messages exactly as a real one would.
#pragma once

#include "HostLog.h"
#include "HostObjects.h"
#include "MessageDispatcher.h"
#include "PlaybackQueue.h"
#include "Playlists.h"

#include "host/api/apiPlayer.h"
#include "runtime/base/Timer.h"

#include <cstdint>
#include <optional>

// The protocol:
// - Every selection (a track chosen by the queue, the user or a plug-in) goes to the
//   extensions' OnSelect, then, when the player was not playing, VEMO_MSG_EVENT_PLAYER_STATE
//   (2), then VEMO_MSG_EVENT_STREAM_START.
// - At the natural end of a track: VEMO_MSG_EVENT_STREAM_END with the VEMO_MES_* flags, then,
//   unless a request made while that message was handled already decided what plays, the
//   stop-after-track flag stops playback, or the queue is asked for the next track
//   (VEMO_QUEUE_FLAG_TRACK_ENDED); no next track, or an item without one, stops playback.
//   A track of unknown length (0) never ends by itself. While VEMO_MSG_EVENT_STREAM_END is
//   being sent the track is over: length, position and playing item answer as when stopped.
// - A track cut short (stop, next, another selection) is not reported as finished.
// - A state change sends VEMO_MSG_EVENT_PLAYER_STATE with the new state; a volume change sends
//   VEMO_MSG_EVENT_PROPERTY_VALUE with VEMO_MSG_PROPERTY_VOLUME.
// The interface operations log themselves as requests and call the host-side operations
// (Select, DoPause, ...), which the user's actions use directly and which log only their
// effects.
class TVEMOPlayer
    : public TVEMOComService<IVEMOServicePlayer, IVEMOServicePlayer2, IVEMOPropertyList> {
public:
    TVEMOPlayer(const TVEMOHostLog& log, TVEMOMessageDispatcher& dispatcher,
                TVEMOPlaybackQueue& queue, TVEMOPlaylistManager& playlists,
                TVEMOMediaLibrary& library);
    ~TVEMOPlayer() override;

    // IVEMOServicePlayer
    HRESULT VEMO_STDCALL Play(IVEMOPropertyList* queueItem) override;
    HRESULT VEMO_STDCALL GoToNext() override;
    HRESULT VEMO_STDCALL GetDuration(double* seconds) override;
    HRESULT VEMO_STDCALL GetPosition(double* seconds) override;
    HRESULT VEMO_STDCALL GetVolume(float* value) override;
    HRESULT VEMO_STDCALL SetVolume(float value) override;
    int32_t VEMO_STDCALL GetState() override { return state_; }
    HRESULT VEMO_STDCALL Pause() override;
    HRESULT VEMO_STDCALL Resume() override;
    HRESULT VEMO_STDCALL Stop() override;
    HRESULT VEMO_STDCALL StopAfterTrack() override;
    // IVEMOServicePlayer2
    HRESULT VEMO_STDCALL PlayItem(IVEMOPlaylistItem* item) override;
    HRESULT VEMO_STDCALL PlayPlaylist(IVEMOPlaylist* playlist) override;
    HRESULT VEMO_STDCALL GetPlayingItem(IVEMOPlaylistItem** item) override;
    HRESULT VEMO_STDCALL PlayFile(IVEMOString* fileName, float position, int32_t flags) override;
    // IVEMOPropertyList: VEMO_PLAYER_PROPID_STOP_AFTER_TRACK.
    HRESULT VEMO_STDCALL Reset() override;
    HRESULT VEMO_STDCALL GetValueAsInt32(int32_t propertyId, int32_t* value) override;
    HRESULT VEMO_STDCALL GetValueAsObject(int32_t, const GUID&, void** value) override;
    HRESULT VEMO_STDCALL SetValueAsFloat(int32_t, double) override { return VEMO_E_INVALIDARG; }
    HRESULT VEMO_STDCALL SetValueAsInt32(int32_t propertyId, int32_t value) override;
    HRESULT VEMO_STDCALL SetValueAsObject(int32_t, IVEMOUnknown*) override {
        return VEMO_E_INVALIDARG;
    }
    HRESULT VEMO_STDCALL GetValueAsFloat(int32_t propertyId, double* value) override;

    // Plays `track` from `seconds` (negative: from the start). `queueItem` is the item the
    // choice came from; null makes a fresh one naming the track. VEMO_E_INVALIDARG for a
    // removed track.
    HRESULT Select(TVEMOPlaylistItem* track, double seconds,
                   IVEMOPropertyList* queueItem = nullptr);
    // The track of a queue item; none stops playback.
    HRESULT PlayQueueItem(IVEMOPropertyList* queueItem);
    // A playlist from its current track; VEMO_E_INVALIDARG when it is empty.
    HRESULT PlayPlaylistFromCurrent(TVEMOPlaylist* playlist);
    // A file as PlayFile does; VEMO_E_INVALIDARG when the host does not know it.
    HRESULT PlayMediaFile(const std::filesystem::path& fileName, double seconds, int32_t flags);
    // Moves the playing or paused track to `seconds`, kept inside the track (a moment at or
    // past its end ends it at once); VEMO_E_UNEXPECTED when stopped. What plays stays the
    // same: no message is sent.
    HRESULT Seek(double seconds);
    HRESULT Next(int32_t flags);
    HRESULT Previous(int32_t flags);
    void DoPause();
    HRESULT DoResume();
    void DoStop();
    HRESULT DoSetVolume(float value);
    void SetStopAfterTrack(bool on) { stopAfterTrack_ = on; }

    TVEMOPlaylistItem* Current() const { return current_.Get(); }
    double PositionSeconds() const { return static_cast<double>(PositionMs()) / 1000; }
    float Volume() const { return volume_; }
    bool StopAfterTrackSet() const { return stopAfterTrack_; }

private:
    void* FindInterface(const GUID& iid) override;
    // A track is playing or paused, and it is not the one whose end is being reported.
    bool HasCurrentTrack() const;
    int64_t PositionMs() const;
    void SetState(int32_t state);
    // Logs and sends the state the player is in.
    void AnnounceState();
    void ArmEndTimer();
    void OnTrackEnd();
    int32_t EndFlags(TVEMOPlaylistItem* track) const;
    static TComPtr<TVEMOPlaylistItem> OwnItem(IVEMOUnknown* item);

    const TVEMOHostLog& log_;
    TVEMOMessageDispatcher& dispatcher_;
    TVEMOPlaybackQueue& queue_;
    TVEMOPlaylistManager& playlists_;
    TVEMOMediaLibrary& library_;

    TComPtr<TVEMOPlaylistItem> current_;
    bool fromUserQueue_ = false;
    int32_t state_ = VEMO_PLAYER_STATE_STOPPED;
    int64_t positionMs_ = 0;  // where the track stood when it last started or paused
    int64_t startedTick_ = 0; // GetExactTickCount() then, while playing
    float volume_ = 1.0f;
    bool stopAfterTrack_ = false;
    // Counts every change of what plays; a step that sends a message checks it afterwards to
    // see whether a plug-in's request has taken over.
    uint64_t generation_ = 0;
    // The generation whose track's end is being reported, while it is.
    std::optional<uint64_t> endingGeneration_;
    TBRXTimer endTimer_;
};
