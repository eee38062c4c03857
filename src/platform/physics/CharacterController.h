#pragma once
// The kinematic character controller: a capsule that walks by sweeps against
// the solid colliders of layers 0 and 9, on its own (no body, no solver).
//
// The object's pivot is the bottom centre of the capsule. The controller
// makes a child "KCCCollider" holding its capsule (hit by queries, raises no
// triggers); capsule colliders on its own object are sensors that take the
// capsule's size. The body turns by the look yaw only.
#include <cstdint>
#include <optional>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"

namespace plat {

class CapsuleCollider;
class PhysicsWorld;
struct SweepHit;
struct SlideContacts;

struct CapsuleShape {
    float radius = 0.3f;
    float height = 1.85f;
};

// What the session layer replicates.
struct CharacterState {
    Vector3 position;
    Vector3 velocity;
    float lookYaw = 0;
    float lookPitch = 0;
    bool grounded = false;
    uint32_t teleportCount = 0;
};

class CharacterController : public Component {
public:
    static constexpr float kSkin = 0.01f;
    static constexpr float kStepOffset = 0.3f;
    static constexpr float kSlopeLimit = 50.0f;  // degrees; steeper acts as a wall
    static constexpr float kGroundProbe = 0.05f;
    static constexpr int kSlideIterations = 4;
    static constexpr int kDepenetrationIterations = 3;
    static constexpr uint32_t kSolidLayers = (1u << 0) | (1u << 9);
    static constexpr const char* kColliderName = "KCCCollider";

    float Gravity() const { return gravity; }
    void SetGravity(float g) { gravity = g; }

    // One tick of movement (dt: the tick's length). The horizontal velocity
    // is taken as given; the vertical speed follows gravity, and a jump
    // impulse sets it to at least `jumpImpulse` when grounded. Collides and
    // slides, climbs steps up to kStepOffset, treats faces steeper than
    // kSlopeLimit as walls, and never pushes bodies.
    void Move(Vector3 velocity, float jumpImpulse, float dt);

    // Degrees; pitch is positive looking down, clamped to [-89, 89]; yaw wraps to [0, 360).
    void AddLookRotation(float deltaPitch, float deltaYaw);
    void SetLookRotation(Quaternion rotation);
    float LookPitch() const { return lookPitch; }
    float LookYaw() const { return lookYaw; }

    // Moves there without a sweep; velocity 0, not grounded, and the teleport
    // counter goes up so that replicas snap.
    void Teleport(Vector3 position);

    // A capsule, or none: no collisions, no triggers, not hit by queries.
    void SetShape(std::optional<CapsuleShape> shape);
    std::optional<CapsuleShape> Shape() const;
    bool HasShape() const { return hasShape; }

    Vector3 Position() const;
    // Horizontally the motion of the last move over its tick (a wall cuts it);
    // vertically the rise or fall speed, 0 on the ground.
    Vector3 Velocity() const { return velocity; }
    bool IsGrounded() const { return grounded; }
    uint32_t TeleportCount() const { return teleportCount; }

    CharacterState State() const;
    // Sets the whole state without a sweep (replicas).
    void ApplyState(const CharacterState& state);
    // A replica's Move does nothing; its pose comes from ApplyState.
    void SetProxy(bool on) { proxy = on; }
    bool IsProxy() const { return proxy; }

    CapsuleCollider* OwnCollider() const { return capsule.Get(); }

    void OnCreate() override;
    void OnEnable() override;
    void OnDestroy() override;

    static void Describe(auto& t) {
        t.Field("gravity", &CharacterController::gravity);
        t.Field("radius", &CharacterController::radius);
        t.Field("height", &CharacterController::height);
    }

private:
    friend class PhysicsWorld;
    void ApplyShapeToColliders();
    void ApplyBodyRotation();
    // Flat ground within the skin right under the pivot: stand on it.
    bool SettleOnFlatGround(Vector3& pos);
    Vector3 Depenetrate(Vector3 pos);
    bool SweepMove(Vector3& pos, Vector3 dir, float length, SweepHit* hit);
    Vector3 Slide(Vector3 pos, Vector3 motion, bool wallsOnly, float maxStepHeight, SlideContacts& contacts);
    bool IsWalkable(const SweepHit& hit, Vector3 pos, float maxStepHeight);

    float gravity = -9.81f;
    float radius = 0.3f;
    float height = 1.85f;
    bool hasShape = true;

    Vector3 velocity;
    float verticalSpeed = 0;
    bool grounded = false;
    float lookYaw = 0;
    float lookPitch = 0;
    uint32_t teleportCount = 0;
    bool proxy = false;
    bool mayOverlap = true;
    Ref<CapsuleCollider> capsule;
    PhysicsWorld* physics = nullptr;
    uint64_t physicsId = 0;
};

}  // namespace plat
