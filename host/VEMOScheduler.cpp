// The host-bound scheduler: track events through the gate, the view flag, the nearest task.
#include "host/VEMOScheduler.h"

#include "actions/PlaybackService.h"
#include "host/ApiWrappers.h"
#include "host/api/apiPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Distances in days, as the report compares them.
constexpr double kFarthestReported = 65535.0;
// This and kNotTimed lie above kFarthestReported, so a task given either distance never wins the
// search by distance; only the fallback to the first enabled task can choose it.
constexpr double kNoTrackTime = 2147483647.0;
constexpr double kNotTimed = 131070.0;

} // namespace

void TVEMOScheduler::SetMode(bool mode) {
    // Setting the same mode again must return here, because a change empties the task list.
    if (mode == mode_)
        return;
    mode_ = mode;
    Tasks().Clear();
}

bool TVEMOScheduler::IsTrackPlaying() {
    TComPtr<IVEMOServicePlayer> player;
    if (!QueryService(player))
        return false;
    double length = 0;
    // Only the length is asked, not the player's state; TrackTimeRuns is the one that tells
    // whether the position moves.
    return VEMOSucceeded(player->GetDuration(&length)) && length > 0;
}

bool TVEMOScheduler::RemainingTrackTime(TDateTime& remaining) {
    TComPtr<IVEMOServicePlayer> player;
    if (!QueryService(player))
        return false;
    double length = 0, position = 0;
    if (VEMOFailed(player->GetDuration(&length)) || VEMOFailed(player->GetPosition(&position)))
        return false;
    const double left = length - position;
    // An infinite or NaN length must not reach the integer conversion below, whose result would be
    // undefined.
    if (!std::isfinite(left))
        return false;
    remaining = TBRXDateUtils::SecondsToTime(static_cast<int64_t>(std::nearbyint(left)));
    return true;
}

// Lifts the suppression that a track end with flag 4 set, before the tasks hear of the new track.
void TVEMOScheduler::OnTrackStarted() {
    TSchedulerPlaybackService::ReleaseTrackEvents();
    NotifyTrackStarted();
}

void TVEMOScheduler::OnTrackFinished(int32_t flags) {
    TSchedulerPlaybackService::RunUnlessSuppressed([this, flags] {
        TBRXUpdateScope update(*this);
        // Suppression starts inside the gate that this event has already passed, so its own
        // notifications still go out. With flags 7 the tasks hear of the track's end, the queue's
        // end and the playlist's end, in that order.
        if (flags & 4)
            TSchedulerPlaybackService::SuppressTrackEvents();
        NotifyTrackFinished();
        if (flags & 1)
            NotifyEndOfQueue();
        if (flags & 2)
            NotifyEndOfPlaylist();
    });
}

// Searches in three stages: the first running task, then the enabled task with the smallest
// distance in days, then the first enabled task. A running task is taken without a look at
// Enabled, and its distance is 0.
TVEMONearestTask TVEMOScheduler::FindNearestTask(TDateTime now) {
    const TSchedulerTask* chosen = nullptr;
    double distance = 0;
    for (const auto& task : Tasks())
        if (task->IsRunning()) {
            chosen = task.get();
            break;
        }
    if (!chosen) {
        double best = kFarthestReported;
        bool haveRemaining = false, triedRemaining = false;
        TDateTime remaining = 0;
        for (const auto& task : Tasks()) {
            if (!task->Enabled())
                continue;
            const TSchedulerTaskWorkData& work = task->WorkData();
            double d = kNotTimed;
            if (work.Kind() == TSchedulerEventKind::OnTime) {
                // A moment that has passed counts by its absolute distance: one hour ago is as
                // near as one hour ahead.
                d = std::fabs(work.Time() - now);
            } else if (work.Kind() == TSchedulerEventKind::OnEndOfTrack && work.Counter() == 1) {
                // The player is asked at most once per search, and all tasks waiting for the end
                // of this track share the answer, even a failed one.
                if (!triedRemaining) {
                    triedRemaining = true;
                    haveRemaining = RemainingTrackTime(remaining);
                }
                d = haveRemaining ? remaining : kNoTrackTime;
            }
            // The strict comparison keeps the earlier task in the list when two are equally near.
            if (d < best) {
                best = d;
                chosen = task.get();
            }
        }
        distance = best;
        if (!chosen) {
            // Nothing was within reach, so the fallback task is reported with 0 seconds instead of
            // the search limit.
            distance = 0;
            for (const auto& task : Tasks())
                if (task->Enabled()) {
                    chosen = task.get();
                    break;
                }
        }
    }
    TVEMONearestTask result;
    if (!chosen)
        return result;
    result.task = chosen;
    result.seconds = TBRXDateUtils::DateTimeToSeconds(distance);
    const TSchedulerTaskWorkData& work = chosen->WorkData();
    // The count is given only when there is no time to show: a task waiting for three track ends
    // gets 0 seconds from the fallback and counting 3, while one waiting for this track with 90
    // seconds left gets 90 and no count.
    if (work.Kind() == TSchedulerEventKind::OnEndOfTrack && work.Counter() > 0 &&
        result.seconds == 0)
        result.counting = work.Counter();
    return result;
}

// Tells how long the caller may keep an answer of FindNearestTask. `now` means it has to search
// again, a later moment means the answer holds until then, and infinity means that passing time
// alone does not change it.
TDateTime TVEMOScheduler::NearestTaskSteadyUntil(TDateTime now, const TSchedulerTask* task,
                                                 int32_t counting) {
    constexpr TDateTime kForever = std::numeric_limits<TDateTime>::infinity();
    const TVEMONearestTask nearest = FindNearestTask(now);
    if (nearest.task != task || nearest.counting != counting)
        return now;
    // A running task stays the nearest until its run ends, which an event brings.
    for (const auto& each : Tasks())
        if (each->IsRunning())
            return kForever;
    // The distances that time shortens are those of moments to come, all at the same pace, so
    // only the earliest moment can overtake: when it comes nearer than the nearest distance
    // that does not change (of a paused track) and nearer than the farthest reported.
    TDateTime earliest = kForever;
    TDateTime steadyDistance = kFarthestReported;
    bool triedRemaining = false;
    for (const auto& each : Tasks()) {
        if (!each->Enabled())
            continue;
        const TSchedulerTaskWorkData& work = each->WorkData();
        if (work.Kind() == TSchedulerEventKind::OnTime && std::isfinite(work.Time())) {
            if (!(work.Time() > now))
                return now; // a moment passed: its distance grows
            earliest = std::min(earliest, work.Time());
        } else if (work.Kind() == TSchedulerEventKind::OnEndOfTrack && work.Counter() == 1 &&
                   !triedRemaining) {
            triedRemaining = true;
            TDateTime remaining = 0;
            if (RemainingTrackTime(remaining)) {
                // While the track plays, its remaining time shrinks too, so no fixed distance can
                // be compared against.
                if (TrackTimeRuns())
                    return now;
                steadyDistance = std::min(steadyDistance, remaining);
            }
        }
    }
    if (earliest == kForever)
        return kForever;
    // With a paused track 0.5 days from its end and the earliest moment at day 100, that moment
    // becomes the nearer one at day 99.5. Without such a track it comes within reach 65535 days
    // ahead.
    const TDateTime overtakes = earliest - steadyDistance;
    if (now < overtakes)
        return overtakes;
    // Local time set back (when daylight saving ends) may take the moment out of reach again:
    // the day after it came within reach is stepped through.
    return now < overtakes + 1 ? now : kForever;
}

bool TVEMOScheduler::TrackTimeRuns() {
    TComPtr<IVEMOServicePlayer> player;
    return QueryService(player) && player->GetState() == VEMO_PLAYER_STATE_PLAYING;
}

std::string TVEMONearestTask::Name() const {
    if (!task)
        return {};
    return counting > 0 ? task->Name() + " (" + std::to_string(counting) + ")" : task->Name();
}

void TVEMOScheduler::DataLoad(TBRXXMLNode node) {
    // Sets the field directly, since SetMode would clear the task list on a change. A node without
    // the attribute loads as true.
    mode_ = node.Attributes().GetValueAsBoolean("mode", true);
    TScheduler::DataLoad(node);
}

void TVEMOScheduler::DataSave(TBRXXMLNode node) const {
    node.Attributes().SetValueAsBoolean("mode", mode_);
    TScheduler::DataSave(node);
}
