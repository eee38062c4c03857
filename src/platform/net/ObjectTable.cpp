/*
 * Keeps the objects in an id map, with a sorted list of plain pointers as a cache of it. Add,
 * Remove, RemoveId and TakeAll mark the list stale and InOrder rebuilds it; until then Find goes
 * to the map. Ids for spawns are handed out from blocks, and queued despawns and releases leave
 * through calls that empty their queue.
 */
#include "platform/net/ObjectTable.h"

#include <algorithm>

#include "platform/net/NetworkObject.h"
#include "platform/net/Wire.h"

namespace plat::net {

NetworkObject* ObjectTable::Find(NetworkId id) const {
    if (!orderDirty) {  // the sorted list is compact; the map is only for when it is being rebuilt
        auto it = std::lower_bound(ordered.begin(), ordered.end(), id,
                                   [](const Entry& e, NetworkId v) { return e.first < v; });
        // IsDead reads through a plain pointer, which is why an object has to leave the table, and
        // so mark the list stale, before it is freed.
        return it != ordered.end() && it->first == id && !it->second->IsDead() ? it->second : nullptr;
    }
    auto it = objects.find(id);
    return it == objects.end() ? nullptr : it->second.Get();
}

const std::vector<ObjectTable::Entry>& ObjectTable::InOrder() {
    if (orderDirty) {
        ordered.clear();
        for (auto& [id, ref] : objects)
            if (NetworkObject* o = ref.Get()) ordered.emplace_back(id, o);
        std::sort(ordered.begin(), ordered.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
        orderDirty = false;
    }
    return ordered;
}

std::vector<NetworkId> ObjectTable::IdsInOrder() {
    // A copy, so the caller can go on through it while the table changes.
    std::vector<NetworkId> ids;
    for (auto& [id, obj] : InOrder()) ids.push_back(id);
    return ids;
}

bool ObjectTable::Add(NetworkId id, NetworkObject& obj) {
    // 0 is what TakeId gives when it has no id, so it cannot name an object. An entry whose object
    // died still holds its id until it is removed.
    if (id == 0 || objects.count(id)) return false;
    objects[id] = Ref<NetworkObject>(&obj);
    orderDirty = true;
    return true;
}

void ObjectTable::Remove(NetworkObject& obj) {
    auto it = objects.find(obj.id);
    // Another object may be stored under this id; its entry stays.
    if (it != objects.end() && it->second.Get() == &obj) {
        objects.erase(it);
        orderDirty = true;
    }
    ForgetPlayerObjectsOf(&obj);
}

void ObjectTable::RemoveId(NetworkId id) {
    objects.erase(id);
    orderDirty = true;
}

std::unordered_map<NetworkId, Ref<NetworkObject>> ObjectTable::TakeAll() {
    auto all = std::move(objects);
    objects.clear();
    orderDirty = true;
    return all;
}

void ObjectTable::SetPlayerObject(PlayerRef player, NetworkObject* obj) {
    if (obj) playerObjects[player] = Ref<NetworkObject>(obj);
    else playerObjects.erase(player);
}

Ref<NetworkObject> ObjectTable::PlayerObject(PlayerRef player) const {
    auto it = playerObjects.find(player);
    return it == playerObjects.end() ? Ref<NetworkObject>() : it->second;
}

void ObjectTable::ForgetPlayerObjectsOf(const NetworkObject* obj) {
    for (auto p = playerObjects.begin(); p != playerObjects.end();) {
        if (p->second.Get() == obj) p = playerObjects.erase(p);
        else ++p;
    }
}

bool ObjectTable::AddIdBlock(NetworkId base, uint32_t count) {
    // The last test keeps base + count from wrapping: the end is 0xFFFFFFFF at most, so that top
    // id is never handed out.
    if (base < kFirstSpawnId || count == 0 || base > 0xFFFFFFFFu - count) return false;
    idBlocks.emplace_back(base, base + count);
    idBlockRequested = false;
    return true;
}

NetworkId ObjectTable::TakeId() {
    while (!idBlocks.empty()) {
        // References into the block, so next++ uses the id up: [b, b + 3) gives b, b + 1 and b +
        // 2, then the empty block is erased and the following one tried.
        auto& [next, end] = idBlocks.front();
        if (next < end) return next++;
        idBlocks.erase(idBlocks.begin());
    }
    return 0;
}

bool ObjectTable::ShouldRequestIds() {
    uint64_t left = 0;
    for (auto& [next, end] : idBlocks) left += end - next;
    if (left >= kIdBlockRefill || idBlockRequested) return false;
    // Stays set until AddIdBlock accepts a block, so calling this repeatedly asks once.
    idBlockRequested = true;
    return true;
}

void ObjectTable::QueueDespawn(NetworkObject& obj) { pendingDespawns.emplace_back(&obj); }

void ObjectTable::QueueRelease(NetworkObject& obj) { pendingReleases.emplace_back(&obj); }

std::vector<Ref<NetworkObject>> ObjectTable::TakeDespawns() {
    auto list = std::move(pendingDespawns);
    pendingDespawns.clear();
    return list;
}

std::vector<Ref<NetworkObject>> ObjectTable::TakeReleases() {
    auto list = std::move(pendingReleases);
    pendingReleases.clear();
    return list;
}

void ObjectTable::ClearSession() {
    sceneObjects.clear();
    playerObjects.clear();
    pendingDespawns.clear();
    pendingReleases.clear();
}

}  // namespace plat::net
