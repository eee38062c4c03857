/*
 * Derives a camera's matrices, pixel mapping and frustum tests from its settings and transform,
 * and looks up cameras in a world. The world-to-camera, projection and culling getters return an
 * override if one is set and otherwise compute the matrix on each call. The default culling matrix
 * is built from the other two getters, so overriding either one changes culling as well.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"

namespace plat {

FrustumPlanes CalculateFrustumPlanes(const Matrix4& m) {
    // Rows of the matrix: left = w + x, right = w - x, and so on.
    Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    // Dividing by the normal's length turns plane distances into world units. A zero normal
    // becomes an all-zero plane, which rejects no box.
    auto make = [](Vector4 p) {
        Vector3 n{p.x, p.y, p.z};
        float len = n.Magnitude();
        if (len <= 0) return Plane{{0, 0, 0}, 0};
        return Plane{n / len, p.w / len};
    };
    // In order: left, right, bottom, top, near, far.
    return {make(r3 + r0), make(r3 - r0), make(r3 + r1), make(r3 - r1), make(r3 + r2), make(r3 - r2)};
}

bool TestPlanesAABB(const FrustumPlanes& planes, const Bounds& b) {
    for (const Plane& p : planes) {
        // The box corner furthest along the plane's normal.
        Vector3 far{b.center.x + (p.normal.x >= 0 ? b.extents.x : -b.extents.x),
                    b.center.y + (p.normal.y >= 0 ? b.extents.y : -b.extents.y),
                    b.center.z + (p.normal.z >= 0 ? b.extents.z : -b.extents.z)};
        // If even this corner is behind the plane, the whole box is. A box outside the frustum but
        // not fully behind any single plane still passes.
        if (p.GetDistanceToPoint(far) < 0) return false;
    }
    return true;
}

int Camera::PixelWidth() const {
    if (targetTexture) return targetTexture->width;
    // With neither texture nor object the size is 1 by 1, which gives an aspect of 1.
    return gameObject ? App().screenWidth : 1;
}

int Camera::PixelHeight() const {
    if (targetTexture) return targetTexture->height;
    return gameObject ? App().screenHeight : 1;
}

float Camera::Aspect() const {
    if (aspect) return *aspect;
    int h = PixelHeight();
    return h > 0 ? static_cast<float>(PixelWidth()) / static_cast<float>(h) : 1.0f;
}

Matrix4 Camera::WorldToCameraMatrix() const {
    if (worldToCamera) return *worldToCamera;
    const Transform& t = GetTransform();
    // The unit scale keeps the object's own scale out of the view; the z flip turns the
    // transform's forward +z into camera space's -z.
    return Matrix4::Scale({1, 1, -1}) * Matrix4::TRS(t.Position(), t.Rotation(), Vector3::One()).Inverse();
}

Matrix4 Camera::NonOverriddenProjectionMatrix() const {
    return Matrix4::Perspective(fieldOfView, Aspect(), nearClipPlane, farClipPlane);
}

Matrix4 Camera::ProjectionMatrix() const { return projection ? *projection : NonOverriddenProjectionMatrix(); }

Matrix4 Camera::CullingMatrix() const { return culling ? *culling : ProjectionMatrix() * WorldToCameraMatrix(); }

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector4 clip = ProjectionMatrix() * (WorldToCameraMatrix() * Vector4{world.x, world.y, world.z, 1});
    // A point with w = 0 has no projection, and dividing by it would not give a usable position.
    if (clip.w == 0) return {0, 0, 0};
    // Maps -1..1 to pixels: 0 on a 1920-wide target lands at 960.
    float x = (clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(PixelWidth());
    float y = (clip.y / clip.w * 0.5f + 0.5f) * static_cast<float>(PixelHeight());
    // Under a perspective projection w is the distance along the view direction, so it is negative
    // for points behind the camera.
    return {x, y, clip.w};
}

void Camera::CopyFrom(const Camera& o) {
    fieldOfView = o.fieldOfView;
    nearClipPlane = o.nearClipPlane;
    farClipPlane = o.farClipPlane;
    depth = o.depth;
    clearFlags = o.clearFlags;
    backgroundColor = o.backgroundColor;
    cullingMask = o.cullingMask;
    useOcclusionCulling = o.useOcclusionCulling;
    // The pointer is shared, so both cameras then target the same texture.
    targetTexture = o.targetTexture;
    cameraType = o.cameraType;
    renderPostProcessing = o.renderPostProcessing;
    renderShadows = o.renderShadows;
    antialiasing = o.antialiasing;
    rendererIndex = o.rendererIndex;
    volumeLayerMask = o.volumeLayerMask;
    volumeTrigger = o.volumeTrigger;
    aspect = o.aspect;
    worldToCamera = o.worldToCamera;
    projection = o.projection;
    culling = o.culling;
    // The pose is copied only when both cameras sit on objects.
    if (gameObject && o.gameObject) GetTransform().SetPositionAndRotation(o.GetTransform().Position(), o.GetTransform().Rotation());
}

Camera* Camera::Main(World& world) {
    Camera* found = nullptr;
    world.ForEachObject(
        [&](GameObject& obj) {
            if (!obj.CompareTag("MainCamera")) return true;
            for (auto* c : obj.GetComponents<Camera>())
                if (c->Enabled()) {
                    found = c;
                    // Returning false ends the search; true moves on to the next object.
                    return false;
                }
            return true;
        },
        false);
    return found;
}

std::vector<Camera*> Camera::AllCameras(World& world) {
    std::vector<Camera*> out;
    for (auto* c : world.FindObjectsOfType<Camera>())
        if (c->Enabled()) out.push_back(c);
    // The search visits objects in hierarchy order; equal depths draw in the
    // order the cameras were made, so a camera added later draws over them.
    std::sort(out.begin(), out.end(), [](Camera* a, Camera* b) {
        // std::sort may reorder equal elements, so the creation number is needed for a fixed order
        // at equal depth.
        return a->depth != b->depth ? a->depth < b->depth : a->CreationSeq() < b->CreationSeq();
    });
    return out;
}

}  // namespace plat
