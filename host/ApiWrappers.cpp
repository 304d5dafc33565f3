// The held core and the host access functions.
#include "host/ApiWrappers.h"

namespace {

// The one core reference this module holds lives here, created on first use: Initialize stores it,
// Finalize empties it. Lookups of services answer false without a core, whereas creating objects
// and reading the profile path go through GetCore and raise. Text crosses the border as UTF-8 on
// the module's side and UTF-16 in host strings. The property helpers need no core, since they work
// only on the list they are given.
TComPtr<IVEMOCore>& HeldCore() {
    static TComPtr<IVEMOCore> core;
    return core;
}

} // namespace

void TVEMOAPIWrappers::Initialize(IVEMOCore* core) {
    HeldCore().Reset(core);
}

void TVEMOAPIWrappers::Finalize() {
    HeldCore() = nullptr;
}

bool TVEMOAPIWrappers::IsInitialized() {
    return static_cast<bool>(HeldCore());
}

IVEMOCore* TVEMOAPIWrappers::GetCore() {
    if (!HeldCore())
        throw EBRXError("Plugin was not initialized");
    return HeldCore().Get();
}

bool QueryService(const GUID& iid, void** service) {
    *service = nullptr;
    IVEMOCore* core = HeldCore().Get();
    if (!core)
        return false;
    // Success with a null pointer counts as a refusal too, so true means that there is an object
    // to use.
    if (VEMOFailed(core->QueryInterface(iid, service)) || !*service) {
        *service = nullptr;
        return false;
    }
    return true;
}

void CreateObject(const GUID& iid, void** object) {
    *object = nullptr;
    const HRESULT result = TVEMOAPIWrappers::GetCore()->CreateObject(iid, object);
    if (VEMOFailed(result) || !*object) {
        *object = nullptr;
        // Also reached when the call succeeds without giving an object, so the number may be a
        // success code. A failure prints as a negative number: 0x80004005 appears as -2147467259.
        throw EBRXError("Cannot create object (" + std::to_string(result) + ")");
    }
}

std::string GetProfilePath() {
    TComPtr<IVEMOString> path;
    if (VEMOFailed(TVEMOAPIWrappers::GetCore()->GetPath(VEMO_CORE_PATH_PROFILE, path.Put())) ||
        !path)
        throw EBRXError("Profile path is not found");
    return StringToText(path.Get());
}

TComPtr<IVEMOString> MakeString(std::string_view text) {
    TComPtr<IVEMOString> value = CreateObject<IVEMOString>();
    const std::u16string chars = Utf8ToUtf16(text);
    // The length counts UTF-16 units, not bytes or characters: U+1F600 is four bytes in `text` and
    // two units here.
    value->SetData(chars.data(), static_cast<int32_t>(chars.size()));
    return value;
}

std::string StringToText(IVEMOString* value) {
    if (!value)
        return {};
    const char16_t* data = value->GetData();
    const int32_t length = value->GetLength();
    // A negative length must stop here, because the cast to size_t below would turn it into a huge
    // one.
    if (!data || length <= 0)
        return {};
    return Utf16ToUtf8(std::u16string_view(data, static_cast<size_t>(length)));
}

int32_t PropListGetInt(IVEMOPropertyList* list, int32_t propertyId, int32_t def) {
    int32_t value = def;
    // Returns `def` and not `value`, which a failing call may have overwritten.
    if (!list || VEMOFailed(list->GetValueAsInt32(propertyId, &value)))
        return def;
    return value;
}

void PropListSetInt(IVEMOPropertyList* list, int32_t propertyId, int32_t value) {
    if (!list)
        throw EBRXError("PropList is nil");
    const HRESULT result = list->SetValueAsInt32(propertyId, value);
    if (VEMOFailed(result))
        throw EBRXError(std::to_string(result));
}

TComPtr<IVEMOUnknown> PropListGetObject(IVEMOPropertyList* list, int32_t propertyId) {
    TComPtr<IVEMOUnknown> object;
    if (list && VEMOFailed(list->GetValueAsObject(propertyId, IID_IVEMOUnknown, object.PutVoid())))
        object = nullptr;
    return object;
}

std::string PropListGetString(IVEMOPropertyList* list, int32_t propertyId) {
    TComPtr<IVEMOString> text;
    if (!list || VEMOFailed(list->GetValueAsObject(propertyId, IID_IVEMOString, text.PutVoid())))
        return {};
    return StringToText(text.Get());
}

HRESULT SendHostMessage(uint32_t message, int32_t param1, void* param2) {
    TComPtr<IVEMOServiceMessageDispatcher> dispatcher;
    if (!QueryService(dispatcher))
        return VEMO_E_NOINTERFACE;
    return dispatcher->SendMessage(message, param1, param2);
}

VEMOHWND GetMainWindow() {
    VEMOHWND window = nullptr;
    // The host writes the handle through the third argument. A missing dispatcher ends here as
    // well, as its VEMO_E_NOINTERFACE is a failure code.
    if (VEMOFailed(SendHostMessage(VEMO_MSG_PROPERTY_HWND, VEMO_MSG_PROPVALUE_GET, &window)))
        return nullptr;
    return window;
}
