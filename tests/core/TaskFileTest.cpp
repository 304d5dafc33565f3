// The task file against hostile and damaged files: special files, links, text that is not
// UTF-8 or not XML, sizes, and actions of classes that are not registered.
#include "CoreTestSupport.h"

#include "runtime/base/Notices.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace coretest;
namespace fs = std::filesystem;

namespace {

// The markup goes in verbatim, without escaping, so a case can plant raw bytes, character
// references or broken tags at a known place. The XML declaration names no encoding, which makes
// the text UTF-8 by the XML rules.
std::string TaskFile(const std::string& tasks) {
    return "<?xml version=\"1.0\"?>\n<scheduler>\n  <tasks>\n" + tasks +
           "  </tasks>\n</scheduler>\n";
}

// Writes the file on every change, as the plug-in does, unless it must not be written over.
class TSavingListener : public ISchedulerListener {
public:
    TSavingListener(TScheduler& scheduler, fs::path file)
        : scheduler_(scheduler), file_(std::move(file)) {}
    // In these tests this runs inside LoadFromFile, before the caller has the returned status, so
    // the guard asks the scheduler for LastLoad() instead. That status has to be set before the
    // load signals its change.
    void NotifyChanged() override {
        if (!scheduler_.LastLoad().MayBeWrittenOver())
            return;
        ++saves;
        scheduler_.SaveToFile(file_.string());
    }
    void NotifyTime(TDateTime) override {}
    int saves = 0;

private:
    TScheduler& scheduler_;
    fs::path file_;
};

// Counts how often its class is asked whether it accepts a newcomer.
class TSchedulerCountedAction : public TSchedulerAction {
public:
    static const TSchedulerActionClass Class;
    // Shared by all instances and kept for the life of the process, so a test sets it to 0 before
    // it counts.
    static inline int asked = 0;
    using TSchedulerAction::TSchedulerAction;
    const TSchedulerActionClass& GetClass() const override { return Class; }
    void Execute() override {}
};
const TSchedulerActionClass TSchedulerCountedAction::Class{
    .name = "TSchedulerCountedAction",
    .parent = &TSchedulerAction::Class,
    .factory = CreateSchedulerAction<TSchedulerCountedAction>,
    .compatibility = [](const TSchedulerActionClass&, const TSchedulerActionClass&) {
        ++asked;
        return true;
    }};

// Gives a test its own temporary folder with a profile inside, and collects the keys of the
// notices raised while it runs, in order.
class TaskFileTest : public ClockTest {
protected:
    void SetUp() override {
        ClockTest::SetUp();
        // The repository is shared by the whole process and nothing here takes the class out
        // again, so a second test of this fixture in the same process already finds it registered.
        if (!TSchedulerActionRepository::Find(TSchedulerCountedAction::Class.name))
            TSchedulerActionRepository::Register(TSchedulerCountedAction::Class);
        std::string pattern = (fs::temp_directory_path() / "vemo-taskfile-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        fs::create_directory(folder_ / "profile");
        file_ = folder_ / "profile" / "vemo_scheduler.xml";
        // The sink holds this fixture's address and must be taken away before the fixture is
        // destroyed, which TearDown does.
        BRXSetNoticeSink([this](const TBRXNotice& notice) { notices_.push_back(notice.key); });
    }
    void TearDown() override {
        BRXSetNoticeSink({});
        fs::remove_all(folder_);
    }
    fs::path folder_;
    fs::path file_;
    std::vector<std::string> notices_;
};

} // namespace

// Each case puts something at file_, loads it with a saving listener attached, and compares the
// status, the task names, the notices and what is on disk afterwards.
TEST_F(TaskFileTest, HostileFilesNeitherHangNorLoseData) {
    using K = TSchedulerLoadStatus::Kind;
    // UTF-8 for U+FFFD, the replacement character. One stands for each bad byte: 'Caf\xE9 \xFF!'
    // loads as Caf, U+FFFD, a space, U+FFFD and the exclamation mark. The reference &#0; also
    // becomes one.
    const std::string fffd = "\xEF\xBF\xBD";
    const std::string outside = (folder_ / "outside.xml").string();
    const std::string hugeName(8 << 20, 'n');
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        K kind;
        std::vector<std::string> names; // the tasks that loaded
        const char* notice;             // the one notice, if any
    };
    const Case cases[] = {
        {"a FIFO",
         [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); },
         K::Refused,
         {},
         BRXNoticeKeys::TaskFileRefused},
        {"a link to a device",
         [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
         K::Refused,
         {},
         BRXNoticeKeys::TaskFileRefused},
        {"over 256 MB",
         [](const fs::path& f) {
             WriteFile(f, TaskFile("<task name='big'/>"));
             fs::resize_file(f, TScheduler::kMaxFileBytes + 1); // sparse: nothing is written
         },
         K::Refused,
         {},
         BRXNoticeKeys::TaskFileRefused},
        {"a link to a file outside the profile",
         [&](const fs::path& f) {
             // The name is in single quotes here. The last check of the test looks for it in
             // double quotes, which the target gets when a save through the link rewrites it.
             WriteFile(outside, TaskFile("<task name='elsewhere'/>"));
             fs::create_symlink(outside, f);
         },
         K::Loaded,
         {"elsewhere"},
         nullptr},
        {"invalid UTF-8 in a name",
         [](const fs::path& f) { WriteFile(f, TaskFile("<task name='Caf\xE9 \xFF!'/>")); },
         K::Repaired,
         {"Caf" + fffd + " " + fffd + "!"},
         BRXNoticeKeys::TaskFileKept},
        {"&#0; in a name",
         [](const fs::path& f) { WriteFile(f, TaskFile("<task name='Wake&#0;up'/>")); },
         K::Repaired,
         {"Wake" + fffd + "up"},
         BRXNoticeKeys::TaskFileKept},
        {"a huge name",
         [&](const fs::path& f) { WriteFile(f, TaskFile("<task name='" + hugeName + "'/>")); },
         K::Loaded,
         {hugeName},
         nullptr},
        {"an action of a class not registered",
         [](const fs::path& f) {
             WriteFile(f, TaskFile("<task name='a'><actions>"
                                   "<action class='TSchedulerRecordingAction' setting='1'/>"
                                   "<action class='TSchedulerFromALaterVersionAction' x='y'/>"
                                   "<action class='TSchedulerFreeAction'/>"
                                   "</actions></task>"));
         },
         K::UnknownActions,
         {"a"},
         BRXNoticeKeys::TaskFileKept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing a link leaves its target, so outside.xml survives for the check after the loop.
        // A .bad copy left by an earlier case would fail the check that a refused file leaves
        // none.
        fs::remove(file_);
        fs::remove(file_.string() + ".bad");
        notices_.clear();
        c.make(file_);
        // symlink_status looks at the link itself; status would report the type of what it points
        // to.
        const auto before = fs::symlink_status(file_).type();
        // Reading a FIFO without a writer would block and /dev/zero has no end, so the content is
        // taken from regular files below the limit. The branch that compares it is reached by such
        // files.
        const std::string content =
            before == fs::file_type::regular && fs::file_size(file_) < TScheduler::kMaxFileBytes
                ? ReadFile(file_)
                : std::string();

        TTestScheduler scheduler;
        TSavingListener saving(scheduler, file_);
        scheduler.Listeners().Add(&saving);
        const TSchedulerLoadStatus status = scheduler.LoadFromFile(file_.string());
        // saving is declared after scheduler and is destroyed first, so it has to be off the
        // listener list by then.
        scheduler.Listeners().Remove(&saving);

        EXPECT_EQ(status.kind, c.kind) << status.description;
        std::vector<std::string> names;
        for (const auto& task : scheduler.Tasks())
            names.push_back(task->Name());
        // EXPECT_EQ would print both lists on a mismatch, and one name is 8 MB long.
        EXPECT_TRUE(names == c.names) << names.size() << " tasks";
        EXPECT_EQ(notices_,
                  c.notice ? std::vector<std::string>{c.notice} : std::vector<std::string>{});
        // The file itself is never turned into something else.
        EXPECT_EQ(fs::symlink_status(file_).type(), before);
        // Three outcomes: a refused file is neither written nor copied, an incomplete load keeps a
        // copy and then saves, and a complete load just saves.
        if (c.kind == K::Refused) {
            EXPECT_FALSE(status.MayBeWrittenOver());
            EXPECT_EQ(saving.saves, 0);
            EXPECT_FALSE(fs::exists(file_.string() + ".bad"));
        } else if (!status.Complete()) {
            // Kept before the first write, which then holds only what XML allows.
            EXPECT_EQ(saving.saves, 1);
            EXPECT_EQ(status.keptAs, file_.string() + ".bad");
            EXPECT_EQ(ReadFile(status.keptAs), content);
            EXPECT_TRUE(BRXText::IsXmlText(ReadFile(file_)));
            TTestScheduler reloaded;
            // The save left out what the load could not take, such as the action of an unknown
            // class, so the second load is complete.
            EXPECT_EQ(reloaded.LoadFromFile(file_.string(), TSchedulerBadFile::Ignore).kind,
                      K::Loaded);
            ASSERT_EQ(reloaded.Tasks().Count(), c.names.size());
            EXPECT_EQ(reloaded.Tasks()[0]->Name(), c.names[0]);
        } else {
            EXPECT_EQ(saving.saves, 1);
            EXPECT_EQ(ReadFile(file_), scheduler.SaveToString());
        }
    }
    // The link's target took the save; the link is still a link.
    EXPECT_NE(ReadFile(outside).find("name=\"elsewhere\""), std::string::npos);
}

// Two unknown actions are counted over both tasks, one in 'a' and one in 'b', and the first of
// them gives the description its class name.
TEST_F(TaskFileTest, TheKnownActionsAroundAnUnknownOneLoadInOrder) {
    TTestScheduler scheduler;
    scheduler.LoadFromString(TaskFile("<task name='a'><actions>"
                                      "<action class='TSchedulerRecordingAction' setting='1'/>"
                                      "<action class='TSchedulerNoSuchAction'/>"
                                      "<action/>"
                                      "<action class='TSchedulerFreeAction'/>"
                                      "</actions></task>"
                                      "<task name='b'><actions>"
                                      "<action class='TSchedulerNoSuchAction'/>"
                                      "</actions></task>"));
    EXPECT_EQ(scheduler.LastLoad().kind, TSchedulerLoadStatus::Kind::UnknownActions);
    EXPECT_EQ(scheduler.LastLoad().description,
              "2 actions of classes not known here left out, the first of class "
              "\"TSchedulerNoSuchAction\"");
    const TSchedulerActions& actions = scheduler.Tasks()[0]->Actions();
    ASSERT_EQ(actions.Count(), 2u);
    EXPECT_EQ(static_cast<TRecordingAction*>(actions[0])->setting, 1);
    EXPECT_EQ(actions[1]->ClassName(), std::string("TSchedulerFreeAction"));
    // An element without a class holds nothing any version wrote: it does not count.
    scheduler.LoadFromString(TaskFile("<task><actions><action/></actions></task>"));
    EXPECT_EQ(scheduler.LastLoad().kind, TSchedulerLoadStatus::Kind::Loaded);
}

// Counts calls instead of measuring time, so the result does not depend on the machine. The first
// action finds none present and each of the other 1,999 asks once; asking per action present would
// give 2000 * 1999 / 2 = 1,999,000.
TEST_F(TaskFileTest, ActionsOfOneTaskLoadInLinearTime) {
    std::string actions;
    constexpr int kActions = 2000;
    for (int i = 0; i < kActions; ++i)
        actions += "<action class='TSchedulerCountedAction'/>";
    TTestScheduler scheduler;
    TSchedulerCountedAction::asked = 0;
    scheduler.LoadFromString(TaskFile("<task><actions>" + actions + "</actions></task>"));
    EXPECT_EQ(scheduler.Tasks()[0]->Actions().Count(), size_t{kActions});
    // Once per newcomer for the one class present, not once per action present.
    EXPECT_EQ(TSchedulerCountedAction::asked, kActions - 1);
}

// Task 2500 of 0 to 2999 is broken, so tasks 0 to 2499 load and nothing after them, although tasks
// 2501 to 2999 are well formed.
TEST_F(TaskFileTest, ATaskThatDoesNotParseEndsTheLoadAndTheFileIsKept) {
    const struct {
        const char* what;
        const char* fault;
    } cases[] = {
        {"an attribute without a value", "<event type='0' value/>"},
        {"an element left open, which the list's end does not show", "<event type='1'>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string tasks;
        for (int i = 0; i < 3000; ++i) // several slices of the list
            tasks += "    <task name='" + std::to_string(i) + "' enabled='true'>" +
                     (i == 2500 ? c.fault : "<event type='1' value='0.5'/>") + "</task>\n";
        const std::string content = TaskFile(tasks);
        WriteFile(file_, content);
        // notices_ would carry over from the first case. That case's kept copy stays on disk, so
        // the copy is looked up through status.keptAs.
        notices_.clear();
        TTestScheduler scheduler;
        TSavingListener saving(scheduler, file_);
        scheduler.Listeners().Add(&saving);
        const TSchedulerLoadStatus status = scheduler.LoadFromFile(file_.string());
        scheduler.Listeners().Remove(&saving);
        EXPECT_EQ(status.kind, TSchedulerLoadStatus::Kind::Malformed);
        EXPECT_NE(status.description.find("at offset"), std::string::npos) << status.description;
        ASSERT_EQ(scheduler.Tasks().Count(), 2500u);
        EXPECT_EQ(scheduler.Tasks()[2499]->Name(), "2499");
        EXPECT_TRUE(scheduler.Tasks()[2499]->Enabled());
        EXPECT_EQ(ReadFile(status.keptAs), content);
        EXPECT_EQ(notices_, std::vector<std::string>{BRXNoticeKeys::TaskFileKept});
        // The shortened list may replace the damaged file because the full text has been kept.
        EXPECT_EQ(saving.saves, 1);
    }
}
