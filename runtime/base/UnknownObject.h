// TBRXUnknownObject: the runtime's reference-counted object, freed when its count drops to 0.
#pragma once

#include "RuntimeApi.h"

#include <atomic>
#include <cstdint>

class VEMO_RUNTIME_API TBRXUnknownObject {
public:
    TBRXUnknownObject() = default;
    TBRXUnknownObject(const TBRXUnknownObject&) = delete;
    TBRXUnknownObject& operator=(const TBRXUnknownObject&) = delete;

    // Both answer the new count. Release frees the object at 0.
    uint32_t AddRefObject() { return ++refCount_; }
    uint32_t ReleaseObject() {
        uint32_t count = --refCount_;
        if (count == 0)
            delete this;
        return count;
    }
    uint32_t RefCount() const { return refCount_; }

protected:
    virtual ~TBRXUnknownObject() = default;

private:
    std::atomic<uint32_t> refCount_{0};
};
