/*
 * Steps wheels as suspension rays with their own spin and turns load and slip into impulses. On
 * each step updateAction runs StepWheel for every wheel, which casts the ray, fills the hit,
 * queues impulses and updates omega. ApplyPending must run before the next updateAction, because
 * that call starts by clearing the queue. Spin, compression, grounded and the last mount position
 * stay on the wheel and feed the following step.
 */
#include "platform/physics/WheelCollider.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <btBulletDynamicsCommon.h>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelAction.h"

namespace plat {

using bt::FromBt;
using bt::ToBt;

float WheelFrictionCurve::Evaluate(float u) const {
    u = std::fabs(u);
    // Without a positive peak slip the curve is flat, which also avoids dividing by zero below.
    if (!(extremumSlip > 0)) return asymptoteValue;
    if (u < extremumSlip) {
        const float t = u / extremumSlip;
        // A parabola that arrives at the peak with no slope: for a peak of 1 at 0.4, slip 0.2
        // gives t = 0.5 and a result of 0.75.
        return extremumValue * (2 * t - t * t);
    }
    if (asymptoteSlip <= extremumSlip || u >= asymptoteSlip) return asymptoteValue;
    const float w = (u - extremumSlip) / (asymptoteSlip - extremumSlip);
    // Smoothstep from peak to tail, level at both ends: the default forward curve at slip 0.6 has
    // w = 0.5 and gives 0.75.
    return extremumValue + (asymptoteValue - extremumValue) * (3 * w * w - 2 * w * w * w);
}

GameObject* WheelHit::Object() const {
    Collider* c = collider.Get();
    return c ? c->gameObject : nullptr;
}

const std::string& WheelHit::Tag() const {
    // Static, so the returned reference stays valid after the call.
    static const std::string kNone;
    GameObject* o = Object();
    return o ? o->Tag() : kNone;
}

float WheelCollider::Rpm() const { return omega * 60.0f / (2.0f * std::numbers::pi_v<float>); }

// A solid disc's inertia: 20 kg at 0.5 m gives 2.5. The floor keeps the divisions by it finite.
float WheelCollider::Inertia() const { return std::max(0.5f * mass * radius * radius, 1e-4f); }

bool WheelCollider::GetGroundHit(WheelHit& out) const {
    if (!grounded) return false;
    out = hit;
    return true;
}

Rigidbody* WheelCollider::AttachedRigidbody() const { return gameObject->GetComponentInParent<Rigidbody>(); }

void WheelCollider::OnEnable() { PhysicsWorld::Of(GetWorld()).Register(*this); }

void WheelCollider::OnDisable() {
    if (physics) physics->Unregister(*this);
    grounded = false;
    // Otherwise the first step after enabling again would read any move made meanwhile as
    // velocity.
    lastMountValid = false;
}

// ---------------------------------------------------------------------------
// The action

WheelAction::WheelAction(PhysicsWorld& physics, Rigidbody& body) : physics(physics), body(&body) {}

void WheelAction::ApplyPending() {
    for (const Push& p : pending) {
        Rigidbody* b = p.body;
        if (!b->body || !b->inWorld) continue;
        btRigidBody& rb = *b->body;
        rb.applyImpulse(p.impulse, p.at);
        // StepWheel decides whether the wheel's own body wakes; another body is woken here so that
        // a sleeping one reacts to the push.
        if (b != body) rb.activate(true);
    }
    pending.clear();
}

void WheelAction::updateAction(btCollisionWorld*, btScalar dt) {
    pending.clear();
    Rigidbody* b = body;
    if (!b || !b->body || !b->inWorld || !(dt > 0)) return;
    // The wheels on the ground share the body: each cancels its part of a slip.
    sharing = 0;
    // The flags still hold the previous step's result; StepWheel overwrites them, so the count has
    // to come first.
    for (WheelCollider* w : wheels)
        if (w->grounded) ++sharing;
    sharing = std::max(sharing, 1);
    for (WheelCollider* w : wheels) StepWheel(*b, *w, static_cast<float>(dt));
}

namespace {

// The slip an impulse along `dir` at `at` takes away, per unit of impulse.
float Denominator(const btRigidBody& rb, const btVector3& at, const btVector3& dir) {
    return rb.computeImpulseDenominator(at, dir);
}

float Sign(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

}  // namespace

void WheelAction::StepWheel(Rigidbody& b, WheelCollider& w, float dt) {
    btRigidBody& rb = *b.body;
    // Moves from Bullet's centre-of-mass frame back to the object's origin, which the local mount
    // position is relative to.
    const btTransform pivot = rb.getWorldTransform() * bt::Offset(-b.centerOfMass);
    // The mount in the body's frame, from the objects' own poses.
    const Vector3 local = b.gameObject->transform.InverseTransformPoint(w.gameObject->transform.Position());
    const Vector3 mount = FromBt(pivot * ToBt(local));
    const Quaternion rot = FromBt(pivot.getRotation());
    const Vector3 up = rot * Vector3::Up();
    const Vector3 forward = rot * Vector3::Forward();
    const bool kinematic = b.isKinematic;
    const float r = std::max(w.radius, 1e-3f);
    const float d = std::max(w.suspensionDistance, 0.0f);
    const float inertia = w.Inertia();

    Vector3 moved;  // the mount's motion over the step, for kinematic bodies
    if (w.lastMountValid) moved = (mount - w.lastMount) / dt;
    w.lastMount = mount;
    w.lastMountValid = true;

    auto ground = physics.RaycastForWheel(mount, up * -1.0f, d + r, WheelCollider::kGroundLayers, &b);
    if (!ground) {
        w.grounded = false;
        // A later landing then measures its compression speed from full extension.
        w.compression = 0;
        w.hit = {};
        if (kinematic) return;
        w.omega += w.motorTorque / inertia * dt;
        SpinDown(w, dt);
        if (w.motorTorque != 0) rb.activate(true);
        return;
    }

    const Vector3 n = ground->normal;
    const Vector3 contact = ground->point;
    // With travel 0.3 and radius 0.5, ground at 0.6 gives 0.2 of compression; the result never
    // exceeds the travel.
    const float x = std::clamp(d + r - ground->distance, 0.0f, d);
    // Compression 0.2, up from 0.19 over 0.02 s, gives 5000 + 750 = 5750 N by default. On a fast
    // rebound the damper term can outweigh the spring, and the clamp stops the ground from
    // pulling.
    const float load = std::max(0.0f, w.suspensionSpring.spring * x +
                                          w.suspensionSpring.damper * (x - w.compression) / dt);
    w.compression = x;

    const Vector3 turned = Quaternion::AngleAxis(w.steerAngle, up) * forward;
    // Lays the steered heading into the ground plane, so tyre forces act along the surface even on
    // a slope.
    Vector3 f = (turned - n * Dot(turned, n)).Normalized();
    if (f == Vector3::Zero()) f = forward;
    const Vector3 s = Cross(n, f);
    const btVector3 at = ToBt(contact);
    const btVector3 rel = at - rb.getCenterOfMassPosition();
    // A kinematic body's speed comes from how far its mount moved since the last step.
    const Vector3 vc = kinematic ? moved : FromBt(rb.getVelocityInLocalPoint(rel));
    const float vLong = Dot(vc, f);
    const float vLat = Dot(vc, s);

    w.grounded = true;
    w.hit.point = contact;
    w.hit.normal = n;
    w.hit.collider = ground->collider;
    w.hit.force = load;
    w.hit.forwardDir = f;
    w.hit.sidewaysDir = s;
    w.hit.sidewaysSlip = vLat;

    if (kinematic) {
        w.omega = vLong / r;
        w.hit.forwardSlip = 0;
        return;
    }

    const float slip = w.omega * r - vLong;
    w.hit.forwardSlip = slip;

    // Tyre impulses, each no larger than what cancels its own slip now.
    const float bodyLong = Denominator(rb, at, ToBt(f));
    const float bodyLat = Denominator(rb, at, ToBt(s));
    float jx = Sign(slip) * w.forwardFriction.Evaluate(slip) * w.forwardFriction.stiffness * load * dt;
    const float shared = static_cast<float>(sharing);
    // One unit of impulse from each sharing wheel changes ground speed by shared * bodyLong and
    // this wheel's rim speed by r * r / inertia. Slip 1 with four wheels, bodyLong 0.001 and a
    // default wheel allows 1 / (0.004 + 0.1), about 9.6. A larger impulse would reverse the slip
    // and make it oscillate.
    const float cancelX = std::fabs(slip) / (shared * bodyLong + r * r / inertia);
    jx = std::clamp(jx, -cancelX, cancelX);
    float jy = w.sidewaysFriction.Evaluate(vLat) * w.sidewaysFriction.stiffness * load * dt;
    const float cancelY = bodyLat > 0 ? std::fabs(vLat) / (shared * bodyLat) : 0.0f;
    // Only a magnitude; the sign of vLat is applied below so that the push opposes the sideways
    // motion.
    jy = std::clamp(jy, 0.0f, cancelY);

    const Vector3 impulse = n * (load * dt) + f * jx - s * (Sign(vLat) * jy);
    pending.push_back({&b, ToBt(impulse), rel});
    // Load alone does not wake the body, so a parked car can fall asleep.
    if (impulse.SqrMagnitude() > 0 && (w.motorTorque != 0 || std::fabs(slip) > 1e-3f || std::fabs(vLat) > 1e-3f))
        rb.activate(true);
    // The ground body gets the opposite impulse, with the contact taken from its own centre of
    // mass.
    if (Rigidbody* other = ground->Body(); other && other != &b && other->body && !other->isKinematic)
        pending.push_back({other, ToBt(impulse * -1.0f), at - other->body->getCenterOfMassPosition()});

    // The wheel's spin: the motor, the road's reaction, then the brake.
    w.omega += (w.motorTorque - (jx / dt) * r) / inertia * dt;
    SpinDown(w, dt);
}

void WheelAction::SpinDown(WheelCollider& w, float dt) {
    const float inertia = w.Inertia();
    const float brake = std::max(w.brakeTorque, 0.0f) / inertia * dt;
    // Braking stops at zero instead of reversing the spin: torque 125 on inertia 2.5 over 0.02 s
    // removes up to 1 rad/s.
    if (std::fabs(w.omega) <= brake) w.omega = 0;
    else w.omega -= Sign(w.omega) * brake;
    // Capping the factor at 1 keeps strong damping from flipping the sign.
    w.omega -= w.omega * std::min(1.0f, std::max(w.spinDamping, 0.0f) / inertia * dt);
}

}  // namespace plat
