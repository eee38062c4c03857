/*
 * Keeps a Bullet dynamics world in step with the scene's colliders, bodies, character controllers
 * and wheels, and answers ray, sweep and overlap queries from it. Colliders wait in a pending list
 * after registering; a sync then places each as a part of a body's compound or as a collision
 * object of its own. Simulate pushes transforms and layers in, steps Bullet once, writes poses
 * back and only then calls contact and trigger handlers. Bullet objects lead back to their
 * component through user pointer and user index, which the filters rely on. The collider, body and
 * controller lists stay sorted by physicsId, so their order does not hinge on addresses.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/WheelAction.h"

namespace plat {

using bt::FromBt;
using bt::Offset;
using bt::Pose;
using bt::ToBt;

namespace {

// What a Bullet object's user pointer is.
enum ObjectKind : int { kColliderObject = 1, kBodyObject = 2 };

// Caps the length given to Bullet, so that an infinite maxDistance still yields finite end points.
// Nothing beyond this length is reported.
constexpr float kMaxRayLength = 100000.0f;

// World pose of the collider's shape, which sits at its centre and not at the object's origin. A
// pose carries no scale; EnsureShape hands the scale to BuildShape instead.
btTransform ColliderPose(const Collider& c) {
    const Transform& t = c.gameObject->transform;
    return Pose(t.TransformPoint(c.Center()), t.Rotation());
}

// Pose of the object's own origin. Bullet keeps a body at its centre of mass, so code crossing
// between the two multiplies by Offset(centerOfMass) or by its negative.
btTransform PivotPose(const GameObject& o) { return Pose(o.transform.Position(), o.transform.Rotation()); }

bool Near(Vector3 a, Vector3 b, float eps) { return (a - b).SqrMagnitude() <= eps * eps; }

// Whether a convex shape at `t` holds the point (its surface included).
bool ShapeContains(const btCollisionShape* shape, const btTransform& t, const btVector3& p) {
    // In the shape's own frame the tests come down to comparing coordinates with half extents and
    // radii, whatever the rotation.
    const btVector3 local = t.invXform(p);
    // A little slack, so that a point on the surface is not lost to rounding in the inverse
    // transform.
    constexpr btScalar kEps = 1e-6f;
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
            return std::fabs(local.x()) <= h.x() + kEps && std::fabs(local.y()) <= h.y() + kEps &&
                   std::fabs(local.z()) <= h.z() + kEps;
        }
        case SPHERE_SHAPE_PROXYTYPE:
            return local.length() <= static_cast<const btSphereShape*>(shape)->getRadius() + kEps;
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* cap = static_cast<const btCapsuleShape*>(shape);
            btScalar half = cap->getHalfHeight();
            // The nearest point of the capsule's core segment. With half = 1 and local.y = 3 it is
            // (0, 1, 0), so a point above the straight part is measured from the centre of the
            // round end.
            btVector3 onAxis(0, std::clamp(local.y(), -half, half), 0);
            return (local - onAxis).length() <= cap->getRadius() + kEps;
        }
        default:
            if (shape->isConvex()) {
                btGjkEpaSolver2::sResults r;
                // The point is passed as a sphere of radius 0; its signed distance to the shape is
                // negative inside.
                return btGjkEpaSolver2::SignedDistance(p, 0, static_cast<const btConvexShape*>(shape), t, r) <= kEps;
            }
            return false;  // triangle meshes have no inside
    }
}

// Where a ray enters a sphere: the distance along the unit direction `u`,
// found from the ray's closest approach to the centre, which stays steady for
// long rays and far origins.
bool EnterSphere(const btVector3& centre, btScalar r, const btVector3& o, const btVector3& u, btScalar length,
                 btScalar& t) {
    const btVector3 oc = o - centre;
    const btScalar along = -oc.dot(u);
    // Squared half chord: what is left of r squared at the closest approach. From o = (-5, 0, 0)
    // along +x toward a sphere of radius 2 at the origin, along is 5, h2 is 4 and the entry lies
    // at 5 - 2 = 3.
    const btScalar h2 = r * r - (oc + u * along).length2();
    if (h2 < 0) return false;
    t = along - std::sqrt(h2);
    // A negative t means that the ray starts inside the sphere or that the sphere lies behind it;
    // neither counts as entering. Note that t has been written even when the answer is false.
    return t >= 0 && t <= length;
}

// A ray's first point in a shape: how far along, and the shape's outward
// normal there.
struct RayEntry {
    bool met = false;
    // Means something only while met is true: a miss may leave the ray length or a rejected
    // distance here.
    btScalar distance = 0;
    btVector3 normal{0, 0, 0};
};

// A box of half extents `h` about the origin: the segment clipped against its
// three slabs; the slab it enters last is the face it comes in through.
RayEntry EnterBox(const btVector3& h, const btVector3& o, const btVector3& u, btScalar length) {
    // Starting at 0 with no face chosen means that a slab entered behind the origin never becomes
    // the entry face.
    btScalar enter = 0, leave = length;
    int face = -1;
    for (int i = 0; i < 3; ++i) {
        // The ray runs parallel to this slab, so dividing by u[i] is no use. It misses if it
        // starts outside the slab; otherwise the slab sets no limit.
        if (std::fabs(u[i]) < btScalar(1e-12)) {
            if (std::fabs(o[i]) > h[i]) return {};
            continue;
        }
        // Distances to the two planes of the slab. With h = 1, o = 3 and u = -1 they come out as 4
        // and 2, so the swap below is needed to have the near plane first.
        btScalar t0 = (-h[i] - o[i]) / u[i], t1 = (h[i] - o[i]) / u[i];
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) {
            enter = t0;
            face = i;
        }
        leave = std::min(leave, t1);
        // The ray has left one slab before entering another, or the entry lies past its end, since
        // leave starts at length.
        if (enter > leave) return {};
    }
    if (face < 0) return {};  // only a ray from inside enters at once
    RayEntry e{true, enter, btVector3(0, 0, 0)};
    // The outward normal faces the ray on the entry axis: travelling toward -x, it comes in
    // through the +x face.
    e.normal[face] = u[face] < 0 ? 1 : -1;
    return e;
}

// A capsule along y: its straight side (a circle in the xz plane, where the
// height is within the straight part) or one of its two round ends, whichever
// comes first.
RayEntry EnterCapsule(btScalar half, btScalar r, const btVector3& o, const btVector3& u, btScalar length) {
    RayEntry e;
    // Doubles as the search limit for the round ends below: once the side is met, they are
    // searched no farther than that point.
    e.distance = length;
    const btScalar flat = std::sqrt(u.x() * u.x() + u.z() * u.z());
    btScalar t = 0;
    // The side is tested as a circle in the xz plane, with direction and length flattened alike.
    // For u = (0.6, 0.8, 0), flat is 0.6: a ray of length 10 covers 6 in the plane, and a flat
    // distance of 3 is 3 / 0.6 = 5 along the ray. A ray almost parallel to the axis cannot be
    // scaled back this way and is left to the round ends.
    if (flat > btScalar(1e-6) && EnterSphere(btVector3(0, 0, 0), r, btVector3(o.x(), 0, o.z()),
                                             btVector3(u.x() / flat, 0, u.z() / flat), length * flat, t)) {
        t /= flat;
        // The circle stands for an endless cylinder, so a crossing above or below the straight
        // part does not count.
        if (std::fabs(o.y() + u.y() * t) <= half) {
            e = {true, t, btVector3(o.x() + u.x() * t, 0, o.z() + u.z() * t) / r};
        }
    }
    // Whole spheres are tested, buried halves included. That does no harm: a ray from outside
    // meets the capsule's surface no later than a buried half, and the nearer entry is kept.
    for (const btScalar end : {-half, half}) {
        const btVector3 centre(0, end, 0);
        if (EnterSphere(centre, r, o, u, e.distance, t) && (!e.met || t < e.distance))
            e = {true, t, (o + u * t - centre) / r};
    }
    return e;
}

// Where a ray from `origin` along the unit direction `dir` first meets a box,
// sphere or capsule placed at `pose`, within `length`: found exactly, with
// the normal in world space. A shape that holds the origin is not met (the
// ray queries skip colliders they start in). Other shapes: no answer.
std::optional<RayEntry> PrimitiveRayEntry(const btCollisionShape* shape, const btTransform& pose,
                                          const btVector3& origin, const btVector3& dir, btScalar length) {
    const int type = shape->getShapeType();
    if (type != BOX_SHAPE_PROXYTYPE && type != SPHERE_SHAPE_PROXYTYPE && type != CAPSULE_SHAPE_PROXYTYPE)
        return std::nullopt;
    // Answered as a miss and not as nullopt, because nullopt would make RayWalk::Test go on to
    // Bullet's own ray.
    if (ShapeContains(shape, pose, origin)) return RayEntry{};
    const btVector3 o = pose.invXform(origin);
    // Multiplying from the left applies the transposed basis, which is the inverse of a rotation.
    // Lengths are kept, so a distance along u is also the distance in the world.
    const btVector3 u = dir * pose.getBasis();  // into the shape's frame
    RayEntry e;
    if (type == BOX_SHAPE_PROXYTYPE) {
        e = EnterBox(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), o, u, length);
    } else if (type == SPHERE_SHAPE_PROXYTYPE) {
        const btScalar r = static_cast<const btSphereShape*>(shape)->getRadius();
        e.met = EnterSphere(btVector3(0, 0, 0), r, o, u, length, e.distance);
        if (e.met) e.normal = (o + u * e.distance) / r;
    } else {
        auto* cap = static_cast<const btCapsuleShape*>(shape);
        e = EnterCapsule(cap->getHalfHeight(), cap->getRadius(), o, u, length);
    }
    if (e.met) e.normal = pose.getBasis() * e.normal;
    return e;
}

// Calls fn on the live, active components of obj. A handler may add or destroy components, so the
// loop runs over a copied list of Refs: a component destroyed on the way resolves to null, one
// disabled on the way is skipped, and one added on the way is not called.
template <class Fn>
void ForEachReceiver(GameObject& obj, Fn&& fn) {
    std::vector<Ref<Component>> comps;
    comps.reserve(obj.Components().size());
    for (auto& c : obj.Components())
        if (!c->IsDead()) comps.emplace_back(c.get());
    for (auto& r : comps)
        if (Component* c = r.Get())
            if (c->IsActiveAndEnabled()) fn(*c);
}

}  // namespace

// ---------------------------------------------------------------------------
// Bullet objects and the callbacks that filter through our components

struct PhysicsWorld::FilterInfo {
    // One bit per layer, read by Accepts; every layer passes by default.
    uint32_t mask = ~0u;
    bool triggers = false;       // trigger volumes count
    bool queries = false;        // only colliders hit by queries
    // Colliders owned by this controller are passed over, so that a character's own capsule does
    // not block its queries.
    const CharacterController* ignore = nullptr;
    const Rigidbody* ignoreBody = nullptr;  // its colliders are not hit
    bool anyHit = false;         // the first accepted hit ends the query (no closest hit needed)
};

struct PhysicsWorld::Bullet {
    // Bullet asks this when it is about to form an overlapping pair. A refused pair is not kept,
    // and an accepted one is not asked about again, so a change in the answer needs Refilter or
    // taking the object out and back in.
    struct PairFilter : btOverlapFilterCallback {
        const PhysicsWorld* owner = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            return owner->SolidPair(static_cast<const btCollisionObject*>(p0->m_clientObject),
                                    static_cast<const btCollisionObject*>(p1->m_clientObject));
        }
    };

    // Broadphase filter shared by the query callbacks: compounds are checked
    // child by child later.
    static bool Candidate(const PhysicsWorld& pw, const btBroadphaseProxy* proxy, const FilterInfo& f,
                          const btCollisionObject* self) {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == self) return false;
        if (o->getUserIndex() == kColliderObject) return pw.Accepts(*static_cast<const Collider*>(o->getUserPointer()), f);
        // A body passes as a whole, since its parts may differ in layer and flags; the callbacks
        // run Accepts on the part they meet. An object with neither user index is refused.
        return o->getUserIndex() == kBodyObject;
    }

    // Bullet's ray against one shape: the closest face it meets, not from
    // behind on triangle meshes.
    struct ShapeRayCallback : btCollisionWorld::RayResultCallback {
        // Held by reference, so the caller's pose must outlive the callback.
        const btTransform& pose;
        btVector3 normal{0, 0, 0};
        explicit ShapeRayCallback(const btTransform& pose) : pose(pose) {
            // The second flag selects Bullet's GJK convex cast for convex shapes in place of its
            // default one.
            m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            // Lowering the fraction makes Bullet pass over faces farther away, so the last call
            // leaves the closest face.
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            normal = normalInWorldSpace ? r.m_hitNormalLocal : pose.getBasis() * r.m_hitNormalLocal;
            return m_closestHitFraction;
        }
    };

    // A ray through the candidates the broadphase finds. Boxes, spheres and
    // capsules are met exactly, other shapes by Bullet's ray; a body's parts
    // one by one. The closest accepted hit is kept, or with anyHit the first.
    struct RayWalk : btBroadphaseRayCallback {
        const PhysicsWorld& pw;
        const FilterInfo& f;
        btVector3 from, dir;
        Collider* hit = nullptr;
        btScalar distance;  // of the hit, or the whole length while there is none
        btVector3 normal{0, 0, 0};
        RayWalk(const PhysicsWorld& pw, const FilterInfo& f, const btVector3& from, const btVector3& dir,
                btScalar length)
            : pw(pw), f(f), from(from), dir(dir), distance(length) {
            for (int i = 0; i < 3; ++i) {
                // Bullet tests bounds by multiplying with the inverse direction; an axis with no
                // movement gets a huge number instead of a division by zero.
                m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
                m_signs[i] = m_rayDirectionInverse[i] < 0;
            }
            // Bounds beyond this are not visited. It stays at the full length after a hit, so
            // farther candidates may still arrive, and Test turns them down by distance.
            m_lambda_max = length;
        }
        bool Done() const { return f.anyHit && hit; }
        bool process(const btBroadphaseProxy* proxy) override {
            // The broadphase used here does not stop on the return value, so a finished anyHit
            // query ends by doing nothing for the candidates that remain.
            if (Done() || !Candidate(pw, proxy, f, nullptr)) return true;
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (o->getUserIndex() == kColliderObject) {
                Test(*static_cast<Collider*>(o->getUserPointer()), o, o->getCollisionShape(), o->getWorldTransform());
            } else if (Rigidbody* b = pw.BodyOf(o)) {
                // Child i of the compound belongs to compoundChildren[i]; RebuildBody and Unplace
                // keep the two aligned.
                const int parts = std::min(b->compound->getNumChildShapes(), static_cast<int>(b->compoundChildren.size()));
                for (int i = 0; i < parts && !Done(); ++i) {
                    Collider& c = *b->compoundChildren[static_cast<size_t>(i)];
                    if (!pw.Accepts(c, f)) continue;
                    Test(c, o, b->compound->getChildShape(i), o->getWorldTransform() * b->compound->getChildTransform(i));
                }
            }
            return true;
        }
        void Test(Collider& c, btCollisionObject* o, const btCollisionShape* shape, const btTransform& pose) {
            // The limit passed is the closest distance so far, which shrinks as hits are taken. A
            // value, met or not, settles the matter for a box, sphere or capsule.
            if (auto e = PrimitiveRayEntry(shape, pose, from, dir, distance)) {
                if (e->met) Take(c, e->distance, e->normal);
                return;
            }
            // Keeps the rule of the exact tests for other convex shapes: a collider that holds the
            // ray's origin is not hit.
            if (distance <= 0 || ShapeContains(shape, pose, from)) return;
            ShapeRayCallback cb(pose);
            const btTransform a(btMatrix3x3::getIdentity(), from), b(btMatrix3x3::getIdentity(), from + dir * distance);
            btCollisionWorld::rayTestSingle(a, b, o, shape, pose, cb);
            // The segment tested ends at the closest hit so far, so the fraction is of that
            // length: with distance at 8, a fraction of 0.25 is a hit at 2.
            if (cb.hasHit()) Take(c, cb.m_closestHitFraction * distance, cb.normal);
        }
        void Take(Collider& c, btScalar d, const btVector3& n) {
            // On a tie the collider found first stays. While there is no hit yet, one at exactly
            // the full length is still taken.
            if (hit && d >= distance) return;
            hit = &c;
            distance = d;
            normal = n;
        }
    };

    // Keeps the earliest blocking hit of a moving shape. A contact is refused by returning
    // m_closestHitFraction unchanged, so that the sweep goes on looking just as far as before.
    struct SweepCallback : btCollisionWorld::ConvexResultCallback {
        const PhysicsWorld& pw;
        FilterInfo f;
        btVector3 dir;
        Collider* hit = nullptr;
        btVector3 normal{0, 0, 0};
        btVector3 point{0, 0, 0};
        SweepCallback(const PhysicsWorld& pw, FilterInfo f, btVector3 dir) : pw(pw), f(f), dir(dir) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override { return Candidate(pw, proxy, f, nullptr); }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            // ColliderOf reads this as the index of a body's part, and ignores it for a collider
            // with an object of its own.
            int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            Collider* c = pw.ColliderOf(r.m_hitCollisionObject, child);
            if (!c || !pw.Accepts(*c, f)) return m_closestHitFraction;
            btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                             : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            // A surface blocks only if its normal points against the motion. Falling along (0, -1,
            // 0) onto a floor with normal (0, 1, 0) gives -1 and counts; sliding along that floor
            // gives 0 and does not, so a resting capsule can still move sideways.
            if (n.dot(dir) >= -1e-4f) return m_closestHitFraction;  // moving away from it
            m_closestHitFraction = r.m_hitFraction;
            hit = c;
            normal = n;
            point = r.m_hitPointLocal;
            return r.m_hitFraction;
        }
    };

    // Deepest penetration per collider against a probe object.
    struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
        const PhysicsWorld& pw;
        FilterInfo f;
        const btCollisionObject* probe;
        // Runs in parallel with depths: entry i of both belongs to the same collider.
        std::vector<std::pair<Collider*, btVector3>> pushes;
        std::vector<btScalar> depths;
        PenetrationCallback(const PhysicsWorld& pw, FilterInfo f, const btCollisionObject* probe)
            : pw(pw), f(f), probe(probe) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override { return Candidate(pw, proxy, f, probe); }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper* w1, int, int) override {
            // Bullet reports overlap as a negative distance. Mere touching, up to 0.00001 deep, is
            // not a penetration.
            btScalar depth = -cp.getDistance();
            if (depth <= 1e-5f) return 0;
            // Bullet may put the probe on either side of the pair, and its normal points from B to
            // A. Turning it round when the probe is B gives a push that leads the probe out of the
            // other collider.
            bool probeIsA = w0->getCollisionObject() == probe;
            const btCollisionObjectWrapper* other = probeIsA ? w1 : w0;
            // For a part of a compound, the wrapper's m_index is the child index.
            Collider* c = pw.ColliderOf(other->getCollisionObject(), other->m_index);
            if (!c || !pw.Accepts(*c, f)) return 0;
            btVector3 n = probeIsA ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
            for (size_t i = 0; i < pushes.size(); ++i) {
                if (pushes[i].first != c) continue;
                // Contacts with one collider are not added up: depths of 0.02 and 0.05 leave a
                // single push of length 0.05.
                if (depth > depths[i]) {
                    depths[i] = depth;
                    pushes[i].second = n * depth;
                }
                return 0;
            }
            pushes.emplace_back(c, n * depth);
            depths.push_back(depth);
            return 0;
        }
    };

    // The solid colliders that overlap a trigger volume.
    struct TriggerCallback : btCollisionWorld::ContactResultCallback {
        const PhysicsWorld& pw;
        const Collider& trigger;
        std::vector<Collider*> found;
        TriggerCallback(const PhysicsWorld& pw, const Collider& trigger) : pw(pw), trigger(trigger) {}
        // Says whether this collider can set the trigger off. It must be solid and belong to a
        // body or controller, and not to the one that owns the trigger, or a volume carried by a
        // character would report the character itself.
        bool Raises(const Collider& c) const {
            if (c.isTrigger || !c.raisesTriggers || !c.IsPresent()) return false;
            if (!c.placedBody && !c.placedController) return false;  // static ones never do
            if (c.placedBody && c.placedBody == trigger.placedBody) return false;
            if (c.placedController && c.placedController == trigger.placedController) return false;
            return true;
        }
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o == trigger.object.get()) return false;
            if (o->getUserIndex() == kColliderObject) return Raises(*static_cast<const Collider*>(o->getUserPointer()));
            if (o->getUserIndex() == kBodyObject) {
                auto* b = static_cast<const Rigidbody*>(o->getUserPointer());
                // Only the trigger's own body is ruled out here; Raises is asked about the single
                // part once a contact is known.
                return b != trigger.placedBody;
            }
            return false;
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper* w1, int, int) override {
            // Bullet may also report points that are still a small gap apart.
            if (cp.getDistance() > 0) return 0;
            const btCollisionObjectWrapper* other = w0->getCollisionObject() == trigger.object.get() ? w1 : w0;
            Collider* c = pw.ColliderOf(other->getCollisionObject(), other->m_index);
            // A collider can touch at several points but is listed once, since DeliverTriggers
            // makes one pair from each entry.
            if (c && Raises(*c) && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
            return 0;
        }
    };

    // The order of these members matters: the dynamics world is built from pointers to the four
    // above it, so it has to be constructed after them and destroyed before them.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
};

// ---------------------------------------------------------------------------
// Life

PhysicsWorld::PhysicsWorld(World& w) : world(w), impl(std::make_unique<Bullet>()) {
    // The filter asks its owner about each pair, so this must be set before the first object
    // enters the world.
    impl->filter.owner = this;
    impl->dynamics.getPairCache()->setOverlapFilterCallback(&impl->filter);
    impl->dynamics.setGravity(ToBt(gravity));
    // Bullet then refreshes bounds of active objects only. Code that moves an object at rest has
    // to call updateSingleAabb itself.
    impl->dynamics.setForceUpdateAllAabbs(false);
    // The last argument asks for the call before a tick and not after it; `this` comes back to
    // PreTick through getWorldUserInfo.
    impl->dynamics.setInternalTickCallback(&PhysicsWorld::PreTick, this, true);
    SetLayerCollision(0, 0, true);
    SetLayerCollision(0, 9, true);
    SetLayerCollision(9, 9, true);
    order = -100;
    world.AddSystem(this);
}

// Components may outlive this world, so they are taken out of Bullet while impl still exists and
// their physics pointers are cleared. Actions go first, because Bullet holds them by raw pointer.
PhysicsWorld::~PhysicsWorld() {
    world.RemoveSystem(this);
    for (auto& a : wheelActions) impl->dynamics.removeAction(a.get());
    wheelActions.clear();
    for (WheelCollider* w : wheels) w->physics = nullptr;
    for (Collider* c : colliders) {
        // Not queued again, as nothing will be placed any more. Colliders go before bodies because
        // Unplace edits the compound of the owning body.
        Unplace(*c, false);
        c->physics = nullptr;
    }
    for (Rigidbody* b : bodies) {
        RemoveBodyFromWorld(*b);
        b->children.clear();
        b->compoundChildren.clear();
        b->physics = nullptr;
    }
    for (CharacterController* k : controllers) k->physics = nullptr;
}

// Bodies opt out of Bullet's world gravity and carry their own, so the new value has to be applied
// to each existing body as well.
void PhysicsWorld::SetGravity(Vector3 g) {
    gravity = g;
    impl->dynamics.setGravity(ToBt(g));
    for (Rigidbody* b : bodies)
        if (b->body) ApplyBodySettings(*b);
}

// Writes both directions, so that LayersCollide(a, b) equals LayersCollide(b, a). For layers 0 and
// 9, row 0 gets bit 9 and row 9 gets bit 0. Numbers outside 0 to 31 are ignored, as shifting by
// them would be undefined.
void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    if (collide) {
        collisionMatrix[a] |= 1u << b;
        collisionMatrix[b] |= 1u << a;
    } else {
        collisionMatrix[a] &= ~(1u << b);
        collisionMatrix[b] &= ~(1u << a);
    }
}

// The range check also turns down the -1 that LayerOf gives for an unknown object.
bool PhysicsWorld::LayersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (collisionMatrix[a] >> b) & 1u;
}

// ---------------------------------------------------------------------------
// Registration

namespace {
// Index of the first entry whose id is not below `id`: the entry's own place if it is listed, or
// the place to insert it. The list must be sorted by id. With ids 2, 5 and 9, id 5 gives 1 and id
// 6 gives 2.
template <class T>
size_t IndexById(const std::vector<T*>& list, uint64_t id) {
    auto at = std::lower_bound(list.begin(), list.end(), id, [](const T* x, uint64_t v) { return x->PhysicsId() < v; });
    return static_cast<size_t>(at - list.begin());
}
}  // namespace

// Nothing enters Bullet here: the collider is only listed and queued, and the next PlacePending
// finds its owner and places it.
void PhysicsWorld::Register(Collider& c) {
    c.physics = this;
    // Zero means no id yet. An id once given is kept, so a collider that registers again returns
    // to its old place in the order.
    if (c.physicsId == 0) c.physicsId = ++nextId;
    const size_t at = IndexById(colliders, c.physicsId);
    colliders.insert(colliders.begin() + static_cast<std::ptrdiff_t>(at), &c);
    // watches[i] must describe colliders[i], as SyncTransforms pairs them by index; both lists
    // therefore insert and erase at the same position. The start version makes the first pass
    // treat the transform as moved.
    watches.insert(watches.begin() + static_cast<std::ptrdiff_t>(at), Watch{&c.gameObject->transform, ~0ull});
    c.placed = false;
    pending.push_back(&c);
}

void PhysicsWorld::Unregister(Collider& c) {
    // Comes first, while the placement fields still say where the collider sits, and without
    // queueing it again.
    Unplace(c, false);
    std::erase(pending, &c);
    const size_t at = IndexById(colliders, c.physicsId);
    // The search gives a position even for a collider that is not listed, so the entry is compared
    // before anything is erased.
    if (at < colliders.size() && colliders[at] == &c) {
        colliders.erase(colliders.begin() + static_cast<std::ptrdiff_t>(at));
        watches.erase(watches.begin() + static_cast<std::ptrdiff_t>(at));
    }
    c.physics = nullptr;
}

void PhysicsWorld::Register(Rigidbody& b) {
    b.physics = this;
    if (b.physicsId == 0) b.physicsId = ++nextId;
    auto at = std::upper_bound(bodies.begin(), bodies.end(), &b,
                               [](const Rigidbody* x, const Rigidbody* y) { return x->physicsId < y->physicsId; });
    bodies.insert(at, &b);
    // The next sync builds the body. attachmentsDirty makes that sync look again for the owner of
    // placed colliders, as some may now belong to this body.
    b.compoundDirty = true;
    attachmentsDirty = true;
    wheelsDirty = true;
}

void PhysicsWorld::Unregister(Rigidbody& b) {
    if (b.body) {
        // Leaves the last motion in the component's own fields, which RebuildBody reads when there
        // is no Bullet body.
        b.linearVelocity = FromBt(b.body->getLinearVelocity());
        b.angularVelocity = FromBt(b.body->getAngularVelocity());
    }
    RemoveBodyFromWorld(b);
    // A copy, because Unplace erases from b.children during the loop. The colliders are queued
    // again and look for an owner anew.
    auto children = b.children;
    for (Collider* c : children) Unplace(*c);
    b.children.clear();
    b.compoundChildren.clear();
    std::erase(bodies, &b);
    b.physics = nullptr;
    attachmentsDirty = true;
    wheelsDirty = true;
    // No action may keep the body once it is gone.
    for (auto& a : wheelActions) {
        a->Forget(&b);
        if (a->Body() == &b) {
            // Bullet holds the action by raw pointer, so it must be removed there before it is
            // destroyed. The emptied slots are erased after the loop.
            impl->dynamics.removeAction(a.get());
            a.reset();
        }
    }
    std::erase(wheelActions, nullptr);
}

// Wheels get no id here: they stay in the order of registration, which is also their order within
// an action.
void PhysicsWorld::Register(WheelCollider& w) {
    w.physics = this;
    wheels.push_back(&w);
    wheelsDirty = true;
}

void PhysicsWorld::Unregister(WheelCollider& w) {
    std::erase(wheels, &w);
    // The actions hold raw wheel pointers, so the wheel leaves them now and not at the next
    // rebuild.
    for (auto& a : wheelActions) std::erase(a->wheels, &w);
    w.physics = nullptr;
    wheelsDirty = true;
}

// Regroups the wheels by body, from scratch, whenever a wheel, body or controller change has set
// wheelsDirty. Four wheels on one body give one WheelAction holding four wheels.
void PhysicsWorld::SyncWheelActions() {
    if (!wheelsDirty) return;
    wheelsDirty = false;
    for (auto& a : wheelActions) impl->dynamics.removeAction(a.get());
    wheelActions.clear();
    for (WheelCollider* w : wheels) {
        Rigidbody* body = w->AttachedRigidbody();
        // A wheel without a body in this world gets no action until something sets the flag again.
        if (!body || body->physics != this) continue;
        auto at = std::find_if(wheelActions.begin(), wheelActions.end(), [&](auto& a) { return a->Body() == body; });
        if (at == wheelActions.end()) {
            wheelActions.push_back(std::make_unique<WheelAction>(*this, *body));
            impl->dynamics.addAction(wheelActions.back().get());
            at = wheelActions.end() - 1;
        }
        (*at)->wheels.push_back(w);
    }
}

void PhysicsWorld::Register(CharacterController& k) {
    k.physics = this;
    if (k.physicsId == 0) k.physicsId = ++nextId;
    auto at = std::upper_bound(controllers.begin(), controllers.end(), &k,
                               [](const CharacterController* x, const CharacterController* y) {
                                   return x->physicsId < y->physicsId;
                               });
    controllers.insert(at, &k);
    // Colliders already placed may now belong to this controller, so the next sync checks owners
    // again.
    attachmentsDirty = true;
    wheelsDirty = true;
}

// The controller's colliders are queued again, so that none keeps a pointer to it and the next
// placing looks for another owner.
void PhysicsWorld::Unregister(CharacterController& k) {
    for (Collider* c : colliders)
        if (c->placedController == &k) Unplace(*c);
    std::erase(controllers, &k);
    k.physics = nullptr;
    attachmentsDirty = true;
}

void PhysicsWorld::ShapeChanged(Collider& c) {
    // Placed again at the next push, with the new shape (and as a compound
    // child or an object of its own, as the trigger flag says).
    Unplace(c);
}

// Taking the body out and back in makes Bullet drop its pairs and ask the filter again, and sort
// it anew among static and moving bodies. Without a Bullet body there is nothing to do, since
// RebuildBody applies the settings when it makes one.
void PhysicsWorld::BodyChanged(Rigidbody& b) {
    if (!b.body) return;
    bool was = b.inWorld;
    RemoveBodyFromWorld(b);
    ApplyBodySettings(b);
    if (was) AddBodyToWorld(b);
}

// Walks from the collider's object up to the root and stops at the nearest owner, so at most one
// of the two results is set. If one object has both, the body wins; a controller on the parent
// wins over a body on the grandparent.
void PhysicsWorld::FindOwner(const Collider& c, Rigidbody*& body, CharacterController*& controller) const {
    body = nullptr;
    controller = nullptr;
    for (const Transform* t = &c.gameObject->transform; t; t = t->Parent()) {
        const GameObject& o = *t->gameObject;
        if ((body = o.GetComponent<Rigidbody>())) return;
        if ((controller = o.GetComponent<CharacterController>())) return;
    }
}

// ---------------------------------------------------------------------------
// Placing colliders in the Bullet world

void PhysicsWorld::EnsureShape(Collider& c, bool forBody) {
    Vector3 scale = c.gameObject->transform.LossyScale();
    // A shape depends on the scale and on whether it is to be part of a body; if neither changed
    // and it is not marked dirty, it is reused. BuildShape may give null, which callers must
    // check.
    if (c.shape && !c.shapeDirty && scale == c.shapeScale && forBody == c.shapeForBody) return;
    c.shape = c.BuildShape(scale, forBody);
    c.shapeScale = scale;
    c.shapeForBody = forBody;
    c.shapeDirty = false;
}

// A solid collider under a body only joins that body's children, and RebuildBody adds it to the
// compound later. Triggers, a controller's colliders and static ones get a collision object of
// their own. The collider counts as placed even if no shape comes out, so it is not tried again
// until something unplaces it.
void PhysicsWorld::Place(Collider& c) {
    Rigidbody* body = nullptr;
    CharacterController* controller = nullptr;
    FindOwner(c, body, controller);
    c.placed = true;
    c.placedBody = body;
    c.placedController = controller;
    c.childIndex = -1;
    c.syncedLayer = c.gameObject->Layer();
    if (body && !c.isTrigger) {
        body->children.push_back(&c);
        body->compoundDirty = true;
        return;
    }
    EnsureShape(c, false);
    if (!c.shape) return;
    if (!c.object) c.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *c.object;
    o.setCollisionShape(c.shape.get());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    // Triggers and a controller's colliders must be found by queries but push nothing. A body here
    // can only mean a trigger beneath one, as solid parts have returned above.
    if (c.isTrigger || body || controller) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    // Moved only by us, with their bounds updated then: Bullet need not
    // refresh them every step.
    o.forceActivationState(ISLAND_SLEEPING);
    // Pointer, index and pose must be set before the object is added: adding it computes its
    // bounds and asks the pair filter, which reads the first two.
    o.setUserPointer(&c);
    o.setUserIndex(kColliderObject);
    o.setWorldTransform(ColliderPose(c));
    impl->dynamics.addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    // Inserted in id order, the order in which DeliverTriggers tests the volumes.
    if (c.isTrigger) volumes.insert(volumes.begin() + static_cast<std::ptrdiff_t>(IndexById(volumes, c.physicsId)), &c);
}

void PhysicsWorld::Unplace(Collider& c, bool requeue) {
    if (!c.placed) return;
    if (c.object) {
        // An object without a broadphase handle is not in the world, so there is nothing to
        // remove.
        if (c.object->getBroadphaseHandle()) impl->dynamics.removeCollisionObject(c.object.get());
        std::erase(volumes, &c);
    } else if (c.placedBody) {
        Rigidbody& b = *c.placedBody;
        if (c.childIndex >= 0 && b.compound && c.childIndex < b.compound->getNumChildShapes()) {
            // Bullet moves the last child into the freed slot; so do we.
            int i = c.childIndex;
            b.compound->removeChildShapeByIndex(i);
            Collider* last = b.compoundChildren.back();
            b.compoundChildren[static_cast<size_t>(i)] = last;
            // With parts A, B and C, removing A puts C at index 0 while B stays at 1. If the
            // collider is itself the last part, this writes its own old index, which is reset to
            // -1 below.
            last->childIndex = i;
            b.compoundChildren.pop_back();
        }
        std::erase(b.children, &c);
        // Centre of mass and inertia still count the lost part until RebuildBody runs.
        b.compoundDirty = true;
    }
    c.placed = false;
    c.placedBody = nullptr;
    c.placedController = nullptr;
    c.childIndex = -1;
    // A collider that has left this world must not be queued, as the list holds raw pointers.
    if (requeue && c.physics == this) pending.push_back(&c);
}

void PhysicsWorld::PlacePending() {
    if (pending.empty()) return;
    std::vector<Collider*> list;
    // Swapped out first, so that the loop runs over a fixed list and anything queued meanwhile
    // waits for the next call.
    list.swap(pending);
    // Sorting by id puts duplicates next to each other, as unique needs, and makes the order of
    // placing independent of the order of queueing.
    std::sort(list.begin(), list.end(), [](const Collider* x, const Collider* y) { return x->physicsId < y->physicsId; });
    list.erase(std::unique(list.begin(), list.end()), list.end());
    for (Collider* c : list)
        if (c->physics == this && !c->placed) Place(*c);
}

void PhysicsWorld::Refilter(btCollisionObject& o) {
    btBroadphaseProxy* proxy = o.getBroadphaseHandle();
    if (!proxy) return;
    // Existing pairs keep their old verdict; drop them and let the filter
    // decide again.
    impl->dynamics.getPairCache()->removeOverlappingPairsContainingProxy(proxy, &impl->dispatcher);
    // Dropping the pairs is not enough: a proxy that has not moved would not be tested again. Its
    // bounds are therefore set by force, widened by the same margin that Bullet adds itself.
    btVector3 lo, hi;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    impl->broadphase.setAabbForceUpdate(proxy, lo - margin, hi + margin, &impl->dispatcher);
}

// ---------------------------------------------------------------------------
// Bodies

void PhysicsWorld::RebuildBody(Rigidbody& b) {
    // Makes a new compound from b.children. The body leaves the world first, because its contacts
    // and pairs refer to the old compound, and returns once shape, pose, velocity and mass agree.
    if (!b.physics) return;
    RemoveBodyFromWorld(b);
    // Sorted by id, so that child indices do not depend on the order in which the parts were
    // attached.
    std::sort(b.children.begin(), b.children.end(),
              [](const Collider* x, const Collider* y) { return x->physicsId < y->physicsId; });
    const btTransform pivot = PivotPose(*b.gameObject);
    const btTransform toLocal = pivot.inverse();

    std::vector<std::pair<Collider*, btTransform>> parts;
    for (Collider* c : b.children) {
        c->childIndex = -1;
        EnsureShape(*c, true);
        if (!c->shape) continue;
        btTransform rel = toLocal * ColliderPose(*c);
        // Remembered so that SyncTransforms can tell a part that moved against its body from one
        // that was merely carried along.
        c->syncedCenterOffset = FromBt(rel.getOrigin());
        c->syncedRelRotation = FromBt(rel.getRotation());
        parts.emplace_back(c, rel);
    }
    if (!b.centerOfMassSet) {
        // The middle of the parts, weighted by the volume of their bounds.
        btVector3 sum(0, 0, 0);
        btScalar weight = 0;
        for (auto& [c, rel] : parts) {
            btVector3 lo, hi;
            c->shape->getAabb(rel, lo, hi);
            btVector3 size = hi - lo;
            // The floor keeps a flat part, whose bounds have no volume, from causing a division of
            // zero by zero. Bounds of volume 1 at x = 0 and volume 3 at x = 4 put the centre at x
            // = 3.
            btScalar v = std::max<btScalar>(size.x() * size.y() * size.z(), 1e-9f);
            sum += (lo + hi) * 0.5f * v;
            weight += v;
        }
        b.centerOfMass = weight > 0 ? FromBt(sum / weight) : Vector3{};
    }
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(parts.size()));
    b.compoundChildren.clear();
    for (auto& [c, rel] : parts) {
        c->childIndex = compound->getNumChildShapes();
        // Bullet has a body's origin at its centre of mass, so parts shift by its negative: a part
        // at 2 with the centre of mass at 0.5 becomes a child at 1.5. The index taken above must
        // equal the position in compoundChildren.
        compound->addChildShape(Offset(-b.centerOfMass) * rel, c->shape.get());
        b.compoundChildren.push_back(c);
    }

    // Bullet's own velocities win if the body exists; the component's fields only supply the start
    // values for a new one.
    btVector3 linear = b.body ? b.body->getLinearVelocity() : ToBt(b.linearVelocity);
    btVector3 angular = b.body ? b.body->getAngularVelocity() : ToBt(b.angularVelocity);
    if (!b.body) {
        btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, compound.get());
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserPointer(&b);
        b.body->setUserIndex(kBodyObject);
    } else {
        // The same btRigidBody is kept, which ShiftCenterOfMass relies on. It is given the new
        // shape before the move below frees the old compound.
        b.body->setCollisionShape(compound.get());
    }
    b.compound = std::move(compound);
    const btTransform w = pivot * Offset(b.centerOfMass);
    b.body->setWorldTransform(w);
    // Set along with the world transform, or Bullet would read the difference between the two as
    // motion.
    b.body->setInterpolationWorldTransform(w);
    b.body->setLinearVelocity(linear);
    b.body->setAngularVelocity(angular);
    ApplyBodySettings(b);
    b.compoundDirty = false;
    if (!parts.empty()) AddBodyToWorld(b);
    // Counts the current transform as seen, so that SyncBodies does not take it for a move made
    // from outside.
    b.syncedVersion = b.gameObject->transform.Version();
    b.syncedLayer = b.gameObject->Layer();
}

void PhysicsWorld::AddBodyToWorld(Rigidbody& b) {
    if (b.inWorld || !b.body || !b.compound || b.compound->getNumChildShapes() == 0) return;
    impl->dynamics.addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    b.inWorld = true;
    // A sleep asked for earlier takes effect once the body is in the world. Kinematic bodies are
    // left out, as ApplyBodySettings forbids them to sleep.
    if (b.sleepRequested && !b.isKinematic) b.body->setActivationState(ISLAND_SLEEPING);
    b.sleepRequested = false;
}

void PhysicsWorld::RemoveBodyFromWorld(Rigidbody& b) {
    if (!b.inWorld) return;
    impl->dynamics.removeRigidBody(b.body.get());
    b.inWorld = false;
}

void PhysicsWorld::ApplyBodySettings(Rigidbody& b) {
    btRigidBody& rb = *b.body;
    const int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (b.isKinematic) {
        // A mass of zero makes Bullet mark the body static, so the flags worked out above are
        // written after this call to leave it kinematic only.
        rb.setMassProps(0, btVector3(0, 0, 0));
        rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        btVector3 inertia(0, 0, 0);
        if (b.compound && b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(b.mass, inertia);
        rb.setCollisionFlags(flags);
        rb.setMassProps(b.mass, inertia);
        // A body that was kinematic still carries the state that forbids sleeping. It must be
        // forced out, because Bullet's plain setActivationState does not leave that state.
        if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
    }
    const int k = b.constraints;
    // A factor of 0 cancels motion that forces and impulses would cause on that world axis:
    // FreezePositionY alone gives (1, 0, 1).
    rb.setLinearFactor(btVector3((k & FreezePositionX) ? 0 : 1, (k & FreezePositionY) ? 0 : 1, (k & FreezePositionZ) ? 0 : 1));
    rb.setAngularFactor(btVector3((k & FreezeRotationX) ? 0 : 1, (k & FreezeRotationY) ? 0 : 1, (k & FreezeRotationZ) ? 0 : 1));
    rb.updateInertiaTensor();
    // Each body carries its own gravity, so useGravity can differ between bodies. Without this
    // flag, adding the body to the world would overwrite the value set below.
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(b.useGravity && !b.isKinematic ? ToBt(gravity) : btVector3(0, 0, 0));
}

void PhysicsWorld::ShiftCenterOfMass(Rigidbody& b, Vector3 local) {
    // Keep the object's pose and the motion of every point of the body.
    btRigidBody& rb = *b.body;
    btVector3 w = rb.getAngularVelocity();
    // Linear velocity is that of the centre of mass, so moving the centre changes it by w x delta.
    // With w = (0, 0, 2) and delta = (1, 0, 0), (0, 2, 0) is added.
    btVector3 delta = rb.getWorldTransform().getBasis() * ToBt(local - b.centerOfMass);
    btVector3 v = rb.getLinearVelocity() + w.cross(delta);
    b.centerOfMass = local;
    // Stops RebuildBody from working out a centre from the parts and replacing this one.
    b.centerOfMassSet = true;
    RebuildBody(b);
    // RebuildBody restores the velocity of the old centre, so the corrected one has to be set
    // after it.
    rb.setLinearVelocity(v);
    rb.setAngularVelocity(w);
}

void PhysicsWorld::TeleportBody(Rigidbody& b, Vector3 pos, Quaternion rot, bool keepVelocity) {
    const btTransform w = Pose(pos, rot) * Offset(b.centerOfMass);
    b.body->setWorldTransform(w);
    b.body->setInterpolationWorldTransform(w);
    if (!keepVelocity) {
        b.body->setLinearVelocity(btVector3(0, 0, 0));
        b.body->setAngularVelocity(btVector3(0, 0, 0));
    }
    // Bounds of a sleeping body are not refreshed by Bullet, and queries would go on finding it at
    // its old place.
    if (b.inWorld) impl->dynamics.updateSingleAabb(b.body.get());
    b.syncedVersion = b.gameObject->transform.Version();
}

// To be called after writing a body's pose to its transform, or the next SyncBodies would treat
// that write as a teleport.
void PhysicsWorld::MarkSynced(Rigidbody& b) { b.syncedVersion = b.gameObject->transform.Version(); }

// ---------------------------------------------------------------------------
// Pushing transforms

void PhysicsWorld::SyncBodies() {
    // Bodies whose objects were written to take the new pose, keeping their velocities.
    for (Rigidbody* b : bodies) {
        const Transform& t = b->gameObject->transform;
        if (b->body && b->inWorld && t.Version() != b->syncedVersion) TeleportBody(*b, t.Position(), t.Rotation(), true);
    }
}

void PhysicsWorld::SyncTransforms() {
    // A call made while a sync is running returns at once, so the lists are not changed in the
    // middle of a loop.
    if (syncing) return;
    syncing = true;
    // A controller's capsule carries the character's layer.
    for (CharacterController* k : controllers)
        if (CapsuleCollider* cap = k->capsule.Get())
            if (cap->gameObject->Layer() != k->gameObject->Layer()) cap->gameObject->SetLayer(k->gameObject->Layer());
    // A body or controller came or went. Placed colliders whose nearest owner is now another are
    // queued again, and PlacePending below puts them where they belong.
    if (attachmentsDirty) {
        attachmentsDirty = false;
        for (Collider* c : colliders) {
            if (!c->placed) continue;
            Rigidbody* b;
            CharacterController* k;
            FindOwner(*c, b, k);
            if (b != c->placedBody || k != c->placedController) Unplace(*c);
        }
    }
    PlacePending();
    SyncBodies();
    // Only transforms whose version moved are looked at.
    for (size_t i = 0; i < watches.size(); ++i) {
        Watch& w = watches[i];
        const uint64_t version = w.transform->Version();
        if (version == w.version) continue;
        w.version = version;
        Collider& c = *colliders[i];
        if (!c.placed) continue;
        Rigidbody* b;
        CharacterController* k;
        FindOwner(c, b, k);
        if (b != c.placedBody || k != c.placedController || w.transform->LossyScale() != c.shapeScale) {
            Unplace(c);  // reparented or rescaled: placed again below
            continue;
        }
        if (c.object) {
            // Bullet is told to let such objects rest, so pose and bounds are both updated by
            // hand.
            c.object->setWorldTransform(ColliderPose(c));
            if (c.object->getBroadphaseHandle()) impl->dynamics.updateSingleAabb(c.object.get());
        } else if (c.placedBody) {
            Rigidbody& body = *c.placedBody;
            // The pose relative to the body stays the same when the body carries its parts along,
            // so only a part moved against its body costs a rebuild. The tolerances below absorb
            // rounding.
            const btTransform rel = PivotPose(*body.gameObject).inverse() * ColliderPose(c);
            if (!Near(FromBt(rel.getOrigin()), c.syncedCenterOffset, 1e-5f) ||
                Angle(FromBt(rel.getRotation()), c.syncedRelRotation) > 1e-3f)
                body.compoundDirty = true;
        }
    }
    // Places the colliders unplaced in the loop above. It has to run before the rebuild, because
    // Place adds to a body's children and marks the compound dirty.
    PlacePending();
    for (Rigidbody* b : bodies)
        if (b->compoundDirty) RebuildBody(*b);
    syncing = false;
}

// A shorter sync: it places pending colliders, takes over moved bodies and rebuilds dirty
// compounds. It does not walk the watch list or look for owners again, so other moved colliders
// wait for SyncTransforms.
void PhysicsWorld::SyncForCharacters() {
    if (syncing) return;
    syncing = true;
    PlacePending();
    SyncBodies();
    for (Rigidbody* b : bodies)
        if (b->compoundDirty) RebuildBody(*b);
    syncing = false;
}

void PhysicsWorld::SyncLayers() {
    // Existing pairs were decided by the old layers: decide them again.
    for (Collider* c : colliders) {
        if (!c->object || !c->placed) continue;
        const int layer = c->gameObject->Layer();
        if (layer == c->syncedLayer) continue;
        c->syncedLayer = layer;
        // Only these take part in pairs by themselves, as SolidPair refuses triggers and owned
        // colliders. Queries need no refiltering, since Accepts reads the layer afresh.
        if (!c->isTrigger && !c->placedBody && !c->placedController) Refilter(*c->object);
    }
    for (Rigidbody* b : bodies) {
        // A body collides by the layer of its own object; the layers of its parts count only in
        // Accepts.
        const int layer = b->gameObject->Layer();
        if (layer == b->syncedLayer) continue;
        b->syncedLayer = layer;
        if (b->inWorld) Refilter(*b->body);
    }
}

// ---------------------------------------------------------------------------
// Stepping

void PhysicsWorld::OnBeforeFixedStep() { SyncTransforms(); }

void PhysicsWorld::OnFixedStepPhase() { Simulate(world.GetTime().FixedDeltaTime()); }

// Runs before Bullet detects and solves contacts. The velocity noted here is therefore the one
// before impact, which DeliverContacts reports; after the step the solver may already have stopped
// the body.
void PhysicsWorld::PreTick(btDynamicsWorld* dynamics, float) {
    auto* self = static_cast<PhysicsWorld*>(dynamics->getWorldUserInfo());
    for (auto& a : self->wheelActions) a->ApplyPending();
    for (Rigidbody* b : self->bodies)
        if (b->inWorld) b->preStepVelocity = FromBt(b->body->getLinearVelocity());
}

void PhysicsWorld::Simulate(float dt) {
    // Done again although OnBeforeFixedStep has synced, as other code may have moved objects
    // since. Layers and wheel actions follow, because they work on what the sync has placed.
    SyncTransforms();
    SyncLayers();
    SyncWheelActions();
    for (Rigidbody* b : bodies) {
        if (!b->inWorld) continue;
        btRigidBody& rb = *b->body;
        // Noted before the step: a body that falls asleep during it may have moved and still needs
        // its pose written back.
        b->wasActive = rb.isActive();
        if (b->isKinematic) {
            if (b->kinematicTargetSet) {
                // Unlike TeleportBody, this leaves the interpolation transform at the old pose.
                // Bullet derives a kinematic body's velocity from the difference, which lets it
                // push what it meets.
                rb.setWorldTransform(Pose(b->kinematicPosition, b->kinematicRotation) * Offset(b->centerOfMass));
                b->kinematicTargetSet = false;
                b->movedByTarget = true;
            }
        } else if (b->pendingForce != Vector3::Zero()) {
            // A sleeping body would not respond to the force. A zero force does not get here, so
            // it wakes nothing.
            rb.activate(true);
            rb.applyCentralForce(ToBt(b->pendingForce));
            b->wasActive = true;
        }
        // A force lasts for one step. Bodies outside the world were skipped above and keep theirs.
        b->pendingForce = {};
    }
    // With 0 as the substep limit, Bullet takes dt as one single step and does not cut it into
    // ticks of its own.
    impl->dynamics.stepSimulation(dt, 0);
    // Poses come before events, so that handlers see objects where the step left them.
    WriteBackPoses();
    DeliverContacts();
    DeliverTriggers();
}

void PhysicsWorld::WriteBackPoses() {
    for (Rigidbody* b : bodies) {
        if (!b->inWorld) continue;
        btRigidBody& rb = *b->body;
        // A kinematic body is written only if a target moved it; otherwise its transform is the
        // source of the pose. Dynamic bodies at rest are skipped, which keeps their transform
        // versions unchanged.
        const bool write = b->isKinematic ? b->movedByTarget : (b->wasActive || rb.isActive());
        b->movedByTarget = false;
        if (!write) continue;
        // Leads back from the centre of mass to the object's origin, the reverse of the Offset
        // used when the pose went in.
        const btTransform pivot = rb.getWorldTransform() * Offset(-b->centerOfMass);
        b->gameObject->transform.SetPositionAndRotation(FromBt(pivot.getOrigin()), FromBt(pivot.getRotation()));
        MarkSynced(*b);
    }
}

// ---------------------------------------------------------------------------
// Events

Collider* PhysicsWorld::ColliderOf(const btCollisionObject* o, int childIndex) const {
    if (!o) return nullptr;
    if (o->getUserIndex() == kColliderObject) return static_cast<Collider*>(o->getUserPointer());
    if (o->getUserIndex() == kBodyObject) {
        auto* b = static_cast<Rigidbody*>(o->getUserPointer());
        // Relies on compoundChildren matching the compound's child order; an index out of range
        // gives null.
        if (childIndex >= 0 && static_cast<size_t>(childIndex) < b->compoundChildren.size())
            return b->compoundChildren[static_cast<size_t>(childIndex)];
    }
    return nullptr;
}

Rigidbody* PhysicsWorld::BodyOf(const btCollisionObject* o) const {
    return o && o->getUserIndex() == kBodyObject ? static_cast<Rigidbody*>(o->getUserPointer()) : nullptr;
}

// Colliders and bodies draw ids from one counter, so both kinds can stand in a TouchKey without
// clashing.
uint64_t PhysicsWorld::IdOf(const btCollisionObject* o) const {
    if (o->getUserIndex() == kColliderObject) return static_cast<const Collider*>(o->getUserPointer())->physicsId;
    if (o->getUserIndex() == kBodyObject) return static_cast<const Rigidbody*>(o->getUserPointer())->physicsId;
    return 0;
}

int PhysicsWorld::LayerOf(const btCollisionObject* o) const {
    if (o->getUserIndex() == kColliderObject) return static_cast<const Collider*>(o->getUserPointer())->gameObject->Layer();
    if (o->getUserIndex() == kBodyObject) return static_cast<const Rigidbody*>(o->getUserPointer())->gameObject->Layer();
    return -1;
}

// Two objects collide if both are solid, at least one is a dynamic body and their layers are set
// to collide. A dynamic body meets a kinematic one, but a kinematic body and a static collider
// form no pair.
bool PhysicsWorld::SolidPair(const btCollisionObject* a, const btCollisionObject* b) const {
    auto solid = [](const btCollisionObject* o, bool& dynamic) {
        if (o->getUserIndex() == kBodyObject) {
            auto* rb = static_cast<const Rigidbody*>(o->getUserPointer());
            dynamic = !rb->isKinematic;
            return rb->detectCollisions;
        }
        if (o->getUserIndex() == kColliderObject) {
            auto* c = static_cast<const Collider*>(o->getUserPointer());
            dynamic = false;
            // The object a trigger or a controller's collider has of its own is there for queries
            // and overlap tests only.
            return !c->isTrigger && !c->placedBody && !c->placedController;
        }
        return false;
    };
    bool dynA = false, dynB = false;
    if (!solid(a, dynA) || !solid(b, dynB) || !(dynA || dynB)) return false;
    return LayersCollide(LayerOf(a), LayerOf(b));
}

// The one test that rays, sweeps and penetration checks share for a single collider. It reads the
// present flags, owner and layer, so a change in those holds from the next query.
bool PhysicsWorld::Accepts(const Collider& c, const FilterInfo& f) const {
    if (!c.IsPresent()) return false;
    if (c.isTrigger && !f.triggers) return false;
    if (f.queries && !c.hitByQueries) return false;
    if (f.ignore && c.placedController == f.ignore) return false;
    if (f.ignoreBody && c.placedBody == f.ignoreBody) return false;
    const int layer = c.gameObject->Layer();
    // The range check comes first because shifting by a negative or too large layer is undefined.
    // A mask of 5 takes layers 0 and 2.
    return layer >= 0 && layer < 32 && ((f.mask >> layer) & 1u);
}

// Collects everything from Bullet's manifolds first and calls handlers only afterwards. Handlers
// may destroy objects or change the world, so the events hold Refs and no manifold is read once
// the first handler has run.
void PhysicsWorld::DeliverContacts() {
    struct Event {
        uint64_t receiver;
        uint64_t other;
        bool begin;
        Ref<Rigidbody> body;
        Collision collision;
    };
    std::vector<TouchKey> now;
    std::vector<Event> events;
    const int n = impl->dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = impl->dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* oa = m->getBody0();
        const btCollisionObject* ob = m->getBody1();
        Rigidbody* ra = BodyOf(oa);
        Rigidbody* rb = BodyOf(ob);
        const btManifoldPoint* point = nullptr;
        // Bullet also keeps manifolds for shapes that are merely close. One point within
        // kContactDistance makes a touch, and the first such point is the one reported.
        for (int p = 0; p < m->getNumContacts(); ++p)
            if (m->getContactPoint(p).getDistance() <= kContactDistance) {
                point = &m->getContactPoint(p);
                break;
            }
        if (!point) continue;
        Collider* ca = ColliderOf(oa, point->m_index0);
        Collider* cb = ColliderOf(ob, point->m_index1);
        if (!ca || !cb) continue;
        // A pair that falls asleep touching stays known, and says nothing.
        TouchKey key{std::min(IdOf(oa), IdOf(ob)), std::max(IdOf(oa), IdOf(ob))};
        // touching holds last step's pairs until all manifolds are read, so two manifolds of one
        // new pair both count as a beginning.
        const bool begin = !std::binary_search(touching.begin(), touching.end(), key);
        now.push_back(key);
        auto awakeDynamic = [](const Rigidbody* r) {
            return r && !r->isKinematic && r->body->getActivationState() != ISLAND_SLEEPING;
        };
        if (!awakeDynamic(ra) && !awakeDynamic(rb)) continue;
        const Vector3 at = FromBt((point->getPositionWorldOnA() + point->getPositionWorldOnB()) * 0.5f);
        const Vector3 normalB = FromBt(point->m_normalWorldOnB);  // from b toward a
        const Vector3 va = ra ? ra->preStepVelocity : Vector3{};
        const Vector3 vb = rb ? rb->preStepVelocity : Vector3{};
        // Builds the event as seen by `self`: the normal points toward it and the velocity is its
        // own minus the other's. A body falling at (0, -5, 0) onto a static floor gets the normal
        // (0, 1, 0) and (0, -5, 0).
        auto make = [&](Rigidbody* self, Collider* other, Rigidbody* otherBody, Vector3 normal, Vector3 rel) {
            Event e{self->physicsId, other->physicsId, begin, Ref<Rigidbody>(self), {}};
            e.collision.collider = Ref<Collider>(other);
            e.collision.rigidbody = Ref<Rigidbody>(otherBody);
            e.collision.gameObject = Ref<GameObject>(otherBody ? otherBody->gameObject : other->gameObject);
            e.collision.point = at;
            e.collision.normal = normal;
            e.collision.relativeVelocity = rel;
            events.push_back(std::move(e));
        };
        if (ra) make(ra, cb, rb, normalB, va - vb);
        if (rb) make(rb, ca, ra, -normalB, vb - va);
    }
    // The binary search of the next step needs this sorted. Two bodies may share several
    // manifolds, hence the duplicates.
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());
    touching = std::move(now);
    std::sort(events.begin(), events.end(), [](const Event& x, const Event& y) {
        return x.receiver != y.receiver ? x.receiver < y.receiver : x.other < y.other;
    });
    for (Event& e : events) {
        Rigidbody* self = e.body.Get();
        // The handler of an earlier event may have destroyed either side; the check inside the
        // loop covers the same between components.
        if (!self || !e.collision.collider) continue;
        ForEachReceiver(*self->gameObject, [&](Component& c) {
            if (!e.collision.collider) return;
            if (e.begin) c.OnCollisionEnter(e.collision);
            else c.OnCollisionStay(e.collision);
        });
    }
}

// Tests each volume for overlaps, then compares the sorted pairs with those of the last step to
// tell enter, stay and exit apart. Handlers run only after the comparison is done and the new
// pairs are stored.
void PhysicsWorld::DeliverTriggers() {
    std::vector<TriggerPair> now;
    for (Collider* t : volumes) {
        if (!t->IsPresent()) continue;
        Bullet::TriggerCallback cb(*this, *t);
        impl->dynamics.contactTest(t->object.get(), cb);
        for (Collider* o : cb.found) now.push_back({Ref<Collider>(t), Ref<Collider>(o), t->physicsId, o->physicsId});
    }
    auto less = [](const TriggerPair& x, const TriggerPair& y) {
        return x.triggerId != y.triggerId ? x.triggerId < y.triggerId : x.otherId < y.otherId;
    };
    std::sort(now.begin(), now.end(), less);
    enum class Kind { Enter, Stay, Exit };
    struct Event {
        Ref<Collider> trigger;
        Ref<Collider> other;
        Kind kind;
    };
    std::vector<Event> events;
    size_t i = 0, j = 0;
    // Walks both sorted lists side by side. Old pairs (1,5), (1,7) against new (1,7), (2,5) give
    // an exit for (1,5), a stay for (1,7) and an enter for (2,5).
    while (i < triggerPairs.size() || j < now.size()) {
        if (j == now.size() || (i < triggerPairs.size() && less(triggerPairs[i], now[j]))) {
            // Ended: an exit, unless one side is gone.
            const TriggerPair& p = triggerPairs[i++];
            if (p.trigger && p.other) events.push_back({p.trigger, p.other, Kind::Exit});
        } else if (i == triggerPairs.size() || less(now[j], triggerPairs[i])) {
            events.push_back({now[j].trigger, now[j].other, Kind::Enter});
            ++j;
        } else {
            events.push_back({now[j].trigger, now[j].other, Kind::Stay});
            ++i;
            ++j;
        }
    }
    triggerPairs = std::move(now);
    for (Event& e : events) {
        Collider* t = e.trigger.Get();
        if (!t || !e.other) continue;
        // Only the trigger's object is told. The other collider is resolved again for each
        // component, since the one before may have destroyed it.
        ForEachReceiver(*t->gameObject, [&](Component& c) {
            Collider* other = e.other.Get();
            if (!other) return;
            switch (e.kind) {
                case Kind::Enter: c.OnTriggerEnter(*other); break;
                case Kind::Stay: c.OnTriggerStay(*other); break;
                case Kind::Exit: c.OnTriggerExit(*other); break;
            }
        });
    }
}

// ---------------------------------------------------------------------------
// Queries

GameObject* RaycastHit::Object() const {
    // Gives null once the collider is gone, so a hit that was kept can still be asked.
    Collider* c = collider.Get();
    return c ? c->gameObject : nullptr;
}

Rigidbody* RaycastHit::Body() const {
    Collider* c = collider.Get();
    return c ? c->AttachedRigidbody() : nullptr;
}

std::optional<RaycastHit> PhysicsWorld::RayQuery(Vector3 origin, Vector3 direction, float maxDistance,
                                                 const FilterInfo& f) {
    const Vector3 dir = direction.Normalized();
    // Written as a negated comparison so that a NaN distance is turned away too.
    if (dir == Vector3::Zero() || !(maxDistance > 0)) return std::nullopt;
    // A little past the end, so that Bullet's ray finds a hit exactly there;
    // a query that takes any hit has no distance to compare afterwards.
    const float reach = std::min(maxDistance, kMaxRayLength) + (f.anyHit ? 0.0f : 1e-4f);
    Bullet::RayWalk walk(*this, f, ToBt(origin), ToBt(dir), reach);
    impl->broadphase.rayTest(walk.from, walk.from + walk.dir * reach, walk);
    // Drops what was found only in the extra stretch: with maxDistance 5 the ray searches to
    // 5.0001, and a hit beyond 5 is no hit.
    if (!walk.hit || walk.distance > maxDistance) return std::nullopt;
    RaycastHit hit;
    hit.distance = walk.distance;
    hit.point = origin + dir * walk.distance;
    hit.normal = FromBt(walk.normal).Normalized();
    hit.collider = Ref<Collider>(walk.hit);
    hit.layer = walk.hit->gameObject->Layer();
    hit.tag = walk.hit->gameObject->Tag();
    return hit;
}

std::optional<RaycastHit> PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance, LayerMask mask,
                                                QueryTriggers triggers) {
    // Brings in transforms changed since the last step, so that the ray sees the scene as it
    // stands now.
    SyncTransforms();
    FilterInfo f;
    f.mask = mask.value;
    f.triggers = triggers == QueryTriggers::Include;
    f.queries = true;
    return RayQuery(origin, direction, maxDistance, f);
}

// Does not sync, so it sees the state of the last one. Triggers are left out, while colliders
// closed to queries still count, because f.queries stays false.
std::optional<RaycastHit> PhysicsWorld::RaycastSolid(Vector3 origin, Vector3 direction, float maxDistance, uint32_t mask,
                                                     const CharacterController* ignore) {
    FilterInfo f;
    f.mask = mask;
    f.ignore = ignore;
    return RayQuery(origin, direction, maxDistance, f);
}

// Works like RaycastSolid but passes over the parts of `own`, so that the body carrying the wheel
// does not block its ray.
std::optional<RaycastHit> PhysicsWorld::RaycastForWheel(Vector3 origin, Vector3 direction, float maxDistance,
                                                        uint32_t mask, const Rigidbody* own) {
    FilterInfo f;
    f.mask = mask;
    f.ignoreBody = own;
    return RayQuery(origin, direction, maxDistance, f);
}

bool PhysicsWorld::Linecast(Vector3 from, Vector3 to, LayerMask mask, RaycastHit* hit, QueryTriggers triggers) {
    const Vector3 d = to - from;
    const float length = d.Magnitude();
    // Nothing would be left of the line after the shortening below.
    if (length <= kLinecastEndSlop) return false;
    SyncTransforms();
    FilterInfo f;
    f.mask = mask.value;
    f.triggers = triggers == QueryTriggers::Include;
    f.queries = true;
    // Without a hit to report, whether anything is in the way is enough.
    f.anyHit = hit == nullptr;
    // Stops a little short of `to`, so that a surface on which the end point lies is not in the
    // way. On a miss *hit is left as it was.
    auto h = RayQuery(from, d, length - kLinecastEndSlop, f);
    if (h && hit) *hit = *h;
    return h.has_value();
}

std::optional<SweepHit> PhysicsWorld::SweepCapsule(float radius, float height, Vector3 pivot, Vector3 delta,
                                                   uint32_t mask, const CharacterController* ignore) {
    const float length = delta.Magnitude();
    if (length < 1e-7f) return std::nullopt;
    // Bullet wants the length of the straight part only: height 1.8 with radius 0.3 gives 1.2. A
    // height below two radii gives a sphere.
    btCapsuleShape shape(radius, std::max(0.0f, height - 2 * radius));
    // The pivot is the capsule's lowest point, while Bullet places the shape by its centre.
    const Vector3 up{0, height * 0.5f, 0};
    FilterInfo f;
    f.mask = mask;
    f.ignore = ignore;
    Bullet::SweepCallback cb(*this, f, ToBt(delta / length));
    impl->dynamics.convexSweepTest(&shape, Offset(pivot + up), Offset(pivot + up + delta), cb);
    if (!cb.hit) return std::nullopt;
    SweepHit hit;
    hit.distance = cb.m_closestHitFraction * length;
    hit.normal = FromBt(cb.normal).Normalized();
    hit.point = FromBt(cb.point);
    hit.collider = cb.hit;
    return hit;
}

// A coarse check against Bullet's bounds, which are at least as large as the shapes: true means
// that a body's bounds touch the box, not that its shape does.
bool PhysicsWorld::AnyBodyOverlaps(Vector3 min, Vector3 max) const {
    for (const Rigidbody* b : bodies) {
        if (!b->inWorld) continue;
        const btBroadphaseProxy* p = b->body->getBroadphaseHandle();
        if (p->m_aabbMin.x() <= max.x && p->m_aabbMax.x() >= min.x && p->m_aabbMin.y() <= max.y &&
            p->m_aabbMax.y() >= min.y && p->m_aabbMin.z() <= max.z && p->m_aabbMax.z() >= min.z)
            return true;
    }
    return false;
}

std::vector<Vector3> PhysicsWorld::CapsulePenetrations(float radius, float height, Vector3 pivot, uint32_t mask,
                                                       const CharacterController* ignore) {
    btCapsuleShape shape(radius, std::max(0.0f, height - 2 * radius));
    // Lives on the stack and never joins the world; contactTest only holds it against what is
    // there.
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(Offset(pivot + Vector3{0, height * 0.5f, 0}));
    FilterInfo f;
    f.mask = mask;
    f.ignore = ignore;
    Bullet::PenetrationCallback cb(*this, f, &probe);
    impl->dynamics.contactTest(&probe, cb);
    // Sorted by id, so the caller gets the pushes in an order that does not depend on the
    // broadphase. depths no longer lines up after this and is not read again.
    std::sort(cb.pushes.begin(), cb.pushes.end(),
              [](const auto& x, const auto& y) { return x.first->physicsId < y.first->physicsId; });
    std::vector<Vector3> out;
    out.reserve(cb.pushes.size());
    for (auto& [c, push] : cb.pushes) out.push_back(FromBt(push));
    return out;
}

PhysicsWorld& PhysicsWorld::Of(World& world) { return world.State<PhysicsWorld>(); }

}  // namespace plat
