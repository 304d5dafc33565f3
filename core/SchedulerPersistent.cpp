// Change delivery and the XML round-trip assignment of TSchedulerPersistent.
#include "core/SchedulerPersistent.h"

#include "runtime/base/Exceptions.h"

#include <string>
#include <typeinfo>

// Passes content changes on to OnChanged and copies one object to another by way of XML, so an
// assignment carries over only what the class's DataSave writes and its DataLoad reads.
TSchedulerPersistent::~TSchedulerPersistent() = default;

void TSchedulerPersistent::Changed() {
    TBRXLockablePersistent::Changed(TBRXChangeKind::Content);
}

void TSchedulerPersistent::DataLoad(TBRXXMLNode) {}

void TSchedulerPersistent::DataSave(TBRXXMLNode) const {}

void TSchedulerPersistent::DoAssign(const TBRXLockablePersistent& source) {
    const auto* from = dynamic_cast<const TSchedulerPersistent*>(&source);
    if (!from || typeid(*from) != typeid(*this))
        throw EInvalidOperation(std::string(ClassName()) + " <> " +
                                (from ? from->ClassName() : "TBRXLockablePersistent"));
    // The source is written out completely before DataLoad changes anything, so it may even be
    // this object.
    TBRXXMLDocument scratch;
    TBRXXMLNode node = scratch.Root().Add("task");
    from->DataSave(node);
    DataLoad(node);
}

void TSchedulerPersistent::DoChanged(TBRXChanges) {
    if (OnChanged)
        OnChanged(this);
}
