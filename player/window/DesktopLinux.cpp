// The Linux desktop: the tray as Qt sees it, notifications over D-Bus.
#include "player/window/Desktop.h"
#include "player/window/FreedesktopNotifier.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QVariantMap>

#include <optional>

namespace {

// Offers a tray check and desktop notifications on Linux. Notify passes through TLinuxDesktop to a
// single notifier, made on first use and then kept. The notifier asks the session bus whether a
// notification service can answer, and sends the message only if so. A false answer goes back to
// the caller unchanged, with nothing sent when the service is not available.
class TLinuxDesktop : public TVEMODesktop {
public:
    bool HasTray() override { return QSystemTrayIcon::isSystemTrayAvailable(); }
    // The session bus is reached at the first notification, not at start-up.
    bool Notify(const QString& title, const QString& text) override {
        if (!notifier_)
            notifier_.emplace(QDBusConnection::sessionBus());
        return notifier_->Notify(title, text);
    }

private:
    std::optional<TVEMOFreedesktopNotifier> notifier_;
};

} // namespace

bool TVEMOFreedesktopNotifier::Available() const {
    if (!bus_.isConnected() || !bus_.interface())
        return false;
    const QString service = QString::fromLatin1(kService);
    if (bus_.interface()->isServiceRegistered(service).value())
        return true;
    // The service need not be running yet: the bus starts an activatable one when a message for it
    // arrives, so a name on this list is enough.
    const QDBusReply<QStringList> activatable = bus_.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames")));
    return activatable.isValid() && activatable.value().contains(service);
}

bool TVEMOFreedesktopNotifier::Notify(const QString& title, const QString& text) {
    if (!Available())
        return false;
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromLatin1(kService), QStringLiteral("/org/freedesktop/Notifications"),
        QString::fromLatin1(kService), QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the
    // service's own).
    message << QStringLiteral("vemo-player") << 0u << QString() << title << text << QStringList()
            << QVariantMap() << -1;
    // send queues the message and waits for no reply, so true means it was handed to the bus, not
    // that it was shown.
    return bus_.send(message);
}

std::unique_ptr<TVEMODesktop> MakeSystemDesktop() {
    return std::make_unique<TLinuxDesktop>();
}
