#pragma once
// The older fog feature: distance fog from a fixed settings block of its
// own, for every camera, blitted through the fog material into a temporary
// texture and copied back into the camera colour.
#include <memory>
#include <string>

#include "game/rendering/HorizontalFogShader.h"
#include "platform/render/RenderPipeline.h"

namespace game {

class HorizontalFogFeature : public plat::ScriptableRendererFeature {
public:
    struct Settings {
        const plat::Shader* shader = nullptr;  // null: looked up by name
        plat::RenderPassEvent renderPassEvent = plat::RenderPassEvent::BeforePostProcessing;
        plat::Color fogColor{0.6f, 0.7f, 0.8f, 1};
        float fogStart = 10;      // at least 0
        float fogEnd = 80;        // at least 0.01
        float fogIntensity = 1;   // 0 to 1
        bool affectSceneView = true;
    };

    class HorizontalFogPass : public plat::ScriptableRenderPass {
    public:
        HorizontalFogPass(std::shared_ptr<plat::Material> material, const Settings& settings);

        std::shared_ptr<plat::Material> material;
        const Settings& settings;
        std::string profilingName = "Horizontal Fog";
        plat::RenderTargetHandle source;  // the camera colour
        std::shared_ptr<plat::RenderTexture> tempTexture;

        void OnCameraSetup(plat::CommandBuffer& cmd, const plat::RenderingData& data) override;
        void Execute(plat::ScriptableRenderContext& context, const plat::RenderingData& data) override;
        void Release();
    };

    Settings settings;
    std::string shaderName{kHorizontalFogShaderName};
    std::unique_ptr<HorizontalFogPass> pass;
    std::shared_ptr<plat::Material> material;

    void Create() override;
    void AddRenderPasses(plat::ScriptableRenderer& renderer, const plat::RenderingData& data) override;
    void SetupRenderPasses(plat::ScriptableRenderer& renderer, const plat::RenderingData& data) override;
    void Dispose() override;
};

}  // namespace game
