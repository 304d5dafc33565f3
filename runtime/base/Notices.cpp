// The runtime's notice sink.
#include "Notices.h"

#include "Exceptions.h"

#include <cstdio>
#include <mutex>

namespace {

// Passes each notice to the installed sink, or to standard error when there is none, with the lock
// guarding the sink's replacement and copying.
std::mutex g_sinkLock;
TBRXNoticeSink g_sink;

} // namespace

void BRXSetNoticeSink(TBRXNoticeSink sink) {
    std::lock_guard lock(g_sinkLock);
    g_sink = std::move(sink);
}

std::string BRXNoticeLine(const TBRXNotice& notice) {
    return "vemo: " + notice.text;
}

void BRXNotify(const TBRXNotice& notice) noexcept {
    try {
        TBRXNoticeSink sink;
        {
            std::lock_guard lock(g_sinkLock);
            // Called from a copy outside the lock, so a sink may itself call BRXSetNoticeSink
            // without deadlock.
            sink = g_sink;
        }
        if (sink) {
            sink(notice);
            return;
        }
        std::fprintf(stderr, "%s\n", BRXNoticeLine(notice).c_str());
    } catch (...) {
        ReportUnhandledException("notice sink");
    }
}
