// The power commands of systemd-based systems.
#include "player/window/PowerControl.h"

#include "host/api/apiCore.h"

#include <QFileInfo>
#include <QStringList>

namespace {

const QStringList kSystemFolders = {QStringLiteral("/usr/bin"), QStringLiteral("/bin"),
                                    QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")};

// systemctl from the system's own folders: a program of that name earlier in PATH must never
// receive the request. Without one, the first folder's, which then fails to start.
QString Systemctl() {
    for (const QString& folder : kSystemFolders) {
        const QString program = folder + QStringLiteral("/systemctl");
        if (QFileInfo(program).isExecutable())
            return program;
    }
    return kSystemFolders.front() + QStringLiteral("/systemctl");
}

} // namespace

TVEMOPowerCommand PowerCommandFor(int32_t kind) {
    switch (kind) {
    case VEMO_SHUTDOWN_HIBERNATE:
        return {Systemctl(), {QStringLiteral("hibernate")}};
    case VEMO_SHUTDOWN_POWEROFF:
        return {Systemctl(), {QStringLiteral("poweroff")}};
    case VEMO_SHUTDOWN_SLEEP:
        return {Systemctl(), {QStringLiteral("suspend")}};
    default:
        return {};
    }
}
