// TBRXListenerList: registered listeners of one interface, enumerated under a lock.
#pragma once

#include "CriticalSection.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <vector>

// Listeners are not owned: each one registers for its lifetime and removes itself before it
// goes. During an enumeration a listener may remove itself or any other: a removed listener
// is not called any more, and no remaining one is skipped or called twice. A listener added
// during an enumeration is called from the next one on. Enumerations may nest.
template <class I> class TBRXListenerList {
public:
    void Add(I* listener) {
        std::lock_guard lock(lock_);
        if (listener && std::find(items_.begin(), items_.end(), listener) == items_.end())
            items_.push_back(listener);
    }

    void Remove(I* listener) {
        std::lock_guard lock(lock_);
        auto it = std::find(items_.begin(), items_.end(), listener);
        if (it == items_.end())
            return;
        if (depth_ > 0)
            *it = nullptr; // compacted when the outermost enumeration ends
        else
            items_.erase(it);
    }

    bool Contains(const I* listener) const {
        return listener && std::find(items_.begin(), items_.end(), listener) != items_.end();
    }
    size_t Count() const {
        return static_cast<size_t>(
            std::count_if(items_.begin(), items_.end(), [](I* l) { return l; }));
    }

    // Calls `visit(listener)` for every listener in list order.
    template <class F> void Enumerate(F&& visit) {
        std::lock_guard lock(lock_);
        struct Depth {
            TBRXListenerList& list;
            explicit Depth(TBRXListenerList& l) : list(l) { ++list.depth_; }
            ~Depth() {
                if (--list.depth_ == 0)
                    std::erase(list.items_, nullptr);
            }
        } depth(*this);
        const size_t count = items_.size();
        for (size_t i = 0; i < count; ++i)
            if (I* listener = items_[i])
                visit(listener);
    }

private:
    TBRXCriticalSection lock_;
    std::vector<I*> items_;
    int depth_ = 0;
};
