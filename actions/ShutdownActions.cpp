// The power and close actions.
#include "actions/ShutdownActions.h"

#include "core/SchedulerTask.h"
#include "host/ApiWrappers.h"
#include "host/api/apiCore.h"

namespace {

// Turns a task's power and close actions into one request to the host's shutdown service. The
// shared Execute takes the kind from the subclass and adds the close flag when the task also holds
// a close action; the close action in turn looks for a power action and sends its own request only
// without one. The compatibility function here answers true for a permitted pair, and so false
// when the other class is a power action.
bool RefuseCustomShutdown(const TSchedulerActionClass&, const TSchedulerActionClass& other) {
    return !other.InheritsFrom(TSchedulerCustomShutdownAction::Class);
}

void RequestShutdown(int32_t flags) {
    if (TComPtr<IVEMOServiceShutdown> shutdown = QueryService<IVEMOServiceShutdown>())
        shutdown->Request(flags);
}

} // namespace

const TSchedulerActionClass TSchedulerCustomShutdownAction::Class{
    .name = "TSchedulerCustomShutdownAction",
    .parent = &TSchedulerAction::Class,
    .category = "Shutdown",
    .compatibility = RefuseCustomShutdown};
const TSchedulerActionClass TSchedulerHibernateAction::Class{
    .name = "TSchedulerHibernateAction",
    .parent = &TSchedulerCustomShutdownAction::Class,
    .factory = CreateSchedulerAction<TSchedulerHibernateAction>};
const TSchedulerActionClass TSchedulerShutdownAction::Class{
    .name = "TSchedulerShutdownAction",
    .parent = &TSchedulerCustomShutdownAction::Class,
    .factory = CreateSchedulerAction<TSchedulerShutdownAction>};
const TSchedulerActionClass TSchedulerSleepAction::Class{
    .name = "TSchedulerSleepAction",
    .parent = &TSchedulerCustomShutdownAction::Class,
    .factory = CreateSchedulerAction<TSchedulerSleepAction>};
// Descends from TSchedulerAction directly, so RefuseCustomShutdown lets it stand beside a power
// action.
const TSchedulerActionClass TSchedulerCloseAppAction::Class{
    .name = "TSchedulerCloseAppAction",
    .parent = &TSchedulerAction::Class,
    .factory = CreateSchedulerAction<TSchedulerCloseAppAction>};

void TSchedulerCustomShutdownAction::Execute() {
    int32_t flags = Kind();
    // Sleep with close, for example, goes out as 3 | 0x10 = 0x13.
    if (Task()->Actions().Contains(TSchedulerCloseAppAction::Class))
        flags |= VEMO_SHUTDOWN_CLOSE_APP;
    RequestShutdown(flags);
}

int32_t TSchedulerHibernateAction::Kind() const {
    return VEMO_SHUTDOWN_HIBERNATE;
}

int32_t TSchedulerShutdownAction::Kind() const {
    return VEMO_SHUTDOWN_POWEROFF;
}

int32_t TSchedulerSleepAction::Kind() const {
    return VEMO_SHUTDOWN_SLEEP;
}

void TSchedulerCloseAppAction::Execute() {
    // Asking for the base class covers all three power actions.
    if (!Task()->Actions().Contains(TSchedulerCustomShutdownAction::Class))
        RequestShutdown(VEMO_SHUTDOWN_CLOSE_APP);
}
