// Arming, due checks, runs and re-arming of TSchedulerTask; the wake-up timer of its work data.
#include "core/SchedulerTask.h"

#include "core/Scheduler.h"
#include "runtime/base/Notices.h"
#include "runtime/base/Random.h"
#include "runtime/base/Timer.h"

#include <algorithm>
#include <cmath>

namespace {

using Dates = TBRXDateUtils;

// Every step of an occurrence search moves at least one day forward, so no search needs more
// steps than the calendar (0001-01-01 to 9999-12-31) has days.
constexpr size_t kMaxOccurrenceSteps = 3652059;

constexpr int64_t kDayMs = kMillisecondsPerDay;

TDateTime Later(TDateTime a, TDateTime b) {
    return a > b ? a : b;
}

// Window and step arithmetic is exact in whole local milliseconds.
int64_t Ms(TDateTime value) {
    return Dates::DateTimeToMilliseconds(value);
}

TDateTime FromMs(int64_t ms) {
    return Dates::MillisecondsToDateTime(ms);
}

// Midnight of the day holding `ms`.
int64_t DayOf(int64_t ms) {
    const int64_t days = ms / kDayMs - (ms % kDayMs < 0 ? 1 : 0);
    return days * kDayMs;
}

// A random (version 4) GUID in its braced text form, 38 characters.
std::string NewTaskID() {
    const uint64_t high = (BRXRandom64() & ~uint64_t{0xF000}) | 0x4000;
    const uint64_t low = (BRXRandom64() & ~(uint64_t{3} << 62)) | (uint64_t{2} << 62);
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
        if (!timer_)
            timer_ = std::make_unique<TBRXWakeUpTimer>();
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
    if (timer_)
        timer_->Cancel();
}

// --- TSchedulerTask: life and edits ---------------------------------------------------------

TSchedulerTask::TSchedulerTask(TScheduler* scheduler) : TSchedulerTask(scheduler, NewTaskID()) {}

TSchedulerTask::TSchedulerTask(TScheduler* scheduler, std::string id)
    : actions_(this), scheduler_(scheduler), id_(std::move(id)) {
    const TNotifyEvent toTask = TNotifyEvent::Bind<&TSchedulerTask::PartChanged>(this);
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
    if (value) {
        Enable(Now());
        return;
    }
    if (!enabled_)
        return;
    StopRunningActions();
    enabled_ = false;
    SyncAgenda();
    TSchedulerPersistent::Changed();
}

void TSchedulerTask::Enable(TDateTime now) {
    if (enabled_)
        return;
    Start(now);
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
    walkReference_ = std::numeric_limits<double>::quiet_NaN(); // the rules may have changed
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
        SyncAgenda();
        if (enabled_)
            NotifyScheduled();
        throw;
    }
    SyncAgenda();
    if (enabled_)
        NotifyScheduled();
}

void TSchedulerTask::StartOnTime(TDateTime now) {
    recurrence_.SetDayOfMonth(Dates::GetDayOfMonth(event_.DateTime()));
    const int64_t nowMs = Ms(now);
    const TDateTime reference = event_.ReferenceTime();
    // A moment equal to now is not after it: it is over.
    if (Ms(reference) > nowMs) {
        ArmOccurrence(reference);
        return;
    }
    if (ResumeWindow(nowMs))
        return;
    if (!recurrence_.Enabled()) {
        // A one-off task whose day is over can run again only today: at its time of day, or
        // in today's window.
        const TDateTime today = Dates::DateOf(now) + Dates::TimeOf(event_.DateTime());
        event_.SetLastActionTime(today);
        if (!recurrenceThroughoutDay_.Enabled()) {
            workData_.WaitForTime(event_.WakeUp(), today);
            enabled_ = Ms(today) > nowMs;
            return;
        }
        if (ResumeWindow(nowMs))
            return;
    }
    TDateTime next;
    if (NextOccurrenceAfter(nowMs, next))
        ArmOccurrence(next);
}

bool TSchedulerTask::ResumeWindow(int64_t nowMs) {
    const TSchedulerRecurrenceThroughoutDay& rule = recurrenceThroughoutDay_;
    int64_t day;
    if (!rule.Enabled() || !WindowDayOf(nowMs, day))
        return false;
    const TSchedulerDayWindow window = rule.WindowOn(day);
    switch (rule.Mode()) {
    case TSchedulerThroughoutDayMode::Tracks:
        workData_.WaitForTracks(rule.Value());
        break;
    case TSchedulerThroughoutDayMode::Minutes: {
        if (rule.Value() < 1) // a rule never set has no step
            return false;
        // The day's series starts at the window's start; its first value after now.
        const int64_t step = int64_t{rule.Value()} * 60000;
        const int64_t next = window.start + ((nowMs - window.start) / step + 1) * step;
        if (!window.Contains(next))
            return false;
        workData_.WaitForTime(event_.WakeUp(), FromMs(next));
        break;
    }
    default: // an unknown mode repeats nothing within the day
        return false;
    }
    workData_.SetWithinDay(true);
    event_.SetLastActionTime(FromMs(window.start)); // the occurrence of that day
    enabled_ = true;
    return true;
}

void TSchedulerTask::ArmOccurrence(TDateTime moment) {
    event_.SetLastActionTime(moment);
    workData_.WaitForTime(event_.WakeUp(), moment);
    enabled_ = true;
}

bool TSchedulerTask::NextOccurrence(TDateTime from, TDateTime& next) {
    next = recurrence_.NextDate(from);
    return next > from;
}

template <class Before> bool TSchedulerTask::WalkOccurrences(Before before, TDateTime& found) {
    const TDateTime reference = Later(workData_.AnchorTime(), event_.ReferenceTime());
    TDateTime moment = reference;
    if (walkReference_ == reference && walkMoment_ > moment && before(walkMoment_))
        moment = walkMoment_;
    for (size_t step = 0; before(moment); ++step) {
        walkReference_ = reference;
        walkMoment_ = moment;
        if (!recurrence_.Enabled() || step == kMaxOccurrenceSteps ||
            !NextOccurrence(moment, moment))
            return false;
    }
    found = moment;
    return true;
}

bool TSchedulerTask::FirstOccurrenceDay(int64_t dayMs, int64_t& found) {
    TDateTime moment;
    if (!WalkOccurrences([dayMs](TDateTime m) { return DayOf(Ms(m)) < dayMs; }, moment))
        return false;
    found = DayOf(Ms(moment));
    return true;
}

bool TSchedulerTask::WindowDayOf(int64_t momentMs, int64_t& dayMs) {
    // Windows do not overlap: the one of the moment's own day, or the one of the day before
    // when it reaches past midnight.
    const int64_t own = DayOf(momentMs);
    for (const int64_t day : {own, own - kDayMs}) {
        int64_t occurrence;
        if (recurrenceThroughoutDay_.WindowOn(day).Contains(momentMs) &&
            FirstOccurrenceDay(day, occurrence) && occurrence == day) {
            dayMs = day;
            return true;
        }
    }
    return false;
}

bool TSchedulerTask::NextOccurrenceAfter(int64_t afterMs, TDateTime& next) {
    const TSchedulerRecurrenceThroughoutDay& rule = recurrenceThroughoutDay_;
    if (rule.Enabled()) {
        // The first occurrence day whose window starts after the moment.
        const int64_t start = rule.StartMs();
        int64_t day;
        if (!FirstOccurrenceDay(DayOf(afterMs - start) + kDayMs, day))
            return false;
        next = FromMs(day + start);
        return true;
    }
    return recurrence_.Enabled() &&
           WalkOccurrences([afterMs](TDateTime m) { return Ms(m) <= afterMs; }, next);
}

void TSchedulerTask::NotifyScheduled() {
    actions_.Scheduled();
    NotifyTrackStarted();
}

void TSchedulerTask::SyncAgenda() {
    if (listed_ && scheduler_)
        scheduler_->Tasks().Schedule(*this);
}

void TSchedulerTask::NotifyRunSkipped(TDateTime moment) const {
    const std::string at = Dates::FormatIso(moment).substr(0, 19);
    BRXNotify({BRXNoticeKeys::RunSkipped,
               {name_, at},
               "the run of \"" + name_ + "\" at " + at +
                   " was skipped: the computer slept or the player was not running",
               true});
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
        Execute(false, moment, now);
        break;
    case TSchedulerDue::Missed:
        if (event_.WakeUp()) {
            // Late, but a whole run all the same: its actions go on to their end.
            Execute(false, moment, now);
            break;
        }
        NotifyRunSkipped(moment);
        UpdateLastActionTime(moment);
        SetEnabled(false);
        Reschedule(moment, now);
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
    const TDateTime now = Now();
    AfterExecute(now, now);
}

// --- running and re-arming ------------------------------------------------------------------

void TSchedulerTask::ExecuteNow() {
    const TDateTime now = Now();
    Execute(true, now, now);
}

void TSchedulerTask::Execute(bool byEvent, TDateTime moment, TDateTime now) {
    if (IsRunning())
        return;
    const TSchedulerEventKind kind = event_.Kind();
    if (!byEvent || kind != TSchedulerEventKind::OnTime)
        UpdateLastActionTime(moment);
    if ((kind == TSchedulerEventKind::OnTime || kind == TSchedulerEventKind::OnEndOfInterval) &&
        event_.WaitForTrackToFinish() && scheduler_ && scheduler_->IsTrackPlaying()) {
        workData_.WaitForTracks(1); // runs when the current track has finished
        SyncAgenda();
        return;
    }
    // A late run is made now, and the task goes on from there.
    const TDateTime ranAt =
        TScheduler::CheckDue(now, moment) == TSchedulerDue::Missed ? now : moment;
    workData_.ReleaseTimer();
    if (scheduler_)
        scheduler_->DoTaskRun(*this);
    try {
        actions_.Execute();
    } catch (...) {
        // The run has happened all the same: re-arm, so that a failing action does not make
        // the task fail again on every tick, then let the error go on to the caller.
        AfterExecute(ranAt, now);
        throw;
    }
    AfterExecute(ranAt, now);
}

void TSchedulerTask::AfterExecute(TDateTime moment, TDateTime now) {
    if (IsRunning() || !enabled_)
        return;
    SetEnabled(false);
    Reschedule(moment, now);
}

void TSchedulerTask::UpdateLastActionTime(TDateTime moment) {
    // Repetitions inside a day's window keep the anchor at the occurrence that opened it.
    if (workData_.WithinDay())
        return;
    event_.SetLastActionTime(moment);
    workData_.SetAnchorTime(moment);
}

void TSchedulerTask::Reschedule(TDateTime moment, TDateTime now) {
    if (enabled_ || IsRunning())
        return;
    ScheduleWithinDay(moment, now);
    ScheduleNextOccurrence(moment, now);
    SyncAgenda();
    if (enabled_)
        NotifyScheduled();
    TSchedulerPersistent::Changed();
}

void TSchedulerTask::ScheduleWithinDay(TDateTime moment, TDateTime now) {
    const TSchedulerRecurrenceThroughoutDay& rule = recurrenceThroughoutDay_;
    if (enabled_ || !rule.Enabled())
        return;
    const int64_t ranMs = Ms(moment);
    int64_t day;
    const bool inside = WindowDayOf(ranMs, day);
    switch (rule.Mode()) {
    case TSchedulerThroughoutDayMode::Tracks:
        // Switches to counting even outside the window, where the task stays disabled.
        workData_.WaitForTracks(rule.Value());
        workData_.SetWithinDay(true);
        enabled_ = inside;
        break;
    case TSchedulerThroughoutDayMode::Minutes: {
        if (!inside || rule.Value() < 1)
            break;
        // The previous run plus the step. It lies before the present only when the clock
        // skipped forward; the steps that fell into the gap are this one run.
        const int64_t step = int64_t{rule.Value()} * 60000;
        const int64_t nowMs = Ms(now);
        int64_t next = ranMs + step;
        if (next <= nowMs)
            next += ((nowMs - next) / step + 1) * step;
        if (rule.WindowOn(day).Contains(next)) {
            workData_.WaitForTime(event_.WakeUp(), FromMs(next));
            workData_.SetWithinDay(true);
            enabled_ = true;
        }
        break;
    }
    default: // an unknown mode repeats nothing within the day
        break;
    }
}

void TSchedulerTask::ScheduleNextOccurrence(TDateTime moment, TDateTime now) {
    if (enabled_)
        return;
    TDateTime next;
    if (NextOccurrenceAfter(std::max(Ms(moment), Ms(now)), next))
        ArmOccurrence(next);
}

// --- persistence ----------------------------------------------------------------------------

void TSchedulerTask::DataLoad(TBRXXMLNode node) {
    Load(node, nullptr);
}

void TSchedulerTask::Load(TBRXXMLNode node, const TDateTime* fileLoadedAt) {
    TBRXUpdateScope update(*this);
    const TBRXXMLAttributes attributes = node.Attributes();
    id_ = attributes.GetValue("id");
    SetName(attributes.GetValueView("name"));
    // The first child of each name, found in one pass; a missing child is an empty handle,
    // which answers every default. Children are visited by reference: a copy of a handle just
    // built waits for the stores that built it.
    TBRXXMLNode event, withinDay, recurrence, actions;
    node.Enum([&](const TBRXXMLNode& child) {
        const std::string_view name = child.Name();
        TBRXXMLNode* found = name == "event"                     ? &event
                             : name == "recurrenceThroughoutDay" ? &withinDay
                             : name == "recurrence"              ? &recurrence
                             : name == "actions"                 ? &actions
                                                                 : nullptr;
        if (found && found->IsEmpty())
            *found = child;
    });
    event_.DataLoad(event);
    recurrenceThroughoutDay_.DataLoad(withinDay);
    recurrence_.DataLoad(recurrence);
    actions_.DataLoad(actions);
    const bool enabled = attributes.GetValueAsBoolean("enabled", false);
    // Stored waiting for an occurrence that has passed since: the player was not running
    // then, and the run is lost. A task with a window is left out: its file does not tell
    // whether the occurrence ran and the window's steps were waited for.
    const TDateTime now = fileLoadedAt ? *fileLoadedAt : Now();
    const TDateTime waitedFor = event_.ReferenceTime();
    const bool lost = fileLoadedAt && enabled && event_.Kind() == TSchedulerEventKind::OnTime &&
                      !recurrenceThroughoutDay_.Enabled() && Ms(waitedFor) <= Ms(now);
    if (enabled)
        Enable(now);
    else
        SetEnabled(false);
    if (lost)
        NotifyRunSkipped(waitedFor);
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
