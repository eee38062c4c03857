#pragma once
// This peer's table of the session's objects: the networked objects by id
// (and in id order), the objects of the session's scene, the object each
// player registered, the blocks of ids this peer spawns with, and the
// despawns and authority releases that wait for their step.
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/net/SessionTypes.h"

namespace plat::net {

class NetworkObject;

class ObjectTable {
public:
    using Entry = std::pair<NetworkId, NetworkObject*>;

    // ---- objects by id ----
    NetworkObject* Find(NetworkId id) const;
    bool Contains(NetworkId id) const { return objects.count(id) > 0; }
    size_t Count() const { return objects.size(); }
    // The live objects sorted by id, rebuilt after a change. An object
    // leaves the table before it is freed.
    const std::vector<Entry>& InOrder();
    std::vector<NetworkId> IdsInOrder();
    // False when the id is taken.
    bool Add(NetworkId id, NetworkObject& obj);
    // Takes the object out if it is the one under its id; its player-object
    // registrations go too.
    void Remove(NetworkObject& obj);
    void RemoveId(NetworkId id);
    // Empties the table, handing over what it held.
    std::unordered_map<NetworkId, Ref<NetworkObject>> TakeAll();

    // ---- the session's scene ----
    std::vector<Ref<NetworkObject>>& SceneObjects() { return sceneObjects; }

    // ---- players' objects ----
    void SetPlayerObject(PlayerRef player, NetworkObject* obj);
    Ref<NetworkObject> PlayerObject(PlayerRef player) const;
    void ClearPlayerObject(PlayerRef player) { playerObjects.erase(player); }

    // ---- ids for spawns ----
    // A block [base, base + count) the service gave; false for one that is
    // not a block of spawn ids.
    bool AddIdBlock(NetworkId base, uint32_t count);
    // The next free id, 0 when none is left.
    NetworkId TakeId();
    // True once when the ids run low: a block is to be asked for. The next
    // block that arrives allows another request.
    bool ShouldRequestIds();

    // ---- waiting for their step ----
    void QueueDespawn(NetworkObject& obj);
    bool HasDespawns() const { return !pendingDespawns.empty(); }
    std::vector<Ref<NetworkObject>> TakeDespawns();
    void QueueRelease(NetworkObject& obj);
    bool HasReleases() const { return !pendingReleases.empty(); }
    std::vector<Ref<NetworkObject>> TakeReleases();

    // Forgets the players' objects, the scene and the queues (not the ids).
    void ClearSession();

private:
    void ForgetPlayerObjectsOf(const NetworkObject* obj);

    std::unordered_map<NetworkId, Ref<NetworkObject>> objects;
    std::vector<Entry> ordered;
    bool orderDirty = true;
    std::map<PlayerRef, Ref<NetworkObject>> playerObjects;
    std::vector<Ref<NetworkObject>> sceneObjects;
    std::vector<std::pair<NetworkId, NetworkId>> idBlocks;  // [next, end)
    bool idBlockRequested = false;
    std::vector<Ref<NetworkObject>> pendingDespawns;
    std::vector<Ref<NetworkObject>> pendingReleases;
};

}  // namespace plat::net
