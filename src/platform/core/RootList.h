#pragma once
// The root objects of a scene, in the order they came. Taking one out leaves
// a hole that walks skip, so removing any of many roots costs the same; the
// holes are squeezed out once they outnumber the roots left, keeping the
// order.
#include <cstddef>
#include <vector>

#include "platform/core/Transform.h"

namespace plat {

class RootList {
public:
    // Walks the roots; an index into the slots, so roots added while a walk
    // runs are met by it.
    class Iterator {
    public:
        using value_type = Transform*;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Iterator(const RootList* list, size_t at) : list(list), at(at) { Skip(); }
        Transform* operator*() const { return list->slots[at]; }
        Iterator& operator++() {
            ++at;
            Skip();
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& o) const { return Done() == o.Done() && (Done() || at == o.at); }

    private:
        bool Done() const { return !list || at >= list->slots.size(); }
        void Skip() {
            while (!Done() && !list->slots[at]) ++at;
        }
        const RootList* list = nullptr;
        size_t at = 0;
    };

    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {}; }
    size_t size() const { return live; }
    bool empty() const { return live == 0; }

    void Add(Transform* t);
    // No-op for a transform that is not in the list.
    void Remove(Transform* t);
    // The root's place among the roots; size() when it is not in the list.
    size_t IndexOf(const Transform* t) const;
    // Puts a root (not in the list) at that place, or last.
    void Insert(size_t index, Transform* t);
    // The roots as they stand (for walks that destroy as they go).
    std::vector<Transform*> Snapshot() const { return {begin(), end()}; }

private:
    bool Holds(const Transform* t) const { return t->rootSlot < slots.size() && slots[t->rootSlot] == t; }
    void Squeeze();

    std::vector<Transform*> slots;  // nullptr: a hole
    size_t live = 0;
};

}  // namespace plat
