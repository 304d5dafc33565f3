// Host objects a plug-in creates through IVEMOCore::CreateObject: strings and property lists.
#pragma once

#include "apiTypes.h"

// A UTF-16 text owned by the host. CreateObject(IID_IVEMOString) answers an empty one.
struct IVEMOString : IVEMOUnknown {
    // The characters, followed by a terminating 0 that is not counted; never null.
    virtual char16_t* VEMO_STDCALL GetData() = 0;
    // In UTF-16 code units.
    virtual int32_t VEMO_STDCALL GetLength() = 0;
    // Copies `length` units from `chars`; a null `chars` with length 0 empties the string.
    // A negative length, or null `chars` with a positive length, answers VEMO_E_INVALIDARG.
    virtual HRESULT VEMO_STDCALL SetData(const char16_t* chars, int32_t length) = 0;
};

// Values by property number. Each kind of object defines its numbers and which of them
// may be written (the PROPID constants beside its interface). Reading a property that is
// not set, or with a type it does not hold, answers a failure code (VEMO_E_INVALIDARG) and
// leaves the out-parameter alone. An int32 property also reads as double.
// CreateObject(IID_IVEMOPropertyList) answers an empty list that takes any number.
struct IVEMOPropertyList : IVEMOUnknown {
    // Clears every property that can be written.
    virtual HRESULT VEMO_STDCALL Reset() = 0;
    virtual HRESULT VEMO_STDCALL GetValueAsInt32(int32_t propertyId, int32_t* value) = 0;
    // Asks the object held by the property for `iid`; VEMO_E_NOINTERFACE when it holds none
    // (also when it was set to null) or the object does not answer `iid`.
    virtual HRESULT VEMO_STDCALL GetValueAsObject(int32_t propertyId, const GUID& iid,
                                                  void** value) = 0;
    virtual HRESULT VEMO_STDCALL SetValueAsFloat(int32_t propertyId, double value) = 0;
    virtual HRESULT VEMO_STDCALL SetValueAsInt32(int32_t propertyId, int32_t value) = 0;
    // Holds a reference to `value`; null stores "no object".
    virtual HRESULT VEMO_STDCALL SetValueAsObject(int32_t propertyId, IVEMOUnknown* value) = 0;
    virtual HRESULT VEMO_STDCALL GetValueAsFloat(int32_t propertyId, double* value) = 0;
};

VEMO_DEFINE_IID(IVEMOString, 0x93982a30, 0x5281, 0x4fee, 0x82, 0x9a, 0xd0, 0x85, 0xfb, 0x1c, 0x23,
                0xdd);
VEMO_DEFINE_IID(IVEMOPropertyList, 0x0d5c87d8, 0x27cf, 0x475f, 0x95, 0xc1, 0x37, 0x4a, 0x7c, 0xf9,
                0x73, 0x6c);
