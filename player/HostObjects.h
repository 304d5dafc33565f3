// The reference-counted host objects: the COM base templates, host strings and property
// lists.
#pragma once

#include "host/api/ComPtr.h"
#include "host/api/apiObjects.h"
#include "runtime/base/TextConversion.h"
#include "runtime/base/UnknownObject.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

// The first of `Is` that is `iid`, as a pointer of that interface; null when none is.
template <class Self, class First, class... Rest>
void* VEMOFindInterface(Self* self, const GUID& iid) {
    if (iid == IID_IVEMOUnknown)
        return static_cast<IVEMOUnknown*>(static_cast<First*>(self));
    if (iid == VEMOInterfaceId<First>::value)
        return static_cast<First*>(self);
    if constexpr (sizeof...(Rest) > 0)
        return VEMOFindInterface<Self, Rest...>(self, iid);
    return nullptr;
}

// A host object handed out to plug-ins: freed when its last reference is released. Create
// it with MakeComObject. Subclasses answer more identifiers by overriding FindInterface.
template <class First, class... Rest>
class TVEMOComObject : public TBRXUnknownObject, public First, public Rest... {
public:
    HRESULT VEMO_STDCALL QueryInterface(const GUID& iid, void** object) override {
        if (!object)
            return VEMO_E_INVALIDARG;
        *object = FindInterface(iid);
        if (!*object)
            return VEMO_E_NOINTERFACE;
        AddRefObject();
        return VEMO_S_OK;
    }
    uint32_t VEMO_STDCALL AddRef() override { return AddRefObject(); }
    uint32_t VEMO_STDCALL Release() override { return ReleaseObject(); }

protected:
    virtual void* FindInterface(const GUID& iid) {
        return VEMOFindInterface<TVEMOComObject, First, Rest...>(this, iid);
    }
};

template <class T, class... Args> TComPtr<T> MakeComObject(Args&&... args) {
    return TComPtr<T>(new T(std::forward<Args>(args)...));
}

// A service object that the host owns for its whole life (std::unique_ptr): references only
// count, they never free it. References still held when the host goes are a plug-in's leak.
template <class First, class... Rest> class TVEMOComService : public First, public Rest... {
public:
    TVEMOComService() = default;
    TVEMOComService(const TVEMOComService&) = delete;
    TVEMOComService& operator=(const TVEMOComService&) = delete;
    virtual ~TVEMOComService() = default;

    HRESULT VEMO_STDCALL QueryInterface(const GUID& iid, void** object) override {
        if (!object)
            return VEMO_E_INVALIDARG;
        *object = FindInterface(iid);
        if (!*object)
            return VEMO_E_NOINTERFACE;
        ++refs_;
        return VEMO_S_OK;
    }
    uint32_t VEMO_STDCALL AddRef() override { return ++refs_; }
    uint32_t VEMO_STDCALL Release() override { return refs_ > 0 ? --refs_ : 0; }
    uint32_t RefCount() const { return refs_; }

protected:
    virtual void* FindInterface(const GUID& iid) {
        return VEMOFindInterface<TVEMOComService, First, Rest...>(this, iid);
    }

private:
    std::atomic<uint32_t> refs_{0};
};

class TVEMOHostString : public TVEMOComObject<IVEMOString> {
public:
    explicit TVEMOHostString(std::u16string text = {}) : text_(std::move(text)) {}

    char16_t* VEMO_STDCALL GetData() override { return text_.data(); }
    int32_t VEMO_STDCALL GetLength() override { return static_cast<int32_t>(text_.size()); }
    HRESULT VEMO_STDCALL SetData(const char16_t* chars, int32_t length) override;

    const std::u16string& Text() const { return text_; }

private:
    std::u16string text_;
};

TComPtr<IVEMOString> MakeHostString(std::string_view utf8);
TComPtr<IVEMOString> MakeHostString(std::u16string text);
// The text of a host string; empty for null.
std::string HostStringToUtf8(IVEMOString* text);

// A list that takes any property number and any value: the objects of CreateObject and the
// host's queue items.
class TVEMOHostPropertyList : public TVEMOComObject<IVEMOPropertyList> {
public:
    HRESULT VEMO_STDCALL Reset() override;
    HRESULT VEMO_STDCALL GetValueAsInt32(int32_t propertyId, int32_t* value) override;
    HRESULT VEMO_STDCALL GetValueAsObject(int32_t propertyId, const GUID& iid,
                                          void** value) override;
    HRESULT VEMO_STDCALL SetValueAsFloat(int32_t propertyId, double value) override;
    HRESULT VEMO_STDCALL SetValueAsInt32(int32_t propertyId, int32_t value) override;
    HRESULT VEMO_STDCALL SetValueAsObject(int32_t propertyId, IVEMOUnknown* value) override;
    HRESULT VEMO_STDCALL GetValueAsFloat(int32_t propertyId, double* value) override;

private:
    using TValue = std::variant<int32_t, double, TComPtr<IVEMOUnknown>>;
    std::map<int32_t, TValue> values_;
};

// GetValueAsFloat for a list whose numbers are all int32: reads `propertyId` as int32.
HRESULT Int32PropertyAsFloat(IVEMOPropertyList* list, int32_t propertyId, double* value);

// Helpers for reading properties of any list; `def` when the read fails.
double PropertyAsFloat(IVEMOPropertyList* list, int32_t propertyId, double def);
template <class I> TComPtr<I> PropertyAsObject(IVEMOPropertyList* list, int32_t propertyId) {
    TComPtr<I> object;
    if (list &&
        VEMOFailed(list->GetValueAsObject(propertyId, VEMOInterfaceId<I>::value, object.PutVoid())))
        object.Reset();
    return object;
}
