// The runtime's exception classes; every failure a caller must see is one of these.
#pragma once

#include "RuntimeApi.h"

#include <stdexcept>
#include <string>

// Base of every exception raised by the runtime, the core and the plug-in.
class VEMO_RUNTIME_API EBRXError : public std::runtime_error {
public:
    explicit EBRXError(const std::string& message) : std::runtime_error(message) {}
};

// An operation that is not allowed on this object (for example assigning across classes).
class VEMO_RUNTIME_API EInvalidOperation : public EBRXError {
public:
    using EBRXError::EBRXError;
};

// An argument outside the range an operation accepts.
class VEMO_RUNTIME_API EInvalidArgument : public EBRXError {
public:
    using EBRXError::EBRXError;
};

// A file that could not be read or written; the message names the file and the reason.
class VEMO_RUNTIME_API EBRXFileError : public EBRXError {
public:
    using EBRXError::EBRXError;
};

// Reports an exception that must not travel further (timer handlers, host entry points) with
// one line on standard error. `where` names the entry point.
VEMO_RUNTIME_API void ReportUnhandledException(const char* where) noexcept;

// Runs `step`, reporting whatever it raises as ReportUnhandledException does; for sequences
// whose every step must run although an earlier one failed.
template <class F> void RunGuarded(const char* where, F&& step) noexcept {
    try {
        step();
    } catch (...) {
        ReportUnhandledException(where);
    }
}
