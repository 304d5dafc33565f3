// TVEMOFreedesktopNotifier: desktop notifications through the freedesktop notification
// service ("org.freedesktop.Notifications") over D-Bus.
#pragma once

#include <QDBusConnection>
#include <QString>

class TVEMOFreedesktopNotifier {
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";

    explicit TVEMOFreedesktopNotifier(QDBusConnection bus) : bus_(std::move(bus)) {}

    // Whether the bus has the service, running or startable on demand.
    bool Available() const;
    // Sends the notification without waiting for the service's answer; false when the
    // service is not available or the message could not be sent.
    bool Notify(const QString& title, const QString& text);

private:
    QDBusConnection bus_;
};
