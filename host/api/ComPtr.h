// TComPtr: the smart pointer that holds every reference to a host-interface object.
#pragma once

#include "apiTypes.h"

#include <cstddef>
#include <utility>

// Holds one reference to a T (any interface deriving from IVEMOUnknown), released when the
// pointer is reset, reassigned or destroyed.
// - TComPtr<T>(raw) and Reset(raw) add a reference; Attach(raw) takes over one the caller
//   already owns; Detach() hands the reference back without releasing it.
// - Copies add a reference, moves transfer it.
// - Put() releases what is held and answers the address of the slot, for out-parameters
//   (`core->GetPath(0, str.Put())`); PutVoid() is the same as void** for QueryInterface.
// - QueryFrom(source) and As<U>() ask for another interface by its identifier
//   (VEMOInterfaceId); on failure the result is empty and the host's code is answered.
template <class T> class TComPtr {
public:
    TComPtr() = default;
    TComPtr(std::nullptr_t) {}
    explicit TComPtr(T* raw) : ptr_(raw) { AddRefHeld(); }
    TComPtr(const TComPtr& other) : ptr_(other.ptr_) { AddRefHeld(); }
    TComPtr(TComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    ~TComPtr() { ReleaseHeld(); }

    TComPtr& operator=(const TComPtr& other) {
        if (this != &other)
            Reset(other.ptr_);
        return *this;
    }
    TComPtr& operator=(TComPtr&& other) noexcept {
        if (this != &other) {
            ReleaseHeld();
            ptr_ = std::exchange(other.ptr_, nullptr);
        }
        return *this;
    }
    TComPtr& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }

    // Holds `raw` with a reference of its own (or nothing for null).
    void Reset(T* raw = nullptr) {
        if (raw)
            raw->AddRef();
        T* old = std::exchange(ptr_, raw);
        if (old)
            old->Release();
    }
    // Takes over a reference the caller owns.
    void Attach(T* raw) {
        T* old = std::exchange(ptr_, raw);
        if (old)
            old->Release();
    }
    [[nodiscard]] T* Detach() { return std::exchange(ptr_, nullptr); }

    T** Put() {
        Reset();
        return &ptr_;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

    T* Get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    T& operator*() const { return *ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

    // Asks `source` for T; empty and the failure code when it does not answer one.
    // `source` may be the object this pointer holds.
    HRESULT QueryFrom(IVEMOUnknown* source) {
        void* found = nullptr;
        HRESULT result =
            source ? source->QueryInterface(VEMOInterfaceId<T>::value, &found) : VEMO_E_NOINTERFACE;
        if (VEMOFailed(result) || !found) {
            found = nullptr;
            if (VEMOSucceeded(result))
                result = VEMO_E_NOINTERFACE;
        }
        Attach(static_cast<T*>(found));
        return result;
    }
    template <class U> TComPtr<U> As() const {
        TComPtr<U> other;
        other.QueryFrom(ptr_);
        return other;
    }

    friend bool operator==(const TComPtr& a, const TComPtr& b) { return a.ptr_ == b.ptr_; }
    friend bool operator==(const TComPtr& a, std::nullptr_t) { return a.ptr_ == nullptr; }

private:
    void AddRefHeld() {
        if (ptr_)
            ptr_->AddRef();
    }
    void ReleaseHeld() {
        if (T* old = std::exchange(ptr_, nullptr))
            old->Release();
    }

    T* ptr_ = nullptr;
};
