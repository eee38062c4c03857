/*
 * Builds primitive meshes in code and gives renderers their mesh, materials and world bounds. The
 * shape builders append vertices and indices, then end in Finish, which settles triangle winding
 * and computes bounds. MeshFilter calls them on demand and keeps the result until its type or size
 * changes; MeshRenderer takes that mesh and carries its bounds into world space. Renderer keeps
 * materials in slots, beside a parallel list of flags that mark the slots it has replaced with its
 * own copies.
 */
#include "platform/render/Mesh.h"

#include <cmath>
#include <numbers>

#include "platform/core/GameObject.h"

namespace plat {

namespace {

// A rectangle facing `normal`, with `right` and `up` as seen from the front.
void AddFace(Mesh& mesh, Vector3 center, Vector3 normal, Vector3 right, Vector3 up, float width, float height) {
    // Taken before the vertices are added, so the indices count from this face's first corner; the
    // second face of a box starts at 4.
    auto base = static_cast<uint32_t>(mesh.vertices.size());
    Vector3 corner = center - right * (width * 0.5f) - up * (height * 0.5f);
    mesh.vertices.push_back({corner, normal, {0, 0}});
    // Texture coordinates follow the size instead of stopping at 1: on a face 2 units wide, u runs
    // from 0 to 2.
    mesh.vertices.push_back({corner + right * width, normal, {width, 0}});
    mesh.vertices.push_back({corner + right * width + up * height, normal, {width, height}});
    mesh.vertices.push_back({corner + up * height, normal, {0, height}});
    for (uint32_t i : {0u, 3u, 2u, 0u, 2u, 1u}) mesh.indices.push_back(base + i);
}

// Turns every triangle so that its front faces along its vertex normals.
void OrientTriangles(Mesh& mesh) {
    // Adding 2 to t, instead of subtracting from the unsigned size, keeps an empty mesh from
    // wrapping around.
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const auto& a = mesh.vertices[mesh.indices[t]];
        const auto& b = mesh.vertices[mesh.indices[t + 1]];
        const auto& c = mesh.vertices[mesh.indices[t + 2]];
        Vector3 face = Cross(b.position - a.position, c.position - a.position);
        // Swapping two corners reverses the winding. A triangle with no area gives 0 and is left
        // alone.
        if (Dot(face, a.normal + b.normal + c.normal) < 0) std::swap(mesh.indices[t + 1], mesh.indices[t + 2]);
    }
}

std::shared_ptr<Mesh> Finish(std::shared_ptr<Mesh> mesh, std::string name) {
    mesh->name = std::move(name);
    // Lets the builders add triangles without tracking winding, but it relies on their vertex
    // normals pointing outwards.
    OrientTriangles(*mesh);
    mesh->RecalculateBounds();
    return mesh;
}

constexpr float kPi = std::numbers::pi_v<float>;

}  // namespace

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds = {};
        return;
    }
    // Starts from a real vertex, not from zero, so a mesh away from the origin does not get bounds
    // stretched to include it.
    Vector3 lo = vertices[0].position, hi = lo;
    for (auto& v : vertices) {
        lo = Min(lo, v.position);
        hi = Max(hi, v.position);
    }
    bounds = Bounds::FromMinMax(lo, hi);
}

// Faces share no vertices, giving 24 in all, because each corner needs a different normal on each
// of its three faces.
std::shared_ptr<Mesh> Mesh::Box(Vector3 s) {
    auto m = std::make_shared<Mesh>();
    Vector3 h = s * 0.5f;
    AddFace(*m, {h.x, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, s.z, s.y);
    AddFace(*m, {-h.x, 0, 0}, {-1, 0, 0}, {0, 0, -1}, {0, 1, 0}, s.z, s.y);
    AddFace(*m, {0, 0, h.z}, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, s.x, s.y);
    AddFace(*m, {0, 0, -h.z}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, s.x, s.y);
    AddFace(*m, {0, h.y, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, s.x, s.z);
    AddFace(*m, {0, -h.y, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}, s.x, s.z);
    return Finish(std::move(m), "Box");
}

std::shared_ptr<Mesh> Mesh::Plane(Vector2 s) {
    auto m = std::make_shared<Mesh>();
    AddFace(*m, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, s.x, s.y);
    return Finish(std::move(m), "Plane");
}

std::shared_ptr<Mesh> Mesh::Quad(Vector2 s) {
    auto m = std::make_shared<Mesh>();
    AddFace(*m, {0, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, s.x, s.y);
    return Finish(std::move(m), "Quad");
}

std::shared_ptr<Mesh> Mesh::Sphere(float diameter, int segments) {
    auto m = std::make_shared<Mesh>();
    const float r = diameter * 0.5f;
    // The lower limits keep a tiny segment count from collapsing the shape; 16 segments give 8
    // rings and 16 slices.
    const int rings = std::max(segments / 2, 2), slices = std::max(segments, 3);
    for (int i = 0; i <= rings; ++i) {
        float lat = -kPi / 2 + kPi * static_cast<float>(i) / static_cast<float>(rings);
        // Runs to slices inclusive: the last column repeats the first one's positions, so that u
        // can end at a full turn instead of jumping back to 0.
        for (int j = 0; j <= slices; ++j) {
            float lon = 2 * kPi * static_cast<float>(j) / static_cast<float>(slices);
            Vector3 n{std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon)};
            m->vertices.push_back({n * r, n, {lon * r, (lat + kPi / 2) * r}});
        }
    }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < slices; ++j) {
            // a and b lie on ring i, c and d above them on the next. With 16 slices a row has 17
            // vertices, so i = 1, j = 2 gives a = 19, b = 20, c = 36, d = 37.
            auto a = static_cast<uint32_t>(i * (slices + 1) + j), b = a + 1;
            auto c = a + static_cast<uint32_t>(slices + 1), d = c + 1;
            // At the bottom pole a and b coincide, and at the top pole c and d do, so the triangle
            // that would have no area is skipped.
            if (i > 0) m->indices.insert(m->indices.end(), {a, b, d});
            if (i < rings - 1) m->indices.insert(m->indices.end(), {a, d, c});
        }
    return Finish(std::move(m), "Sphere");
}

std::shared_ptr<Mesh> Mesh::Cylinder(float diameter, float height, int segments) {
    auto m = std::make_shared<Mesh>();
    const float r = diameter * 0.5f, h = height * 0.5f;
    const int slices = std::max(segments, 3);
    for (int j = 0; j <= slices; ++j) {
        float a = 2 * kPi * static_cast<float>(j) / static_cast<float>(slices);
        Vector3 n{std::cos(a), 0, std::sin(a)};
        m->vertices.push_back({Vector3{n.x * r, -h, n.z * r}, n, {a * r, 0}});
        m->vertices.push_back({Vector3{n.x * r, h, n.z * r}, n, {a * r, height}});
    }
    for (int j = 0; j < slices; ++j) {
        // Side vertices come in pairs, bottom then top, so column j starts at 2j and the next
        // column at 2j + 2.
        auto b = static_cast<uint32_t>(2 * j);
        m->indices.insert(m->indices.end(), {b, b + 1, b + 3, b, b + 3, b + 2});
    }
    // The caps get their own rim vertices because their normals point along the axis, not
    // outwards. Both use the same index order, and Finish turns the one that ends up facing
    // inwards.
    for (float side : {-1.0f, 1.0f}) {
        auto center = static_cast<uint32_t>(m->vertices.size());
        Vector3 n{0, side, 0};
        m->vertices.push_back({Vector3{0, side * h, 0}, n, {0, 0}});
        for (int j = 0; j <= slices; ++j) {
            float a = 2 * kPi * static_cast<float>(j) / static_cast<float>(slices);
            Vector3 p{std::cos(a) * r, side * h, std::sin(a) * r};
            m->vertices.push_back({p, n, {p.x, p.z}});
        }
        for (int j = 0; j < slices; ++j)
            m->indices.insert(m->indices.end(), {center, center + 1 + static_cast<uint32_t>(j), center + 2 + static_cast<uint32_t>(j)});
    }
    return Finish(std::move(m), "Cylinder");
}

// ---------------------------------------------------------------------------
// Components

std::shared_ptr<const Mesh> MeshFilter::SharedMesh() const {
    // A mesh given through SetSharedMesh is returned even if it is null, and type and size no
    // longer matter.
    if (custom) return built;
    // Changing the size makes a new Mesh instead of editing the old one, so earlier holders keep
    // what they had.
    if (built && builtType == mesh && builtSize == size) return built;
    builtType = mesh;
    builtSize = size;
    switch (mesh) {
        case PrimitiveType::Box: built = Mesh::Box(size); break;
        case PrimitiveType::Plane: built = Mesh::Plane({size.x, size.z}); break;
        case PrimitiveType::Quad: built = Mesh::Quad({size.x, size.y}); break;
        case PrimitiveType::Sphere: built = Mesh::Sphere(size.x); break;
        case PrimitiveType::Cylinder: built = Mesh::Cylinder(size.x, size.y); break;
        case PrimitiveType::None: built = nullptr; break;
    }
    return built;
}

void MeshFilter::SetSharedMesh(std::shared_ptr<const Mesh> m) {
    built = std::move(m);
    custom = true;
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    slots = std::move(materials);
    // Clearing the flags makes the next call to Materials copy the newly assigned materials.
    ownCopy.assign(slots.size(), false);
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) { SetSharedMaterial(0, std::move(m)); }

void Renderer::SetSharedMaterial(size_t slot, std::shared_ptr<Material> m) {
    // Slots skipped over stay null: setting slot 2 on an empty renderer leaves 0 and 1 empty.
    if (slot >= slots.size()) slots.resize(slot + 1);
    ownCopy.resize(slots.size(), false);
    slots[slot] = std::move(m);
    ownCopy[slot] = false;
}

const std::vector<std::shared_ptr<Material>>& Renderer::Materials() {
    ownCopy.resize(slots.size(), false);
    for (size_t i = 0; i < slots.size(); ++i) {
        // Slots already copied are skipped, so repeated calls return the same materials and keep
        // edits made to them.
        if (ownCopy[i] || !slots[i]) continue;
        auto copy = std::make_shared<Material>(*slots[i]);
        copy->name += " (Instance)";
        slots[i] = std::move(copy);
        ownCopy[i] = true;
    }
    return slots;
}

std::shared_ptr<Material> Renderer::GetMaterial() {
    // Copies the materials in every filled slot, not just the first.
    auto& all = Materials();
    return all.empty() ? nullptr : all[0];
}

int Renderer::Layer() const { return gameObject ? gameObject->Layer() : 0; }

Bounds TransformBounds(const Matrix4& m, const Bounds& local) {
    Vector3 center = m.MultiplyPoint3x4(local.center);
    Vector3 e = local.extents, out;
    // Absolute values keep terms of opposite sign from cancelling, so the result encloses the
    // turned box. Extents (1, 2, 3) turned 90 degrees about y become (3, 2, 1). Translation enters
    // through the centre alone.
    for (int r = 0; r < 3; ++r)
        out[r] = std::fabs(m.At(r, 0)) * e.x + std::fabs(m.At(r, 1)) * e.y + std::fabs(m.At(r, 2)) * e.z;
    return {center, out};
}

std::shared_ptr<const Mesh> MeshRenderer::GetMesh() const {
    auto* filter = GetComponent<MeshFilter>();
    return filter ? filter->SharedMesh() : nullptr;
}

Bounds MeshRenderer::WorldBounds() const {
    auto mesh = GetMesh();
    // Without a mesh, default bounds are still carried through the transform.
    Bounds local = mesh ? mesh->bounds : Bounds{};
    return TransformBounds(GetTransform().LocalToWorldMatrix(), local);
}

}  // namespace plat
