// TInterfacedObjectEx: the reference-counted base of the plug-in's host-interface objects.
#pragma once

#include "host/api/apiTypes.h"
#include "runtime/base/Exceptions.h"

#include <atomic>
#include <cstdint>
#include <utility>

// The count is 1 from allocation on, so that references taken and dropped inside a
// constructor never free the object; once construction has finished Create() hands that
// reference to the caller. Release frees the object at 0.
//
// A subclass implements its interfaces' QueryInterface by answering them through
// AnswerInterface and falling back to TInterfacedObjectEx::QueryInterface, and forwards
// AddRef/Release of every interface to AddRefObject/ReleaseObject (VEMO_INTERFACED_OBJECT).
class TInterfacedObjectEx {
public:
    TInterfacedObjectEx(const TInterfacedObjectEx&) = delete;
    TInterfacedObjectEx& operator=(const TInterfacedObjectEx&) = delete;

    // Constructs a T and answers it with one reference, which the caller owns (TComPtr::Attach).
    template <class T, class... Args> static T* Create(Args&&... args) {
        return new T(std::forward<Args>(args)...);
    }

    uint32_t AddRefObject() { return static_cast<uint32_t>(refCount_.fetch_add(1) + 1); }
    uint32_t ReleaseObject() {
        const int32_t count = refCount_.fetch_sub(1) - 1;
        if (count == 0)
            delete this;
        return static_cast<uint32_t>(count);
    }
    int32_t RefCount() const { return refCount_.load(); }

    // Frees an object nobody references; raises EInvalidOperation "Invalid Pointer" when a
    // reference is still held (the object then stays alive).
    static void Destroy(TInterfacedObjectEx* object);

protected:
    TInterfacedObjectEx() = default;
    virtual ~TInterfacedObjectEx() = default;

    // No interface is declared here: VEMO_E_NOINTERFACE, with *object null.
    virtual HRESULT QueryObjectInterface(const GUID& iid, void** object);

    // Answers `self` as `*object` with a reference added.
    template <class I> HRESULT AnswerInterface(I* self, void** object) {
        AddRefObject();
        *object = self;
        return VEMO_S_OK;
    }

private:
    std::atomic<int32_t> refCount_{1};
};

// Implements IVEMOUnknown's three operations of a class deriving from TInterfacedObjectEx.
#define VEMO_INTERFACED_OBJECT                                                                     \
    HRESULT VEMO_STDCALL QueryInterface(const GUID& iid, void** object) override {                 \
        if (!object)                                                                               \
            return VEMO_E_INVALIDARG;                                                              \
        *object = nullptr;                                                                         \
        return QueryObjectInterface(iid, object);                                                  \
    }                                                                                              \
    uint32_t VEMO_STDCALL AddRef() override {                                                      \
        return AddRefObject();                                                                     \
    }                                                                                              \
    uint32_t VEMO_STDCALL Release() override {                                                     \
        return ReleaseObject();                                                                    \
    }
