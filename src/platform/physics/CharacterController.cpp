#include "platform/physics/CharacterController.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

namespace plat {

namespace {

constexpr float kCosSlopeLimit = 0.642787609f;  // cos of the 50 degree slope limit
constexpr float kWallNormalY = 0.01f;  // |normal.y| below this: a wall
constexpr float kEdgeReach = 0.02f;    // how far past an edge the walkable test looks
constexpr float kEdgeProbe = 0.05f;

Vector3 Horizontal(Vector3 v) { return {v.x, 0, v.z}; }

Vector3 ProjectOn(Vector3 v, Vector3 n) { return v - n * Dot(v, n); }

float Wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    return r + 0.0f;
}

}  // namespace

// What one collide-and-slide pass ran into.
struct SlideContacts {
    bool blocked = false;        // a wall or a steep face stopped part of the motion
    float lowestBlock = 1e30f;   // height of the lowest such contact
    bool tight = false;          // something came closer than half the skin
    bool ceiling = false;
    bool landed = false;         // came down on walkable ground
    bool steepLanding = false;   // came down on a face too steep to stand on
};

// ---------------------------------------------------------------- life

void CharacterController::OnCreate() {
    PhysicsWorld::Of(GetWorld()).Register(*this);
    GameObject* child = nullptr;
    for (Transform* t : gameObject->transform.Children())
        if (t->gameObject->Name() == kColliderName && t->gameObject->GetComponent<CapsuleCollider>()) {
            child = t->gameObject;
            break;
        }
    if (!child) {
        child = CreateGameObject(kColliderName, &gameObject->transform);
        child->SetHidden(true);
        child->AddComponent<CapsuleCollider>();
    }
    child->SetLayer(gameObject->Layer());
    CapsuleCollider* cap = child->GetComponent<CapsuleCollider>();
    cap->SetHitByQueries(true);
    cap->SetRaisesTriggers(false);
    capsule.Reset(cap);
    ApplyShapeToColliders();
}

void CharacterController::OnEnable() {
    // The controller takes over wherever the object was put meanwhile.
    velocity = {};
    verticalSpeed = 0;
    grounded = false;
    mayOverlap = true;
    Vector3 f = gameObject->transform.Forward();
    if (Horizontal(f).SqrMagnitude() > 1e-10f) lookYaw = Wrap360(std::atan2(f.x, f.z) * Mathf::Rad2Deg);
    ApplyBodyRotation();
}

void CharacterController::OnDestroy() {
    if (physics) physics->Unregister(*this);
    if (CapsuleCollider* cap = capsule.Get())
        if (!cap->gameObject->IsDead()) Destroy(cap->gameObject);
}

// ---------------------------------------------------------------- shape and look

void CharacterController::SetShape(std::optional<CapsuleShape> shape) {
    if (shape) {
        radius = shape->radius;
        height = shape->height;
    }
    hasShape = shape.has_value();
    if (!hasShape) grounded = false;
    mayOverlap = true;
    ApplyShapeToColliders();
}

std::optional<CapsuleShape> CharacterController::Shape() const {
    if (!hasShape) return std::nullopt;
    return CapsuleShape{radius, height};
}

void CharacterController::ApplyShapeToColliders() {
    const Vector3 middle{0, height * 0.5f, 0};
    if (CapsuleCollider* cap = capsule.Get()) {
        cap->SetSize(radius, height);
        cap->SetCenter(middle);
    }
    // Capsules on the character's own object are its sensors.
    for (CapsuleCollider* sensor : gameObject->GetComponents<CapsuleCollider>()) {
        sensor->SetSize(radius, height);
        sensor->SetCenter(middle);
    }
}

void CharacterController::ApplyBodyRotation() { gameObject->transform.SetRotation(Quaternion::Euler(0, lookYaw, 0)); }

void CharacterController::AddLookRotation(float deltaPitch, float deltaYaw) {
    lookPitch = std::clamp(lookPitch + deltaPitch, -89.0f, 89.0f);
    lookYaw = Wrap360(lookYaw + deltaYaw);
    ApplyBodyRotation();
}

void CharacterController::SetLookRotation(Quaternion rotation) {
    Vector3 f = (rotation * Vector3::Forward()).Normalized();
    if (f == Vector3::Zero()) return;
    if (Horizontal(f).SqrMagnitude() > 1e-10f) lookYaw = Wrap360(std::atan2(f.x, f.z) * Mathf::Rad2Deg);
    lookPitch = std::clamp(-std::asin(std::clamp(f.y, -1.0f, 1.0f)) * Mathf::Rad2Deg, -89.0f, 89.0f);
    ApplyBodyRotation();
}

// ---------------------------------------------------------------- state

Vector3 CharacterController::Position() const { return gameObject->transform.Position(); }

void CharacterController::Teleport(Vector3 position) {
    gameObject->transform.SetPosition(position);
    velocity = {};
    verticalSpeed = 0;
    grounded = false;
    mayOverlap = true;
    ++teleportCount;
}

CharacterState CharacterController::State() const {
    return {Position(), velocity, lookYaw, lookPitch, grounded, teleportCount};
}

void CharacterController::ApplyState(const CharacterState& s) {
    gameObject->transform.SetPosition(s.position);
    velocity = s.velocity;
    verticalSpeed = s.velocity.y;
    lookYaw = Wrap360(s.lookYaw);
    lookPitch = std::clamp(s.lookPitch, -89.0f, 89.0f);
    grounded = s.grounded;
    teleportCount = s.teleportCount;
    mayOverlap = true;
    ApplyBodyRotation();
}

// ---------------------------------------------------------------- moving

bool CharacterController::SweepMove(Vector3& pos, Vector3 dir, float length, SweepHit* hit) {
    auto h = physics->SweepCapsule(radius, height, pos, dir * (length + kSkin), kSolidLayers, this);
    if (!h) {
        pos += dir * length;
        return false;
    }
    const float room = h->distance - kSkin;
    pos += dir * std::clamp(room, 0.0f, length);
    if (hit) *hit = *h;
    return room < length;
}

bool CharacterController::IsWalkable(const SweepHit& hit, Vector3 pos, float maxStepHeight) {
    if (hit.normal.y >= kCosSlopeLimit) return true;
    if (hit.normal.y <= kWallNormalY || hit.point.y > maxStepHeight) return false;
    // The rounded bottom on an edge sees a tilted normal; the surface just
    // beyond the contact decides whether it is a step or a slope.
    Vector3 out = Horizontal(hit.point - pos).Normalized();
    if (out == Vector3::Zero()) return false;
    Vector3 origin = hit.point + out * kEdgeReach + Vector3::Up() * kEdgeProbe;
    auto below = physics->RaycastSolid(origin, Vector3::Down(), 2 * kEdgeProbe, kSolidLayers, this);
    return below && below->normal.y >= kCosSlopeLimit;
}

bool CharacterController::SettleOnFlatGround(Vector3& pos) {
    auto flat = physics->RaycastSolid(pos + Vector3{0, kSkin, 0}, Vector3::Down(), 3 * kSkin, kSolidLayers, this);
    const float gap = flat ? flat->distance - kSkin : 1e30f;
    if (!flat || gap > 1.5f * kSkin || flat->normal.y < kCosSlopeLimit) return false;
    pos.y -= gap - kSkin;
    return true;
}

Vector3 CharacterController::Depenetrate(Vector3 pos) {
    for (int i = 0; i < kDepenetrationIterations; ++i) {
        auto pushes = physics->CapsulePenetrations(radius, height, pos, kSolidLayers, this);
        if (pushes.empty()) break;
        Vector3 total;
        for (Vector3 p : pushes) total += p;
        pos += total + total.Normalized() * kSkin;
    }
    return pos;
}

Vector3 CharacterController::Slide(Vector3 pos, Vector3 motion, bool wallsOnly, float maxStepHeight,
                                   SlideContacts& contacts) {
    Vector3 planes[kSlideIterations];
    int planeCount = 0;
    for (int i = 0; i < kSlideIterations; ++i) {
        const float length = motion.Magnitude();
        if (length < 1e-6f) break;
        const Vector3 dir = motion / length;
        SweepHit hit;
        const Vector3 before = pos;
        if (!SweepMove(pos, dir, length, &hit)) break;
        const Vector3 left = dir * std::max(0.0f, length - Distance(before, pos));
        const Vector3 n = hit.normal;
        const bool walkable = !wallsOnly && IsWalkable(hit, pos, maxStepHeight);
        if (dir.y < -1e-4f) {
            if (walkable) contacts.landed = true;
            else if (n.y > kWallNormalY) contacts.steepLanding = true;
        }
        if (n.y < -kWallNormalY && dir.y > 1e-4f) contacts.ceiling = true;
        if (!walkable && n.y >= -kWallNormalY) {
            contacts.blocked = true;
            contacts.lowestBlock = std::min(contacts.lowestBlock, hit.point.y);
        }
        if (hit.distance < 0.5f * kSkin) contacts.tight = true;

        Vector3 plane = n;
        if (wallsOnly) {
            // Everything is a wall in the raised pass.
            plane = Horizontal(n).Normalized();
            motion = plane == Vector3::Zero() ? Vector3::Zero() : ProjectOn(left, plane);
        } else if (walkable) {
            // Ground takes the fall; the walk follows the surface at its full
            // horizontal speed.
            if (dir.y < 0) {
                motion = Horizontal(left);
                motion.y = -Dot(motion, n) / n.y;
            } else {
                motion = ProjectOn(left, n);
            }
        } else if (n.y < -kWallNormalY) {
            motion = ProjectOn(left, n);  // a ceiling
        } else {
            // Too steep to stand on: a wall for the walk, a chute for the fall.
            Vector3 wall = Horizontal(n).Normalized();
            Vector3 across = Horizontal(left);
            if (wall != Vector3::Zero()) across = ProjectOn(across, wall);
            Vector3 fall{0, std::min(left.y, 0.0f), 0};
            motion = across + ProjectOn(fall, n);
        }
        // Keep out of the faces met before: slide along the crease.
        for (int k = 0; k < planeCount; ++k) {
            if (Dot(motion, planes[k]) >= -1e-6f) continue;
            Vector3 crease = Cross(planes[k], plane).Normalized();
            motion = crease * Dot(motion, crease);
            break;
        }
        planes[planeCount++] = plane;
    }
    return pos;
}

void CharacterController::Move(Vector3 moveVelocity, float jumpImpulse, float dt) {
    if (proxy || !(dt > 0) || !IsActiveAndEnabled()) return;
    if (!physics) return;
    Transform& t = gameObject->transform;
    const Vector3 start = t.Position();

    if (grounded && verticalSpeed < 0) verticalSpeed = 0;
    if (jumpImpulse > 0 && grounded) {
        verticalSpeed = std::max(verticalSpeed, jumpImpulse);
        grounded = false;
    }
    const float rising = verticalSpeed;
    verticalSpeed += gravity * dt;
    // The height follows the mean speed over the tick: exact for constant
    // gravity, so a jump peaks at J^2 / 2|g| at any tick rate.
    const Vector3 motion{moveVelocity.x * dt, 0.5f * (rising + verticalSpeed) * dt, moveVelocity.z * dt};

    Vector3 pos = start;
    if (!hasShape) {
        pos += motion;
        grounded = false;
    } else {
        physics->SyncForCharacters();
        // Overlaps come from teleports, new shapes, bodies driving in, or
        // creeping too close; only then is the push-out worth its cost.
        const Vector3 reach{radius + kSkin, 0, radius + kSkin};
        if (mayOverlap || physics->AnyBodyOverlaps(pos - reach, pos + reach + Vector3{0, height, 0}))
            pos = Depenetrate(pos);
        mayOverlap = false;
        // Standing on flat ground with nowhere to go: the slide would end where
        // it began, so the ground ray alone settles it.
        if (grounded && motion.x == 0 && motion.z == 0 && motion.y <= 0 && SettleOnFlatGround(pos)) {
            verticalSpeed = 0;
            t.SetPosition(pos);
            velocity = {(pos.x - start.x) / dt, verticalSpeed, (pos.z - start.z) / dt};
            return;
        }
        SlideContacts contacts;
        const Vector3 from = pos;
        pos = Slide(from, motion, false, from.y + kStepOffset, contacts);
        const Vector3 across = Horizontal(motion);
        // A step is tried when something low on the capsule stopped the walk.
        if (contacts.blocked && contacts.lowestBlock <= from.y + kStepOffset && grounded && motion.y <= 0 &&
            across.SqrMagnitude() > 1e-12f) {
            // Blocked on the ground: up by the step offset, across, then down
            // again. Kept when it got further and landed on something walkable.
            Vector3 p = from;
            SweepMove(p, Vector3::Up(), kStepOffset, nullptr);
            const float lifted = p.y - from.y;
            SlideContacts side;
            p = Slide(p, across, true, from.y + kStepOffset, side);
            SlideContacts down;
            p = Slide(p, Vector3{0, motion.y - lifted, 0}, false, from.y + kStepOffset, down);
            const Vector3 heading = across.Normalized();
            if (!down.steepLanding && Dot(p - from, heading) > Dot(pos - from, heading) + 1e-4f) {
                pos = p;
                contacts = down;
                contacts.ceiling = false;
            }
        }
        if (contacts.tight) mayOverlap = true;
        if (contacts.ceiling) verticalSpeed = std::min(verticalSpeed, 0.0f);
        if (contacts.landed && verticalSpeed < 0) verticalSpeed = 0;
        grounded = false;
        if (verticalSpeed <= 0) {
            // Flat ground right under the pivot settles it with a ray; anything
            // else (slopes, edges, ground farther down) takes the capsule sweep.
            if (SettleOnFlatGround(pos)) {
                grounded = true;
            } else {
                auto below = physics->SweepCapsule(radius, height, pos, Vector3::Down() * (kSkin + kGroundProbe),
                                                   kSolidLayers, this);
                if (below && IsWalkable(*below, pos, pos.y + kStepOffset)) {
                    pos.y -= below->distance - kSkin;
                    grounded = true;
                }
            }
            if (grounded) verticalSpeed = 0;  // the ground holds it
        }
    }
    t.SetPosition(pos);
    velocity = {(pos.x - start.x) / dt, verticalSpeed, (pos.z - start.z) / dt};
}

}  // namespace plat
