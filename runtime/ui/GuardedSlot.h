// Slots of the plug-in's dialogs: an exception is reported, never let into the Qt event loop.
#pragma once

#include "runtime/base/Exceptions.h"

#include <utility>

// Wraps `handler` (called without arguments) for QObject::connect.
template <class F> auto BRXGuarded(F handler) {
    return [handler = std::move(handler)]() {
        try {
            handler();
        } catch (...) {
            ReportUnhandledException("a dialog's event handler");
        }
    };
}
