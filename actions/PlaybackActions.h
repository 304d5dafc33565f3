// The playback actions: pause, resume, stop, next track and start playback.
#pragma once

#include "actions/ActionSettings.h"
#include "core/SchedulerAction.h"
#include "host/api/apiTypes.h"

#include <cstdint>
#include <memory>
#include <string>

class TSchedulerPlaybackQueue;
struct IVEMOPlaylist;

// Category "Playback". Without the player service every playback action does nothing.
class TSchedulerAbstractPlaybackAction : public TSchedulerAction {
public:
    static const TSchedulerActionClass Class;
    using TSchedulerAction::TSchedulerAction;
};

// Pause, resume, stop and start exclude each other: a task holds at most one of them.
class TSchedulerCustomPlaybackAction : public TSchedulerAbstractPlaybackAction {
public:
    static const TSchedulerActionClass Class;
    using TSchedulerAbstractPlaybackAction::TSchedulerAbstractPlaybackAction;
};

// Asks the player to go to the next track. Refuses only a second next-track action.
class TSchedulerNextTrackAction : public TSchedulerAbstractPlaybackAction {
public:
    static const TSchedulerActionClass Class;
    using TSchedulerAbstractPlaybackAction::TSchedulerAbstractPlaybackAction;
    const TSchedulerActionClass& GetClass() const override { return Class; }
    void Execute() override;
};

// Pauses a player that is not paused already.
class TSchedulerPausePlaybackAction : public TSchedulerCustomPlaybackAction {
public:
    static const TSchedulerActionClass Class;
    using TSchedulerCustomPlaybackAction::TSchedulerCustomPlaybackAction;
    const TSchedulerActionClass& GetClass() const override { return Class; }
    void Execute() override;
};

class TSchedulerResumePlaybackAction : public TSchedulerCustomPlaybackAction {
public:
    static const TSchedulerActionClass Class;
    using TSchedulerCustomPlaybackAction::TSchedulerCustomPlaybackAction;
    const TSchedulerActionClass& GetClass() const override { return Class; }
    void Execute() override;
};

// Stops the player when its task runs. In a task that counts finished tracks it asks the
// player, as soon as the last counted track begins, to stop at that track's end, and clears
// that request each time the task is armed.
class TSchedulerStopPlaybackAction : public TSchedulerCustomPlaybackAction {
public:
    static const TSchedulerActionClass Class;
    using TSchedulerCustomPlaybackAction::TSchedulerCustomPlaybackAction;
    const TSchedulerActionClass& GetClass() const override { return Class; }
    void Execute() override;
    void LastTrackStarted() override;
    void Scheduled() override;
};

// Plays a file (FileName set) or a playlist (Puid), and afterwards, if asked, goes back to
// what the player was playing before at the same position. While the playback service's
// active queue is its own the action runs, and its task with it; the service calls the task's
// ActionsFinished when the scheduled playback ends.
//
// Stored attributes: "puid", "returnToPrevious" (its presence switches the return option on,
// its value is the number of tracks), "startFromBeginning", "filename", "continuePlayback",
// "offset"; the playlist ones are written only with a playlist, the file ones only with a file.
class TSchedulerStartPlaybackAction : public TSchedulerCustomPlaybackAction {
public:
    static const TSchedulerActionClass Class;
    // Queues are built with at most this many playlist tracks, whatever the stored count.
    static constexpr int32_t kMaxReturnTracks = 100000;
    using TSettings = TSchedulerActionSettings<TSchedulerStartPlaybackAction>;

    using TSchedulerCustomPlaybackAction::TSchedulerCustomPlaybackAction;
    // Drops the playback service's active queue when it is this action's.
    ~TSchedulerStartPlaybackAction() override;
    const TSchedulerActionClass& GetClass() const override { return Class; }

    // The file to play; when not empty the playlist fields are ignored.
    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string value) { fileName_ = std::move(value); }
    // Seconds into the file, at least 0 (NaN becomes 0).
    float Offset() const { return offset_; }
    void SetOffset(float value) { offset_ = value > 0 ? value : 0; }
    // After the file, go back to what was playing; otherwise stop. True in a new action.
    bool ContinuePlayback() const { return continuePlayback_; }
    void SetContinuePlayback(bool value) { continuePlayback_ = value; }
    // The identifier of the host playlist to play.
    const std::string& Puid() const { return puid_; }
    void SetPuid(std::string value) { puid_ = std::move(value); }
    // The return option: play ReturnAfter tracks of the playlist, then go back.
    bool ReturnToPrevious() const { return returnToPrevious_; }
    void SetReturnToPrevious(bool value) { returnToPrevious_ = value; }
    // Stored as it is; a negative count plays no playlist track.
    int32_t ReturnAfter() const { return returnAfter_; }
    void SetReturnAfter(int32_t value) { returnAfter_ = value; }
    // Start at the playlist's first track instead of its current one.
    bool StartFromBeginning() const { return startFromBeginning_; }
    void SetStartFromBeginning(bool value) { startFromBeginning_ = value; }

    // Raises the track-event gate, then plays; a request that fails (an unknown playlist, a
    // host that refuses, an empty queue) lowers the gate again and nothing runs on.
    void Execute() override;
    // Drops the active queue when it is this action's, without finishing the run.
    void Cancel() override;
    // While the playback service's active queue is this action's.
    bool IsRunning() const override;
    // The playback settings dialog, while one is registered.
    ISchedulerActionSettingsDialog* SettingsDialog() override { return settings_.Offer(); }

    // The queue for the return option: ReturnAfter tracks (at most kMaxReturnTracks) from the
    // playlist's current track (or its first), wrapping past its end, then the track playing
    // now. Empty for a playlist without tracks.
    std::unique_ptr<TSchedulerPlaybackQueue> BuildQueue(IVEMOPlaylist* playlist);

    void DataLoad(TBRXXMLNode node) override;
    void DataSave(TBRXXMLNode node) const override;

private:
    // The play request of Execute; answers the host's code.
    HRESULT Play();

    std::string fileName_;
    std::string puid_;
    float offset_ = 0;
    int32_t returnAfter_ = 0;
    bool continuePlayback_ = true;
    bool returnToPrevious_ = false;
    bool startFromBeginning_ = false;
    TSettings settings_{*this};
};
