// TBRXObjectList: an ordered list that owns its items.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

// Removing an item through the list frees it; Extract hands it out without freeing. An item
// is always out of the list before its destructor runs, so a destructor may safely ask its
// list to Extract it (and gets nothing back).
template <class T> class TBRXObjectList {
public:
    TBRXObjectList() = default;
    TBRXObjectList(const TBRXObjectList&) = delete;
    TBRXObjectList& operator=(const TBRXObjectList&) = delete;
    ~TBRXObjectList() { Clear(); }

    size_t Count() const { return items_.size(); }
    bool IsEmpty() const { return items_.empty(); }
    T* Items(size_t index) const { return items_[index].get(); }
    T* operator[](size_t index) const { return items_[index].get(); }
    void Reserve(size_t count) { items_.reserve(count); }

    T* Add(std::unique_ptr<T> item) {
        items_.push_back(std::move(item));
        return items_.back().get();
    }
    T* Insert(size_t index, std::unique_ptr<T> item) {
        index = std::min(index, items_.size());
        return items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item))
            ->get();
    }

    // Position of `item`, or -1.
    std::ptrdiff_t IndexOf(const T* item) const {
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i].get() == item)
                return static_cast<std::ptrdiff_t>(i);
        return -1;
    }

    // Takes `item` out without freeing it; empty when it is not in the list.
    std::unique_ptr<T> Extract(const T* item) {
        std::ptrdiff_t index = IndexOf(item);
        if (index < 0)
            return nullptr;
        std::unique_ptr<T> owned = std::move(items_[static_cast<size_t>(index)]);
        items_.erase(items_.begin() + index);
        return owned;
    }

    // Frees the item at `index`.
    void Delete(size_t index) {
        if (index >= items_.size())
            return;
        std::unique_ptr<T> owned = std::move(items_[index]);
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    }

    // Frees every item, last first.
    void Clear() {
        while (!items_.empty()) {
            std::unique_ptr<T> owned = std::move(items_.back());
            items_.pop_back();
        }
    }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::unique_ptr<T>> items_;
};
