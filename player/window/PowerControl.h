// TVEMOPowerControl: carrying out a plug-in's request to power the computer down, behind one
// small interface with one source file per platform for the commands.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The operating system's command for a kind of request: a program and a fixed argument
// list, started without a shell.
struct TVEMOPowerCommand {
    QString program;
    QStringList arguments;
};

// The platform's command for VEMO_SHUTDOWN_HIBERNATE, _POWEROFF or _SLEEP; an empty program
// for any other kind (VEMO_SHUTDOWN_NONE included).
TVEMOPowerCommand PowerCommandFor(int32_t kind);

class TVEMOPowerControl {
public:
    virtual ~TVEMOPowerControl() = default;
    // Starts the request of `kind`; false with `error` set when it could not be started
    // (also for a kind without a command).
    virtual bool Carry(int32_t kind, QString& error) = 0;
};

// Starts PowerCommandFor(kind) detached from the player.
class TVEMOSystemPowerControl : public TVEMOPowerControl {
public:
    bool Carry(int32_t kind, QString& error) override;
};
