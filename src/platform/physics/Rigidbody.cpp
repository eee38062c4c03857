/*
 * Keeps a component's physics settings and mirrors changes to Bullet. Some setters write straight
 * to the Bullet body when there is one, others report through BodyChanged; velocity and pose
 * getters prefer that body and otherwise fall back to stored values or the transform. AddForce and
 * MoveKinematic only record a request for a later step. OnEnable registers with the physics world
 * and OnDisable unregisters, so methods must cope with null physics or body.
 */
#include "platform/physics/Rigidbody.h"

#include <algorithm>

#include <btBulletDynamicsCommon.h>

#include "platform/core/GameObject.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/PhysicsWorld.h"

namespace plat {

using bt::FromBt;
using bt::ToBt;

Rigidbody::Rigidbody() = default;
Rigidbody::~Rigidbody() = default;

void Rigidbody::SetMass(float m) {
    // The floor keeps the mass above zero, so SetMass(0) stores 1e-6.
    mass = std::max(m, 1e-6f);
    if (physics) physics->BodyChanged(*this);
}

Vector3 Rigidbody::Velocity() const { return body ? FromBt(body->getLinearVelocity()) : linearVelocity; }

void Rigidbody::SetVelocity(Vector3 v) {
    linearVelocity = v;
    if (!body) return;
    body->setLinearVelocity(ToBt(v));
    // Bullet does not integrate a sleeping body, so a nonzero velocity must wake it; a zero one
    // leaves it as it is.
    if (!isKinematic && v.SqrMagnitude() > 0) body->activate(true);
}

Vector3 Rigidbody::AngularVelocity() const { return body ? FromBt(body->getAngularVelocity()) : angularVelocity; }

void Rigidbody::SetAngularVelocity(Vector3 w) {
    angularVelocity = w;
    if (!body) return;
    body->setAngularVelocity(ToBt(w));
    if (!isKinematic && w.SqrMagnitude() > 0) body->activate(true);
}

Vector3 Rigidbody::CenterOfMass() const { return centerOfMass; }

void Rigidbody::SetCenterOfMass(Vector3 local) {
    // The flag lets a first call count as a choice even when the value equals the stored default.
    if (centerOfMassSet && local == centerOfMass) return;
    // Bullet's transform sits at the centre of mass and Position() subtracts centerOfMass from it,
    // so changing the field alone would make a live body's pose jump.
    if (physics && body) {
        physics->ShiftCenterOfMass(*this, local);
        return;
    }
    centerOfMass = local;
    centerOfMassSet = true;
    compoundDirty = true;
}

void Rigidbody::AddForce(Vector3 force) { pendingForce += force; }

void Rigidbody::SetKinematic(bool on) {
    if (isKinematic == on) return;
    isKinematic = on;
    if (physics) physics->BodyChanged(*this);
}

void Rigidbody::MoveKinematic(Vector3 position, Quaternion rotation) {
    kinematicTargetSet = true;
    kinematicPosition = position;
    kinematicRotation = rotation;
}

void Rigidbody::Sleep() {
    linearVelocity = {};
    angularVelocity = {};
    // Answers IsSleeping while there is no Bullet body.
    sleepRequested = true;
    if (!body) return;
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    if (!isKinematic) body->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    sleepRequested = false;
    if (body && !isKinematic) body->activate(true);
}

bool Rigidbody::IsSleeping() const {
    if (!body) return sleepRequested;
    return !isKinematic && body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::Teleport(Vector3 position, Quaternion rotation) {
    gameObject->transform.SetPositionAndRotation(position, rotation);
}

Vector3 Rigidbody::Position() const {
    if (!body || !inWorld) return gameObject->transform.Position();
    // Steps back from the centre of mass to the object's origin, in the body's frame: unrotated, a
    // body at (5, 3, 0) with centre (0, 1, 0) gives (5, 2, 0).
    return FromBt((body->getWorldTransform() * bt::Offset(-centerOfMass)).getOrigin());
}

Quaternion Rigidbody::Rotation() const {
    if (!body || !inWorld) return gameObject->transform.Rotation();
    return FromBt(body->getWorldTransform().getRotation());
}

void Rigidbody::SetUseGravity(bool on) {
    useGravity = on;
    if (physics) physics->BodyChanged(*this);
}

void Rigidbody::SetDetectCollisions(bool on) {
    detectCollisions = on;
    if (physics) physics->BodyChanged(*this);
}

void Rigidbody::SetConstraints(int flags) {
    constraints = flags;
    if (physics) physics->BodyChanged(*this);
}

void Rigidbody::OnEnable() { PhysicsWorld::Of(GetWorld()).Register(*this); }

void Rigidbody::OnDisable() {
    if (physics) physics->Unregister(*this);
}

void Rigidbody::OnDestroy() {}

}  // namespace plat
