// TVEMOPlayerWindow: the stand-in player's main window: playlists as tabs, the transport,
// the volume, the plug-ins' commands, what the plug-ins report, the notices a user must see
// and the tray.
#pragma once

#include "player/window/PlayerTexts.h"

#include "host/api/ComPtr.h"
#include "host/api/apiPlugin.h"
#include "runtime/base/Timer.h"

#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QDockWidget;
class QMenu;
class QMessageBox;
class QSlider;
class QSystemTrayIcon;
class QItemSelectionModel;
class QTableView;
class QToolBar;
class QLabel;
class TVEMODesktop;
class TVEMOElidedLabel;
class TVEMOEventLog;
class TVEMOHostCore;
class TVEMOPlayerProfile;
class TVEMOPlaylist;
class TVEMOPlaylistModel;
class TVEMOPlaylistTabs;
class TVEMOPowerControl;
struct IVEMOMessageHook;
struct TBRXNotice;

// The window follows the host through a host hook on the message dispatcher, added for the
// window's life: the player's state, track starts, volume and radio-capture changes, the
// language, the plug-ins' command claims and the nearest-task report. A timer on the
// runtime's clock (so a virtual clock drives it in tests) moves the position bar, runs the
// tasks plug-ins posted from other threads, handles the plug-ins' power requests and ends
// the volume runs of the event log.
//
// Notices: the window takes over the runtime's notice sink for its life. Each notice shows in
// the status bar (for kNoticeShownMs) and in the event log, and goes to `errors`; an urgent
// one also goes to the desktop's notification service, or, without one, to a non-modal
// message ("mbNotice").
//
// Power requests: every request shows a notice; with a power control the request is carried
// out, without one nothing is powered off. A request with the close flag ends the player
// once the plug-in's call has returned.
//
// The tray: where the desktop shows one, a tray icon ("trayIcon", menu "pmTray") whose tool
// tip tells the nearest task. While a plug-in reports a nearest task (the scheduler does so
// while any task is enabled), closing the window hides it to the tray, saying so the first
// time; Quit ends the player. Without a tray, or without a task, closing ends it.
//
// The user's acts use the host-side operations of the player (TVEMOPlayer::Select, DoPause,
// ...), as a real player's own controls would. Controls and actions carry object names
// ("acPlay", "slVolume", "lbNearestTask", ...) by which tests find them.
class TVEMOPlayerWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int64_t kNoticeShownMs = 60000;
    static constexpr int kSeekStepSeconds = 10;

    struct TPlugin {
        QString name;
        TComPtr<IVEMOExternalSettingsDialog> settings; // null: it has no settings dialog
    };

    // The core and the profile outlive the window; `power` and `desktop` may be null and
    // otherwise outlive it too (no desktop: no tray and no notification service). The tabs
    // are the profile's kept playlists, and the window takes the size, place and layout
    // kept there, or a default size that fits the screen; the track that was playing is
    // selected again, paused where it was. `languageFolder` holds the language files the
    // language menu offers. Errors go to `errors`.
    TVEMOPlayerWindow(TVEMOHostCore& core, TVEMOPlayerProfile& profile,
                      const std::filesystem::path& languageFolder, TVEMOPowerControl* power,
                      TVEMODesktop* desktop, std::ostream& errors, QWidget* parent = nullptr);
    ~TVEMOPlayerWindow() override;

    // The loaded plug-ins, for the settings entries and the about box; call with none before
    // the plug-ins are unloaded, since the entries hold references into them.
    void SetPlugins(std::vector<TPlugin> plugins);
    // Reads again which host commands plug-ins claim (the scheduler entry).
    void RefreshCommands();
    // Puts the playlist's tab in front, adding one for a playlist kept since.
    void ShowPlaylist(TVEMOPlaylist* playlist);
    // Opens an M3U file or a folder as a kept playlist and shows it; a source that does not
    // open is told as a notice.
    void OpenSource(const std::filesystem::path& source);
    // Adds dropped files to the shown playlist (a new one when there is none): tracks as they
    // are, folders with their tracks; M3U files open as playlists.
    void AddDropped(const std::vector<std::filesystem::path>& paths);
    // Shows a notice as the runtime's sink does.
    void ShowNotice(const TBRXNotice& notice);
    // Ends the player, as its Quit entry does.
    void Quit();
    // Saves the window's layout, the playing track and the volume in the profile.
    void SaveProfile();

    const TVEMOPlayerTexts& Texts() const { return texts_; }

    // The size the window takes without a kept one, on a screen with `available` room.
    static QSize DefaultSize(const QSize& available);

signals:
    // The player ends (the user quit, or a plug-in asked to close it); the profile is saved
    // by then.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // A playlist's tab. Its model is made when the tab is first shown, so that thousands of
    // playlists cost no table each; the one track table shows the current tab's model.
    struct TTab {
        TVEMOPlaylist* playlist;
        TVEMOPlaylistModel* model = nullptr;      // owned by the window
        QItemSelectionModel* selection = nullptr; // owned by the model
        int scroll = 0;                           // the table's scroll position
    };

    QAction* MakeAction(const char* name, const QIcon& icon, QList<QKeySequence> keys);
    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    void BuildCentral();
    void BuildStatusBar();
    void BuildLanguageMenu();
    void BuildPluginMenu();
    void BuildTray();
    void SetTabOrder();
    void RestoreLayout();
    void RestorePlaying();
    void Retranslate();

    void OnHostMessage(uint32_t message, int32_t param1);
    void OnTimer();
    void HandlePowerRequests();
    void ShowNearestTask();
    void ShowState();
    void ShowPosition();
    void ShowVolume();
    void ShowRadioCapture();
    void RefreshTabs();
    void LogTrackStarted();
    void LogState(int32_t state);
    // The status bar and the event log; `urgent` also the desktop's notification service
    // or the message box, `box` the message box.
    void Tell(const QString& text, bool urgent, bool box);
    void ShowNoticeBox(const QString& text);

    int AddTab(TVEMOPlaylist* playlist);
    void ShowTab(int index);
    TTab* CurrentTab();
    void ClosePlaylist(int index);
    void PlayTrack(TTab& tab, int row);
    void Play();
    void PlayPause();
    void Stop();
    void SeekTo(double seconds);
    void SeekBy(double seconds);
    void ChangeVolume(int percentDelta);
    void SetVolumePercent(int percent);
    void ToggleMute(bool muted);
    void OpenPlaylist();
    void OpenFolder();
    void RemoveTracks();
    void SwitchLanguage(const QString& name);
    void ShowAbout();
    void ShowWindow();

    TVEMOHostCore& core_;
    TVEMOPlayerProfile& profile_;
    const std::filesystem::path languageFolder_;
    TVEMOPowerControl* power_;
    TVEMODesktop* desktop_;
    std::ostream& errors_;
    TVEMOPlayerTexts texts_;
    TComPtr<IVEMOMessageHook> hook_;
    uint32_t nearestTaskMessage_ = 0;
    std::vector<TPlugin> plugins_;
    std::vector<TTab> tabs_;
    int shownTab_ = -1;
    size_t powerRequestsSeen_ = 0;
    float volumeBeforeMute_ = 1;
    float loggedVolume_ = 0;      // as the event log last saw it
    bool volumeByWindow_ = false; // the window's own controls are changing the volume
    int32_t shownState_ = 0;
    bool resumePending_ = false;
    std::optional<std::string> loggedTask_; // the nearest task's name the log last told
    bool quitting_ = false;
    bool toldHidden_ = false;
    int64_t noticeShownAt_ = 0;

    QMenu* fileMenu_ = nullptr;
    QMenu* playbackMenu_ = nullptr;
    QMenu* toolsMenu_ = nullptr;
    QMenu* pluginSettingsMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* languageMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    QActionGroup* languageGroup_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    TVEMOPlaylistTabs* tabBar_ = nullptr;
    QTableView* view_ = nullptr;
    QSlider* position_ = nullptr;
    QLabel* positionLabel_ = nullptr;
    QSlider* volume_ = nullptr;
    QLabel* volumeLabel_ = nullptr;
    TVEMOElidedLabel* stateLabel_ = nullptr;
    TVEMOElidedLabel* noticeLabel_ = nullptr;
    TVEMOElidedLabel* nearestTaskLabel_ = nullptr;
    QLabel* radioLabel_ = nullptr;
    QDockWidget* logDock_ = nullptr;
    TVEMOEventLog* log_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QPointer<QMessageBox> powerNotice_;
    QPointer<QMessageBox> noticeBox_;

    QAction* acOpenPlaylist_ = nullptr;
    QAction* acOpenFolder_ = nullptr;
    QAction* acClosePlaylist_ = nullptr;
    QAction* acRemoveTracks_ = nullptr;
    QAction* acQuit_ = nullptr;
    QAction* acPlay_ = nullptr;
    QAction* acPause_ = nullptr;
    QAction* acPlayPause_ = nullptr;
    QAction* acStop_ = nullptr;
    QAction* acPrevious_ = nullptr;
    QAction* acNext_ = nullptr;
    QAction* acSeekBack_ = nullptr;
    QAction* acSeekForward_ = nullptr;
    QAction* acStopAfterTrack_ = nullptr;
    QAction* acVolumeUp_ = nullptr;
    QAction* acVolumeDown_ = nullptr;
    QAction* acMute_ = nullptr;
    QAction* acScheduler_ = nullptr;
    QAction* acRadioCapture_ = nullptr;
    QAction* acEventLog_ = nullptr;
    QAction* acAbout_ = nullptr;
    QAction* acShowWindow_ = nullptr;

    // Declared last: it stops before the widgets it updates go.
    TBRXTimer timer_;
};
