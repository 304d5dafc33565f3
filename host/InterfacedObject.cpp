// Reference counting and interface lookup of TInterfacedObjectEx.
#include "host/InterfacedObject.h"

// Deletes only at count 0, so an object fresh from Create, counting 1, is refused; interface
// lookups that reach this base fail.
void TInterfacedObjectEx::Destroy(TInterfacedObjectEx* object) {
    if (!object)
        return;
    if (object->refCount_.load() != 0)
        throw EInvalidOperation("Invalid Pointer");
    delete object;
}

HRESULT TInterfacedObjectEx::QueryObjectInterface(const GUID&, void** object) {
    *object = nullptr;
    return VEMO_E_NOINTERFACE;
}
