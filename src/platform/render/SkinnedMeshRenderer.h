#pragma once
// A mesh that follows bones. The rigs of the game are low-poly bodies made
// of one primitive per bone, described in scene data and built into a single
// skinned mesh at the rest pose:
//   {"type": "SkinnedMeshRenderer", "fields": {
//      "materials": [{"asset": "Materials/Suit.material.json"}],
//      "rootBone": {"ref": 20}, "bones": [{"ref": 21}, {"ref": 22}],
//      "parts": [{"bone": 0, "shape": "Box", "size": [0.3, 0.4, 0.2], "center": [0, 0.2, 0]}],
//      "blendShapes": ["eyeBlinkLeft", "eyeBlinkRight"], "meshName": "Face"}}
// Each vertex carries up to four bone weights; skinning runs on the GPU.
// Blend-shape weights (0..100) are kept for the shapes the mesh names.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/render/Mesh.h"

namespace plat {

// One primitive of a rig's body, fixed to a bone.
struct SkinnedPart {
    int bone = 0;  // index into `bones`
    PrimitiveType shape = PrimitiveType::Box;
    Vector3 size{0.1f, 0.1f, 0.1f};
    Vector3 center;  // in the bone's space
    Vector3 rotation;  // Euler degrees, in the bone's space

    static void Describe(auto& s) {
        s.Field("bone", &SkinnedPart::bone);
        s.Field("shape", &SkinnedPart::shape);
        s.Field("size", &SkinnedPart::size);
        s.Field("center", &SkinnedPart::center);
        s.Field("rotation", &SkinnedPart::rotation);
    }
};

// Per-vertex skin of a mesh, and its blend shapes.
struct MeshSkin {
    struct Influence {
        uint8_t bone[4] = {0, 0, 0, 0};
        float weight[4] = {1, 0, 0, 0};
    };
    std::vector<Influence> influences;  // one per vertex
    std::vector<Matrix4> bindposes;     // per bone: mesh space to the bone's space at rest
    std::vector<std::string> blendShapes;
};

class SkinnedMeshRenderer : public Renderer {
public:
    static constexpr size_t kMaxBones = 32;  // the skinned vertex stage holds 32 bone matrices

    std::vector<Ref<Transform>> bones;
    Ref<Transform> rootBone;
    std::vector<SkinnedPart> parts;
    std::vector<std::string> blendShapes;
    std::string meshName;

    // The mesh and its skin, built from the parts on first use.
    std::shared_ptr<const Mesh> SharedMesh() const;
    const MeshSkin& Skin() const;

    int BlendShapeCount() const { return static_cast<int>(blendShapes.size()); }
    std::string_view BlendShapeName(int i) const;
    void SetBlendShapeWeight(int i, float w);  // clamped to 0..100
    float GetBlendShapeWeight(int i) const;

    // Per bone, mesh space to world space for the current pose.
    const std::vector<Matrix4>& SkinMatrices() const;

    Bounds WorldBounds() const override;

    static void Describe(auto& t) {
        t.Field("materials", &SkinnedMeshRenderer::slots);
        t.Field("bones", &SkinnedMeshRenderer::bones);
        t.Field("rootBone", &SkinnedMeshRenderer::rootBone);
        t.Field("parts", &SkinnedMeshRenderer::parts);
        t.Field("blendShapes", &SkinnedMeshRenderer::blendShapes);
        t.Field("meshName", &SkinnedMeshRenderer::meshName);
    }

private:
    void Build() const;
    mutable std::shared_ptr<Mesh> mesh;
    mutable MeshSkin skin;
    mutable std::vector<Matrix4> matrices;
    std::vector<float> weights;
};

}  // namespace plat
