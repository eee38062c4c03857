/*
 * Turns the static colliders of a world into one triangle list and computes a hash over that list
 * and the build settings. Collection filters the colliders, sorts them by scene path, then
 * converts them one by one, with boxes and bounds going through AddBox and so through AddTriangle.
 * The sort has to come before the conversion, since vertex order is part of what HashOf digests.
 */
#include "platform/nav/NavGeometry.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/math/Matrix4.h"
#include "platform/physics/Collider.h"

namespace plat::nav {

void NavGeometry::AddTriangle(Vector3 a, Vector3 b, Vector3 c) {
    // Read before the pushes, because it is the index of the first new vertex. Vertices are not
    // shared: a second triangle gets base 3 and indices 3, 4 and 5.
    const int base = VertexCount();
    for (Vector3 v : {a, b, c}) {
        vertices.push_back(v.x);
        vertices.push_back(v.y);
        vertices.push_back(v.z);
    }
    triangles.insert(triangles.end(), {base, base + 1, base + 2});
}

void NavGeometry::AddBox(Vector3 centre, Vector3 halfX, Vector3 halfY, Vector3 halfZ) {
    // Each face as two triangles, wound so that they face away from the centre.
    const Vector3 axes[3] = {halfX, halfY, halfZ};
    // The other two half axes span the face, so for axis 0 u is halfY and v is halfZ. Three axes
    // with two sides give 6 faces and 12 triangles.
    for (int axis = 0; axis < 3; ++axis) {
        const Vector3 u = axes[(axis + 1) % 3];
        const Vector3 v = axes[(axis + 2) % 3];
        for (float side : {1.0f, -1.0f}) {
            const Vector3 outward = axes[axis] * side;
            const Vector3 f = centre + outward;
            Vector3 q[4] = {f - u - v, f + u - v, f + u + v, f - u + v};
            // Swapping two opposite corners reverses the winding. Testing the actual normal also
            // covers half axes that a negative scale has mirrored.
            if (Dot(Cross(q[1] - q[0], q[2] - q[0]), outward) < 0) std::swap(q[1], q[3]);
            AddTriangle(q[0], q[1], q[2]);
            AddTriangle(q[0], q[2], q[3]);
        }
    }
}

namespace {

// "name#sibling/name#sibling/...": unique and stable for a loaded scene.
std::string PathOf(const GameObject& obj) {
    // Built from the object up to its root by prepending, for example "Level#0/Wall#2". The
    // sibling index tells apart siblings with the same name.
    std::string path;
    for (const Transform* t = &obj.transform; t; t = t->Parent())
        path = t->gameObject->Name() + "#" + std::to_string(t->SiblingIndex()) + (path.empty() ? "" : "/") + path;
    return path;
}

bool IsStaticSolid(const Collider& c) {
    return c.IsActiveAndEnabled() && !c.IsTrigger() && c.Layer() == 0 && !c.AttachedRigidbody() && !c.AttachedController();
}

void AddCollider(NavGeometry& out, const Collider& c) {
    const Matrix4 m = c.gameObject->transform.LocalToWorldMatrix();
    if (const auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        const Vector3 h = box->Size() * 0.5f;
        out.AddBox(m.MultiplyPoint(c.Center()), m.MultiplyVector({h.x, 0, 0}), m.MultiplyVector({0, h.y, 0}),
                   m.MultiplyVector({0, 0, h.z}));
        return;
    }
    if (const auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
        const CollisionMesh* data = mesh->Mesh();
        if (!data || !data->Valid()) return;
        // A mirroring transform turns triangles inside out, so two corners are swapped below to
        // keep the faces pointing the way the mesh had them.
        const bool mirrored = m.Determinant() < 0;
        // Written as i + 2 < size so that an incomplete last triple is skipped and an empty list
        // does not wrap around, as size - 2 would.
        for (size_t i = 0; i + 2 < data->triangles.size(); i += 3) {
            const Vector3 a = m.MultiplyPoint(data->vertices[static_cast<size_t>(data->triangles[i])] + c.Center());
            const Vector3 b = m.MultiplyPoint(data->vertices[static_cast<size_t>(data->triangles[i + 1])] + c.Center());
            const Vector3 d = m.MultiplyPoint(data->vertices[static_cast<size_t>(data->triangles[i + 2])] + c.Center());
            if (mirrored) out.AddTriangle(a, d, b);
            else out.AddTriangle(a, b, d);
        }
        return;
    }
    // Spheres and capsules: their world bounds.
    const Bounds b = c.WorldBounds();
    out.AddBox(b.center, {b.extents.x, 0, 0}, {0, b.extents.y, 0}, {0, 0, b.extents.z});
}

}  // namespace

NavGeometry CollectStaticGeometry(const World& world) {
    struct Entry {
        std::string path;
        size_t index;
        const Collider* collider;
    };
    std::vector<Entry> entries;
    world.ForEachObject(
        [&](GameObject& obj) {
            const auto colliders = obj.GetComponents<Collider>();
            for (size_t i = 0; i < colliders.size(); ++i)
                if (IsStaticSolid(*colliders[i])) entries.push_back({PathOf(obj), i, colliders[i]});
            return true;
        },
        false);
    // The index settles ties between several colliders on one object, whose paths are equal. Paths
    // compare as text, so "Wall#10" comes before "Wall#2"; what counts is that the order is fixed,
    // not that it is numeric.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.path != b.path ? a.path < b.path : a.index < b.index; });
    NavGeometry geometry;
    for (const Entry& e : entries) AddCollider(geometry, *e.collider);
    return geometry;
}

NavHash HashOf(const NavGeometry& geometry, const NavBuildSettings& settings) {
    NavHash hash{};
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    const auto add = [&](const void* data, size_t bytes) { EVP_DigestUpdate(ctx, data, bytes); };
    // Hashing the element counts first fixes where the vertex bytes end and the index bytes begin.
    const uint32_t counts[2] = {static_cast<uint32_t>(geometry.vertices.size()),
                                static_cast<uint32_t>(geometry.triangles.size())};
    add(counts, sizeof counts);
    add(geometry.vertices.data(), geometry.vertices.size() * sizeof(float));
    add(geometry.triangles.data(), geometry.triangles.size() * sizeof(int));
    add(&settings, sizeof settings);
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx, hash.data(), &length);
    EVP_MD_CTX_free(ctx);
    return hash;
}

}  // namespace plat::nav
