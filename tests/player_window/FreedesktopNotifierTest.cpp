// Desktop notifications over a private session bus of the test's own, with a notification
// service played by the test: the notifier finds it, and speaks its protocol.
#include "player/window/FreedesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

// Bus traffic is real input and output between processes: waiting for it is bounded
// generously, so a loaded machine only makes it slower.
constexpr int kBusWaitMs = 60000;

// The notification service's side: records each Notify call.
class TNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Notify fills these fields by position, so its initializer must follow this order, which
    // differs from the order of the call's arguments.
    struct TCall {
        QString app, icon, summary, body;
        uint replaces;
        QStringList actions;
        QVariantMap hints;
        int timeout;
    };
    std::vector<TCall> calls;

public slots:
    // The parameter types determine the D-Bus signature the slot is exported with, here
    // susssasa{sv}i. Changing one would keep a standard Notify call from reaching it.
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int timeout) {
        calls.push_back({app, icon, summary, body, replaces, actions, hints, timeout});
        // The call is stored first, so ids start at 1; the protocol does not allow 0 as an id.
        return static_cast<uint>(calls.size());
    }
};

class FreedesktopNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty())
            GTEST_SKIP() << "no dbus-daemon to run a private bus on";
        // Without forking, the daemon stays the process that bus_ started, so TearDown can end it.
        // It prints its address to standard output, where it is read below.
        bus_.start(daemon, {"--session", "--nofork", "--nosyslog", "--print-address=1"});
        ASSERT_TRUE(bus_.waitForStarted(kBusWaitMs));
        // Waits for a complete line, since the address may arrive in pieces. The loop also ends on
        // a timeout or when the daemon exits.
        while (!bus_.canReadLine() && bus_.waitForReadyRead(kBusWaitMs)) {
        }
        address_ = QString::fromUtf8(bus_.readLine()).trimmed();
        ASSERT_FALSE(address_.isEmpty());
    }
    void TearDown() override {
        QDBusConnection::disconnectFromBus("service");
        QDBusConnection::disconnectFromBus("player");
        // TearDown also runs after SetUp has skipped the test, and then there is no process to
        // stop.
        if (bus_.state() != QProcess::NotRunning) {
            bus_.terminate();
            bus_.waitForFinished(kBusWaitMs);
        }
    }
    // Different names give separate connections, so the player and the service meet as two clients
    // of the bus.
    QDBusConnection Connect(const QString& name) {
        return QDBusConnection::connectToBus(address_, name);
    }

    QProcess bus_;
    QString address_;
};

TEST_F(FreedesktopNotifierTest, SendsNotifyToTheServiceOnlyWhereTheBusHasOne) {
    TVEMOFreedesktopNotifier notifier(Connect("player"));
    // Checked before the service exists, so the same notifier must notice it when it appears
    // later.
    EXPECT_FALSE(notifier.Available());
    EXPECT_FALSE(notifier.Notify("VEMO Player", "no one listens"));

    QDBusConnection service = Connect("service");
    ASSERT_TRUE(service.isConnected());
    TNotificationService notifications;
    ASSERT_TRUE(service.registerObject("/org/freedesktop/Notifications", &notifications,
                                       QDBusConnection::ExportAllSlots));
    // The name is claimed after the object is exported, so whoever sees the service can already
    // call it.
    ASSERT_TRUE(service.registerService("org.freedesktop.Notifications"));

    EXPECT_TRUE(notifier.Available());
    ASSERT_TRUE(notifier.Notify("VEMO Player", "The task “Alarm” did not run."));
    // The slot is run by this thread's event loop, so the wait has to process events rather than
    // just sleep.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notifications.calls.empty(); }, kBusWaitMs));
    ASSERT_EQ(notifications.calls.size(), 1u);
    const TNotificationService::TCall& call = notifications.calls.front();
    EXPECT_EQ(call.app.toStdString(), "vemo-player");
    EXPECT_EQ(call.summary.toStdString(), "VEMO Player");
    EXPECT_EQ(call.body.toStdString(), "The task “Alarm” did not run.");
    // In the protocol, replacing 0 means a new notification, and a timeout of -1 leaves the
    // duration to the service.
    EXPECT_EQ(call.replaces, 0u);
    EXPECT_EQ(call.timeout, -1);
}

TEST(FreedesktopNotifier, NoBusMeansNoService) {
    // Connecting to a bus that is not there gives an unconnected object rather than an exception,
    // and the notifier has to cope with it.
    TVEMOFreedesktopNotifier notifier(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "none"));
    EXPECT_FALSE(notifier.Available());
    EXPECT_FALSE(notifier.Notify("VEMO Player", "text"));
    QDBusConnection::disconnectFromBus("none");
}

} // namespace

#include "FreedesktopNotifierTest.moc"
