// Change notification with nested update counting, and assignment, for data-model objects.
#pragma once

#include "RuntimeApi.h"

#include <cstdint>
#include <exception>

// The three kinds of change a persistent object can signal.
enum class TBRXChangeKind : uint8_t { Content = 1, Structure = 2, State = 4 };
using TBRXChanges = uint8_t; // a set of TBRXChangeKind bits

class VEMO_RUNTIME_API TBRXLockablePersistent {
public:
    TBRXLockablePersistent() = default;
    TBRXLockablePersistent(const TBRXLockablePersistent&) = delete;
    TBRXLockablePersistent& operator=(const TBRXLockablePersistent&) = delete;
    virtual ~TBRXLockablePersistent();

    // Copies `source` into this object through DoAssign.
    void Assign(const TBRXLockablePersistent& source) { DoAssign(source); }

    // Updates nest; changes signalled inside are collected and delivered once, through
    // DoChanged, when the outermost EndUpdate closes.
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    // Closes one level like EndUpdate, but drops the collected changes when it is the last.
    void CancelUpdate();
    bool IsUpdating() const { return updateCount_ > 0; }

    // Signals a change: at once outside an update, at the final EndUpdate inside one.
    void Changed(TBRXChangeKind kind) {
        if (updateCount_ > 0)
            pending_ |= static_cast<TBRXChanges>(kind);
        else
            DoChanged(static_cast<TBRXChanges>(kind));
    }

protected:
    virtual void DoAssign(const TBRXLockablePersistent& source);
    virtual void DoChanged(TBRXChanges changes);

private:
    int updateCount_ = 0;
    TBRXChanges pending_ = 0;
};

// Keeps an update open for a scope, closing it also when an exception leaves the scope.
class TBRXUpdateScope {
public:
    explicit TBRXUpdateScope(TBRXLockablePersistent& object)
        : object_(object), uncaught_(std::uncaught_exceptions()) {
        object_.BeginUpdate();
    }
    // EndUpdate delivers the collected changes, which may throw; while another exception is
    // already unwinding, that second one is dropped.
    ~TBRXUpdateScope() noexcept(false) {
        if (std::uncaught_exceptions() > uncaught_) {
            try {
                object_.EndUpdate();
            } catch (...) {
            }
        } else {
            object_.EndUpdate();
        }
    }
    TBRXUpdateScope(const TBRXUpdateScope&) = delete;
    TBRXUpdateScope& operator=(const TBRXUpdateScope&) = delete;

private:
    TBRXLockablePersistent& object_;
    int uncaught_;
};
