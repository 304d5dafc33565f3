// The simulated player.
#include "Player.h"

#include "runtime/base/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Simulates playback with a stored position, a start tick and a one-shot use of the end timer.
// Requests from plug-ins are logged and passed to host-side operations, and every way of starting
// a track from a selection ends in Select. When the timer fires, OnTrackEnd reports the end and
// asks the queue what follows. Messages and extension calls can re-enter the player, so its state
// is set before they go out, and generation_ is compared afterwards to learn whether a nested
// request has taken over.
std::string FormatSeconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// The volume is a fraction: 0.5 becomes "50.0%".
std::string FormatVolume(float volume) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", static_cast<double>(volume) * 100);
    return text;
}

const char* StateName(int32_t state) {
    switch (state) {
    case VEMO_PLAYER_STATE_PAUSED:
        return "paused";
    case VEMO_PLAYER_STATE_PLAYING:
        return "playing";
    default:
        return "stopped";
    }
}

// Rounds to the nearest millisecond, so 2.5 gives 2500. Negative values and NaN fail the
// comparison and give 0, which is how a start position of -1 becomes the beginning of the track.
int64_t SecondsToMs(double seconds) {
    return seconds > 0 ? static_cast<int64_t>(std::llround(seconds * 1000)) : 0;
}

} // namespace

TVEMOPlayer::TVEMOPlayer(const TVEMOHostLog& log, TVEMOMessageDispatcher& dispatcher,
                         TVEMOPlaybackQueue& queue, TVEMOPlaylistManager& playlists,
                         TVEMOMediaLibrary& library)
    : log_(log), dispatcher_(dispatcher), queue_(queue), playlists_(playlists), library_(library) {
    endTimer_.SetOnTimer([this] { OnTrackEnd(); });
    queue_.SetPlayer(this);
}

TVEMOPlayer::~TVEMOPlayer() {
    // The queue keeps a plain pointer to the player, so it must be cleared here; the queue has to
    // outlive the player for this call.
    queue_.SetPlayer(nullptr);
}

void* TVEMOPlayer::FindInterface(const GUID& iid) {
    if (iid == IID_IVEMOPropertyList)
        return static_cast<IVEMOPropertyList*>(this);
    return TVEMOComService::FindInterface(iid);
}

// Asks for the host's own class, so an item implemented by someone else gives null and callers can
// refuse it.
TComPtr<TVEMOPlaylistItem> TVEMOPlayer::OwnItem(IVEMOUnknown* item) {
    TComPtr<TVEMOPlaylistItem> own;
    own.QueryFrom(item);
    return own;
}

bool TVEMOPlayer::HasCurrentTrack() const {
    if (state_ == VEMO_PLAYER_STATE_STOPPED || !current_)
        return false;
    // While its end is being reported the track is over, unless a request made meanwhile has
    // started another one.
    return !endingGeneration_ || *endingGeneration_ != generation_;
}

int64_t TVEMOPlayer::PositionMs() const {
    if (!current_)
        return 0;
    // While playing, the elapsed ticks are added to the stored position: 30000 plus 5000 ticks
    // gives 35000, or 33000 if the track is only that long. When paused, the stored value is
    // already the answer.
    int64_t position = positionMs_;
    if (state_ == VEMO_PLAYER_STATE_PLAYING)
        position += GetExactTickCount() - startedTick_;
    const int64_t length = SecondsToMs(current_->Seconds());
    return length > 0 ? std::min(position, length) : position;
}

void TVEMOPlayer::SetState(int32_t state) {
    if (state == state_)
        return;
    // The state changes before the message goes out, so a handler that calls GetState sees the new
    // one.
    state_ = state;
    AnnounceState();
}

void TVEMOPlayer::AnnounceState() {
    log_.Write(std::string("state ") + StateName(state_));
    dispatcher_.Send(VEMO_MSG_EVENT_PLAYER_STATE, state_);
}

// Must run after state_, current_ and positionMs_ are set, because it reads all three. A track of
// 180 seconds started at 60000 gets an interval of 120000. Any earlier timer is cancelled first,
// and none is set when the player is not playing or the length is unknown.
void TVEMOPlayer::ArmEndTimer() {
    endTimer_.SetEnabled(false);
    const int64_t length = current_ ? SecondsToMs(current_->Seconds()) : 0;
    if (state_ != VEMO_PLAYER_STATE_PLAYING || length <= 0)
        return;
    // A start at or past the end ends at the next millisecond, never inside this call.
    endTimer_.SetInterval(std::max<int64_t>(1, length - positionMs_));
    endTimer_.SetEnabled(true);
}

HRESULT TVEMOPlayer::Select(TVEMOPlaylistItem* track, double seconds,
                            IVEMOPropertyList* queueItem) {
    if (!track || track->IsRemoved())
        return VEMO_E_INVALIDARG;
    // Taken before any outside code runs; the checks below compare against it.
    const uint64_t generation = ++generation_;
    TComPtr<IVEMOPropertyList> item(queueItem);
    if (!item) {
        item.Reset(MakeComObject<TVEMOHostPropertyList>().Get());
        item->SetValueAsObject(VEMO_QUEUEITEM_PROPID_TRACK, static_cast<IVEMOPlaylistItem*>(track));
        item->SetValueAsFloat(VEMO_QUEUEITEM_PROPID_POSITION, seconds < 0 ? -1.0 : seconds);
    }
    current_.Reset(track);
    // Remembered for EndFlags, because by the time the track ends its entry has left the user's
    // queue.
    fromUserQueue_ = queue_.IsOwnItem(item.Get());
    // Keeps the playlist's own mark in step, so that PlayPlaylistFromCurrent later starts from
    // this track.
    if (TVEMOPlaylist* playlist = track->Playlist())
        playlist->SetPlayingIndex(playlist->IndexOf(track));
    positionMs_ = SecondsToMs(seconds);
    startedTick_ = GetExactTickCount();
    const bool wasPlaying = state_ == VEMO_PLAYER_STATE_PLAYING;
    // Set directly, not through SetState, because the state message must wait until the extensions
    // have had OnSelect. The old state is saved first: going from one playing track to another
    // sends no state message.
    state_ = VEMO_PLAYER_STATE_PLAYING;
    ArmEndTimer();

    queue_.NotifySelect(track, item.Get());
    // The nested selection has already sent its own messages; going on would announce this track
    // after the one that replaced it.
    if (generation != generation_)
        return VEMO_S_OK; // an extension started something else meanwhile
    if (!wasPlaying) {
        AnnounceState();
        // A handler of the state message can take over in the same way.
        if (generation != generation_)
            return VEMO_S_OK;
    }
    log_.Write("track started " + track->Describe() +
               (positionMs_ > 0 ? " at " + FormatSeconds(PositionSeconds()) : std::string()));
    dispatcher_.Send(VEMO_MSG_EVENT_STREAM_START);
    return VEMO_S_OK;
}

HRESULT TVEMOPlayer::PlayQueueItem(IVEMOPropertyList* queueItem) {
    if (!queueItem)
        return VEMO_E_INVALIDARG;
    TComPtr<IVEMOPlaylistItem> track =
        PropertyAsObject<IVEMOPlaylistItem>(queueItem, VEMO_QUEUEITEM_PROPID_TRACK);
    // An item without a track is a valid answer that means stop, while a track of a foreign class
    // below is an error that leaves playback as it is.
    if (!track) {
        DoStop();
        return VEMO_S_OK;
    }
    TComPtr<TVEMOPlaylistItem> own = OwnItem(track.Get());
    if (!own)
        return VEMO_E_INVALIDARG;
    return Select(own.Get(), PropertyAsFloat(queueItem, VEMO_QUEUEITEM_PROPID_POSITION, -1),
                  queueItem);
}

HRESULT TVEMOPlayer::PlayPlaylistFromCurrent(TVEMOPlaylist* playlist) {
    if (!playlist || playlist->GetItemCount() == 0)
        return VEMO_E_INVALIDARG;
    playlists_.SetActive(playlist);
    // A negative index means no track is marked as playing, and the playlist then starts at its
    // first track.
    return Select(playlist->Item(std::max(0, playlist->PlayingIndex())), -1);
}

HRESULT TVEMOPlayer::PlayMediaFile(const std::filesystem::path& fileName, double seconds,
                                   int32_t flags) {
    if (fileName.empty())
        return VEMO_E_INVALIDARG;
    // A file the host knows: declared, on a playlist (with the length its playlist gave), or
    // on disk.
    const std::filesystem::path resolved = library_.Resolve(fileName);
    // Declared information wins over a playlist's, and a file found on disk comes last, so a
    // length already given is not replaced by a looked-up one.
    std::optional<TVEMOMediaLibrary::TInfo> info;
    if (const TVEMOMediaLibrary::TInfo* declared = library_.Declared(resolved))
        info = *declared;
    else if (const TVEMOPlaylistItem* track = playlists_.FindTrack(resolved))
        info = TVEMOMediaLibrary::TInfo{track->Seconds(), track->Title()};
    else
        info = library_.Find(resolved);
    if (!info)
        return VEMO_E_INVALIDARG;
    // A new item is made even when the file is already on a playlist; that entry only lends its
    // title and length.
    TComPtr<TVEMOPlaylistItem> track =
        MakeComObject<TVEMOPlaylistItem>(resolved, info->title, info->seconds);
    // Adding comes before Select, which needs the track's playlist to mark the playing index. With
    // the separate flag the track belongs to no playlist, so no playlist track follows it.
    if (!(flags & VEMO_PLAYFILE_FLAG_SEPARATE) && playlists_.Active())
        playlists_.Active()->Add(track);
    return Select(track.Get(), seconds);
}

void TVEMOPlayer::OnTrackEnd() {
    endTimer_.SetEnabled(false);
    // Holds a reference of its own, since a message handler may replace current_ while this track
    // is still needed below.
    const TComPtr<TVEMOPlaylistItem> finished = current_;
    if (!finished || state_ != VEMO_PLAYER_STATE_PLAYING)
        return;
    // The stored position is pinned to the full length, so timer delay does not show in it.
    positionMs_ = SecondsToMs(finished->Seconds());
    startedTick_ = GetExactTickCount();
    // Worked out before the message is sent, because a handler may add to the user's queue or edit
    // the playlist.
    const int32_t flags = EndFlags(finished.Get());
    const uint64_t generation = generation_;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(flags));
    log_.Write("track finished " + finished->Describe() + " flags " + hex);
    endingGeneration_ = generation;
    dispatcher_.Send(VEMO_MSG_EVENT_STREAM_END, flags);
    // Cleared as soon as the message has been handled, so that HasCurrentTrack hides the track
    // only during the report.
    endingGeneration_.reset();
    // A selection, pause, resume or stop made by a handler changes the generation, and its outcome
    // then stands.
    if (generation != generation_)
        return;
    if (stopAfterTrack_) {
        DoStop();
        return;
    }
    TVEMOPlaybackQueue::TChoice next =
        queue_.ChooseNext(finished.Get(), VEMO_QUEUE_FLAG_TRACK_ENDED);
    // Extensions are asked inside ChooseNext and may start or stop playback themselves; their
    // request then wins over the item they returned.
    if (generation != generation_)
        return;
    // A choice that cannot be played, such as a removed track, stops playback instead of leaving a
    // finished track in the playing state.
    if (!next.decided || VEMOFailed(PlayQueueItem(next.item.Get())))
        DoStop();
}

// The third of three playlist tracks, with the user's queue empty, gets both flags. The same track
// played from the user's queue gets only the end of queue, because the playlist did not lead to
// it. Any waiting user track suppresses the end of queue. Without a playlist the index is -1 and
// the track is never the last.
int32_t TVEMOPlayer::EndFlags(TVEMOPlaylistItem* track) const {
    TVEMOPlaylist* playlist = track->Playlist();
    const int32_t index = playlist ? playlist->IndexOf(track) : -1;
    const bool last = playlist && index == playlist->GetItemCount() - 1;
    int32_t flags = 0;
    if (queue_.UserQueueEmpty() && (fromUserQueue_ || !playlist || last))
        flags |= VEMO_MES_END_OF_QUEUE;
    if (last && !fromUserQueue_)
        flags |= VEMO_MES_END_OF_PLAYLIST;
    return flags;
}

HRESULT TVEMOPlayer::Seek(double seconds) {
    if (!HasCurrentTrack() || std::isnan(seconds))
        return VEMO_E_UNEXPECTED;
    // A track of unknown length has no end to keep inside: a bound that its milliseconds hold.
    const double end = current_->Seconds() > 0 ? current_->Seconds() : 1e12;
    // Seeking to 200 in a track of 180 seconds stores 180000; ArmEndTimer then sets one
    // millisecond if the track is playing. The generation stays as it is, so a selection still
    // being announced carries on.
    positionMs_ = SecondsToMs(std::clamp(seconds, 0.0, end));
    startedTick_ = GetExactTickCount();
    log_.Write("seek " + current_->Describe() + " to " + FormatSeconds(PositionSeconds()));
    ArmEndTimer();
    return VEMO_S_OK;
}

HRESULT TVEMOPlayer::Next(int32_t flags) {
    // A stop does not clear current_, so moving on works from the stopped state too.
    if (!current_)
        return VEMO_E_UNEXPECTED;
    TVEMOPlaybackQueue::TChoice next = queue_.ChooseNext(current_.Get(), flags);
    // With nothing to follow, the request fails and the current track plays on, unlike at a
    // natural end, where playback stops.
    if (!next.decided)
        return VEMO_E_FAIL;
    return PlayQueueItem(next.item.Get());
}

HRESULT TVEMOPlayer::Previous(int32_t flags) {
    if (!current_)
        return VEMO_E_UNEXPECTED;
    TVEMOPlaybackQueue::TChoice previous = queue_.ChoosePrevious(current_.Get(), flags);
    if (!previous.decided)
        return VEMO_E_FAIL;
    if (!PropertyAsObject<IVEMOPlaylistItem>(previous.item.Get(), VEMO_QUEUEITEM_PROPID_TRACK))
        return VEMO_S_OK; // an extension took the request and chose nothing
    return PlayQueueItem(previous.item.Get());
}

void TVEMOPlayer::DoPause() {
    if (state_ != VEMO_PLAYER_STATE_PLAYING)
        return;
    ++generation_;
    // Must come before the state changes, because PositionMs adds the elapsed time only while
    // playing.
    positionMs_ = PositionMs();
    endTimer_.SetEnabled(false);
    SetState(VEMO_PLAYER_STATE_PAUSED);
}

HRESULT TVEMOPlayer::DoResume() {
    if (state_ == VEMO_PLAYER_STATE_PLAYING)
        return VEMO_S_OK;
    // Stopping keeps the track but not the position, so resuming is a new selection from the
    // start, with OnSelect and the stream start message.
    if (state_ == VEMO_PLAYER_STATE_STOPPED)
        return current_ ? Select(current_.Get(), -1) : VEMO_E_UNEXPECTED;
    ++generation_;
    // Only the start tick is renewed: positionMs_ was fixed by the pause, and the time spent
    // paused must not count.
    startedTick_ = GetExactTickCount();
    state_ = VEMO_PLAYER_STATE_PLAYING;
    ArmEndTimer();
    AnnounceState();
    return VEMO_S_OK;
}

void TVEMOPlayer::DoStop() {
    // Cleared even when already stopped, so an old request cannot end the next track's run.
    stopAfterTrack_ = false;
    if (state_ == VEMO_PLAYER_STATE_STOPPED)
        return;
    // Tells a Select or OnTrackEnd further up the stack that it must not continue.
    ++generation_;
    endTimer_.SetEnabled(false);
    positionMs_ = 0;
    SetState(VEMO_PLAYER_STATE_STOPPED);
}

HRESULT TVEMOPlayer::DoSetVolume(float value) {
    if (std::isnan(value))
        return VEMO_E_INVALIDARG;
    value = std::clamp(value, 0.0f, 1.0f);
    // Compared after clamping: 1.3 at full volume becomes 1.0, which changes nothing and sends no
    // message.
    if (value == volume_)
        return VEMO_S_OK;
    volume_ = value;
    log_.Write("volume " + FormatVolume(value));
    dispatcher_.Send(VEMO_MSG_EVENT_PROPERTY_VALUE, static_cast<int32_t>(VEMO_MSG_PROPERTY_VOLUME));
    return VEMO_S_OK;
}

HRESULT VEMO_STDCALL TVEMOPlayer::Play(IVEMOPropertyList* queueItem) {
    TComPtr<IVEMOPlaylistItem> track =
        PropertyAsObject<IVEMOPlaylistItem>(queueItem, VEMO_QUEUEITEM_PROPID_TRACK);
    TComPtr<TVEMOPlaylistItem> own = OwnItem(track.Get());
    // Logged before any checks, so refused requests appear too. The track is looked up here only
    // for this line; PlayQueueItem reads the item again.
    log_.Write("request Player.Play " + (own ? own->Describe() : std::string("no track")) + " at " +
               FormatSeconds(PropertyAsFloat(queueItem, VEMO_QUEUEITEM_PROPID_POSITION, -1)));
    return PlayQueueItem(queueItem);
}

HRESULT VEMO_STDCALL TVEMOPlayer::GoToNext() {
    log_.Write("request Player.GoToNext");
    return Next(0);
}

HRESULT VEMO_STDCALL TVEMOPlayer::GetDuration(double* seconds) {
    if (!seconds)
        return VEMO_E_INVALIDARG;
    if (!HasCurrentTrack())
        return VEMO_E_UNEXPECTED;
    *seconds = current_->Seconds();
    return VEMO_S_OK;
}

HRESULT VEMO_STDCALL TVEMOPlayer::GetPosition(double* seconds) {
    if (!seconds)
        return VEMO_E_INVALIDARG;
    if (!HasCurrentTrack())
        return VEMO_E_UNEXPECTED;
    *seconds = PositionSeconds();
    return VEMO_S_OK;
}

HRESULT VEMO_STDCALL TVEMOPlayer::GetVolume(float* value) {
    if (!value)
        return VEMO_E_INVALIDARG;
    *value = volume_;
    return VEMO_S_OK;
}

HRESULT VEMO_STDCALL TVEMOPlayer::SetVolume(float value) {
    log_.Write("request Player.SetVolume " + FormatVolume(value));
    return DoSetVolume(value);
}

HRESULT VEMO_STDCALL TVEMOPlayer::Pause() {
    log_.Write("request Player.Pause");
    DoPause();
    return VEMO_S_OK;
}

HRESULT VEMO_STDCALL TVEMOPlayer::Resume() {
    log_.Write("request Player.Resume");
    return DoResume();
}

HRESULT VEMO_STDCALL TVEMOPlayer::Stop() {
    log_.Write("request Player.Stop");
    DoStop();
    return VEMO_S_OK;
}

HRESULT VEMO_STDCALL TVEMOPlayer::StopAfterTrack() {
    log_.Write("request Player.StopAfterTrack");
    // Only OnTrackEnd acts on it. Selecting another track leaves it set, so it then applies to
    // that one; DoStop and Reset clear it.
    stopAfterTrack_ = true;
    return VEMO_S_OK;
}

HRESULT VEMO_STDCALL TVEMOPlayer::PlayItem(IVEMOPlaylistItem* item) {
    TComPtr<TVEMOPlaylistItem> own = OwnItem(item);
    log_.Write("request Player2.PlayItem " +
               (own ? own->Describe() : std::string("unknown track")));
    return own ? Select(own.Get(), -1) : VEMO_E_INVALIDARG;
}

HRESULT VEMO_STDCALL TVEMOPlayer::PlayPlaylist(IVEMOPlaylist* playlist) {
    TComPtr<TVEMOPlaylist> own;
    own.QueryFrom(playlist);
    log_.Write("request Player2.PlayPlaylist " +
               (own ? '"' + own->Name() + '"' : std::string("unknown playlist")));
    // A playlist of a foreign class arrives as null and is refused there.
    return PlayPlaylistFromCurrent(own.Get());
}

HRESULT VEMO_STDCALL TVEMOPlayer::GetPlayingItem(IVEMOPlaylistItem** item) {
    if (!item)
        return VEMO_E_INVALIDARG;
    *item = nullptr;
    if (!HasCurrentTrack())
        return VEMO_E_UNEXPECTED;
    // Detach passes this pointer's reference to the caller, who must release it; current_ keeps
    // its own.
    TComPtr<IVEMOPlaylistItem> playing(current_.Get());
    *item = playing.Detach();
    return VEMO_S_OK;
}

HRESULT VEMO_STDCALL TVEMOPlayer::PlayFile(IVEMOString* fileName, float position, int32_t flags) {
    const std::filesystem::path path = HostStringToUtf8(fileName);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(flags));
    log_.Write("request Player2.PlayFile \"" + library_.Display(path) + "\" at " +
               FormatSeconds(position) + " flags " + hex);
    return PlayMediaFile(path, position, flags);
}

HRESULT VEMO_STDCALL TVEMOPlayer::Reset() {
    // Restores the only property the list holds and leaves playback alone.
    stopAfterTrack_ = false;
    return VEMO_S_OK;
}

HRESULT VEMO_STDCALL TVEMOPlayer::GetValueAsInt32(int32_t propertyId, int32_t* value) {
    if (!value || propertyId != VEMO_PLAYER_PROPID_STOP_AFTER_TRACK)
        return VEMO_E_INVALIDARG;
    *value = stopAfterTrack_ ? 1 : 0;
    return VEMO_S_OK;
}

HRESULT VEMO_STDCALL TVEMOPlayer::GetValueAsFloat(int32_t propertyId, double* value) {
    return Int32PropertyAsFloat(this, propertyId, value);
}

HRESULT VEMO_STDCALL TVEMOPlayer::GetValueAsObject(int32_t, const GUID&, void** value) {
    // Cleared even on failure, so the caller is not left with a stale pointer.
    if (value)
        *value = nullptr;
    return VEMO_E_INVALIDARG;
}

HRESULT VEMO_STDCALL TVEMOPlayer::SetValueAsInt32(int32_t propertyId, int32_t value) {
    if (propertyId != VEMO_PLAYER_PROPID_STOP_AFTER_TRACK)
        return VEMO_E_INVALIDARG;
    log_.Write("request Player.SetProperty stop-after-track " + std::to_string(value));
    // Any nonzero value turns it on: after setting 5, GetValueAsInt32 answers 1, while the log
    // shows the 5.
    stopAfterTrack_ = value != 0;
    return VEMO_S_OK;
}
