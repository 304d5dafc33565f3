// Reporting of exceptions that stop at an entry point.
#include "Exceptions.h"

#include <cstdio>
#include <exception>

void ReportUnhandledException(const char* where) noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vemo: %s: %s\n", where, e.what());
    } catch (...) {
        std::fprintf(stderr, "vemo: %s: unknown error\n", where);
    }
}
