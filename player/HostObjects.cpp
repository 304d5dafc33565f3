// Host strings and property lists.
#include "HostObjects.h"

#include <cmath>

// Implements the strings and property lists that the host exchanges through COM interfaces. A
// string keeps UTF-16 text and is converted from or to UTF-8 at the edges. A list keeps one
// variant per property number, so a setter replaces value and type together, and the getters then
// judge the stored type. The free functions at the end read through the interface alone, so they
// also work on lists of another class.
HRESULT VEMO_STDCALL TVEMOHostString::SetData(const char16_t* chars, int32_t length) {
    if (length < 0 || (!chars && length > 0))
        return VEMO_E_INVALIDARG;
    text_.assign(chars ? chars : u"", static_cast<size_t>(length));
    return VEMO_S_OK;
}

TComPtr<IVEMOString> MakeHostString(std::u16string text) {
    // The temporary pointer lives to the end of this statement, so the new string stays held while
    // the result takes its own reference.
    TComPtr<IVEMOString> result(MakeComObject<TVEMOHostString>(std::move(text)).Get());
    return result;
}

TComPtr<IVEMOString> MakeHostString(std::string_view utf8) {
    return MakeHostString(Utf8ToUtf16(utf8));
}

std::string HostStringToUtf8(IVEMOString* text) {
    if (!text || !text->GetData() || text->GetLength() <= 0)
        return {};
    return Utf16ToUtf8(
        std::u16string_view(text->GetData(), static_cast<size_t>(text->GetLength())));
}

HRESULT VEMO_STDCALL TVEMOHostPropertyList::Reset() {
    values_.clear();
    return VEMO_S_OK;
}

HRESULT VEMO_STDCALL TVEMOHostPropertyList::GetValueAsInt32(int32_t propertyId, int32_t* value) {
    // There is no conversion from double: a property set as 2.0 is refused here, though
    // GetValueAsFloat reads it.
    auto it = values_.find(propertyId);
    if (!value || it == values_.end() || !std::holds_alternative<int32_t>(it->second))
        return VEMO_E_INVALIDARG;
    *value = std::get<int32_t>(it->second);
    return VEMO_S_OK;
}

HRESULT VEMO_STDCALL TVEMOHostPropertyList::GetValueAsFloat(int32_t propertyId, double* value) {
    auto it = values_.find(propertyId);
    if (!value || it == values_.end())
        return VEMO_E_INVALIDARG;
    // An int32 is accepted too, since a double represents it exactly.
    if (const double* d = std::get_if<double>(&it->second))
        *value = *d;
    else if (const int32_t* i = std::get_if<int32_t>(&it->second))
        *value = *i;
    else
        return VEMO_E_INVALIDARG;
    return VEMO_S_OK;
}

HRESULT VEMO_STDCALL TVEMOHostPropertyList::GetValueAsObject(int32_t propertyId, const GUID& iid,
                                                             void** value) {
    if (!value)
        return VEMO_E_INVALIDARG;
    *value = nullptr;
    auto it = values_.find(propertyId);
    if (it == values_.end())
        return VEMO_E_INVALIDARG;
    const auto* object = std::get_if<TComPtr<IVEMOUnknown>>(&it->second);
    if (!object)
        return VEMO_E_INVALIDARG;
    // A property set to a null object still exists, so it answers differently from a missing one.
    if (!*object)
        return VEMO_E_NOINTERFACE;
    // On success the caller owns the reference that QueryInterface adds.
    return (*object)->QueryInterface(iid, value);
}

HRESULT VEMO_STDCALL TVEMOHostPropertyList::SetValueAsFloat(int32_t propertyId, double value) {
    values_[propertyId] = value;
    return VEMO_S_OK;
}

HRESULT VEMO_STDCALL TVEMOHostPropertyList::SetValueAsInt32(int32_t propertyId, int32_t value) {
    values_[propertyId] = value;
    return VEMO_S_OK;
}

HRESULT VEMO_STDCALL TVEMOHostPropertyList::SetValueAsObject(int32_t propertyId,
                                                             IVEMOUnknown* value) {
    // Hold the new value before the old one goes: `value` may be what the property holds.
    TValue held = TComPtr<IVEMOUnknown>(value);
    values_[propertyId] = std::move(held);
    return VEMO_S_OK;
}

double PropertyAsFloat(IVEMOPropertyList* list, int32_t propertyId, double def) {
    double value = def;
    // NaN counts as a failed read, so callers can compare and clamp the result.
    if (!list || VEMOFailed(list->GetValueAsFloat(propertyId, &value)) || std::isnan(value))
        return def;
    return value;
}

HRESULT Int32PropertyAsFloat(IVEMOPropertyList* list, int32_t propertyId, double* value) {
    int32_t number = 0;
    if (!value)
        return VEMO_E_INVALIDARG;
    // On failure the caller's value stays untouched.
    const HRESULT result = list->GetValueAsInt32(propertyId, &number);
    if (VEMOSucceeded(result))
        *value = number;
    return result;
}
