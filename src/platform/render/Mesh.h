#pragma once
// Meshes and the components that draw them. Level geometry is content:
// boxes, planes, spheres, cylinders and quads described in scene data,
//   {"type": "MeshFilter", "fields": {"mesh": "Box", "size": [8, 3, 0.2]}},
//   {"type": "MeshRenderer", "fields": {"materials": [{"asset": "Materials/Wallpaper.material.json"}]}}
// Primitive texture coordinates run in metres, so a material's tiling is
// per metre whatever the size. Front faces wind clockwise seen from the
// front, in the engine's left-handed space.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/math/Geometry.h"
#include "platform/math/Matrix4.h"
#include "platform/render/Material.h"

namespace plat {

struct MeshVertex {
    Vector3 position;
    Vector3 normal;
    Vector2 uv;
};

class Mesh {
public:
    std::string name;
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;  // triangle list
    Bounds bounds;

    void RecalculateBounds();

    // Centred on the origin; sizes in metres.
    static std::shared_ptr<Mesh> Box(Vector3 size);
    static std::shared_ptr<Mesh> Plane(Vector2 size);  // in x and z, facing +y
    static std::shared_ptr<Mesh> Quad(Vector2 size);   // in x and y, facing -z
    static std::shared_ptr<Mesh> Sphere(float diameter, int segments = 24);
    static std::shared_ptr<Mesh> Cylinder(float diameter, float height, int segments = 24);
};

enum class PrimitiveType { None, Box, Plane, Quad, Sphere, Cylinder };
constexpr auto EnumEntries(PrimitiveType*) {
    using enum PrimitiveType;
    return std::array<std::pair<std::string_view, PrimitiveType>, 6>{
        {{"None", None}, {"Box", Box}, {"Plane", Plane}, {"Quad", Quad}, {"Sphere", Sphere}, {"Cylinder", Cylinder}}};
}

// Holds the mesh of its object: a primitive from scene data, or one set in code.
class MeshFilter : public Component {
public:
    PrimitiveType mesh = PrimitiveType::None;
    Vector3 size{1, 1, 1};  // box: x, y, z; plane: x, z; quad: x, y; sphere: x; cylinder: x, y

    // The mesh, built from the primitive fields on first use after they change.
    std::shared_ptr<const Mesh> SharedMesh() const;
    void SetSharedMesh(std::shared_ptr<const Mesh> m);

    static void Describe(auto& t) {
        t.Field("mesh", &MeshFilter::mesh);
        t.Field("size", &MeshFilter::size);
    }

private:
    mutable std::shared_ptr<const Mesh> built;
    mutable PrimitiveType builtType = PrimitiveType::None;
    mutable Vector3 builtSize;
    bool custom = false;
};

// Base of everything drawn in the 3D scene: material slots, a property
// block and world bounds. Its layer is its object's.
class Renderer : public Component {
public:
    // The material assets of the slots (shared with every renderer using them).
    const std::vector<std::shared_ptr<Material>>& SharedMaterials() const { return slots; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    std::shared_ptr<Material> SharedMaterial() const { return slots.empty() ? nullptr : slots[0]; }
    void SetSharedMaterial(std::shared_ptr<Material> m);  // slot 0
    void SetSharedMaterial(size_t slot, std::shared_ptr<Material> m);

    // This renderer's own copies, made on first access, so changing them
    // never repaints another renderer sharing the asset.
    const std::vector<std::shared_ptr<Material>>& Materials();
    std::shared_ptr<Material> GetMaterial();  // slot 0's copy, or null without slots
    void SetMaterials(std::vector<std::shared_ptr<Material>> materials) { SetSharedMaterials(std::move(materials)); }

    void GetPropertyBlock(MaterialPropertyBlock& out) const { out = block; }
    void SetPropertyBlock(const MaterialPropertyBlock& b) { block = b; }
    const MaterialPropertyBlock& PropertyBlock() const { return block; }
    bool HasPropertyBlock() const { return !block.IsEmpty(); }

    virtual Bounds WorldBounds() const = 0;
    int Layer() const;

protected:
    std::vector<std::shared_ptr<Material>> slots;

private:
    std::vector<bool> ownCopy;  // per slot: holds this renderer's copy
    MaterialPropertyBlock block;
};

class MeshRenderer : public Renderer {
public:
    Bounds WorldBounds() const override;
    std::shared_ptr<const Mesh> GetMesh() const;

    static void Describe(auto& t) { t.Field("materials", &MeshRenderer::slots); }
};

// The axis-aligned box around a local box under a matrix.
Bounds TransformBounds(const Matrix4& m, const Bounds& local);

}  // namespace plat
