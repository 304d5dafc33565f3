// QuitOnTermination: the operating system's requests to end the player (a terminal's Ctrl+C,
// SIGTERM at log-out, a console closing) end the event loop instead of the process. One
// source file per platform.
#pragma once

class QCoreApplication;

// From then on such a request makes `application.exec()` return, as closing the window does,
// so that the plug-ins are finalized and the profile saved. Call once, on the thread that
// runs the event loop.
void QuitOnTermination(QCoreApplication& application);
