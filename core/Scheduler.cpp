// The task list, the tick, change delivery and the task file of TScheduler.
#include "core/Scheduler.h"

#include "runtime/base/DateUtils.h"
#include "runtime/base/Exceptions.h"
#include "runtime/base/Notices.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// --- TSchedulerTasks ------------------------------------------------------------------------

TSchedulerTasks::~TSchedulerTasks() {
    Clear();
}

void TSchedulerTasks::Clear() {
    while (!IsEmpty())
        Delete(Count() - 1);
}

void TSchedulerTasks::Delete(size_t index) {
    if (index >= Count())
        return;
    Items(index)->listed_ = false;
    Base::Delete(index);
}

std::unique_ptr<TSchedulerTask> TSchedulerTasks::Extract(const TSchedulerTask* task) {
    std::unique_ptr<TSchedulerTask> owned = Base::Extract(task);
    if (owned)
        owned->listed_ = false;
    return owned;
}

TSchedulerTask* TSchedulerTasks::Add() {
    TSchedulerTask* task = Base::Add(std::make_unique<TSchedulerTask>(scheduler_));
    task->listed_ = true;
    TScheduler* scheduler = scheduler_;
    task->OnChanged = [scheduler](TSchedulerPersistent*) {
        scheduler->Changed();
    };
    return task;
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

// By index: a task run may add or free tasks.
void TSchedulerTasks::CheckTime(TDateTime now) {
    for (size_t i = 0; i < Count(); ++i)
        Items(i)->CheckTime(now);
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
    Reserve(node.Count());
    node.Enum([this](TBRXXMLNode child) { Add()->DataLoad(child); });
}

void TSchedulerTasks::DataSave(TBRXXMLNode node) const {
    for (const auto& task : *this)
        if (!task->IsExcludedFromSaving())
            task->DataSave(node.Add("task"));
}

// --- TScheduler -----------------------------------------------------------------------------

TScheduler::TScheduler() : tasks_(this), timer_(1000, [this] { DoOnTime(Now()); }) {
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

void TScheduler::DoChanged(TBRXChanges changes) {
    TSchedulerPersistent::DoChanged(changes);
    listeners_.Enumerate([](ISchedulerListener* listener) { listener->NotifyChanged(); });
}

TSchedulerDue TScheduler::CheckDueClose(TDateTime now, TDateTime moment) {
    using Dates = TBRXDateUtils;
    if (Dates::SameMillisecond(now, moment))
        return TSchedulerDue::Due;
    if (!(moment <= now))
        return TSchedulerDue::NotYet;
    constexpr int64_t kToleranceMs = 5000;
    if (Dates::DateTimeToMilliseconds(now) - Dates::DateTimeToMilliseconds(moment) <= kToleranceMs)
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
    const TBRXXMLLoadResult read = document.LoadFromFile(fileName, kMaxFileBytes);
    return LoadDocument(document, read, badFile == TSchedulerBadFile::Keep ? &fileName : nullptr);
}

TSchedulerLoadStatus TScheduler::LoadFromString(std::string_view text) {
    TBRXXMLDocument document;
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
    if (skippedActions_ > 0) {
        const std::string skipped =
            std::to_string(skippedActions_) +
            (skippedActions_ == 1 ? " action of a class" : " actions of classes") +
            " not known here left out, the first of class \"" + firstSkippedClass_ + "\"";
        if (lastLoad_.Complete()) {
            lastLoad_.kind = Kind::UnknownActions;
            lastLoad_.description = skipped;
        } else {
            lastLoad_.description += "; " + skipped;
        }
        if (keepFile && lastLoad_.keptAs.empty())
            lastLoad_.keptAs = KeepBadFile(*keepFile, lastLoad_.description);
    }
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
