// Both views in both languages: every shown text from the language file, mnemonics that do
// not clash, a name for every control a screen reader reaches, and the order Tab walks.
#include "DialogTextChecks.h"
#include "DialogsFixture.h"

#include "host/VEMOScheduler.h"
#include "views/SimpleTasksDialog.h"
#include "views/TasksDialog.h"

namespace {

using namespace dialogstest;

class TasksDialogsTextsTest : public TDialogsTest,
                              public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        TDialogsTest::SetUp();
        // Set before the test body constructs its dialog, so the dialog is built in the language
        // of the parameter.
        core_->SetLanguage(GetParam());
        core_->Playlists().Add("Morning", "{morning}");
    }

    TVEMOScheduler scheduler_;
};

} // namespace

TEST_P(TasksDialogsTextsTest, SimpleView) {
    TVEMOSchedulerSimpleTasksDialog d(nullptr, scheduler_);
    d.show();
    Set(d, "tcMain", "0");
    // Both boxes are ticked before the first check, so that the controls depending on them are
    // examined and walked in their active state.
    Check(d, "cbShutdown", true);
    Check(d, "cbsShutdownWindows", true);
    CheckTexts(d);
    CheckAccessibleNames(d);
    // The list holds object names, not shown texts, so one expected order serves both languages.
    EXPECT_EQ(TabOrder(d).join(' ').toStdString(),
              "tcMain cbShutdown cbsShutdownWindows cbsShutdownWindowsModes cbsPausePlayback "
              "cbsCloseApplication cbsEventByTime cbsEventOnFileEnd cbsEventOnQueueEnd "
              "cbsEventOnPlaylistEnd cbShutdownAtGivenTime teShutdownAtGivenTime "
              "btnShutdownAtGivenTime cbShutdownOnElapsed CB3 btnAdvancedView btnApply btnClose");
    // Choosing another event changes the state of the page, so texts and accessible names are
    // checked once more.
    Click(d, "cbsEventOnFileEnd");
    CheckTexts(d);
    CheckAccessibleNames(d);
    // The second page has its own Tab order; btnApply, a stop on the first page, is absent from
    // it.
    Set(d, "tcMain", "1");
    Check(d, "cbAlarm", true);
    Check(d, "GB1", true);
    CheckTexts(d);
    CheckAccessibleNames(d);
    EXPECT_EQ(TabOrder(d).join(' ').toStdString(),
              "tcMain cbAlarm cbAlarmAtGivenTime teAlarmAtGivenTime btnAlarmAtGivenTimeReset "
              "cbAlarmOnElapsed rbAlarmPlayFile bePlayFile bePlayFileButton0 rbAlarmPlayPlaylist "
              "GB1 seAlarmVolume CB4 btnAdvancedView btnClose");
}

TEST_P(TasksDialogsTextsTest, AdvancedView) {
    scheduler_.LoadFromString(R"(<scheduler mode="false"><tasks>
        <task id="{A}" name="Alarm"><event type="0" value="2026-12-19T07:00:00.000"/></task>
        </tasks></scheduler>)");
    TVEMOSchedulerTasksDialog d(nullptr, scheduler_);
    d.show();
    CheckTexts(d);
    CheckAccessibleNames(d);
    // The whole card list is a single Tab stop. No card has been clicked here, and btnDelete is
    // not among the stops.
    EXPECT_EQ(TabOrder(d).join(' ').toStdString(), "tTasks btnAdd btnSimpleView btnClose");
    // Separators have no text of their own, so they are exempt.
    for (QAction* item : Control<QMenu>(d, "pmTasks").actions())
        EXPECT_TRUE(item->isSeparator() || !item->text().isEmpty());
}

// Runs both tests once per language, four runs in all.
INSTANTIATE_TEST_SUITE_P(Languages, TasksDialogsTextsTest, ::testing::Values("en", "ru"));
