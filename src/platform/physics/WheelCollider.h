#pragma once
// A wheel of a car body: a suspension ray, a spinning wheel with its own
// inertia, and tyre forces from friction curves over the slip in m/s. The
// wheels of one body are stepped by one Bullet action of that body, after
// the step's integration; their impulses act on the next step.
//
// The wheel object sits at the mount point (the top of the suspension
// travel); the ray goes down the body's up axis by suspensionDistance +
// radius. The spring is measured from full extension, so at rest the wheel
// sags load / spring. Kinematic bodies are only measured: the wheel rolls
// with the ground speed and the slips are filled, nothing is pushed.
#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/math/Vector.h"

namespace plat {

class Collider;
class PhysicsWorld;
class Rigidbody;

// Tyre grip over slip u >= 0: rises to extremumValue at extremumSlip, eases
// to asymptoteValue at asymptoteSlip, flat beyond.
struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1;

    float Evaluate(float slip) const;
    static void Describe(auto& t) {
        t.Field("extremumSlip", &WheelFrictionCurve::extremumSlip);
        t.Field("extremumValue", &WheelFrictionCurve::extremumValue);
        t.Field("asymptoteSlip", &WheelFrictionCurve::asymptoteSlip);
        t.Field("asymptoteValue", &WheelFrictionCurve::asymptoteValue);
        t.Field("stiffness", &WheelFrictionCurve::stiffness);
    }
};

struct WheelSpring {
    float spring = 25000;
    float damper = 1500;
    float targetPosition = 0.5f;  // kept for the templates; the spring ignores it
    static void Describe(auto& t) {
        t.Field("spring", &WheelSpring::spring);
        t.Field("damper", &WheelSpring::damper);
        t.Field("targetPosition", &WheelSpring::targetPosition);
    }
};

struct WheelHit {
    Vector3 point;
    Vector3 normal;
    Ref<Collider> collider;
    float force = 0;  // the suspension load, N
    Vector3 forwardDir;
    Vector3 sidewaysDir;  // to the right of forwardDir
    float forwardSlip = 0;   // wheel surface speed minus ground speed along forwardDir, m/s
    float sidewaysSlip = 0;  // ground speed along sidewaysDir, m/s

    GameObject* Object() const;
    const std::string& Tag() const;
};

class WheelCollider : public Component {
public:
    float radius = 0.5f;
    float mass = 20;  // sets the wheel's inertia only
    float suspensionDistance = 0.3f;
    WheelSpring suspensionSpring;
    WheelFrictionCurve forwardFriction{0.4f, 1, 0.8f, 0.5f, 1};
    WheelFrictionCurve sidewaysFriction{0.2f, 1, 0.5f, 0.75f, 1};
    float motorTorque = 0;  // N·m
    float brakeTorque = 0;  // N·m, >= 0
    float steerAngle = 0;   // degrees about the body's up axis, + toward its right
    // Spin loss, N·m·s.
    float spinDamping = 0.25f;

    // Signed spin, revolutions a minute; + rolling forward.
    float Rpm() const;
    float AngularVelocity() const { return omega; }
    float Inertia() const;
    bool IsGrounded() const { return grounded; }
    bool GetGroundHit(WheelHit& out) const;
    // The body the wheel pushes (the first one on its object or parents).
    Rigidbody* AttachedRigidbody() const;

    // The layers the suspension ray finds ground on.
    static constexpr uint32_t kGroundLayers = (1u << 0) | (1u << 9);

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(auto& t) {
        t.Field("radius", &WheelCollider::radius);
        t.Field("mass", &WheelCollider::mass);
        t.Field("suspensionDistance", &WheelCollider::suspensionDistance);
        t.Field("suspensionSpring", &WheelCollider::suspensionSpring);
        t.Field("forwardFriction", &WheelCollider::forwardFriction);
        t.Field("sidewaysFriction", &WheelCollider::sidewaysFriction);
        t.Field("spinDamping", &WheelCollider::spinDamping);
    }

private:
    friend class PhysicsWorld;
    friend class WheelAction;
    PhysicsWorld* physics = nullptr;
    float omega = 0;  // rad/s
    float compression = 0;
    bool grounded = false;
    WheelHit hit;
    Vector3 lastMount;
    bool lastMountValid = false;
};

}  // namespace plat
