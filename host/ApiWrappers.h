// TVEMOAPIWrappers and the host access functions: the one way every part reaches the host.
#pragma once

#include "host/api/ComPtr.h"
#include "host/api/apiCore.h"
#include "host/api/apiMessages.h"
#include "host/api/apiObjects.h"
#include "runtime/base/Exceptions.h"
#include "runtime/base/TextConversion.h"

#include <cstdint>
#include <string>
#include <string_view>

// Holds the host core between Initialize and Finalize, for the whole module.
class TVEMOAPIWrappers {
public:
    static void Initialize(IVEMOCore* core);
    static void Finalize();
    static bool IsInitialized();
    // The held core; raises "Plugin was not initialized" when there is none.
    static IVEMOCore* GetCore();
};

// Asks the held core for a service. False, with `service` empty, when no core is held or the
// host does not offer it.
bool QueryService(const GUID& iid, void** service);
template <class T> bool QueryService(TComPtr<T>& service) {
    service = nullptr;
    return QueryService(VEMOInterfaceId<T>::value, service.PutVoid()) && service;
}
template <class T> TComPtr<T> QueryService() {
    TComPtr<T> service;
    QueryService(service);
    return service;
}

// A new host object; raises "Cannot create object (<code>)" when the host refuses.
void CreateObject(const GUID& iid, void** object);
template <class T> TComPtr<T> CreateObject() {
    TComPtr<T> object;
    CreateObject(VEMOInterfaceId<T>::value, object.PutVoid());
    return object;
}

// The profile folder, ending with a separator; raises "Profile path is not found".
std::string GetProfilePath();

TComPtr<IVEMOString> MakeString(std::string_view text);
// Empty for a null string.
std::string StringToText(IVEMOString* value);

// The property's value, or `def` when the list is null or the read fails.
int32_t PropListGetInt(IVEMOPropertyList* list, int32_t propertyId, int32_t def);
// Raises "PropList is nil" for a null list, and the host's code as a signed decimal number
// when it refuses.
void PropListSetInt(IVEMOPropertyList* list, int32_t propertyId, int32_t value);
// The object held by the property, or empty.
TComPtr<IVEMOUnknown> PropListGetObject(IVEMOPropertyList* list, int32_t propertyId);
// The property as a host string turned into text; empty on failure.
std::string PropListGetString(IVEMOPropertyList* list, int32_t propertyId);

// Sends through the host's message dispatcher; VEMO_E_NOINTERFACE when it has none.
HRESULT SendHostMessage(uint32_t message, int32_t param1, void* param2);
// The host's main window, or 0.
VEMOHWND GetMainWindow();
