/*
 * Renders the view seen in a flat mirror into a texture and puts it on the mirror's renderer
 * through a property block. While enabled, it listens to the pipeline's begin-camera event; when
 * the source camera is about to draw and the mirror's bounds are in its frustum, it checks the
 * reflection camera and texture, copies the source's settings and renders. The static maths
 * functions feed RenderReflection: the reflection matrix gives the view, the view gives the clip
 * plane, and the plane gives the oblique projection. ReflectionScope holds the changed pipeline
 * and camera state for the length of that one render.
 */
#include "game/rendering/PlanarMirrorURP.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"

namespace game {

namespace {

using plat::Matrix4;
using plat::Vector3;
using plat::Vector4;

int ScaledSide(int pixels, float scale) {
    // The default rounding mode rounds halves to even: 500.5 gives 500.
    float scaled = static_cast<float>(pixels) * scale;
    if (!(scaled >= 1)) return 1;  // also NaN
    // The cap is tested on the float, before the cast, because converting a float too large for
    // int is undefined.
    if (scaled >= 16384) return 16384;
    return std::max(1, static_cast<int>(std::nearbyint(scaled)));
}

// Zero counts as positive, so CalculateObliqueMatrix gets a real frustum corner even when the
// plane has no x or y part.
float SignOf(float v) { return v >= 0 ? 1.0f : -1.0f; }

float Dot4(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// Needs n of unit length. For v (1, -1, 0) and n (0, 1, 0) the dot product is -1, which gives (1,
// 1, 0).
Vector3 Reflect(Vector3 v, Vector3 n) { return v - n * (2 * Dot(n, v)); }

// Restores what a reflection render changed, also when it fails.
class ReflectionScope {
public:
    ReflectionScope(plat::RenderPipeline& pipeline, plat::Camera& camera, bool& rendering)
        : pipeline(pipeline), camera(camera), rendering(rendering), invertCulling(pipeline.invertCulling) {
        pipeline.invertCulling = !invertCulling;  // the mirrored view turns faces around
        rendering = true;
    }
    ~ReflectionScope() {
        camera.ResetWorldToCameraMatrix();
        camera.ResetProjectionMatrix();
        camera.ResetCullingMatrix();
        // Puts back the saved value, not false, so culling that was already inverted before the
        // render stays inverted.
        pipeline.invertCulling = invertCulling;
        rendering = false;
    }
    ReflectionScope(const ReflectionScope&) = delete;
    ReflectionScope& operator=(const ReflectionScope&) = delete;

private:
    plat::RenderPipeline& pipeline;
    plat::Camera& camera;
    bool& rendering;
    bool invertCulling;
};

}  // namespace

// ---------------------------------------------------------------------------
// The maths

std::pair<int, int> PlanarMirrorURP::ReflectionTextureSize(int pixelWidth, int pixelHeight, float scale) {
    return {ScaledSide(pixelWidth, scale), ScaledSide(pixelHeight, scale)};
}

// Builds I - 2nnᵀ with the translation -2dn. For the plane y = 2, n is (0, 1, 0) and d is -2, so
// the y row becomes y' = -y + 4 and a point at height 5 lands at -1.
Matrix4 PlanarMirrorURP::CalculateReflectionMatrix(Vector3 n, float d) {
    Matrix4 r;
    const float v[3] = {n.x, n.y, n.z};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) r.At(row, col) = (row == col ? 1.0f : 0.0f) - 2 * v[row] * v[col];
        r.At(row, 3) = -2 * d * v[row];
    }
    r.At(3, 0) = r.At(3, 1) = r.At(3, 2) = 0;
    r.At(3, 3) = 1;
    return r;
}

// The returned plane is (normal, w), with w chosen so that a point on the plane gives zero; with
// sideSign 1, points on the normal's side give positive values. With an identity matrix, point (0,
// 2, 0), normal up and offset 0.02, the result is (0, 1, 0, -2.02).
Vector4 PlanarMirrorURP::CameraSpacePlane(const Matrix4& worldToCamera, Vector3 point, Vector3 normal, float offset,
                                          float sideSign) {
    Vector3 q = point + normal * offset;
    Vector3 cp = worldToCamera.MultiplyPoint(q);
    Vector3 cn = worldToCamera.MultiplyVector(normal).Normalized() * sideSign;
    return {cn.x, cn.y, cn.z, -Dot(cp, cn)};
}

// Replaces the projection's depth row so that row 2 plus row 3 equals the scaled clip plane:
// points on the plane then get z = -w, the near edge of a -1 to 1 depth range. The far corner on
// the plane's side is taken back to camera space, and the scale of 2 / along keeps that corner at
// z = w. Depth between the two is no longer spaced as in the source projection.
Matrix4 PlanarMirrorURP::CalculateObliqueMatrix(const Matrix4& projection, Vector4 clipPlane) {
    Vector4 corner = projection.Inverse() * Vector4{SignOf(clipPlane.x), SignOf(clipPlane.y), 1, 1};
    float along = Dot4(clipPlane, corner);
    Vector4 c = clipPlane;
    // A plane that passes through the corner has no valid scale; 0 avoids the division by zero.
    c *= along != 0 ? 2.0f / along : 0.0f;
    Matrix4 oblique = projection;
    Vector4 last = projection.GetRow(3);
    oblique.At(2, 0) = c.x - last.x;
    oblique.At(2, 1) = c.y - last.y;
    oblique.At(2, 2) = c.z - last.z;
    oblique.At(2, 3) = c.w - last.w;
    return oblique;
}

// ---------------------------------------------------------------------------
// Enabling

void PlanarMirrorURP::OnEnable() {
    _renderer = GetComponent<plat::Renderer>();
    _texId = plat::PropertyToId(textureProperty);
    EnsureReflectionCamera();
    // Needs _renderer and _texId from the lines above. Null selects the black texture, which shows
    // until the first reflection is rendered.
    SetMaterialTexture(nullptr);
    beginCameraSubscription = GetWorld().State<plat::RenderPipeline>().beginCameraRendering.Subscribe(
        [this](plat::ScriptableRenderContext& context, plat::Camera& camera) { OnBeginCameraRendering(context, camera); });
}

void PlanarMirrorURP::OnDisable() {
    // Unsubscribing comes first: a later camera event would create the reflection camera and
    // texture again.
    beginCameraSubscription.Reset();
    DestroyReflectionCamera();
    if (_rt) _rt->Release();
    _rt.reset();
    // The property would still hold the released texture: show black.
    SetMaterialTexture(nullptr);
}

void PlanarMirrorURP::DestroyReflectionCamera() {
    // The whole object goes, since EnsureReflectionCamera created it just to carry the camera.
    if (plat::Camera* cam = _reflectionCam.Get()) Destroy(cam->gameObject);
    _reflectionCam = nullptr;
}

// ---------------------------------------------------------------------------
// Per camera

plat::Camera* PlanarMirrorURP::SourceFor(plat::Camera& current) const {
    if (plat::Camera* set = sourceCamera.Get()) return set;
    if (plat::Camera* main = plat::Camera::Main(GetWorld())) return main;
    return current.cameraType == plat::CameraType::Game ? &current : nullptr;
}

void PlanarMirrorURP::OnBeginCameraRendering(plat::ScriptableRenderContext&, plat::Camera& camera) {
    // Stops recursion in case rendering the reflection raises this same event.
    if (_isRenderingReflection || &camera == _reflectionCam.Get()) return;
    plat::Renderer* renderer = _renderer.Get();
    if (!renderer) return;
    plat::Camera* source = SourceFor(camera);
    // SourceFor may name a different camera than the one about to draw; the mirror then waits for
    // that camera's own event.
    if (!source || source != &camera) return;
    // When the mirror is outside the source's view nothing is rendered, and the material keeps the
    // last texture.
    auto planes = plat::CalculateFrustumPlanes(source->ProjectionMatrix() * source->WorldToCameraMatrix());
    if (!plat::TestPlanesAABB(planes, renderer->WorldBounds())) return;
    EnsureReflectionCamera();
    EnsureReflectionTexture(*source);
    CopyCameraSettings(*source);
    RenderReflection(*source);
}

void PlanarMirrorURP::EnsureReflectionCamera() {
    if (_reflectionCam) return;
    plat::GameObject* obj = GetWorld().CreateGameObject(gameObject->Name() + "_PlanarMirrorCamera");
    auto* cam = obj->AddComponent<plat::Camera>();
    // Disabled because this class draws it explicitly through RenderSingleCamera.
    cam->SetEnabled(false);
    cam->antialiasing = plat::AntialiasingMode::None;
    cam->renderPostProcessing = !disablePostProcessing;
    cam->renderShadows = !disableShadows;
    _reflectionCam = cam;
}

// Keeps the texture until the wanted size changes. A 1920 by 1080 source at scale 0.5 gives 960 by
// 540; scales outside 0.1 to 1 are clamped first.
void PlanarMirrorURP::EnsureReflectionTexture(const plat::Camera& source) {
    auto [w, h] = ReflectionTextureSize(source.PixelWidth(), source.PixelHeight(),
                                        std::clamp(resolutionScale, 0.1f, 1.0f));
    if (_rt && _rt->width == w && _rt->height == h) return;
    if (_rt) _rt->Release();
    // The project renders in linear colour, so the reflection is stored as sRGB.
    plat::RenderTextureDescriptor desc{w, h, plat::RenderTextureFormat::SRGB8, 16, 1, false};
    _rt = std::make_shared<plat::RenderTexture>(desc, gameObject->Name() + "_PlanarMirrorRT");
    _rt->filter = plat::FilterMode::Bilinear;
    _rt->wrap = plat::TextureWrapMode::Clamp;
    _rt->Create();
    SetMaterialTexture(_rt);
}

void PlanarMirrorURP::CopyCameraSettings(const plat::Camera& source) {
    plat::Camera& cam = *_reflectionCam;
    // The copy comes first so that the mirror's own settings below override it.
    cam.CopyFrom(source);
    cam.SetEnabled(false);
    cam.targetTexture = nullptr;
    cam.cullingMask = reflectionMask;
    cam.useOcclusionCulling = false;
    if (!reflectSkybox) {
        cam.clearFlags = plat::CameraClearFlags::SolidColor;
        cam.backgroundColor = {0, 0, 0, 1};
    }
    // Pipeline data: the source's renderer, else the pipeline's default one.
    plat::RenderPipeline& pipeline = GetWorld().State<plat::RenderPipeline>();
    // A negative override means the source's renderer is used, found by comparing renderer
    // pointers.
    if (rendererIndexOverride >= 0) {
        cam.rendererIndex = rendererIndexOverride;
    } else {
        plat::ScriptableRenderer* sourceRenderer = pipeline.GetRenderer(source.rendererIndex);
        if (!sourceRenderer) sourceRenderer = pipeline.GetRenderer(pipeline.defaultRendererIndex);
        int found = -1;
        // Takes the lowest index that holds the source's renderer; index 0 is tried even when the
        // pipeline reports a count of zero.
        for (int i = 0; i < std::max(1, pipeline.RendererCount()) && found < 0; ++i)
            if (sourceRenderer && pipeline.GetRenderer(i) == sourceRenderer) found = i;
        cam.rendererIndex = found >= 0 ? found : pipeline.defaultRendererIndex;
    }
    cam.volumeLayerMask = source.volumeLayerMask;
    cam.volumeTrigger = source.volumeTrigger;
    cam.antialiasing = plat::AntialiasingMode::None;
    cam.renderPostProcessing = !disablePostProcessing;
    cam.renderShadows = !disableShadows;
}

void PlanarMirrorURP::RenderReflection(const plat::Camera& source) {
    const plat::Transform& t = GetTransform();
    Vector3 p = t.TransformPoint(planePointLocalOffset);
    Vector3 n;
    switch (normalAxis) {
        case NormalAxis::Forward: n = t.Forward(); break;
        case NormalAxis::Up: n = t.Up(); break;
        case NormalAxis::Right: n = t.Right(); break;
        case NormalAxis::Custom: n = t.TransformDirection(customNormalLocal); break;
    }
    if (n.SqrMagnitude() < 0.000001f) return;  // no plane: the last texture stays
    n = n.Normalized();
    // Chosen so that n . x + d is zero at p: with n up and p at height 2, d is -2.
    const float d = -Dot(n, p);
    const Matrix4 reflection = CalculateReflectionMatrix(n, d);

    plat::Camera& cam = *_reflectionCam;
    const plat::Transform& st = source.GetTransform();
    Vector3 c = st.Position();
    // Mirrors the camera's position: at height 5 over a plane at height 2 it moves down by 6, to
    // -1. A rotation can't hold the change of handedness that mirroring brings, so the view matrix
    // is also set explicitly below.
    cam.GetTransform().SetPositionAndRotation(c - n * (2 * Dot(n, c - p)),
                                              plat::Quaternion::LookRotation(Reflect(st.Forward(), n), Reflect(st.Up(), n)));

    // The reflection applies first: a world point is mirrored, then seen by the unmoved source
    // camera.
    const Matrix4 view = source.WorldToCameraMatrix() * reflection;
    const Vector4 clip = CameraSpacePlane(view, p, n, clipPlaneOffset);
    const Matrix4 projection = CalculateObliqueMatrix(source.ProjectionMatrix(), clip);

    plat::RenderPipeline& pipeline = GetWorld().State<plat::RenderPipeline>();
    // Created before the matrices are set, so its destructor undoes them and clears
    // _isRenderingReflection on the way out.
    ReflectionScope scope(pipeline, cam, _isRenderingReflection);
    cam.SetWorldToCameraMatrix(view);
    cam.SetProjectionMatrix(projection);
    // Culls with the mirrored, clipped view, so objects are chosen by what the mirror shows and
    // not by what the source sees.
    cam.SetCullingMatrix(projection * view);
    pipeline.RenderSingleCamera(cam, _rt);
    SetMaterialTexture(_rt);
}

void PlanarMirrorURP::SetMaterialTexture(std::shared_ptr<const plat::Texture> texture) {
    plat::Renderer* renderer = _renderer.Get();
    if (!renderer) return;
    if (!texture) texture = GetWorld().State<plat::RenderAssets>().BlackTexture();
    // Reads the renderer's current block first, so that writing it back changes the mirror texture
    // and keeps other values set there.
    renderer->GetPropertyBlock(_mpb);
    _mpb.SetTexture(_texId, std::move(texture));
    renderer->SetPropertyBlock(_mpb);
}

}  // namespace game
