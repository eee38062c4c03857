/*
 * Hands out table slots for live objects, reusing the last freed slot first, and retires old
 * handles by raising the slot's generation.
 */
#include "platform/core/Ref.h"

#include "platform/core/World.h"

namespace plat {

Handle HandleTable::Add(Referenceable* target) {
    uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.push_back({});
    }
    slots[index].target = target;
    return Handle{index, slots[index].generation};
}

void HandleTable::Remove(Handle h) {
    // A stale or repeated Remove stops here; otherwise one slot could enter the free list twice
    // and be given to two targets.
    if (h.index >= slots.size() || slots[h.index].generation != h.generation) return;
    Slot& s = slots[h.index];
    s.target = nullptr;
    // After {3, 1} is removed, slot 3 next gives out {3, 2}, so the old handle resolves to null.
    // Zero is skipped on wrap because it marks an empty handle.
    if (++s.generation == 0) s.generation = 1;
    freeSlots.push_back(h.index);
}

HandleTable& HandlesOf(World& world) { return world.Handles(); }
Referenceable* ResolveHandle(World* world, Handle h) { return world->Handles().Resolve(h); }

}  // namespace plat
