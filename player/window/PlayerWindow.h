// TVEMOPlayerWindow: the stand-in player's main window: playlists as tabs, the transport,
// the volume, the plug-ins' commands and what the plug-ins report.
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
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QMessageBox;
class QPlainTextEdit;
class QSlider;
class QTabWidget;
class QTableView;
class QDockWidget;
class QToolBar;
class TVEMOHostCore;
class TVEMOPlayerProfile;
class TVEMOPlaylist;
class TVEMOPlaylistModel;
class TVEMOPowerControl;
struct IVEMOMessageHook;

// The window follows the host through a host hook on the message dispatcher, added for the
// window's life: the player's state, track starts, volume and radio-capture changes, the
// language, the plug-ins' command claims and the nearest-task report. A timer on the
// runtime's clock (so a virtual clock drives it in tests) moves the position bar, runs the
// tasks plug-ins posted from other threads and handles the plug-ins' power requests.
//
// Power requests: every request shows a notice; with a power control the request is carried
// out, without one nothing is powered off. A request with the close flag closes the window
// once the plug-in's call has returned.
//
// The user's acts use the host-side operations of the player (TVEMOPlayer::Select, DoPause,
// ...), as a real player's own controls would. Controls and actions carry object names
// ("acPlay", "slVolume", "lbNearestTask", ...) by which tests find them.
class TVEMOPlayerWindow : public QMainWindow {
    Q_OBJECT
public:
    struct TPlugin {
        QString name;
        TComPtr<IVEMOExternalSettingsDialog> settings; // null: it has no settings dialog
    };

    // The core and the profile outlive the window; `power` may be null and otherwise
    // outlives it too. The tabs are the profile's kept playlists; `languageFolder` holds
    // the language files the language menu offers. Errors go to `errors`.
    TVEMOPlayerWindow(TVEMOHostCore& core, TVEMOPlayerProfile& profile,
                      const std::filesystem::path& languageFolder, TVEMOPowerControl* power,
                      std::ostream& errors, QWidget* parent = nullptr);
    ~TVEMOPlayerWindow() override;

    // The loaded plug-ins, for the settings entries and the about box; call with none before
    // the plug-ins are unloaded, since the entries hold references into them.
    void SetPlugins(std::vector<TPlugin> plugins);
    // Reads again which host commands plug-ins claim (the scheduler entry).
    void RefreshCommands();
    // Puts the playlist's tab in front, adding one for a playlist kept since.
    void ShowPlaylist(TVEMOPlaylist* playlist);

    const TVEMOPlayerTexts& Texts() const { return texts_; }

signals:
    // The user or a plug-in closed the window; the profile is saved by then.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct TTab {
        TVEMOPlaylistModel* model; // owned by the view
        QTableView* view;          // owned by the tab widget
    };

    QAction* MakeAction(const char* name, const QIcon& icon, QList<QKeySequence> keys);
    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    void BuildCentral();
    void BuildStatusBar();
    void BuildLanguageMenu();
    void BuildPluginMenu();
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
    void WriteLog(const QString& line);

    TTab* CurrentTab();
    void PlayTrack(TTab& tab, int row);
    void Play();
    void PlayPause();
    void Stop();
    void ChangeVolume(int percentDelta);
    void SetVolumePercent(int percent);
    void ToggleMute(bool muted);
    void OpenPlaylist();
    void OpenFolder();
    void OpenSource(const std::filesystem::path& source);
    void RemoveTracks();
    void SwitchLanguage(const QString& name);
    void ShowAbout();
    void SaveProfile();

    TVEMOHostCore& core_;
    TVEMOPlayerProfile& profile_;
    const std::filesystem::path languageFolder_;
    TVEMOPowerControl* power_;
    std::ostream& errors_;
    TVEMOPlayerTexts texts_;
    TComPtr<IVEMOMessageHook> hook_;
    uint32_t nearestTaskMessage_ = 0;
    std::vector<TPlugin> plugins_;
    std::vector<TTab> tabs_;
    size_t powerRequestsSeen_ = 0;
    float volumeBeforeMute_ = 1;
    bool closing_ = false;

    QMenu* fileMenu_ = nullptr;
    QMenu* playbackMenu_ = nullptr;
    QMenu* toolsMenu_ = nullptr;
    QMenu* pluginSettingsMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* languageMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QActionGroup* languageGroup_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QTabWidget* tabWidget_ = nullptr;
    QSlider* position_ = nullptr;
    QLabel* positionLabel_ = nullptr;
    QSlider* volume_ = nullptr;
    QLabel* volumeLabel_ = nullptr;
    QLabel* stateLabel_ = nullptr;
    QLabel* nearestTaskLabel_ = nullptr;
    QLabel* radioLabel_ = nullptr;
    QDockWidget* logDock_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QPointer<QMessageBox> powerNotice_;

    QAction* acOpenPlaylist_ = nullptr;
    QAction* acOpenFolder_ = nullptr;
    QAction* acRemoveTracks_ = nullptr;
    QAction* acQuit_ = nullptr;
    QAction* acPlay_ = nullptr;
    QAction* acPause_ = nullptr;
    QAction* acPlayPause_ = nullptr;
    QAction* acStop_ = nullptr;
    QAction* acPrevious_ = nullptr;
    QAction* acNext_ = nullptr;
    QAction* acStopAfterTrack_ = nullptr;
    QAction* acVolumeUp_ = nullptr;
    QAction* acVolumeDown_ = nullptr;
    QAction* acMute_ = nullptr;
    QAction* acScheduler_ = nullptr;
    QAction* acRadioCapture_ = nullptr;
    QAction* acEventLog_ = nullptr;
    QAction* acAbout_ = nullptr;

    // Declared last: it stops before the widgets it updates go.
    TBRXTimer timer_;
};
