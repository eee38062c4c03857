#pragma once
// Height-and-distance fog from the volume stack: for each game camera whose
// blended HorizontalFogVolumeComponent is active, a pass before
// post-processing copies the camera colour and draws a full-screen triangle
// of the fog shader over it, reading the copy and the camera depth.
#include <memory>
#include <string>

#include "game/rendering/HorizontalFogShader.h"
#include "game/rendering/HorizontalFogVolumeComponent.h"
#include "platform/render/RenderPipeline.h"

namespace game {

class HorizontalFogRendererFeature : public plat::ScriptableRendererFeature {
public:
    class HorizontalFogPass : public plat::ScriptableRenderPass {
    public:
        HorizontalFogPass(std::string profilingName, std::shared_ptr<plat::Material> material,
                          plat::MaterialPropertyBlock& properties);

        std::string profilingName;
        std::shared_ptr<plat::Material> material;
        std::shared_ptr<plat::RenderTexture> copiedColor;
        // One camera's values, as the shader receives them.
        plat::Color fogColor;
        float fogStart = 0, fogEnd = 0, intensity = 0, distanceScale = 0, distancePower = 0;
        float baseHeight = 0, fogHeight = 0, heightFeather = 0, heightInfluence = 0;
        plat::Vector4 cameraForwardXZ;

        // Copies the component's values with the shader's lower limits.
        void Setup(const HorizontalFogVolumeComponent& fog, const plat::Camera& camera);
        void OnCameraSetup(plat::CommandBuffer& cmd, const plat::RenderingData& data) override;
        void Execute(plat::ScriptableRenderContext& context, const plat::RenderingData& data) override;
        void Release();

    private:
        // Fills the shared block and draws the fog into the bound target.
        void DrawFog(plat::CommandBuffer& cmd, const plat::RenderTargetHandle& color,
                     const plat::RenderTargetHandle& depth);
        plat::MaterialPropertyBlock& properties;
    };

    const plat::Shader* shader = nullptr;  // null: looked up by shaderName
    std::string shaderName{kHorizontalFogShaderName};
    std::shared_ptr<plat::Material> material;
    std::unique_ptr<HorizontalFogPass> pass;

    void Create() override;
    void AddRenderPasses(plat::ScriptableRenderer& renderer, const plat::RenderingData& data) override;
    void Dispose() override;

private:
    plat::MaterialPropertyBlock properties;  // shared by this feature's draws
};

}  // namespace game
