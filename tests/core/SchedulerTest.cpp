// The scheduler: the tick and its listeners, the due check, the task list and the task file,
// including files that do not load whole and saves cut off by a crash.
#include "CoreTestSupport.h"

#include "runtime/base/Notices.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace coretest;
namespace fs = std::filesystem;

namespace {

// A folder of its own for every test.
class TempFolder {
public:
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern has to be a writable string
    // and not a literal. The directory exists as soon as the constructor returns.
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "vemo-core-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    // Deletes recursively, so the copies and temporary files a test leaves in the folder go with
    // it.
    ~TempFolder() { fs::remove_all(path_); }
    fs::path operator/(const char* name) const { return path_ / name; }
    // Counts direct entries only. Tests use it to show that nothing was left beside the task file;
    // the empty braces stand for the end iterator.
    size_t Count() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(path_), {}));
    }

private:
    fs::path path_;
};

// The scheduler lives from SetUp to TearDown, longer than the locals of a test body. Listeners are
// registered by plain pointer, so a test that adds a local listener has to remove it before its
// body ends.
class SchedulerTest : public ClockTest {
protected:
    void SetUp() override {
        ClockTest::SetUp();
        scheduler_ = std::make_unique<TTestScheduler>();
    }
    void TearDown() override { scheduler_.reset(); }

    // Leaves the task disabled and without a moment: callers set the event first and enable the
    // task afterwards. The recording action writes "name:BeforeExecute" and "name:Execute" to the
    // action log, which is how a test sees the order of runs.
    TSchedulerTask* AddTask(const std::string& name) {
        TSchedulerTask* task = scheduler_->Tasks().Add();
        task->SetName(name);
        task->Actions().Add(TRecordingAction::Class);
        return task;
    }

    std::unique_ptr<TTestScheduler> scheduler_;
};

// Saves the file on every change, as the plug-in does.
class TSavingListener : public ISchedulerListener {
public:
    // Keeps a reference, so the scheduler must outlive the listener. The file may be the very one
    // being loaded, which is what makes a change at the end of a load write over it.
    TSavingListener(TScheduler& scheduler, fs::path file)
        : scheduler_(scheduler), file_(std::move(file)) {}
    void NotifyChanged() override {
        // Counted before the save, so a save that throws is still counted as an attempt.
        ++saves;
        scheduler_.SaveToFile(file_.string());
    }
    void NotifyTime(TDateTime) override {}
    int saves = 0;

private:
    TScheduler& scheduler_;
    fs::path file_;
};

} // namespace

// --- the tick -------------------------------------------------------------------------------

TEST_F(SchedulerTest, TickTellsListenersInOrderThenDeliversOneChange) {
    // Both tasks share a moment one second ahead, so a single AdvanceSeconds(1) makes both due in
    // the same tick.
    for (const char* name : {"a", "b"})
        AddTask(name)->Event().SetDateTime(At(2026, 3, 2, 9, 0, 1));
    for (const auto& task : scheduler_->Tasks())
        task->SetEnabled(true);
    TCountingListener first("first"), second("second");
    scheduler_->Listeners().Add(&first);
    scheduler_->Listeners().Add(&second);
    // Drops what the set-up may have logged, so the expected list covers the tick alone.
    ActionLog().clear();
    AdvanceSeconds(1);
    // Each task finishes its actions before the next one starts, and listeners hear the time after
    // the tasks have run. Two tasks ran, yet each listener gets one NotifyChanged, and it comes
    // after every NotifyTime.
    EXPECT_EQ(ActionLog(),
              (std::vector<std::string>{"a:BeforeExecute", "a:Execute", "b:BeforeExecute",
                                        "b:Execute", "first:NotifyTime", "second:NotifyTime",
                                        "first:NotifyChanged", "second:NotifyChanged"}));
    ActionLog().clear();
    AdvanceSeconds(1); // nothing changes
    EXPECT_EQ(ActionLog(), (std::vector<std::string>{"first:NotifyTime", "second:NotifyTime"}));
    scheduler_->Listeners().Remove(&first);
    scheduler_->Listeners().Remove(&second);
}

TEST_F(SchedulerTest, ListenerRemovingItselfDuringTheTickSkipsNoOther) {
    // Takes itself off the list while the scheduler is walking it. If the removal shifted the
    // remaining entries under the walk, the next listener would miss this tick and end with one
    // call where two are expected.
    struct TLeaving : TCountingListener {
        TScheduler* scheduler = nullptr;
        void NotifyTime(TDateTime now) override {
            TCountingListener::NotifyTime(now);
            scheduler->Listeners().Remove(this);
        }
    } leaving;
    leaving.scheduler = scheduler_.get();
    TCountingListener after;
    scheduler_->Listeners().Add(&leaving);
    scheduler_->Listeners().Add(&after);
    AdvanceSeconds(2);
    EXPECT_EQ(leaving.times, 1);
    EXPECT_EQ(after.times, 2);
    scheduler_->Listeners().Remove(&after);
}

TEST_F(SchedulerTest, ActionErrorStopsTheTickButReleasesTheUpdate) {
    // Added before "later", so the tick reaches it first and its error comes up while "later" is
    // still unchecked.
    TSchedulerTask* failing = scheduler_->Tasks().Add();
    failing->Actions().Add(TSchedulerFailingAction::Class);
    failing->Event().SetDateTime(At(2026, 3, 2, 9, 0, 1));
    TSchedulerTask* later = AddTask("later");
    later->Event().SetDateTime(At(2026, 3, 2, 9, 0, 1));
    failing->SetEnabled(true);
    later->SetEnabled(true);
    TCountingListener listener;
    scheduler_->Listeners().Add(&listener);
    // Calls the tick directly, so the exception reaches the test. It also leaves the test clock
    // where it was, which is why AdvanceSeconds(1) below arrives at this same moment again.
    EXPECT_THROW(scheduler_->DoOnTime(At(2026, 3, 2, 9, 0, 1)), EBRXError);
    EXPECT_FALSE(scheduler_->IsUpdating());
    // The error leaves the tick before listeners are told the time, but releasing the update still
    // delivers the pending change.
    EXPECT_EQ(listener.times, 0);
    EXPECT_EQ(listener.changed, 1);
    EXPECT_TRUE(later->Enabled()); // not checked in that tick
    // The failed run still ended: the task does not fail again on every tick.
    EXPECT_FALSE(failing->Enabled());
    // The task passed over is still within its tolerance, so this tick runs it. The failed task is
    // disabled by now, so nothing throws and the listener gets its first time call.
    AdvanceSeconds(1);
    EXPECT_FALSE(later->Enabled());
    EXPECT_EQ(listener.times, 1);
    scheduler_->Listeners().Remove(&listener);
}

// A run may free tasks that the same tick has still to look at: they are passed by.
TEST_F(SchedulerTest, ARunMayFreeTasksTheTickHasNotReachedYet) {
    struct TFreeingScheduler : TTestScheduler {
        // Only records the name and does not call the base, so the list of runs depends on the
        // tick's walk and not on what actions do.
        void DoTaskRun(TSchedulerTask& task) override {
            runs.push_back(task.Name());
            if (task.Name() == "first")
                delete Tasks()[2];
        }
        std::vector<std::string> runs;
    } scheduler;
    for (const char* name : {"first", "second", "third"}) {
        TSchedulerTask* task = scheduler.Tasks().Add();
        task->SetName(name);
        task->Event().SetDateTime(At(2026, 3, 2, 9, 0, 1));
        task->SetEnabled(true);
    }
    AdvanceSeconds(1);
    EXPECT_EQ(scheduler.runs, (std::vector<std::string>{"first", "second"}));
    // Deleting a task also takes it out of the list, so two of the three remain. A tick that kept
    // plain pointers to the tasks it had yet to check would touch the freed "third" here.
    EXPECT_EQ(scheduler.Tasks().Count(), 2u);
}

// The tick promises quiet until the first moment at which it may act: a task's moment, an
// action's tick that acts before its moment, a listener's report. A virtual clock leaping on
// that promise still runs the task at its moment, also across a daylight-saving change.
class QuietTickTest : public SchedulerTest {
protected:
    const char* TimeZone() const override { return kBerlin; }
};

TEST_F(QuietTickTest, TheTickIsQuietUntilATaskOrAListenerMayAct) {
    struct TRunTimes : TTestScheduler {
        // Stores the clock's time with the name, so the test can tell a run at the right moment
        // from one that came late after a leap.
        void DoTaskRun(TSchedulerTask& task) override {
            runs.push_back(task.Name() + "@" + Iso(Now()));
        }
        std::vector<std::string> runs;
    } scheduler;
    struct TQuietListener : TCountingListener {
        // Infinity means the listener asks for no tick of its own, which leaves the tasks to
        // decide how long the quiet lasts.
        TDateTime until = std::numeric_limits<TDateTime>::infinity();
        TDateTime QuietUntil(TDateTime) override { return until; }
    } listener;
    scheduler.Listeners().Add(&listener);
    SetNow(At(2026, 3, 29, 1, 0)); // the clock goes from 02:00 to 03:00
    const auto quiet = [&] {
        return Iso(scheduler.QuietUntil(Now()));
    };
    const auto add = [&](const char* name, TDateTime moment, const TSchedulerActionClass& type) {
        TSchedulerTask* task = scheduler.Tasks().Add();
        task->SetName(name);
        task->Actions().Add(type);
        task->Event().SetDateTime(moment);
        task->SetEnabled(true);
        return task;
    };
    // With no tasks and a listener that wants nothing, the quiet has no end. The result is tested
    // as a number because infinity has no date to format.
    EXPECT_TRUE(std::isinf(scheduler.QuietUntil(Now())));
    // The later task is added first, so an answer that took the first task in the list would give
    // 05:00 and not the earliest moment, 03:30.
    add("later", At(2026, 3, 29, 5, 0), TSchedulerFreeAction::Class);
    add("first", At(2026, 3, 29, 3, 30), TSchedulerFreeAction::Class);
    EXPECT_EQ(quiet(), "2026-03-29T03:30:00");
    // The listener's 02:00 comes before the first task's 03:30, so it now sets the limit. Putting
    // infinity back hands the limit to the tasks again.
    listener.until = At(2026, 3, 29, 2, 0);
    EXPECT_EQ(quiet(), "2026-03-29T02:00:00");
    listener.until = std::numeric_limits<TDateTime>::infinity();
    // An action that uses the tick and promises nothing: every tick counts, unless its task
    // runs, which ends with an event.
    TSchedulerTask* ticking = add("ticking", At(2026, 3, 29, 4, 0), TRecordingAction::Class);
    // The answer equals the current time, 01:00, which means no quiet at all.
    EXPECT_EQ(quiet(), "2026-03-29T01:00:00");
    // Marks the action as running. Its task then neither asks for every tick nor adds its own
    // 04:00 moment, so the limit goes back to 03:30.
    static_cast<TRecordingAction*>(ticking->Actions()[0])->running = true;
    EXPECT_EQ(quiet(), "2026-03-29T03:30:00");
    // Removed before the leaps, since its 04:00 run would otherwise appear in the list of runs.
    delete ticking;

    // Counts elapsed milliseconds, not wall time. Five hours from 01:00 end at 07:00 because one
    // hour is skipped, so both runs lie inside the span: 05:00 is three elapsed hours away, not
    // four.
    const int64_t through = clock_->TickCountMs() + 5 * 3600 * 1000;
    // Each round moves the clock straight to the tick count that Leap returned. A negative result,
    // or one beyond the span, ends the loop.
    for (int64_t due; (due = clock_->Leap(through)) >= 0 && due <= through;)
        clock_->AdvanceBy(due - clock_->TickCountMs());
    EXPECT_EQ(scheduler.runs,
              (std::vector<std::string>{"first@2026-03-29T03:30:00", "later@2026-03-29T05:00:00"}));
    // Shows that the clock really leapt: one tick per second over five hours would have made 18000
    // calls.
    EXPECT_LT(listener.times, 10);
    scheduler.Listeners().Remove(&listener);
}

TEST(CheckDueTest, ComparesWithFiveSecondsOfTolerance) {
    SetTimeZone("UTC");
    const TDateTime t = At(2026, 3, 2, 9);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        TDateTime now, moment;
        TSchedulerDue due;
    };
    // The limits lie on both sides of each edge. A moment 0.4 ms ahead is due while one 2 ms ahead
    // is not yet; one 5 s ago is due while one 5.001 s ago is missed. NaN on either side gives
    // NotYet, so an unset time never runs a task, and the zero date is simply a moment long past.
    const Case cases[] = {
        {t, t, TSchedulerDue::Due},
        {t, t + 0.4 * kOneMillisecond, TSchedulerDue::Due},
        {t, t + 2 * kOneMillisecond, TSchedulerDue::NotYet},
        {t, t + kOneSecond, TSchedulerDue::NotYet},
        {t + 5 * kOneSecond, t, TSchedulerDue::Due},
        {t + 5001 * kOneMillisecond, t, TSchedulerDue::Missed},
        {t, nan, TSchedulerDue::NotYet},
        {nan, t, TSchedulerDue::NotYet},
        {t, inf, TSchedulerDue::NotYet},
        {t, -inf, TSchedulerDue::Missed},
        {t, 0, TSchedulerDue::Missed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TScheduler::CheckDue(c.now, c.moment), c.due)
            << Iso(c.now) << " " << Iso(c.moment);

    // A moment in the skipped hour is due right after the gap, not missed.
    SetTimeZone(kBerlin);
    // 02:30 does not exist on this day, as the clock goes from 02:00 straight to 03:00.
    const TDateTime skipped = At(2026, 3, 29, 2, 30);
    // The plain difference is 30 minutes, far over the tolerance. The result is Due because a
    // moment inside the gap counts from the gap's end, 03:00.
    EXPECT_EQ(TScheduler::CheckDue(At(2026, 3, 29, 3), skipped), TSchedulerDue::Due);
    // 02:59:59 counts from 03:00 as well, so at 03:00:05 exactly five seconds have passed and the
    // run is still allowed.
    EXPECT_EQ(TScheduler::CheckDue(At(2026, 3, 29, 3, 0, 5), At(2026, 3, 29, 2, 59, 59)),
              TSchedulerDue::Due);
    // Six seconds after the gap's end, one more than the tolerance. With the check at 01:59:59
    // below, this closes the window on both sides.
    EXPECT_EQ(TScheduler::CheckDue(At(2026, 3, 29, 3, 0, 6), skipped), TSchedulerDue::Missed);
    EXPECT_EQ(TScheduler::CheckDue(At(2026, 3, 29, 1, 59, 59), skipped), TSchedulerDue::NotYet);
    // The test has no fixture and switched the zone itself, so it puts back the one it began with.
    SetTimeZone("UTC");
}

// --- the task list --------------------------------------------------------------------------

TEST_F(SchedulerTest, GetOrCreateAndFindByIdFindTheFirstMatch) {
    TSchedulerTask* created = scheduler_->Tasks().GetOrCreate("alarm");
    EXPECT_EQ(created->ID(), "alarm");
    EXPECT_FALSE(created->Enabled());
    // The second call returns the existing task and adds nothing, which the final count of two
    // confirms.
    EXPECT_EQ(scheduler_->Tasks().GetOrCreate("alarm"), created);
    // IDs need not be unique: the list accepts a twin, and a search returns the one added earlier.
    // The search is case-sensitive and gives null when nothing matches.
    TSchedulerTask* twin = scheduler_->Tasks().Add();
    twin->SetID("alarm");
    EXPECT_EQ(scheduler_->Tasks().FindByID("alarm"), created);
    EXPECT_EQ(scheduler_->Tasks().FindByID("ALARM"), nullptr);
    EXPECT_EQ(scheduler_->Tasks().Count(), 2u);
}

// --- the task file --------------------------------------------------------------------------

TEST_F(SchedulerTest, SavesTheDocumentLayout) {
    // An empty list still writes its tasks element, so the document keeps the same structure with
    // or without tasks.
    EXPECT_EQ(scheduler_->SaveToString(),
              "<?xml version=\"1.0\"?>\n<scheduler>\n  <tasks />\n</scheduler>\n");
    TSchedulerTask* task = AddTask("Morning");
    task->SetID("{1}");
    task->Event().SetDateTime(At(2026, 3, 3, 7));
    task->Event().SetWakeUp(true);
    task->Recurrence().SetEnabled(true);
    task->Recurrence().SetEveryKind(TSchedulerRecurrenceKind::Weekly);
    // The five lowest bits are set, which the file stores as the decimal number 31.
    task->Recurrence().SetWeekDays(TWeekDaysHelper::FromInteger(0b11111));
    task->RecurrenceThroughoutDay().SetValue(10);
    task->Actions().Add(TSchedulerFreeAction::Class);
    task->SetEnabled(true);
    // Compares the whole text, so attribute order, indentation and odd spellings such as
    // dayOfmonth are part of the format. Settings of a disabled part are written too: the
    // throughout-day value 10 appears although enabled is false.
    EXPECT_EQ(scheduler_->SaveToString(),
              "<?xml version=\"1.0\"?>\n"
              "<scheduler>\n"
              "  <tasks>\n"
              "    <task id=\"{1}\" name=\"Morning\" enabled=\"true\">\n"
              "      <event type=\"0\" value=\"2026-03-03T07:00:00.000\" "
              "lastActionTime=\"2026-03-03T07:00:00.000\" "
              "wttf=\"false\" wakeUp=\"true\" />\n"
              "      <recurrenceThroughoutDay enabled=\"false\" mode=\"0\" startTime=\"0\" "
              "finishTime=\"0\" "
              "value=\"10\" />\n"
              "      <recurrence type=\"1\" every=\"1\" dayOfmonth=\"3\" weekDays=\"31\" "
              "enabled=\"true\" />\n"
              "      <actions>\n"
              "        <action class=\"TSchedulerRecordingAction\" setting=\"0\" />\n"
              "        <action class=\"TSchedulerFreeAction\" />\n"
              "      </actions>\n"
              "    </task>\n"
              "  </tasks>\n"
              "</scheduler>\n");
}

TEST_F(SchedulerTest, LoadsAnyChildOfTasksAndSavesItBackTheSame) {
    TCountingListener listener;
    scheduler_->Listeners().Add(&listener);
    // The element name "job" is accepted like "task", and enabled='1' reads as true. The unknown
    // element before the list is passed over.
    const TSchedulerLoadStatus status = scheduler_->LoadFromString(
        "<scheduler><other/><tasks><job id='j' name='daily' enabled='1'>"
        "<event value='2026-02-20T08:00:00.000'/><recurrence enabled='true'/></job>"
        "<task id='t'><event type='2' value='4'/><actions><action "
        "class='TSchedulerFreeAction'/></actions>"
        "</task></tasks><tasks><task/></tasks></scheduler>");
    EXPECT_EQ(status.kind, TSchedulerLoadStatus::Kind::Loaded);
    // The second tasks element is ignored; reading it too would give three tasks.
    ASSERT_EQ(scheduler_->Tasks().Count(), 2u);
    const TSchedulerTask& daily = *scheduler_->Tasks()[0];
    EXPECT_TRUE(daily.Enabled());
    EXPECT_EQ(daily.WorkData().Time(), At(2026, 3, 3, 8)); // its moment passed: the next one
    // The whole load counts as one change, however many tasks it brings in.
    EXPECT_EQ(listener.changed, 1);

    const std::string saved = scheduler_->SaveToString();
    // Compares the saves of two schedulers rather than the input, because the input leaves out
    // attributes that a save writes with their defaults.
    TTestScheduler other;
    other.LoadFromString(saved);
    EXPECT_EQ(other.SaveToString(), saved);
    scheduler_->Listeners().Remove(&listener);
}

// A task stored waiting for an occurrence that has passed since lost that run while the player
// was not running: one notice each, and only for those.
TEST_F(SchedulerTest, LoadingNoticesTheRunsLostWhileThePlayerWasNotRunning) {
    std::vector<TBRXNotice> notices;
    // The sink holds a reference to the local vector, so it is cleared right after the load,
    // before the vector can go out of scope.
    BRXSetNoticeSink([&](const TBRXNotice& notice) { notices.push_back(notice); });
    // Two of the six tasks have lost a run. The others give no notice: "ahead" waits for 10:00,
    // still to come; "off" is disabled; "windowed" repeats throughout the day; and "tracks" has an
    // event without a stored moment.
    scheduler_->LoadFromString(
        "<scheduler><tasks>"
        "<task name='one-off' enabled='true'><event value='2026-03-02T07:00:00.000'/></task>"
        "<task name='daily' enabled='true'><event value='2026-02-20T08:00:00.000' "
        "lastActionTime='2026-03-01T08:00:00.000'/><recurrence enabled='true'/></task>"
        "<task name='ahead' enabled='true'><event value='2026-02-20T08:00:00.000' "
        "lastActionTime='2026-03-02T10:00:00.000'/><recurrence enabled='true'/></task>"
        "<task name='off' enabled='false'><event value='2026-03-02T07:00:00.000'/></task>"
        "<task name='windowed' enabled='true'><event value='2026-03-01T08:00:00.000'/>"
        "<recurrenceThroughoutDay enabled='true' mode='1' startTime='0.25' finishTime='0.5' "
        "value='30'/><recurrence enabled='true'/></task>"
        "<task name='tracks' enabled='true'><event type='2' value='3'/></task>"
        "</tasks></scheduler>");
    BRXSetNoticeSink({});
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].key, BRXNoticeKeys::RunSkipped);
    EXPECT_EQ(notices[0].args, (std::vector<std::string>{"one-off", "2026-03-02T07:00:00"}));
    EXPECT_TRUE(notices[0].urgent);
    // The notice names the occurrence the task was waiting for, taken from lastActionTime, and not
    // the event's original date in February. The run of 2 March at 08:00 has passed as well, but
    // the task still gets a single notice.
    EXPECT_EQ(notices[1].args, (std::vector<std::string>{"daily", "2026-03-01T08:00:00"}));
    EXPECT_EQ(scheduler_->Tasks()[1]->WorkData().Time(), At(2026, 3, 3, 8));
}

TEST_F(SchedulerTest, SubclassAddsRootAttributes) {
    struct TModeScheduler : TScheduler {
        bool mode = false;
        void DataLoad(TBRXXMLNode node) override {
            // The field starts as false and the loaded text has no such attribute, so a true value
            // afterwards shows that the default given here was used.
            mode = node.Attributes().GetValueAsBoolean("mode", true);
            TScheduler::DataLoad(node);
        }
        void DataSave(TBRXXMLNode node) const override {
            node.Attributes().SetValueAsBoolean("mode", mode);
            TScheduler::DataSave(node);
        }
    } scheduler;
    scheduler.LoadFromString("<scheduler><tasks><task name='x'/></tasks></scheduler>");
    EXPECT_TRUE(scheduler.mode);
    EXPECT_EQ(scheduler.Tasks().Count(), 1u);
    scheduler.mode = false;
    EXPECT_NE(scheduler.SaveToString().find("<scheduler mode=\"false\">"), std::string::npos);
}

TEST_F(SchedulerTest, IncompatibleActionsEndTheLoadKeepingWhatWasLoaded) {
    // Must be gone afterwards: the load replaces the list, and keeping this task would make the
    // count three.
    AddTask("dropped by the load");
    TCountingListener listener;
    scheduler_->Listeners().Add(&listener);
    EXPECT_THROW(
        scheduler_->LoadFromString(
            "<scheduler><tasks>"
            "<task name='first'/>"
            "<task name='second' enabled='true'><actions>"
            "<action class='TSchedulerGroupAAction'/><action class='TSchedulerGroupBAction'/>"
            "</actions></task>"
            "<task name='third'/>"
            "</tasks></scheduler>"),
        ESchedulerActionIsUncompatible);
    EXPECT_FALSE(scheduler_->IsUpdating());
    // Even a load that throws releases its update and reports its change once.
    EXPECT_EQ(listener.changed, 1);
    ASSERT_EQ(scheduler_->Tasks().Count(), 2u);
    const TSchedulerTask& second = *scheduler_->Tasks()[1];
    EXPECT_EQ(second.Name(), "second");
    // The file asks for this task to be enabled, but the error came while its actions were being
    // read. It stays disabled with the one action accepted before the clash, so a half-read task
    // cannot run.
    EXPECT_FALSE(second.Enabled());
    EXPECT_EQ(second.Actions().Count(), 1u);
    // The exception took the place of the return value, so LastLoad is where a caller can still
    // learn the outcome.
    EXPECT_EQ(scheduler_->LastLoad().kind, TSchedulerLoadStatus::Kind::Failed);
    EXPECT_FALSE(scheduler_->LastLoad().Complete());
    scheduler_->Listeners().Remove(&listener);
}

TEST_F(SchedulerTest, FileThatDidNotLoadWholeIsKeptBeforeItIsWrittenOver) {
    using K = TSchedulerLoadStatus::Kind;
    struct Case {
        const char* name;
        const char* content; // null: no file
        K kind;
        bool raises;
    };
    const Case cases[] = {
        {"missing", nullptr, K::Missing, false},
        {"complete", "<scheduler><tasks><task name='a'/></tasks></scheduler>", K::Loaded, false},
        {"empty", "", K::Malformed, false},
        {"cut off", "<scheduler><tasks><task name='a'/><ta", K::Malformed, false},
        {"another root", "<?xml version='1.0'?><tasks><task/></tasks>", K::NoRootElement, false},
        {"incompatible actions",
         "<scheduler><tasks><task><actions><action class='TSchedulerGroupAAction'/>"
         "<action class='TSchedulerGroupBAction'/></actions></task></tasks></scheduler>",
         K::Failed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = folder / "vemo_scheduler.xml",
                       bad = folder / "vemo_scheduler.xml.bad";
        // An older copy is already there, to show that a bad load replaces it while a complete
        // one, or a missing file, leaves it alone.
        WriteFile(bad, "an older copy");
        if (c.content)
            WriteFile(file, c.content);
        TTestScheduler scheduler;
        TSavingListener saving(scheduler, file);
        // Registered before the load, so a load that ends with a change writes over the file at
        // once. For "incompatible actions" that happens before the exception reaches the test, so
        // the original has to be put aside by then.
        scheduler.Listeners().Add(&saving);
        TSchedulerLoadStatus status;
        if (c.raises)
            EXPECT_THROW(scheduler.LoadFromFile(file.string()), ESchedulerActionIsUncompatible);
        else
            status = scheduler.LoadFromFile(file.string());
        // A load of tasks ends with a change, on which the listener has written the file.
        EXPECT_EQ(saving.saves, c.kind == K::Loaded || c.kind == K::Failed ? 1 : 0);
        // The malformed cases and the one with another root brought no change, so this is their
        // first save over the bad file. For the failed case it is the second.
        scheduler.SaveToFile(file.string()); // a later change
        const TSchedulerLoadStatus& last = scheduler.LastLoad();
        EXPECT_EQ(last.kind, c.kind);
        if (last.Complete()) {
            EXPECT_TRUE(last.keptAs.empty());
            EXPECT_EQ(ReadFile(bad), "an older copy");
        } else {
            EXPECT_EQ(last.keptAs, bad.string());
            // The copy must hold the original bytes. If the second save of the failed case made a
            // copy again, the scheduler's own output would stand here.
            EXPECT_EQ(ReadFile(bad), c.content);
            EXPECT_FALSE(last.description.empty());
        }
        // A raising load never assigned the status, so there is nothing to compare.
        if (!c.raises) {
            EXPECT_EQ(status.kind, c.kind);
        }
        // The listener is declared after the scheduler and so is destroyed first; it must be off
        // the list by then.
        scheduler.Listeners().Remove(&saving);
    }
}

TEST_F(SchedulerTest, NothingIsKeptWhenAskedNot) {
    TempFolder folder;
    const fs::path file = folder / "tasks.xml";
    WriteFile(file, "not xml");
    // Ignore changes what happens to the file, not the verdict: the status is still Malformed, but
    // no copy appears beside it.
    EXPECT_EQ(scheduler_->LoadFromFile(file.string(), TSchedulerBadFile::Ignore).kind,
              TSchedulerLoadStatus::Kind::Malformed);
    EXPECT_EQ(folder.Count(), 1u);
}

TEST_F(SchedulerTest, FolderAsTaskFileIsRefusedAndNotMoved) {
    TempFolder folder;
    const fs::path file = folder / "tasks.xml";
    fs::create_directory(file);
    const TSchedulerLoadStatus status = scheduler_->LoadFromFile(file.string());
    EXPECT_EQ(status.kind, TSchedulerLoadStatus::Kind::Refused);
    EXPECT_TRUE(status.keptAs.empty());
    EXPECT_TRUE(fs::is_directory(file));
    // Saving fails as well, rather than putting a file in the folder's place.
    EXPECT_THROW(scheduler_->SaveToFile(file.string()), EBRXFileError);
}

// A child saves the file in a loop while the parent kills it at random moments; after every
// kill the file holds the complete old or the complete new content.
TEST_F(SchedulerTest, SaveKilledAtAnyMomentLeavesAWholeFile) {
    TempFolder folder;
    const fs::path file = folder / "vemo_scheduler.xml";
    TTestScheduler small, large;
    small.Tasks().Add()->SetName("small");
    for (int i = 0; i < 100; ++i)
        large.Tasks().Add()->SetName("large " + std::to_string(i));
    // Taken before any child starts, as the reference for every kill. The lengths differ widely,
    // so a truncated or mixed file matches neither text.
    const std::string contents[] = {small.SaveToString(), large.SaveToString()};
    // Kills fall within the time of a few saves, however fast this build saves.
    const auto start = std::chrono::steady_clock::now();
    // Besides giving the time for two saves, these calls make sure a whole file exists before the
    // first kill.
    large.SaveToFile(file.string());
    small.SaveToFile(file.string());
    const auto twoSaves = std::chrono::steady_clock::now() - start;
    std::mt19937 random(12345);
    // At least one microsecond, because a zero would stay zero when doubled later.
    int64_t maxDelayUs = std::max<int64_t>(
        1, std::chrono::duration_cast<std::chrono::microseconds>(twoSaves).count());
    // At least this many kills; more, with longer delays, while all fell on one side of the
    // renames (saves can slow down on a loaded machine after the measurement).
    constexpr int kKills = 200;
    constexpr int kMaxKills = 2000;
    int seen[2] = {0, 0};
    // Runs 200 kills, then goes on only while one of the two contents has not been seen, up to
    // 2000. The counter hides the system function of the same name, hence the leading colons where
    // the signal is sent.
    for (int kill = 0; kill < kMaxKills && (kill < kKills || !seen[0] || !seen[1]); ++kill) {
        // From the 200th kill on, the range doubles every 50 kills: a limit of 300 microseconds
        // becomes 600 at kill 200 and 1200 at kill 250.
        if (kill >= kKills && kill % 50 == 0)
            maxDelayUs *= 2;
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                for (unsigned n = 0;; ++n) {
                    (n % 2 ? small : large).SaveToFile(file.string());
                    if (n == 0) { // the loop runs at full speed from here on
                        const char ready = 1;
                        static_cast<void>(write(started[1], &ready, 1));
                    }
                }
            } catch (...) {
            }
            _exit(1); // never into the rest of the test, which would remove the folder
        }
        char ready = 0;
        // Blocks until the child has completed its first save, so the time to fork and start up
        // does not eat into the random delay.
        ASSERT_EQ(read(started[0], &ready, 1), 1);
        close(started[0]);
        close(started[1]);
        usleep(
            static_cast<useconds_t>(std::uniform_int_distribution<int64_t>(0, maxDelayUs)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so no save is still under way when the file is
        // read, and no dead process piles up over the rounds.
        waitpid(child, &status, 0);
        const std::string now = ReadFile(file);
        ASSERT_TRUE(now == contents[0] || now == contents[1])
            << "after kill " << kill << ": " << now.size() << " bytes";
        // The comparison serves as the index: false counts the small content in slot 0, true the
        // large one in slot 1.
        ++seen[now == contents[1]];
        // Parses the file as well as comparing its bytes. Ignore keeps this check from adding a
        // copy to the folder, which would upset the final count.
        TTestScheduler loaded;
        ASSERT_EQ(loaded.LoadFromFile(file.string(), TSchedulerBadFile::Ignore).kind,
                  TSchedulerLoadStatus::Kind::Loaded);
    }
    // The kills fell on both sides of the renames.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    // What the killed saves left behind is recognised as theirs, and nothing else is.
    RemoveStaleTemporaryFiles(file.string());
    // The one entry left is the task file itself.
    EXPECT_EQ(folder.Count(), 1u);
}
