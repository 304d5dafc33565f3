// The playback actions.
#include "actions/PlaybackActions.h"

#include "actions/HostPlaylists.h"
#include "actions/PlaybackQueue.h"
#include "actions/PlaybackService.h"
#include "host/ApiWrappers.h"
#include "host/api/apiPlayer.h"

#include <algorithm>

namespace {

// Turns a task's playback actions into calls on the host. The simple actions look the player up at
// each use and call it directly. Start playback goes through TSchedulerPlaybackService instead,
// either with a queue that names the action as its owner or with a plain play request. The class
// descriptors join both kinds in one tree, and the rule set on the custom playback class refuses
// any other class below that same node.
bool RefuseCustomPlayback(const TSchedulerActionClass&, const TSchedulerActionClass& other) {
    return !other.InheritsFrom(TSchedulerCustomPlaybackAction::Class);
}

TComPtr<IVEMOServicePlayer> Player() {
    return QueryService<IVEMOServicePlayer>();
}

} // namespace

// Only the parent's address is taken, so the order in which the descriptors of different files are
// initialized does not matter here.
const TSchedulerActionClass TSchedulerAbstractPlaybackAction::Class{
    .name = "TSchedulerAbstractPlaybackAction",
    .parent = &TSchedulerAction::Class,
    .category = "Playback"};
const TSchedulerActionClass TSchedulerCustomPlaybackAction::Class{
    .name = "TSchedulerCustomPlaybackAction",
    .parent = &TSchedulerAbstractPlaybackAction::Class,
    .compatibility = RefuseCustomPlayback};
// Hangs directly below the abstract class, not the custom one, so RefuseCustomPlayback does not
// refuse it and a task can combine it with pause, resume, stop or start.
const TSchedulerActionClass TSchedulerNextTrackAction::Class{
    .name = "TSchedulerNextTrackAction",
    .parent = &TSchedulerAbstractPlaybackAction::Class,
    .factory = CreateSchedulerAction<TSchedulerNextTrackAction>};
const TSchedulerActionClass TSchedulerPausePlaybackAction::Class{
    .name = "TSchedulerPausePlaybackAction",
    .parent = &TSchedulerCustomPlaybackAction::Class,
    .factory = CreateSchedulerAction<TSchedulerPausePlaybackAction>};
const TSchedulerActionClass TSchedulerResumePlaybackAction::Class{
    .name = "TSchedulerResumePlaybackAction",
    .parent = &TSchedulerCustomPlaybackAction::Class,
    .factory = CreateSchedulerAction<TSchedulerResumePlaybackAction>};
const TSchedulerActionClass TSchedulerStopPlaybackAction::Class{
    .name = "TSchedulerStopPlaybackAction",
    .parent = &TSchedulerCustomPlaybackAction::Class,
    .factory = CreateSchedulerAction<TSchedulerStopPlaybackAction>};
const TSchedulerActionClass TSchedulerStartPlaybackAction::Class{
    .name = "TSchedulerStartPlaybackAction",
    .parent = &TSchedulerCustomPlaybackAction::Class,
    .factory = CreateSchedulerAction<TSchedulerStartPlaybackAction>};

// --- the simple actions ---------------------------------------------------------------------

void TSchedulerNextTrackAction::Execute() {
    if (TComPtr<IVEMOServicePlayer> player = Player())
        player->GoToNext();
}

void TSchedulerPausePlaybackAction::Execute() {
    if (TComPtr<IVEMOServicePlayer> player = Player();
        player && player->GetState() != VEMO_PLAYER_STATE_PAUSED)
        player->Pause();
}

void TSchedulerResumePlaybackAction::Execute() {
    if (TComPtr<IVEMOServicePlayer> player = Player())
        player->Resume();
}

void TSchedulerStopPlaybackAction::Execute() {
    if (TComPtr<IVEMOServicePlayer> player = Player())
        player->Stop();
}

// The request leaves the running track alone; the player stops by itself when that track ends.
void TSchedulerStopPlaybackAction::LastTrackStarted() {
    if (TComPtr<IVEMOServicePlayer> player = Player())
        player->StopAfterTrack();
}

// A request left over from an earlier LastTrackStarted would otherwise stop the player after a
// track the newly armed task has not counted yet.
void TSchedulerStopPlaybackAction::Scheduled() {
    TComPtr<IVEMOPropertyList> properties;
    if (TComPtr<IVEMOServicePlayer> player = Player();
        player && VEMOSucceeded(properties.QueryFrom(player.Get())))
        properties->SetValueAsInt32(VEMO_PLAYER_PROPID_STOP_AFTER_TRACK, 0);
}

// --- start playback -------------------------------------------------------------------------

TSchedulerStartPlaybackAction::~TSchedulerStartPlaybackAction() {
    try {
        // The active queue keeps a plain pointer to its owner, so it has to go before this object
        // does.
        TSchedulerPlaybackService::CancelOwner(this);
    } catch (...) {
        // An exception leaving a destructor would end the process, so it is reported and goes no
        // further.
        ReportUnhandledException("freeing a start-playback action");
    }
}

bool TSchedulerStartPlaybackAction::IsRunning() const {
    return TSchedulerPlaybackService::IsActiveOwner(this);
}

void TSchedulerStartPlaybackAction::Cancel() {
    TSchedulerPlaybackService::CancelOwner(this);
}

void TSchedulerStartPlaybackAction::Execute() {
    // The track cut off by the switch must not count as a finished track.
    TSchedulerPlaybackService::SuppressTrackEvents();
    // Failure is assumed until Play answers; on success the gate is still raised when this method
    // returns.
    HRESULT result = VEMO_E_UNEXPECTED;
    try {
        result = Play();
    } catch (...) {
        // Gives back the one count taken above before the exception travels on; a raised count
        // would keep later track events suppressed.
        TSchedulerPlaybackService::ReleaseTrackEvents();
        throw;
    }
    if (VEMOFailed(result))
        TSchedulerPlaybackService::ReleaseTrackEvents();
}

// The first matching case wins: a file, then the return option, then the playlist's first track,
// then the playlist as the host plays it. Only the first two activate a queue, so only they leave
// the action running.
HRESULT TSchedulerStartPlaybackAction::Play() {
    if (!fileName_.empty()) {
        // The file itself is not put in the queue, which holds only what follows it: the
        // remembered track, or nothing and the wish to stop.
        auto queue = std::make_unique<TSchedulerPlaybackQueue>(this);
        if (continuePlayback_)
            queue->RememberCurrent();
        else
            queue->SetStopAtEnd(true);
        return TSchedulerPlaybackService::PlayFile(fileName_, std::move(queue), offset_);
    }
    TComPtr<IVEMOPlaylist> playlist = TSchedulerPlaybackService::FindPlaylist(puid_);
    if (!playlist)
        return VEMO_E_INVALIDARG;
    if (returnToPrevious_)
        return TSchedulerPlaybackService::PlayQueue(BuildQueue(playlist.Get()));
    // When track 0 cannot be read, the request falls through to playing the playlist as a whole.
    if (startFromBeginning_)
        if (TComPtr<IVEMOPlaylistItem> first = PlaylistTrack(playlist.Get(), 0))
            return TSchedulerPlaybackService::PlayItem(first.Get());
    return TSchedulerPlaybackService::PlayPlaylist(playlist.Get());
}

std::unique_ptr<TSchedulerPlaybackQueue>
TSchedulerStartPlaybackAction::BuildQueue(IVEMOPlaylist* playlist) {
    auto queue = std::make_unique<TSchedulerPlaybackQueue>(this);
    // Returns before RememberCurrent, so the queue is really empty and PlayQueue refuses it
    // instead of merely restarting the current track.
    if (!playlist || playlist->GetItemCount() <= 0)
        return queue;
    int32_t index = PlaylistCurrentIndex(playlist, 0);
    if (startFromBeginning_ || index < 0)
        index = 0;
    const int32_t tracks = std::min(returnAfter_, kMaxReturnTracks);
    // With 5 tracks, current index 3 and returnAfter_ 4, the loop adds tracks 3, 4, 0 and 1. A
    // track that cannot be read is skipped by Add but still uses up one turn.
    for (int32_t n = 0; n < tracks; ++n) {
        queue->Add(PlaylistTrack(playlist, index), -1.0f);
        // The count is asked anew: the host may change the playlist while it is walked.
        const int32_t count = playlist->GetItemCount();
        if (count <= 0)
            break;
        // The sum is made in 64 bits so that the largest index cannot overflow before the
        // remainder brings it back into range.
        index = static_cast<int32_t>((static_cast<int64_t>(index) + 1) % count);
    }
    // Comes last because pairs are played from the front: the interrupted track must follow the
    // playlist's tracks.
    queue->RememberCurrent();
    return queue;
}

void TSchedulerStartPlaybackAction::DataLoad(TBRXXMLNode node) {
    const TBRXXMLAttributes attributes = node.Attributes();
    puid_ = attributes.GetValue("puid");
    returnToPrevious_ = SchedulerPresentInteger(attributes, "returnToPrevious", returnAfter_);
    startFromBeginning_ = attributes.GetValueAsBoolean("startFromBeginning", false);
    fileName_ = attributes.GetValue("filename");
    continuePlayback_ = attributes.GetValueAsBoolean("continuePlayback", true);
    // Going through the setter turns a stored negative or NaN offset into 0.
    SetOffset(attributes.GetValueAsFloat("offset", 0));
}

void TSchedulerStartPlaybackAction::DataSave(TBRXXMLNode node) const {
    TBRXXMLAttributes attributes = node.Attributes();
    if (!puid_.empty()) {
        attributes.SetValue("puid", puid_);
        // Loading takes the mere presence of this attribute as the option being on, so it is left
        // out when the option is off, and the count is then not stored.
        if (returnToPrevious_)
            attributes.SetValueAsInteger("returnToPrevious", returnAfter_);
        if (startFromBeginning_)
            attributes.SetValueAsBoolean("startFromBeginning", true);
    }
    if (!fileName_.empty()) {
        attributes.SetValue("filename", fileName_);
        // Written even when true, unlike startFromBeginning, which is stored only when it differs
        // from the default used on loading.
        attributes.SetValueAsBoolean("continuePlayback", continuePlayback_);
        attributes.SetValueAsFloat("offset", offset_);
    }
}
