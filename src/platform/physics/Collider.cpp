/*
 * Turns box, sphere, capsule and triangle-mesh settings into Bullet shapes, and works out which
 * body or controller a collider belongs to. A setter stores its value and goes through
 * ShapeChanged, which marks the Bullet shape stale and notifies the physics world if one is
 * attached. Enabling registers a collider with that world and disabling unregisters it. BuildShape
 * takes the world scale as an argument and leaves out the center, while LocalBounds is unscaled
 * and includes it. WorldBounds needs only LocalBounds and the transform, so it works without a
 * Bullet shape.
 */
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>

#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace plat {

using bt::ToBt;

namespace {

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Margin of hulls: small, so that a hull is not visibly larger than its points.
constexpr float kHullMargin = 0.01f;

}  // namespace

// ---------------------------------------------------------------- CollisionMesh

bool CollisionMesh::Valid() const {
    // An empty list fails too, and so does a leftover index: 4 indices give 4 % 3 = 1.
    if (triangles.empty() || triangles.size() % 3 != 0) return false;
    for (int i : triangles)
        if (i < 0 || static_cast<size_t>(i) >= vertices.size()) return false;
    return true;
}

CollisionMesh CollisionMesh::FromRightHanded(const std::vector<Vector3>& vertices, const std::vector<int>& triangles) {
    CollisionMesh m;
    m.vertices.reserve(vertices.size());
    for (Vector3 v : vertices) m.vertices.push_back({-v.x, v.y, v.z});
    m.triangles = triangles;
    // Mirroring x alone would turn every face over. (0,0,0), (0,0,1), (1,0,0) faces +y; with x
    // negated the cross product points to -y, and swapping the last two corners brings it back to
    // +y.
    for (size_t i = 0; i + 2 < m.triangles.size(); i += 3) std::swap(m.triangles[i + 1], m.triangles[i + 2]);
    return m;
}

// All or nothing: one bad vertex or index discards the whole mesh. Malformed content is logged
// here, while a failed LoadJson returns null without a message from this function.
std::shared_ptr<CollisionMesh> CollisionMesh::LoadAsset(Assets& assets, const std::string& path) {
    const Json* j = assets.LoadJson(path);
    if (!j) return nullptr;
    auto mesh = std::make_shared<CollisionMesh>();
    bool ok = j->is_object() && j->contains("vertices") && (*j)["vertices"].is_array() && j->contains("triangles") &&
              (*j)["triangles"].is_array();
    if (ok) {
        for (auto& v : (*j)["vertices"]) {
            Vector3 p;
            // Writes through a pointer to x, so Vector3 must keep x, y and z adjacent and in that
            // order.
            if (!ReadFloats(v, &p.x, 3)) {
                ok = false;
                break;
            }
            mesh->vertices.push_back(p);
        }
        for (auto& i : (*j)["triangles"]) {
            if (!i.is_number_integer()) {
                ok = false;
                break;
            }
            mesh->triangles.push_back(i.get<int>());
        }
    }
    if (!ok || !mesh->Valid()) {
        assets.GetLog().Error("Collision mesh " + path + " is malformed");
        return nullptr;
    }
    return mesh;
}

// ---------------------------------------------------------------- Collider

Collider::Collider() = default;
// Defined here because the unique_ptr members need the complete Bullet types, which the header
// only forward-declares.
Collider::~Collider() = default;

void Collider::SetTrigger(bool on) {
    if (isTrigger == on) return;
    isTrigger = on;
    ShapeChanged();
}

void Collider::SetCenter(Vector3 c) {
    if (c == center) return;
    center = c;
    ShapeChanged();
}

void Collider::ShapeChanged() {
    shapeDirty = true;
    if (physics) physics->ShapeChanged(*this);
}

int Collider::Layer() const { return gameObject->Layer(); }
const std::string& Collider::Tag() const { return gameObject->Tag(); }

// The nearest owner wins, starting at the collider's own object. The body is tested before the
// controller on each object, here and in AttachedController, so an object with both counts as a
// body and the two functions never both return an owner.
Rigidbody* Collider::AttachedRigidbody() const {
    for (const Transform* t = &gameObject->transform; t; t = t->Parent()) {
        if (auto* b = t->gameObject->GetComponent<Rigidbody>()) return b;
        if (t->gameObject->GetComponent<CharacterController>()) return nullptr;
    }
    return nullptr;
}

CharacterController* Collider::AttachedController() const {
    for (const Transform* t = &gameObject->transform; t; t = t->Parent()) {
        if (t->gameObject->GetComponent<Rigidbody>()) return nullptr;
        if (auto* k = t->gameObject->GetComponent<CharacterController>()) return k;
    }
    return nullptr;
}

bool Collider::IsPresent() const {
    if (IsDead() || !physics || !IsActiveAndEnabled() || !placed) return false;
    if (placedController && !placedController->HasShape()) return false;
    // A collider with its own Bullet object is in the world exactly while that object has a
    // broadphase handle; otherwise it must be a child of a compound whose body is in the world.
    if (object) return object->getBroadphaseHandle() != nullptr;
    return placedBody && placedBody->inWorld && childIndex >= 0;
}

Bounds Collider::WorldBounds() const {
    Bounds local = LocalBounds();
    const Transform& t = gameObject->transform;
    Vector3 lo = local.Min(), hi = local.Max();
    // Starts from the low corner; the bits of i then pick the other seven, so i = 5 takes high x,
    // low y, high z. Under rotation any corner can be the extreme one. The box may be larger than
    // the shape: a unit sphere turned 45 degrees about y reaches 1.41 along x.
    Bounds out{t.TransformPoint(lo), {0, 0, 0}};
    for (int i = 1; i < 8; ++i) {
        Vector3 corner{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        out.Encapsulate(t.TransformPoint(corner));
    }
    return out;
}

void Collider::OnEnable() { PhysicsWorld::Of(GetWorld()).Register(*this); }

void Collider::OnDisable() {
    if (physics) physics->Unregister(*this);
}

// ---------------------------------------------------------------- shapes

void BoxCollider::SetSize(Vector3 s) {
    size = s;
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::BuildShape(Vector3 scale, bool) {
    Vector3 half = Abs(Scale(size, scale)) * 0.5f;
    return std::make_unique<btBoxShape>(ToBt(half));
}

Bounds BoxCollider::LocalBounds() const { return {center, Abs(size) * 0.5f}; }

void SphereCollider::SetRadius(float r) {
    radius = r;
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> SphereCollider::BuildShape(Vector3 scale, bool) {
    Vector3 s = Abs(scale);
    // A sphere must stay round, so the largest axis scale applies to all: radius 0.5 at scale (1,
    // 2, 3) becomes 1.5.
    return std::make_unique<btSphereShape>(std::fabs(radius) * std::max({s.x, s.y, s.z}));
}

Bounds SphereCollider::LocalBounds() const {
    float r = std::fabs(radius);
    return {center, {r, r, r}};
}

void CapsuleCollider::SetRadius(float r) { SetSize(r, height); }
void CapsuleCollider::SetHeight(float h) { SetSize(radius, h); }

void CapsuleCollider::SetSize(float r, float h) {
    if (r == radius && h == height) return;
    radius = r;
    height = h;
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> CapsuleCollider::BuildShape(Vector3 scale, bool) {
    Vector3 s = Abs(scale);
    float r = std::fabs(radius) * std::max(s.x, s.z);
    float h = std::fabs(height) * s.y;
    // Bullet wants the length between the cap centres, not the whole height: radius 0.3 and height
    // 1.85 give 1.25. A height below the diameter gives 0, a plain sphere, and LocalBounds applies
    // the same minimum.
    return std::make_unique<btCapsuleShape>(r, std::max(0.0f, h - 2 * r));
}

Bounds CapsuleCollider::LocalBounds() const {
    float r = std::fabs(radius);
    float h = std::max(std::fabs(height), 2 * r);
    return {center, {r, h * 0.5f, r}};
}

MeshCollider::MeshCollider() = default;
MeshCollider::~MeshCollider() = default;

// A mesh set from code hides the asset one; SetMesh with null brings the asset back.
const CollisionMesh* MeshCollider::Mesh() const { return codeMesh ? codeMesh.get() : mesh.Get(); }

void MeshCollider::SetMesh(std::shared_ptr<const CollisionMesh> m) {
    codeMesh = std::move(m);
    ShapeChanged();
}

void MeshCollider::SetConvex(bool on) {
    convex = on;
    ShapeChanged();
}

// Returns null without a valid mesh, so callers must cope with having no shape.
std::unique_ptr<btCollisionShape> MeshCollider::BuildShape(Vector3 scale, bool forBody) {
    const CollisionMesh* m = Mesh();
    if (!m || !m->Valid()) return nullptr;
    if (convex || forBody) {
        auto hull = std::make_unique<btConvexHullShape>();
        // The false puts off the bounds update for each point; recalcLocalAabb then does it once
        // for all of them.
        for (Vector3 v : m->vertices) hull->addPoint(ToBt(Scale(v, scale)), false);
        hull->recalcLocalAabb();
        hull->setMargin(kHullMargin);
        return hull;
    }
    // Bullet keeps pointers into these buffers instead of copying them, so they are members and
    // must stay unchanged while the shape lives. Rebuilding overwrites them, which makes a
    // triangle shape from an earlier call unusable.
    scaledVertices.clear();
    scaledVertices.reserve(m->vertices.size() * 3);
    for (Vector3 v : m->vertices) {
        Vector3 p = Scale(v, scale);
        scaledVertices.insert(scaledVertices.end(), {p.x, p.y, p.z});
    }
    indices = m->triangles;
    // A negative scale mirrors the mesh; keep the faces pointing out.
    if (scale.x * scale.y * scale.z < 0)
        for (size_t i = 0; i + 2 < indices.size(); i += 3) std::swap(indices[i + 1], indices[i + 2]);
    triangleArray = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(indices.size() / 3), indices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(m->vertices.size()), scaledVertices.data(), static_cast<int>(3 * sizeof(float)));
    return std::make_unique<btBvhTriangleMeshShape>(triangleArray.get(), true);
}

Bounds MeshCollider::LocalBounds() const {
    const CollisionMesh* m = Mesh();
    if (!m || m->vertices.empty()) return {center, {0, 0, 0}};
    // Seeded with the first vertex, since starting from an empty box at the origin would stretch
    // the bounds to include it.
    Bounds b{m->vertices[0] + center, {0, 0, 0}};
    for (Vector3 v : m->vertices) b.Encapsulate(v + center);
    return b;
}

}  // namespace plat
