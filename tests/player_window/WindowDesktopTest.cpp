// The window on its desktop: notices in the status bar, the log, the desktop's notification
// service or a message; the tray, hiding to it and quitting.
#include "WindowFixture.h"

#include "runtime/base/Notices.h"

#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSystemTrayIcon>

namespace fs = std::filesystem;

namespace {

// Runs a real window session against a fake desktop and checks where a notice is told and when
// closing the window ends the player. The table of notices feeds a parameterized test that posts
// each row and compares the status bar, the log, the error stream and the notification or message
// box. The tray tests load the scheduler with one enabled task, because closing hides the window
// only when there is both a tray and a task. The session's desktop is built from trayOffered_ and
// notificationService_, so they must be set before Start.
struct TNoticeCase {
    TBRXNotice notice;
    const char* shown; // in the user's language
};

// Rows 1 and 4 are also used by index in the gathering test, which needs both to be urgent: add
// new rows at the end.
const TNoticeCase kNotices[] = {
    {{BRXNoticeKeys::WakeUpUnavailable, {"Operation not permitted"}, "cannot arm", false},
     "Cannot arm a wake-up timer (Operation not permitted): tasks run on time but will not wake "
     "the computer."},
    {{BRXNoticeKeys::TaskFileKept,
      {"/p/vemo_scheduler.xml", "no scheduler root", "vemo_scheduler.xml.bad"},
      "kept",
      true},
     "The task file /p/vemo_scheduler.xml did not load whole (no scheduler root); it was kept as "
     "vemo_scheduler.xml.bad."},
    {{BRXNoticeKeys::TaskFileNotKept, {"/p/t.xml", "empty", "disk full"}, "not kept", true},
     "The task file /p/t.xml did not load whole (empty) and could not be kept: disk full"},
    {{BRXNoticeKeys::TaskFileNotSaved, {"/p/t.xml", "read-only"}, "not saved", true},
     "Cannot save the tasks to /p/t.xml: read-only"},
    // An argument's own "%2" stays as it is; a moment is written in the user's locale.
    {{BRXNoticeKeys::RunSkipped, {"100%2 alarm", "2025-01-06T07:00:00"}, "skipped", true},
     "The task \"100%2 alarm\" was due at 06/01/2025 07:00:00, while the computer slept or the "
     "player was not running; that run was skipped."},
    // A key without a text shows the notice's own English text.
    {{"SomethingNew", {"x"}, "something new happened", false}, "something new happened"},
};

// The parameter tells whether the desktop has a notification service.
class NoticeTest : public TWindowFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(NoticeTest, EachNoticeReachesTheStatusBarTheLogAndTheDesktop) {
    notificationService_ = GetParam();
    Start(VEMO_TEST_WINDOW_PLUGIN_DIR);
    size_t notified = 0;
    for (const TNoticeCase& c : kNotices) {
        SCOPED_TRACE(c.notice.key);
        // A box left open would gather the next row's text below its own. Plain findChild is used
        // because Find records a failure when there is no box, as on the first row.
        if (auto* box = Window().findChild<QMessageBox*>("mbNotice"))
            box->close();
        QCoreApplication::processEvents();
        BRXNotify(c.notice);
        EXPECT_EQ(StatusText("lbNotice"), QString(c.shown));
        EXPECT_TRUE(Find<QWidget>("lbNotice")->isVisible());
        EXPECT_EQ(LogLines().back(), QString(c.shown));
        // The stream keeps the text of all earlier rows, so the row's line is searched for; it
        // carries the notice's English text, not the translated one.
        EXPECT_NE(errors_.str().find("vemo: " + c.notice.text + '\n'), std::string::npos);
        auto* box = Window().findChild<QMessageBox*>("mbNotice");
        if (!c.notice.urgent) {
            EXPECT_EQ(desktop_->notifications.size(), notified);
            EXPECT_TRUE(!box || !box->isVisible());
        } else if (notificationService_) {
            // Each urgent row adds exactly one notification, so the counter moves on inside the
            // check and ends at 4.
            ASSERT_EQ(desktop_->notifications.size(), ++notified);
            EXPECT_EQ(desktop_->notifications.back(), QString("VEMO Player: ") + c.shown);
            EXPECT_TRUE(!box || !box->isVisible());
        } else {
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->isVisible());
            // A modal box would block the player until somebody answers it.
            EXPECT_FALSE(box->isModal());
            EXPECT_EQ(box->text(), QString(c.shown));
        }
    }
    // The status bar shows the latest notice for a minute of the clock.
    Advance(TVEMOPlayerWindow::kNoticeShownMs - 500);
    // The clock stood still during the loop, so half a second is left of the last notice's time
    // here.
    EXPECT_TRUE(Find<QWidget>("lbNotice")->isVisible());
    Advance(500);
    EXPECT_FALSE(Find<QWidget>("lbNotice")->isVisible());
}

INSTANTIATE_TEST_SUITE_P(NotificationService, NoticeTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Offered" : "Absent"; });

TEST_F(TWindowFixture, NoticesWhileTheBoxIsOpenGatherInIt) {
    Start(VEMO_TEST_WINDOW_PLUGIN_DIR);
    // notificationService_ is false by default, so both urgent notices go to the box; nothing
    // closes it in between.
    BRXNotify(kNotices[1].notice);
    BRXNotify(kNotices[4].notice);
    auto* box = Find<QMessageBox>("mbNotice");
    EXPECT_EQ(box->text(), QString(kNotices[1].shown) + "\n\n" + kNotices[4].shown);
}

TEST_F(TWindowFixture, TaskFileKeptAsideByTheModuleIsTold) {
    // The text breaks off inside an attribute. It has to be in the profile before Start, which
    // loads the module.
    WriteProfileFile("vemo_scheduler.xml", "<scheduler><tasks><task name=\"cut");
    Start(VEMO_TEST_SCHEDULER_DIR);
    EXPECT_TRUE(StatusText("lbNotice").contains("did not load whole"))
        << StatusText("lbNotice").toStdString();
    EXPECT_TRUE(StatusText("lbNotice").contains("vemo_scheduler.xml.bad"));
    EXPECT_TRUE(LogLines().contains(StatusText("lbNotice")));
    EXPECT_TRUE(Find<QMessageBox>("mbNotice")->isVisible());
    EXPECT_TRUE(fs::exists(profile_ / "vemo_scheduler.xml.bad"));
}

TEST_F(TWindowFixture, FoldersOnTheCommandLineThatDoNotExistAreTold) {
    Start(profile_ / "no-plugins", false, {profile_ / "missing.m3u"});
    const std::string source = (profile_ / "missing.m3u").string();
    const std::string plugins = (profile_ / "no-plugins").string();
    EXPECT_EQ(
        LogCount(QString::fromStdString("The playlist or folder " + source + " does not exist.")),
        1);
    const QString missing = QString::fromStdString("The plug-in folder " + plugins +
                                                   " does not exist; no plug-in is loaded.");
    EXPECT_EQ(LogCount(missing), 1);
    // The missing playlist was told as well, but the status bar holds only one notice, here the
    // one on the plug-ins.
    EXPECT_EQ(StatusText("lbNotice"), missing);
    // No plug-in means no task: that one is urgent.
    EXPECT_EQ(Find<QMessageBox>("mbNotice")->text(), missing);
    // The missing source opens no tab: only the two playlists of a new profile are there.
    EXPECT_EQ(Tabs()->Count(), 2);
}

class TrayTest : public TWindowFixture {
protected:
    void StartWithTask(bool tray) {
        WriteProfileFile("vemo_scheduler.xml", kFadeOutTaskFile);
        trayOffered_ = tray;
        Start(VEMO_TEST_SCHEDULER_DIR);
        Advance(1000); // the first report of the nearest task
    }
    // Null when the desktop has no tray, which one test expects; Find would count that as a
    // failure.
    QSystemTrayIcon* Tray() { return Window().findChild<QSystemTrayIcon*>("trayIcon"); }
};

TEST_F(TrayTest, IconTellsTheNearestTaskAndOffersTheMenu) {
    StartWithTask(true);
    ASSERT_NE(Tray(), nullptr);
    // The task is due at 08:05:00 and the clock stands at 08:00:01, which leaves 4:59.
    EXPECT_EQ(Tray()->toolTip(), "VEMO Player\nNext task: Fade out in 0:04:59");
    QStringList entries;
    for (QAction* action : Tray()->contextMenu()->actions())
        entries << (action->isSeparator() ? "-" : action->objectName());
    EXPECT_EQ(entries,
              QStringList({"acShowWindow", "-", "acPlayPause", "acScheduler", "-", "acQuit"}));

    Action("acPlayPause")->trigger();
    EXPECT_EQ(Player().GetState(), VEMO_PLAYER_STATE_PLAYING);
}

TEST_F(TrayTest, ClosingHidesToTheTrayOnceSaidAndQuitEnds) {
    StartWithTask(true);
    QSignalSpy closed(&Window(), &TVEMOPlayerWindow::closed);
    const QString hidden =
        "VEMO Player keeps running in the tray while tasks are enabled; Quit ends it.";
    Window().close();
    EXPECT_FALSE(Window().isVisible());
    // The closed signal stands for the player's end, so hiding must not emit it.
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(LogCount(hidden), 1);
    // The tasks go on while hidden.
    Advance(2000);
    // One second passed in StartWithTask and two here: 5:00 less 3 seconds is 4:57.
    EXPECT_EQ(StatusText("lbNearestTask"), "Next task: Fade out in 0:04:57");

    Action("acShowWindow")->trigger();
    EXPECT_TRUE(Window().isVisible());
    Window().close();
    EXPECT_FALSE(Window().isVisible());
    EXPECT_EQ(LogCount(hidden), 1) << "said once";

    // The tray menu's Quit ends the player even while it is hidden.
    Action("acQuit")->trigger();
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(TrayTest, CtrlQEndsThePlayer) {
    StartWithTask(true);
    QSignalSpy closed(&Window(), &TVEMOPlayerWindow::closed);
    // Unlike closing the window, the key ends the player although a tray and an enabled task are
    // there.
    QTest::keyClick(&Window(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(Window().isVisible());
}

TEST_F(TrayTest, WithoutTrayOrWithoutTaskClosingEnds) {
    // The spy is made anew in each call because the second session has another window.
    const auto closes = [this] {
        QSignalSpy closed(&Window(), &TVEMOPlayerWindow::closed);
        Window().close();
        return closed.count() == 1 && !Window().isVisible();
    };
    StartWithTask(false);
    EXPECT_EQ(Tray(), nullptr);
    EXPECT_TRUE(closes()) << "no tray";
    // Ends the first session before the next one opens the same profile; Start alone would build
    // the new session while the old one still lived.
    Stop();

    trayOffered_ = true;
    // The task file is still in the profile, but without the scheduler module nobody reports its
    // task.
    Start(VEMO_TEST_WINDOW_PLUGIN_DIR); // a plug-in that reports no task
    ASSERT_NE(Tray(), nullptr);
    EXPECT_EQ(Tray()->toolTip(), "VEMO Player");
    EXPECT_TRUE(closes()) << "no task";
}

} // namespace
