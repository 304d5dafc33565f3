// Every dialog in both languages: each control that shows a text got it from the language file,
// captions carry mnemonics that do not clash, every control a screen reader reaches has a
// name, and Tab walks the controls in the intended order.
#include "DialogTextChecks.h"
#include "DialogsFixture.h"

#include "core/Scheduler.h"
#include "dialogs/TaskEditorDialog.h"

#include <QAction>
#include <QMenu>

namespace {

using namespace dialogstest;

// Texts that code builds from the task descriptions rather than from the dialog's section, and
// the design-time items of the drop-down lists.
const TTextRules kRules{{"lbEvery", "lbEveryThroughoutDay", "cbDay1", "cbDay2", "cbDay3", "cbDay4",
                         "cbDay5", "cbDay6", "cbDay7", "cbContinuePlaylistPlayback"},
                        {"OnTime", "OnEndOfInterval", "OnEndOfTrack", "OnEndOfQueue",
                         "OnEndOfPlaylist", "Daily", "Weekly", "Monthly", "Yearly", "Tracks",
                         "Minutes"}};

// Each test runs once per language; the parameter is the name of a language file without its
// extension. The tests queue a step with script_->OnDialog and then open a dialog on the loaded
// task, so the step does its checks while the dialog is open.
class DialogTextsTest : public TDialogsTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        TDialogsTest::SetUp();
        // This has to follow the base SetUp: the host's constructor installs its own localization
        // class and would replace the language file. With the file read directly, a missing key
        // shows up instead of falling back to English.
        UseLanguage(GetParam());
        core_->Playlists().Add("Morning", "{morning}");
        scheduler_ = std::make_unique<TScheduler>();
        // The XML names action classes, which the host registered in the base SetUp. The order of
        // the actions matters: the tests open index 0 for playback and index 1 for volume.
        scheduler_->LoadFromString(R"(<scheduler><tasks><task id="{T}" name="Alarm">
            <actions><action class="TSchedulerStartPlaybackAction"/>
            <action class="TSchedulerChangeVolumeAction" volume="50"/></actions>
            </task></tasks></scheduler>)");
    }
    void TearDown() override {
        // The scheduler holds actions of the registered classes, so it goes before the host, whose
        // destructor clears the action repository.
        scheduler_.reset();
        TDialogsTest::TearDown();
    }
    TSchedulerTask& Task() { return *scheduler_->Tasks()[0]; }

    QWidget parent_;
    std::unique_ptr<TScheduler> scheduler_;
};

} // namespace

TEST_P(DialogTextsTest, TaskEditor) {
    script_->OnDialog([&](QDialog& d) {
        // Both groups are switched on, and a recurrence kind and an action are selected first, so
        // that the checks meet the day boxes, the time ranges and the action buttons in use.
        Check(d, "gbRecurrence", true);
        Check(d, "gbRepeatThroughoutDay", true);
        Set(d, "cbEveryKind", "1");
        Set(d, "tlActions", "0");
        CheckTexts(d, kRules);
        CheckAccessibleNames(d);
        EXPECT_EQ(TabOrder(d).join(' ').toStdString(),
                  "edName cbEventKind dteDateTime dteDateTimeButton0 dteDateTimeButton1 "
                  "dteDateTimeButton2 gbRecurrence edEvery cbEveryKind cbDay1 cbDay2 cbDay3 "
                  "cbDay4 cbDay5 cbDay6 cbDay7 gbRepeatThroughoutDay seTimeRange1 seTimeRange2 "
                  "edEveryThroughoutDay cbEveryKindThroughoutDay cbWaitForTrackToFinish "
                  "cbAllowWakeUp tlActions btnAdd btnDelete btnEdit btnOk btnCancel");
        // The texts and names are checked again for the other two event kinds; the tab order is
        // compared only for the state above.
        for (const char* kind : {"1", "2"}) {
            Set(d, "cbEventKind", kind);
            CheckTexts(d, kRules);
            CheckAccessibleNames(d);
        }
        // The menus' items.
        for (const char* menu : {"pmActions", "pmNewAction"}) {
            for (QAction* item : Control<QMenu>(d, menu).actions()) {
                // A separator has no text by nature; an item of another sort must have one.
                EXPECT_TRUE(item->isSeparator() || !item->text().isEmpty()) << menu;
            }
        }
    });
    // The step clicks no button, so the dialog ends without being accepted and Execute returns
    // false.
    EXPECT_FALSE(TVEMOSchedulerTaskEditorDialog::Execute(&parent_, Task()));
}

TEST_P(DialogTextsTest, PlaybackSettings) {
    script_->OnDialog([&](QDialog& d) {
        Set(d, "edFileName", "/music/a.mp3");
        CheckTexts(d, kRules);
        CheckAccessibleNames(d);
        EXPECT_EQ(TabOrder(d).join(' ').toStdString(),
                  "pcObjects edFileName edFileNameButton0 seFileOffset "
                  "cbContinuePlaylistPlayback btnOK btnCancel");
        // The second page has its own controls, so the texts, names and tab order are all checked
        // again after switching.
        Set(d, "pcObjects", "1");
        // The return settings are hidden until this box is checked; without it seReturnAfter would
        // not be in the tab order below.
        Check(d, "cbReturnToPreviousPlaylist", true);
        CheckTexts(d, kRules);
        CheckAccessibleNames(d);
        EXPECT_EQ(TabOrder(d).join(' ').toStdString(),
                  "pcObjects ccbPlaylists cbStartFromBeginning cbReturnToPreviousPlaylist "
                  "seReturnAfter btnOK btnCancel");
    });
    EXPECT_FALSE(Task().Actions()[0]->SettingsDialog()->Execute(&parent_));
}

TEST_P(DialogTextsTest, ChangeVolumeSettings) {
    script_->OnDialog([&](QDialog& d) {
        // Fading comes first because cbBeforeTheAction is hidden while fading is off. Checking
        // both also brings up the warning label, so its text is checked too.
        Check(d, "cbFading", true);
        Check(d, "cbBeforeTheAction", true);
        CheckTexts(d, kRules);
        CheckAccessibleNames(d);
        EXPECT_EQ(TabOrder(d).join(' ').toStdString(),
                  "seVolume cbFading seFading cbBeforeTheAction btnOK btnCancel");
    });
    EXPECT_FALSE(Task().Actions()[1]->SettingsDialog()->Execute(&parent_));
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogTextsTest, ::testing::Values("en", "ru"));
