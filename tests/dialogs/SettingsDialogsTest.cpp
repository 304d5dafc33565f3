// The start-playback and change-volume settings dialogs, opened as the task editor opens them:
// through the action's ISchedulerActionSettingsDialog.
#include "DialogsFixture.h"

#include "actions/PlaybackActions.h"
#include "actions/VolumeAction.h"
#include "core/SchedulerTask.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>

namespace {

using namespace dialogstest;

// Each test loads an action from XML, opens its settings dialog with a scripted step, and compares
// the attributes the action would save afterwards.
class SettingsDialogsTest : public TDialogsTest {
protected:
    void SetUp() override {
        TDialogsTest::SetUp();
        // The order matters: the tests choose playlists by index, 0 for Morning and 1 for Evening.
        core_->Playlists().Add("Morning", "{morning}");
        core_->Playlists().Add("Evening", "{evening}");
        task_ = std::make_unique<TSchedulerTask>(nullptr);
    }
    template <class TAction> TAction& Load(const char* xml) {
        // The cast relies on the repository making a TAction for TAction::Class, which the host
        // registered in the base SetUp.
        auto* action = static_cast<TAction*>(task_->Actions().Add(TAction::Class));
        pugi::xml_document document;
        document.load_string(xml);
        action->DataLoad(TBRXXMLNode(document.first_child()));
        return *action;
    }
    // Runs the action's settings dialog with `step` acting on it.
    bool Edit(TSchedulerAction& action, TModalScript::TDialogStep step) {
        // The step is queued first because Execute runs it before returning. If the action had no
        // settings dialog, the step would stay unused and TearDown would report that as well.
        script_->OnDialog(std::move(step));
        ISchedulerActionSettingsDialog* settings = action.SettingsDialog();
        EXPECT_NE(settings, nullptr);
        return settings && settings->Execute(&parent_);
    }

    QWidget parent_;
    std::unique_ptr<TSchedulerTask> task_;
};

} // namespace

TEST_F(SettingsDialogsTest, ANewPlaybackActionOpensOnTheFilePageAndNeedsAFile) {
    auto& action = Load<TSchedulerStartPlaybackAction>("<action/>");
    EXPECT_TRUE(Edit(action, [&](QDialog& d) {
        EXPECT_EQ(d.parentWidget(), &parent_);
        EXPECT_EQ(Control<QTabWidget>(d, "pcObjects").currentIndex(), 0);
        EXPECT_EQ(Control<QLineEdit>(d, "edFileName").text(), "");
        EXPECT_TRUE(Control<QCheckBox>(d, "cbContinuePlaylistPlayback").isChecked());
        EXPECT_EQ(Control<QTimeEdit>(d, "seFileOffset").time(), QTime(0, 0));
        EXPECT_FALSE(Enabled(d, "btnOK"));
        // The browse button offers the host's audio masks and starts from the typed name.
        Set(d, "edFileName", "/music/old.mp3");
        // Queued from inside the dialog's step, just before the click that uses it. File requests
        // have their own queue, so they do not mix with the dialog steps.
        script_->OnOpenFile([](const TBRXOpenFileRequest& request) {
            EXPECT_EQ(request.nameFilters,
                      QStringList{"All Supported (*.mp3 *.flac *.ogg *.wav *.m4a *.opus)"});
            EXPECT_EQ(request.fileName, "/music/old.mp3");
            return std::optional<QString>("/music/alarm.mp3");
        });
        Click(d, "edFileNameButton0");
        // Cancelling the second request must leave the name chosen by the first one.
        script_->OnOpenFile([](const TBRXOpenFileRequest&) { return std::nullopt; });
        Click(d, "edFileNameButton0");
        EXPECT_EQ(Control<QLineEdit>(d, "edFileName").text(), "/music/alarm.mp3");
        Set(d, "seFileOffset", "00:01:30");
        Check(d, "cbContinuePlaylistPlayback", false);
        // Clearing the name disables OK again, so the button follows the field both ways and not
        // just on opening.
        Set(d, "edFileName", "");
        EXPECT_FALSE(Enabled(d, "btnOK"));
        Set(d, "edFileName", "/music/alarm.mp3");
        Click(d, "btnOK");
    }));
    // The offset is saved in seconds: 00:01:30 becomes 90. No playlist attribute is written for a
    // file.
    EXPECT_EQ(Saved(action), "filename=/music/alarm.mp3 continuePlayback=false offset=90");
}

TEST_F(SettingsDialogsTest, APlaylistActionOpensOnItsPlaylistAndSwitchingToAFileClearsIt) {
    auto& action = Load<TSchedulerStartPlaybackAction>(
        R"(<action puid="{evening}" returnToPrevious="4" startFromBeginning="true"/>)");
    EXPECT_TRUE(Edit(action, [&](QDialog& d) {
        auto& playlists = Control<QComboBox>(d, "ccbPlaylists");
        // An action with a playlist id opens on the second page; one without it opens on the file
        // page.
        EXPECT_EQ(Control<QTabWidget>(d, "pcObjects").currentIndex(), 1);
        // An assertion that ends the step, since the item texts below mean nothing with a
        // different count.
        ASSERT_EQ(playlists.count(), 2);
        EXPECT_EQ(playlists.itemText(0), "Morning"); // shown by name, in the host's order
        EXPECT_EQ(playlists.currentText(), "Evening");
        EXPECT_TRUE(Control<QCheckBox>(d, "cbStartFromBeginning").isChecked());
        EXPECT_TRUE(Shown(d, "pnlReturnSettings"));
        EXPECT_EQ(Control<QSpinBox>(d, "seReturnAfter").value(), 4);
        // Turning the return off hides its settings but does not affect OK, which on this page
        // depends on a playlist being chosen.
        Check(d, "cbReturnToPreviousPlaylist", false);
        EXPECT_FALSE(Shown(d, "pnlReturnSettings"));
        EXPECT_TRUE(Enabled(d, "btnOK"));
        Set(d, "pcObjects", "0"); // the file page judges OK by its own field
        EXPECT_FALSE(Enabled(d, "btnOK"));
        Set(d, "edFileName", "/music/b.mp3");
        Click(d, "btnOK");
    }));
    EXPECT_EQ(action.Puid(), "");
    // The playlist's attributes are gone, and the file's are written with the values the untouched
    // controls had.
    EXPECT_EQ(Saved(action), "filename=/music/b.mp3 continuePlayback=true offset=0");

    task_->Actions().Clear(); // a task holds one start-playback action
    auto& second = Load<TSchedulerStartPlaybackAction>(R"(<action filename="/x.mp3"/>)");
    EXPECT_TRUE(Edit(second, [&](QDialog& d) {
        Set(d, "pcObjects", "1");
        // The loaded action has no playlist, so one has to be picked here.
        Set(d, "ccbPlaylists", "0");
        Check(d, "cbReturnToPreviousPlaylist", true);
        Set(d, "seReturnAfter", "3");
        Click(d, "btnOK");
    }));
    // The reverse switch drops the file name. Starting from the beginning was left off, and then
    // its attribute is not written.
    EXPECT_EQ(Saved(second), "puid={morning} returnToPrevious=3");
}

TEST_F(SettingsDialogsTest, AnUnknownPlaylistLeavesNothingChosenAndCancelKeepsTheAction) {
    auto& action = Load<TSchedulerStartPlaybackAction>(
        R"(<action puid="{gone}" returnToPrevious="0" filename="" offset="-5"/>)");
    // Taken after loading rather than from the XML, because loading may adjust values, as it does
    // with a negative offset.
    const std::string before = Saved(action);
    EXPECT_FALSE(Edit(action, [&](QDialog& d) {
        // The id matches no playlist of the host. The dialog shows no choice and blocks OK instead
        // of falling back to the first entry.
        EXPECT_EQ(Control<QComboBox>(d, "ccbPlaylists").currentIndex(), -1);
        EXPECT_FALSE(Enabled(d, "btnOK"));
        // Both pages are changed before the cancel, so the comparison below covers the playlist as
        // well as the file.
        Set(d, "ccbPlaylists", "1");
        EXPECT_TRUE(Enabled(d, "btnOK"));
        Set(d, "pcObjects", "0");
        Set(d, "edFileName", "/music/c.mp3");
        Click(d, "btnCancel");
    }));
    EXPECT_EQ(Saved(action), before);

    // A negative offset is held as 0 and shown so.
    task_->Actions().Clear();
    auto& file = Load<TSchedulerStartPlaybackAction>(R"(<action filename="/a.mp3" offset="-5"/>)");
    // The step presses no button, which counts as a cancel.
    EXPECT_FALSE(Edit(file, [&](QDialog& d) {
        EXPECT_EQ(Control<QTimeEdit>(d, "seFileOffset").time(), QTime(0, 0));
    }));
}

TEST_F(SettingsDialogsTest, FadingShowsTheBeforeOptionAndItsWarning) {
    auto& action = Load<TSchedulerChangeVolumeAction>(R"(<action volume="40" time="0"/>)");
    EXPECT_TRUE(Edit(action, [&](QDialog& d) {
        auto& fading = Control<QSpinBox>(d, "seFading");
        EXPECT_EQ(Control<QSpinBox>(d, "seVolume").value(), 40);
        EXPECT_FALSE(Control<QCheckBox>(d, "cbFading").isChecked());
        // A time of 0 opens with fading off; the field then shows 100 as a starting value for when
        // fading is turned on.
        EXPECT_EQ(fading.value(), 100);
        EXPECT_FALSE(fading.isEnabled());
        EXPECT_FALSE(Shown(d, "cbBeforeTheAction"));
        EXPECT_FALSE(Shown(d, "lbBeforeTheActionWarning"));
        Check(d, "cbFading", true);
        EXPECT_TRUE(fading.isEnabled());
        EXPECT_TRUE(Shown(d, "cbBeforeTheAction"));
        // The warning needs both boxes: fading alone reveals the option, and only checking that
        // option reveals the warning.
        EXPECT_FALSE(Shown(d, "lbBeforeTheActionWarning"));
        Check(d, "cbBeforeTheAction", true);
        EXPECT_TRUE(Shown(d, "lbBeforeTheActionWarning"));
        // text() includes the unit from the English texts, while value() is the number alone.
        EXPECT_EQ(fading.text(), "100 sec");
        // Fading off again: the time is 0 whatever the field shows, and the hidden check
        // box still gives "before".
        Set(d, "seFading", "45");
        Check(d, "cbFading", false);
        EXPECT_FALSE(Shown(d, "lbBeforeTheActionWarning"));
        Set(d, "seVolume", "70");
        Click(d, "btnOK");
    }));
    // The 45 typed above is not saved, because time 0 is how the action records that fading is
    // off.
    EXPECT_EQ(Saved(action), "volume=70 time=0 before=true");

    // The volume of 150 is above the range and is held as 100. An initial volume of 0 is a value
    // of its own and is saved, whereas the first action, which had none, saves no such attribute.
    auto& fade = Load<TSchedulerChangeVolumeAction>(
        R"(<action volume="150" time="30" before="true" volumeInitial="0"/>)");
    const std::string clamped = Saved(fade);
    EXPECT_EQ(clamped, "volume=100 time=30 before=true volumeInitial=0");
    EXPECT_FALSE(Edit(fade, [&](QDialog& d) {
        EXPECT_EQ(Control<QSpinBox>(d, "seVolume").value(), 100);
        EXPECT_TRUE(Control<QCheckBox>(d, "cbFading").isChecked());
        EXPECT_EQ(Control<QSpinBox>(d, "seFading").value(), 30);
        // With a time of 30 and "before" set in the action, the warning is there from the start,
        // not only after a click.
        EXPECT_TRUE(Shown(d, "lbBeforeTheActionWarning"));
        Set(d, "seVolume", "5");
        Click(d, "btnCancel");
    }));
    // The volume of 5 set before the cancel must not reach the action.
    EXPECT_EQ(Saved(fade), clamped);
}
