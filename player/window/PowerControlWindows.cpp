// The power commands of Windows.
#include "player/window/PowerControl.h"

#include "host/api/apiCore.h"

// Maps a request kind to a Windows program and its separate arguments; powering off uses a delay
// of 0 seconds. Any other kind yields an empty program, which Carry turns into an error.
TVEMOPowerCommand PowerCommandFor(int32_t kind) {
    switch (kind) {
    case VEMO_SHUTDOWN_HIBERNATE:
        return {QStringLiteral("shutdown.exe"), {QStringLiteral("/h")}};
    case VEMO_SHUTDOWN_POWEROFF:
        return {QStringLiteral("shutdown.exe"),
                {QStringLiteral("/s"), QStringLiteral("/t"), QStringLiteral("0")}};
    case VEMO_SHUTDOWN_SLEEP:
        return {QStringLiteral("rundll32.exe"),
                {QStringLiteral("powrprof.dll,SetSuspendState"), QStringLiteral("0,1,0")}};
    default:
        return {};
    }
}
