// The Windows desktop: the tray as Qt sees it; notifications are the window's own.
#include "player/window/Desktop.h"

#include <QSystemTrayIcon>

namespace {

class TWindowsDesktop : public TVEMODesktop {
public:
    bool HasTray() override { return QSystemTrayIcon::isSystemTrayAvailable(); }
    bool Notify(const QString&, const QString&) override { return false; }
};

} // namespace

std::unique_ptr<TVEMODesktop> MakeSystemDesktop() {
    return std::make_unique<TWindowsDesktop>();
}
