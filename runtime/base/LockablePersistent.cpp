// Update counting and change delivery of TBRXLockablePersistent.
#include "LockablePersistent.h"

#include "Exceptions.h"

// Collects change bits while updates are open and hands them to DoChanged when the last one
// closes.
TBRXLockablePersistent::~TBRXLockablePersistent() = default;

void TBRXLockablePersistent::EndUpdate() {
    if (updateCount_ <= 0)
        return;
    if (--updateCount_ == 0 && pending_ != 0) {
        // Cleared before delivery, so an update that DoChanged opens on this object starts empty
        // and does not deliver these bits again.
        const TBRXChanges changes = pending_;
        pending_ = 0;
        DoChanged(changes);
    }
}

void TBRXLockablePersistent::CancelUpdate() {
    if (updateCount_ <= 0)
        return;
    if (--updateCount_ == 0)
        pending_ = 0;
}

void TBRXLockablePersistent::DoAssign(const TBRXLockablePersistent&) {
    throw EInvalidOperation("This object cannot be assigned");
}

void TBRXLockablePersistent::DoChanged(TBRXChanges) {}
