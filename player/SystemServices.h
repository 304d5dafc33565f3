// The host's smaller services: shutdown requests, file formats and the main-thread
// synchronizer.
#pragma once

#include "HostLog.h"
#include "HostObjects.h"

#include "host/api/apiCore.h"
#include "host/api/apiFileManager.h"
#include "host/api/apiThreading.h"

#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// Records each request; the stand-in player powers nothing down, and whoever runs it (the
// headless runner, the window) decides what a request to close means.
class TVEMOShutdownService : public TVEMOComService<IVEMOServiceShutdown> {
public:
    explicit TVEMOShutdownService(const TVEMOHostLog& log) : log_(log) {}

    // Flags beyond a kind (0..3) and VEMO_SHUTDOWN_CLOSE_APP answer VEMO_E_INVALIDARG.
    HRESULT VEMO_STDCALL Request(int32_t flags) override;
    const std::vector<int32_t>& Requests() const { return requests_; }

private:
    const TVEMOHostLog& log_;
    std::vector<int32_t> requests_;
};

class TVEMOFileFormats : public TVEMOComService<IVEMOServiceFileFormats> {
public:
    static constexpr const char* kAudioMasks = "*.mp3;*.flac;*.ogg;*.wav;*.m4a;*.opus";
    static constexpr const char* kPlaylistMasks = "*.m3u;*.m3u8";

    HRESULT VEMO_STDCALL GetFormats(int32_t kind, IVEMOString** masks) override;
    HRESULT VEMO_STDCALL IsSupported(IVEMOString* fileName, int32_t kind) override;
    // Null for an unknown kind.
    static const char* MasksOf(int32_t kind);
};

// Tasks from the user-interface thread (the one that created the service) run at once;
// tasks from other threads wait for RunPending, which the host calls from its loop.
class TVEMOSynchronizer : public TVEMOComService<IVEMOServiceSynchronizer> {
public:
    HRESULT VEMO_STDCALL ExecuteInMainThread(IVEMOTask* task) override;
    // Runs the waiting tasks in the order they came; call on the user-interface thread.
    void RunPending();
    // Drops the waiting tasks unrun (the plug-ins are going).
    void DropPending();

private:
    const std::thread::id mainThread_ = std::this_thread::get_id();
    std::mutex lock_;
    std::deque<TComPtr<IVEMOTask>> pending_;
};
