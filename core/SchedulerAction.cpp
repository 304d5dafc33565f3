// Action class metadata, the action list's rules and the action registry.
#include "core/SchedulerAction.h"

#include "core/Scheduler.h"
#include "runtime/base/Localization.h"

#include <array>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Holds the metadata lookups of action classes, the list of a task's actions and the registry
// through which a file's class names become objects. On load, each child's name is looked up in
// the registry, the classes already present are asked whether they accept it, and its factory
// makes the action, which then reads its own node. Category and compatibility are taken from the
// nearest class on the parent chain that sets them. Classes must be registered before a load,
// since children with unknown names are skipped.
constexpr std::string_view kClassPrefix = "TScheduler";
constexpr std::string_view kClassSuffix = "Action";

// True means accepted. Comparing addresses is enough because each class has one static instance; a
// derived class has another address, so it is accepted beside its base.
bool RefuseOwnClass(const TSchedulerActionClass& self, const TSchedulerActionClass& other) {
    return &self != &other;
}

// The view points into the class's own name and the class is not owned, so the class object must
// outlive its entry.
struct TRegistered {
    std::string_view name; // measured once: every action read from a file is looked up
    const TSchedulerActionClass* actionClass;
};

std::vector<TRegistered>& RegisteredClasses() {
    // Built on the first call, so a registration made during static initialization finds the list
    // ready whatever the order of the source files.
    static std::vector<TRegistered> classes;
    return classes;
}

} // namespace

const TSchedulerActionClass TSchedulerAction::Class{.name = "TSchedulerAction",
                                                    .compatibility = RefuseOwnClass};

// --- TSchedulerActionClass ------------------------------------------------------------------

std::string TSchedulerActionClass::GetName() const {
    std::string_view key = name;
    if (key.starts_with(kClassPrefix))
        key.remove_prefix(kClassPrefix.size());
    // Tested on what the prefix step left: "TSchedulerAction" becomes "Action" here and ends as an
    // empty key.
    if (key.ends_with(kClassSuffix))
        key.remove_suffix(kClassSuffix.size());
    return LangGet("Scheduler.Actions", key, "");
}

std::string TSchedulerActionClass::GetCategory() const {
    // Only a null category passes the question on to the parent; an empty string ends the search.
    for (const TSchedulerActionClass* c = this; c; c = c->parent)
        if (c->category)
            return c->category;
    return {};
}

bool TSchedulerActionClass::IsCompatible(const TSchedulerActionClass& other) const {
    // The rule may come from an ancestor but is given this class, not the ancestor. With `c`
    // instead, an inherited RefuseOwnClass would compare the ancestor with `other` and let a
    // second action of this class in.
    for (const TSchedulerActionClass* c = this; c; c = c->parent)
        if (c->compatibility)
            return c->compatibility(*this, other);
    return RefuseOwnClass(*this, other);
}

bool TSchedulerActionClass::InheritsFrom(const TSchedulerActionClass& ancestor) const {
    for (const TSchedulerActionClass* c = this; c; c = c->parent)
        if (c == &ancestor)
            return true;
    return false;
}

std::unique_ptr<TSchedulerAction> TSchedulerActionClass::Create(TSchedulerTask* task) const {
    if (!factory)
        throw EInvalidOperation(std::string("Cannot create an action of the abstract class ") +
                                name);
    return factory(task);
}

// --- TSchedulerAction -----------------------------------------------------------------------

std::unique_ptr<TSchedulerAction> TSchedulerAction::Clone() const {
    // The factory gives the copy its concrete class, so GetClass must answer the object's own
    // class: assignment refuses two objects of different types.
    std::unique_ptr<TSchedulerAction> copy = GetClass().Create(task_);
    copy->Assign(*this);
    return copy;
}

TDateTime TSchedulerAction::TickQuietUntil(TDateTime) const {
    constexpr TDateTime kForever = std::numeric_limits<TDateTime>::infinity();
    return UsesTick() ? -kForever : kForever;
}

ESchedulerActionIsUncompatible::ESchedulerActionIsUncompatible(const std::string& className)
    : EBRXError("The " + className + " action is incompatible with other actions in the list"),
      className_(className) {}

// --- TSchedulerActions ----------------------------------------------------------------------

TSchedulerActions::~TSchedulerActions() {
    // Frees the actions while this list is still whole, before its base is destroyed.
    Clear();
}

TSchedulerAction* TSchedulerActions::Add(const TSchedulerActionClass& actionClass) {
    // Only the actions present are asked; the newcomer's own rule is not, so acceptance can depend
    // on the order of adding.
    for (const auto& action : *this)
        if (!action->GetClass().IsCompatible(actionClass))
            throw ESchedulerActionIsUncompatible(actionClass.name);
    TSchedulerAction* action = Base::Add(actionClass.Create(task_));
    // Comes after the append, so that the task sees the list with the new action in it.
    task_->SyncAgenda();
    return action;
}

bool TSchedulerActions::Contains(const TSchedulerActionClass& actionClass) const {
    return Find(actionClass) != nullptr;
}

TSchedulerAction* TSchedulerActions::Find(const TSchedulerActionClass& actionClass) const {
    for (const auto& action : *this)
        if (action->GetClass().InheritsFrom(actionClass))
            return action.get();
    return nullptr;
}

bool TSchedulerActions::IsRunning() const {
    for (const auto& action : *this)
        if (action->IsRunning())
            return true;
    return false;
}

void TSchedulerActions::Execute() {
    // One action still running holds back the whole list, not just itself.
    if (IsRunning())
        return;
    for (const auto& action : *this)
        action->BeforeExecute();
    for (const auto& action : *this)
        action->Execute();
}

void TSchedulerActions::LastTrackStarted() {
    for (const auto& action : *this)
        action->LastTrackStarted();
}

void TSchedulerActions::Tick(TDateTime now) {
    for (const auto& action : *this)
        action->Tick(now);
}

bool TSchedulerActions::UsesTick() const {
    for (const auto& action : *this)
        if (action->UsesTick())
            return true;
    return false;
}

TDateTime TSchedulerActions::TickQuietUntil(TDateTime moment) const {
    // An empty list stays at infinity and needs no tick, while a single action answering minus
    // infinity pulls the whole result down to it.
    TDateTime until = std::numeric_limits<TDateTime>::infinity();
    for (const auto& action : *this)
        until = std::min(until, action->TickQuietUntil(moment));
    return until;
}

void TSchedulerActions::Scheduled() {
    for (const auto& action : *this)
        action->Scheduled();
}

void TSchedulerActions::Cancel() {
    for (const auto& action : *this)
        if (action->IsRunning())
            action->Cancel();
}

void TSchedulerActions::DataLoad(TBRXXMLNode node) {
    Clear();
    // An upper bound, as children of unknown classes are counted too.
    Reserve(node.Count());
    // Whether a newcomer is accepted depends only on the classes present, so each of them is
    // asked once, however many actions of it the task has: loading stays linear. A task has
    // few classes; the list takes memory only for more.
    std::array<const TSchedulerActionClass*, 8> few;
    // Only the first `fewCount` entries of `few` are set; the rest are uninitialized and must not
    // be read.
    size_t fewCount = 0;
    std::vector<const TSchedulerActionClass*> more;
    const auto present = [&](auto&& each) {
        for (size_t i = 0; i < fewCount; ++i)
            if (each(few[i]))
                return true;
        for (const TSchedulerActionClass* presentClass : more)
            if (each(presentClass))
                return true;
        return false;
    };
    node.Enum([&](const TBRXXMLNode& child) {
        const std::string_view name = child.Attributes().GetValueView("class");
        const TSchedulerActionClass* actionClass = TSchedulerActionRepository::Find(name);
        if (!actionClass) {
            // Written by a program that has more classes: the file does not load whole.
            if (TScheduler* scheduler = task_->Scheduler(); scheduler && !name.empty())
                scheduler->NoteSkippedAction(name);
            return;
        }
        // Under the default rule a second child of one class is refused here, because the first
        // has already recorded that class.
        if (present([&](const TSchedulerActionClass* c) { return !c->IsCompatible(*actionClass); }))
            throw ESchedulerActionIsUncompatible(actionClass->name);
        // Each class is recorded once: the eighth distinct one fills `few`, the ninth goes to
        // `more`.
        if (!present([&](const TSchedulerActionClass* c) { return c == actionClass; })) {
            if (fewCount < few.size())
                few[fewCount++] = actionClass;
            else
                more.push_back(actionClass);
        }
        // Base::Add skips the scan and the SyncAgenda call that Add would make for each child. The
        // list owns the action before it reads its settings, so it stays listed if that throws.
        Base::Add(actionClass->Create(task_))->DataLoad(child);
    });
}

void TSchedulerActions::DataSave(TBRXXMLNode node) const {
    for (const auto& action : *this) {
        TBRXXMLNode child = node.Add("action");
        // Must be the registered name, since Find matches it exactly on load.
        child.Attributes().SetValue("class", action->ClassName());
        action->DataSave(child);
    }
}

// --- TSchedulerActionRepository -------------------------------------------------------------

void TSchedulerActionRepository::Register(const TSchedulerActionClass& actionClass) {
    if (actionClass.IsAbstract())
        throw EInvalidArgument(std::string("Cannot register the abstract action class ") +
                               actionClass.name);
    RegisteredClasses().push_back({actionClass.name, &actionClass});
}

size_t TSchedulerActionRepository::Count() {
    return RegisteredClasses().size();
}

const TSchedulerActionClass& TSchedulerActionRepository::Get(size_t index) {
    const auto& classes = RegisteredClasses();
    if (index >= classes.size())
        throw EInvalidArgument("Action class index out of range");
    return *classes[index].actionClass;
}

const TSchedulerActionClass* TSchedulerActionRepository::Find(std::string_view name) {
    // The first match wins, so a later class registered under the same name is reached only
    // through Get.
    for (const TRegistered& registered : RegisteredClasses())
        if (registered.name == name)
            return registered.actionClass;
    return nullptr;
}

void TSchedulerActionRepository::Clear() {
    RegisteredClasses() = {};
}
