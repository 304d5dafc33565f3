// The radio-capture actions and TSchedulerStartRadioCaptureHelper, which switches the capture
// on once the playback started by the same task has begun.
#pragma once

#include "core/SchedulerAction.h"
#include "host/InterfacedObject.h"
#include "host/api/ComPtr.h"
#include "host/api/apiMessages.h"
#include "runtime/base/Timer.h"

#include <cstdint>
#include <memory>

// Switches the host's radio capture (message 0x101D: set, then read back). False when the
// host has no message dispatcher or the capture did not take the value.
bool SetRadioCapture(bool on);

// Category "RadioCapture"; start and stop capture exclude each other.
class TSchedulerCustomRadioCaptureAction : public TSchedulerAction {
public:
    static const TSchedulerActionClass Class;
    using TSchedulerAction::TSchedulerAction;
};

// Switches the capture on. In a task that also starts playback or skips to the next track it
// waits for the new track to start (at most 30 seconds; then not at all for this run).
class TSchedulerStartRadioCaptureAction : public TSchedulerCustomRadioCaptureAction {
public:
    static const TSchedulerActionClass Class;
    using TSchedulerCustomRadioCaptureAction::TSchedulerCustomRadioCaptureAction;
    const TSchedulerActionClass& GetClass() const override { return Class; }
    void BeforeExecute() override;
    // Nothing while a helper waits: the helper switches the capture on.
    void Execute() override;
};

class TSchedulerStopRadioCaptureAction : public TSchedulerCustomRadioCaptureAction {
public:
    static const TSchedulerActionClass Class;
    using TSchedulerCustomRadioCaptureAction::TSchedulerCustomRadioCaptureAction;
    const TSchedulerActionClass& GetClass() const override { return Class; }
    void Execute() override;
};

// Waits, hooked into the host's message dispatcher, for the next track start (0x2003), then
// switches the capture on; gives up after 30 seconds. The dispatcher's reference keeps a hooked
// helper alive (a host that drops its hooks frees it); one the host could not hook keeps
// itself alive until its timeout. It ends once: on the track start, on its timeout, through
// EndAll, or when it is freed first.
class TSchedulerStartRadioCaptureHelper final : public TInterfacedObjectEx,
                                                public IVEMOMessageHook {
public:
    static constexpr int64_t kTimeoutMs = 30000;

    VEMO_INTERFACED_OBJECT

    // Creates a waiting helper; the caller keeps no reference.
    static void Start();
    // The number of helpers waiting now.
    static int32_t PendingCount();
    // Ends every waiting helper without switching the capture on (plug-in shut-down and
    // module unload: nothing of the module may stay hooked or armed).
    static void EndAll();

    void VEMO_STDCALL HandleMessage(uint32_t message, int32_t param1, void* param2,
                                    HRESULT* result) override;

protected:
    HRESULT QueryObjectInterface(const GUID& iid, void** object) override;

private:
    friend class TInterfacedObjectEx;
    TSchedulerStartRadioCaptureHelper();
    ~TSchedulerStartRadioCaptureHelper() override;

    // Counted out, unhooked, timer freed; once. May free the helper.
    void End();

    TComPtr<IVEMOServiceMessageDispatcher> dispatcher_;
    std::unique_ptr<TBRXTimer> timer_;
    // Held only by a helper that is not hooked.
    TComPtr<IVEMOMessageHook> self_;
    bool ended_ = false;
};
