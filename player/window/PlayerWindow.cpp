// The player's main window.
#include "player/window/PlayerWindow.h"

#include "player/HostCore.h"
#include "player/window/PlayerProfile.h"
#include "player/window/PlaylistModel.h"
#include "player/window/PowerControl.h"

#include "runtime/base/DateUtils.h"
#include "runtime/base/Exceptions.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>

namespace fs = std::filesystem;

namespace {

constexpr int64_t kTimerMs = 250;
constexpr int kVolumeStep = 5; // percent per key press

// Sees every message that passes the host's dispatcher, for the window.
class TWindowHook : public TVEMOComObject<IVEMOMessageHook> {
public:
    explicit TWindowHook(std::function<void(uint32_t, int32_t)> onMessage)
        : onMessage_(std::move(onMessage)) {}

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

// The two icons the style has no standard one for: a clock face for the scheduler and a
// red dot for radio capture.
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

QString PlainText(QString caption) {
    return caption.remove(QLatin1Char('&'));
}

} // namespace

TVEMOPlayerWindow::TVEMOPlayerWindow(TVEMOHostCore& core, TVEMOPlayerProfile& profile,
                                     const fs::path& languageFolder, TVEMOPowerControl* power,
                                     std::ostream& errors, QWidget* parent)
    : QMainWindow(parent), core_(core), profile_(profile), languageFolder_(languageFolder),
      power_(power), errors_(errors), texts_(core.Localization()),
      timer_(kTimerMs, [this] { OnTimer(); }) {
    setObjectName("PlayerWindow");
    BuildActions();
    BuildCentral();
    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    BuildLanguageMenu();

    core_.Log().SetSink(
        [this](const std::string& line) { WriteLog(QString::fromStdString(line)); });
    nearestTaskMessage_ = core_.Dispatcher().RegisterName(VEMO_MSG_NAME_NEAREST_TASK);
    hook_.Reset(MakeComObject<TWindowHook>([this](uint32_t message, int32_t param1) {
                    OnHostMessage(message, param1);
                }).Get());
    core_.Dispatcher().AddHostHook(hook_.Get());

    Retranslate();
    ShowVolume();
    ShowState();
    ShowRadioCapture();
    RefreshCommands();
    resize(760, 520);
    timer_.SetEnabled(true);
}

TVEMOPlayerWindow::~TVEMOPlayerWindow() {
    timer_.SetEnabled(false);
    core_.Dispatcher().RemoveHook(hook_.Get());
    core_.Log().SetSink(nullptr);
}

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

    connect(acOpenPlaylist_, &QAction::triggered, this, &TVEMOPlayerWindow::OpenPlaylist);
    connect(acOpenFolder_, &QAction::triggered, this, &TVEMOPlayerWindow::OpenFolder);
    connect(acRemoveTracks_, &QAction::triggered, this, &TVEMOPlayerWindow::RemoveTracks);
    connect(acQuit_, &QAction::triggered, this, &QWidget::close);
    connect(acPlay_, &QAction::triggered, this, &TVEMOPlayerWindow::Play);
    connect(acPause_, &QAction::triggered, this, [this] { core_.Player().DoPause(); });
    connect(acPlayPause_, &QAction::triggered, this, &TVEMOPlayerWindow::PlayPause);
    connect(acStop_, &QAction::triggered, this, &TVEMOPlayerWindow::Stop);
    connect(acPrevious_, &QAction::triggered, this,
            [this] { core_.Player().Previous(VEMO_QUEUE_FLAG_USER); });
    connect(acNext_, &QAction::triggered, this,
            [this] { core_.Player().Next(VEMO_QUEUE_FLAG_USER); });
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
}

void TVEMOPlayerWindow::BuildMenus() {
    fileMenu_ = menuBar()->addMenu(QString());
    fileMenu_->addActions({acOpenPlaylist_, acOpenFolder_});
    fileMenu_->addSeparator();
    fileMenu_->addAction(acRemoveTracks_);
    fileMenu_->addSeparator();
    fileMenu_->addAction(acQuit_);

    playbackMenu_ = menuBar()->addMenu(QString());
    playbackMenu_->addActions({acPlayPause_, acPlay_, acPause_, acStop_});
    playbackMenu_->addSeparator();
    playbackMenu_->addActions({acPrevious_, acNext_, acStopAfterTrack_});
    playbackMenu_->addSeparator();
    playbackMenu_->addActions({acVolumeUp_, acVolumeDown_, acMute_});

    toolsMenu_ = menuBar()->addMenu(QString());
    toolsMenu_->addAction(acScheduler_);
    pluginSettingsMenu_ = toolsMenu_->addMenu(QString());
    pluginSettingsMenu_->setObjectName("miPluginSettings");
    pluginSettingsMenu_->setEnabled(false);
    toolsMenu_->addSeparator();
    toolsMenu_->addAction(acRadioCapture_);

    viewMenu_ = menuBar()->addMenu(QString());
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
    // The simulated player cannot jump inside a track: the bar only shows where it is.
    position_->setFocusPolicy(Qt::NoFocus);
    position_->setAttribute(Qt::WA_TransparentForMouseEvents);
    position_->setMinimumWidth(160);
    positionLabel_ = new QLabel;
    positionLabel_->setObjectName("lbPosition");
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
    volumeLabel_ = new QLabel;
    volumeLabel_->setObjectName("lbVolume");
    volumeLabel_->setMinimumWidth(volumeLabel_->fontMetrics().horizontalAdvance("100 %"));
    toolBar_->addWidget(volume_);
    toolBar_->addWidget(volumeLabel_);
    connect(volume_, &QSlider::valueChanged, this, &TVEMOPlayerWindow::SetVolumePercent);
    toolBar_->addSeparator();
    toolBar_->addAction(acScheduler_);
    toolBar_->addAction(acRadioCapture_);
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void TVEMOPlayerWindow::BuildCentral() {
    tabWidget_ = new QTabWidget;
    tabWidget_->setObjectName("tabPlaylists");
    tabWidget_->setDocumentMode(true);
    setCentralWidget(tabWidget_);
    for (const TVEMOPlayerProfile::TKept& kept : profile_.Kept())
        ShowPlaylist(kept.playlist);
    tabWidget_->setCurrentIndex(profile_.Settings().tab);
    connect(tabWidget_, &QTabWidget::currentChanged, this,
            [this](int index) { profile_.Settings().tab = std::max(0, index); });

    log_ = new QPlainTextEdit;
    log_->setObjectName("edEventLog");
    log_->setReadOnly(true);
    log_->setMaximumBlockCount(2000);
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
    stateLabel_ = new QLabel;
    stateLabel_->setObjectName("lbState");
    radioLabel_ = new QLabel;
    radioLabel_->setObjectName("lbRadioCapture");
    nearestTaskLabel_ = new QLabel;
    nearestTaskLabel_->setObjectName("lbNearestTask");
    nearestTaskLabel_->hide();
    statusBar()->addWidget(stateLabel_, 1);
    statusBar()->addPermanentWidget(radioLabel_);
    statusBar()->addPermanentWidget(nearestTaskLabel_);
}

void TVEMOPlayerWindow::BuildLanguageMenu() {
    languageGroup_ = new QActionGroup(this);
    languageGroup_->setExclusive(true);
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(languageFolder_, error), end; !error && it != end;
         it.increment(error))
        if (it->path().extension() == ".ini")
            files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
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

void TVEMOPlayerWindow::Retranslate() {
    const auto caption = [this](QAction* action) {
        action->setText(texts_.Get(action->objectName().toLatin1().constData()));
        const QString keys = action->shortcut().toString(QKeySequence::NativeText);
        action->setToolTip(keys.isEmpty() ? PlainText(action->text())
                                          : PlainText(action->text()) + " (" + keys + ')');
    };
    for (QAction* action :
         {acOpenPlaylist_, acOpenFolder_, acRemoveTracks_, acQuit_, acPlay_, acPause_, acPlayPause_,
          acStop_, acPrevious_, acNext_, acStopAfterTrack_, acVolumeUp_, acVolumeDown_, acMute_,
          acScheduler_, acRadioCapture_, acAbout_})
        caption(action);
    fileMenu_->setTitle(texts_.Get("miFile"));
    playbackMenu_->setTitle(texts_.Get("miPlayback"));
    toolsMenu_->setTitle(texts_.Get("miTools"));
    pluginSettingsMenu_->setTitle(texts_.Get("miPluginSettings"));
    viewMenu_->setTitle(texts_.Get("miView"));
    languageMenu_->setTitle(texts_.Get("miLanguage"));
    helpMenu_->setTitle(texts_.Get("miHelp"));
    toolBar_->setWindowTitle(texts_.Get("tbTransport"));
    position_->setToolTip(texts_.Get("slPosition"));
    volume_->setToolTip(texts_.Get("slVolume"));
    logDock_->setWindowTitle(texts_.Get("dkEventLog")); // also the text of acEventLog
    radioLabel_->setText(texts_.Get("lbRadioCapture"));
    for (const TTab& tab : tabs_)
        tab.model->Retranslate();
    BuildPluginMenu();
    for (QAction* action : languageGroup_->actions())
        action->setChecked(action->data().toString().toStdString() ==
                           core_.Localization().Language());
    ShowState();
    ShowVolume();
    ShowNearestTask();
}

void TVEMOPlayerWindow::SetPlugins(std::vector<TPlugin> plugins) {
    plugins_ = std::move(plugins);
    BuildPluginMenu();
}

void TVEMOPlayerWindow::BuildPluginMenu() {
    pluginSettingsMenu_->clear();
    for (const TPlugin& plugin : plugins_) {
        if (!plugin.settings)
            continue;
        QAction* action =
            pluginSettingsMenu_->addAction(texts_.Get("PluginSettings").arg(plugin.name));
        action->setObjectName("acSettings_" + plugin.name);
        IVEMOExternalSettingsDialog* settings = plugin.settings.Get();
        connect(action, &QAction::triggered, this, [this, settings] {
            try {
                settings->Show(static_cast<QWidget*>(this));
            } catch (...) {
                ReportUnhandledException("a plug-in's settings dialog");
            }
        });
    }
    pluginSettingsMenu_->setEnabled(!pluginSettingsMenu_->isEmpty());
}

void TVEMOPlayerWindow::RefreshCommands() {
    acScheduler_->setEnabled(core_.IsCommandHandled(VEMO_MSG_CMD_SCHEDULER));
}

void TVEMOPlayerWindow::ShowPlaylist(TVEMOPlaylist* playlist) {
    for (size_t i = 0; i < tabs_.size(); ++i)
        if (&tabs_[i].model->Playlist() == playlist) {
            tabWidget_->setCurrentIndex(static_cast<int>(i));
            return;
        }
    if (!playlist)
        return;
    auto* view = new QTableView;
    auto* model = new TVEMOPlaylistModel(*playlist, core_.Player(), texts_, view);
    view->setObjectName("tvPlaylist");
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setShowGrid(false);
    view->setAlternatingRowColors(true);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setSectionResizeMode(TVEMOPlaylistModel::kTitle,
                                                   QHeaderView::Stretch);
    view->horizontalHeader()->setSectionResizeMode(TVEMOPlaylistModel::kNumber,
                                                   QHeaderView::ResizeToContents);
    view->horizontalHeader()->setSectionResizeMode(TVEMOPlaylistModel::kLength,
                                                   QHeaderView::ResizeToContents);
    tabs_.push_back(TTab{model, view});
    connect(view, &QAbstractItemView::activated, this, [this, model](const QModelIndex& index) {
        for (TTab& tab : tabs_)
            if (tab.model == model)
                PlayTrack(tab, index.row());
    });
    tabWidget_->setCurrentIndex(tabWidget_->addTab(view, QString::fromStdString(playlist->Name())));
}

void TVEMOPlayerWindow::OnHostMessage(uint32_t message, int32_t param1) {
    switch (message) {
    case VEMO_MSG_EVENT_CMD_STATE:
        if (param1 == VEMO_MSG_CMD_SCHEDULER)
            RefreshCommands();
        break;
    case VEMO_MSG_EVENT_STREAM_START:
    case VEMO_MSG_EVENT_PLAYER_STATE:
        RefreshTabs();
        ShowState();
        ShowPosition();
        break;
    case VEMO_MSG_EVENT_PROPERTY_VALUE:
        if (param1 == static_cast<int32_t>(VEMO_MSG_PROPERTY_VOLUME))
            ShowVolume();
        else if (param1 == static_cast<int32_t>(VEMO_MSG_PROPERTY_RADIOCAP))
            ShowRadioCapture();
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

void TVEMOPlayerWindow::OnTimer() {
    core_.Synchronizer().RunPending();
    ShowPosition();
    const QSignalBlocker blocker(acStopAfterTrack_);
    acStopAfterTrack_->setChecked(core_.Player().StopAfterTrackSet());
    HandlePowerRequests();
}

void TVEMOPlayerWindow::HandlePowerRequests() {
    const std::vector<int32_t>& requests = core_.Shutdown().Requests();
    bool close = false;
    while (powerRequestsSeen_ < requests.size()) {
        const int32_t flags = requests[powerRequestsSeen_++];
        close = close || (flags & VEMO_SHUTDOWN_CLOSE_APP) != 0;
        const int32_t kind = flags & VEMO_SHUTDOWN_KIND_MASK;
        const char* key = kind == VEMO_SHUTDOWN_HIBERNATE  ? "PowerHibernate"
                          : kind == VEMO_SHUTDOWN_POWEROFF ? "PowerPowerOff"
                          : kind == VEMO_SHUTDOWN_SLEEP    ? "PowerSleep"
                                                           : nullptr;
        if (!key)
            continue;
        QString notice = texts_.Get(key) + '\n';
        QString error;
        if (!power_)
            notice += texts_.Get("PowerNotAllowed");
        else if (power_->Carry(kind, error))
            notice += texts_.Get("PowerCarried");
        else
            notice += texts_.Get("PowerFailed").arg(error);
        WriteLog(notice.simplified());
        errors_ << "vemo-player: " << notice.simplified().toStdString() << '\n';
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
    if (close && !closing_) {
        closing_ = true;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

void TVEMOPlayerWindow::ShowNearestTask() {
    const TVEMOHostCore::TNearestTask& nearest = core_.NearestTask();
    if (!nearest.name) {
        nearestTaskLabel_->hide();
        nearestTaskLabel_->clear();
        return;
    }
    nearestTaskLabel_->setText(texts_.Get("lbNearestTask")
                                   .arg(QString::fromStdString(*nearest.name),
                                        TVEMOPlayerTexts::FormatTimeLeft(nearest.seconds)));
    nearestTaskLabel_->show();
}

void TVEMOPlayerWindow::ShowState() {
    TVEMOPlayer& player = core_.Player();
    const int32_t state = player.GetState();
    const TVEMOPlaylistItem* track = player.Current();
    QString title;
    if (track)
        title = QString::fromStdString(track->Title().empty() ? track->FileName().stem().string()
                                                              : track->Title());
    QString text;
    if (state == VEMO_PLAYER_STATE_PLAYING)
        text = texts_.Get("StatePlaying").arg(title);
    else if (state == VEMO_PLAYER_STATE_PAUSED)
        text = texts_.Get("StatePaused").arg(title);
    else
        text = texts_.Get("StateStopped");
    stateLabel_->setText(text);
    acPause_->setEnabled(state == VEMO_PLAYER_STATE_PLAYING);
    acStop_->setEnabled(state != VEMO_PLAYER_STATE_STOPPED);
    const QString caption = texts_.Get("Caption");
    setWindowTitle(state == VEMO_PLAYER_STATE_STOPPED || title.isEmpty()
                       ? caption
                       : title + QStringLiteral(" \u2014 ") + caption);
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
    const double at = player.PositionSeconds();
    position_->setRange(0, length > 0 ? static_cast<int>(std::lround(length)) : 0);
    position_->setValue(static_cast<int>(at));
    const QString shownAt = TVEMOPlayerTexts::FormatLength(at);
    positionLabel_->setText(
        (shownAt.isEmpty() ? QStringLiteral("0:00") : shownAt) +
        (length > 0 ? " / " + TVEMOPlayerTexts::FormatLength(length) : QString()));
}

void TVEMOPlayerWindow::ShowVolume() {
    const int percent = static_cast<int>(std::lround(core_.Player().Volume() * 100));
    const QSignalBlocker blocker(volume_);
    volume_->setValue(percent);
    volumeLabel_->setText(texts_.Get("lbVolume").arg(percent));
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
    const QSignalBlocker blocker(acRadioCapture_);
    acRadioCapture_->setChecked(on);
}

void TVEMOPlayerWindow::RefreshTabs() {
    for (TTab& tab : tabs_)
        tab.model->Refresh();
}

void TVEMOPlayerWindow::WriteLog(const QString& line) {
    const std::string moment = TBRXDateUtils::FormatIso(Now());
    log_->appendPlainText(QString::fromStdString(moment.substr(11, 8)) + "  " + line);
}

TVEMOPlayerWindow::TTab* TVEMOPlayerWindow::CurrentTab() {
    const int index = tabWidget_->currentIndex();
    return index >= 0 && index < static_cast<int>(tabs_.size()) ? &tabs_[index] : nullptr;
}

void TVEMOPlayerWindow::PlayTrack(TTab& tab, int row) {
    TVEMOPlaylist& playlist = tab.model->Playlist();
    TVEMOPlaylistItem* track = playlist.Item(row);
    if (!track)
        return;
    core_.Playlists().SetActive(&playlist);
    core_.Player().Select(track, -1);
}

void TVEMOPlayerWindow::Play() {
    TVEMOPlayer& player = core_.Player();
    if (player.GetState() == VEMO_PLAYER_STATE_PLAYING)
        return;
    if (player.GetState() == VEMO_PLAYER_STATE_PAUSED ||
        (player.Current() && !player.Current()->IsRemoved())) {
        player.DoResume();
        return;
    }
    TTab* tab = CurrentTab();
    if (!tab)
        return;
    const QModelIndexList selected = tab->view->selectionModel()->selectedRows();
    if (!selected.isEmpty())
        PlayTrack(*tab, selected.front().row());
    else
        player.PlayPlaylistFromCurrent(&tab->model->Playlist());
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

void TVEMOPlayerWindow::ChangeVolume(int percentDelta) {
    SetVolumePercent(std::clamp(volume_->value() + percentDelta, 0, 100));
}

void TVEMOPlayerWindow::SetVolumePercent(int percent) {
    core_.Player().DoSetVolume(static_cast<float>(percent) / 100);
    ShowVolume();
}

void TVEMOPlayerWindow::ToggleMute(bool muted) {
    TVEMOPlayer& player = core_.Player();
    if (muted) {
        volumeBeforeMute_ = player.Volume();
        player.DoSetVolume(0);
    } else if (player.Volume() == 0) {
        player.DoSetVolume(volumeBeforeMute_ > 0 ? volumeBeforeMute_ : 1);
    }
    ShowVolume();
}

void TVEMOPlayerWindow::OpenPlaylist() {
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
    try {
        ShowPlaylist(profile_.Open(source));
    } catch (const EBRXError& e) {
        QMessageBox::warning(
            this, texts_.Get("Caption"),
            texts_.Get("OpenFailed")
                .arg(QString::fromStdString(source.string()), QString::fromStdString(e.what())));
    }
}

void TVEMOPlayerWindow::RemoveTracks() {
    TTab* tab = CurrentTab();
    if (!tab)
        return;
    std::vector<int> rows;
    for (const QModelIndex& index : tab->view->selectionModel()->selectedRows())
        rows.push_back(index.row());
    if (rows.empty())
        return;
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows)
        tab->model->Playlist().Remove(row);
    tab->model->Refresh();
    SaveProfile();
}

void TVEMOPlayerWindow::SwitchLanguage(const QString& name) {
    try {
        core_.SetLanguage(name.toStdString());
        profile_.Settings().language = name.toStdString();
    } catch (const EBRXError& e) {
        QMessageBox::warning(
            this, texts_.Get("Caption"),
            texts_.Get("LanguageFailed").arg(name, QString::fromStdString(e.what())));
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

void TVEMOPlayerWindow::SaveProfile() {
    profile_.Settings().volume = core_.Player().Volume();
    profile_.Save();
}

void TVEMOPlayerWindow::closeEvent(QCloseEvent* event) {
    SaveProfile();
    if (powerNotice_)
        powerNotice_->close();
    event->accept();
    emit closed();
}
