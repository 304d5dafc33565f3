// The power commands of systemd-based systems.
#include "player/window/PowerControl.h"

#include "host/api/apiCore.h"

TVEMOPowerCommand PowerCommandFor(int32_t kind) {
    switch (kind) {
    case VEMO_SHUTDOWN_HIBERNATE:
        return {QStringLiteral("systemctl"), {QStringLiteral("hibernate")}};
    case VEMO_SHUTDOWN_POWEROFF:
        return {QStringLiteral("systemctl"), {QStringLiteral("poweroff")}};
    case VEMO_SHUTDOWN_SLEEP:
        return {QStringLiteral("systemctl"), {QStringLiteral("suspend")}};
    default:
        return {};
    }
}
