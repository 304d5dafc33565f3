// Starting the platform's power command.
#include "player/window/PowerControl.h"

#include <QProcess>

// Looks up the platform's command for the kind and launches it without waiting. True means only
// that the program started, not that the request succeeded.
bool TVEMOSystemPowerControl::Carry(int32_t kind, QString& error) {
    const TVEMOPowerCommand command = PowerCommandFor(kind);
    if (command.program.isEmpty()) {
        error = QStringLiteral("no command for request kind %1").arg(kind);
        return false;
    }
    if (!QProcess::startDetached(command.program, command.arguments)) {
        error = QStringLiteral("cannot start %1").arg(command.program);
        return false;
    }
    return true;
}
