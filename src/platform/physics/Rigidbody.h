#pragma once
// A simulated body. Its colliders (on its object and children, up to the
// next body or controller) form one compound shape. World frame throughout;
// angular velocities in rad/s.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"

class btRigidBody;
class btCompoundShape;

namespace plat {

class Collider;
class PhysicsWorld;

// Flags of Rigidbody::constraints.
enum RigidbodyConstraint : int {
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
};

class Rigidbody : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    float Mass() const { return mass; }
    void SetMass(float m);

    Vector3 Velocity() const;
    void SetVelocity(Vector3 v);
    Vector3 AngularVelocity() const;
    void SetAngularVelocity(Vector3 w);

    // In the object's local frame. Until set, the middle of the colliders.
    // Setting the same value again changes nothing.
    Vector3 CenterOfMass() const;
    void SetCenterOfMass(Vector3 local);

    // A continuous force, applied in the next step as force * dt and then
    // cleared. Wakes the body.
    void AddForce(Vector3 force);

    bool IsKinematic() const { return isKinematic; }
    void SetKinematic(bool on);
    // Kinematic bodies: the next step moves the body there and its velocity
    // reads the change over the step.
    void MoveKinematic(Vector3 position, Quaternion rotation);

    // Sleep zeroes both velocities and deactivates.
    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    // Places the body at once, without a sweep; velocities are kept.
    void Teleport(Vector3 position, Quaternion rotation);
    // The object's pose as the body has it.
    Vector3 Position() const;
    Quaternion Rotation() const;

    bool UseGravity() const { return useGravity; }
    void SetUseGravity(bool on);
    bool DetectCollisions() const { return detectCollisions; }
    void SetDetectCollisions(bool on);
    int Constraints() const { return constraints; }
    void SetConstraints(int flags);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void Describe(auto& t) {
        t.Field("mass", &Rigidbody::mass);
        t.Field("isKinematic", &Rigidbody::isKinematic);
        t.Field("useGravity", &Rigidbody::useGravity);
        t.Field("detectCollisions", &Rigidbody::detectCollisions);
        t.Field("constraints", &Rigidbody::constraints);
    }

private:
    friend class PhysicsWorld;
    friend class Collider;
    friend class WheelAction;
    float mass = 1;
    bool isKinematic = false;
    bool useGravity = true;
    bool detectCollisions = true;
    int constraints = 0;

    // Velocities while the body is not simulated.
    Vector3 linearVelocity;
    Vector3 angularVelocity;
    Vector3 centerOfMass;
    bool centerOfMassSet = false;
    Vector3 pendingForce;
    bool kinematicTargetSet = false;
    Vector3 kinematicPosition;
    Quaternion kinematicRotation;
    bool sleepRequested = false;

    // State kept by the physics world.
    PhysicsWorld* physics = nullptr;
    uint64_t physicsId = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<Collider*> children;          // placed in this body, by id
    std::vector<Collider*> compoundChildren;  // by child index of the compound
    bool compoundDirty = true;
    bool inWorld = false;
    uint64_t syncedVersion = ~0ull;
    int syncedLayer = -1;
    Vector3 preStepVelocity;
    bool movedByTarget = false;
    bool wasActive = false;
};

}  // namespace plat
