/*
 * Bakes a rig's primitives into one mesh at the pose the bones hold on first use, then poses it by
 * matrices alone. SharedMesh and Skin run Build when there is no mesh yet; SkinMatrices combines
 * the stored bind poses with the bones' current transforms, and WorldBounds applies the result to
 * the vertices. Once built, the mesh stays as it is, so later edits to the parts don't reach it.
 */
#include "platform/render/SkinnedMeshRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"

namespace plat {

namespace {
// Shapes read only the size components they need: a sphere takes its first argument from x, a
// plane uses x and z. None falls through to a box.
std::shared_ptr<Mesh> Primitive(const SkinnedPart& p) {
    switch (p.shape) {
        case PrimitiveType::Sphere: return Mesh::Sphere(p.size.x, 12);
        case PrimitiveType::Cylinder: return Mesh::Cylinder(p.size.x, p.size.y, 12);
        case PrimitiveType::Plane: return Mesh::Plane({p.size.x, p.size.z});
        case PrimitiveType::Quad: return Mesh::Quad({p.size.x, p.size.y});
        case PrimitiveType::Box:
        case PrimitiveType::None: break;
    }
    return Mesh::Box(p.size);
}
}  // namespace

void SkinnedMeshRenderer::Build() const {
    mesh = std::make_shared<Mesh>();
    mesh->name = meshName.empty() && gameObject ? gameObject->Name() : meshName;
    skin = {};
    skin.blendShapes = blendShapes;
    const Matrix4 toMesh = gameObject ? GetTransform().WorldToLocalMatrix() : Matrix4::Identity();
    const Matrix4 meshToWorld = gameObject ? GetTransform().LocalToWorldMatrix() : Matrix4::Identity();
    const size_t boneCount = std::min(bones.size(), kMaxBones);
    for (size_t i = 0; i < boneCount; ++i) {
        Transform* bone = bones[i].Get();
        // A missing bone still gets an entry, which keeps bind pose indices equal to bone indices.
        skin.bindposes.push_back(bone ? bone->WorldToLocalMatrix() * meshToWorld : Matrix4::Identity());
    }
    for (const SkinnedPart& part : parts) {
        // Parts whose bone is out of range, past the kMaxBones limit or unset add no geometry.
        if (part.bone < 0 || static_cast<size_t>(part.bone) >= boneCount) continue;
        Transform* bone = bones[static_cast<size_t>(part.bone)].Get();
        if (!bone) continue;
        const Matrix4 place =
            toMesh * bone->LocalToWorldMatrix() * Matrix4::TRS(part.center, Quaternion::Euler(part.rotation), Vector3::One());
        const std::shared_ptr<Mesh> piece = Primitive(part);
        // Piece indices count from zero, so they shift by the vertices already present: after 24
        // vertices, index 3 becomes 27.
        const auto base = static_cast<uint32_t>(mesh->vertices.size());
        for (const MeshVertex& v : piece->vertices) {
            mesh->vertices.push_back({place.MultiplyPoint3x4(v.position), place.MultiplyVector(v.normal).Normalized(), v.uv});
            MeshSkin::Influence in;
            // The other influence defaults give this bone the full weight of 1, so each part moves
            // rigidly. The index fits a byte because it is below 32.
            in.bone[0] = static_cast<uint8_t>(part.bone);
            skin.influences.push_back(in);
        }
        for (uint32_t index : piece->indices) mesh->indices.push_back(base + index);
    }
    mesh->RecalculateBounds();
}

std::shared_ptr<const Mesh> SkinnedMeshRenderer::SharedMesh() const {
    if (!mesh) Build();
    return mesh;
}

const MeshSkin& SkinnedMeshRenderer::Skin() const {
    if (!mesh) Build();
    return skin;
}

std::string_view SkinnedMeshRenderer::BlendShapeName(int i) const {
    if (i < 0 || i >= BlendShapeCount()) return {};
    return blendShapes[static_cast<size_t>(i)];
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int i, float w) {
    if (i < 0 || i >= BlendShapeCount()) return;
    // Storage grows on the first set; until then GetBlendShapeWeight answers 0 for valid indices.
    if (weights.size() < blendShapes.size()) weights.resize(blendShapes.size(), 0);
    // NaN is tested first because std::clamp would let it through.
    weights[static_cast<size_t>(i)] = std::isnan(w) ? 0 : std::clamp(w, 0.0f, 100.0f);
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= weights.size()) return 0;
    return weights[static_cast<size_t>(i)];
}

const std::vector<Matrix4>& SkinnedMeshRenderer::SkinMatrices() const {
    const MeshSkin& s = Skin();
    matrices.resize(s.bindposes.size());
    const Matrix4 fallback = gameObject ? GetTransform().LocalToWorldMatrix() : Matrix4::Identity();
    for (size_t i = 0; i < s.bindposes.size(); ++i) {
        Transform* bone = bones[i].Get();
        // The bind pose takes a vertex into bone space and the current transform takes it out to
        // the world. With the renderer at the origin and an unrotated, unscaled bone at y = 1 at
        // build, a vertex at y = 1.2 becomes 0.2; with the bone now at y = 3 it lands at 3.2.
        // Vertices of a missing bone follow the renderer instead.
        matrices[i] = bone ? bone->LocalToWorldMatrix() * s.bindposes[i] : fallback;
    }
    return matrices;
}

Bounds SkinnedMeshRenderer::WorldBounds() const {
    // The parts as their bones carry them now.
    const std::shared_ptr<const Mesh> m = SharedMesh();
    const std::vector<Matrix4>& skinNow = SkinMatrices();
    bool any = false;
    Bounds out;
    for (size_t i = 0; i < m->vertices.size(); ++i) {
        // The first influence is enough, since Build gives each vertex a single bone.
        const uint8_t bone = skin.influences[i].bone[0];
        const Vector3 p = bone < skinNow.size() ? skinNow[bone].MultiplyPoint3x4(m->vertices[i].position)
                                                : m->vertices[i].position;
        // The first point seeds the box, so the world origin isn't drawn into it.
        if (!any) out = {p, Vector3::Zero()};
        else out.Encapsulate(p);
        any = true;
    }
    if (!any && gameObject) out.center = GetTransform().Position();
    return out;
}

}  // namespace plat
