// Arming, due checks, runs and re-arming of TSchedulerTask; the wake-up timer of its work data.
#include "core/SchedulerTask.h"

#include "core/Scheduler.h"
#include "runtime/base/Timer.h"

#include <cmath>
#include <random>

namespace {

using Dates = TBRXDateUtils;

// Every step of an occurrence search moves at least one day forward, so no search needs more
// steps than the calendar (0001-01-01 to 9999-12-31) has days.
constexpr size_t kMaxOccurrenceSteps = 3652059;

TDateTime Later(TDateTime a, TDateTime b) {
    return a > b ? a : b;
}

// A random (version 4) GUID in its braced text form, 38 characters.
std::string NewTaskID() {
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    const uint64_t high = (generator() & ~uint64_t{0xF000}) | 0x4000;
    const uint64_t low = (generator() & ~(uint64_t{3} << 62)) | (uint64_t{2} << 62);
    std::string text = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    static constexpr char kHex[] = "0123456789ABCDEF";
    size_t at = text.size() - 1;
    const auto put = [&](uint64_t bits, int digits) {
        for (int i = 0; i < digits; ++i, bits >>= 4) {
            if (text[--at] == '-')
                --at;
            text[at] = kHex[bits & 0xF];
        }
    };
    put(low, 16);
    put(high, 16);
    return text;
}

} // namespace

// --- TSchedulerTaskWorkData -----------------------------------------------------------------

TSchedulerTaskWorkData::~TSchedulerTaskWorkData() {
    ReleaseTimer();
}

void TSchedulerTaskWorkData::WaitForTime(bool wakeUp, TDateTime moment) {
    ReleaseTimer();
    counter_ = 0;
    time_ = moment;
    kind_ = TSchedulerEventKind::OnTime;
    withinDay_ = false;
    if (wakeUp && std::isfinite(moment)) {
        timer_ = TimerBackend().CreateWakeUpTimer();
        timer_->Arm(Dates::LocalDateTimeToUnixMs(moment));
    }
}

void TSchedulerTaskWorkData::WaitForTracks(int32_t count) {
    ReleaseTimer();
    time_ = 0;
    counter_ = count;
    kind_ = TSchedulerEventKind::OnEndOfTrack;
    withinDay_ = false;
}

void TSchedulerTaskWorkData::WaitForEvent(TSchedulerEventKind kind) {
    if (kind != TSchedulerEventKind::OnEndOfQueue && kind != TSchedulerEventKind::OnEndOfPlaylist)
        throw EInvalidArgument("");
    ReleaseTimer();
    counter_ = 0;
    time_ = 0;
    kind_ = kind;
    withinDay_ = false;
}

void TSchedulerTaskWorkData::ReleaseTimer() {
    if (!timer_)
        return;
    timer_->Cancel();
    timer_.reset();
}

// --- TSchedulerTask: life and edits ---------------------------------------------------------

TSchedulerTask::TSchedulerTask(TScheduler* scheduler)
    : actions_(this), scheduler_(scheduler), id_(NewTaskID()) {
    const TNotifyEvent toTask = [this](TSchedulerPersistent*) {
        Changed();
    };
    event_.OnChanged = toTask;
    recurrence_.OnChanged = toTask;
    recurrenceThroughoutDay_.OnChanged = toTask;
}

TSchedulerTask::~TSchedulerTask() {
    try {
        StopRunningActions();
    } catch (...) {
        ReportUnhandledException("freeing a task");
    }
    // Freed directly while still listed: the list must forget it without freeing it again.
    if (listed_ && scheduler_)
        if (std::unique_ptr<TSchedulerTask> self = scheduler_->Tasks().Extract(this))
            static_cast<void>(self.release());
}

void TSchedulerTask::SetEnabled(bool value) {
    if (value == enabled_)
        return;
    if (value) {
        Start(Now());
    } else {
        StopRunningActions();
        enabled_ = false;
    }
    TSchedulerPersistent::Changed();
}

void TSchedulerTask::SetName(std::string_view name) {
    if (name == name_)
        return;
    name_ = name;
    Changed();
}

void TSchedulerTask::Changed() {
    SetEnabled(false);
    TSchedulerPersistent::Changed();
}

void TSchedulerTask::StopRunningActions() {
    if (IsRunning())
        actions_.Cancel();
}

// --- arming ---------------------------------------------------------------------------------

void TSchedulerTask::Start(TDateTime now) {
    workData_.SetAnchorTime(0);
    workData_.SetWithinDay(false);
    try {
        switch (event_.Kind()) {
        case TSchedulerEventKind::OnTime:
            StartOnTime(now);
            break;
        case TSchedulerEventKind::OnEndOfInterval:
            workData_.WaitForTime(event_.WakeUp(), now + event_.Interval());
            enabled_ = true;
            break;
        case TSchedulerEventKind::OnEndOfTrack:
            workData_.WaitForTracks(event_.Count());
            enabled_ = true;
            break;
        case TSchedulerEventKind::OnEndOfQueue:
        case TSchedulerEventKind::OnEndOfPlaylist:
            workData_.WaitForEvent(event_.Kind());
            enabled_ = true;
            break;
        default: // an unknown kind cannot be armed
            break;
        }
    } catch (...) {
        if (enabled_)
            NotifyScheduled();
        throw;
    }
    if (enabled_)
        NotifyScheduled();
}

void TSchedulerTask::StartOnTime(TDateTime now) {
    recurrence_.SetDayOfMonth(Dates::GetDayOfMonth(event_.DateTime()));
    TDateTime moment = event_.ReferenceTime();
    if (now > moment) {
        if (!recurrence_.Enabled()) {
            // Only the same time of day later today remains.
            moment = Dates::DateOf(now) + Dates::TimeOf(event_.DateTime());
        } else {
            const TDateTime today = Dates::DateOf(now);
            for (size_t step = 0; Dates::DateOf(moment) < today; ++step)
                if (step == kMaxOccurrenceSteps || !NextOccurrence(moment, moment))
                    return; // no occurrence from today on
            if (Dates::DateOf(moment) == today) {
                ScheduleWithinDay(now);
                if (enabled_) {
                    event_.SetLastActionTime(moment);
                    return;
                }
            }
            if (!(moment > now) && !NextOccurrence(moment, moment))
                return;
        }
    }
    event_.SetLastActionTime(moment);
    workData_.WaitForTime(event_.WakeUp(), moment);
    enabled_ = now < moment;
}

bool TSchedulerTask::NextOccurrence(TDateTime from, TDateTime& next) {
    next = recurrence_.NextDate(from);
    return next > from;
}

void TSchedulerTask::NotifyScheduled() {
    actions_.Scheduled();
    NotifyTrackStarted();
}

// --- triggers -------------------------------------------------------------------------------

void TSchedulerTask::CheckTime(TDateTime now) {
    if (!enabled_ || workData_.Kind() != TSchedulerEventKind::OnTime || IsRunning())
        return;
    const TDateTime moment = workData_.Time();
    switch (TScheduler::CheckDue(now, moment)) {
    case TSchedulerDue::NotYet:
        actions_.Tick(now);
        break;
    case TSchedulerDue::Due:
        Execute(false, moment);
        break;
    case TSchedulerDue::Missed:
        if (event_.WakeUp())
            Execute(false, moment);
        // Also cancels what the late run left running and undoes its re-arming.
        SetEnabled(false);
        UpdateLastActionTime(moment);
        Reschedule(now);
        break;
    }
}

void TSchedulerTask::NotifyTrackFinished() {
    if (!IsActive() || workData_.Kind() != TSchedulerEventKind::OnEndOfTrack)
        return;
    const int32_t left = workData_.Counter();
    workData_.SetCounter(left > 0 ? left - 1 : 0);
    if (workData_.Counter() <= 0)
        ExecuteNow();
}

void TSchedulerTask::NotifyTrackStarted() {
    if (workData_.Kind() == TSchedulerEventKind::OnEndOfTrack && workData_.Counter() == 1)
        actions_.LastTrackStarted();
}

void TSchedulerTask::NotifyEndOfQueue() {
    if (IsActive() && workData_.Kind() == TSchedulerEventKind::OnEndOfQueue)
        ExecuteNow();
}

void TSchedulerTask::NotifyEndOfPlaylist() {
    if (IsActive() && workData_.Kind() == TSchedulerEventKind::OnEndOfPlaylist)
        ExecuteNow();
}

void TSchedulerTask::ActionsFinished() {
    AfterExecute(Now());
}

// --- running and re-arming ------------------------------------------------------------------

void TSchedulerTask::ExecuteNow() {
    Execute(true, Now());
}

void TSchedulerTask::Execute(bool byEvent, TDateTime moment) {
    if (IsRunning())
        return;
    const TSchedulerEventKind kind = event_.Kind();
    if (!byEvent || kind != TSchedulerEventKind::OnTime)
        UpdateLastActionTime(moment);
    if ((kind == TSchedulerEventKind::OnTime || kind == TSchedulerEventKind::OnEndOfInterval) &&
        event_.WaitForTrackToFinish() && scheduler_ && scheduler_->IsTrackPlaying()) {
        workData_.WaitForTracks(1); // runs when the current track has finished
        return;
    }
    workData_.ReleaseTimer();
    if (scheduler_)
        scheduler_->DoTaskRun(*this);
    try {
        actions_.Execute();
    } catch (...) {
        // The run has happened all the same: re-arm, so that a failing action does not make
        // the task fail again on every tick, then let the error go on to the caller.
        AfterExecute(moment);
        throw;
    }
    AfterExecute(moment);
}

void TSchedulerTask::AfterExecute(TDateTime moment) {
    if (IsRunning() || !enabled_)
        return;
    SetEnabled(false);
    Reschedule(moment);
}

void TSchedulerTask::UpdateLastActionTime(TDateTime moment) {
    // Repetitions inside a limited window keep the anchor at the run that opened the window.
    if (workData_.WithinDay() && !recurrenceThroughoutDay_.IsWholeDay())
        return;
    event_.SetLastActionTime(moment);
    workData_.SetAnchorTime(moment);
}

void TSchedulerTask::Reschedule(TDateTime moment) {
    if (enabled_ || IsRunning())
        return;
    ScheduleWithinDay(moment);
    ScheduleNextOccurrence(moment);
    if (enabled_)
        NotifyScheduled();
    TSchedulerPersistent::Changed();
}

void TSchedulerTask::ScheduleWithinDay(TDateTime moment) {
    const TSchedulerRecurrenceThroughoutDay& rule = recurrenceThroughoutDay_;
    if (enabled_ || !rule.Enabled())
        return;
    const TDateTime anchor = workData_.AnchorTime();
    const TSchedulerDayWindow window = rule.DayWindow(anchor != 0 ? anchor : moment);
    switch (rule.Mode()) {
    case TSchedulerThroughoutDayMode::Tracks:
        // Switches to counting even outside the window, where the task stays disabled.
        workData_.WaitForTracks(rule.Value());
        workData_.SetWithinDay(true);
        enabled_ = window.Contains(moment);
        break;
    case TSchedulerThroughoutDayMode::Minutes: {
        if (rule.Value() < 1) // a rule never set has no step
            break;
        const TDateTime step = Dates::MinutesToTime(rule.Value());
        TDateTime next = moment + step;
        if (event_.Kind() == TSchedulerEventKind::OnTime && anchor == 0) {
            // First arming after enabling: keep to the series of the event's time of day.
            const TDateTime series = Dates::DateOf(moment) + Dates::TimeOf(event_.ReferenceTime());
            next = Dates::GetNearestFutureValue(moment, series, step);
        }
        if (window.Contains(next)) {
            workData_.WaitForTime(event_.WakeUp(), next);
            workData_.SetWithinDay(true);
            enabled_ = true;
        }
        break;
    }
    default: // an unknown mode repeats nothing within the day
        break;
    }
}

void TSchedulerTask::ScheduleNextOccurrence(TDateTime) {
    if (enabled_ || !recurrence_.Enabled())
        return;
    const TSchedulerRecurrenceThroughoutDay& rule = recurrenceThroughoutDay_;
    TDateTime from = Later(workData_.AnchorTime(), event_.ReferenceTime());
    // The recurrence steps over the days of whole-day windows, which begin at the start time.
    if (rule.Enabled() && rule.IsWholeDay())
        from = rule.WindowDay(from) + Dates::TimeOf(from);
    TDateTime next;
    if (!NextOccurrence(from, next))
        return;
    if (rule.Enabled()) {
        const TDateTime start = rule.StartOn(next);
        if (rule.Mode() == TSchedulerThroughoutDayMode::Minutes && rule.Value() > 0 &&
            rule.IsWholeDay())
            next = Dates::GetNearestFutureValue(start, next, Dates::MinutesToTime(rule.Value()));
        else
            next = start;
    }
    // Not compared with the present: a moment already past is found missed by the next tick.
    workData_.WaitForTime(event_.WakeUp(), next);
    enabled_ = true;
}

// --- persistence ----------------------------------------------------------------------------

void TSchedulerTask::DataLoad(TBRXXMLNode node) {
    TBRXUpdateScope update(*this);
    const TBRXXMLAttributes attributes = node.Attributes();
    id_ = attributes.GetValue("id");
    SetName(attributes.GetValueView("name"));
    // A missing child is an empty handle, which answers every default.
    event_.DataLoad(node.FindNode("event"));
    recurrenceThroughoutDay_.DataLoad(node.FindNode("recurrenceThroughoutDay"));
    recurrence_.DataLoad(node.FindNode("recurrence"));
    actions_.DataLoad(node.FindNode("actions"));
    SetEnabled(attributes.GetValueAsBoolean("enabled", false));
}

void TSchedulerTask::DataSave(TBRXXMLNode node) const {
    TBRXXMLAttributes attributes = node.Attributes();
    attributes.SetValue("id", id_);
    attributes.SetValue("name", name_);
    attributes.SetValueAsBoolean("enabled", enabled_);
    event_.DataSave(node.Add("event"));
    recurrenceThroughoutDay_.DataSave(node.Add("recurrenceThroughoutDay"));
    recurrence_.DataSave(node.Add("recurrence"));
    actions_.DataSave(node.Add("actions"));
}
