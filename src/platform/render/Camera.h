#pragma once
// Cameras. Matrices follow OpenGL: camera space looks down -z and clip z
// runs from -w to w. The world-to-camera, projection and culling matrices
// can be overridden (mirrors do) until reset.
#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/math/Color.h"
#include "platform/math/Geometry.h"
#include "platform/math/Matrix4.h"
#include "platform/render/Texture.h"

namespace plat {

class World;

enum class CameraClearFlags { Skybox, SolidColor, Depth };
constexpr auto EnumEntries(CameraClearFlags*) {
    using enum CameraClearFlags;
    return std::array<std::pair<std::string_view, CameraClearFlags>, 3>{
        {{"Skybox", Skybox}, {"SolidColor", SolidColor}, {"Depth", Depth}}};
}
enum class CameraType { Game, SceneView, Preview, Reflection };
constexpr auto EnumEntries(CameraType*) {
    using enum CameraType;
    return std::array<std::pair<std::string_view, CameraType>, 4>{
        {{"Game", Game}, {"SceneView", SceneView}, {"Preview", Preview}, {"Reflection", Reflection}}};
}
enum class AntialiasingMode { None, Fast, SubpixelMorphological };
constexpr auto EnumEntries(AntialiasingMode*) {
    using enum AntialiasingMode;
    return std::array<std::pair<std::string_view, AntialiasingMode>, 3>{
        {{"None", None}, {"Fast", Fast}, {"SubpixelMorphological", SubpixelMorphological}}};
}

// The six planes of a view-projection matrix, normals pointing inside.
using FrustumPlanes = std::array<Plane, 6>;
FrustumPlanes CalculateFrustumPlanes(const Matrix4& viewProjection);
// False only when the box lies wholly outside one of the planes.
bool TestPlanesAABB(const FrustumPlanes& planes, const Bounds& bounds);

class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;  // render order, lower first
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    LayerMask cullingMask{0xffffffffu};
    bool useOcclusionCulling = true;
    std::shared_ptr<RenderTexture> targetTexture;  // null: the screen
    CameraType cameraType = CameraType::Game;

    // Pipeline data.
    bool renderPostProcessing = true;
    bool renderShadows = true;
    AntialiasingMode antialiasing = AntialiasingMode::None;
    int rendererIndex = -1;  // -1: the pipeline's default renderer
    LayerMask volumeLayerMask{0xffffffffu};
    Ref<Transform> volumeTrigger;  // null: the camera's own transform

    // Width over height: the set aspect, else the target's.
    float Aspect() const;
    void SetAspect(float a) { aspect = a; }
    void ResetAspect() { aspect.reset(); }
    int PixelWidth() const;
    int PixelHeight() const;

    Matrix4 WorldToCameraMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4& m) { worldToCamera = m; }
    void ResetWorldToCameraMatrix() { worldToCamera.reset(); }
    Matrix4 ProjectionMatrix() const;
    void SetProjectionMatrix(const Matrix4& m) { projection = m; }
    void ResetProjectionMatrix() { projection.reset(); }
    // Projection times world-to-camera unless set.
    Matrix4 CullingMatrix() const;
    void SetCullingMatrix(const Matrix4& m) { culling = m; }
    void ResetCullingMatrix() { culling.reset(); }
    // The camera's own matrices, overrides ignored (the sky uses them).
    Matrix4 NonOverriddenProjectionMatrix() const;

    // Where a world point lands in pixels from the bottom-left (z: distance
    // in front of the camera).
    Vector3 WorldToScreenPoint(Vector3 world) const;

    // Every setting of another camera, its matrices' overrides included.
    void CopyFrom(const Camera& other);

    // The first enabled camera of an active object tagged "MainCamera", in
    // search order; evaluated at each call.
    static Camera* Main(World& world);
    // Enabled cameras of active objects, by depth, then by creation order.
    static std::vector<Camera*> AllCameras(World& world);

    static void Describe(auto& t) {
        t.Field("fieldOfView", &Camera::fieldOfView);
        t.Field("nearClipPlane", &Camera::nearClipPlane);
        t.Field("farClipPlane", &Camera::farClipPlane);
        t.Field("depth", &Camera::depth);
        t.Field("clearFlags", &Camera::clearFlags);
        t.Field("backgroundColor", &Camera::backgroundColor);
        t.Field("cullingMask", &Camera::cullingMask);
        t.Field("useOcclusionCulling", &Camera::useOcclusionCulling);
        t.Field("cameraType", &Camera::cameraType);
        t.Field("renderPostProcessing", &Camera::renderPostProcessing);
        t.Field("renderShadows", &Camera::renderShadows);
        t.Field("antialiasing", &Camera::antialiasing);
        t.Field("rendererIndex", &Camera::rendererIndex);
        t.Field("volumeLayerMask", &Camera::volumeLayerMask);
        t.Field("volumeTrigger", &Camera::volumeTrigger);
    }

private:
    std::optional<float> aspect;
    std::optional<Matrix4> worldToCamera, projection, culling;
};

}  // namespace plat
