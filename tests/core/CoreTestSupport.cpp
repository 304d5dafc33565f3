// Test action classes of the core tests.
#include "CoreTestSupport.h"

namespace coretest {

namespace {

// Defines the descriptors of the test actions and enters those that can be created in the
// registry. The rule functions are asked with the class already in a list first and the newcomer
// second, and true lets the newcomer in. A class without a rule uses its parent's, so with this
// one the members of the group shut out each other and themselves.
bool RefuseGroupMembers(const TSchedulerActionClass&, const TSchedulerActionClass& other) {
    return !other.InheritsFrom(TGroupAction::Class);
}
// Needed for a class that may occur twice, as the rule of the base class refuses a second one.
bool AcceptAll(const TSchedulerActionClass&, const TSchedulerActionClass&) {
    return true;
}
bool RefuseAll(const TSchedulerActionClass&, const TSchedulerActionClass&) {
    return false;
}

} // namespace

// Needs an action that belongs to a task. A task named t gives "t:Execute".
void TRecordingAction::Log(const char* call) {
    ActionLog().push_back(Task()->Name() + ":" + call);
}

// The registered name differs from the C++ name, and it is the registered one that stands in saved
// XML.
const TSchedulerActionClass TRecordingAction::Class{.name = "TSchedulerRecordingAction",
                                                    .parent = &TSchedulerAction::Class,
                                                    .factory =
                                                        CreateSchedulerAction<TRecordingAction>};
// Left without a factory on purpose of being a parent: it passes its category and rule on but
// cannot be created or registered.
const TSchedulerActionClass TGroupAction::Class{.name = "TSchedulerCustomGroupAction",
                                                .parent = &TSchedulerAction::Class,
                                                .category = "Group",
                                                .compatibility = RefuseGroupMembers};
const TSchedulerActionClass TSchedulerGroupAAction::Class{
    .name = "TSchedulerGroupAAction",
    .parent = &TGroupAction::Class,
    .factory = CreateSchedulerAction<TSchedulerGroupAAction>};
const TSchedulerActionClass TSchedulerGroupBAction::Class{
    .name = "TSchedulerGroupBAction",
    .parent = &TGroupAction::Class,
    .factory = CreateSchedulerAction<TSchedulerGroupBAction>};
const TSchedulerActionClass TSchedulerFreeAction::Class{
    .name = "TSchedulerFreeAction",
    .parent = &TSchedulerAction::Class,
    .factory = CreateSchedulerAction<TSchedulerFreeAction>,
    .category = "Free",
    .compatibility = AcceptAll};
const TSchedulerActionClass TSchedulerPickyAction::Class{
    .name = "TSchedulerPickyAction",
    .parent = &TSchedulerAction::Class,
    .factory = CreateSchedulerAction<TSchedulerPickyAction>,
    .compatibility = RefuseAll};
const TSchedulerActionClass TSchedulerFailingAction::Class{
    .name = "TSchedulerFailingAction",
    .parent = &TSchedulerAction::Class,
    .factory = CreateSchedulerAction<TSchedulerFailingAction>};

void RegisterTestActions() {
    // Fixtures call this before each test, and the registry itself accepts duplicates, so this
    // check keeps the classes from piling up.
    if (TSchedulerActionRepository::Count() > 0)
        return;
    // Tests address entries by index, with GroupA at 1, so a new class belongs at the end and
    // changes the count they expect.
    for (const TSchedulerActionClass* c :
         {&TRecordingAction::Class, &TSchedulerGroupAAction::Class, &TSchedulerGroupBAction::Class,
          &TSchedulerFreeAction::Class, &TSchedulerPickyAction::Class,
          &TSchedulerFailingAction::Class})
        TSchedulerActionRepository::Register(*c);
}

} // namespace coretest
