#pragma once
// One peer's physics: a Bullet world of its own, stepped once per fixed step
// of its World. Nothing here is process-wide, so several peers run side by
// side in one process.
//
// Each fixed step: dirty transforms are pushed before the components'
// OnFixedStep; after it the world steps once, the bodies write their poses
// back, contact events are delivered, then trigger events. Every event list
// is sorted by (receiver, other) registration order first.
//
// Coordinates go into Bullet unchanged (x right, y up, z forward); angles in
// this API are degrees.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Reflection.h"
#include "platform/core/WorldSystem.h"
#include "platform/math/Vector.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"

class btCollisionObject;
class btDynamicsWorld;

namespace plat {

class WheelAction;

enum class QueryTriggers { Ignore, Include };

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Ref<Collider> collider;
    int layer = 0;
    std::string tag;

    GameObject* Object() const;
    Rigidbody* Body() const;
};

// A capsule sweep's first blocking hit (the character controller's moves).
struct SweepHit {
    float distance = 0;  // along the sweep
    Vector3 normal;      // away from the surface that was hit
    Vector3 point;
    Collider* collider = nullptr;
};

class PhysicsWorld : public WorldSystem {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    static PhysicsWorld& Of(World& world);

    World& GetWorld() const { return world; }
    Vector3 Gravity() const { return gravity; }
    void SetGravity(Vector3 g);

    // Which layers' solid colliders and bodies collide with each other.
    // Characters and trigger volumes never take part. By default only layers
    // 0 (default) and 9 (car body) collide, with each other.
    void SetLayerCollision(int a, int b, bool collide);
    bool LayersCollide(int a, int b) const;

    // Pushes every transform written since the last push to the simulation
    // (bodies take it as a teleport that keeps their velocities). Steps and
    // queries do it first.
    void SyncTransforms();

    // Closest hit within maxDistance (inclusive). The direction is
    // normalised; a zero direction hits nothing. Colliders that contain the
    // origin are not hit, and triangle meshes are not hit from behind.
    std::optional<RaycastHit> Raycast(Vector3 origin, Vector3 direction, float maxDistance, LayerMask mask,
                                      QueryTriggers triggers = QueryTriggers::Ignore);
    // True when a collider meets the segment; a hit closer than kLinecastEndSlop
    // to `to` does not count.
    bool Linecast(Vector3 from, Vector3 to, LayerMask mask, RaycastHit* hit = nullptr,
                  QueryTriggers triggers = QueryTriggers::Ignore);
    static constexpr float kLinecastEndSlop = 0.02f;

    // One simulation step of dt seconds with its events (the frame calls it
    // once per fixed step).
    void Simulate(float dt);
    // Manifold points at most this far apart count as touching.
    static constexpr float kContactDistance = 0.005f;

    // WorldSystem hooks.
    void OnBeforeFixedStep() override;
    void OnFixedStepPhase() override;

private:
    friend class Collider;
    friend class Rigidbody;
    friend class CharacterController;
    friend class WheelCollider;
    friend class WheelAction;
    struct Bullet;

    // Capsule queries for the character controller; `pivot` is the bottom
    // centre. Only solid (non-trigger) colliders on `mask`, not those of
    // `ignore`. They push nothing first (the controller does).
    std::optional<SweepHit> SweepCapsule(float radius, float height, Vector3 pivot, Vector3 delta, uint32_t mask,
                                         const CharacterController* ignore);
    // A ray against the same solid colliders.
    std::optional<RaycastHit> RaycastSolid(Vector3 origin, Vector3 direction, float maxDistance, uint32_t mask,
                                           const CharacterController* ignore);
    // A wheel's suspension ray: solid colliders of the wheel layers, not
    // those of the wheel's own body.
    std::optional<RaycastHit> RaycastForWheel(Vector3 origin, Vector3 direction, float maxDistance, uint32_t mask,
                                              const Rigidbody* own);
    // Whether a simulated body's bounds reach into the box.
    bool AnyBodyOverlaps(Vector3 min, Vector3 max) const;
    // Push-out vectors, one per penetrating collider, deepest contact each.
    std::vector<Vector3> CapsulePenetrations(float radius, float height, Vector3 pivot, uint32_t mask,
                                             const CharacterController* ignore);

    struct TriggerPair {
        Ref<Collider> trigger;
        Ref<Collider> other;
        uint64_t triggerId;
        uint64_t otherId;
    };
    struct TouchKey {
        uint64_t a;
        uint64_t b;
        auto operator<=>(const TouchKey&) const = default;
    };
    struct FilterInfo;

    void Register(Collider& c);
    void Unregister(Collider& c);
    void Register(Rigidbody& b);
    void Unregister(Rigidbody& b);
    void Register(CharacterController& k);
    void Unregister(CharacterController& k);
    void Register(WheelCollider& w);
    void Unregister(WheelCollider& w);
    // One action per body with wheels, made again when wheels or bodies come
    // and go.
    void SyncWheelActions();
    void BodyChanged(Rigidbody& b);
    void ShiftCenterOfMass(Rigidbody& b, Vector3 local);
    // The closest hit the filter accepts (any one with its anyHit).
    std::optional<RaycastHit> RayQuery(Vector3 origin, Vector3 direction, float maxDistance, const FilterInfo& f);
    static void PreTick(btDynamicsWorld* dynamics, float timeStep);
    void FindOwner(const Collider& c, Rigidbody*& body, CharacterController*& controller) const;
    void ShapeChanged(Collider& c);

    void Place(Collider& c);
    void Unplace(Collider& c, bool requeue = true);
    void PlacePending();
    void SyncBodies();
    void SyncLayers();
    // What a character's sweeps need pushed: new colliders and bodies.
    void SyncForCharacters();
    void EnsureShape(Collider& c, bool forBody);
    void RebuildBody(Rigidbody& b);
    void AddBodyToWorld(Rigidbody& b);
    void RemoveBodyFromWorld(Rigidbody& b);
    void ApplyBodySettings(Rigidbody& b);
    void TeleportBody(Rigidbody& b, Vector3 pos, Quaternion rot, bool keepVelocity);
    void WriteBackPoses();
    void MarkSynced(Rigidbody& b);
    void Refilter(btCollisionObject& o);
    void ResetObjectShape(Collider& c);
    uint64_t IdOf(const btCollisionObject* o) const;
    bool Accepts(const Collider& c, const FilterInfo& f) const;
    void DeliverContacts();
    void DeliverTriggers();
    Collider* ColliderOf(const btCollisionObject* o, int childIndex) const;
    Rigidbody* BodyOf(const btCollisionObject* o) const;
    bool SolidPair(const btCollisionObject* a, const btCollisionObject* b) const;
    int LayerOf(const btCollisionObject* o) const;

    World& world;
    std::unique_ptr<Bullet> impl;
    Vector3 gravity{0, -9.81f, 0};
    uint32_t collisionMatrix[32] = {};
    uint64_t nextId = 0;
    struct Watch {
        const Transform* transform;
        uint64_t version;
    };
    std::vector<Collider*> colliders;  // registered, by id
    std::vector<Watch> watches;        // the transform of each of them, same order
    std::vector<Collider*> pending;    // registered, waiting to be placed
    std::vector<Collider*> volumes;    // placed trigger volumes, by id
    std::vector<Rigidbody*> bodies;
    std::vector<CharacterController*> controllers;
    std::vector<WheelCollider*> wheels;  // in registration order
    std::vector<std::unique_ptr<WheelAction>> wheelActions;
    bool wheelsDirty = false;
    bool attachmentsDirty = false;
    bool syncing = false;
    std::vector<TriggerPair> triggerPairs;  // sorted by (triggerId, otherId)
    std::vector<TouchKey> touching;
};

}  // namespace plat
