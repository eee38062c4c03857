#pragma once
// What the spawner asks of an item: the facts of its kind that a template
// carries, where it lies, whose car it is, and the few values the spawner
// sets on the items it makes. Item implements it; the spawner finds items
// through the usual component searches on this type.
#include <cstdint>
#include <string>

#include "game/world/Items.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "platform/net/SessionTypes.h"

namespace plat {
class Transform;
}  // namespace plat
namespace plat::net {
class NetworkObject;
}  // namespace plat::net

namespace game {

// What a freshly spawned car's item is told: whose it is, where it starts,
// who drives it.
struct CarHandOver {
    std::string access;
    std::string ownerName;
    plat::Vector3 teleportPos;
    plat::Quaternion teleportRot = plat::Quaternion::Identity();
    plat::net::PlayerRef inputAuth;
};

class SpawnerItem {
public:
    // ---- the kind, as a template sets it ----
    virtual Items ItemKind() const = 0;
    // How many of this kind a level may hold.
    virtual int32_t MaximumOfKind() const = 0;
    virtual bool GoesOnWall() const = 0;
    virtual bool IsLevelExit() const = 0;

    // ---- the live item ----
    virtual const plat::Transform& ItemTransform() const = 0;
    virtual plat::net::NetworkObject* ItemObject() const = 0;
    // A car of that user that is not on its way out.
    virtual bool IsCarOf(const std::string& username) const = 0;

    // ---- what the spawner sets ----
    virtual void TakeOverCar(const CarHandOver& car) = 0;
    virtual void SetStartCharge(float charge) = 0;
    virtual void SetLocked(bool locked) = 0;

protected:
    ~SpawnerItem() = default;
};

}  // namespace game
