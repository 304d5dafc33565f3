// The dialogs the plug-in object opens through its own message routing: command 11 claimed
// and run, the view by the scheduler's mode, one dialog at a time owned by the host's main
// window, the switch between the views, a closed dialog forgotten, and none left after the
// shut-down.
#include "PluginFixture.h"

#include "runtime/ui/DialogControls.h"
#include "runtime/ui/ModalDialogs.h"
#include "views/SchedulerView.h"
#include "views/SimpleTasksDialog.h"
#include "views/TasksDialog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace {

// Answers every question with `answer` and counts them.
class TAnswers : public IBRXModalHandler {
public:
    // Installs itself for its own lifetime and puts the previous handler back afterwards, so
    // handlers must be destroyed in the reverse order of their creation.
    TAnswers() { previous_ = BRXSetModalHandler(this); }
    ~TAnswers() { BRXSetModalHandler(previous_); }

    // The task views are expected to be non-modal, so a dialog arriving here fails the test
    // instead of blocking it.
    void ExecDialog(QDialog&) override { ADD_FAILURE() << "no modal dialog is expected"; }
    QMessageBox::StandardButton MessageBox(const TBRXMessageBoxRequest&) override {
        ++questions;
        return answer;
    }
    std::optional<QString> OpenFile(const TBRXOpenFileRequest&) override { return {}; }

    QMessageBox::StandardButton answer = QMessageBox::Yes;
    int questions = 0;

private:
    IBRXModalHandler* previous_;
};

// The event is due an hour after the fixture's start time, so the task stays pending while the
// dialogs are tested. The name "Alarm" is what the switch test later looks for in the saved file.
constexpr const char* kAdvancedWithTasks = R"(<scheduler mode="false"><tasks>
    <task id="a" name="Alarm" enabled="true"><event type="0" value="2026-12-22T09:00:00.000"/></task>
  </tasks></scheduler>)";

class PluginDialogs : public plugintest::PluginTest {
protected:
    // The order matters: Initialize loads the task file, so the file must be written first, and
    // the fake host must know its main window before a command opens a dialog. The returned
    // reference is valid as long as plugin_ holds the object.
    TVEMOSchedulerPlugin& Start(const char* taskFile) {
        WriteTaskFile(taskFile);
        core_ = MakeCore();
        core_->dispatcher->mainWindow = &mainWindow_;
        TVEMOSchedulerPlugin* plugin = MakePlugin();
        EXPECT_EQ(plugin->Initialize(core_.Get()), VEMO_S_OK);
        return *plugin;
    }
    // Through the host's dispatcher, as the host sends it; answers the result.
    HRESULT Send(uint32_t message, int32_t param1 = 0) {
        return core_->dispatcher->SendMessage(message, param1, nullptr);
    }
    static void Click(QWidget& dialog, const char* name) {
        TBRXDialogControls::Click(dialog, QString::fromLatin1(name));
    }
    // A closed dialog is deleted through a posted DeferredDelete event. No event loop runs in
    // these tests, so the event is delivered by hand.
    static void FreeClosedDialogs() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // TearDown releases the plug-in before these members are destroyed, so the window, the core
    // and the answers outlive it even when a test stops early at an ASSERT.
    QWidget mainWindow_;
    TComPtr<TFakeCore> core_;
    TAnswers answers_;
};

} // namespace

TEST_F(PluginDialogs, ClaimsCommand11AndOffersTheSettingsDialog) {
    Start(kAdvancedWithTasks);
    EXPECT_EQ(Send(VEMO_MSG_CMD_STATE_GET, VEMO_MSG_CMD_SCHEDULER), VEMO_S_OK);
    EXPECT_EQ(Send(VEMO_MSG_CMD_STATE_GET, 12), VEMO_E_NOTIMPL) << "another command";
    TComPtr<IVEMOExternalSettingsDialog> settings;
    ASSERT_EQ(settings.QueryFrom(plugin_.Get()), VEMO_S_OK);
    // A null parent is accepted; the dialog must open all the same.
    settings->Show(nullptr);
    EXPECT_NE(static_cast<TVEMOSchedulerPlugin*>(plugin_.Get())->Dialog(), nullptr);
    plugin_->Finalize();
}

TEST_F(PluginDialogs, Command11OpensOneDialogOfTheModeOwnedByTheMainWindow) {
    TVEMOSchedulerPlugin& plugin = Start(kAdvancedWithTasks);
    EXPECT_EQ(Send(VEMO_MSG_CMD_SCHEDULER), VEMO_S_OK);
    auto* dialog = qobject_cast<TVEMOSchedulerTasksDialog*>(plugin.Dialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), &mainWindow_);
    EXPECT_TRUE(dialog->isVisible());
    // A modal dialog would keep the user from the player's main window while the tasks are open.
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->Tasks().SubClass().Count(), 1u);
    plugin.Show(&mainWindow_);
    EXPECT_EQ(plugin.Dialog(), dialog) << "the second call only brings it to the front";
    plugin.Finalize();
}

TEST_F(PluginDialogs, TheSimpleModeOpensTheSimpleView) {
    // An element without a mode attribute counts as the simple mode, and an empty task list is
    // enough to open the view.
    TVEMOSchedulerPlugin& plugin = Start(R"(<scheduler/>)");
    Send(VEMO_MSG_CMD_SCHEDULER);
    EXPECT_NE(qobject_cast<TVEMOSchedulerSimpleTasksDialog*>(plugin.Dialog()), nullptr);
    plugin.Finalize();
}

TEST_F(PluginDialogs, TheSwitchFlipsTheModeDeletesTheTasksAndOpensTheOtherView) {
    TVEMOSchedulerPlugin& plugin = Start(kAdvancedWithTasks);
    Send(VEMO_MSG_CMD_SCHEDULER);
    // A QPointer turns null when its object is deleted, which lets the test tell a dialog that is
    // only hidden from one that has been freed.
    QPointer<TVEMOSchedulerTasksForm> advanced = plugin.Dialog();
    // A refusal must change nothing: one question asked, the same dialog still current, and the
    // mode still false, which stands for the advanced view.
    answers_.answer = QMessageBox::No;
    Click(*advanced, "btnSimpleView");
    EXPECT_EQ(answers_.questions, 1);
    EXPECT_EQ(plugin.Dialog(), advanced.data());
    EXPECT_FALSE(plugin.Scheduler()->Mode());

    answers_.answer = QMessageBox::Yes;
    Click(*advanced, "btnSimpleView");
    EXPECT_TRUE(plugin.Scheduler()->Mode());
    // Written at once: the deleted tasks do not wait in the file for the next change.
    EXPECT_NE(ReadTaskFile().find("<scheduler mode=\"true\""), std::string::npos);
    EXPECT_EQ(ReadTaskFile().find("Alarm"), std::string::npos);
    auto* simple = qobject_cast<TVEMOSchedulerSimpleTasksDialog*>(plugin.Dialog());
    ASSERT_NE(simple, nullptr);
    EXPECT_TRUE(simple->isVisible());
    // The old view is hidden at once but freed later, because the switch starts from a click on
    // one of its own buttons. Only after the posted deletion is delivered does the pointer turn
    // null.
    EXPECT_FALSE(advanced->isVisible());
    FreeClosedDialogs();
    EXPECT_TRUE(advanced.isNull());
    // Only the simple view's two tasks are left.
    EXPECT_NE(plugin.Scheduler()->Tasks().FindByID(simple->kAlarmTaskID), nullptr);
    EXPECT_EQ(plugin.Scheduler()->Tasks().FindByID("a"), nullptr);
    EXPECT_EQ(plugin.Scheduler()->Tasks().Count(), 2u);

    // And back: the simple view asks every time; the advanced view opens empty.
    Click(*simple, "btnAdvancedView");
    // Three in all: the refused switch, the accepted one and the one back. The last is asked
    // although the user never added a task, since the simple view has its own two.
    EXPECT_EQ(answers_.questions, 3);
    EXPECT_FALSE(plugin.Scheduler()->Mode());
    auto* again = qobject_cast<TVEMOSchedulerTasksDialog*>(plugin.Dialog());
    ASSERT_NE(again, nullptr);
    // The simple view's tasks are deleted on the way back too, so none of them shows up in the
    // advanced list.
    EXPECT_EQ(again->Tasks().SubClass().Count(), 0u);
    plugin.Finalize();
    // The mode chosen last has to survive the shut-down, so the file is read after Finalize.
    EXPECT_NE(ReadTaskFile().find("<scheduler mode=\"false\""), std::string::npos);
}

TEST_F(PluginDialogs, AClosedDialogIsForgottenAndTheNextCommandOpensANewOne) {
    TVEMOSchedulerPlugin& plugin = Start(kAdvancedWithTasks);
    Send(VEMO_MSG_CMD_SCHEDULER);
    QPointer<TVEMOSchedulerTasksForm> first = plugin.Dialog();
    Click(*first, "btnClose");
    // The plug-in lets go of the dialog as soon as it closes, without waiting for the object to be
    // deleted. Otherwise the next command would bring a closed window to the front.
    EXPECT_EQ(plugin.Dialog(), nullptr);
    Send(VEMO_MSG_CMD_SCHEDULER);
    EXPECT_NE(plugin.Dialog(), nullptr);
    // While the closed dialog still waits for deletion its address cannot be reused, so a
    // different pointer proves a new object.
    EXPECT_NE(plugin.Dialog(), first.data());
    plugin.Finalize();
}

TEST_F(PluginDialogs, ShutDownFreesTheOpenDialogAndAClosedOneNotYetFreed) {
    TVEMOSchedulerPlugin& plugin = Start(kAdvancedWithTasks);
    Send(VEMO_MSG_CMD_SCHEDULER);
    QPointer<TVEMOSchedulerTasksForm> closed = plugin.Dialog();
    closed->close(); // waits for the event loop to be freed
    Send(VEMO_MSG_CMD_SCHEDULER);
    QPointer<TVEMOSchedulerTasksForm> open = plugin.Dialog();
    // A precondition of the test: if the closed dialog were already gone, finding it null after
    // Finalize would prove nothing.
    ASSERT_FALSE(closed.isNull());
    ASSERT_EQ(plugin.Finalize(), VEMO_S_OK);
    // No events are delivered between Finalize and these checks, so both dialogs must have been
    // deleted directly. A deletion left to the event loop could run after the plug-in has shut
    // down.
    EXPECT_TRUE(open.isNull());
    EXPECT_TRUE(closed.isNull());
    // The dialogs are children of the main window, so one that the plug-in had lost track of would
    // still be found here.
    EXPECT_TRUE(mainWindow_.findChildren<QDialog*>().isEmpty());
}
