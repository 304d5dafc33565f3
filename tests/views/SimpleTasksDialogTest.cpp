// The simple view on real widgets with the stand-in player's host objects on the virtual clock:
// the first opening, the state rules, Apply and its rules, the two fixed tasks as they are
// written and read back, the next time of day at the exact present second, choosing the file
// by browsing and by dropping, the reload on every change, the page kept, the switch.
#include "DialogsFixture.h"

#include "actions/PlaybackActions.h"
#include "actions/ShutdownActions.h"
#include "actions/VolumeAction.h"
#include "host/VEMOScheduler.h"
#include "runtime/base/Timer.h"
#include "views/SimpleTasksDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QUrl>

#include <filesystem>
#include <fstream>

namespace {

using namespace dialogstest;
namespace fs = std::filesystem;
using Dialog = TVEMOSchedulerSimpleTasksDialog;

// Holds a scheduler and at most one open dialog. The dialog is tracked by a QPointer, which turns
// null when the dialog frees itself, so the helpers can delete through it at any time. Tests work
// the controls by name and read the result from the two fixed tasks.
class SimpleTasksDialogTest : public TDialogsTest {
protected:
    void SetUp() override {
        TDialogsTest::SetUp();
        // Added before a dialog opens, since the dialog fills its list of playlists from the host.
        // Their order gives the indexes used below: 0 is Morning, 1 is Evening.
        core_->Playlists().Add("Morning", "{morning}");
        core_->Playlists().Add("Evening", "{evening}");
        // This opens a dialog on the scheduler and frees it again. As opening creates the fixed
        // tasks, both already exist when a test body starts.
        ResetLastActivePage();
    }
    void TearDown() override {
        // The dialog goes before the base fixture takes down the host objects it works with.
        // Deleting null is harmless if the test has closed it already.
        delete dialog_.data();
        TDialogsTest::TearDown();
    }

    // Frees the dialog before, so two never listen to the scheduler at once. A reference from an
    // earlier call dangles after this one.
    Dialog& Open() {
        delete dialog_.data();
        dialog_ = new Dialog(nullptr, scheduler_);
        dialog_->show();
        return *dialog_;
    }
    // Closes it as its close box does and lets it free itself.
    void Close() {
        dialog_->close();
        // Deferred deletion is normally carried out by the event loop, which does not run here, so
        // it is delivered explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(dialog_.isNull());
    }
    // The first simple view of the process opens on the sleep timer; each test starts so.
    void ResetLastActivePage() {
        Set(Open(), "tcMain", "0");
        delete dialog_.data();
    }

    // The result of the search is dereferenced unchecked, so the task must exist: not between
    // clearing the tasks and the next Open.
    TSchedulerTask& Alarm() { return *scheduler_.Tasks().FindByID(Dialog::kAlarmTaskID); }
    TSchedulerTask& Shutdown() { return *scheduler_.Tasks().FindByID(Dialog::kShutdownTaskID); }

    // The task as "name|enabled|event attributes|class attributes|..." with the event's and
    // the actions' stored attributes.
    static std::string Describe(const TSchedulerTask& task) {
        std::string text = task.Name() + (task.Enabled() ? "|on|" : "|off|") + Saved(task.Event());
        for (const auto& action : task.Actions())
            text += std::string("|") + action->GetClass().name + " " + Saved(*action);
        return text;
    }
    QTime TimeOf(const char* name) { return Control<QTimeEdit>(*dialog_, name).time(); }
    bool ApplyEnabled() { return Enabled(*dialog_, "btnApply"); }
    QString Status() { return Control<QLabel>(*dialog_, "lbStatus").text(); }
    void SetClock(const char* iso) {
        TDateTime at = 0;
        // A failed assertion leaves just this helper, not the calling test, which would go on with
        // the old time.
        ASSERT_TRUE(TBRXDateUtils::ParseIso(iso, at));
        clock_->SetLocalTime(at);
    }
    // Plays both halves of a drop, since a widget gets the chance to accept or refuse in the drag
    // enter. sendEvent delivers at once, so the data on the stack outlives both events.
    void Drop(QWidget& target, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = target.rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &drop);
    }
    std::string MakeFile(const char* name) {
        const fs::path file = fs::path(core_->ProfilePath()) / name;
        // The unnamed stream is closed at the end of the statement, so the file is complete on
        // disk before its path is returned.
        std::ofstream(file) << "x";
        return file.string();
    }

    TVEMOScheduler scheduler_;
    QPointer<Dialog> dialog_;
};

} // namespace

TEST_F(SimpleTasksDialogTest, FirstOpeningCreatesBothTasksDisabledAndIsNotModified) {
    Dialog& d = Open();
    ASSERT_EQ(scheduler_.Tasks().Count(), 2u);
    EXPECT_FALSE(Alarm().Enabled());
    EXPECT_FALSE(Shutdown().Enabled());
    EXPECT_EQ(Control<QTabWidget>(d, "tcMain").currentIndex(), 0);
    // The sleep timer: by time, at 00:00, no action, everything below the switch disabled.
    EXPECT_TRUE(Control<QRadioButton>(d, "cbsEventByTime").isChecked());
    EXPECT_TRUE(Control<QRadioButton>(d, "cbShutdownAtGivenTime").isChecked());
    EXPECT_EQ(TimeOf("teShutdownAtGivenTime"), QTime(0, 0));
    for (const char* action : {"cbsShutdownWindows", "cbsPausePlayback", "cbsCloseApplication"}) {
        // The actions are unchecked and also disabled, because the sleep timer's own switch is
        // off.
        EXPECT_FALSE(Control<QCheckBox>(d, action).isChecked()) << action;
        EXPECT_FALSE(Enabled(d, action)) << action;
    }
    EXPECT_TRUE(Shown(d, "gbsTimeParams"));
    // isVisibleTo asks whether the widget would show if the dialog does, which tells a hidden
    // panel from one whose window is not on screen.
    EXPECT_FALSE(Control<QWidget>(d, "gbsTrackParams").isVisibleTo(&d));
    // The alarm: at 00:00, a file with an empty path, no volume.
    EXPECT_TRUE(Control<QRadioButton>(d, "cbAlarmAtGivenTime").isChecked());
    EXPECT_EQ(TimeOf("teAlarmAtGivenTime"), QTime(0, 0));
    EXPECT_TRUE(Control<QRadioButton>(d, "rbAlarmPlayFile").isChecked());
    EXPECT_TRUE(Control<QLineEdit>(d, "bePlayFile").text().isEmpty());
    EXPECT_FALSE(Control<QGroupBox>(d, "GB1").isChecked());
    // The playlists, showing their names and carrying their ids, the first selected.
    auto& playlists = Control<QComboBox>(d, "cbbAlarmPlaylists");
    ASSERT_EQ(playlists.count(), 2);
    EXPECT_EQ(playlists.itemText(1), "Evening");
    // The selected entry's data carries the id that the alarm's playback action stores, not the
    // name shown.
    EXPECT_EQ(playlists.currentData().toString(), "{morning}");
    EXPECT_FALSE(d.Modified());
    EXPECT_FALSE(ApplyEnabled());
    Set(d, "tcMain", "1");
    EXPECT_FALSE(ApplyEnabled()) << "switching pages alone does not re-evaluate Apply";
}

TEST_F(SimpleTasksDialogTest, StateRulesFollowTheSwitchesAndChoices) {
    Dialog& d = Open();
    Check(d, "cbShutdown", true);
    EXPECT_TRUE(Enabled(d, "cbsPausePlayback"));
    EXPECT_TRUE(Enabled(d, "teShutdownAtGivenTime"));
    // Of the two ways to give a time, only the chosen one can be edited: the time of day here, the
    // elapsed time after the click below.
    EXPECT_FALSE(Enabled(d, "teShutdownOnElapsed"));
    // The power modes need both the sleep timer's switch and the shutdown check box.
    EXPECT_FALSE(Enabled(d, "cbsShutdownWindowsModes"));
    Check(d, "cbsShutdownWindows", true);
    EXPECT_TRUE(Enabled(d, "cbsShutdownWindowsModes"));
    Click(d, "cbShutdownOnElapsed");
    EXPECT_FALSE(Enabled(d, "btnShutdownAtGivenTime"));
    EXPECT_TRUE(Enabled(d, "btnShutdownOnElapsedTime"));
    // The fade's length depends on CB3 and not on the way the time is given.
    EXPECT_FALSE(Enabled(d, "seShutdownVolumeFadingTime"));
    Check(d, "CB3", true);
    EXPECT_TRUE(Enabled(d, "seShutdownVolumeFadingTime"));
    Click(d, "cbsEventOnFileEnd");
    // The end of a file needs a track count instead of a time, so the two panels change places.
    EXPECT_TRUE(Shown(d, "gbsTrackParams"));
    EXPECT_FALSE(Shown(d, "gbsTimeParams"));
    // The main switch overrules the choices under it, although cbsShutdownWindows is still
    // checked.
    Check(d, "cbShutdown", false);
    EXPECT_FALSE(Enabled(d, "eTrackCounter"));
    EXPECT_FALSE(Enabled(d, "cbsShutdownWindowsModes"));

    Set(d, "tcMain", "1");
    EXPECT_FALSE(Enabled(d, "bePlayFile"));
    EXPECT_FALSE(Enabled(d, "GB1"));
    Check(d, "cbAlarm", true);
    EXPECT_TRUE(Enabled(d, "bePlayFile"));
    // File and playlist exclude each other: the path is open for editing while the playlists are
    // not, and the click swaps them.
    EXPECT_FALSE(Enabled(d, "cbbAlarmPlaylists"));
    Click(d, "rbAlarmPlayPlaylist");
    EXPECT_FALSE(Enabled(d, "bePlayFile"));
    EXPECT_TRUE(Enabled(d, "cbbAlarmPlaylists"));
    EXPECT_FALSE(Enabled(d, "seAlarmVolume"));
    Check(d, "GB1", true);
    EXPECT_TRUE(Enabled(d, "seAlarmVolume"));
    // The alarm's fade length needs three things together: the alarm's switch, the volume group
    // GB1 and CB4.
    EXPECT_FALSE(Enabled(d, "seAlarmVolumeFadingTime"));
    Check(d, "CB4", true);
    EXPECT_TRUE(Enabled(d, "seAlarmVolumeFadingTime"));
    Check(d, "cbAlarm", false);
    EXPECT_FALSE(Enabled(d, "seAlarmVolume"));
    EXPECT_FALSE(Enabled(d, "seAlarmVolumeFadingTime"));
}

TEST_F(SimpleTasksDialogTest, ApplyNeedsAChangeAndAValidPageAndSaysWhyNot) {
    Dialog& d = Open();
    Check(d, "cbShutdown", true);
    EXPECT_TRUE(d.Modified());
    // Modified is not enough for Apply. The page must also be valid, and the status line gives the
    // reason while it is not.
    EXPECT_FALSE(ApplyEnabled()) << "a sleep timer that does nothing";
    EXPECT_EQ(Status(), "Choose what the sleep timer does.");
    Check(d, "cbsShutdownWindows", true); // no power mode chosen yet: valid all the same
    EXPECT_TRUE(ApplyEnabled());
    Check(d, "cbsShutdownWindows", false);
    EXPECT_FALSE(ApplyEnabled());

    // The alarm page valid while the sleep timer is not: Apply writes both as they stand.
    Set(d, "tcMain", "1");
    Check(d, "cbAlarm", true);
    // Validity is judged for the page in front. Here it is the alarm's own missing file that keeps
    // Apply off, as the status shows.
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_EQ(Status(), "Choose a file or a playlist for the alarm clock.");
    // A filled path is enough to make the alarm valid. No file is created for it here.
    Set(d, "bePlayFile", "/music/wake.mp3");
    EXPECT_TRUE(ApplyEnabled());
    Click(d, "btnApply");
    EXPECT_FALSE(d.Modified());
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_TRUE(Alarm().Enabled());
    EXPECT_TRUE(Shutdown().Enabled());
    // The sleep timer was left switched on without an action, and Apply on the alarm's page writes
    // it just so: enabled, with nothing to do.
    EXPECT_TRUE(Shutdown().Actions().IsEmpty());
}

TEST_F(SimpleTasksDialogTest, AlarmWithoutPlaylistsOrWithAGonePlaylistIsInvalid) {
    // Removed before the dialog opens, so its list of playlists starts out empty and choosing
    // "playlist" leaves nothing to play.
    core_->Playlists().Remove(core_->Playlists().FindByName("Morning"));
    core_->Playlists().Remove(core_->Playlists().FindByName("Evening"));
    Dialog& d = Open();
    Set(d, "tcMain", "1");
    Check(d, "cbAlarm", true);
    Click(d, "rbAlarmPlayPlaylist");
    EXPECT_EQ(Control<QComboBox>(d, "cbbAlarmPlaylists").count(), 0);
    EXPECT_FALSE(ApplyEnabled());
}

// What a person does in the table's cases below.
void Set(QWidget& d, const char* name, const char* value) {
    TBRXDialogControls::SetValue(d, QString::fromLatin1(name), QString::fromUtf8(value));
}
void Check(QWidget& d, const char* name, bool checked) {
    TBRXDialogControls::SetChecked(d, QString::fromLatin1(name), checked);
}
void Click(QWidget& d, const char* name) {
    TBRXDialogControls::Click(d, QString::fromLatin1(name));
}

// The fixed tasks as Apply writes them, with the clock at 2026-12-18 21:45:55.
struct TSaveCase {
    const char* name;
    std::function<void(QDialog&)> steps;
    const char* alarm;    // null: not checked
    const char* shutdown; // null: not checked
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TSaveCase. Without it, a failure would print the struct's raw bytes.
void PrintTo(const TSaveCase& c, std::ostream* out) {
    *out << c.name;
}

class SimpleTasksSaveTest : public SimpleTasksDialogTest,
                            public ::testing::WithParamInterface<TSaveCase> {};

TEST_P(SimpleTasksSaveTest, WritesTheTasksAsTabledAndReadsThemBack) {
    Dialog& d = Open();
    GetParam().steps(d);
    // A row whose steps leave the page unchanged or invalid stops here, before the click on Apply.
    ASSERT_TRUE(ApplyEnabled());
    Click(d, "btnApply");
    if (GetParam().alarm) {
        EXPECT_EQ(Describe(Alarm()), GetParam().alarm);
    }
    if (GetParam().shutdown) {
        EXPECT_EQ(Describe(Shutdown()), GetParam().shutdown);
    }
    // Read back by a new dialog and applied again unchanged, the tasks stay as they are.
    const std::string alarm = Describe(Alarm()), shutdown = Describe(Shutdown());
    // Open frees the first dialog, so "d" must not be used after this line.
    Dialog& again = Open();
    Set(again, "tcMain", "0");
    // A dialog that has just read the tasks counts as unmodified. Switching to the opposite state
    // and back gives it a change to apply while ending on the stored value.
    Check(again, "cbShutdown", !Shutdown().Enabled());
    Check(again, "cbShutdown", Shutdown().Enabled());
    Click(again, "btnApply");
    EXPECT_EQ(Describe(Alarm()), alarm);
    EXPECT_EQ(Describe(Shutdown()), shutdown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimpleTasksSaveTest,
    ::testing::Values(
        TSaveCase{"AlarmAtSevenWithVolumeWithoutFading",
                  [](QDialog& d) {
                      // At 21:45:55 on the 18th the next 07:00 is on the 19th. CB4 stays
                      // unchecked, so the volume action gets time=0, and it is written ahead of
                      // the playback.
                      Set(d, "tcMain", "1");
                      Check(d, "cbAlarm", true);
                      Set(d, "teAlarmAtGivenTime", "07:00");
                      Set(d, "bePlayFile", "/music/wake.mp3");
                      Check(d, "GB1", true);
                      Set(d, "seAlarmVolume", "80");
                  },
                  "Alarm clock|on|type=0 value=2026-12-19T07:00:00.000 "
                  "lastActionTime=2026-12-19T07:00:00.000 wttf=false wakeUp=true"
                  "|TSchedulerChangeVolumeAction volume=80 time=0 before=false volumeInitial=0"
                  "|TSchedulerStartPlaybackAction filename=/music/wake.mp3 "
                  "continuePlayback=true offset=0",
                  nullptr},
        TSaveCase{"AlarmOfAPlaylistFadingIn",
                  [](QDialog& d) {
                      Set(d, "tcMain", "1");
                      Check(d, "cbAlarm", true);
                      Click(d, "cbAlarmOnElapsed");
                      // Thirty minutes are 30 / 1440 of a day, which gives the stored 0.020833.
                      Set(d, "teAlarmOnElapsed", "00:30");
                      Click(d, "rbAlarmPlayPlaylist");
                      // Index 1 is Evening, stored by its id as puid={evening}. The volume itself
                      // is not touched and is written as 100.
                      Set(d, "cbbAlarmPlaylists", "1");
                      Check(d, "GB1", true);
                      Check(d, "CB4", true);
                      Set(d, "seAlarmVolumeFadingTime", "60");
                  },
                  "Alarm clock|on|type=1 value=0.020833333333333332 wttf=false wakeUp=true"
                  "|TSchedulerChangeVolumeAction volume=100 time=60 before=false volumeInitial=0"
                  "|TSchedulerStartPlaybackAction puid={evening}",
                  nullptr},
        TSaveCase{"SleepTimerToSleepAfterTracksWithHiddenFade",
                  [](QDialog& d) {
                      // The written order is not the order of these steps: pausing comes first,
                      // then the power action, then the fade to volume 0, although the fade is
                      // chosen first here.
                      Check(d, "cbShutdown", true);
                      Check(d, "CB3", true);
                      Set(d, "seShutdownVolumeFadingTime", "30");
                      Check(d, "cbsShutdownWindows", true);
                      // The index chooses the power action: 2 writes the sleep action, and 1, in
                      // the last row, the hibernate action.
                      Set(d, "cbsShutdownWindowsModes", "2");
                      Check(d, "cbsPausePlayback", true);
                      // Chosen after the fade was set. The event becomes type=2 with the track
                      // count as its value, and the fade of 30 is still written.
                      Click(d, "cbsEventOnFileEnd");
                      Set(d, "eTrackCounter", "3");
                  },
                  nullptr,
                  "Sleep timer|on|type=2 value=3"
                  "|TSchedulerPausePlaybackAction "
                  "|TSchedulerSleepAction "
                  "|TSchedulerChangeVolumeAction volume=0 time=30 before=true"},
        TSaveCase{"SleepTimerClosingAtTheEndOfThePlaylistWithoutPowerMode",
                  [](QDialog& d) {
                      // Checking the shutdown box without a mode satisfies the validity check but
                      // adds no action, so closing the application is the single one stored. The
                      // end of the playlist is stored as a type without a value.
                      Check(d, "cbShutdown", true);
                      Check(d, "cbsShutdownWindows", true); // no mode chosen: no power action
                      Check(d, "cbsCloseApplication", true);
                      Click(d, "cbsEventOnPlaylistEnd");
                  },
                  nullptr, "Sleep timer|on|type=4|TSchedulerCloseAppAction "},
        TSaveCase{"SleepTimerToHibernateAfterAnElapsedTime",
                  [](QDialog& d) {
                      Check(d, "cbShutdown", true);
                      Check(d, "cbsShutdownWindows", true);
                      Set(d, "cbsShutdownWindowsModes", "1");
                      // The elapsed way has to be chosen before the button below can be clicked,
                      // as it is disabled otherwise. Five minutes are 5 / 1440 of a day, stored as
                      // 0.003472. Unlike the alarm, the sleep timer is written with wakeUp=false.
                      Click(d, "cbShutdownOnElapsed");
                      Click(d, "btnShutdownOnElapsedTime"); // 5 minutes
                  },
                  nullptr,
                  "Sleep timer|on|type=1 value=0.003472222222222222 wttf=false wakeUp=false"
                  "|TSchedulerHibernateAction "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimpleTasksDialogTest, ReloadShowsTheStoredChoices) {
    // Loaded before the dialog opens. The sleep timer comes first in the text, and the fixed ids,
    // not the order, tie the tasks to their pages.
    scheduler_.LoadFromString(R"(<scheduler mode="true"><tasks>
        <task id="{20000000-0000-0000-0000-000000000000}" name="Sleep timer" enabled="false">
          <event type="0" value="2026-12-18T23:30:00.000"/>
          <actions><action class="TSchedulerSleepAction"/>
            <action class="TSchedulerChangeVolumeAction" volume="0" time="45" before="true"/>
          </actions></task>
        <task id="{10000000-0000-0000-0000-000000000000}" name="Alarm clock" enabled="false">
          <event type="0" value="2026-12-19T06:45:00.000" wakeUp="true"/>
          <actions><action class="TSchedulerChangeVolumeAction" volume="70" time="0"/>
            <action class="TSchedulerStartPlaybackAction" puid="{gone}"/></actions></task>
        </tasks></scheduler>)");
    Dialog& d = Open();
    // The stored value is a full date and time, of which the page shows just the time of day.
    EXPECT_EQ(TimeOf("teShutdownAtGivenTime"), QTime(23, 30));
    EXPECT_TRUE(Control<QCheckBox>(d, "cbsShutdownWindows").isChecked());
    // The class of the stored action selects the mode: TSchedulerSleepAction stands at index 2,
    // the same index that writes it.
    EXPECT_EQ(Control<QComboBox>(d, "cbsShutdownWindowsModes").currentIndex(), 2);
    EXPECT_TRUE(Control<QCheckBox>(d, "CB3").isChecked());
    EXPECT_EQ(Control<QSpinBox>(d, "seShutdownVolumeFadingTime").value(), 45);
    EXPECT_EQ(TimeOf("teAlarmAtGivenTime"), QTime(6, 45));
    EXPECT_TRUE(Control<QRadioButton>(d, "rbAlarmPlayPlaylist").isChecked());
    EXPECT_EQ(Control<QComboBox>(d, "cbbAlarmPlaylists").currentIndex(), -1)
        << "a playlist deleted since is not selected";
    EXPECT_TRUE(Control<QGroupBox>(d, "GB1").isChecked());
    // The volume action exists, so GB1 is checked, but its time is 0, which reads as no fade.
    EXPECT_FALSE(Control<QCheckBox>(d, "CB4").isChecked());
    EXPECT_EQ(Control<QSpinBox>(d, "seAlarmVolume").value(), 70);
    // Filling the controls from the tasks must not count as an edit, or Apply would be offered on
    // a dialog nobody has touched.
    EXPECT_FALSE(d.Modified());
    // A file to play, read into the open dialog.
    scheduler_.LoadFromString(R"(<scheduler mode="true"><tasks>
        <task id="{10000000-0000-0000-0000-000000000000}" name="Alarm clock" enabled="true">
          <event type="1" value="0.5" wakeUp="true"/>
          <actions><action class="TSchedulerStartPlaybackAction" filename="/music/a.mp3"/>
          </actions></task></tasks></scheduler>)");
    // The open dialog has reloaded by itself after the load, without a call from the test.
    EXPECT_TRUE(Control<QRadioButton>(d, "rbAlarmPlayFile").isChecked());
    EXPECT_EQ(Control<QLineEdit>(d, "bePlayFile").text(), "/music/a.mp3");
    EXPECT_TRUE(Control<QRadioButton>(d, "cbAlarmOnElapsed").isChecked());
    // An elapsed time is stored as a fraction of a day: 0.5 is 12 hours.
    EXPECT_EQ(TimeOf("teAlarmOnElapsed"), QTime(12, 0));
    // This alarm has no volume action, so the group that the first load had checked must be
    // cleared again.
    EXPECT_FALSE(Control<QGroupBox>(d, "GB1").isChecked());
    EXPECT_TRUE(Control<QCheckBox>(d, "cbAlarm").isChecked());
}

// The time of day is taken as today's only while it still lies ahead. At 07:00:00.000 sharp it is
// already tomorrow's, one millisecond earlier it is still today's, and on the evening of December
// 31 it falls into the next year.
TEST_F(SimpleTasksDialogTest, TheTimeOfDayNowMeansTomorrow) {
    struct {
        const char* now;
        const char* expected;
    } const cases[] = {
        {"2026-12-19T07:00:00.000", "2026-12-20T07:00:00.000"},
        {"2026-12-19T07:00:00.001", "2026-12-20T07:00:00.000"},
        {"2026-12-19T06:59:59.999", "2026-12-19T07:00:00.000"},
        {"2026-12-31T23:00:00.000", "2027-01-01T07:00:00.000"},
    };
    for (const auto& c : cases) {
        SetClock(c.now);
        // Drops the tasks of the case before, so Open creates new ones that are switched off.
        scheduler_.Tasks().Clear();
        Dialog& d = Open();
        Set(d, "tcMain", "1");
        Check(d, "cbAlarm", true);
        Set(d, "teAlarmAtGivenTime", "07:00:00");
        Set(d, "bePlayFile", "/music/wake.mp3");
        Click(d, "btnApply");
        EXPECT_EQ(TBRXDateUtils::FormatIso(Alarm().Event().DateTime()), c.expected) << c.now;
        EXPECT_TRUE(Alarm().Enabled()) << c.now;
    }
}

TEST_F(SimpleTasksDialogTest, StatusTellsWhetherAnAppliedTimeRunsTodayOrTomorrow) {
    SetClock("2026-12-19T06:59:58.000");
    Dialog& d = Open();
    Check(d, "cbShutdown", true);
    // The sleep timer needs an action to be valid. Without one the status line would ask for it
    // instead of telling the day.
    Check(d, "cbsPausePlayback", true);
    // One second ahead of the clock at 06:59:58, so still today.
    Set(d, "teShutdownAtGivenTime", "06:59:59");
    EXPECT_EQ(Status(), "Applied now, it runs today at 06:59:59.");
    clock_->AdvanceBy(1000); // the tick refreshes the line at the exact present second
    EXPECT_EQ(Status(), "Applied now, it runs tomorrow at 06:59:59.");
    clock_->AdvanceBy(2000);
    // The button puts the present second into the field. That second counts as passed, hence
    // tomorrow in the status.
    Click(d, "btnShutdownAtGivenTime"); // now, 07:00:01
    EXPECT_EQ(TimeOf("teShutdownAtGivenTime"), QTime(7, 0, 1));
    EXPECT_EQ(Status(), "Applied now, it runs tomorrow at 07:00:01.");
}

TEST_F(SimpleTasksDialogTest, AnElapsedAlarmAppliedAgainCountsFromTheSecondApply) {
    Dialog& d = Open();
    Set(d, "tcMain", "1");
    Check(d, "cbAlarm", true);
    Click(d, "cbAlarmOnElapsed");
    Click(d, "btnAlarmOnElapsedReset");
    Set(d, "bePlayFile", "/music/wake.mp3");
    Click(d, "btnApply");
    // The moment at which the alarm is due, worked out when Apply switched it on.
    const TDateTime first = Alarm().WorkData().Time();
    clock_->AdvanceBy(60 * 1000);
    // Apply needs a change to act on. The volume serves as one that leaves the elapsed time as it
    // is.
    Check(d, "GB1", true);
    Click(d, "btnApply");
    // The difference is in days, and times 86400 in seconds. The two applies are 60 seconds apart,
    // and the tolerance of a millisecond allows for the rounding of day fractions.
    EXPECT_NEAR((Alarm().WorkData().Time() - first) * 86400, 60, 1e-3);
}

TEST_F(SimpleTasksDialogTest, EveryChangeOfTheSchedulerReloadsAndDropsEditsNotApplied) {
    Dialog& d = Open();
    Check(d, "cbShutdown", true);
    Check(d, "cbsPausePlayback", true);
    Click(d, "cbShutdownOnElapsed");
    // Two seconds, so the advance of three further down passes the moment at which the timer
    // fires.
    Set(d, "teShutdownOnElapsed", "00:00:02");
    Click(d, "btnApply");
    ASSERT_TRUE(Shutdown().Enabled());
    Set(d, "tcMain", "1");
    // An edit on the other page that is not applied. It must be lost when the sleep timer changes
    // the scheduler.
    Check(d, "cbAlarm", true);
    ASSERT_TRUE(d.Modified());
    clock_->AdvanceBy(3000); // the sleep timer fires and switches itself off
    EXPECT_FALSE(Shutdown().Enabled());
    // The timer switching itself off is a change like any other: the dialog reads both tasks
    // again, so the alarm is back to off and nothing is left to apply.
    EXPECT_FALSE(d.Modified());
    EXPECT_FALSE(Control<QCheckBox>(d, "cbAlarm").isChecked());
    EXPECT_FALSE(Control<QCheckBox>(d, "cbShutdown").isChecked());
}

TEST_F(SimpleTasksDialogTest, BrowsingOffersTheHostsAudioFilesFromTheCurrentFile) {
    const std::string existing = MakeFile("old.mp3");
    Dialog& d = Open();
    Set(d, "tcMain", "1");
    Check(d, "cbAlarm", true);
    // Answers the next request for a file. The second handler, set after the first browse, answers
    // the browse after that.
    script_->OnOpenFile([&](const TBRXOpenFileRequest& request) {
        EXPECT_EQ(request.owner, &d);
        EXPECT_EQ(request.nameFilters,
                  QStringList{"All Supported (*.mp3 *.flac *.ogg *.wav *.m4a *.opus)"});
        EXPECT_TRUE(request.fileName.isEmpty()) << "no such file";
        return std::optional<QString>(QString::fromStdString(existing));
    });
    // A path that leads nowhere is not handed on to the file dialog, which is why the request
    // arrives with an empty name.
    Set(d, "bePlayFile", "/nowhere/missing.mp3");
    Click(d, "bePlayFileButton0");
    EXPECT_EQ(Control<QLineEdit>(d, "bePlayFile").text().toStdString(), existing);
    script_->OnOpenFile([&](const TBRXOpenFileRequest& request) {
        EXPECT_EQ(request.fileName.toStdString(), existing);
        // An empty optional means that the user cancelled, and the path in the field must survive
        // that.
        return std::optional<QString>();
    });
    Click(d, "bePlayFileButton0");
    EXPECT_EQ(Control<QLineEdit>(d, "bePlayFile").text().toStdString(), existing);
    EXPECT_TRUE(ApplyEnabled());
}

TEST_F(SimpleTasksDialogTest, ADroppedFileIsTakenAndAFolderOrAMissingFileRefused) {
    const std::string song = MakeFile("song.mp3");
    const std::string text = MakeFile("notes.txt");
    Dialog& d = Open();
    Set(d, "tcMain", "1");
    Check(d, "cbAlarm", true);
    auto& path = Control<QLineEdit>(d, "bePlayFile");
    QStringList refusals;
    // One answer for each of the three refusals below. They write to refusals by reference, so it
    // has to outlive the drops.
    for (int i = 0; i < 3; ++i)
        script_->OnMessageBox([&](const TBRXMessageBoxRequest& request) {
            EXPECT_EQ(request.owner, &d);
            refusals << request.text;
            return QMessageBox::Ok;
        });
    Drop(path, {QUrl::fromLocalFile(QString::fromStdString(core_->ProfilePath()))});
    Drop(path, {QUrl::fromLocalFile("/nowhere/missing.mp3")});
    // The text file comes first and decides, so the drop is refused although a playable song
    // follows it.
    Drop(path, {QUrl::fromLocalFile(QString::fromStdString(text)),
                QUrl::fromLocalFile(QString::fromStdString(song))});
    // None of the refused drops may leave a trace in the field, not even the one that contained a
    // song.
    EXPECT_TRUE(path.text().isEmpty());
    // Asserted, because the texts are taken by index next.
    ASSERT_EQ(refusals.size(), 3);
    EXPECT_TRUE(refusals[0].endsWith("is a folder: drop a file to play."))
        << refusals[0].toStdString();
    EXPECT_EQ(refusals[1], "\"/nowhere/missing.mp3\" does not exist.");
    EXPECT_TRUE(refusals[2].startsWith("The player cannot play")) << refusals[2].toStdString();
    // Of several files only the first counts.
    Drop(path, {QUrl::fromLocalFile(QString::fromStdString(song)),
                QUrl::fromLocalFile(QString::fromStdString(text))});
    EXPECT_EQ(path.text().toStdString(), song);
    EXPECT_TRUE(ApplyEnabled());
}

TEST_F(SimpleTasksDialogTest, TheNextDialogOpensOnThePageActiveWhenTheLastWasFreed) {
    // The page is switched without applying anything, since it is remembered apart from the tasks.
    Set(Open(), "tcMain", "1");
    Close();
    EXPECT_EQ(Dialog::LastActivePage(), 1);
    EXPECT_EQ(Control<QTabWidget>(Open(), "tcMain").currentIndex(), 1);
}

TEST_F(SimpleTasksDialogTest, TheSwitchToTheAdvancedViewAlwaysAsks) {
    Dialog& d = Open();
    int switches = 0;
    d.OnSwitchView = [&](TVEMOSchedulerTasksForm& sender) {
        EXPECT_EQ(&sender, &d);
        ++switches;
    };
    // Two answers are laid out in advance and used in order: No for the first click, Yes for the
    // second. The answer is captured by value, as the loop variable is gone by the time of the
    // click.
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes})
        script_->OnMessageBox([&, answer](const TBRXMessageBoxRequest& request) {
            // No is the default button, so pressing Enter by habit does not switch the view.
            EXPECT_EQ(request.defaultButton, QMessageBox::No);
            EXPECT_EQ(request.title, "Scheduler");
            return answer;
        });
    Click(d, "btnAdvancedView");
    // After No the handler must not have been called. The count reaches 1 only with the second
    // click.
    EXPECT_EQ(switches, 0);
    Click(d, "btnAdvancedView");
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(scheduler_.Tasks().Count(), 2u) << "the plug-in deletes the tasks, not the dialog";
}

TEST_F(SimpleTasksDialogTest, ClosingLeavesTheSchedulerAtOnce) {
    Dialog& d = Open();
    Check(d, "cbShutdown", true);
    d.close();
    ASSERT_FALSE(dialog_.isNull()) << "freed once the current event is handled";
    // A dialog that still listened would reload on Changed and create its two tasks again, so an
    // empty list shows that it let go on closing and not only when freed.
    scheduler_.Tasks().Clear();
    scheduler_.Changed(); // a closed dialog no longer reloads (nor recreates its tasks)
    EXPECT_TRUE(scheduler_.Tasks().IsEmpty());
    // Carries out the pending deletion, which the event loop would otherwise do.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog_.isNull());
}

TEST_F(SimpleTasksDialogTest, ALanguageChangeRewordsThePagesAndTheUnits) {
    Dialog& d = Open();
    // The dialog is already open, so its texts have to be replaced in place.
    core_->SetLanguage("ru");
    // Both pages use the same wording for a given time, so comparing them shows that neither was
    // left in the old language.
    EXPECT_EQ(Control<QRadioButton>(d, "cbAlarmAtGivenTime").text(),
              Control<QRadioButton>(d, "cbShutdownAtGivenTime").text());
    EXPECT_EQ(Control<QSpinBox>(d, "seAlarmVolumeFadingTime").suffix(), " сек");
    // The tab's title may hold an ampersand that marks its shortcut key. It is removed from the
    // returned copy, and the tab keeps it.
    EXPECT_EQ(Control<QTabWidget>(d, "tcMain").tabText(1).remove(u'&'), "Будильник");
}
