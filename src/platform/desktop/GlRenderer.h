#pragma once
// The OpenGL 3.3 backend of the render pipeline: a forward renderer with
// one pass per camera. Each camera draws into its own linear, floating-point
// colour and depth targets (so passes can read and write the camera colour
// and sample its depth), gets post-processing there, and is then copied
// into its target texture or the frame's screen image; world-space canvases
// are drawn into it just before, depth-tested. At the end of the
// frame the screen image is encoded to sRGB into the window and the
// overlay (the UI) is drawn on top.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/desktop/Codecs.h"
#include "platform/render/RenderPipeline.h"

namespace plat {
class Assets;
class Light;
class Log;
}  // namespace plat

namespace plat::desktop {

// GL textures of content images, loaded on first use.
class GlImageCache {
public:
    GlImageCache(Assets& assets, Log& log);
    ~GlImageCache();
    GlImageCache(const GlImageCache&) = delete;
    GlImageCache& operator=(const GlImageCache&) = delete;

    // 0 when the file cannot be read (logged once). sRGB images are decoded
    // to linear when sampled; UI images are sampled as stored.
    unsigned Get(const std::string& contentPath, bool srgb, int* width = nullptr, int* height = nullptr);
    // A 1x1 texture of a colour (as stored).
    unsigned Solid(Color c);
    // A downloaded RGBA8 picture (top row first), kept while its pixels live.
    unsigned Pixels(const std::shared_ptr<const std::vector<uint8_t>>& pixels, int width, int height);

private:
    struct Entry {
        unsigned id = 0;
        int width = 0, height = 0;
    };
    Assets& assets;
    Log& log;
    std::map<std::pair<std::string, bool>, Entry> images;
    std::map<uint32_t, unsigned> solids;
    struct Downloaded {
        unsigned id = 0;
        std::weak_ptr<const std::vector<uint8_t>> owner;
    };
    std::map<const void*, Downloaded> downloaded;

    static unsigned UploadRgba(const uint8_t* pixels, int width, int height, bool srgb);
};

// World-space interface geometry of one image or the glyph atlas: triangles
// of (x, y, z, u, v, r, g, b, a), colours as authored in sRGB.
struct WorldUiBatch {
    unsigned texture = 0;
    int layer = 0;
    std::vector<float> vertices;
};

class GlRenderer : public RenderBackend {
public:
    // Needs a current OpenGL 3.3 core context.
    GlRenderer(World& world, Assets& assets, Log& log);
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // False when a program did not compile (the reason is logged).
    bool Ok() const { return ok; }
    // Draws the screen-overlay UI into the window after the last camera.
    std::function<void(int width, int height)> drawOverlay;
    // The frame's world-space canvases, asked once a frame and drawn into
    // every camera that sees their layer, depth-tested against the scene.
    std::function<void(std::vector<WorldUiBatch>& out)> buildWorldUi;
    GlImageCache& Images() { return images; }
    // The window's pixels as they are now (call before presenting).
    RgbaImage ReadScreen() const;

    struct Stats {
        int cameras = 0;
        int drawCalls = 0;
        int triangles = 0;
    };
    const Stats& LastFrameStats() const { return lastStats; }

    void BeginFrame(World& world) override;
    void BeginCamera(const RenderingData& data) override;
    void DrawRenderers(const RenderingData& data, std::span<const DrawRequest> draws, bool transparent) override;
    void DrawSkybox(const RenderingData& data) override;
    void DrawParticles(const RenderingData& data, std::span<ParticleSystem* const> systems) override;
    void ExecuteCommands(const RenderingData& data, const CommandBuffer& cmd) override;
    void PostProcess(const RenderingData& data, const VolumeStack& stack) override;
    void EndCamera(const RenderingData& data) override;
    void EndFrame(World& world) override;

private:
    struct Program {
        unsigned id = 0;
        std::unordered_map<std::string, int> locations;
        int U(const char* name);
    };
    struct GpuMesh {
        std::weak_ptr<const Mesh> owner;
        unsigned vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
        unsigned skinVbo = 0;  // bone indices and weights of a skinned mesh
    };
    struct GpuTarget {  // a render texture's storage
        std::weak_ptr<const Texture> owner;
        uint64_t version = 0;
        unsigned texture = 0, fbo = 0, depth = 0;
        int width = 0, height = 0;
    };
    struct CameraTarget {  // a camera's working colour (two, for in-place passes) and depth
        int width = 0, height = 0;
        unsigned fbo[2] = {0, 0}, color[2] = {0, 0}, depth = 0;
        int current = 0;
        unsigned bloomFbo[2] = {0, 0}, bloom[2] = {0, 0};
        int bloomWidth = 0, bloomHeight = 0;
    };
    struct GpuLight {
        float position[4];
        float color[4];
        float spot[4];
        Vector3 at;
        float range;
        bool directional;
    };
    struct Frame {
        const RenderingData* data = nullptr;
        CameraTarget* target = nullptr;
        RenderTargetHandle bound;
        std::vector<GpuLight> lights;
        Matrix4 viewProjection;
    };
    struct Bound {
        unsigned fbo = 0, texture = 0;
        int width = 0, height = 0;
        bool isCameraColor = false;
    };

    bool Compile(Program& p, const char* vertex, const char* fragment, const char* name);
    void EnsureScreen(int width, int height);
    CameraTarget& TargetFor(int depth, int width, int height);
    void EnsureBloom(CameraTarget& t);
    GpuMesh& MeshFor(const std::shared_ptr<const Mesh>& mesh);
    static GpuMesh UploadGeometry(const std::shared_ptr<const Mesh>& mesh);
    static void DeleteGpuMesh(GpuMesh& g);
    GpuMesh& SkinnedMeshFor(const std::shared_ptr<const Mesh>& mesh, const MeshSkin& skin);
    void UploadBones(Program& p, const std::vector<Matrix4>& bones);
    GpuTarget* RenderTargetFor(const std::shared_ptr<RenderTexture>& rt);
    unsigned TextureFor(const std::shared_ptr<const Texture>& t, bool blackDefault);
    unsigned SamplerTexture(const Material& m, const MaterialPropertyBlock* block, std::string_view name, bool blackDefault);
    Vector4 PropertyOf(const Material& m, const MaterialPropertyBlock* block, int id) const;
    Bound Resolve(const RenderTargetHandle& h);
    void Bind(const RenderTargetHandle& h);
    // Draws `source` over the whole of the bound target (scaled and offset uvs).
    void Fullscreen(Program& p, unsigned source, Vector4 scaleBias, Color tint, bool encodeSrgb);
    // Copies `source` into `dst`; into the camera colour through its spare buffer.
    void CopyInto(const RenderTargetHandle& dst, unsigned source, Vector4 scaleBias);
    void SetLights(Program& p, const Frame& f, const DrawRequest& d);
    void RestoreCameraState(const Frame& f);
    void DrawWorldUi(const Frame& f);
    void WarnOnce(const std::string& text);

    // Fog and mirror surfaces (GlRenderFeatures.cpp).
    struct FogValues {
        Color color;
        float start = 0, end = 1, intensity = 0, distanceScale = 1, distancePower = 1;
        float baseHeight = 0, height = 1, feather = 1, heightInfluence = 0;
    };
    bool CompileFeaturePrograms();
    void DeleteFeaturePrograms();
    // Fog over `source` (by its depth) into `target`; the camera colour is
    // written through its spare buffer.
    void DrawFog(const RenderTargetHandle& target, unsigned source, Vector4 scaleBias, const FogValues& fog);
    // The procedural full-screen fog of a property block, into the bound target.
    void DrawFogProcedural(const RenderCommand& c);
    // A blit through the fog material (its own four values).
    void BlitFog(const RenderCommand& c);
    void DrawMirrorSurface(const Frame& f, const DrawRequest& d);
    Program fog, mirror;

    World& world;
    Assets& assets;
    Log& log;
    GlImageCache images;
    bool ok = true;
    Program lit, unlit, skybox, blit, post, bloomPrefilter, blur, particles, worldUi;
    Program litSkinned, unlitSkinned;
    std::vector<WorldUiBatch> worldUiBatches;
    uint64_t worldUiFrame = 0;
    unsigned emptyVao = 0;
    unsigned particleVao = 0, particleVbo = 0;
    unsigned screenFbo = 0, screenColor = 0;
    int screenWidth = 0, screenHeight = 0;
    std::vector<std::unique_ptr<CameraTarget>> cameraTargets;  // by nesting depth
    std::vector<Frame> frames;
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Mesh*, GpuMesh> skinnedMeshes;
    std::unordered_map<const Texture*, GpuTarget> renderTargets;
    std::unordered_map<int, RenderTargetHandle> globalTextures;
    std::vector<std::string> warned;
    Stats stats, lastStats;
    uint64_t frameCount = 0;
};

// sRGB as authored to linear, per channel (alpha unchanged).
Color ToLinear(Color c);

}  // namespace plat::desktop
