// TSchedulerPersistent: the base of every scheduler data-model object (change signal, XML,
// assignment).
#pragma once

#include "runtime/base/LockablePersistent.h"
#include "runtime/base/Xml.h"

#include <cstdint>
#include <string_view>

// A stored integer as a one-byte enumeration: 0..255 unchanged, anything else 255, so that an
// unknown value stays unknown instead of wrapping onto a known one.
template <class TEnum> constexpr TEnum SchedulerEnumFromInteger(int32_t value) {
    return static_cast<TEnum>(value >= 0 && value <= 255 ? value : 255);
}

// Whether the attribute `name` is there, with one lookup; `value` becomes its integer, or 0
// when it is missing or does not read as one.
inline bool SchedulerPresentInteger(const TBRXXMLAttributes& attributes, std::string_view name,
                                    int32_t& value) {
    // A missing attribute answers this very text, which no attribute's text lies in.
    static constexpr char kMissing[] = "";
    const std::string_view text = attributes.GetValueView(name, kMissing);
    value = 0;
    if (text.data() == kMissing)
        return false;
    BRXText::ParseInteger(text, value);
    return true;
}

class TSchedulerPersistent : public TBRXLockablePersistent {
public:
    // Called with the object itself when a change is delivered; may be empty. A handler is a
    // member function bound to its object: two pointers to store and one indirect call, as
    // every task wires three of them and every persistent object holds one.
    class TNotifyEvent {
    public:
        TNotifyEvent() = default;
        // Calls (object->*Handler)(sender); `object` is not owned and must outlive the event.
        template <auto Handler, class T> static TNotifyEvent Bind(T* object) {
            return TNotifyEvent(object, [](void* target, TSchedulerPersistent* sender) {
                (static_cast<T*>(target)->*Handler)(sender);
            });
        }
        explicit operator bool() const { return call_ != nullptr; }
        void operator()(TSchedulerPersistent* sender) const { call_(target_, sender); }

    private:
        using TCall = void (*)(void* target, TSchedulerPersistent* sender);
        TNotifyEvent(void* target, TCall call) : target_(target), call_(call) {}
        void* target_ = nullptr;
        TCall call_ = nullptr;
    };

    TSchedulerPersistent() = default;
    ~TSchedulerPersistent() override;

    // The class name as stored and reported ("TSchedulerEvent", ...); every class overrides it.
    virtual const char* ClassName() const { return "TSchedulerPersistent"; }

    // Signals a content change through the update counting: at once, or once at the final
    // EndUpdate when inside an update.
    using TBRXLockablePersistent::Changed;
    virtual void Changed();

    // Read or write this object's own attributes on `node` and its own children below it;
    // the caller creates or finds `node`. Missing attributes load their defaults.
    virtual void DataLoad(TBRXXMLNode node);
    virtual void DataSave(TBRXXMLNode node) const;

    TNotifyEvent OnChanged;

protected:
    // Copies `source` through a scratch node "task": source.DataSave, then DataLoad. Raises
    // EInvalidOperation "<this class> <> <source class>" unless both are of exactly the same
    // class (a subclass is refused too); this object is then unchanged.
    void DoAssign(const TBRXLockablePersistent& source) override;
    // Calls OnChanged with this object.
    void DoChanged(TBRXChanges changes) override;
};
