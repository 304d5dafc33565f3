// SIGINT, SIGTERM and SIGHUP end the event loop: the handler writes a byte to a socket that
// the loop watches, the only thing a signal handler may safely do.
#include "player/window/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int wakeUp[2] = {-1, -1}; // [0] written by the handler, [1] read by the loop

extern "C" void OnTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(wakeUp[0], &byte, 1);
}

} // namespace

void QuitOnTermination(QCoreApplication& application) {
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, wakeUp) != 0) {
        std::perror("vemo-player: cannot watch for termination signals");
        return;
    }
    auto* notifier = new QSocketNotifier(wakeUp[1], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [&application] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(wakeUp[1], &byte, 1);
        application.quit();
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}
