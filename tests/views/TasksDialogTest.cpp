// The advanced view on real widgets with the stand-in player's host objects on the virtual
// clock and the real task editor: add through a temporary task, edit, clone with a fresh id,
// delete after the question, the check box under the view's lock, double click, the keys, the
// commands' enabled states and the switch to the simple view.
#include "DialogsFixture.h"

#include "host/VEMOScheduler.h"
#include "runtime/base/Random.h"
#include "views/SchedulerView.h"
#include "views/TasksDialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <set>

namespace {

using namespace dialogstest;
using Dialog = TVEMOSchedulerTasksDialog;

// Counts change notifications and nothing else: the time ticks fall into an empty body, so the
// clock can move without touching the number the tests compare.
struct TChangeCounter : ISchedulerListener {
    int changes = 0;
    void NotifyChanged() override { ++changes; }
    void NotifyTime(TDateTime) override {}
};

// Three tasks: "Alarm" enabled at 07:00 tomorrow, "Past" a one-off already gone (it cannot be
// armed), "Later" disabled in a week. Cards by time, earlier and enabled first.
constexpr const char* kTasks = R"(<scheduler mode="false"><tasks>
  <task id="{A}" name="Alarm" enabled="true"><event type="0" value="2026-12-19T07:00:00.000" wakeUp="true"/>
    <actions><action class="TSchedulerChangeVolumeAction" volume="80" time="60"/>
      <action class="TSchedulerStartPlaybackAction" filename="/music/wake.mp3"/></actions></task>
  <task id="{P}" name="Past" enabled="false"><event type="0" value="2026-12-01T07:00:00.000"/></task>
  <task id="{L}" name="Later" enabled="false"><event type="0" value="2026-12-25T07:00:00.000"/></task>
</tasks></scheduler>)";

class TasksDialogTest : public TDialogsTest {
protected:
    void SetUp() override {
        TDialogsTest::SetUp();
        // The counter is a member declared after the scheduler and so is destroyed before it.
        // TearDown therefore has to unregister it, or the scheduler would go on holding the
        // address of a dead listener.
        scheduler_.Listeners().Add(&counter_);
    }
    void TearDown() override {
        // A dialog that has already deleted itself leaves the QPointer null, and deleting null
        // does nothing, so this also serves the closing test. The dialog works on a reference to
        // the scheduler and has to go while the fixture, with the scheduler in it, is still alive.
        delete dialog_.data();
        scheduler_.Listeners().Remove(&counter_);
        TDialogsTest::TearDown();
    }

    // Loads the tasks first and then zeroes the counter, so that a test counts what the dialog's
    // commands cause and not what the loading caused. The dialog has no parent, which leaves its
    // deletion to itself or to TearDown.
    Dialog& Open(const char* tasks = kTasks) {
        scheduler_.LoadFromString(tasks);
        counter_.changes = 0;
        dialog_ = new Dialog(nullptr, scheduler_);
        dialog_->show();
        return *dialog_;
    }
    TVEMOSchedulerView& View() { return dialog_->Tasks(); }
    QWidget* Viewport() { return View().viewport(); }
    // The card names in display order.
    std::vector<std::string> Cards() {
        std::vector<std::string> names;
        // Walks the display order, which may differ from the order in the scheduler's own list: a
        // task added last can still show first, as "Tea" does below. Value 0 of a card is its
        // name.
        for (size_t i = 0; i < View().SubClass().Count(); ++i)
            names.push_back(View().SubClass().DisplayNode(i)->GetValue(0).toStdString());
        return names;
    }
    // Looks the card up again on each call, so a test sees the state after its last step. A
    // missing name throws, because a reference has no null to return, and the exception fails the
    // test.
    TVEMOCardViewItem& Card(const char* name) {
        for (size_t i = 0; i < View().SubClass().Count(); ++i)
            if (TVEMOCardViewItem* node = View().SubClass().DisplayNode(i);
                node->GetValue(0) == QLatin1String(name))
                return *node;
        throw std::runtime_error(std::string("no card ") + name);
    }
    QPoint CenterOf(const char* name) { return View().SubClass().NodeRect(&Card(name)).center(); }
    // Clicks the card, focusing and selecting it alone.
    void ClickCard(const char* name) {
        QTest::mouseClick(Viewport(), Qt::LeftButton, {}, CenterOf(name));
    }
    // Pressed on the control that has the dialog's focus.
    void Key(int key) {
        // Keys go where the user's would: a click on a card moves the focus, and the next key
        // follows it. With no focused child the dialog itself takes the key.
        QWidget* focus = dialog_->focusWidget();
        QTest::keyClick(focus ? focus : dialog_.data(), Qt::Key(key));
    }
    // Returns the first match in the scheduler's order, so after a clone, when two tasks share a
    // name, it finds the source. Null for an unknown name is a valid answer, used to prove a
    // deletion.
    TSchedulerTask* Task(const char* name) {
        for (const auto& task : scheduler_.Tasks())
            if (task->Name() == name)
                return task.get();
        return nullptr;
    }
    bool CommandEnabled(const char* name) { return Control<QAction>(*dialog_, name).isEnabled(); }
    // The editor's step: `edit` on it, then OK or Cancel.
    void Editor(std::function<void(QDialog&)> edit, bool ok) {
        script_->OnDialog([edit = std::move(edit), ok](QDialog& d) {
            EXPECT_EQ(d.objectName(), "TVEMOSchedulerTaskEditorDialog");
            if (edit)
                edit(d);
            Click(d, ok ? "btnOk" : "btnCancel");
        });
    }
    // Like Editor, this is set up before the command that asks. Each box must belong to the dialog
    // and carry its title. `text` is written when the box appears, so the string it points to must
    // still exist then.
    void Answer(QMessageBox::StandardButton answer, QString* text = nullptr) {
        script_->OnMessageBox([this, answer, text](const TBRXMessageBoxRequest& request) {
            EXPECT_EQ(request.owner, dialog_.data());
            EXPECT_EQ(request.title, dialog_->windowTitle());
            if (text)
                *text = request.text;
            return answer;
        });
    }

    TVEMOScheduler scheduler_;
    TChangeCounter counter_;
    // Turns null by itself when the dialog is destroyed, which lets the closing test observe the
    // deletion and TearDown avoid a second one.
    QPointer<Dialog> dialog_;
};

} // namespace

// The editor is filled in before it is cancelled, so the test shows that the typed name is dropped
// with the temporary task: still three tasks, the same cards and no notification.
TEST_F(TasksDialogTest, AddThenCancelAddsNothing) {
    Dialog& d = Open();
    Editor([](QDialog& e) { Set(e, "edName", "Never"); }, false);
    Click(d, "btnAdd");
    EXPECT_EQ(scheduler_.Tasks().Count(), 3u);
    EXPECT_EQ(counter_.changes, 0);
    EXPECT_EQ(Cards(), (std::vector<std::string>{"Alarm", "Past", "Later"}));
}

TEST_F(TasksDialogTest, AddThenOkAddsOneEnabledFocusedTaskWithTheTemporaryTasksId) {
    Dialog& d = Open();
    // The first id drawn after the seed is the temporary task's.
    BRXSeedRandom(7);
    const std::string temporaryId = TSchedulerTask(nullptr).ID();
    // Rewinds the generator so that the task made by the click draws the id just recorded. Another
    // draw between this line and that task's creation would shift the sequence and break the
    // comparison of ids below.
    BRXSeedRandom(7);
    Editor(
        [](QDialog& e) {
            Set(e, "edName", "Tea");
            // Still ahead on the virtual clock, so the task can be armed, and nine hours before
            // the alarm at 07:00 on the 19th, which puts "Tea" first among the cards.
            Set(e, "dteDateTime", "2026-12-18 22:00");
        },
        true);
    Click(d, "btnAdd");
    ASSERT_EQ(scheduler_.Tasks().Count(), 4u);
    TSchedulerTask* tea = Task("Tea");
    ASSERT_NE(tea, nullptr);
    EXPECT_TRUE(tea->Enabled());
    EXPECT_EQ(View().FocusedTask(), tea);
    EXPECT_EQ(Cards(), (std::vector<std::string>{"Tea", "Alarm", "Past", "Later"}));
    EXPECT_EQ(tea->ID(), temporaryId);
    EXPECT_EQ(counter_.changes, 1) << "added and enabled under one change";
}

TEST_F(TasksDialogTest, CloneCopiesTheFocusedTaskDisabledWithAFreshId) {
    Dialog& d = Open();
    ClickCard("Alarm");
    Click(d, "pmTasks/miClone");
    ASSERT_EQ(scheduler_.Tasks().Count(), 4u);
    // Addressed by index because both tasks are now named "Alarm": the source keeps place 0 and
    // the copy is appended at place 3, after the three loaded ones.
    TSchedulerTask& source = *scheduler_.Tasks()[0];
    TSchedulerTask& copy = *scheduler_.Tasks()[3];
    EXPECT_EQ(copy.Name(), "Alarm");
    EXPECT_EQ(Saved(copy.Event()), Saved(source.Event()));
    ASSERT_EQ(copy.Actions().Count(), 2u);
    EXPECT_EQ(Saved(*copy.Actions()[1]), Saved(*source.Actions()[1]));
    EXPECT_FALSE(copy.Enabled());
    EXPECT_TRUE(source.Enabled());
    EXPECT_EQ(View().FocusedTask(), &copy);
    EXPECT_NE(copy.ID(), source.ID());
    // A copy that kept the id would leave two tasks answering to {A}; the lookup must still lead
    // to the source.
    EXPECT_EQ(scheduler_.Tasks().FindByID("{A}"), &source);
}

TEST_F(TasksDialogTest, DeleteAsksAndGoesOnOnlyOnYes) {
    Dialog& d = Open();
    ClickCard("Alarm");
    // Ctrl adds "Later" to the selection made by the plain click, so the command has two tasks to
    // delete and "Past" stays out of it.
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ControlModifier, CenterOf("Later"));
    QString question;
    Answer(QMessageBox::No, &question);
    Click(d, "btnDelete");
    EXPECT_EQ(question, "Delete the selected tasks?");
    EXPECT_EQ(scheduler_.Tasks().Count(), 3u);
    Answer(QMessageBox::Yes);
    Click(d, "btnDelete");
    EXPECT_EQ(Cards(), std::vector<std::string>{"Past"});
    ASSERT_EQ(scheduler_.Tasks().Count(), 1u);
    // Counted over both clicks: the refused one adds nothing, and the confirmed one removes two
    // tasks under a single notification.
    EXPECT_EQ(scheduler_.Tasks()[0]->Name(), "Past");
    // The deletion is a change of its own, so the task file is written at once.
    EXPECT_EQ(counter_.changes, 1);
}

// Space toggles the focused card in three cases: "Later" lies ahead and is armed, "Past" refuses
// and its box returns to unchecked, "Alarm" is switched off. Task and card are compared each time,
// since they must not drift apart.
TEST_F(TasksDialogTest, TheCheckBoxArmsTheTaskOrSpringsBack) {
    Open();
    ClickCard("Later");
    Key(Qt::Key_Space);
    EXPECT_TRUE(Task("Later")->Enabled());
    EXPECT_TRUE(Card("Later").Checked());
    EXPECT_EQ(Cards(), (std::vector<std::string>{"Alarm", "Past", "Later"}))
        << "the card keeps its place until the next rebuild";
    ClickCard("Past");
    Key(Qt::Key_Space);
    EXPECT_FALSE(Task("Past")->Enabled()) << "its moment is gone";
    EXPECT_FALSE(Card("Past").Checked());
    // Checked right after the refused toggle: the view's lock has to be released on that path too.
    EXPECT_EQ(View().LockCount(), 0);
    ClickCard("Alarm");
    Key(Qt::Key_Space);
    EXPECT_FALSE(Task("Alarm")->Enabled());
    EXPECT_FALSE(Card("Alarm").Checked());
}

TEST_F(TasksDialogTest, ADoubleClickEditsTheCardsTaskAndAConfirmedEditEnablesIt) {
    Open();
    // Confirms without changing a field, so the enabling of "Later" comes from OK alone.
    Editor([](QDialog& e) { EXPECT_EQ(Control<QLineEdit>(e, "edName").text(), "Later"); }, true);
    QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, CenterOf("Later"));
    EXPECT_TRUE(Task("Later")->Enabled()) << "a confirmed edit arms the task anew";
    Editor({}, false);
    QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, CenterOf("Alarm"));
    EXPECT_TRUE(Task("Alarm")->Enabled()) << "a cancelled edit changes nothing";
}

TEST_F(TasksDialogTest, KeysAddEditAndDelete) {
    Open();
    // No editor step is prepared for this key.
    Key(Qt::Key_F2); // no card has the focus: nothing opens
    Editor([](QDialog& e) { EXPECT_TRUE(Control<QLineEdit>(e, "edName").text().isEmpty()); },
           false);
    Key(Qt::Key_Insert);
    ClickCard("Past");
    Editor([](QDialog& e) { EXPECT_EQ(Control<QLineEdit>(e, "edName").text(), "Past"); }, false);
    Key(Qt::Key_F2);
    Answer(QMessageBox::Yes);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Task("Past"), nullptr);
}

TEST_F(TasksDialogTest, TheCommandsOnACardNeedAFocusedCard) {
    Dialog& d = Open();
    for (const char* command : {"acEdit", "acDeleteSelected", "acClone"})
        EXPECT_FALSE(CommandEnabled(command)) << command;
    EXPECT_TRUE(CommandEnabled("acAdd"));
    ClickCard("Past");
    for (const char* command : {"acEdit", "acDeleteSelected", "acClone"})
        EXPECT_TRUE(CommandEnabled(command)) << command;
    EXPECT_TRUE(Control<QAction>(d, "pmTasks/miEdit").font().bold());
    // The viewport's parent is the view itself, which handles the shortcut. Selecting all three
    // cards makes the deletion below empty the scheduler.
    QTest::keyClick(Viewport()->parentWidget(), Qt::Key_A, Qt::ControlModifier);
    Answer(QMessageBox::Yes);
    Click(d, "pmTasks/miDeleteSelected");
    EXPECT_TRUE(scheduler_.Tasks().IsEmpty());
    EXPECT_FALSE(CommandEnabled("acEdit"));
    // With no task left the command is disabled again, and clicking a disabled item throws instead
    // of passing silently.
    EXPECT_THROW(Click(d, "pmTasks/miEdit"), EInvalidOperation);
}

TEST_F(TasksDialogTest, TheSwitchToTheSimpleViewAsksOnlyWhenThereAreTasks) {
    Dialog& d = Open(R"(<scheduler mode="false"/>)");
    int switches = 0;
    // The handler just counts and leaves the dialog open, so the same dialog can be asked three
    // times: 1 after the empty case, still 1 after No, 2 after Yes.
    d.OnSwitchView = [&](TVEMOSchedulerTasksForm&) {
        ++switches;
    };
    Click(d, "btnSimpleView");
    EXPECT_EQ(switches, 1) << "nothing to lose: no question";
    scheduler_.Tasks().Add();
    Answer(QMessageBox::No);
    Click(d, "btnSimpleView");
    EXPECT_EQ(switches, 1);
    Answer(QMessageBox::Yes);
    Click(d, "btnSimpleView");
    EXPECT_EQ(switches, 2);
}

TEST_F(TasksDialogTest, ClosingFreesTheDialogAndLeavesTheScheduler) {
    Dialog& d = Open();
    Click(d, "btnClose");
    // Read before the deferred deletion runs, while the view still exists: closing has already
    // detached it from the scheduler, which lives on.
    EXPECT_EQ(View().Scheduler(), nullptr);
    // No event loop runs here, so the pending deletion has to be delivered explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog_.isNull());
}
