/*
 * Each root remembers its slot, so a removal can blank that slot without a search, and whatever
 * shifts the slots rewrites those numbers too.
 */
#include "platform/core/RootList.h"

namespace plat {

void RootList::Add(Transform* t) {
    t->rootSlot = slots.size();
    slots.push_back(t);
    ++live;
}

void RootList::Remove(Transform* t) {
    if (!Holds(t)) return;
    slots[t->rootSlot] = nullptr;
    --live;
    // Amortised: each squeeze pays for the holes that made it due.
    const size_t holes = slots.size() - live;
    // With 40 holes and 39 roots this squeezes; with 40 of each, or only 31 holes, it waits.
    if (holes >= 32 && holes > live) Squeeze();
}

size_t RootList::IndexOf(const Transform* t) const {
    if (!Holds(t)) return live;
    size_t index = 0;
    for (size_t i = 0; i < t->rootSlot; ++i)
        if (slots[i]) ++index;
    return index;
}

void RootList::Insert(size_t index, Transform* t) {
    // Without holes, a place among the roots is also a slot number.
    Squeeze();
    if (index > slots.size()) index = slots.size();
    slots.insert(slots.begin() + static_cast<std::ptrdiff_t>(index), t);
    ++live;
    for (size_t i = index; i < slots.size(); ++i) slots[i]->rootSlot = i;
}

void RootList::Squeeze() {
    size_t to = 0;
    for (Transform* t : slots) {
        if (!t) continue;
        t->rootSlot = to;
        slots[to++] = t;
    }
    slots.resize(to);
}

}  // namespace plat
