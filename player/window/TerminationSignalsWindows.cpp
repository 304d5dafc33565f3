// A console's Ctrl+C, Ctrl+Break or closing ends the event loop.
#include "player/window/TerminationSignals.h"

#include <QCoreApplication>

#include <windows.h>

namespace {

BOOL WINAPI OnConsoleEvent(DWORD) {
    // Runs on a thread of its own: the quit is queued to the loop's thread.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
    return TRUE;
}

} // namespace

void QuitOnTermination(QCoreApplication&) {
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}
