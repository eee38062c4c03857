#pragma once
// A diagnostic on spawned cars: for the first physics steps after the car
// enters the session it logs the car's authority and body state at fixed
// checkpoints and whenever a suspicious part of it changes, and reports once
// a dynamic body that never moved. It changes nothing in the game.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Reflection.h"
#include "platform/math/Vector.h"
#include "platform/net/NetworkBehaviour.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace plat::net {
class NetworkTransform;
}  // namespace plat::net

namespace game {

struct PhysicsState {
    bool HasStateAuthority = false;
    bool HasInputAuthority = false;
    bool IsProxy = false;
    bool IsInSimulation = false;
    bool IsKinematic = false;
    bool DetectCollisions = false;
    bool UseGravity = false;
    bool IsSleeping = false;
    int Constraints = 0;
    plat::Vector3 TransformPosition;
    plat::Vector3 RigidbodyPosition;
    plat::Vector3 Velocity;
    float TransformRigidbodyDelta = 0;
    bool PositionMismatch = false;
    int TotalColliderCount = 0;
    int EnabledColliderCount = 0;
    plat::Vector3 ColliderBoundsCenter;
    std::string SceneName;
    int SceneHandle = 0;
    bool IsDefaultPhysicsScene = true;
    std::string ProxyKinematicSetting;
};

class SpawnedCarPhysicsLogger : public plat::net::NetworkBehaviour {
public:
    int monitorFixedFrames = 120;
    int frozenCheckFrame = 20;
    float positionMismatchThreshold = 0.05f;
    float frozenMovementThreshold = 0.005f;

    // What changed between two snapshots, as the log names it; empty when
    // nothing that counts changed.
    static std::string ChangeReason(const PhysicsState& before, const PhysicsState& now);
    static std::string Vector(plat::Vector3 v);
    PhysicsState Snapshot() const;
    std::string Prefix() const;
    std::string Line(std::string_view phase, std::string_view reason, const PhysicsState& s) const;

    int FixedFrame() const { return _fixedFrame; }
    bool ReportedFrozen() const { return _reportedFrozen; }

    void OnCreate() override;
    void Spawned() override;
    void OnFixedStep() override;
    void FixedUpdateNetwork() override;
    void OnUpdate() override;

    static void Describe(auto& t) {
        t.Field("monitorFixedFrames", &SpawnedCarPhysicsLogger::monitorFixedFrames);
        t.Field("frozenCheckFrame", &SpawnedCarPhysicsLogger::frozenCheckFrame);
        t.Field("positionMismatchThreshold", &SpawnedCarPhysicsLogger::positionMismatchThreshold);
        t.Field("frozenMovementThreshold", &SpawnedCarPhysicsLogger::frozenMovementThreshold);
    }

private:
    void Log(std::string_view phase, bool forced);
    void FrozenCheck();
    int MonitorFrames() const { return monitorFixedFrames < 10 ? 10 : monitorFixedFrames; }
    int FrozenFrame() const { return frozenCheckFrame < 1 ? 1 : frozenCheckFrame; }

    plat::Ref<plat::Rigidbody> body;
    plat::Ref<plat::net::NetworkTransform> netTransform;
    std::vector<plat::Ref<plat::Collider>> colliders;
    PhysicsState _previousState;
    bool _hasPreviousState = false;
    plat::Vector3 _spawnRigidbodyPosition;
    int _fixedFrame = 0;
    bool _reportedFrozen = false;
    bool entered = false;
};

}  // namespace game
