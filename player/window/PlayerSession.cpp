// The windowed player's session and its run on the real clock.
#include "player/window/PlayerSession.h"

#include "player/HostCore.h"
#include "player/HostNotices.h"
#include "player/PluginLoader.h"
#include "player/window/Desktop.h"
#include "player/window/PlayerProfile.h"
#include "player/window/PlayerWindow.h"
#include "player/window/PowerControl.h"
#include "player/window/TerminationSignals.h"

#include "runtime/base/Exceptions.h"
#include "runtime/base/Notices.h"
#include "runtime/base/VirtualClock.h"
#include "runtime/ui/QtTimerBackend.h"

#include <QApplication>
#include <QStandardPaths>

#include <cstdlib>
#include <iostream>

namespace fs = std::filesystem;

// Builds the windowed player around one core and runs it on Qt's event loop. The constructor goes
// from the core to the profile, the window, the sources to open and last the plug-ins, each step
// using what came before; the destructor takes this apart in an order of its own, saving the
// profile on the way. RunPlayerWindow sets up the application and the timer backend, keeps the
// session alive while the loop runs and turns an exception into exit status 2.
TVEMOPlayerSession::TVEMOPlayerSession(const TVEMOWindowOptions& options,
                                       std::unique_ptr<TVEMOPowerControl> power,
                                       std::unique_ptr<TVEMODesktop> desktop, std::ostream& errors)
    : errors_(errors), power_(std::move(power)), desktop_(std::move(desktop)) {
    core_ = std::make_unique<TVEMOHostCore>(TVEMOHostCore::TOptions{
        options.profile, options.languageFolder,
        options.language.value_or(TVEMOLocalizationService::kDefaultLanguage)});
    profile_ = std::make_unique<TVEMOPlayerProfile>(*core_, errors_);
    profile_->Load();
    TVEMOPlayerProfile::TSettings& settings = profile_->Settings();
    // A language given in the options goes before the one stored in the profile. If the stored one
    // cannot be set, that is reported and the start goes on.
    if (!options.language && !settings.language.empty()) {
        try {
            core_->Localization().SetLanguage(settings.language);
        } catch (const EBRXError& e) {
            errors_ << "vemo-player: the language chosen last time does not read: " << e.what()
                    << '\n';
        }
    }
    core_->Player().DoSetVolume(settings.volume);

    window_ = std::make_unique<TVEMOPlayerWindow>(*core_, *profile_, options.languageFolder,
                                                  power_.get(), desktop_.get(), errors_);
    core_->SetMainWindow(static_cast<QWidget*>(window_.get()));
    std::error_code error;
    for (const fs::path& source : options.open) {
        if (fs::exists(source, error))
            window_->OpenSource(source);
        else
            window_->ShowNotice({VEMOHostNoticeKeys::PlaylistSourceMissing,
                                 {source.string()},
                                 "the playlist or folder " + source.string() + " does not exist"});
    }
    loader_ = std::make_unique<TVEMOPluginLoader>(*core_, errors_);
    if (fs::is_directory(options.pluginFolder, error))
        loader_->LoadFolder(options.pluginFolder);
    else
        window_->ShowNotice({VEMOHostNoticeKeys::PluginFolderMissing,
                             {options.pluginFolder.string()},
                             "the plug-in folder " + options.pluginFolder.string() +
                                 " does not exist; no plug-in is loaded",
                             true});
    std::vector<TVEMOPlayerWindow::TPlugin> plugins;
    const std::vector<std::string> names = loader_->Names();
    // The same position is used for the name and the plug-in, so Names() and Plugin() have to
    // count alike.
    for (size_t i = 0; i < names.size(); ++i) {
        TVEMOPlayerWindow::TPlugin plugin{QString::fromStdString(names[i]), {}};
        plugin.settings.QueryFrom(loader_->Plugin(i));
        plugins.push_back(std::move(plugin));
    }
    window_->SetPlugins(std::move(plugins));
    window_->RefreshCommands();
}

TVEMOPlayerSession::~TVEMOPlayerSession() {
    // The window lets go of the plug-ins' settings objects before the plug-ins are unloaded;
    // afterwards those would refer to code that is gone. The profile is saved while window, core
    // and profile still exist.
    window_->SetPlugins({});
    loader_->UnloadAll();
    window_->SaveProfile();
    // The core's pointer is cleared before the window is deleted, so it never points to a dead
    // widget. The window goes before the other members because it was given references to the core
    // and the profile, and plain pointers to the power control and the desktop.
    core_->SetMainWindow(nullptr);
    window_.reset();
}

fs::path DefaultProfileFolder() {
    // Qt reads $XDG_CONFIG_HOME and falls back to ~/.config.
    return fs::path(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                        .toStdString()) /
           "vemo-player";
}

int RunPlayerWindow(int argc, char* argv[], const TVEMOWindowOptions& options) {
#if defined(__linux__)
    // Checked before QApplication is made, because Qt ends the process itself when it finds no
    // display to connect to. QT_QPA_PLATFORM counts as well, since it can choose a platform that
    // needs no display, such as "offscreen".
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("QT_QPA_PLATFORM")) {
        std::cerr << "vemo-player: no display to open the window on (DISPLAY is not set); "
                     "run it in a desktop session, or headless with --headless --script FILE\n";
        return 2;
    }
#endif
    QApplication application(argc, argv);
    QApplication::setApplicationName("vemo-player");
    // The player ends when its window says so (closing may only hide it to the tray).
    QApplication::setQuitOnLastWindowClosed(false);
    QuitOnTermination(application);
    SetTimerBackend(std::make_unique<TBRXQtTimerBackend>());
    int status = 0;
    try {
        // The session lives inside the try block, so it is destroyed, and the profile saved, while
        // the application and the Qt timer backend still exist.
        TVEMOPlayerSession session(
            options, options.allowPower ? std::make_unique<TVEMOSystemPowerControl>() : nullptr,
            MakeSystemDesktop(), std::cerr);
        // Queued, so that quit runs from the event loop after the code that emitted the signal has
        // returned.
        QObject::connect(&session.Window(), &TVEMOPlayerWindow::closed, &application,
                         &QCoreApplication::quit, Qt::QueuedConnection);
        session.Window().show();
        status = application.exec();
    } catch (const std::exception& e) {
        std::cerr << "vemo-player: " << e.what() << '\n';
        status = 2;
    }
    // Off the Qt clock before Qt goes; the stopped QTimers are deleted by the loop.
    SetTimerBackend(std::make_unique<TBRXVirtualClock>(TimerBackend().UtcNowMs()));
    // The event loop has ended, so deferred deletions have to be carried out by hand while the
    // application object is still there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
