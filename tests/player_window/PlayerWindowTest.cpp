// The player window with real widgets: the scheduler module's reports and fades, the
// transport and its keys, the plug-ins' commands and settings, power requests, radio
// capture and the language switch.
#include "WindowFixture.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSlider>
#include <QTableView>
#include <QTest>

namespace fs = std::filesystem;

namespace {

void DoubleClickRow(QTableView* view, int row) {
    // As the window system delivers it: a click, then the second press as a double-click.
    const QPoint at = view->visualRect(view->model()->index(row, 1)).center();
    // visualRect is in the coordinates of the viewport, so the events go there and not to the view
    // itself. Column 1 holds the title.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// The window with the real scheduler module and one task, a fade-out that starts at 08:05:00 and
// takes the volume to 20 % by 08:06:00. The virtual clock starts at 08:00:00, so the times and
// volumes in these tests can be worked out exactly.
class SchedulerWindowTest : public TWindowFixture {
protected:
    void SetUp() override {
        TWindowFixture::SetUp();
        // Written before Start(), because the module finds its tasks when it is loaded.
        WriteProfileFile("vemo_scheduler.xml", kFadeOutTaskFile);
        Start(VEMO_TEST_SCHEDULER_DIR);
    }
};

TEST_F(SchedulerWindowTest, StatusBarCountsDownToTheNearestTask) {
    QLabel* nearest = Find<QLabel>("lbNearestTask");
    // One second after 08:00:00 leaves 4:59 until the task at 08:05:00.
    Advance(1000);
    EXPECT_TRUE(nearest->isVisible());
    EXPECT_EQ(nearest->text(), "Next task: Fade out in 0:04:59");
    Advance(1000);
    EXPECT_EQ(nearest->text(), "Next task: Fade out in 0:04:58");
    EXPECT_TRUE(Window().Texts().Missing().empty());
}

TEST_F(SchedulerWindowTest, F9OpensTheSchedulerOverTheWindowAndQuittingClosesItFirst) {
    // The module claims the scheduler command, so the entry is enabled.
    ASSERT_TRUE(Action("acScheduler")->isEnabled());
    QTest::keyClick(&Window(), Qt::Key_F9);
    // A QPointer becomes null when its object is destroyed, so the check after Stop() shows that
    // the dialog is really gone and not just hidden.
    QPointer<QDialog> dialog = Window().findChild<QDialog*>("TVEMOSchedulerTasksDialog");
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    Stop();
    EXPECT_TRUE(dialog.isNull());
}

// Uses the base fixture directly: no task file is written here, so the scheduler gets the one laid
// down at the profile's first start, which selects the simple view.
TEST_F(TWindowFixture, F9OnAFreshProfileOpensTheSimpleView) {
    Start(VEMO_TEST_SCHEDULER_DIR);
    QTest::keyClick(&Window(), Qt::Key_F9);
    EXPECT_NE(Window().findChild<QDialog*>("TVEMOSchedulerSimpleTasksDialog"), nullptr);
}

TEST_F(SchedulerWindowTest, PlaysOnTheClockAndFollowsThePluginsFade) {
    TVEMOPlaylistTabs* tabs = Tabs();
    ASSERT_EQ(tabs->Count(), 2);
    EXPECT_EQ(tabs->TabText(0), "Morning");
    QTableView* morning = ShowTab(0);
    EXPECT_EQ(morning->model()->index(0, 1).data().toString(), "First Light");
    EXPECT_EQ(morning->model()->index(0, 2).data().toString(), "3:34");

    DoubleClickRow(morning, 0);
    ASSERT_EQ(Player().GetState(), VEMO_PLAYER_STATE_PLAYING);
    EXPECT_EQ(Find<QLabel>("lbState")->text(), "Playing: First Light");
    Advance(10000);
    // The double-click started the track at 0:00 and the clock has moved 10 s; the slider counts
    // in whole seconds.
    EXPECT_EQ(Find<QLabel>("lbPosition")->text(), "0:10 / 3:34");
    EXPECT_EQ(Find<QSlider>("slPosition")->value(), 10);

    // The default profile's volume is 80 %; the key lowers it by a step.
    QSlider* volume = Find<QSlider>("slVolume");
    EXPECT_EQ(volume->value(), 80);
    Action("acVolumeDown")->trigger();
    EXPECT_FLOAT_EQ(Player().Volume(), 0.75f);
    EXPECT_EQ(volume->value(), 75);

    // 08:05:30: the first track (3:34) has ended, the second plays; the fade is half-way.
    clock_->AdvanceToUtc(kStartUtcMs + 330000);
    // The jump of the clock is acted on by the window's timers, which run while events are
    // processed.
    QCoreApplication::processEvents();
    // At 330 s the first track's 214 s are over and the second is 116 s in.
    EXPECT_EQ(Player().Current(), Core().Playlists().FindByName("Morning")->Item(1));
    EXPECT_EQ(Find<QLabel>("lbState")->text(), "Playing: Coffee on the Balcony");
    // The fade runs from 75 to 20 in a minute, so half-way it is near 75 - 55 / 2 = 47.5. The
    // range allows for the step at which the last timer ran.
    EXPECT_GT(volume->value(), 40);
    EXPECT_LT(volume->value(), 55);
    EXPECT_EQ(volume->value(), static_cast<int>(std::lround(Player().Volume() * 100)));

    // The user's change reaches the plug-in's hook, which ends the fade there.
    volume->setValue(60);
    // This goes on to 08:06:15, past the planned end of the fade. Had the plug-in not given it up,
    // the volume would be 20 % by now and not the user's 60.
    Advance(45000);
    EXPECT_FLOAT_EQ(Player().Volume(), 0.6f);
    EXPECT_EQ(volume->value(), 60);
}

// Compares the whole log, so a repeated line fails as surely as a missing one. The many small
// steps of the fade must come down to its start and its end.
TEST_F(SchedulerWindowTest, EventLogTellsEachEventOnceAndAFadeInTwoLines) {
    DoubleClickRow(ShowTab(0), 0);
    Action("acVolumeDown")->trigger();
    // 400 s is 08:06:40, one second before the second track ends.
    clock_->AdvanceToUtc(kStartUtcMs + 400000); // the fade ran from 08:05 to 08:06
    QCoreApplication::processEvents();
    // Dragging the slider is one change.
    Find<QSlider>("slVolume")->setValue(30);
    Find<QSlider>("slVolume")->setValue(35);
    // Lets the log write the last of the two slider values, 35 %, under the second in which they
    // were set. The same step reaches 08:06:41, where the third track starts, so that line
    // precedes the pause.
    Advance(1000);
    Action("acPlayPause")->trigger();
    // Both triggers fall in the same second, yet pausing and resuming are two events and get a
    // line each.
    Action("acPlayPause")->trigger();
    Advance(1000);
    EXPECT_EQ(Find<TVEMOEventLog>("edEventLog")->toPlainText(),
              "08:00:00  Plug-ins loaded: Scheduler\n"
              "08:00:00  Playing “First Light” (Morning, track 1 of 6)\n"
              "08:00:00  Volume 75%\n"
              "08:00:01  Next task: Fade out\n"
              "08:03:34  Playing “Coffee on the Balcony” (Morning, track 2 of 6)\n"
              "08:05:00  No task is waiting\n"
              "08:05:00  Volume fading from 75%\n"
              "08:06:00  Volume fade ended at 20%\n"
              "08:06:40  Volume 35%\n"
              "08:06:41  Playing “Open Windows” (Morning, track 3 of 6)\n"
              "08:06:41  Paused\n"
              "08:06:41  Resumed");
}

TEST(EventLog, KeepsTheLatestLinesEachCut) {
    // The log stamps local time; with the zone fixed to UTC the expected 08:00:00 holds on any
    // machine.
    setenv("TZ", "UTC", 1);
    tzset();
    InstallVirtualClock(1736150400000); // Monday 2025-01-06 08:00:00 UTC
    TVEMOEventLog log;
    for (int i = 0; i < TVEMOEventLog::kMaxLines + 200; ++i)
        log.Write(QString::number(i));
    EXPECT_EQ(log.blockCount(), TVEMOEventLog::kMaxLines);
    EXPECT_TRUE(log.toPlainText().startsWith("08:00:00  200\n"));
    log.Write(QString(100000, 'x'));
    // The 10 is the stamp, eight characters and two spaces; the limit applies to the text after
    // it.
    EXPECT_EQ(log.toPlainText().split('\n').back().size(), 10 + TVEMOEventLog::kMaxLineChars);
}

// The window with a small test plug-in in place of the scheduler. Tests steer the plug-in with
// text commands and read from recorder_ which messages the window sent out.
class PluginWindowTest : public TWindowFixture {
protected:
    void SetUp() override {
        TWindowFixture::SetUp();
        Start(VEMO_TEST_WINDOW_PLUGIN_DIR);
    }
    // The result is the plug-in's answer, so a test can assert that the command was understood
    // before it looks at the window.
    HRESULT Command(const std::u16string& text) {
        return SendText(u"VEMO.WindowTest.Command", text);
    }
};

TEST_F(PluginWindowTest, SchedulerEntryFollowsThePluginsClaim) {
    QAction* scheduler = Action("acScheduler");
    EXPECT_TRUE(scheduler->isEnabled());
    scheduler->trigger();
    // The entry opens nothing by itself: it sends the command, and the plug-in that claimed it
    // answers.
    EXPECT_EQ(recorder_->Count(VEMO_MSG_CMD_SCHEDULER), 1u);

    ASSERT_EQ(Command(u"unclaim"), VEMO_S_OK);
    EXPECT_FALSE(scheduler->isEnabled());
    ASSERT_EQ(Command(u"claim"), VEMO_S_OK);
    EXPECT_TRUE(scheduler->isEnabled());

    // Unloading the plug-in gives the command up.
    Window().SetPlugins({});
    // The window has been told to let go of the plug-ins before they are unloaded, so it keeps
    // nothing that points into them.
    session_->Plugins().UnloadAll();
    EXPECT_FALSE(scheduler->isEnabled());
}

TEST_F(PluginWindowTest, SettingsEntryOpensThePluginsDialog) {
    auto* menu = Find<QMenu>("miPluginSettings");
    EXPECT_TRUE(menu->isEnabled());
    // The action's name ends in the plug-in's own title, "Window test".
    QAction* settings = Action("acSettings_Window test");
    ASSERT_NE(settings, nullptr);
    settings->trigger();
    // Registering a name again gives the number it already has, so this is the message the plug-in
    // uses.
    const uint32_t shown = Core().Dispatcher().RegisterName(u"VEMO.WindowTest.Settings");
    ASSERT_EQ(recorder_->Count(shown), 1u);
    // The plug-in gets the window as the parent for its dialog. The cast to QWidget comes before
    // the one to void*, since the plain address of the window object need not be that of its
    // QWidget part.
    EXPECT_EQ(recorder_->messages.back().param2,
              static_cast<void*>(static_cast<QWidget*>(&Window())));

    Window().SetPlugins({});
    EXPECT_FALSE(menu->isEnabled());
}

TEST_F(PluginWindowTest, TransportKeys) {
    QTableView* view = ShowTab(0);
    // The table has the focus because it has uses of its own for Space and the arrows; the
    // window's shortcuts must win over them.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Space); // nothing plays: the shown playlist starts
    ASSERT_EQ(Player().GetState(), VEMO_PLAYER_STATE_PLAYING);
    TVEMOPlaylist* morning = Core().Playlists().FindByName("Morning");
    EXPECT_EQ(Player().Current(), morning->Item(0));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(Player().GetState(), VEMO_PLAYER_STATE_PAUSED);
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(Player().GetState(), VEMO_PLAYER_STATE_PLAYING);

    QTest::keyClick(view, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Right, Qt::ControlModifier);
    // Two steps forward from item 0 lead to item 2; the one back leads to item 1.
    EXPECT_EQ(Player().Current(), morning->Item(2));
    QTest::keyClick(view, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Player().Current(), morning->Item(1));

    QTest::keyClick(view, Qt::Key_Up, Qt::ControlModifier);
    // One step is 5 %, here from the default 80 % to 85 %.
    EXPECT_FLOAT_EQ(Player().Volume(), 0.85f);
    QTest::keyClick(view, Qt::Key_M, Qt::ControlModifier);
    // Muting sets the volume itself to 0 and remembers the old value, which the second press
    // brings back, not the default.
    EXPECT_FLOAT_EQ(Player().Volume(), 0.0f);
    QTest::keyClick(view, Qt::Key_M, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(Player().Volume(), 0.85f);

    // The user's stop reaches the plug-ins before playback stops.
    QTest::keyClick(view, Qt::Key_Period, Qt::ControlModifier);
    EXPECT_EQ(Player().GetState(), VEMO_PLAYER_STATE_STOPPED);
    EXPECT_EQ(recorder_->Count(VEMO_MSG_CMD_STOP), 1u);
}

TEST_F(PluginWindowTest, RadioCaptureToggleAndIndicator) {
    QLabel* indicator = Find<QLabel>("lbRadioCapture");
    QAction* toggle = Action("acRadioCapture");
    EXPECT_FALSE(indicator->isVisible());
    toggle->trigger();
    // The action changes the state in the host, and the indicator follows the host. That is why a
    // change made past the action also unchecks it below.
    EXPECT_TRUE(Core().RadioCapture());
    EXPECT_TRUE(indicator->isVisible());
    // A change from elsewhere (a plug-in's action) shows too.
    Core().SetRadioCapture(false);
    EXPECT_FALSE(indicator->isVisible());
    EXPECT_FALSE(toggle->isChecked());
}

TEST_F(PluginWindowTest, LanguageMenuSwitchesTheWindowsTexts) {
    QAction* russian = Action("acLanguage_ru");
    ASSERT_NE(russian, nullptr);
    EXPECT_TRUE(Action("acLanguage_en")->isChecked());
    EXPECT_EQ(russian->text(), "Русский");
    // Starting up may already have sent this message, so the test counts from here.
    const size_t before = recorder_->Count(VEMO_MSG_EVENT_LANGUAGE);
    // No restart and no new window: the actions and labels already shown have to take their new
    // texts.
    russian->trigger();
    EXPECT_EQ(recorder_->Count(VEMO_MSG_EVENT_LANGUAGE), before + 1);
    EXPECT_EQ(Core().Localization().Language(), "ru");
    EXPECT_EQ(Action("acPlay")->text(), "&Играть");
    EXPECT_EQ(Find<QLabel>("lbState")->text(), "Остановлено");
    EXPECT_TRUE(russian->isChecked());
    EXPECT_TRUE(Window().Texts().Missing().empty());

    // The choice is kept for the next start.
    Stop();
    TVEMOWindowOptions options{profile_, VEMO_TEST_WINDOW_PLUGIN_DIR, VEMO_TEST_LANG_DIR, {}, false,
                               {}};
    // A session without a window, built on the same profile after Stop() has released it. It takes
    // the language from what the profile kept.
    TVEMOPlayerSession again(options, nullptr, nullptr, errors_);
    EXPECT_EQ(again.Core().Localization().Language(), "ru");
}

TEST_F(PluginWindowTest, PlaylistsFromTheCommandLineAreShownAndKept) {
    // SetUp() has already started a window; the playlists of the command line are taken at a
    // start, so it is ended first.
    Stop();
    fs::create_directories(profile_ / "in");
    std::ofstream(profile_ / "in" / "Party.m3u")
        << "#EXTINF:90,Opener\na.mp3\n#EXTINF:80,Closer\nb.mp3\n";
    Start(VEMO_TEST_WINDOW_PLUGIN_DIR, false, {profile_ / "in" / "Party.m3u"});
    TVEMOPlaylistTabs* tabs = Tabs();
    // The two samples of the first start come first, then the playlist from the command line,
    // which is also the tab shown.
    ASSERT_EQ(tabs->Count(), 3);
    EXPECT_EQ(tabs->Current(), 2);
    EXPECT_EQ(tabs->TabText(2), "Party");

    QTableView* party = ShowTab(2);
    party->selectRow(0);
    Action("acRemoveTracks")->trigger();
    ASSERT_EQ(party->model()->rowCount(), 1);
    EXPECT_EQ(party->model()->index(0, 1).data().toString(), "Closer");
    // Reads the profile's copy while the window still runs: removing a track saves at once and
    // does not wait for the end. The length of the remaining track is written back as the whole
    // number it was.
    std::ifstream kept(profile_ / "playlists" / "Party.m3u");
    const std::string text((std::istreambuf_iterator<char>(kept)), {});
    EXPECT_EQ(text.find("Opener"), std::string::npos) << text;
    EXPECT_NE(text.find("#EXTINF:80,Closer\n"), std::string::npos) << text;
}

// One request and what must follow. The command's number holds the kind in its low digit, and 0x10
// asks for the player to close as well: 0x12 is kind 2 with closing, while 0x10 closes without a
// power action.
struct TPowerCase {
    const char* command;
    bool allowPower;
    // The kinds that reach the power control, in order; compared only where power is allowed.
    std::vector<int32_t> carried;
    // Closing does not depend on allowPower: a refused power action still closes the player when
    // the request asks for it.
    bool closes;
    const char* notice; // in the notice and on the error stream; null: no notice
};

class PowerRequestTest : public TWindowFixture, public ::testing::WithParamInterface<TPowerCase> {};

TEST_P(PowerRequestTest, NoticeAndCarryingOut) {
    const TPowerCase& c = GetParam();
    Start(VEMO_TEST_WINDOW_PLUGIN_DIR, c.allowPower);
    // The plug-in merely leaves the request with the host, so its success says nothing yet about
    // the window.
    ASSERT_EQ(SendText(u"VEMO.WindowTest.Command", Utf8ToUtf16(c.command)), VEMO_S_OK);
    Advance(300); // the window's timer sees the request; closing waits for the loop
    EXPECT_EQ(Window().isVisible(), !c.closes);
    if (c.allowPower) {
        EXPECT_EQ(power_->kinds, c.carried);
    }
    if (c.notice) {
        EXPECT_NE(errors_.str().find(c.notice), std::string::npos) << errors_.str();
        // Once the window closes there is no box left to look at, and the error stream alone
        // carries the notice.
        if (!c.closes) {
            auto* box = Find<QMessageBox>("mbPowerNotice");
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->isVisible());
            EXPECT_TRUE(box->text().contains(c.notice));
        }
    } else {
        EXPECT_EQ(Window().findChild<QMessageBox*>("mbPowerNotice"), nullptr);
    }
}

// The first two rows refuse the power action, without and with closing. The next two carry one
// out, and the last has nothing to carry out and so gives no notice.
INSTANTIATE_TEST_SUITE_P(
    Requests, PowerRequestTest,
    ::testing::Values(
        TPowerCase{"shutdown 2", false, {}, false, "Nothing was done"},
        TPowerCase{"shutdown 0x12", false, {}, true, "Nothing was done"},
        TPowerCase{"shutdown 3", true, {VEMO_SHUTDOWN_SLEEP}, false, "being carried out"},
        TPowerCase{"shutdown 0x11", true, {VEMO_SHUTDOWN_HIBERNATE}, true, "hibernate"},
        TPowerCase{"shutdown 0x10", true, {}, true, nullptr}));

} // namespace
