// TScheduler, the root of the data model with its one-second tick and the task file;
// TSchedulerTasks, its task list; ISchedulerListener; the outcome of loading a task file.
#pragma once

#include "core/SchedulerPersistent.h"
#include "core/SchedulerTask.h"
#include "runtime/base/DateUtils.h"
#include "runtime/base/ListenerList.h"
#include "runtime/base/ObjectList.h"
#include "runtime/base/Timer.h"
#include "runtime/base/Xml.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TScheduler;

// Told of the scheduler's changes and ticks; registered in TScheduler::Listeners, not owned.
class ISchedulerListener {
public:
    // Something in the scheduler or one of its tasks changed; once per update at most.
    virtual void NotifyChanged() = 0;
    // A tick was processed; `now` is its local time.
    virtual void NotifyTime(TDateTime now) = 0;
    // The local time before which NotifyTime changes nothing that the next NotifyTime does
    // not set again, and writes, sends and shows nothing new (see TScheduler::QuietUntil).
    // The base knows of nothing: every tick counts.
    virtual TDateTime QuietUntil(TDateTime now) { return now; }

protected:
    ~ISchedulerListener() = default;
};

// How a due moment compares with the present.
enum class TSchedulerDue : uint8_t { NotYet = 0, Missed = 1, Due = 2 };

// The tasks in list order: the order of the file and of every check and notification.
class TSchedulerTasks : private TBRXObjectList<TSchedulerTask> {
    using Base = TBRXObjectList<TSchedulerTask>;

public:
    explicit TSchedulerTasks(TScheduler* scheduler) : scheduler_(scheduler) {}
    ~TSchedulerTasks();

    TScheduler* Scheduler() const { return scheduler_; }

    using Base::begin;
    using Base::Count;
    using Base::end;
    using Base::IndexOf;
    using Base::IsEmpty;
    using Base::Items;
    using Base::operator[];

    // Frees every task, last first.
    void Clear();
    // Frees the task at `index`.
    void Delete(size_t index);
    // Takes `task` out without freeing it; empty when it is not in the list.
    std::unique_ptr<TSchedulerTask> Extract(const TSchedulerTask* task);

    // Appends a new, disabled task with a fresh ID whose changes reach the scheduler.
    // Signals nothing by itself.
    TSchedulerTask* Add();
    // The first task whose ID equals `id` exactly, or null. IDs need not be unique.
    TSchedulerTask* FindByID(std::string_view id) const;
    // FindByID, or else Add with that ID.
    TSchedulerTask* GetOrCreate(std::string_view id);

    // CheckTime of every task in list order that waits for a moment that has come, or whose
    // actions prepare on every tick; the others would do nothing.
    void CheckTime(TDateTime now);
    // The earliest moment an enabled task waits for, into `moment`; false when none waits.
    bool EarliestMoment(TDateTime& moment) const;
    // The local time before which CheckTime does nothing: the earliest moment that a task
    // not running waits for, or earlier where its actions' tick acts before that moment.
    // Infinity when nothing waits.
    TDateTime QuietUntil() const;

    // Each calls the task operation of the same name on every task in list order.
    void NotifyTrackFinished();
    void NotifyTrackStarted();
    void NotifyEndOfQueue();
    void NotifyEndOfPlaylist();

    // Every child element of `node` in document order, whatever its name, becomes a task.
    void DataLoad(TBRXXMLNode node);
    // One child "task" per task that is not excluded from saving.
    void DataSave(TBRXXMLNode node) const;

private:
    friend class TSchedulerTask;
    using AgendaKey = TSchedulerAgenda::key_type;
    using TVisit = std::pair<uint64_t, TSchedulerTask*>; // list order, task

    void ForEach(void (TSchedulerTask::*notify)());
    // The agenda: each task's moment kept until the task changes what it waits for, so that
    // a tick looks only at the tasks whose moment has come.
    void Schedule(TSchedulerTask& task);
    void Unschedule(TSchedulerTask& task);
    // A task that waits for a moment, as it was when it had loaded; kept in list order.
    struct TWaiting {
        AgendaKey key;
        TSchedulerTask* task;
        bool ticks;
        TSchedulerAgenda::iterator entry; // set by BuildAgenda
    };
    void BuildAgenda(std::vector<TWaiting>& waiting);
    // A new task joins the list: its place in list order, its changes reach the scheduler.
    void Listed(TSchedulerTask& task);
    // The OnChanged of every listed task.
    void TaskChanged(TSchedulerPersistent* task);

    TScheduler* scheduler_;
    uint64_t nextOrder_ = 0;
    TSchedulerAgenda moments_;
    // Tasks waiting for a moment whose actions use every tick, by list order.
    std::map<uint64_t, TSchedulerTask*> ticking_;
    // The tasks of the running tick, in list order; a task freed meanwhile becomes null.
    std::vector<TVisit> visiting_, due_;
    bool inTick_ = false;
    bool agendaDeferred_ = false; // while loading
};

// What LoadFromFile found. A file that exists but did not load whole must not be written
// over before a copy of it is kept.
struct TSchedulerLoadStatus {
    enum class Kind {
        Loaded,         // the whole file is in memory
        Missing,        // no file: an empty task list
        Unreadable,     // the file exists but could not be read
        Refused,        // not a regular file, or too large: not read, and not to be written over
        Malformed,      // it does not parse (an empty file included)
        NoRootElement,  // it parses but has no "scheduler" element
        Repaired,       // loaded after text that is not UTF-8 or not allowed in XML was replaced
        UnknownActions, // loaded without the actions of classes that are not registered
        Failed,         // loading raised (an incompatible pair of actions); partly loaded
    };
    Kind kind = Kind::Loaded;
    std::string description; // why it did not load whole
    std::string keptAs;      // where the file was kept, empty when it was not
    bool Complete() const { return kind == Kind::Loaded || kind == Kind::Missing; }
    // Whether saving over the file loses nothing that is not kept elsewhere.
    bool MayBeWrittenOver() const { return Complete() || !keptAs.empty(); }
};

// Whether LoadFromFile keeps a file that did not load whole as "<file>.bad".
enum class TSchedulerBadFile { Keep, Ignore };

// Owns the tasks, drives them from a 1000 ms timer (running from construction to destruction)
// and tells listeners. A subclass overrides IsTrackPlaying to make waiting for the track
// work, and may override DataLoad/DataSave to add root attributes, calling the inherited
// operation for the tasks.
class TScheduler : public TSchedulerPersistent {
public:
    TScheduler();
    ~TScheduler() override;
    const char* ClassName() const override { return "TScheduler"; }

    TBRXListenerList<ISchedulerListener>& Listeners() { return listeners_; }
    TSchedulerTasks& Tasks() { return tasks_; }
    const TSchedulerTasks& Tasks() const { return tasks_; }

    // The largest task file that is read.
    static constexpr size_t kMaxFileBytes = size_t{256} << 20;
    // The element whose children are the tasks; a load parses them a slice at a time.
    static constexpr const char* kTaskListPath = "scheduler/tasks";

    // Reads the file (a missing one is an empty task list), then in one update clears the
    // list and loads the "scheduler" element, so a load of tasks ends with one NotifyChanged.
    // A file that did not load whole is copied to "<file>.bad" first, before the update ends
    // (listeners write the file on that notification), unless `badFile` is Ignore. A file
    // that is not a regular file or is larger than kMaxFileBytes is not read and not copied:
    // it is Refused, and with Keep a notice says that it is left as it is. An exception while
    // loading still propagates, keeping the tasks loaded so far.
    TSchedulerLoadStatus LoadFromFile(const std::string& fileName,
                                      TSchedulerBadFile badFile = TSchedulerBadFile::Keep);
    // The same from text; nothing is kept.
    TSchedulerLoadStatus LoadFromString(std::string_view text);
    // The outcome of the last load, also of one that raised.
    const TSchedulerLoadStatus& LastLoad() const { return lastLoad_; }
    // A document with the root "scheduler" filled by DataSave; the file is replaced
    // atomically. Raises EBRXFileError.
    void SaveToFile(const std::string& fileName) const;
    std::string SaveToString() const;
    // Copies `fileName` to "<fileName>.bad" (replacing an older copy; moving the file there
    // when it cannot be read) and says so in one line on standard error. Answers the copy's
    // name, or empty when nothing could be kept.
    static std::string KeepBadFile(const std::string& fileName, std::string_view reason);

    // Frees every task inside one update; signals nothing by itself.
    void Clear();
    // Told by an action list that it left out an action whose class is not registered, so
    // that the load in progress does not count as whole.
    void NoteSkippedAction(std::string_view className);

    // Each runs the task list's operation of the same name inside one update.
    void NotifyTrackStarted();
    void NotifyTrackFinished();
    void NotifyEndOfQueue();
    void NotifyEndOfPlaylist();

    // Whether there is a current track to wait for; false here.
    virtual bool IsTrackPlaying() { return false; }
    // The tick: inside one update every task checks its moment in list order, then every
    // listener hears NotifyTime; the changes of the tick reach listeners once, afterwards.
    virtual void DoOnTime(TDateTime now);
    // Called by a task right before it runs its actions; nothing here. For observers such as
    // tools and logs; it must not change the task.
    virtual void DoTaskRun(TSchedulerTask& task) { static_cast<void>(task); }
    // Called by the task list once `task` has been loaded from `node`; nothing here. For tools
    // that look at what the file stored; it must not change the task.
    virtual void DoTaskLoaded(const TSchedulerTask& task, TBRXXMLNode node) {
        static_cast<void>(task);
        static_cast<void>(node);
    }
    // The local time before which a tick changes nothing that the next tick does not set
    // again: no task is due, no action's tick acts and no listener's report changes. The
    // tick's timer promises it, a second earlier for the rounding of local times, so that a
    // virtual clock may leap over the ticks before it. `now` when the next tick may act.
    TDateTime QuietUntil(TDateTime now);

    // Due when `moment` is `now` to the millisecond or at most 5 seconds before it; not yet
    // when it is later (or either is not a number); missed otherwise. A moment that looks
    // missed is compared again as UTC instants, so a moment in the hour that the clock skips
    // counts as due at the first tick after the gap.
    static TSchedulerDue CheckDue(TDateTime now, TDateTime moment);

    // The first child "tasks" holds the tasks; without one the list stays empty.
    void DataLoad(TBRXXMLNode node) override;
    void DataSave(TBRXXMLNode node) const override;

protected:
    // OnChanged, then NotifyChanged to every listener in list order.
    void DoChanged(TBRXChanges changes) override;

private:
    // Runs a task list operation inside one update, closed also when it raises.
    void InUpdate(void (TSchedulerTasks::*operation)());
    // Loads a read document; `keepFile` names the file to keep when it did not load whole.
    TSchedulerLoadStatus LoadDocument(TBRXXMLDocument& document, const TBRXXMLLoadResult& read,
                                      const std::string* keepFile);

    TSchedulerTasks tasks_;
    TBRXTimer timer_;
    TBRXListenerList<ISchedulerListener> listeners_;
    TSchedulerLoadStatus lastLoad_;
    // The actions left out by the load in progress.
    size_t skippedActions_ = 0;
    std::string firstSkippedClass_;
};
