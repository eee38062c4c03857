/*
 * Draws fog over the camera colour using the values of the camera's fog volume. AddRenderPasses
 * decides per camera whether fog applies, has Setup copy the clamped volume values and view
 * direction into the pass, then enqueues it. When the pass runs, it copies the camera colour aside
 * and draws the fog back over the original, reading the copy and the camera depth. Create must
 * have found the shader first; without material and pass nothing is enqueued.
 */
#include "game/rendering/HorizontalFogRendererFeature.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace game {

namespace {

using plat::RenderTargetHandle;
using plat::Vector4;

// Names are turned into ids once, at static initialisation, so drawing does no string lookups.
// Each name must match the shader's property exactly, or its value does not arrive.
const int kBlitTexture = plat::PropertyToId("_BlitTexture");
const int kDepthTexture = plat::PropertyToId("_HorizontalFogDepthTexture");
const int kBlitScaleBias = plat::PropertyToId("_BlitScaleBias");
const int kFogColor = plat::PropertyToId("_FogColor");
const int kFogStart = plat::PropertyToId("_FogStart");
const int kFogEnd = plat::PropertyToId("_FogEnd");
const int kIntensity = plat::PropertyToId("_Intensity");
const int kDistanceScale = plat::PropertyToId("_DistanceScale");
const int kDistancePower = plat::PropertyToId("_DistancePower");
const int kBaseHeight = plat::PropertyToId("_BaseHeight");
const int kFogHeight = plat::PropertyToId("_FogHeight");
const int kHeightFeather = plat::PropertyToId("_HeightFeather");
const int kHeightInfluence = plat::PropertyToId("_HeightInfluence");
const int kCameraForwardXZ = plat::PropertyToId("_CameraForwardXZ");

}  // namespace

// ---------------------------------------------------------------------------
// The pass

HorizontalFogRendererFeature::HorizontalFogPass::HorizontalFogPass(std::string name,
                                                                  std::shared_ptr<plat::Material> m,
                                                                  plat::MaterialPropertyBlock& block)
    : profilingName(std::move(name)), material(std::move(m)), properties(block) {
    // The pass samples the camera colour as a texture, which a back buffer does not allow, so an
    // intermediate target is requested.
    requiresIntermediateTexture = true;
    renderPassEvent = plat::RenderPassEvent::BeforePostProcessing;
}

// Copies what the draw needs, so Execute does not touch the volume or the camera transform.
// Colour, start, intensity, base height and height influence are taken as they come; the other
// numbers get a lower bound here.
void HorizontalFogRendererFeature::HorizontalFogPass::Setup(const HorizontalFogVolumeComponent& fog,
                                                            const plat::Camera& camera) {
    fogColor = fog.fogColor.Value();
    fogStart = fog.fogStart.Value();
    // Raises an end at or before the start to just past it: start 20 with end 15 gives 20.001.
    fogEnd = std::max(fog.fogEnd.Value(), fogStart + 0.001f);
    intensity = fog.intensity.Value();
    distanceScale = std::max(fog.distanceScale.Value(), 0.0001f);
    distancePower = std::max(fog.distancePower.Value(), 0.1f);
    baseHeight = fog.baseHeight.Value();
    fogHeight = std::max(fog.fogHeight.Value(), 0.001f);
    heightFeather = std::max(fog.heightFeather.Value(), 0.001f);
    heightInfluence = fog.heightInfluence.Value();

    // The view direction on the ground plane; straight up or down looks "north".
    plat::Vector3 forward = camera.GetTransform().Forward();
    float x = forward.x, z = forward.z;
    // The limit is on the squared length, so it catches a horizontal part shorter than about 0.01.
    // Dividing by something that small would make the direction jitter.
    if (x * x + z * z < 0.0001f) x = 0, z = 1;
    float length = std::sqrt(x * x + z * z);
    // For example, a forward of (0.6, -0.8, 0) becomes x 1, z 0. After the check above the length
    // is at least about 0.01, so only a NaN direction reaches the zero fallback.
    if (length > 0.00001f) x /= length, z /= length;
    else x = 0, z = 0;
    cameraForwardXZ = {x, z, 0, 0};
}

void HorizontalFogRendererFeature::HorizontalFogPass::OnCameraSetup(plat::CommandBuffer&,
                                                                    const plat::RenderingData& data) {
    plat::RenderTextureDescriptor desc = data.cameraTargetDescriptor;
    // The copy holds plain colour at the camera target's size, so it needs neither multisampling
    // nor depth, and point filtering suffices for a one-to-one read.
    desc.msaaSamples = 1;
    desc.depthBits = 0;
    plat::ReallocateIfNeeded(copiedColor, desc, plat::FilterMode::Point, plat::TextureWrapMode::Repeat,
                             "_HorizontalFogCopiedColor");
}

void HorizontalFogRendererFeature::HorizontalFogPass::Execute(plat::ScriptableRenderContext& context,
                                                              const plat::RenderingData& data) {
    if (!material || !copiedColor) return;
    plat::CommandBuffer cmd(profilingName);
    cmd.BeginSample(profilingName);
    const RenderTargetHandle copy = RenderTargetHandle::Of(copiedColor);
    cmd.SetRenderTarget(copy);
    // Scale 1 and offset 0 copy the whole image. This must come before the fog draw, which
    // overwrites the camera colour while reading the copy.
    cmd.BlitTexture(data.cameraColorTarget, {1, 1, 0, 0});
    cmd.SetRenderTarget(data.cameraColorTarget);
    DrawFog(cmd, copy, data.cameraDepthTarget);
    cmd.EndSample(profilingName);
    context.ExecuteCommandBuffer(cmd);
    cmd.Release();
}

void HorizontalFogRendererFeature::HorizontalFogPass::DrawFog(plat::CommandBuffer& cmd, const RenderTargetHandle& color,
                                                              const RenderTargetHandle& depth) {
    // Clearing first keeps values of an earlier draw out of this one, so every property the shader
    // needs must be set again below.
    properties.Clear();
    properties.SetTexture(kBlitTexture, color.AsTexture());
    properties.SetTexture(kDepthTexture, depth.AsTexture());
    properties.SetVector(kBlitScaleBias, {1, 1, 0, 0});
    properties.SetColor(kFogColor, fogColor);
    properties.SetFloat(kFogStart, fogStart);
    properties.SetFloat(kFogEnd, fogEnd);
    properties.SetFloat(kIntensity, intensity);
    properties.SetFloat(kDistanceScale, distanceScale);
    properties.SetFloat(kDistancePower, distancePower);
    properties.SetFloat(kBaseHeight, baseHeight);
    properties.SetFloat(kFogHeight, fogHeight);
    properties.SetFloat(kHeightFeather, heightFeather);
    properties.SetFloat(kHeightInfluence, heightInfluence);
    properties.SetVector(kCameraForwardXZ, cameraForwardXZ);
    // No mesh is bound: the material's pass 0 gets one instance of three vertices and has to
    // derive their positions from the vertex index.
    cmd.DrawProcedural(plat::Matrix4::Identity(), material, 0, plat::MeshTopology::Triangles, 3, 1, &properties);
}

void HorizontalFogRendererFeature::HorizontalFogPass::Release() {
    if (copiedColor) copiedColor->Release();
    copiedColor.reset();
}

// ---------------------------------------------------------------------------
// The feature

void HorizontalFogRendererFeature::Create() {
    // A shader that is already set wins over the name. If neither yields one, Create stops before
    // building anything.
    if (!shader) shader = plat::Shader::Find(shaderName);
    if (!shader) {
        if (world)
            world->GetLog().Error("HorizontalFogRendererFeature: Shader not found. Create a shader named " + shaderName +
                                  ".");
        return;
    }
    material = std::make_shared<plat::Material>(shader, "HorizontalFog");
    pass = std::make_unique<HorizontalFogPass>("HorizontalFogRendererFeature", material, properties);
}

void HorizontalFogRendererFeature::AddRenderPasses(plat::ScriptableRenderer& renderer, const plat::RenderingData& data) {
    if (!material || !pass || !data.camera) return;
    const plat::CameraType type = data.camera->cameraType;
    // Preview and reflection cameras are skipped before the volumes are looked at.
    if (type == plat::CameraType::Preview || type == plat::CameraType::Reflection) return;
    const HorizontalFogVolumeComponent* fog =
        data.volumes ? data.volumes->Get<HorizontalFogVolumeComponent>() : nullptr;
    if (!fog || !fog->IsActive()) return;
    if (type == plat::CameraType::SceneView && !fog->affectSceneView.Value()) return;
    // One pass object serves all cameras, and Setup overwrites the previous values. A camera's
    // Execute therefore has to run before Setup is called for the next camera.
    pass->Setup(*fog, *data.camera);
    pass->ConfigureInput(plat::ScriptableRenderPass::Depth);
    renderer.EnqueuePass(pass.get());
}

void HorizontalFogRendererFeature::Dispose() {
    // The pass owns the colour copy, so it is released before the pass goes. Afterwards
    // AddRenderPasses returns early until Create runs again.
    if (pass) pass->Release();
    pass.reset();
    material.reset();
}

}  // namespace game
