#pragma once
// The render pipeline: renderers with their features, the per-camera loop,
// command buffers, and the backend that turns it all into pixels.
//
// Per frame, in the render phase, for each enabled camera by depth (equal
// depths in the order the cameras were made):
//   1. beginCameraRendering runs for the camera (subscribers may render
//      other cameras from inside it with RenderSingleCamera);
//   2. the volume stack is blended for the camera;
//   3. the camera's renderer's features add their passes;
//   4. renderers are culled with the culling matrix and mask;
//   5. opaques, sky, transparents, and the passes at their events are drawn;
//   6. post-processing (when the camera has it on); after the last camera
//      the backend draws the screen-overlay UI.
// Without a backend nothing runs: headless worlds draw nothing. The
// RenderRecorder backend records every step instead (tests opt in).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/WorldSystem.h"
#include "platform/math/Matrix4.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/VolumeStack.h"

namespace plat {

class Light;
class ParticleSystem;
class RenderPipeline;
class ScriptableRenderer;
class SkinnedMeshRenderer;
struct MeshSkin;

enum class RenderPassEvent {
    BeforeOpaques,
    AfterOpaques,
    BeforeSkybox,
    BeforeTransparents,
    BeforePostProcessing,
    AfterPostProcessing,
    AfterRendering
};

// A target for commands: the camera's own colour or depth, or a texture.
struct RenderTargetHandle {
    enum class Kind { None, CameraColor, CameraDepth, Texture };
    Kind kind = Kind::None;
    std::shared_ptr<RenderTexture> texture;

    static RenderTargetHandle CameraColor() { return {Kind::CameraColor, nullptr}; }
    static RenderTargetHandle CameraDepth() { return {Kind::CameraDepth, nullptr}; }
    static RenderTargetHandle Of(std::shared_ptr<RenderTexture> t) { return {Kind::Texture, std::move(t)}; }
    explicit operator bool() const { return kind != Kind::None; }
    bool operator==(const RenderTargetHandle& o) const { return kind == o.kind && texture == o.texture; }
    std::string Name() const;  // "CameraColor", "CameraDepth", the texture's name, or ""
    // What a material reads for this target: the texture, a camera target
    // stand-in, or null.
    std::shared_ptr<const Texture> AsTexture() const;
};

// A camera's own colour or depth as a material texture: whatever camera is
// being drawn when the draw runs supplies it.
class CameraTargetTexture : public Texture {
public:
    explicit CameraTargetTexture(RenderTargetHandle::Kind kind);
    RenderTargetHandle::Kind kind;
};

enum class MeshTopology { Triangles };

struct RenderCommand {
    enum class Type { SetRenderTarget, ClearRenderTarget, Blit, BlitTexture, DrawProcedural, SetGlobalTexture, BeginSample, EndSample };
    Type type = Type::SetRenderTarget;
    RenderTargetHandle target;  // destination
    RenderTargetHandle source;
    std::shared_ptr<const Material> material;
    int pass = 0;
    Matrix4 matrix;
    int vertexCount = 0;
    int instanceCount = 0;
    MaterialPropertyBlock properties;  // copied when recorded
    Vector4 scaleBias{1, 1, 0, 0};
    std::string name;  // sample names, global texture names
    bool clearColor = false, clearDepth = false;
    Color color = Color::Clear();
};

class CommandBuffer {
public:
    explicit CommandBuffer(std::string name = {}) : name(std::move(name)) {}
    std::string name;

    void SetRenderTarget(const RenderTargetHandle& target);
    void ClearRenderTarget(bool depth, bool color, Color background);
    // Copies src into dst, through pass `pass` of the material when given.
    void Blit(const RenderTargetHandle& src, const RenderTargetHandle& dst,
              std::shared_ptr<const Material> material = nullptr, int pass = 0);
    // Copies src into the current target, scaled and offset by (sx, sy, ox, oy).
    void BlitTexture(const RenderTargetHandle& src, Vector4 scaleBias);
    void DrawProcedural(const Matrix4& matrix, std::shared_ptr<const Material> material, int pass, MeshTopology topology,
                        int vertexCount, int instanceCount = 1, const MaterialPropertyBlock* properties = nullptr);
    void SetGlobalTexture(std::string_view textureName, const RenderTargetHandle& texture);
    void BeginSample(std::string_view sampleName);
    void EndSample(std::string_view sampleName);

    const std::vector<RenderCommand>& Commands() const { return commands; }
    void Clear() { commands.clear(); }
    void Release() { commands.clear(); }

private:
    std::vector<RenderCommand> commands;
};

// What one camera's render knows.
struct RenderingData {
    Camera* camera = nullptr;
    ScriptableRenderer* renderer = nullptr;
    std::shared_ptr<RenderTexture> target;  // null: the screen
    int pixelWidth = 1, pixelHeight = 1;
    // The camera's working colour: its size, linear half floats, 24-bit depth.
    RenderTextureDescriptor cameraTargetDescriptor;
    Matrix4 view, projection, cullingMatrix;
    Matrix4 skyProjection;   // the camera's own projection, for view rays
    Vector3 cameraPosition;  // where shading sees the camera from
    bool postProcessing = true;
    bool invertCulling = false;
    int depth = 0;  // nesting: 0 for the frame's cameras, 1 inside a begin-camera hook, ...
    const VolumeStack* volumes = nullptr;
    std::vector<const Light*> lights;
    Color ambientColor;
    std::shared_ptr<const Material> skybox;  // null: clear to the background colour
    RenderTargetHandle cameraColorTarget = RenderTargetHandle::CameraColor();
    RenderTargetHandle cameraDepthTarget = RenderTargetHandle::CameraDepth();
};

class ScriptableRenderContext {
public:
    ScriptableRenderContext(RenderPipeline& pipeline, const RenderingData* data) : pipeline(pipeline), data(data) {}
    // Submits the buffer's commands now; the buffer keeps them until cleared.
    void ExecuteCommandBuffer(const CommandBuffer& cmd);
    RenderPipeline& Pipeline() const { return pipeline; }

private:
    RenderPipeline& pipeline;
    const RenderingData* data;
};

class ScriptableRenderPass {
public:
    enum Input : uint32_t { None = 0, Depth = 1, Color = 2 };
    virtual ~ScriptableRenderPass() = default;

    RenderPassEvent renderPassEvent = RenderPassEvent::AfterOpaques;
    bool requiresIntermediateTexture = false;
    void ConfigureInput(uint32_t inputs) { input = inputs; }
    uint32_t ConfiguredInput() const { return input; }

    virtual void OnCameraSetup(CommandBuffer&, const RenderingData&) {}
    virtual void Execute(ScriptableRenderContext& context, const RenderingData& data) = 0;
    virtual void OnCameraCleanup(CommandBuffer&) {}

private:
    uint32_t input = None;
};

// Game code hooked into a renderer.
class ScriptableRendererFeature {
public:
    virtual ~ScriptableRendererFeature() = default;
    std::string name;
    bool isActive = true;
    World* world = nullptr;  // the renderer's world, set before Create
    virtual void Create() = 0;
    virtual void AddRenderPasses(ScriptableRenderer& renderer, const RenderingData& data) = 0;
    virtual void SetupRenderPasses(ScriptableRenderer&, const RenderingData&) {}
    virtual void Dispose() {}
};

class ScriptableRenderer {
public:
    explicit ScriptableRenderer(std::string name, World* world = nullptr) : name(std::move(name)), world(world) {}
    ~ScriptableRenderer();
    ScriptableRenderer(const ScriptableRenderer&) = delete;
    ScriptableRenderer& operator=(const ScriptableRenderer&) = delete;

    std::string name;
    World* world = nullptr;
    // Adds a feature and creates it.
    void AddFeature(std::shared_ptr<ScriptableRendererFeature> feature);
    const std::vector<std::shared_ptr<ScriptableRendererFeature>>& Features() const { return features; }
    void EnqueuePass(ScriptableRenderPass* pass) { queue.push_back(pass); }
    RenderTargetHandle CameraColorTargetHandle() const { return RenderTargetHandle::CameraColor(); }
    RenderTargetHandle CameraDepthTargetHandle() const { return RenderTargetHandle::CameraDepth(); }

private:
    friend class RenderPipeline;
    std::vector<std::shared_ptr<ScriptableRendererFeature>> features;
    std::vector<ScriptableRenderPass*> queue;
};

struct DrawRequest {
    const Renderer* renderer = nullptr;
    std::shared_ptr<const Mesh> mesh;
    Matrix4 localToWorld;
    std::shared_ptr<const Material> material;
    const MaterialPropertyBlock* properties = nullptr;  // the renderer's block, or null
    float distance = 0;                                  // from the camera
    // A skinned mesh: per bone, mesh space to world space (localToWorld is
    // then the identity); null for a plain mesh.
    const std::vector<Matrix4>* skin = nullptr;
    const MeshSkin* skinWeights = nullptr;
};

// Turns the pipeline's steps into pixels (the desktop renderer) or records
// them (tests).
class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual void BeginFrame(World&) {}
    // Binds the camera's colour and depth targets and clears them by its flags.
    virtual void BeginCamera(const RenderingData& data) = 0;
    virtual void DrawRenderers(const RenderingData& data, std::span<const DrawRequest> draws, bool transparent) = 0;
    virtual void DrawSkybox(const RenderingData& data) = 0;
    virtual void DrawParticles(const RenderingData& data, std::span<ParticleSystem* const> systems) = 0;
    virtual void ExecuteCommands(const RenderingData& data, const CommandBuffer& cmd) = 0;
    // Colour adjustments, tone mapping, bloom and vignette on the camera colour.
    virtual void PostProcess(const RenderingData& data, const VolumeStack& stack) = 0;
    // Puts the camera colour into the target; the outer camera's state comes back.
    virtual void EndCamera(const RenderingData& data) = 0;
    // After the last camera: the screen-overlay UI.
    virtual void EndFrame(World&) {}
};

// Everything a recording backend saw, in order.
struct RenderRecord {
    enum class Kind { BeginFrame, BeginCamera, DrawRenderer, Skybox, Particles, Command, PostProcess, EndCamera, EndFrame };
    Kind kind;
    std::string camera;  // the camera's object name
    std::string target;  // the camera's target texture, or "" for the screen
    std::string object;  // the drawn renderer's object
    std::string material;
    RenderCommand command;
    bool invertCulling = false;
    int depth = 0;
    float postExposure = 0;
};

class RenderRecorder : public RenderBackend {
public:
    std::vector<RenderRecord> records;

    void BeginFrame(World&) override;
    void BeginCamera(const RenderingData& data) override;
    void DrawRenderers(const RenderingData& data, std::span<const DrawRequest> draws, bool transparent) override;
    void DrawSkybox(const RenderingData& data) override;
    void DrawParticles(const RenderingData& data, std::span<ParticleSystem* const> systems) override;
    void ExecuteCommands(const RenderingData& data, const CommandBuffer& cmd) override;
    void PostProcess(const RenderingData& data, const VolumeStack& stack) override;
    void EndCamera(const RenderingData& data) override;
    void EndFrame(World&) override;

    std::vector<const RenderRecord*> OfKind(RenderRecord::Kind kind) const;

private:
    RenderRecord Base(RenderRecord::Kind kind, const RenderingData& data) const;
};

// The world's pipeline (world.State<RenderPipeline>()): one pipeline asset
// with its renderers, index 0 the default. The asset is
// content/Project/pipeline.json,
//   {"defaultRendererIndex": 0,
//    "renderers": [{"name": "Forward Renderer", "features": [{"type": "Fog"}]}]}
// with feature types registered in RenderTypes; without it, one renderer
// with no features.
class RenderPipeline : public WorldSystem {
public:
    explicit RenderPipeline(World& world);
    ~RenderPipeline() override;
    RenderPipeline(const RenderPipeline&) = delete;
    RenderPipeline& operator=(const RenderPipeline&) = delete;

    void SetBackend(RenderBackend* b) { backend = b; }
    RenderBackend* Backend() const { return backend; }

    int RendererCount() const { return static_cast<int>(renderers.size()); }
    ScriptableRenderer* GetRenderer(int index);
    int AddRenderer(std::string name);
    int defaultRendererIndex = 0;

    // Raised for each camera about to render, the frame's and single ones.
    Event<ScriptableRenderContext&, Camera&> beginCameraRendering;
    // Flips front faces for renders whose view is mirrored.
    bool invertCulling = false;

    // The frame's camera loop (the render phase runs it when a backend is set).
    void RenderFrame();
    // Renders one camera into a target now, from anywhere in the camera loop
    // (a begin-camera hook) or outside it. False without a backend.
    bool RenderSingleCamera(Camera& camera, std::shared_ptr<RenderTexture> target);
    // The blended volumes of the camera being drawn (defaults outside).
    const VolumeStack& CurrentStack() const;
    // How local volumes find their bounds (collider bounds where physics runs).
    std::function<Bounds(const Volume&)> volumeBounds;

    void OnRenderPhase() override;

private:
    friend class ScriptableRenderContext;
    void RenderCamera(Camera& camera, std::shared_ptr<RenderTexture> target);
    void LoadAsset();
    void GatherScene();
    void RunPasses(ScriptableRenderContext& context, const RenderingData& data, std::vector<ScriptableRenderPass*>& passes,
                   RenderPassEvent event);

    World& world;
    RenderBackend* backend = nullptr;
    std::vector<std::unique_ptr<ScriptableRenderer>> renderers;
    std::vector<std::unique_ptr<VolumeStack>> stacks;  // one per nesting level
    std::vector<const RenderingData*> drawing;         // cameras being drawn, outermost first
    VolumeStack idleStack;
    // The frame's scene, gathered once before the cameras.
    std::vector<MeshRenderer*> sceneRenderers;
    std::vector<SkinnedMeshRenderer*> sceneSkinned;
    std::vector<ParticleSystem*> sceneParticles;
    std::vector<const Light*> sceneLights;
    uint64_t gatheredFrame = ~0ull;
    int nesting = 0;
};

}  // namespace plat
