// The window's playlists and playback as a desktop player's: seeking, closing tabs (and the
// scheduler's tasks on a playlist that went), dropping files, the layout and the playing
// track kept across starts, texts too long to show, accessible names and the Tab order.
#include "WindowFixture.h"

#include "player/PlaylistFiles.h"
#include "player/window/PlaylistModel.h"

#include <QDockWidget>
#include <QDropEvent>
#include <QHelpEvent>
#include <QMimeData>
#include <QScreen>
#include <QSlider>
#include <QTableView>
#include <QToolTip>
#include <QUrl>

namespace fs = std::filesystem;

namespace {

// Works the window with simulated clicks, keys and drops, and checks the outcome in the player,
// the playlists, the log and the profile's files. Most tests begin with two playlists, Morning in
// the first tab and Evening in the second. Positions can be compared exactly because playback
// follows the virtual clock, which moves only when a test advances it. Some tests stop the session
// and start another on the same profile to see what was kept. The scheduler tests write a playback
// task into the profile before starting; kEvening is the playlist identifier that the task names.
constexpr const char* kEvening = "{5D0E2A61-7C3B-4B8E-9F21-0A6C3D4E5F02}";

// Reads the bytes unchanged; a file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Where on the bar a click lands on `seconds` of a track of `length` seconds.
QPoint PointOf(QSlider* bar, int seconds, int length) {
    // Spreads the track over the bar's whole width and leaves the handle's own width out, so
    // callers allow ten seconds either way. Second 107 of 214 lands in the middle.
    const int x = QStyle::sliderPositionFromValue(0, length, seconds, bar->width());
    return QPoint(x, bar->height() / 2);
}

class PlaylistWindowTest : public TWindowFixture {
protected:
    // The base sets up the clock and the profile folder, which Start needs.
    void SetUp() override {
        TWindowFixture::SetUp();
        Start(VEMO_TEST_WINDOW_PLUGIN_DIR);
    }
    // Looked up on each call, since a restart replaces the playlists and would leave a stored
    // pointer dangling.
    TVEMOPlaylist* Morning() { return Core().Playlists().FindByName("Morning"); }
    // Plays a whole drop on the window: the drop is sent only after the drag was accepted on
    // entering. A failed assertion here leaves this helper, not the test that called it.
    void Drop(const std::vector<fs::path>& paths) {
        QList<QUrl> urls;
        for (const fs::path& path : paths)
            urls << QUrl::fromLocalFile(QString::fromStdString(path.string()));
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&Window(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&Window(), &drop);
    }
};

TEST_F(PlaylistWindowTest, SeekingWithTheBarAndTheKeys) {
    auto* bar = Find<QSlider>("slPosition");
    auto* label = Find<QLabel>("lbPosition");
    Player().Select(Morning()->Item(0), -1); // 3:34
    Advance(5000);

    // A click jumps there.
    QTest::mouseClick(bar, Qt::LeftButton, {}, PointOf(bar, 107, 214));
    const double clicked = Player().PositionSeconds();
    EXPECT_NEAR(clicked, 107, 10);
    // The bar holds whole seconds, so the position's fraction is cut off.
    EXPECT_EQ(bar->value(), static_cast<int>(clicked));

    // A drag shows where it goes and seeks when let go.
    QTest::mousePress(bar, Qt::LeftButton, {}, PointOf(bar, 50, 214));
    QTest::mouseMove(bar, PointOf(bar, 160, 214));
    // Playback goes on for a second while the button is held; the handle must stay with the mouse
    // and not jump back to the playing position.
    Advance(1000);
    EXPECT_NEAR(bar->sliderPosition(), 160, 10);
    EXPECT_TRUE(label->text().startsWith(TVEMOPlayerTexts::FormatLength(bar->sliderPosition())))
        << label->text().toStdString();
    // Read before the release, while the track still plays near where the click put it, about 108
    // seconds.
    const double dragging = Player().PositionSeconds();
    const int dragged = bar->sliderPosition();
    QTest::mouseRelease(bar, Qt::LeftButton, {}, PointOf(bar, 160, 214));
    // The release seeks to the exact second the bar showed, so no tolerance is needed here.
    EXPECT_DOUBLE_EQ(Player().PositionSeconds(), dragged);
    EXPECT_LT(dragging, 150) << "the drag itself does not seek";

    // The keys step ten seconds, and stay inside the track.
    Player().Seek(100);
    QTest::keyClick(&Window(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(Player().PositionSeconds(), 110);
    QTest::keyClick(&Window(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&Window(), Qt::Key_Left, Qt::ShiftModifier);
    // Two steps back from 110 give 90; the clock stands still between the keys.
    EXPECT_DOUBLE_EQ(Player().PositionSeconds(), 90);
    Player().Seek(4);
    QTest::keyClick(&Window(), Qt::Key_Left, Qt::ShiftModifier);
    // Ten seconds back from 4 would be -6; the seek stops at the start of the track.
    EXPECT_DOUBLE_EQ(Player().PositionSeconds(), 0);
    // With the bar focused, its own arrow keys seek too.
    bar->setFocus();
    // Sent to the bar itself and without Shift, so the slider's own key handling does the step.
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(Player().PositionSeconds(), 10);

    // Paused, a seek moves the position and playback stays paused.
    Player().DoPause();
    QTest::keyClick(&Window(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Player().GetState(), VEMO_PLAYER_STATE_PAUSED);
    // The pause came at 10 seconds, and one step makes 20.
    EXPECT_DOUBLE_EQ(Player().PositionSeconds(), 20);
    Player().DoResume();

    // To the end: the track ends as if it had played there, and the next one starts.
    Player().Seek(210);
    // 210 + 10 passes the track's end at 214 seconds.
    QTest::keyClick(&Window(), Qt::Key_Right, Qt::ShiftModifier);
    // The change of track comes with the clock, not within the key press, so time has to move a
    // little.
    Advance(1);
    EXPECT_EQ(Player().Current(), Morning()->Item(1));
}

TEST_F(PlaylistWindowTest, ClosingATabForgetsItsPlaylist) {
    ASSERT_EQ(Tabs()->Count(), 2);
    EXPECT_TRUE(fs::exists(profile_ / "playlists" / "Evening.m3u"));
    // The close button of a tab that is not shown closes it without showing it.
    const QPoint close = Tabs()->CloseButtonRect(1).center();
    // The event is sent straight to the tabs, which spares the test the wait for a hovering mouse.
    QHelpEvent tip(QEvent::ToolTip, close, Tabs()->viewport()->mapToGlobal(close));
    QCoreApplication::sendEvent(Tabs()->viewport(), &tip);
    EXPECT_EQ(QToolTip::text(), "Close the playlist Evening (Ctrl+W)");
    QTest::mouseClick(Tabs()->viewport(), Qt::LeftButton, {}, close);
    // The tab that was shown stays the current one.
    EXPECT_EQ(Tabs()->Current(), 0);

    ASSERT_EQ(Tabs()->Count(), 1);
    EXPECT_EQ(Tabs()->TabText(0), "Morning");
    EXPECT_EQ(Core().Playlists().FindByName("Evening"), nullptr);
    EXPECT_EQ(Core().Playlists().Count(), 1u);
    EXPECT_FALSE(fs::exists(profile_ / "playlists" / "Evening.m3u"));
    // The playlist's file and its entry in the saved state must both go, or the next start could
    // bring the tab back.
    EXPECT_EQ(ReadFile(profile_ / "vemo-player.json").find("Evening"), std::string::npos);
    EXPECT_EQ(LogCount("Playlist “Evening” closed"), 1);

    // The last one with the key, while one of its tracks plays: it plays on, from no
    // playlist.
    Player().Select(Morning()->Item(0), -1);
    // Kept to compare after the close: the player still holds this item when its playlist is gone,
    // and the item then reports itself as removed.
    TVEMOPlaylistItem* playing = Player().Current();
    QTest::keyClick(&Window(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(Tabs()->Count(), 0);
    EXPECT_EQ(Core().Playlists().Active(), nullptr);
    EXPECT_EQ(Player().Current(), playing);
    EXPECT_EQ(Player().GetState(), VEMO_PLAYER_STATE_PLAYING);
    EXPECT_TRUE(playing->IsRemoved());
    EXPECT_FALSE(Action("acClosePlaylist")->isEnabled());

    Stop();
    Start(VEMO_TEST_WINDOW_PLUGIN_DIR);
    // Having no playlist is remembered too; the two initial playlists are not made again.
    EXPECT_EQ(Tabs()->Count(), 0);
}

TEST_F(PlaylistWindowTest, DroppedFilesJoinTheShownPlaylistAndPlaylistsOpen) {
    const fs::path music = profile_ / "music";
    fs::create_directories(music / "Album");
    for (const char* file :
         {"a.mp3", "Album/b.flac", "Album/c.ogg", "Album/notes.txt", "readme.txt"})
        std::ofstream(music / file) << "x";
    std::ofstream(music / "Party.m3u") << "#EXTINF:90,Opener\nopener.mp3\n";

    // Three kinds of drop at once: a track, a folder that is searched for tracks, and a file that
    // is neither track nor playlist.
    Drop({music / "a.mp3", music / "Album", music / "readme.txt"});
    // Morning begins with 6 tracks; a.mp3 and the two tracks in Album make 9. They are appended in
    // the order of the drop.
    ASSERT_EQ(Morning()->GetItemCount(), 9);
    EXPECT_EQ(Morning()->Item(6)->FileName(), music / "a.mp3");
    EXPECT_EQ(Morning()->Item(7)->FileName(), music / "Album" / "b.flac");
    EXPECT_EQ(Morning()->Item(8)->FileName(), music / "Album" / "c.ogg");
    EXPECT_EQ(ShowTab(0)->model()->rowCount(), 9);
    EXPECT_EQ(LogCount("Tracks added: 3, to “Morning”"), 1);
    // Only the file dropped by itself is named; notes.txt, found inside the folder, is passed over
    // silently.
    EXPECT_EQ(StatusText("lbNotice"), "Left out, not a track, playlist or folder: readme.txt");
    // The playlist is saved at once, while the session still runs.
    EXPECT_NE(ReadFile(profile_ / "playlists" / "Morning.m3u").find("a.mp3"), std::string::npos);

    // A dropped playlist opens in a tab of its own and is shown, instead of adding its tracks to
    // the current one.
    Drop({music / "Party.m3u"});
    ASSERT_EQ(Tabs()->Count(), 3);
    EXPECT_EQ(Tabs()->Current(), 2);
    EXPECT_EQ(Tabs()->TabText(2), "Party");
    EXPECT_EQ(Core().Playlists().FindByName("Party")->Item(0)->Title(), "Opener");

    // With no tab left, dropped tracks make a playlist of their own.
    while (Tabs()->Count() > 0)
        Action("acClosePlaylist")->trigger();
    Drop({music / "a.mp3"});
    ASSERT_EQ(Tabs()->Count(), 1);
    EXPECT_EQ(Tabs()->TabText(0), "New playlist");
    EXPECT_EQ(Core().Playlists().FindByName("New playlist")->GetItemCount(), 1);

    // Something that is not a file is not taken.
    QMimeData text;
    // Without file addresses in the data, the drag is turned down as it enters, before any drop.
    text.setText("hello");
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&Window(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(PlaylistWindowTest, TrackFilesAreLookedForWhenTheirRowsAreDrawn) {
    const fs::path music = profile_ / "music";
    fs::create_directories(music);
    std::ofstream(music / "here.mp3") << "x";
    std::ofstream list(profile_ / "big.m3u");
    list << "here.mp3\n";
    // Enough rows that looking for every file while loading would show up clearly in the model's
    // count.
    for (int i = 0; i < 20000; ++i)
        list << "gone" << i << ".mp3\n";
    // Flushes the lines to disk before the file is moved and read.
    list.close();
    // The names in the list are relative and are resolved from the playlist's own folder, so it
    // has to lie beside here.mp3.
    fs::rename(profile_ / "big.m3u", music / "big.m3u");
    Window().OpenSource(music / "big.m3u");
    QTableView* view = Find<QTableView>("tvPlaylist");
    auto* model = qobject_cast<TVEMOPlaylistModel*>(view->model());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->rowCount(), 20001);
    QCoreApplication::processEvents();
    view->grab(); // draws the rows in sight
    EXPECT_GT(model->CheckedCount(), 0u);
    // The limit leaves room for any reasonable window height, yet is far below the 20001 rows.
    EXPECT_LT(model->CheckedCount(), 200u) << "only the rows in sight";
    // No font of its own means the file was found; a missing one is set in italics, as the next
    // row shows.
    EXPECT_FALSE(model->index(0, 1).data(Qt::FontRole).isValid());
    EXPECT_EQ(model->index(0, 1).data(Qt::ToolTipRole).toString(),
              QString::fromStdString((music / "here.mp3").string()));
    EXPECT_TRUE(model->index(1, 1).data(Qt::FontRole).value<QFont>().italic());
    EXPECT_EQ(model->index(1, 1).data(Qt::ToolTipRole).toString(),
              QString::fromStdString((music / "gone0.mp3").string()) + " (the file is missing)");
}

TEST_F(PlaylistWindowTest, LayoutAndThePlayingTrackAreKeptAcrossStarts) {
    Window().setGeometry(40, 30, 640, 420);
    Find<QDockWidget>("dkEventLog")->hide();
    Player().Select(Morning()->Item(1), -1);
    // Leaves the second track at 30 seconds, the position the next session must come back to.
    Advance(30000);
    Stop();

    Start(VEMO_TEST_WINDOW_PLUGIN_DIR);
    EXPECT_EQ(Window().geometry(), QRect(40, 30, 640, 420));
    EXPECT_FALSE(Find<QDockWidget>("dkEventLog")->isVisible());
    EXPECT_EQ(Player().Current(), Morning()->Item(1));
    // The track comes back paused, so starting the player makes no sound by itself.
    EXPECT_EQ(Player().GetState(), VEMO_PLAYER_STATE_PAUSED);
    EXPECT_DOUBLE_EQ(Player().PositionSeconds(), 30);
    Action("acPlayPause")->trigger();
    Advance(2000);
    // Playback goes on from the restored place: 30 + 2 seconds.
    EXPECT_DOUBLE_EQ(Player().PositionSeconds(), 32);

    // Stopped at the end, nothing is selected at the next start.
    Player().DoStop();
    Stop();
    Start(VEMO_TEST_WINDOW_PLUGIN_DIR);
    EXPECT_EQ(Player().GetState(), VEMO_PLAYER_STATE_STOPPED);
}

TEST_F(PlaylistWindowTest, TextsTooLongToShowAreCutAndLongCountdownsReadAsDays) {
    // A task name of 5 MB reported by a plug-in, and a track title of 5 MB.
    const std::string huge(5 << 20, 'n');
    std::u16string name = Utf8ToUtf16(huge);
    // Two days and 86371 seconds, which is 29 seconds short of a third day: 23:59:31. The
    // structure only points at the text, so name must live until Send returns.
    NearestTaskInfo info{sizeof(NearestTaskInfo), name.c_str(), 2 * 86400 + 86371};
    Core().Dispatcher().Send(Core().Dispatcher().RegisterName(VEMO_MSG_NAME_NEAREST_TASK), 0,
                             &info);
    const QString nearest = StatusText("lbNearestTask");
    EXPECT_LE(nearest.size(), TVEMOElidedLabel::kMaxChars);
    // The cut falls inside the name, so the countdown at the end stays readable.
    EXPECT_TRUE(nearest.endsWith(QString::fromUtf8("… in 2 d 23:59:31")))
        << nearest.right(40).toStdString();
    // Both the label's full text, checked above, and the text it draws must stay within the limit.
    EXPECT_LE(Find<QLabel>("lbNearestTask")->text().size(), TVEMOElidedLabel::kMaxChars);
    EXPECT_LE(LogLines().back().size(), TVEMOEventLog::kMaxLineChars);

    // The longest title a playlist line may hold.
    std::ofstream(profile_ / "long.m3u")
        << "#EXTINF:100," << std::string(kMaxPlaylistLineBytes - 20, 'n') << "\nlong.mp3\n";
    // The #EXTINF prefix takes 12 bytes, so the written line is 8 bytes short of the longest one
    // allowed.
    Window().OpenSource(profile_ / "long.m3u");
    Player().Select(Core().Playlists().FindByName("long")->Item(0), -1);
    EXPECT_LE(Window().windowTitle().size(), 250);
    EXPECT_LE(StatusText("lbState").size(), TVEMOElidedLabel::kMaxChars);
    EXPECT_LE(LogLines().back().size(), TVEMOEventLog::kMaxLineChars);
    // The new playlist is the third tab, after Morning and Evening.
    EXPECT_LE(ShowTab(2)->model()->index(0, 1).data().toString().size(),
              TVEMOElidedLabel::kMaxChars);

    // A countdown under a day keeps the plug-in's format.
    name = u"Soon";
    // 86399 seconds is one second less than a day, so no day count appears. The pointer is taken
    // again because the assignment may have moved the text.
    info = NearestTaskInfo{sizeof(NearestTaskInfo), name.c_str(), 86399};
    Core().Dispatcher().Send(Core().Dispatcher().RegisterName(VEMO_MSG_NAME_NEAREST_TASK), 0,
                             &info);
    EXPECT_EQ(StatusText("lbNearestTask"), "Next task: Soon in 23:59:59");
}

TEST_F(PlaylistWindowTest, ControlsHaveNamesKeysAndATabOrder) {
    for (QWidget* control : std::initializer_list<QWidget*>{
             Find<QSlider>("slPosition"), Find<QSlider>("slVolume"), Tabs(), ShowTab(0),
             Find<QWidget>("edEventLog"), Find<QWidget>("lbNearestTask"), Find<QWidget>("lbState")})
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    // One table serves all tabs, so its accessible name has to change with the playlist it shows.
    EXPECT_EQ(ShowTab(1)->accessibleName(), "Tracks of the playlist Evening");
    EXPECT_EQ(Tabs()->model()->index(1, 0).data(Qt::AccessibleTextRole).toString(), "Evening");
    // The tooltips name the shortcuts and must change along with them.
    EXPECT_EQ(Find<QSlider>("slPosition")->toolTip(),
              "Position in the track (Shift+Left, Shift+Right)");
    EXPECT_EQ(Find<QSlider>("slVolume")->toolTip(), "Volume (Ctrl+Up, Ctrl+Down)");
    EXPECT_EQ(Action("acPlayPause")->toolTip(), "Play / pause (Space, Toggle Media Play/Pause)");
    EXPECT_EQ(Action("acSeekForward")->toolTip(), "Seek forward (Shift+Right)");

    // Tab leaves the playlist for the position bar, then the volume.
    QTableView* view = ShowTab(0);
    view->setFocus();
    // A Qt table normally uses Tab to move between its cells; here the key has to leave the table,
    // or keyboard users would be caught in a long playlist.
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Find<QSlider>("slPosition"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Find<QSlider>("slVolume"));
}

// The scheduler's start-playback tasks name their playlist by its identifier.
class ClosedPlaylistTaskTest : public TWindowFixture {
protected:
    // Puts returnAttribute as it stands into the action element; an empty string adds nothing. The
    // file is written before Start so that the module finds it, and Morning's first track then
    // plays from 08:00.
    void StartWithTask(const std::string& returnAttribute) {
        WriteProfileFile("vemo_scheduler.xml", std::string(R"(<?xml version="1.0"?>
<scheduler mode="false"><tasks>
  <task id="{0A5B7C1D-0000-4000-8000-000000000009}" name="Evening music" enabled="true">
    <event type="0" value="2025-01-06T08:05:00.000" wttf="false" wakeUp="false" />
    <actions>
      <action class="TSchedulerStartPlaybackAction" puid=")") +
                                                   kEvening + "\" " + returnAttribute + R"( />
    </actions>
  </task>
</tasks></scheduler>
)");
        Start(VEMO_TEST_SCHEDULER_DIR);
        morning_ = Core().Playlists().FindByName("Morning");
        Player().Select(morning_->Item(0), -1);
    }
    // Emits the tabs' close signal directly, with no mouse position needed. The count is read on
    // every pass because closing takes a tab away.
    void CloseEvening() {
        TVEMOPlaylistTabs* tabs = Tabs();
        for (int i = 0; i < tabs->Count(); ++i)
            if (tabs->TabText(i) == "Evening")
                emit tabs->closeRequested(i);
        ASSERT_EQ(Core().Playlists().FindByName("Evening"), nullptr);
    }
    // Belongs to the running session and is valid only until Stop.
    TVEMOPlaylist* morning_ = nullptr;
};

TEST_F(ClosedPlaylistTaskTest, ATaskOnAPlaylistThatWentPlaysNothing) {
    StartWithTask("");
    CloseEvening();
    // Ten seconds past the task's time. Morning's first track ended after 214 seconds, so the
    // second is then 96 seconds in.
    clock_->AdvanceToUtc(kStartUtcMs + 310000); // 08:05:10
    QCoreApplication::processEvents();
    // Morning plays on: the first track (3:34) ended, the second plays.
    EXPECT_EQ(Player().GetState(), VEMO_PLAYER_STATE_PLAYING);
    EXPECT_EQ(Player().Current(), morning_->Item(1));
    // Nothing of the failed run may stay in the queue.
    EXPECT_FALSE(Core().Queue().ExtensionCount() > 0);
}

TEST_F(ClosedPlaylistTaskTest, ClosingThePlaylistOfAScheduledPlaybackReturnsToWhatPlayed) {
    StartWithTask("returnToPrevious=\"2\"");
    // 300 seconds less the first track's 214 leaves the second at 86 when the task interrupts it.
    clock_->AdvanceToUtc(kStartUtcMs + 300000); // 08:05: the second Morning track, 86 s in
    QCoreApplication::processEvents();
    ASSERT_NE(Player().Current()->Playlist(), morning_);
    EXPECT_EQ(Player().Current()->Title(), "Slow Harbour");
    // A minute into the scheduled track, so the playlist closes while one of its tracks plays.
    Advance(60000);
    CloseEvening();
    // "Slow Harbour" (5:01) plays to its end; its successor went with the playlist, so the
    // player returns to Morning's track where it was interrupted, and the run ends.
    clock_->AdvanceToUtc(kStartUtcMs + 300000 + 301000 + 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(Player().Current(), morning_->Item(1));
    // Slow Harbour ended 601 seconds after the start; the interrupted track resumed at 86 and has
    // played for the half second since.
    EXPECT_NEAR(Player().PositionSeconds(), 86.5, 0.01);
    EXPECT_EQ(Player().GetState(), VEMO_PLAYER_STATE_PLAYING);
    EXPECT_FALSE(Core().Queue().ExtensionCount() > 0);
}

} // namespace

namespace {

// Also run on a 1920 x 1080 screen at 200 % (screen-200.json).
TEST_F(TWindowFixture, FitsTheScreen) {
    Start(VEMO_TEST_WINDOW_PLUGIN_DIR);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(Window().size(), TVEMOPlayerWindow::DefaultSize(available.size()));
    // The frame geometry counts the title bar and borders too, which the size checked above leaves
    // out.
    EXPECT_TRUE(available.contains(Window().frameGeometry()))
        << Window().frameGeometry().width() << "x" << Window().frameGeometry().height();
    // A layout that needs more room than the screen has would push the window past its edge
    // whatever default size was chosen.
    const QSize least = Window().minimumSizeHint();
    EXPECT_LE(least.width(), available.width());
    EXPECT_LE(least.height(), available.height());
}

TEST(PlayerWindow, DefaultSizeLeavesRoomOnSmallScreens) {
    EXPECT_EQ(TVEMOPlayerWindow::DefaultSize({1920, 1040}), QSize(760, 560));
    // The expected sizes match a limit of 760 x 560 and at most 90 % of the width and 85 % of the
    // height. Here 90 % of 960 is 864, so 760 holds, while 85 % of 520 gives 442; on the smallest
    // screen both shares apply.
    EXPECT_EQ(TVEMOPlayerWindow::DefaultSize({960, 520}), QSize(760, 442));
    EXPECT_EQ(TVEMOPlayerWindow::DefaultSize({640, 440}), QSize(576, 374));
}

} // namespace
