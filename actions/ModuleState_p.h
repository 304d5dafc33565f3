// TModuleState: process-wide state of the actions that outlives every static destructor.
#pragma once

#include <new>
#include <utility>

// Built when the module is loaded and never destroyed, so the module's own unload code (which
// runs among the static destructors, in no fixed order across files) may still use it. The
// state it holds must be empty by then: the plug-in's shut-down releases what it holds.
template <class T> class TModuleState {
public:
    TModuleState() { new (&value_) T(); }
    ~TModuleState() {}
    TModuleState(const TModuleState&) = delete;
    TModuleState& operator=(const TModuleState&) = delete;

    T& operator*() { return value_; }
    T* operator->() { return &value_; }

private:
    union {
        T value_;
    };
};
