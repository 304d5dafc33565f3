// The player's main window.
#include "player/window/PlayerWindow.h"

#include "player/HostCore.h"
#include "player/PlaylistFiles.h"
#include "player/window/Desktop.h"
#include "player/window/ElidedLabel.h"
#include "player/window/EventLog.h"
#include "player/window/PlayerProfile.h"
#include "player/window/PlaylistModel.h"
#include "player/window/PlaylistTabs.h"
#include "player/window/PowerControl.h"

#include "runtime/base/Exceptions.h"
#include "runtime/base/Notices.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>

namespace fs = std::filesystem;

namespace {

// Shows the host's player, playlists and notices in a main window and turns the user's commands
// into calls on the host. Actions, sliders and drops call the player, the dispatcher or the
// profile; changes come back through the message hook to OnHostMessage, which logs them and
// refreshes the widgets. A timer tick runs pending synchronizer work, moves the position and
// carries out power requests. tabs_ and the tab bar run in parallel: an index must mean the same
// playlist in both. The Build methods depend on each other's order, and the texts come later, from
// Retranslate.
constexpr int64_t kTimerMs = 250;
constexpr int kVolumeStep = 5;     // percent per key press
constexpr int kTitleChars = 200;   // of a track's title in the window's title
constexpr int kNameChars = 200;    // of a task's or a track's name in a status text
constexpr int kTabChars = 60;      // of a playlist's name on its tab
constexpr int kNoticeChars = 2000; // of a notice in the message box

// Sees every message that passes the host's dispatcher, for the window.
class TWindowHook : public TVEMOComObject<IVEMOMessageHook> {
public:
    explicit TWindowHook(std::function<void(uint32_t, int32_t)> onMessage)
        : onMessage_(std::move(onMessage)) {}

    // Called from inside the host's dispatcher, so an exception from the window's code is reported
    // here and does not travel into the sender of the message. The result pointer is not written:
    // the window watches messages and does not answer them.
    void VEMO_STDCALL HandleMessage(uint32_t message, int32_t param1, void*, HRESULT*) override {
        try {
            onMessage_(message, param1);
        } catch (...) {
            ReportUnhandledException("the player window's message hook");
        }
    }

private:
    std::function<void(uint32_t, int32_t)> onMessage_;
};

// A click on the position bar jumps there (and goes on as a drag) instead of paging.
class TJumpingSliderStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // With this hint a left click puts the handle under the pointer; the other hints keep the
        // answer of the underlying style.
        if (hint == QStyle::SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The two icons the style has no standard one for: a clock face for the scheduler (also the
// player's own icon) and a red dot for radio capture.
QIcon ClockIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x30, 0x50, 0x80), 3));
    painter.setBrush(QColor(0xf4, 0xf7, 0xfb));
    painter.drawEllipse(QRectF(3, 3, 26, 26));
    painter.drawLine(QPointF(16, 16), QPointF(16, 8));
    painter.drawLine(QPointF(16, 16), QPointF(22, 19));
    return QIcon(pixmap);
}

QIcon RecordIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xd0, 0x20, 0x20));
    painter.drawEllipse(QRectF(6, 6, 20, 20));
    return QIcon(pixmap);
}

// Takes the mnemonic marks out of a menu caption for places that would show them literally, such
// as tool tips and dialog titles: "&Open" becomes "Open".
QString PlainText(QString caption) {
    return caption.remove(QLatin1Char('&'));
}

// Every key of the action, as the desktop writes them.
QString KeysOf(const QAction* action) {
    QStringList keys;
    for (const QKeySequence& key : action->shortcuts())
        keys << key.toString(QKeySequence::NativeText);
    return keys.join(QStringLiteral(", "));
}

QString WithKeys(const QString& text, const QString& keys) {
    return keys.isEmpty() ? text : text + QStringLiteral(" (") + keys + QLatin1Char(')');
}

// A track without a title is called by its file name without the extension: "01 Intro.flac" shows
// as "01 Intro".
QString TrackTitle(const TVEMOPlaylistItem& track) {
    return TVEMOPlayerTexts::Shortened(
        track.Title().empty() ? track.FileName().stem().string() : track.Title(), kNameChars);
}

// Rounds to the nearest percent, since most hundredths have no exact float: 29 / 100 must read
// back as 29. A volume of 0.456 shows as 46.
int Percent(float volume) {
    return static_cast<int>(std::lround(volume * 100));
}

} // namespace

// The host, the profile and the error stream are kept by reference, and power and desktop as plain
// pointers, so they must outlive the window. Without power, requests are only reported; without
// desktop there is no tray icon and urgent notices open a message box.
TVEMOPlayerWindow::TVEMOPlayerWindow(TVEMOHostCore& core, TVEMOPlayerProfile& profile,
                                     const fs::path& languageFolder, TVEMOPowerControl* power,
                                     TVEMODesktop* desktop, std::ostream& errors, QWidget* parent)
    : QMainWindow(parent), core_(core), profile_(profile), languageFolder_(languageFolder),
      power_(power), desktop_(desktop), errors_(errors), texts_(core.Localization()),
      timer_(kTimerMs, [this] { OnTimer(); }) {
    setObjectName("PlayerWindow");
    setWindowIcon(ClockIcon());
    setAcceptDrops(true);
    // The order matters. Menus, tool bar and tray are filled with the actions; BuildCentral also
    // makes acEventLog_, which BuildMenus puts in the View menu; BuildLanguageMenu fills the menu
    // that BuildMenus made; SetTabOrder needs the widgets of BuildCentral and BuildToolBar.
    BuildActions();
    BuildCentral();
    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    BuildLanguageMenu();
    if (desktop_ && desktop_->HasTray())
        BuildTray();
    SetTabOrder();

    // Set only now because a notice writes to the status bar and the log, which must exist by
    // then.
    BRXSetNoticeSink([this](const TBRXNotice& notice) { ShowNotice(notice); });
    // This message is registered by name and gets its number at run time, so OnHostMessage
    // compares it in the default branch instead of having a case for it.
    nearestTaskMessage_ = core_.Dispatcher().RegisterName(VEMO_MSG_NAME_NEAREST_TASK);
    hook_.Reset(MakeComObject<TWindowHook>([this](uint32_t message, int32_t param1) {
                    OnHostMessage(message, param1);
                }).Get());
    core_.Dispatcher().AddHostHook(hook_.Get());

    // The Build methods leave captions empty; this first call fills them in the current language.
    Retranslate();
    // Taken before the first volume message can be handled, so that the first logged change starts
    // from the real volume.
    loggedVolume_ = core_.Player().Volume();
    ShowVolume();
    ShowState();
    ShowRadioCapture();
    RefreshCommands();
    // Comes after the tool bar and the dock exist, because restoreState can place only what is
    // already there.
    RestoreLayout();
    // Runs with the hook in place, so the window follows the restored track through the usual
    // messages. The timer starts last, on a complete window.
    RestorePlaying();
    timer_.SetEnabled(true);
}

TVEMOPlayerWindow::~TVEMOPlayerWindow() {
    // The timer, the notice sink and the hook all call into this window, so they are stopped or
    // taken away before its members and child widgets go.
    timer_.SetEnabled(false);
    BRXSetNoticeSink({});
    core_.Dispatcher().RemoveHook(hook_.Get());
}

// With 1024 x 768 available the limits are 921 x 652 and the usual 760 x 560 stays; with 800 x 480
// the result is 720 x 408.
QSize TVEMOPlayerWindow::DefaultSize(const QSize& available) {
    // Room for the playlist and the log on a usual screen; never more than most of a small
    // or highly scaled one.
    return QSize(760, 560).boundedTo(
        QSize(available.width() * 9 / 10, available.height() * 85 / 100));
}

// The object name is also the key of the action's text, which Retranslate looks up by it, so
// renaming an action means renaming its key in the language files. The shortcuts work once the
// action is added to a widget or menu of the window. The window owns the action.
QAction* TVEMOPlayerWindow::MakeAction(const char* name, const QIcon& icon,
                                       QList<QKeySequence> keys) {
    auto* action = new QAction(icon, QString(), this);
    action->setObjectName(name);
    action->setShortcuts(keys);
    return action;
}

void TVEMOPlayerWindow::BuildActions() {
    QStyle* style = this->style();
    acOpenPlaylist_ = MakeAction("acOpenPlaylist", style->standardIcon(QStyle::SP_DialogOpenButton),
                                 {QKeySequence::Open});
    acOpenFolder_ = MakeAction("acOpenFolder", style->standardIcon(QStyle::SP_DirOpenIcon),
                               {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)});
    acClosePlaylist_ = MakeAction("acClosePlaylist", QIcon(), {QKeySequence(Qt::CTRL | Qt::Key_W)});
    acRemoveTracks_ = MakeAction("acRemoveTracks", QIcon(), {QKeySequence::Delete});
    acQuit_ = MakeAction("acQuit", QIcon(), {QKeySequence(Qt::CTRL | Qt::Key_Q)});
    acPlay_ = MakeAction("acPlay", style->standardIcon(QStyle::SP_MediaPlay),
                         {QKeySequence(Qt::Key_MediaPlay)});
    acPause_ = MakeAction("acPause", style->standardIcon(QStyle::SP_MediaPause),
                          {QKeySequence(Qt::Key_MediaPause)});
    acPlayPause_ =
        MakeAction("acPlayPause", QIcon(),
                   {QKeySequence(Qt::Key_Space), QKeySequence(Qt::Key_MediaTogglePlayPause)});
    acStop_ =
        MakeAction("acStop", style->standardIcon(QStyle::SP_MediaStop),
                   {QKeySequence(Qt::CTRL | Qt::Key_Period), QKeySequence(Qt::Key_MediaStop)});
    acPrevious_ =
        MakeAction("acPrevious", style->standardIcon(QStyle::SP_MediaSkipBackward),
                   {QKeySequence(Qt::CTRL | Qt::Key_Left), QKeySequence(Qt::Key_MediaPrevious)});
    acNext_ = MakeAction("acNext", style->standardIcon(QStyle::SP_MediaSkipForward),
                         {QKeySequence(Qt::CTRL | Qt::Key_Right), QKeySequence(Qt::Key_MediaNext)});
    acSeekBack_ = MakeAction("acSeekBack", QIcon(), {QKeySequence(Qt::SHIFT | Qt::Key_Left)});
    acSeekForward_ =
        MakeAction("acSeekForward", QIcon(), {QKeySequence(Qt::SHIFT | Qt::Key_Right)});
    acStopAfterTrack_ = MakeAction("acStopAfterTrack", QIcon(), {});
    acStopAfterTrack_->setCheckable(true);
    acVolumeUp_ = MakeAction("acVolumeUp", QIcon(), {QKeySequence(Qt::CTRL | Qt::Key_Up)});
    acVolumeDown_ = MakeAction("acVolumeDown", QIcon(), {QKeySequence(Qt::CTRL | Qt::Key_Down)});
    acMute_ = MakeAction("acMute", QIcon(), {QKeySequence(Qt::CTRL | Qt::Key_M)});
    acMute_->setCheckable(true);
    acScheduler_ = MakeAction("acScheduler", ClockIcon(), {QKeySequence(Qt::Key_F9)});
    acRadioCapture_ =
        MakeAction("acRadioCapture", RecordIcon(), {QKeySequence(Qt::CTRL | Qt::Key_R)});
    acRadioCapture_->setCheckable(true);
    acAbout_ = MakeAction("acAbout", QIcon(), {});
    acShowWindow_ = MakeAction("acShowWindow", QIcon(), {});

    connect(acOpenPlaylist_, &QAction::triggered, this, &TVEMOPlayerWindow::OpenPlaylist);
    connect(acOpenFolder_, &QAction::triggered, this, &TVEMOPlayerWindow::OpenFolder);
    // Reads shownTab_ when triggered, not when connected. With no tab shown it is -1, which
    // ClosePlaylist ignores.
    connect(acClosePlaylist_, &QAction::triggered, this, [this] { ClosePlaylist(shownTab_); });
    connect(acRemoveTracks_, &QAction::triggered, this, &TVEMOPlayerWindow::RemoveTracks);
    connect(acQuit_, &QAction::triggered, this, &TVEMOPlayerWindow::Quit);
    connect(acPlay_, &QAction::triggered, this, &TVEMOPlayerWindow::Play);
    connect(acPause_, &QAction::triggered, this, [this] { core_.Player().DoPause(); });
    connect(acPlayPause_, &QAction::triggered, this, &TVEMOPlayerWindow::PlayPause);
    connect(acStop_, &QAction::triggered, this, &TVEMOPlayerWindow::Stop);
    connect(acPrevious_, &QAction::triggered, this,
            [this] { core_.Player().Previous(VEMO_QUEUE_FLAG_USER); });
    connect(acNext_, &QAction::triggered, this,
            [this] { core_.Player().Next(VEMO_QUEUE_FLAG_USER); });
    connect(acSeekBack_, &QAction::triggered, this, [this] { SeekBy(-kSeekStepSeconds); });
    connect(acSeekForward_, &QAction::triggered, this, [this] { SeekBy(kSeekStepSeconds); });
    // toggled also fires when code calls setChecked. The places that only display a state of the
    // host in a checkable action (OnTimer, ShowVolume, ShowRadioCapture) therefore block the
    // action's signals, or they would send the state back as a command.
    connect(acStopAfterTrack_, &QAction::toggled, this,
            [this](bool on) { core_.Player().SetStopAfterTrack(on); });
    connect(acVolumeUp_, &QAction::triggered, this, [this] { ChangeVolume(kVolumeStep); });
    connect(acVolumeDown_, &QAction::triggered, this, [this] { ChangeVolume(-kVolumeStep); });
    connect(acMute_, &QAction::toggled, this, &TVEMOPlayerWindow::ToggleMute);
    connect(acScheduler_, &QAction::triggered, this,
            [this] { core_.Dispatcher().Send(VEMO_MSG_CMD_SCHEDULER); });
    connect(acRadioCapture_, &QAction::toggled, this,
            [this](bool on) { core_.SetRadioCapture(on); });
    connect(acAbout_, &QAction::triggered, this, &TVEMOPlayerWindow::ShowAbout);
    connect(acShowWindow_, &QAction::triggered, this, &TVEMOPlayerWindow::ShowWindow);
}

void TVEMOPlayerWindow::BuildMenus() {
    fileMenu_ = menuBar()->addMenu(QString());
    fileMenu_->addActions({acOpenPlaylist_, acOpenFolder_, acClosePlaylist_});
    fileMenu_->addSeparator();
    fileMenu_->addAction(acRemoveTracks_);
    fileMenu_->addSeparator();
    fileMenu_->addAction(acQuit_);

    playbackMenu_ = menuBar()->addMenu(QString());
    playbackMenu_->addActions({acPlayPause_, acPlay_, acPause_, acStop_});
    playbackMenu_->addSeparator();
    playbackMenu_->addActions({acPrevious_, acNext_, acSeekBack_, acSeekForward_});
    playbackMenu_->addAction(acStopAfterTrack_);
    playbackMenu_->addSeparator();
    playbackMenu_->addActions({acVolumeUp_, acVolumeDown_, acMute_});

    toolsMenu_ = menuBar()->addMenu(QString());
    toolsMenu_->addAction(acScheduler_);
    pluginSettingsMenu_ = toolsMenu_->addMenu(QString());
    pluginSettingsMenu_->setObjectName("miPluginSettings");
    // Stays disabled until BuildPluginMenu finds a plug-in that has a settings dialog.
    pluginSettingsMenu_->setEnabled(false);
    toolsMenu_->addSeparator();
    toolsMenu_->addAction(acRadioCapture_);

    viewMenu_ = menuBar()->addMenu(QString());
    // This is the dock's own toggle action, so its check mark follows whether the log is open,
    // also when the user closes the dock by its button.
    viewMenu_->addAction(acEventLog_);
    languageMenu_ = menuBar()->addMenu(QString());
    languageMenu_->setObjectName("miLanguage");
    helpMenu_ = menuBar()->addMenu(QString());
    helpMenu_->addAction(acAbout_);
}

void TVEMOPlayerWindow::BuildToolBar() {
    toolBar_ = addToolBar(QString());
    toolBar_->setObjectName("tbTransport");
    toolBar_->setMovable(false);
    toolBar_->addActions({acPrevious_, acPlay_, acPause_, acStop_, acNext_});
    toolBar_->addSeparator();

    position_ = new QSlider(Qt::Horizontal);
    position_->setObjectName("slPosition");
    auto* jumping = new TJumpingSliderStyle;
    // setStyle does not take ownership; as a child of the slider the style is deleted along with
    // it.
    jumping->setParent(position_);
    position_->setStyle(jumping);
    position_->setFocusPolicy(Qt::StrongFocus);
    // The bar counts in seconds: ShowPosition sets its range to the track's length, so the steps
    // are seconds as well.
    position_->setSingleStep(kSeekStepSeconds);
    position_->setPageStep(6 * kSeekStepSeconds);
    position_->setMinimumWidth(160);
    // A click or a key seeks at once; a drag shows where it would go and seeks when let go.
    connect(position_, &QAbstractSlider::actionTriggered, this, [this](int) {
        // When actionTriggered fires, sliderPosition already holds the new place while value still
        // holds the old one. During a drag nothing is sought here; sliderReleased does it.
        if (!position_->isSliderDown())
            SeekTo(position_->sliderPosition());
    });
    connect(position_, &QAbstractSlider::sliderReleased, this,
            [this] { SeekTo(position_->sliderPosition()); });
    connect(position_, &QAbstractSlider::sliderMoved, this, [this](int) { ShowPosition(); });
    positionLabel_ = new QLabel;
    positionLabel_->setObjectName("lbPosition");
    // Reserves room for the longest usual text, so that the bar beside it does not change its
    // width as the digits change.
    positionLabel_->setMinimumWidth(
        positionLabel_->fontMetrics().horizontalAdvance("00:00:00 / 00:00:00"));
    positionLabel_->setAlignment(Qt::AlignCenter);
    toolBar_->addWidget(position_);
    toolBar_->addWidget(positionLabel_);
    toolBar_->addSeparator();

    toolBar_->addAction(acMute_);
    volume_ = new QSlider(Qt::Horizontal);
    volume_->setObjectName("slVolume");
    volume_->setRange(0, 100);
    volume_->setPageStep(10);
    volume_->setMaximumWidth(120);
    volume_->setFocusPolicy(Qt::StrongFocus);
    volumeLabel_ = new QLabel;
    volumeLabel_->setObjectName("lbVolume");
    volumeLabel_->setMinimumWidth(volumeLabel_->fontMetrics().horizontalAdvance("100 %"));
    toolBar_->addWidget(volume_);
    toolBar_->addWidget(volumeLabel_);
    // Every change of the slider's value sets the player's volume. ShowVolume, which moves the
    // slider to match the player, blocks this signal.
    connect(volume_, &QSlider::valueChanged, this, &TVEMOPlayerWindow::SetVolumePercent);
    toolBar_->addSeparator();
    toolBar_->addAction(acScheduler_);
    toolBar_->addAction(acRadioCapture_);
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void TVEMOPlayerWindow::BuildCentral() {
    tabBar_ = new TVEMOPlaylistTabs;
    tabBar_->setObjectName("tabPlaylists");
    view_ = new QTableView;
    view_->setObjectName("tvPlaylist");
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setShowGrid(false);
    view_->setAlternatingRowColors(true);
    view_->setWordWrap(false);
    view_->setTabKeyNavigation(false); // Tab goes on to the transport
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setStretchLastSection(false);
    connect(view_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        if (TTab* tab = CurrentTab())
            PlayTrack(*tab, index.row());
    });
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tabBar_);
    layout->addWidget(view_, 1);
    setCentralWidget(central);

    // All tabs at once: one pass over the playlists, and the shown one chosen once.
    QStringList names, tips;
    // The tabs take the order of the kept playlists, which is what makes the tab index stored in
    // the settings valid at the next start.
    for (const TVEMOPlayerProfile::TKept& kept : profile_.Kept()) {
        tabs_.push_back(TTab{kept.playlist});
        names << TVEMOPlayerTexts::Shortened(kept.playlist->Name(), kTabChars);
        tips << TVEMOPlayerTexts::Shortened(kept.playlist->Name(), TVEMOElidedLabel::kMaxChars);
    }
    tabBar_->SetTabs(names, tips);
    tabBar_->SetCurrent(profile_.Settings().tab);
    // Called directly because the bar's signal is connected only below. ShowTab must not write to
    // the log at this point: log_ is made further down.
    ShowTab(tabBar_->Current());
    connect(tabBar_, &TVEMOPlaylistTabs::currentTabChanged, this, &TVEMOPlayerWindow::ShowTab);
    connect(tabBar_, &TVEMOPlaylistTabs::closeRequested, this, &TVEMOPlayerWindow::ClosePlaylist);

    log_ = new TVEMOEventLog;
    log_->setObjectName("edEventLog");
    log_->setAcceptDrops(false); // drops go to the window
    // The texts are looked up when a line is written, so after a change of language new lines come
    // in the new one.
    log_->SetVolumeTexts({[this](int percent) { return texts_.Get("LogVolume").arg(percent); },
                          [this](int percent) { return texts_.Get("LogFadeStarted").arg(percent); },
                          [this](int percent) {
                              return texts_.Get("LogFadeEnded").arg(percent);
                          }});
    logDock_ = new QDockWidget;
    logDock_->setObjectName("dkEventLog");
    logDock_->setWidget(log_);
    logDock_->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    addDockWidget(Qt::BottomDockWidgetArea, logDock_);
    resizeDocks({logDock_}, {110}, Qt::Vertical);
    acEventLog_ = logDock_->toggleViewAction();
    acEventLog_->setObjectName("acEventLog");
    acEventLog_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
}

void TVEMOPlayerWindow::BuildStatusBar() {
    stateLabel_ = new TVEMOElidedLabel;
    stateLabel_->setObjectName("lbState");
    noticeLabel_ = new TVEMOElidedLabel;
    noticeLabel_->setObjectName("lbNotice");
    noticeLabel_->hide();
    radioLabel_ = new QLabel;
    radioLabel_->setObjectName("lbRadioCapture");
    nearestTaskLabel_ = new TVEMOElidedLabel;
    nearestTaskLabel_->setObjectName("lbNearestTask");
    nearestTaskLabel_->hide();
    // The notice gets twice the stretch of the state. The permanent widgets stay at the right end
    // of the bar.
    statusBar()->addWidget(stateLabel_, 1);
    statusBar()->addWidget(noticeLabel_, 2);
    statusBar()->addPermanentWidget(radioLabel_);
    statusBar()->addPermanentWidget(nearestTaskLabel_);
}

void TVEMOPlayerWindow::BuildLanguageMenu() {
    languageGroup_ = new QActionGroup(this);
    languageGroup_->setExclusive(true);
    std::vector<fs::path> files;
    std::error_code error;
    // The error_code forms do not throw: a missing or unreadable folder sets error and leaves the
    // menu empty, and a failure midway ends the loop with the files found so far.
    for (fs::directory_iterator it(languageFolder_, error), end; !error && it != end;
         it.increment(error))
        if (it->path().extension() == ".ini")
            files.push_back(it->path());
    // Directory iteration has no defined order; sorting keeps the menu the same from one start to
    // the next.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        // The file's stem is the language's name everywhere else: "German.ini" gives "German",
        // which becomes the action's data, is compared with the host's current language and is
        // passed to SwitchLanguage. The name shown may differ, when the file gives one under
        // "LanguageName".
        const QString name = QString::fromStdString(file.stem().string());
        QString shown = name;
        try {
            if (auto own =
                    TVEMOLanguageFile::Read(file).Find(TVEMOPlayerTexts::kSection, "LanguageName"))
                shown = QString::fromStdString(*own);
        } catch (const EBRXError&) {
            // Still listed: switching to it reports why it does not read.
        }
        QAction* action = languageMenu_->addAction(shown);
        action->setObjectName("acLanguage_" + name);
        action->setCheckable(true);
        action->setData(name);
        action->setChecked(name.toStdString() == core_.Localization().Language());
        languageGroup_->addAction(action);
        connect(action, &QAction::triggered, this, [this, name] { SwitchLanguage(name); });
    }
}

// Called only when the desktop has a tray. Code outside this method that uses tray_ or trayMenu_
// tests the pointer first. The icon does not take ownership of its menu, so the window is the
// menu's parent.
void TVEMOPlayerWindow::BuildTray() {
    trayMenu_ = new QMenu(this);
    trayMenu_->setObjectName("pmTray");
    trayMenu_->addAction(acShowWindow_);
    trayMenu_->addSeparator();
    trayMenu_->addActions({acPlayPause_, acScheduler_});
    trayMenu_->addSeparator();
    trayMenu_->addAction(acQuit_);
    tray_ = new QSystemTrayIcon(ClockIcon(), this);
    tray_->setObjectName("trayIcon");
    tray_->setContextMenu(trayMenu_);
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Other activations do nothing here; the context menu opens through
                // setContextMenu.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    ShowWindow();
            });
    tray_->show();
}

void TVEMOPlayerWindow::SetTabOrder() {
    // The playlist, then the transport's two bars; the log last.
    setTabOrder(tabBar_, view_);
    // Each call places the second widget right after the first, so the pairs must follow one
    // another in a chain.
    setTabOrder(view_, position_);
    setTabOrder(position_, volume_);
    setTabOrder(volume_, log_);
}

void TVEMOPlayerWindow::RestoreLayout() {
    const TVEMOPlayerProfile::TSettings& settings = profile_.Settings();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A default size first: it stays when no geometry was kept, or when restoreGeometry refuses
    // the bytes.
    resize(DefaultSize(screen ? screen->availableGeometry().size() : QSize(1024, 768)));
    if (!settings.geometry.empty())
        restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(settings.geometry)));
    // Qt finds tool bars and docks in the kept state by object name. Renaming "tbTransport" or
    // "dkEventLog" would make their kept places unusable.
    if (!settings.windowState.empty())
        restoreState(QByteArray::fromBase64(QByteArray::fromStdString(settings.windowState)));
}

// The counterpart of SaveProfile: finds the kept playlist and track by index again. An index out
// of range, or a track the playlist does not answer, leaves the player as it is.
void TVEMOPlayerWindow::RestorePlaying() {
    const TVEMOPlayerProfile::TPlaying playing = profile_.Settings().playing;
    const std::vector<TVEMOPlayerProfile::TKept>& kept = profile_.Kept();
    if (playing.playlist < 0 || playing.playlist >= static_cast<int>(kept.size()))
        return;
    TVEMOPlaylist* playlist = kept[static_cast<size_t>(playing.playlist)].playlist;
    TVEMOPlaylistItem* track = playlist->Item(playing.track);
    if (!track)
        return;
    TVEMOPlayer& player = core_.Player();
    core_.Playlists().SetActive(playlist);
    // Selecting at the kept second and pausing at once brings the track back where it was and
    // waits for the user to resume. When the selection fails there is nothing to pause.
    if (VEMOSucceeded(player.Select(track, playing.seconds)))
        player.DoPause();
}

// Sets every text that depends on the language. It runs at the start, on the host's language
// message and after a failed switch, so it must be repeatable, and a new widget with a text needs
// its line here. Action captions are found by object name, the others by the keys written out
// below.
void TVEMOPlayerWindow::Retranslate() {
    const auto caption = [this](QAction* action) {
        action->setText(texts_.Get(action->objectName().toLatin1().constData()));
        action->setToolTip(WithKeys(PlainText(action->text()), KeysOf(action)));
    };
    for (QAction* action :
         {acOpenPlaylist_, acOpenFolder_, acClosePlaylist_, acRemoveTracks_,   acQuit_,
          acPlay_,         acPause_,      acPlayPause_,     acStop_,           acPrevious_,
          acNext_,         acSeekBack_,   acSeekForward_,   acStopAfterTrack_, acVolumeUp_,
          acVolumeDown_,   acMute_,       acScheduler_,     acRadioCapture_,   acAbout_,
          acShowWindow_})
        caption(action);
    fileMenu_->setTitle(texts_.Get("miFile"));
    playbackMenu_->setTitle(texts_.Get("miPlayback"));
    toolsMenu_->setTitle(texts_.Get("miTools"));
    pluginSettingsMenu_->setTitle(texts_.Get("miPluginSettings"));
    viewMenu_->setTitle(texts_.Get("miView"));
    languageMenu_->setTitle(texts_.Get("miLanguage"));
    helpMenu_->setTitle(texts_.Get("miHelp"));
    toolBar_->setWindowTitle(texts_.Get("tbTransport"));
    // The bars have no visible label: their names are for screen readers, their tool tips
    // tell the keys.
    position_->setAccessibleName(texts_.Get("slPosition"));
    position_->setToolTip(
        WithKeys(texts_.Get("slPosition"),
                 KeysOf(acSeekBack_) + QStringLiteral(", ") + KeysOf(acSeekForward_)));
    volume_->setAccessibleName(texts_.Get("slVolume"));
    volume_->setToolTip(
        WithKeys(texts_.Get("slVolume"),
                 KeysOf(acVolumeUp_) + QStringLiteral(", ") + KeysOf(acVolumeDown_)));
    positionLabel_->setAccessibleName(texts_.Get("lbPositionName"));
    volumeLabel_->setAccessibleName(texts_.Get("slVolume"));
    tabBar_->setAccessibleName(texts_.Get("tabPlaylists"));
    tabBar_->SetCloseToolTip(WithKeys(texts_.Get("btnClosePlaylist"), KeysOf(acClosePlaylist_)));
    stateLabel_->setAccessibleName(texts_.Get("lbStateName"));
    noticeLabel_->setAccessibleName(texts_.Get("lbNoticeName"));
    nearestTaskLabel_->setAccessibleName(texts_.Get("lbNearestTaskName"));
    logDock_->setWindowTitle(texts_.Get("dkEventLog")); // also the text of acEventLog
    log_->setAccessibleName(texts_.Get("dkEventLog"));
    acEventLog_->setToolTip(WithKeys(texts_.Get("dkEventLog"), KeysOf(acEventLog_)));
    radioLabel_->setText(texts_.Get("lbRadioCapture"));
    // Tabs not shown yet have no model; theirs is made by ShowTab later and reads the texts then.
    for (const TTab& tab : tabs_)
        if (tab.model)
            tab.model->Retranslate();
    if (const TTab* tab = CurrentTab())
        view_->setAccessibleName(
            texts_.Get("tvPlaylistName")
                .arg(TVEMOPlayerTexts::Shortened(tab->playlist->Name(), kTabChars)));
    if (trayMenu_)
        trayMenu_->setTitle(texts_.Get("Caption"));
    // The captions of the plug-in entries are put together from a text and a name, so the entries
    // are made anew.
    BuildPluginMenu();
    // setChecked emits toggled but not triggered, and the language actions are connected to
    // triggered, so this does not switch the language again.
    for (QAction* action : languageGroup_->actions())
        action->setChecked(action->data().toString().toStdString() ==
                           core_.Localization().Language());
    // These compose their texts from the player's and the host's present state, so they are run
    // again instead of being given a caption.
    ShowState();
    ShowVolume();
    ShowNearestTask();
}

// Takes over the list and rebuilds the menu straight away, because the menu's actions point into
// the previous list. An empty list leaves the submenu empty and disabled and writes nothing to the
// log.
void TVEMOPlayerWindow::SetPlugins(std::vector<TPlugin> plugins) {
    plugins_ = std::move(plugins);
    BuildPluginMenu();
    QStringList names;
    for (const TPlugin& plugin : plugins_)
        names << plugin.name;
    if (!names.isEmpty())
        log_->Write(texts_.Get("LogPluginsLoaded").arg(names.join(QStringLiteral(", "))));
}

void TVEMOPlayerWindow::BuildPluginMenu() {
    // Deletes the actions the menu owns, and with them the connections that hold pointers to the
    // settings dialogs.
    pluginSettingsMenu_->clear();
    for (const TPlugin& plugin : plugins_) {
        if (!plugin.settings)
            continue;
        QAction* action =
            pluginSettingsMenu_->addAction(texts_.Get("PluginSettings").arg(plugin.name));
        action->setObjectName("acSettings_" + plugin.name);
        // A plain pointer, valid as long as plugins_ holds the plug-in. Whoever changes plugins_
        // must rebuild this menu.
        IVEMOExternalSettingsDialog* settings = plugin.settings.Get();
        connect(action, &QAction::triggered, this, [this, settings] {
            // The call runs in a slot below Qt's event loop, which exceptions must not pass
            // through.
            try {
                settings->Show(static_cast<QWidget*>(this));
            } catch (...) {
                ReportUnhandledException("a plug-in's settings dialog");
            }
        });
    }
    pluginSettingsMenu_->setEnabled(!pluginSettingsMenu_->isEmpty());
}

// The scheduler command is offered only while something handles it. Run once at the start and
// again whenever the host tells that the command's state changed.
void TVEMOPlayerWindow::RefreshCommands() {
    acScheduler_->setEnabled(core_.IsCommandHandled(VEMO_MSG_CMD_SCHEDULER));
}

// Appends to tabs_ before the bar, so that if the bar reports a new current tab while adding one,
// ShowTab finds the entry. Answers the new tab's index, which is the last one: 3 when there were
// three tabs.
int TVEMOPlayerWindow::AddTab(TVEMOPlaylist* playlist) {
    tabs_.push_back(TTab{playlist});
    tabBar_->AddTab(TVEMOPlayerTexts::Shortened(playlist->Name(), kTabChars),
                    TVEMOPlayerTexts::Shortened(playlist->Name(), TVEMOElidedLabel::kMaxChars));
    return static_cast<int>(tabs_.size()) - 1;
}

void TVEMOPlayerWindow::ShowTab(int index) {
    // Also ends the circle with the tab bar: SetCurrent at the end may report the same index back
    // here.
    if (index == shownTab_)
        return;
    // The scroll position has to be read before the view gets another model, which resets it.
    if (TTab* shown = CurrentTab())
        shown->scroll = view_->verticalScrollBar()->value();
    // An index without a tab, such as -1 from an empty bar, empties the view. shownTab_ is then -1
    // and CurrentTab answers null.
    if (index < 0 || index >= static_cast<int>(tabs_.size())) {
        shownTab_ = -1;
        view_->setModel(nullptr);
        view_->setAccessibleName(texts_.Get("tabPlaylists"));
        return;
    }
    TTab& tab = tabs_[static_cast<size_t>(index)];
    shownTab_ = index;
    profile_.Settings().tab = index;
    // The model is made when its tab is first shown, so a start with many playlists builds a
    // single one.
    if (!tab.model)
        tab.model =
            new TVEMOPlaylistModel(*tab.playlist, core_.Player(), core_.Library(), texts_, this);
    view_->setModel(tab.model);
    // Each tab keeps its own selection; the view made a new one for the model.
    QItemSelectionModel* made = view_->selectionModel();
    // setModel gives the view a new selection model each time. A tab seen before gets its own
    // back, and the new one must be deleted here because the view does not delete it when it is
    // replaced.
    if (tab.selection) {
        view_->setSelectionModel(tab.selection);
        delete made;
    } else {
        tab.selection = made;
        // The view is the first parent. Handing the selection to the model lets it survive while
        // other tabs are shown and go when ClosePlaylist deletes the model.
        made->setParent(tab.model);
    }
    // Set again at each switch and after setModel: the header has sections to configure only when
    // the view has a model.
    QHeaderView* header = view_->horizontalHeader();
    header->setSectionResizeMode(TVEMOPlaylistModel::kTitle, QHeaderView::Stretch);
    // Widths from the font, not from the rows: sizing to the contents would draw a thousand
    // rows, and look for their files, before the first is shown.
    header->setSectionResizeMode(TVEMOPlaylistModel::kNumber, QHeaderView::Fixed);
    header->setSectionResizeMode(TVEMOPlaylistModel::kLength, QHeaderView::Fixed);
    const QFontMetrics metrics(view_->font());
    // Room for five digits, the small icon and 16 pixels of margin.
    header->resizeSection(TVEMOPlaylistModel::kNumber,
                          metrics.horizontalAdvance(QStringLiteral("00000")) +
                              view_->style()->pixelMetric(QStyle::PM_SmallIconSize) + 16);
    header->resizeSection(TVEMOPlaylistModel::kLength,
                          metrics.horizontalAdvance(QStringLiteral("00:00:00")) + 16);
    view_->verticalScrollBar()->setValue(tab.scroll);
    view_->setAccessibleName(
        texts_.Get("tvPlaylistName")
            .arg(TVEMOPlayerTexts::Shortened(tab.playlist->Name(), kTabChars)));
    // Brings the bar along when the change did not start there, as when ShowPlaylist opens a
    // playlist.
    if (tabBar_->Current() != index)
        tabBar_->SetCurrent(index);
}

// Compares pointers, so two playlists of the same name keep separate tabs. A playlist without a
// tab gets one at the end; null does nothing.
void TVEMOPlayerWindow::ShowPlaylist(TVEMOPlaylist* playlist) {
    for (size_t i = 0; i < tabs_.size(); ++i)
        if (tabs_[i].playlist == playlist) {
            ShowTab(static_cast<int>(i));
            return;
        }
    if (playlist)
        ShowTab(AddTab(playlist));
}

void TVEMOPlayerWindow::ClosePlaylist(int index) {
    if (index < 0 || index >= static_cast<int>(tabs_.size()))
        return;
    // A copy, because the entry is erased below while its playlist and model are still needed. The
    // name is copied as well, since it is logged after the playlist is closed.
    const TTab tab = tabs_[static_cast<size_t>(index)];
    const QString name = QString::fromStdString(tab.playlist->Name());
    if (index == shownTab_) {
        // The view lets go of the model before it is deleted. With shownTab_ at -1, ShowTab does
        // not mistake the next tab, which may get the same index, for the one already shown.
        view_->setModel(nullptr);
        shownTab_ = -1;
    } else if (index < shownTab_) {
        // Closing a tab to the left moves the shown one down: with tab 2 shown, closing tab 0
        // makes it tab 1. The index is right before the bar reports it, so ShowTab sees no change.
        --shownTab_;
    }
    // Goes before RemoveTab, so that an index the bar reports while removing already fits the
    // shortened list.
    tabs_.erase(tabs_.begin() + index);
    delete tab.model;          // it reads the playlist, which goes next
    tabBar_->RemoveTab(index); // shows the tab that becomes current
    // Reached when removing the tab did not make the bar's signal show another one, for example
    // after the last tab was closed.
    if (shownTab_ < 0)
        ShowTab(tabBar_->Current());
    // The profile lets go of the playlist last, when neither a tab nor a model refers to it any
    // more.
    profile_.Close(tab.playlist);
    log_->Write(texts_.Get("LogPlaylistClosed").arg(name));
    ShowState();
}

// Runs inside the host's dispatch of the message, by way of TWindowHook. It reads the new state
// from the host and displays it; what a message's param1 means depends on the message.
void TVEMOPlayerWindow::OnHostMessage(uint32_t message, int32_t param1) {
    switch (message) {
    case VEMO_MSG_EVENT_CMD_STATE:
        if (param1 == VEMO_MSG_CMD_SCHEDULER)
            RefreshCommands();
        break;
    case VEMO_MSG_EVENT_STREAM_START:
        // The track start tells what happened, so a "resumed" line still waiting from LogState is
        // dropped.
        resumePending_ = false;
        LogTrackStarted();
        RefreshTabs();
        ShowState();
        ShowPosition();
        break;
    case VEMO_MSG_EVENT_PLAYER_STATE:
        LogState(param1);
        RefreshTabs();
        ShowState();
        ShowPosition();
        break;
    case VEMO_MSG_EVENT_PROPERTY_VALUE:
        if (param1 == static_cast<int32_t>(VEMO_MSG_PROPERTY_VOLUME)) {
            // Every step counts, also those too small to change the percent shown: a fade
            // of 100 ms steps is one run.
            const float volume = core_.Player().Volume();
            // Compares the exact volumes and not the percents. volumeByWindow_ tells the log
            // whether the change came from this window's own controls or from elsewhere.
            if (volume != loggedVolume_)
                log_->VolumeChanged(Percent(loggedVolume_), Percent(volume), volumeByWindow_);
            loggedVolume_ = volume;
            ShowVolume();
        } else if (param1 == static_cast<int32_t>(VEMO_MSG_PROPERTY_RADIOCAP)) {
            ShowRadioCapture();
            log_->Write(texts_.Get(core_.RadioCapture() ? "LogRadioOn" : "LogRadioOff"));
        }
        break;
    case VEMO_MSG_EVENT_LANGUAGE:
        Retranslate();
        break;
    default:
        if (message == nearestTaskMessage_)
            ShowNearestTask();
        break;
    }
}

void TVEMOPlayerWindow::LogTrackStarted() {
    const TVEMOPlaylistItem* track = core_.Player().Current();
    if (!track)
        return;
    // A track that goes on where it was (a scheduled playback returning to it) says where.
    const QString at = TVEMOPlayerTexts::FormatLength(std::floor(core_.Player().PositionSeconds()));
    // `at` is empty for the first second: 0.7 is floored to 0, for which FormatLength answers
    // nothing, so the line without a position is used. Unfloored, 0.7 would round to "0:01".
    if (TVEMOPlaylist* playlist = track->Playlist()) {
        const QString name = TVEMOPlayerTexts::Shortened(playlist->Name(), 100);
        const QString number = QString::number(playlist->IndexOf(track) + 1);
        const QString count = QString::number(playlist->GetItemCount());
        // Passing all values to one arg call replaces the markers in a single pass, so a title
        // that contains "%2" is not taken for a marker.
        log_->Write(
            at.isEmpty()
                ? texts_.Get("LogTrackStarted").arg(TrackTitle(*track), name, number, count)
                : texts_.Get("LogTrackStartedAt").arg(TrackTitle(*track), name, number, count, at));
    } else {
        log_->Write(at.isEmpty() ? texts_.Get("LogFileStarted").arg(TrackTitle(*track))
                                 : texts_.Get("LogFileStartedAt").arg(TrackTitle(*track), at));
    }
}

void TVEMOPlayerWindow::LogState(int32_t state) {
    // The previous state is needed to tell a resume from a start: playing after a pause may be
    // either one.
    const int32_t before = shownState_;
    shownState_ = state;
    if (state == VEMO_PLAYER_STATE_PAUSED) {
        log_->Write(texts_.Get("LogPaused"));
    } else if (state == VEMO_PLAYER_STATE_STOPPED) {
        log_->Write(texts_.Get("LogStopped"));
    } else if (before == VEMO_PLAYER_STATE_PAUSED) {
        // A selection sends the state before its track start: the start tells it then.
        resumePending_ = true;
        // Waits for the event loop to come round. If a track start has arrived by then the flag is
        // off and nothing is written; otherwise the line is written with the moment taken now, not
        // the later one. As the context object, the window takes the waiting call with it when it
        // goes.
        QMetaObject::invokeMethod(
            this,
            [this, moment = Now()] {
                if (resumePending_)
                    log_->Write(texts_.Get("LogResumed"), moment);
                resumePending_ = false;
            },
            Qt::QueuedConnection);
    }
}

// The steady part of the window, every 250 ms. Pending synchronizer work runs first, so what it
// changes is shown in the same tick.
void TVEMOPlayerWindow::OnTimer() {
    core_.Synchronizer().RunPending();
    ShowPosition();
    // The mark is read from the player at each tick, since the player may change it without the
    // window. Without the blocker a change would go back to the player as a user's command.
    const QSignalBlocker blocker(acStopAfterTrack_);
    acStopAfterTrack_->setChecked(core_.Player().StopAfterTrackSet());
    log_->Flush();
    if (noticeLabel_->isVisible() && GetExactTickCount() - noticeShownAt_ >= kNoticeShownMs)
        noticeLabel_->hide();
    HandlePowerRequests();
}

// Takes each request once: powerRequestsSeen_ counts those already handled, which relies on the
// host's list only growing at its end. The list's size is read again each round, so a request that
// arrives during the loop is handled too.
void TVEMOPlayerWindow::HandlePowerRequests() {
    const std::vector<int32_t>& requests = core_.Shutdown().Requests();
    bool close = false;
    while (powerRequestsSeen_ < requests.size()) {
        const int32_t flags = requests[powerRequestsSeen_++];
        // Closing is a flag beside the kind of request. It is collected before the kind is looked
        // at, so a request that asks for nothing but closing still counts when it has no text and
        // is skipped below.
        close = close || (flags & VEMO_SHUTDOWN_CLOSE_APP) != 0;
        const int32_t kind = flags & VEMO_SHUTDOWN_KIND_MASK;
        const char* key = kind == VEMO_SHUTDOWN_HIBERNATE  ? "PowerHibernate"
                          : kind == VEMO_SHUTDOWN_POWEROFF ? "PowerPowerOff"
                          : kind == VEMO_SHUTDOWN_SLEEP    ? "PowerSleep"
                                                           : nullptr;
        if (!key)
            continue;
        // The message box shows two lines; simplified turns the line break into a space for the
        // log and the error stream.
        QString notice = texts_.Get(key) + '\n';
        QString error;
        if (!power_)
            notice += texts_.Get("PowerNotAllowed");
        else if (power_->Carry(kind, error))
            notice += texts_.Get("PowerCarried");
        else
            notice += texts_.Get("PowerFailed").arg(error);
        log_->Write(notice.simplified());
        errors_ << "vemo-player: " << notice.simplified().toStdString() << '\n';
        // A box that is still open takes the newest text, so a series of requests does not pile up
        // windows. It is not modal, so the player can still be used behind it.
        if (!powerNotice_) {
            powerNotice_ = new QMessageBox(QMessageBox::Information, texts_.Get("PowerNoticeTitle"),
                                           QString(), QMessageBox::Ok, this);
            powerNotice_->setObjectName("mbPowerNotice");
            powerNotice_->setAttribute(Qt::WA_DeleteOnClose);
            powerNotice_->setModal(false);
        }
        powerNotice_->setText(notice);
        powerNotice_->show();
    }
    // Closing waits for the plug-in's call to return.
    if (close && !quitting_) {
        // Keeps closeEvent from hiding the window in the tray instead, and keeps later ticks from
        // queuing a second close.
        quitting_ = true;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

void TVEMOPlayerWindow::ShowNearestTask() {
    const TVEMOHostCore::TNearestTask& nearest = core_.NearestTask();
    // The countdown changes far more often than the task, so a log line is written only when the
    // name changes. Both are optionals, so going from a task to none counts as a change too.
    if (nearest.name != loggedTask_) {
        loggedTask_ = nearest.name;
        log_->Write(nearest.name ? texts_.Get("LogNextTask")
                                       .arg(TVEMOPlayerTexts::Shortened(*nearest.name, kNameChars))
                                 : texts_.Get("LogNoTask"));
    }
    QString text;
    if (nearest.name)
        text = texts_.Get("lbNearestTask")
                   .arg(TVEMOPlayerTexts::Shortened(*nearest.name, kNameChars),
                        texts_.FormatCountdown(nearest.seconds));
    nearestTaskLabel_->SetFullText(text);
    nearestTaskLabel_->setVisible(nearest.name.has_value());
    if (tray_) {
        const QString caption = texts_.Get("Caption");
        // The tray's tip holds the caption and at most 120 characters of the task text.
        tray_->setToolTip(text.isEmpty() ? caption
                                         : caption + QLatin1Char('\n') +
                                               TVEMOPlayerTexts::Shortened(text, 120));
    }
}

void TVEMOPlayerWindow::ShowState() {
    TVEMOPlayer& player = core_.Player();
    const int32_t state = player.GetState();
    const TVEMOPlaylistItem* track = player.Current();
    const QString title = track ? TrackTitle(*track) : QString();
    QString text;
    if (state == VEMO_PLAYER_STATE_PLAYING)
        text = texts_.Get("StatePlaying").arg(title);
    else if (state == VEMO_PLAYER_STATE_PAUSED)
        text = texts_.Get("StatePaused").arg(title);
    else
        text = texts_.Get("StateStopped");
    stateLabel_->SetFullText(text);
    // Pausing needs a playing track; stopping is offered while paused as well. Play stays enabled,
    // because Play itself decides what to do in each state.
    acPause_->setEnabled(state == VEMO_PLAYER_STATE_PLAYING);
    acStop_->setEnabled(state != VEMO_PLAYER_STATE_STOPPED);
    acClosePlaylist_->setEnabled(!tabs_.empty());
    const QString caption = texts_.Get("Caption");
    // The title comes first, cut to 200 characters, and the caption after the dash. A stopped
    // player shows the caption alone, even if it still has a current track.
    setWindowTitle(state == VEMO_PLAYER_STATE_STOPPED || title.isEmpty()
                       ? caption
                       : TVEMOPlayerTexts::Shortened(title, kTitleChars) +
                             QStringLiteral(" \u2014 ") + caption);
}

void TVEMOPlayerWindow::ShowPosition() {
    TVEMOPlayer& player = core_.Player();
    const TVEMOPlaylistItem* track = player.Current();
    if (!track || player.GetState() == VEMO_PLAYER_STATE_STOPPED) {
        position_->setRange(0, 0);
        positionLabel_->clear();
        return;
    }
    const double length = track->Seconds();
    // A track of unknown length gets the range 0 to 0, which leaves the bar no place to move to.
    position_->setRange(0, length > 0 ? static_cast<int>(std::lround(length)) : 0);
    // While the bar is dragged, it and the label show where the drag would go.
    const double at =
        position_->isSliderDown() ? position_->sliderPosition() : player.PositionSeconds();
    if (!position_->isSliderDown()) {
        const QSignalBlocker blocker(position_);
        position_->setValue(static_cast<int>(at));
    }
    const QString shownAt = TVEMOPlayerTexts::FormatLength(at);
    // FormatLength answers nothing for 0, hence the "0:00" put in here. At the start of a track of
    // 245 seconds the label reads "0:00 / 4:05"; with an unknown length it shows the position
    // alone.
    positionLabel_->setText(
        (shownAt.isEmpty() ? QStringLiteral("0:00") : shownAt) +
        (length > 0 ? " / " + TVEMOPlayerTexts::FormatLength(length) : QString()));
}

void TVEMOPlayerWindow::ShowVolume() {
    const int percent = Percent(core_.Player().Volume());
    // The slider holds whole percents. Without the blocker a volume of 0.456 would move it to 46,
    // and SetVolumePercent would write 0.46 back to the player, which would spoil a fade made of
    // small steps.
    const QSignalBlocker blocker(volume_);
    volume_->setValue(percent);
    volumeLabel_->setText(texts_.Get("lbVolume").arg(percent));
    // Sound can return by the slider, a key or a plug-in while the mute mark is set; the mark then
    // goes off. ToggleMute is kept out of it, as the volume is already as wanted.
    if (percent > 0 && acMute_->isChecked()) {
        const QSignalBlocker muteBlocker(acMute_);
        acMute_->setChecked(false);
    }
    acMute_->setIcon(style()->standardIcon(acMute_->isChecked() ? QStyle::SP_MediaVolumeMuted
                                                                : QStyle::SP_MediaVolume));
}

void TVEMOPlayerWindow::ShowRadioCapture() {
    const bool on = core_.RadioCapture();
    radioLabel_->setVisible(on);
    // Only the display follows here; unblocked, the mark would call SetRadioCapture again.
    const QSignalBlocker blocker(acRadioCapture_);
    acRadioCapture_->setChecked(on);
}

void TVEMOPlayerWindow::RefreshTabs() {
    for (TTab& tab : tabs_)
        if (tab.model)
            tab.model->Refresh();
}

// The sink for the host's notices. The error stream gets the notice as BRXNoticeLine writes it,
// the user gets it worded in the chosen language.
void TVEMOPlayerWindow::ShowNotice(const TBRXNotice& notice) {
    errors_ << BRXNoticeLine(notice) << '\n';
    Tell(texts_.Notice(notice), notice.urgent, false);
}

// Puts a message in the status bar and the log, and before the user when needed. `box` opens the
// message box in any case; `urgent` tries a desktop notification first and falls back to the box
// when there is no desktop or Notify answers false.
void TVEMOPlayerWindow::Tell(const QString& text, bool urgent, bool box) {
    noticeLabel_->SetFullText(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    noticeLabel_->show();
    // OnTimer hides the label again once kNoticeShownMs have passed since this moment, so a newer
    // notice starts the time afresh.
    noticeShownAt_ = GetExactTickCount();
    log_->Write(text.simplified());
    if (urgent && !box)
        box = !desktop_ || !desktop_->Notify(texts_.Get("Caption"),
                                             TVEMOPlayerTexts::Shortened(text, kNoticeChars));
    if (box)
        ShowNoticeBox(text);
}

void TVEMOPlayerWindow::ShowNoticeBox(const QString& text) {
    const QString shown = TVEMOPlayerTexts::Shortened(text, kNoticeChars);
    if (noticeBox_ && noticeBox_->isVisible()) {
        // One box gathers what comes while it is open, the latest last.
        const QString earlier = noticeBox_->text();
        // The gathered text is held to 8000 characters, four times the limit of a single notice.
        noticeBox_->setText(TVEMOPlayerTexts::Shortened(earlier + QStringLiteral("\n\n") + shown,
                                                        4 * kNoticeChars));
        return;
    }
    if (!noticeBox_) {
        noticeBox_ = new QMessageBox(QMessageBox::Warning, texts_.Get("Caption"), QString(),
                                     QMessageBox::Ok, this);
        noticeBox_->setObjectName("mbNotice");
        noticeBox_->setAttribute(Qt::WA_DeleteOnClose);
        noticeBox_->setModal(false);
    }
    noticeBox_->setText(shown);
    noticeBox_->show();
}

// Points into the vector, so the answer is good only until a tab is added or closed; do not keep
// it across such a call. Null when no tab is shown.
TVEMOPlayerWindow::TTab* TVEMOPlayerWindow::CurrentTab() {
    return shownTab_ >= 0 && shownTab_ < static_cast<int>(tabs_.size()) ? &tabs_[shownTab_]
                                                                        : nullptr;
}

void TVEMOPlayerWindow::PlayTrack(TTab& tab, int row) {
    TVEMOPlaylist& playlist = *tab.playlist;
    TVEMOPlaylistItem* track = playlist.Item(row);
    // The view's row may lie outside the playlist by now; then nothing happens and the active
    // playlist stays.
    if (!track)
        return;
    core_.Playlists().SetActive(&playlist);
    core_.Player().Select(track, -1);
}

void TVEMOPlayerWindow::Play() {
    TVEMOPlayer& player = core_.Player();
    if (player.GetState() == VEMO_PLAYER_STATE_PLAYING)
        return;
    // A paused track goes on even if it was removed from its playlist meanwhile. From a stop, the
    // current track is taken up again only if it is still in its list; otherwise the shown tab
    // decides, its selected row first.
    if (player.GetState() == VEMO_PLAYER_STATE_PAUSED ||
        (player.Current() && !player.Current()->IsRemoved())) {
        player.DoResume();
        return;
    }
    TTab* tab = CurrentTab();
    if (!tab)
        return;
    const QModelIndexList selected = view_->selectionModel()->selectedRows();
    if (!selected.isEmpty())
        PlayTrack(*tab, selected.front().row());
    else
        player.PlayPlaylistFromCurrent(tab->playlist);
}

void TVEMOPlayerWindow::PlayPause() {
    if (core_.Player().GetState() == VEMO_PLAYER_STATE_PLAYING)
        core_.Player().DoPause();
    else
        Play();
}

void TVEMOPlayerWindow::Stop() {
    // The user's stop command goes to the plug-ins before playback stops.
    core_.Dispatcher().Send(VEMO_MSG_CMD_STOP);
    core_.Player().DoStop();
}

// Shows the new place at once instead of at the next tick. If the seek fails the bar is left
// alone, and the next tick returns it to the player's real position.
void TVEMOPlayerWindow::SeekTo(double seconds) {
    if (VEMOSucceeded(core_.Player().Seek(seconds)))
        ShowPosition();
}

// The target is not limited here: near either end it may fall below zero or past the track's
// length, and Seek decides about it.
void TVEMOPlayerWindow::SeekBy(double seconds) {
    SeekTo(core_.Player().PositionSeconds() + seconds);
}

// Steps from the percent shown on the slider and stops at the ends: 98 and a step of 5 give 100.
void TVEMOPlayerWindow::ChangeVolume(int percentDelta) {
    SetVolumePercent(std::clamp(volume_->value() + percentDelta, 0, 100));
}

void TVEMOPlayerWindow::SetVolumePercent(int percent) {
    // The flag marks the volume messages sent while DoSetVolume runs as the window's own;
    // OnHostMessage passes it on to the log. This works for messages that arrive before the call
    // returns.
    volumeByWindow_ = true;
    core_.Player().DoSetVolume(static_cast<float>(percent) / 100);
    volumeByWindow_ = false;
    // Reads the volume back from the player, so slider and label show what it has and not what was
    // asked for.
    ShowVolume();
}

void TVEMOPlayerWindow::ToggleMute(bool muted) {
    TVEMOPlayer& player = core_.Player();
    volumeByWindow_ = true;
    if (muted) {
        // Must be read before the volume goes to 0, or there would be nothing to return to.
        volumeBeforeMute_ = player.Volume();
        player.DoSetVolume(0);
    } else if (player.Volume() == 0) {
        // Reached only if the volume is still 0, so a level set in the meantime is kept. If it was
        // already 0 before muting, full volume is used, because restoring 0 would leave the player
        // silent.
        player.DoSetVolume(volumeBeforeMute_ > 0 ? volumeBeforeMute_ : 1);
    }
    volumeByWindow_ = false;
    ShowVolume();
}

void TVEMOPlayerWindow::OpenPlaylist() {
    // The language file supplies only the words of the filter; the file patterns are added here. A
    // cancelled dialog answers an empty name.
    const QString file = QFileDialog::getOpenFileName(
        this, PlainText(texts_.Get("acOpenPlaylist")), QDir::homePath(),
        texts_.Get("PlaylistFilter") + " (*.m3u *.m3u8)");
    if (!file.isEmpty())
        OpenSource(file.toStdString());
}

void TVEMOPlayerWindow::OpenFolder() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, PlainText(texts_.Get("acOpenFolder")), QDir::homePath());
    if (!folder.isEmpty())
        OpenSource(folder.toStdString());
}

void TVEMOPlayerWindow::OpenSource(const fs::path& source) {
    // Reached from Qt's slots: nothing may leave it, not even a failed allocation for a huge
    // playlist.
    QString why;
    try {
        // Opening a playlist the profile already answers with an existing object leads to its tab,
        // because ShowPlaylist looks for the pointer first.
        ShowPlaylist(profile_.Open(source));
        ShowState();
        return;
    } catch (const std::exception& e) {
        why = QString::fromStdString(e.what());
    } catch (...) {
        why = texts_.Get("UnknownError");
    }
    errors_ << "vemo-player: cannot open " << source.string() << ": " << why.toStdString() << '\n';
    // Told in a box and not only in the status bar, because the user has just asked for this
    // source.
    Tell(texts_.Get("OpenFailed").arg(QString::fromStdString(source.string()), why), false, true);
}

// Sorts what was dropped: folders are searched for audio files, playlist files open in tabs of
// their own, and audio files are gathered and added together at the end. Names that fit none of
// these are told in a single notice.
void TVEMOPlayerWindow::AddDropped(const std::vector<fs::path>& paths) {
    std::vector<TVEMOM3UEntry> entries;
    QStringList left;
    for (const fs::path& dropped : paths) {
        // The entry must not depend on the working directory, so the path is made absolute and
        // freed of "." and ".." parts.
        const fs::path path = fs::absolute(dropped).lexically_normal();
        const std::string name = path.filename().string();
        std::error_code error;
        if (fs::is_directory(path, error)) {
            try {
                for (const fs::path& file : ScanFolder(path, TVEMOFileFormats::kAudioMasks))
                    entries.push_back(TVEMOM3UEntry{file, 0, {}});
            } catch (const std::exception& e) {
                // A folder that cannot be read is told and passed over; the rest of the drop is
                // still handled.
                Tell(texts_.Get("OpenFailed")
                         .arg(QString::fromStdString(path.string()),
                              QString::fromStdString(e.what())),
                     false, false);
            }
        } else if (MatchesMasks(name, TVEMOFileFormats::kPlaylistMasks)) {
            OpenSource(path);
        } else if (MatchesMasks(name, TVEMOFileFormats::kAudioMasks)) {
            entries.push_back(TVEMOM3UEntry{path, 0, {}});
        } else {
            left << QString::fromStdString(name);
        }
    }
    if (!left.isEmpty())
        Tell(texts_.Get("DropLeftOut").arg(left.join(QStringLiteral(", "))), false, false);
    if (entries.empty())
        return;
    // Read only now, since a playlist file in the same drop may have changed the shown tab: tracks
    // dropped along with it go to the playlist that is shown after the loop. With no tab at all a
    // new playlist is created for them.
    TTab* tab = CurrentTab();
    TVEMOPlaylist* playlist =
        tab ? tab->playlist : profile_.Create(texts_.Get("NewPlaylistName").toStdString());
    playlist->AddEntries(core_.Library(), entries);
    // Gives a newly created playlist its tab; for the one already shown it changes nothing.
    ShowPlaylist(playlist);
    RefreshTabs();
    profile_.Save();
    log_->Write(texts_.Get("LogTracksAdded")
                    .arg(QString::number(entries.size()),
                         TVEMOPlayerTexts::Shortened(playlist->Name(), 100)));
    ShowState();
}

void TVEMOPlayerWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // One local file is enough to accept the drag; dropEvent leaves out the other addresses.
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); }))
        event->acceptProposedAction();
}

void TVEMOPlayerWindow::dropEvent(QDropEvent* event) {
    std::vector<fs::path> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.emplace_back(url.toLocalFile().toStdString());
    if (paths.empty())
        return;
    event->acceptProposedAction();
    // An event handler called by Qt, so whatever AddDropped throws is reported here and goes no
    // further.
    try {
        AddDropped(paths);
    } catch (...) {
        ReportUnhandledException("dropping files on the player window");
    }
}

void TVEMOPlayerWindow::RemoveTracks() {
    TTab* tab = CurrentTab();
    if (!tab)
        return;
    std::vector<int> rows;
    for (const QModelIndex& index : view_->selectionModel()->selectedRows())
        rows.push_back(index.row());
    if (rows.empty())
        return;
    // Sorting through reverse iterators puts the highest row first. Removing rows 2 and 5 must
    // begin with 5, since after removing 2 that track would be at row 4.
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows)
        tab->playlist->Remove(row);
    // The shown tab has a model, as ShowTab makes one before the view can have a selection.
    tab->model->Refresh();
    SaveProfile();
}

void TVEMOPlayerWindow::SwitchLanguage(const QString& name) {
    try {
        core_.SetLanguage(name.toStdString());
        // Stored only after the host has taken the language, so a language that does not read is
        // not kept for the next start. The new texts come with the host's language message.
        profile_.Settings().language = name.toStdString();
    } catch (const EBRXError& e) {
        Tell(texts_.Get("LanguageFailed").arg(name, QString::fromStdString(e.what())), false, true);
        Retranslate(); // puts the check mark back on the language in use
    }
}

void TVEMOPlayerWindow::ShowAbout() {
    QStringList names;
    for (const TPlugin& plugin : plugins_)
        names << plugin.name;
    QMessageBox::about(
        this, PlainText(texts_.Get("acAbout")),
        texts_.Get("AboutText").arg(names.isEmpty() ? texts_.Get("NoPlugins") : names.join(", ")));
}

void TVEMOPlayerWindow::ShowWindow() {
    // Also brings back a window that closeEvent has hidden or the user has minimized; raising and
    // activating put it in front.
    showNormal();
    raise();
    activateWindow();
}

void TVEMOPlayerWindow::Quit() {
    // Must be set before close, or closeEvent may hide the window in the tray instead of ending.
    quitting_ = true;
    close();
}

void TVEMOPlayerWindow::SaveProfile() {
    TVEMOPlayerProfile::TSettings& settings = profile_.Settings();
    settings.volume = core_.Player().Volume();
    settings.geometry = saveGeometry().toBase64().toStdString();
    settings.windowState = saveState().toBase64().toStdString();
    // Cleared first, so a stopped player, or a track outside the kept playlists, does not leave an
    // old place behind.
    settings.playing = {};
    TVEMOPlayer& player = core_.Player();
    if (const TVEMOPlaylistItem* track = player.Current();
        track && track->Playlist() && player.GetState() != VEMO_PLAYER_STATE_STOPPED) {
        // The place is stored as indexes into the kept playlists and the track's own playlist, the
        // form RestorePlaying reads, together with the position in seconds.
        const std::vector<TVEMOPlayerProfile::TKept>& kept = profile_.Kept();
        for (size_t i = 0; i < kept.size(); ++i)
            if (kept[i].playlist == track->Playlist())
                settings.playing = {static_cast<int>(i), track->Playlist()->IndexOf(track),
                                    player.PositionSeconds()};
    }
    profile_.Save();
}

void TVEMOPlayerWindow::closeEvent(QCloseEvent* event) {
    // Saves in both cases, whether the window is really closed or only hidden.
    SaveProfile();
    // The window hides instead of closing only when a task lies ahead, a tray icon can bring it
    // back, and nobody asked to quit.
    if (!quitting_ && tray_ && core_.NearestTask().name) {
        hide();
        event->ignore();
        // The hint is given at the first hiding only, not each time the window is closed to the
        // tray.
        if (!toldHidden_) {
            toldHidden_ = true;
            const QString text = texts_.Get("HiddenToTray");
            log_->Write(text);
            tray_->showMessage(texts_.Get("Caption"), text, windowIcon());
        }
        return;
    }
    if (powerNotice_)
        powerNotice_->close();
    if (noticeBox_)
        noticeBox_->close();
    if (tray_)
        tray_->hide();
    event->accept();
    // Sent for a real close alone; hiding in the tray returns before this point.
    emit closed();
}
