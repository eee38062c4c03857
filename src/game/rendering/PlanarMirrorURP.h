#pragma once
// A flat mirror. Before the camera the player looks through draws, it
// renders a reflection camera mirrored in the surface's plane into a
// texture of its own and hands that texture to the surface's material
// (the "Mirror" shader samples it at the pixel's place on the screen). An
// oblique near plane cuts away everything behind the mirror.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Reflection.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderPipeline.h"

namespace game {

class PlanarMirrorURP : public plat::Component {
public:
    enum class NormalAxis { Forward = 0, Up = 1, Right = 2, Custom = 3 };

    plat::Ref<plat::Camera> sourceCamera;  // none: the main camera, else the game camera about to draw
    NormalAxis normalAxis = NormalAxis::Forward;
    plat::Vector3 customNormalLocal{0, 0, 1};
    plat::Vector3 planePointLocalOffset{0, 0, 0};
    float resolutionScale = 0.5f;  // 0.1 to 1
    plat::LayerMask reflectionMask{0xffffffffu};
    float clipPlaneOffset = 0.02f;
    bool reflectSkybox = true;
    bool disablePostProcessing = true;
    bool disableShadows = true;
    int32_t rendererIndexOverride = -1;
    std::string textureProperty = "_MirrorTex";

    // The reflection texture's size for a source camera's pixels: each side
    // scaled in single precision, rounded half to even, at least 1.
    static std::pair<int, int> ReflectionTextureSize(int pixelWidth, int pixelHeight, float scale);
    // The matrix that mirrors points in the plane n . x + d = 0 (n unit).
    static plat::Matrix4 CalculateReflectionMatrix(plat::Vector3 n, float d);
    // The mirror plane in a camera's space, pushed `offset` along the normal.
    static plat::Vector4 CameraSpacePlane(const plat::Matrix4& worldToCamera, plat::Vector3 point, plat::Vector3 normal,
                                          float offset, float sideSign = 1);
    // The projection whose near plane is `clipPlane` (camera space).
    static plat::Matrix4 CalculateObliqueMatrix(const plat::Matrix4& projection, plat::Vector4 clipPlane);

    // The reflection camera and its texture while enabled (tests look).
    plat::Camera* ReflectionCamera() const { return _reflectionCam.Get(); }
    const std::shared_ptr<plat::RenderTexture>& ReflectionTexture() const { return _rt; }

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(auto& t) {
        t.Field("sourceCamera", &PlanarMirrorURP::sourceCamera);
        t.Field("normalAxis", &PlanarMirrorURP::normalAxis);
        t.Field("customNormalLocal", &PlanarMirrorURP::customNormalLocal);
        t.Field("planePointLocalOffset", &PlanarMirrorURP::planePointLocalOffset);
        t.Field("resolutionScale", &PlanarMirrorURP::resolutionScale);
        t.Field("reflectionMask", &PlanarMirrorURP::reflectionMask);
        t.Field("clipPlaneOffset", &PlanarMirrorURP::clipPlaneOffset);
        t.Field("reflectSkybox", &PlanarMirrorURP::reflectSkybox);
        t.Field("disablePostProcessing", &PlanarMirrorURP::disablePostProcessing);
        t.Field("disableShadows", &PlanarMirrorURP::disableShadows);
        t.Field("rendererIndexOverride", &PlanarMirrorURP::rendererIndexOverride);
        t.Field("textureProperty", &PlanarMirrorURP::textureProperty);
    }

private:
    void OnBeginCameraRendering(plat::ScriptableRenderContext& context, plat::Camera& camera);
    plat::Camera* SourceFor(plat::Camera& current) const;
    void EnsureReflectionCamera();
    void EnsureReflectionTexture(const plat::Camera& source);
    void CopyCameraSettings(const plat::Camera& source);
    void RenderReflection(const plat::Camera& source);
    void SetMaterialTexture(std::shared_ptr<const plat::Texture> texture);
    void DestroyReflectionCamera();

    plat::Ref<plat::Renderer> _renderer;
    plat::MaterialPropertyBlock _mpb;
    plat::Ref<plat::Camera> _reflectionCam;
    std::shared_ptr<plat::RenderTexture> _rt;
    int _texId = 0;
    bool _isRenderingReflection = false;
    plat::Subscription beginCameraSubscription;
};

constexpr auto EnumEntries(PlanarMirrorURP::NormalAxis*) {
    using enum PlanarMirrorURP::NormalAxis;
    return std::array<std::pair<std::string_view, PlanarMirrorURP::NormalAxis>, 4>{
        {{"Forward", Forward}, {"Up", Up}, {"Right", Right}, {"Custom", Custom}}};
}

}  // namespace game
