// TVEMODesktop: what the desktop around the window offers it: a system tray, and a service
// that shows notifications. One source file per platform for the system's own.
#pragma once

#include <QString>

#include <memory>

class TVEMODesktop {
public:
    virtual ~TVEMODesktop() = default;
    // Whether the desktop shows tray icons now.
    virtual bool HasTray() = 0;
    // Hands a notification to the desktop's notification service; false when the desktop
    // offers none, so the window shows it itself.
    virtual bool Notify(const QString& title, const QString& text) = 0;
};

// The desktop the player runs on: the tray as Qt sees it; on Linux the freedesktop
// notification service on the session bus, elsewhere none.
std::unique_ptr<TVEMODesktop> MakeSystemDesktop();
