// TSchedulerAction with its class metadata, TSchedulerActions, TSchedulerActionRepository,
// ESchedulerActionIsUncompatible and ISchedulerActionSettingsDialog.
#pragma once

#include "core/SchedulerPersistent.h"
#include "runtime/base/DateUtils.h"
#include "runtime/base/Exceptions.h"
#include "runtime/base/ObjectList.h"

#include <memory>
#include <string>
#include <string_view>

class TSchedulerAction;
class TSchedulerTask;

// What the registry, the list and the editor know of an action class without an instance.
// Every action class has exactly one static instance, `Class`, whose `parent` is its base
// class's `Class`. A class with no factory is abstract. An empty category or compatibility
// rule is inherited from the parent; at the root the category is empty and the rule refuses
// only a second action of the very same class.
//
//     class TMyAction : public TSchedulerAction {
//     public:
//         static const TSchedulerActionClass Class;
//         using TSchedulerAction::TSchedulerAction;
//         const TSchedulerActionClass& GetClass() const override { return Class; }
//         void Execute() override;
//     };
//     const TSchedulerActionClass TMyAction::Class{.name = "TMyAction",
//         .parent = &TSchedulerAction::Class, .factory = CreateSchedulerAction<TMyAction>};
struct TSchedulerActionClass {
    using Factory = std::unique_ptr<TSchedulerAction> (*)(TSchedulerTask* task);
    // Whether an action of class `self` (already in a list) accepts one of class `other`.
    using CompatibilityRule = bool (*)(const TSchedulerActionClass& self,
                                       const TSchedulerActionClass& other);

    const char* name;
    const TSchedulerActionClass* parent = nullptr;
    Factory factory = nullptr;
    const char* category = nullptr;
    CompatibilityRule compatibility = nullptr;

    // The localized text of section "Scheduler.Actions", key: the name without a leading
    // "TScheduler" and a trailing "Action"; empty when the key is unknown.
    std::string GetName() const;
    // The group of the editor's menu; empty for classes without one.
    std::string GetCategory() const;
    // Whether an action of this class goes together with a new one of class `other`.
    bool IsCompatible(const TSchedulerActionClass& other) const;
    // This class or a class derived from it.
    bool InheritsFrom(const TSchedulerActionClass& ancestor) const;
    bool IsAbstract() const { return factory == nullptr; }
    // A new action of this class for `task`; raises EInvalidOperation for an abstract class.
    std::unique_ptr<TSchedulerAction> Create(TSchedulerTask* task) const;
};

template <class TAction>
std::unique_ptr<TSchedulerAction> CreateSchedulerAction(TSchedulerTask* task) {
    return std::make_unique<TAction>(task);
}

// Offered by an action whose settings the user edits in a dialog of its own. It is part of the
// action and lives as long as the action does.
class ISchedulerActionSettingsDialog {
public:
    // Shows the dialog over `parentWindow` (an opaque window handle, the window's QWidget*)
    // on this action; true when the user confirmed and the settings were written, false when
    // the user cancelled and the action is unchanged.
    virtual bool Execute(void* parentWindow) = 0;

protected:
    ~ISchedulerActionSettingsDialog() = default;
};

// The abstract base of every action: the hooks through which a task drives it. Actions have
// no OnChanged: changing their settings is not reported.
class TSchedulerAction : public TSchedulerPersistent {
public:
    static const TSchedulerActionClass Class;

    // `task` owns the list the action lives in; it is not owned and never null.
    explicit TSchedulerAction(TSchedulerTask* task) : task_(task) {}

    virtual const TSchedulerActionClass& GetClass() const = 0;
    const char* ClassName() const final { return GetClass().name; }
    TSchedulerTask* Task() const { return task_; }

    // A new action of the same class for the same task holding the same stored settings.
    std::unique_ptr<TSchedulerAction> Clone() const;

    // Before any action of a run executes.
    virtual void BeforeExecute() {}
    // In list order, after every BeforeExecute of the run.
    virtual void Execute() = 0;
    // The task counts finished tracks and the last counted one has begun.
    virtual void LastTrackStarted() {}
    // Every tick while the task waits for a moment that has not come yet, when UsesTick.
    virtual void Tick(TDateTime now) { static_cast<void>(now); }
    // Whether Tick does anything: the tick passes by the tasks without such an action.
    virtual bool UsesTick() const { return false; }
    // The local time before which Tick does nothing while the task waits for `moment`, so
    // that those ticks may be left out. The base answers never for an action that uses the
    // tick and for ever for one that does not.
    virtual TDateTime TickQuietUntil(TDateTime moment) const;
    // The task has been armed (enabled, or re-armed after a run).
    virtual void Scheduled() {}
    // The task is disabled or freed while this action reports running.
    virtual void Cancel() {}
    // True while work started by Execute goes on; the action then calls the task's
    // ActionsFinished when it ends, and until then the task neither fires nor re-arms.
    virtual bool IsRunning() const { return false; }
    // The description shown to the user; the class's name unless overridden.
    virtual std::string ToString() const { return GetClass().GetName(); }
    // The action's settings dialog, or null for an action the user cannot edit.
    virtual ISchedulerActionSettingsDialog* SettingsDialog() { return nullptr; }

private:
    TSchedulerTask* task_;
};

// Raised when an action does not go together with those already in a list.
class ESchedulerActionIsUncompatible : public EBRXError {
public:
    explicit ESchedulerActionIsUncompatible(const std::string& className);
    const std::string& ActionClassName() const { return className_; }

private:
    std::string className_;
};

// The owned, ordered actions of a task: the order of the file, of preparation and execution.
class TSchedulerActions : private TBRXObjectList<TSchedulerAction> {
    using Base = TBRXObjectList<TSchedulerAction>;

public:
    explicit TSchedulerActions(TSchedulerTask* task) : task_(task) {}
    ~TSchedulerActions();

    TSchedulerTask* Task() const { return task_; }

    using Base::begin;
    using Base::Clear;
    using Base::Count;
    using Base::Delete;
    using Base::end;
    using Base::IndexOf;
    using Base::IsEmpty;
    using Base::Items;
    using Base::operator[];

    // Asks every action present, in order, whether it accepts `actionClass`; at the first
    // refusal raises ESchedulerActionIsUncompatible and leaves the list unchanged. Otherwise
    // appends a new action of that class, tells the task (whose tick may now matter to it)
    // and answers it.
    TSchedulerAction* Add(const TSchedulerActionClass& actionClass);
    // Whether an action of `actionClass` or of a class derived from it is present.
    bool Contains(const TSchedulerActionClass& actionClass) const;
    // The first such action in list order, or null.
    TSchedulerAction* Find(const TSchedulerActionClass& actionClass) const;

    bool IsRunning() const;
    // Nothing while an action runs; otherwise BeforeExecute on every action, then Execute on
    // every action, each in list order.
    void Execute();
    void LastTrackStarted();
    void Tick(TDateTime now);
    bool UsesTick() const;
    // The earliest TickQuietUntil of the actions.
    TDateTime TickQuietUntil(TDateTime moment) const;
    void Scheduled();
    // Cancels, in list order, only the actions that report running.
    void Cancel();

    // Children of `node` in document order, whatever their names; each "class" attribute is
    // looked up in the registry (unknown names are skipped) and added with Add, so an
    // incompatible pair raises and ends the load with the actions read so far.
    void DataLoad(TBRXXMLNode node);
    // One child "action" per action with its "class", then the action's own attributes.
    void DataSave(TBRXXMLNode node) const;

private:
    TSchedulerTask* task_;
};

// The registry of action classes in registration order, for the whole life of the module.
class TSchedulerActionRepository {
public:
    // Appends the class (no duplicate check); raises EInvalidArgument for an abstract class.
    static void Register(const TSchedulerActionClass& actionClass);
    static size_t Count();
    // The class at `index` in registration order; raises EInvalidArgument past the end.
    static const TSchedulerActionClass& Get(size_t index);
    // The first class whose name equals `name` exactly, or null.
    static const TSchedulerActionClass* Find(std::string_view name);
    // Forgets every class; the module calls it when it is unloaded.
    static void Clear();
};
