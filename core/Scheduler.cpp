// The task list, the tick, change delivery and the task file of TScheduler.
#include "core/Scheduler.h"

#include "runtime/base/DateUtils.h"
#include "runtime/base/Exceptions.h"
#include "runtime/base/Notices.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

// --- TSchedulerTasks ------------------------------------------------------------------------

TSchedulerTasks::~TSchedulerTasks() {
    Clear();
}

void TSchedulerTasks::Clear() {
    // The whole agenda goes at once, so that no task looks itself up in it.
    moments_.clear();
    ticking_.clear();
    for (const auto& task : *this)
        task->inAgendaMoments_ = task->inAgendaTicking_ = false;
    while (!IsEmpty())
        Delete(Count() - 1);
}

void TSchedulerTasks::Delete(size_t index) {
    if (index >= Count())
        return;
    TSchedulerTask* task = Items(index);
    task->listed_ = false;
    Unschedule(*task);
    Base::Delete(index);
}

std::unique_ptr<TSchedulerTask> TSchedulerTasks::Extract(const TSchedulerTask* task) {
    std::unique_ptr<TSchedulerTask> owned = Base::Extract(task);
    if (owned) {
        owned->listed_ = false;
        Unschedule(*owned);
    }
    return owned;
}

TSchedulerTask* TSchedulerTasks::Add() {
    TSchedulerTask* task = Base::Add(std::make_unique<TSchedulerTask>(scheduler_));
    Listed(*task);
    return task;
}

void TSchedulerTasks::Listed(TSchedulerTask& task) {
    task.listed_ = true;
    task.order_ = ++nextOrder_;
    task.OnChanged = TSchedulerPersistent::TNotifyEvent::Bind<&TSchedulerTasks::TaskChanged>(this);
}

void TSchedulerTasks::TaskChanged(TSchedulerPersistent*) {
    scheduler_->Changed();
}

TSchedulerTask* TSchedulerTasks::FindByID(std::string_view id) const {
    for (const auto& task : *this)
        if (task->ID() == id)
            return task.get();
    return nullptr;
}

TSchedulerTask* TSchedulerTasks::GetOrCreate(std::string_view id) {
    if (TSchedulerTask* task = FindByID(id))
        return task;
    TSchedulerTask* task = Add();
    task->SetID(std::string(id));
    return task;
}

namespace {

// The agenda's key of a moment; a moment that is not a finite number never comes.
int64_t AgendaMs(TDateTime moment) {
    return std::isfinite(moment) ? TBRXDateUtils::DateTimeToMilliseconds(moment)
                                 : std::numeric_limits<int64_t>::max();
}

} // namespace

void TSchedulerTasks::Schedule(TSchedulerTask& task) {
    if (agendaDeferred_)
        return;
    const bool waits = task.enabled_ && task.workData_.Kind() == TSchedulerEventKind::OnTime;
    if (waits) {
        const int64_t ms = AgendaMs(task.workData_.Time());
        if (!task.inAgendaMoments_) {
            task.agendaEntry_ = moments_.emplace(AgendaKey{ms, task.order_}, &task).first;
            task.inAgendaMoments_ = true;
        } else if (task.agendaEntry_->first.first != ms) {
            auto entry = moments_.extract(task.agendaEntry_); // moved, not allocated again
            entry.key().first = ms;
            task.agendaEntry_ = moments_.insert(std::move(entry)).position;
        }
    } else if (task.inAgendaMoments_) {
        moments_.erase(task.agendaEntry_);
        task.inAgendaMoments_ = false;
    }
    const bool ticks = waits && task.actions_.UsesTick();
    if (ticks == task.inAgendaTicking_)
        return;
    task.inAgendaTicking_ = ticks;
    if (ticks) {
        ticking_.emplace(task.order_, &task);
        // Room for a tick over all of them, so that a tick with nothing due allocates nothing.
        visiting_.reserve(ticking_.size());
    } else {
        ticking_.erase(task.order_);
    }
}

void TSchedulerTasks::Unschedule(TSchedulerTask& task) {
    if (task.inAgendaMoments_)
        moments_.erase(task.agendaEntry_);
    if (task.inAgendaTicking_)
        ticking_.erase(task.order_);
    task.inAgendaMoments_ = task.inAgendaTicking_ = false;
    if (inTick_)
        for (auto& visit : visiting_)
            if (visit.second == &task)
                visit.second = nullptr;
}

void TSchedulerTasks::CheckTime(TDateTime now) {
    // Collected first, in list order: a task run may re-arm, add or free tasks.
    const int64_t nowMs = TBRXDateUtils::DateTimeToMilliseconds(now);
    due_.clear();
    for (auto it = moments_.begin(); it != moments_.end() && it->first.first <= nowMs; ++it)
        due_.emplace_back(it->first.second, it->second);
    std::sort(due_.begin(), due_.end());
    visiting_.clear();
    auto due = due_.begin();
    for (const auto& ticking : ticking_) {
        for (; due != due_.end() && due->first < ticking.first; ++due)
            visiting_.push_back(*due);
        if (due != due_.end() && due->first == ticking.first)
            ++due;
        visiting_.push_back(ticking);
    }
    visiting_.insert(visiting_.end(), due, due_.end());
    inTick_ = true;
    try {
        for (const auto& visit : visiting_)
            if (visit.second)
                visit.second->CheckTime(now);
    } catch (...) {
        inTick_ = false;
        throw;
    }
    inTick_ = false;
}

bool TSchedulerTasks::EarliestMoment(TDateTime& moment) const {
    if (moments_.empty() || moments_.begin()->first.first == std::numeric_limits<int64_t>::max())
        return false;
    moment = TBRXDateUtils::MillisecondsToDateTime(moments_.begin()->first.first);
    return true;
}

TDateTime TSchedulerTasks::QuietUntil() const {
    // A running task does not look at its moment; it ends with an event, not with time.
    TDateTime until = std::numeric_limits<TDateTime>::infinity();
    for (const auto& [key, task] : moments_)
        if (key.first == std::numeric_limits<int64_t>::max()) {
            break;
        } else if (!task->IsRunning()) {
            until = TBRXDateUtils::MillisecondsToDateTime(key.first);
            break;
        }
    for (const auto& [order, task] : ticking_)
        if (!task->IsRunning())
            until = std::min(until, task->actions_.TickQuietUntil(task->workData_.Time()));
    return until;
}

void TSchedulerTasks::ForEach(void (TSchedulerTask::*notify)()) {
    for (size_t i = 0; i < Count(); ++i)
        (Items(i)->*notify)();
}

void TSchedulerTasks::NotifyTrackFinished() {
    ForEach(&TSchedulerTask::NotifyTrackFinished);
}

void TSchedulerTasks::NotifyTrackStarted() {
    ForEach(&TSchedulerTask::NotifyTrackStarted);
}

void TSchedulerTasks::NotifyEndOfQueue() {
    ForEach(&TSchedulerTask::NotifyEndOfQueue);
}

void TSchedulerTasks::NotifyEndOfPlaylist() {
    ForEach(&TSchedulerTask::NotifyEndOfPlaylist);
}

void TSchedulerTasks::DataLoad(TBRXXMLNode node) {
    Clear();
    // The agenda is built once the tasks are armed, from their moments in order; the tasks
    // loaded so far go into it also when loading raises. What each task waits for is noted
    // right after it loads, while it is still in the processor's caches.
    std::vector<TWaiting> waiting;
    struct TBuildAgenda {
        TSchedulerTasks& tasks;
        std::vector<TWaiting>& waiting;
        TBuildAgenda(TSchedulerTasks& t, std::vector<TWaiting>& w) : tasks(t), waiting(w) {
            tasks.agendaDeferred_ = true;
        }
        ~TBuildAgenda() {
            tasks.agendaDeferred_ = false;
            tasks.BuildAgenda(waiting);
        }
    } build(*this, waiting);
    const TDateTime now = Now();
    node.Enum([this, now, &waiting](const TBRXXMLNode& child) {
        TSchedulerTask* task =
            Base::Add(std::unique_ptr<TSchedulerTask>(new TSchedulerTask(scheduler_, {})));
        Listed(*task);
        task->Load(child, &now);
        if (task->enabled_ && task->workData_.Kind() == TSchedulerEventKind::OnTime)
            waiting.push_back({{AgendaMs(task->workData_.Time()), task->order_},
                               task,
                               task->actions_.UsesTick(),
                               {}});
        scheduler_->DoTaskLoaded(*task, child);
    });
}

void TSchedulerTasks::BuildAgenda(std::vector<TWaiting>& waiting) {
    // Into the agenda in the order of the moments, so that each goes in at its end; then each
    // task is told its entry in list order, the order the tasks lie in memory. Only the
    // moments and their places are sorted, and stably: `waiting` is in list order, which
    // orders equal moments as the agenda's key does. A merge is also much quicker than a
    // partitioning sort when many tasks share a moment, as tasks that repeat at a few times
    // of day do.
    struct TMoment {
        int64_t ms;
        size_t place;
    };
    std::vector<TMoment> byMoment(waiting.size());
    for (size_t i = 0; i < waiting.size(); ++i)
        byMoment[i] = {waiting[i].key.first, i};
    std::stable_sort(byMoment.begin(), byMoment.end(),
                     [](const TMoment& a, const TMoment& b) { return a.ms < b.ms; });
    for (const TMoment& moment : byMoment) {
        TWaiting& entry = waiting[moment.place];
        entry.entry = moments_.emplace_hint(moments_.end(), entry.key, entry.task);
    }
    for (const TWaiting& entry : waiting) {
        TSchedulerTask& task = *entry.task;
        task.agendaEntry_ = entry.entry;
        task.inAgendaMoments_ = true;
        if (entry.ticks) {
            ticking_.emplace_hint(ticking_.end(), task.order_, &task);
            task.inAgendaTicking_ = true;
        }
    }
    // Room for a tick over all of them, so that a tick with nothing due allocates nothing.
    visiting_.reserve(ticking_.size());
}

void TSchedulerTasks::DataSave(TBRXXMLNode node) const {
    for (const auto& task : *this)
        if (!task->IsExcludedFromSaving())
            task->DataSave(node.Add("task"));
}

// --- TScheduler -----------------------------------------------------------------------------

TScheduler::TScheduler() : tasks_(this), timer_(1000, [this] { DoOnTime(Now()); }) {
    timer_.SetQuietUntil([this]() -> int64_t {
        const TDateTime now = Now();
        const TDateTime until = QuietUntil(now);
        if (!(until > now))
            return std::numeric_limits<int64_t>::min();
        if (std::isinf(until))
            return std::numeric_limits<int64_t>::max();
        constexpr int64_t kRoundingMs = 1000;
        return TBRXDateUtils::LocalDateTimeToUnixMs(until) - kRoundingMs;
    });
    timer_.SetEnabled(true);
}

TScheduler::~TScheduler() {
    timer_.SetEnabled(false);
    // Freed while the scheduler is whole: a task takes itself out of this list.
    tasks_.Clear();
}

void TScheduler::DoOnTime(TDateTime now) {
    TBRXUpdateScope update(*this);
    tasks_.CheckTime(now);
    listeners_.Enumerate([now](ISchedulerListener* listener) { listener->NotifyTime(now); });
}

TDateTime TScheduler::QuietUntil(TDateTime now) {
    TDateTime until = tasks_.QuietUntil();
    listeners_.Enumerate([now, &until](ISchedulerListener* listener) {
        until = std::min(until, listener->QuietUntil(now));
    });
    return std::max(until, now);
}

void TScheduler::DoChanged(TBRXChanges changes) {
    TSchedulerPersistent::DoChanged(changes);
    listeners_.Enumerate([](ISchedulerListener* listener) { listener->NotifyChanged(); });
}

TSchedulerDue TScheduler::CheckDue(TDateTime now, TDateTime moment) {
    using Dates = TBRXDateUtils;
    if (std::isnan(now) || std::isnan(moment))
        return TSchedulerDue::NotYet;
    const int64_t nowMs = Dates::DateTimeToMilliseconds(now);
    const int64_t momentMs = Dates::DateTimeToMilliseconds(moment);
    if (momentMs > nowMs)
        return TSchedulerDue::NotYet;
    constexpr int64_t kToleranceMs = 5000;
    if (nowMs - momentMs <= kToleranceMs)
        return TSchedulerDue::Due;
    // A local moment that the clock skipped maps to the first instant after the gap.
    if (Dates::LocalDateTimeToUnixMs(now) - Dates::LocalDateTimeToUnixMs(moment) <= kToleranceMs)
        return TSchedulerDue::Due;
    return TSchedulerDue::Missed;
}

void TScheduler::InUpdate(void (TSchedulerTasks::*operation)()) {
    TBRXUpdateScope update(*this);
    (tasks_.*operation)();
}

void TScheduler::Clear() {
    InUpdate(&TSchedulerTasks::Clear);
}

void TScheduler::NotifyTrackStarted() {
    InUpdate(&TSchedulerTasks::NotifyTrackStarted);
}

void TScheduler::NotifyTrackFinished() {
    InUpdate(&TSchedulerTasks::NotifyTrackFinished);
}

void TScheduler::NotifyEndOfQueue() {
    InUpdate(&TSchedulerTasks::NotifyEndOfQueue);
}

void TScheduler::NotifyEndOfPlaylist() {
    InUpdate(&TSchedulerTasks::NotifyEndOfPlaylist);
}

void TScheduler::DataLoad(TBRXXMLNode node) {
    tasks_.DataLoad(node.FindNode("tasks")); // an empty handle when missing: no tasks
}

void TScheduler::DataSave(TBRXXMLNode node) const {
    tasks_.DataSave(node.Add("tasks"));
}

// --- the task file --------------------------------------------------------------------------

void TScheduler::NoteSkippedAction(std::string_view className) {
    if (skippedActions_++ == 0)
        firstSkippedClass_ = className;
}

TSchedulerLoadStatus TScheduler::LoadFromFile(const std::string& fileName,
                                              TSchedulerBadFile badFile) {
    TBRXXMLDocument document;
    document.StreamChildrenOf(kTaskListPath);
    const TBRXXMLLoadResult read = document.LoadFromFile(fileName, kMaxFileBytes);
    return LoadDocument(document, read, badFile == TSchedulerBadFile::Keep ? &fileName : nullptr);
}

TSchedulerLoadStatus TScheduler::LoadFromString(std::string_view text) {
    TBRXXMLDocument document;
    document.StreamChildrenOf(kTaskListPath);
    const TBRXXMLLoadResult read = document.LoadFromString(text);
    return LoadDocument(document, read, nullptr);
}

TSchedulerLoadStatus TScheduler::LoadDocument(TBRXXMLDocument& document,
                                              const TBRXXMLLoadResult& read,
                                              const std::string* keepFile) {
    using Kind = TSchedulerLoadStatus::Kind;
    using Read = TBRXXMLLoadResult::Status;
    const TBRXXMLNode root = document.FindNode("scheduler");
    TSchedulerLoadStatus status;
    switch (read.status) {
    case Read::Ok:
    case Read::Repaired:
        if (!root)
            status = {Kind::NoRootElement, "no \"scheduler\" element", {}};
        else if (read.status == Read::Repaired)
            status = {Kind::Repaired, read.description, {}};
        break;
    case Read::Missing:
        status.kind = Kind::Missing;
        break;
    case Read::Refused:
        status = {Kind::Refused, read.description, {}};
        break;
    case Read::Unreadable:
        status = {Kind::Unreadable, read.description, {}};
        break;
    case Read::Malformed:
        status = {Kind::Malformed, read.description, {}};
        break;
    }
    // Kept before the update closes: listeners write the file on its change notification.
    if (keepFile && status.kind == Kind::Refused)
        BRXNotify({BRXNoticeKeys::TaskFileRefused,
                   {*keepFile, status.description},
                   "the task file \"" + *keepFile + "\" is not read (" + status.description +
                       "); it is left as it is and not overwritten",
                   true});
    else if (keepFile && !status.Complete())
        status.keptAs = KeepBadFile(*keepFile, status.description);
    lastLoad_ = status;
    skippedActions_ = 0;
    firstSkippedClass_.clear();

    TBRXUpdateScope update(*this);
    try {
        tasks_.Clear();
        if (root)
            DataLoad(root);
    } catch (const std::exception& error) {
        lastLoad_.kind = Kind::Failed;
        lastLoad_.description = error.what();
        if (keepFile && lastLoad_.keptAs.empty())
            lastLoad_.keptAs = KeepBadFile(*keepFile, error.what());
        throw;
    }
    // What came to light while the tasks loaded: a slice of the list that does not parse
    // (the tasks before it stay loaded), actions of classes that are not registered.
    const auto lost = [&](Kind kind, const std::string& why) {
        if (lastLoad_.Complete()) {
            lastLoad_.kind = kind;
            lastLoad_.description = why;
        } else {
            lastLoad_.description += "; " + why;
        }
    };
    if (document.LastLoad().status == Read::Malformed && read.status != Read::Malformed)
        lost(Kind::Malformed, document.LastLoad().description);
    if (skippedActions_ > 0)
        lost(Kind::UnknownActions,
             std::to_string(skippedActions_) +
                 (skippedActions_ == 1 ? " action of a class" : " actions of classes") +
                 " not known here left out, the first of class \"" + firstSkippedClass_ + "\"");
    if (keepFile && !lastLoad_.Complete() && lastLoad_.kind != Kind::Refused &&
        lastLoad_.keptAs.empty())
        lastLoad_.keptAs = KeepBadFile(*keepFile, lastLoad_.description);
    return lastLoad_;
}

void TScheduler::SaveToFile(const std::string& fileName) const {
    WriteFileAtomically(fileName, SaveToString());
}

std::string TScheduler::SaveToString() const {
    // Streamed: every DataSave writes in document order, so no document is built.
    TBRXXMLWriter writer;
    DataSave(writer.Root().Add("scheduler"));
    return writer.Finish();
}

std::string TScheduler::KeepBadFile(const std::string& fileName, std::string_view reason) {
    const std::string badName = fileName + ".bad";
    std::string failure;
    std::string content;
    const TBRXFileRead read = ReadRegularFile(fileName, kMaxFileBytes, content);
    if (read.status == TBRXFileRead::Status::Unreadable) {
        // Moving it aside still keeps it from being written over.
        if (std::rename(fileName.c_str(), badName.c_str()) != 0)
            failure = std::strerror(errno);
    } else if (!read.Ok()) {
        failure = read.description;
    } else {
        try {
            WriteFileAtomically(badName, content);
        } catch (const EBRXFileError& e) {
            failure = e.what();
        }
    }
    const std::string why(reason);
    if (!failure.empty()) {
        BRXNotify({BRXNoticeKeys::TaskFileNotKept,
                   {fileName, why, failure},
                   "the task file \"" + fileName + "\" did not load whole (" + why +
                       ") and could not be kept: " + failure,
                   true});
        return {};
    }
    BRXNotify({BRXNoticeKeys::TaskFileKept,
               {fileName, why, badName},
               "the task file \"" + fileName + "\" did not load whole (" + why + "); kept as \"" +
                   badName + "\"",
               true});
    return badName;
}
