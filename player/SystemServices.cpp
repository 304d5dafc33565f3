// Shutdown, file formats and the synchronizer.
#include "SystemServices.h"

#include "PlaylistFiles.h"

#include "runtime/base/Exceptions.h"

#include <cstdio>
#include <filesystem>

// Checks the arguments of each service call before acting on them. A shutdown request is logged
// even when its flags are then refused, and only an accepted one is kept in requests_. Questions
// about file formats are answered from the fixed mask lists. A task runs at once on the main
// thread, while one from another thread goes into pending_, which lock_ guards until RunPending or
// DropPending empties it.
HRESULT VEMO_STDCALL TVEMOShutdownService::Request(int32_t flags) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(flags));
    log_.Write(std::string("request Shutdown.Request ") + hex);
    if ((flags & ~(VEMO_SHUTDOWN_KIND_MASK | VEMO_SHUTDOWN_CLOSE_APP)) != 0 ||
        (flags & VEMO_SHUTDOWN_KIND_MASK) > VEMO_SHUTDOWN_SLEEP)
        return VEMO_E_INVALIDARG;
    requests_.push_back(flags);
    return VEMO_S_OK;
}

const char* TVEMOFileFormats::MasksOf(int32_t kind) {
    switch (kind) {
    case VEMO_FILEFORMATS_AUDIO:
        return kAudioMasks;
    case VEMO_FILEFORMATS_PLAYLISTS:
        return kPlaylistMasks;
    default:
        return nullptr;
    }
}

HRESULT VEMO_STDCALL TVEMOFileFormats::GetFormats(int32_t kind, IVEMOString** masks) {
    if (!masks)
        return VEMO_E_INVALIDARG;
    *masks = nullptr;
    const char* found = MasksOf(kind);
    if (!found)
        return VEMO_E_INVALIDARG;
    *masks = MakeHostString(std::string_view(found)).Detach();
    return VEMO_S_OK;
}

HRESULT VEMO_STDCALL TVEMOFileFormats::IsSupported(IVEMOString* fileName, int32_t kind) {
    const char* masks = MasksOf(kind);
    if (!fileName || !masks)
        return VEMO_E_INVALIDARG;
    const std::filesystem::path path(HostStringToUtf8(fileName));
    return MatchesMasks(path.filename().string(), masks) ? VEMO_S_OK : VEMO_E_FAIL;
}

HRESULT VEMO_STDCALL TVEMOSynchronizer::ExecuteInMainThread(IVEMOTask* task) {
    if (!task)
        return VEMO_E_INVALIDARG;
    if (std::this_thread::get_id() != mainThread_) {
        std::lock_guard lock(lock_);
        pending_.emplace_back(task);
        return VEMO_S_OK;
    }
    // Holds a reference through the run, so the task stays alive even if it is released elsewhere
    // meanwhile. An exception is reported here and does not reach the caller.
    const TComPtr<IVEMOTask> held(task);
    try {
        held->Execute();
    } catch (...) {
        ReportUnhandledException("a main-thread task");
    }
    return VEMO_S_OK;
}

void TVEMOSynchronizer::RunPending() {
    for (;;) {
        TComPtr<IVEMOTask> task;
        {
            // The lock covers taking the task, not running it, so more tasks can be queued
            // meanwhile; the loop runs those too before it returns.
            std::lock_guard lock(lock_);
            if (pending_.empty())
                return;
            task = std::move(pending_.front());
            pending_.pop_front();
        }
        try {
            task->Execute();
        } catch (...) {
            ReportUnhandledException("a main-thread task");
        }
    }
}

void TVEMOSynchronizer::DropPending() {
    // Declared outside the locked block, so the tasks are released with lock_ free, and one that
    // calls back from its destructor cannot deadlock.
    std::deque<TComPtr<IVEMOTask>> dropped;
    {
        std::lock_guard lock(lock_);
        dropped.swap(pending_);
    }
}
