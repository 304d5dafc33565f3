// The radio-capture actions and the helper that waits for the new track.
#include "actions/RadioCaptureActions.h"

#include "actions/ModuleState_p.h"
#include "actions/PlaybackActions.h"
#include "core/SchedulerTask.h"
#include "host/ApiWrappers.h"
#include "runtime/base/Exceptions.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

// Switches the host's radio capture on and off, and holds back switching it on while a track
// started by the same task is still to begin. BeforeExecute creates a helper hooked into the
// host's messages; Execute, which has to come after it, then finds a pending count above zero and
// leaves the switching to that helper. The count and the list of waiting helpers are shared by the
// module and change together: up in the helper's constructor, down in End, or in the destructor if
// End never ran.
std::atomic<int32_t> g_pendingHelpers{0};

// The waiting helpers, so that EndAll can reach them; not owned.
TModuleState<std::vector<TSchedulerStartRadioCaptureHelper*>> g_waitingHelpers;

std::vector<TSchedulerStartRadioCaptureHelper*>& WaitingHelpers() {
    return *g_waitingHelpers;
}

// The list gives its memory back once empty: nothing of it may be left when the module goes.
void ForgetWaitingHelper(TSchedulerStartRadioCaptureHelper* helper) {
    std::erase(WaitingHelpers(), helper);
    // Erasing keeps the vector's capacity, so the buffer is swapped into a temporary that frees
    // it.
    if (WaitingHelpers().empty())
        std::vector<TSchedulerStartRadioCaptureHelper*>().swap(WaitingHelpers());
}

// True means the two classes may share a task. Start and stop both descend from the custom class,
// so start is refused next to stop and also next to a second start.
bool RefuseCustomRadioCapture(const TSchedulerActionClass&, const TSchedulerActionClass& other) {
    return !other.InheritsFrom(TSchedulerCustomRadioCaptureAction::Class);
}

} // namespace

bool SetRadioCapture(bool on) {
    if (!QueryService<IVEMOServiceMessageDispatcher>())
        return false;
    // On is sent as -1, but the read-back takes any nonzero state as on.
    int32_t value = on ? -1 : 0;
    SendHostMessage(VEMO_MSG_PROPERTY_RADIOCAP, VEMO_MSG_PROPVALUE_SET, &value);
    int32_t state = 0;
    SendHostMessage(VEMO_MSG_PROPERTY_RADIOCAP, VEMO_MSG_PROPVALUE_GET, &state);
    return (state != 0) == on;
}

// --- the actions ----------------------------------------------------------------------------

const TSchedulerActionClass TSchedulerCustomRadioCaptureAction::Class{
    .name = "TSchedulerCustomRadioCaptureAction",
    .parent = &TSchedulerAction::Class,
    .category = "RadioCapture",
    .compatibility = RefuseCustomRadioCapture};
const TSchedulerActionClass TSchedulerStartRadioCaptureAction::Class{
    .name = "TSchedulerStartRadioCaptureAction",
    .parent = &TSchedulerCustomRadioCaptureAction::Class,
    .factory = CreateSchedulerAction<TSchedulerStartRadioCaptureAction>};
const TSchedulerActionClass TSchedulerStopRadioCaptureAction::Class{
    .name = "TSchedulerStopRadioCaptureAction",
    .parent = &TSchedulerCustomRadioCaptureAction::Class,
    .factory = CreateSchedulerAction<TSchedulerStopRadioCaptureAction>};

void TSchedulerStartRadioCaptureAction::BeforeExecute() {
    const TSchedulerActions& actions = Task()->Actions();
    if (actions.Contains(TSchedulerStartPlaybackAction::Class) ||
        actions.Contains(TSchedulerNextTrackAction::Class))
        TSchedulerStartRadioCaptureHelper::Start();
}

void TSchedulerStartRadioCaptureAction::Execute() {
    // The count covers the whole process, so a helper left waiting by another run also keeps this
    // from switching at once.
    if (TSchedulerStartRadioCaptureHelper::PendingCount() <= 0)
        SetRadioCapture(true);
}

void TSchedulerStopRadioCaptureAction::Execute() {
    SetRadioCapture(false);
}

// --- the helper -----------------------------------------------------------------------------

TSchedulerStartRadioCaptureHelper::TSchedulerStartRadioCaptureHelper() {
    // A refused hook clears dispatcher_, which later makes End skip RemoveHook.
    if (QueryService(dispatcher_) && VEMOFailed(dispatcher_->AddHook(this)))
        dispatcher_ = nullptr;
    // This reference to itself outlives the one Start drops; End breaks the cycle.
    if (!dispatcher_)
        self_.Reset(this);
    timer_ = std::make_unique<TBRXTimer>(kTimeoutMs, [this] { End(); });
    timer_->SetEnabled(true);
    ++g_pendingHelpers;
    WaitingHelpers().push_back(this);
}

TSchedulerStartRadioCaptureHelper::~TSchedulerStartRadioCaptureHelper() {
    // Freed before it ended: only a host that dropped its hooks does that, so there is
    // nothing to unhook any more.
    if (!ended_) {
        --g_pendingHelpers;
        ForgetWaitingHelper(this);
    }
}

void TSchedulerStartRadioCaptureHelper::Start() {
    TComPtr<IVEMOMessageHook> created;
    // Attach takes over the reference from Create and gives it up on return, leaving the helper to
    // the dispatcher or to self_.
    created.Attach(TInterfacedObjectEx::Create<TSchedulerStartRadioCaptureHelper>());
}

int32_t TSchedulerStartRadioCaptureHelper::PendingCount() {
    return g_pendingHelpers.load();
}

void TSchedulerStartRadioCaptureHelper::EndAll() {
    // A copy, because each End erases its helper from the list and would invalidate the iteration.
    const std::vector<TSchedulerStartRadioCaptureHelper*> waiting = WaitingHelpers();
    for (TSchedulerStartRadioCaptureHelper* helper : waiting)
        helper->End();
}

HRESULT TSchedulerStartRadioCaptureHelper::QueryObjectInterface(const GUID& iid, void** object) {
    if (iid == IID_IVEMOUnknown || iid == IID_IVEMOMessageHook)
        return AnswerInterface<IVEMOMessageHook>(this, object);
    return TInterfacedObjectEx::QueryObjectInterface(iid, object);
}

void TSchedulerStartRadioCaptureHelper::HandleMessage(uint32_t message, int32_t, void*, HRESULT*) {
    if (message != VEMO_MSG_EVENT_STREAM_START || ended_)
        return;
    // The helper ends even when switching the capture on failed.
    RunGuarded("switching the radio capture on", [] { SetRadioCapture(true); });
    RunGuarded("ending the radio-capture helper", [this] { End(); });
}

void TSchedulerStartRadioCaptureHelper::End() {
    if (ended_)
        return;
    // Set before anything else, so that a call coming back in during the unhooking returns at once
    // and the destructor does not count the helper out twice.
    ended_ = true;
    --g_pendingHelpers;
    ForgetWaitingHelper(this);
    // Unhooking may drop the last reference; the helper goes only when this call is done.
    TComPtr<IVEMOMessageHook> keepAlive(this);
    if (dispatcher_) {
        RunGuarded("unhooking the radio-capture helper", [this] { dispatcher_->RemoveHook(this); });
        dispatcher_ = nullptr;
    }
    timer_.reset();
    // Has an effect only for an unhooked helper; keepAlive still holds the object until the
    // return.
    self_ = nullptr;
}
