/*
 * Lays fog over the camera colour with one material blit and a copy back. Create builds the
 * material and the pass; for a camera, the feature hands the pass its colour handle, and the pass
 * sizes its temporary texture before recording the blits. The pass refers to the feature's
 * settings instead of copying them, so the feature must outlive it and a changed colour or
 * distance takes effect at the next Execute.
 */
#include "game/rendering/HorizontalFogFeature.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace game {

HorizontalFogFeature::HorizontalFogPass::HorizontalFogPass(std::shared_ptr<plat::Material> m, const Settings& s)
    : material(std::move(m)), settings(s) {
    // Copied once, unlike the other settings: a changed event needs a new pass from Create.
    renderPassEvent = s.renderPassEvent;
    ConfigureInput(Depth);
}

void HorizontalFogFeature::HorizontalFogPass::OnCameraSetup(plat::CommandBuffer&, const plat::RenderingData& data) {
    plat::RenderTextureDescriptor desc = data.cameraTargetDescriptor;
    desc.depthBits = 0;
    desc.msaaSamples = 1;
    plat::ReallocateIfNeeded(tempTexture, desc, plat::FilterMode::Bilinear, plat::TextureWrapMode::Clamp,
                             "_HorizontalFogTemp");
}

void HorizontalFogFeature::HorizontalFogPass::Execute(plat::ScriptableRenderContext& context,
                                                      const plat::RenderingData& data) {
    if (!material || !source || !tempTexture) return;
    if (data.camera && data.camera->cameraType == plat::CameraType::SceneView && !settings.affectSceneView) return;
    const float start = std::max(settings.fogStart, 0.0f);
    material->SetColor("_FogColor", settings.fogColor);
    material->SetFloat("_FogStart", start);
    // The end stays past the clamped start: start 10 with end 5 gives 10.01.
    material->SetFloat("_FogEnd", std::max(std::max(settings.fogEnd, 0.01f), start + 0.01f));
    material->SetFloat("_FogIntensity", std::clamp(settings.fogIntensity, 0.0f, 1.0f));

    plat::CommandBuffer cmd(profilingName);
    cmd.BeginSample(profilingName);
    const auto temp = plat::RenderTargetHandle::Of(tempTexture);
    // The fog blit cannot read and write the camera colour at once, hence the detour through the
    // temporary texture.
    cmd.Blit(source, temp, material, 0);
    cmd.Blit(temp, source);
    cmd.EndSample(profilingName);
    context.ExecuteCommandBuffer(cmd);
    cmd.Release();
}

void HorizontalFogFeature::HorizontalFogPass::Release() {
    if (tempTexture) tempTexture->Release();
    tempTexture.reset();
}

void HorizontalFogFeature::Create() {
    // A shader found by name is kept in the settings, so a later Create skips the lookup.
    if (!settings.shader) settings.shader = plat::Shader::Find(shaderName);
    if (!settings.shader) {
        if (world) world->GetLog().Error("Horizontal Fog shader not found.");
        return;
    }
    material = std::make_shared<plat::Material>(settings.shader, "HorizontalFog");
    pass = std::make_unique<HorizontalFogPass>(material, settings);
}

void HorizontalFogFeature::SetupRenderPasses(plat::ScriptableRenderer& renderer, const plat::RenderingData&) {
    if (pass) pass->source = renderer.CameraColorTargetHandle();
}

void HorizontalFogFeature::AddRenderPasses(plat::ScriptableRenderer& renderer, const plat::RenderingData&) {
    if (material && pass) renderer.EnqueuePass(pass.get());
}

void HorizontalFogFeature::Dispose() {
    // The texture is released through the pass, so this comes before the pass is dropped.
    if (pass) pass->Release();
    pass.reset();
    material.reset();
}

}  // namespace game
