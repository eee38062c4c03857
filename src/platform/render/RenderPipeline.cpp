/*
 * Drives the rendering of a world's cameras and hands each step to a backend. Once per frame the
 * scene's renderers, particles and lights are gathered into shared lists; each camera then fills a
 * RenderingData, lets its renderer's features queue passes, culls and sorts the lists into draw
 * requests, and interleaves the passes with the backend's draws. Camera renders can nest, so the
 * per-camera state is local or kept per nesting depth. Command buffers only store commands until
 * they are submitted to the backend. The recorder at the end is a backend that writes each step
 * down as a record.
 */
#include "platform/render/RenderPipeline.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace plat {

namespace {
constexpr const char* kPipelineFile = "Project/pipeline.json";
}  // namespace

// ---------------------------------------------------------------------------
// Handles and command buffers

std::string RenderTargetHandle::Name() const {
    switch (kind) {
        case Kind::CameraColor: return "CameraColor";
        case Kind::CameraDepth: return "CameraDepth";
        // A Texture handle may hold a null texture, which gives the same empty name as None.
        case Kind::Texture: return texture ? texture->name : std::string();
        case Kind::None: break;
    }
    return {};
}

std::shared_ptr<const Texture> RenderTargetHandle::AsTexture() const {
    if (kind == Kind::Texture) return texture;
    if (kind == Kind::CameraColor || kind == Kind::CameraDepth) return std::make_shared<CameraTargetTexture>(kind);
    return nullptr;
}

CameraTargetTexture::CameraTargetTexture(RenderTargetHandle::Kind k) : kind(k) {
    name = RenderTargetHandle{k, nullptr}.Name();
}

void CommandBuffer::SetRenderTarget(const RenderTargetHandle& target) {
    RenderCommand c;
    c.type = RenderCommand::Type::SetRenderTarget;
    c.target = target;
    commands.push_back(std::move(c));
}

void CommandBuffer::ClearRenderTarget(bool depth, bool color, Color background) {
    RenderCommand c;
    c.type = RenderCommand::Type::ClearRenderTarget;
    c.clearDepth = depth;
    c.clearColor = color;
    c.color = background;
    commands.push_back(std::move(c));
}

void CommandBuffer::Blit(const RenderTargetHandle& src, const RenderTargetHandle& dst,
                         std::shared_ptr<const Material> material, int pass) {
    RenderCommand c;
    c.type = RenderCommand::Type::Blit;
    c.source = src;
    c.target = dst;
    c.material = std::move(material);
    c.pass = pass;
    commands.push_back(std::move(c));
}

// The target stays at Kind::None, because this copy goes to whatever target is current when the
// command runs.
void CommandBuffer::BlitTexture(const RenderTargetHandle& src, Vector4 scaleBias) {
    RenderCommand c;
    c.type = RenderCommand::Type::BlitTexture;
    c.source = src;
    c.scaleBias = scaleBias;
    commands.push_back(std::move(c));
}

// The topology is not stored in the command; Triangles is the only value there is.
void CommandBuffer::DrawProcedural(const Matrix4& matrix, std::shared_ptr<const Material> material, int pass,
                                   MeshTopology, int vertexCount, int instanceCount,
                                   const MaterialPropertyBlock* properties) {
    RenderCommand c;
    c.type = RenderCommand::Type::DrawProcedural;
    c.matrix = matrix;
    c.material = std::move(material);
    c.pass = pass;
    c.vertexCount = vertexCount;
    c.instanceCount = instanceCount;
    // Copying the block lets the caller change or destroy its own before the buffer is executed.
    if (properties) c.properties = *properties;
    commands.push_back(std::move(c));
}

void CommandBuffer::SetGlobalTexture(std::string_view textureName, const RenderTargetHandle& texture) {
    RenderCommand c;
    c.type = RenderCommand::Type::SetGlobalTexture;
    c.name = std::string(textureName);
    c.source = texture;
    commands.push_back(std::move(c));
}

void CommandBuffer::BeginSample(std::string_view sampleName) {
    RenderCommand c;
    c.type = RenderCommand::Type::BeginSample;
    c.name = std::string(sampleName);
    commands.push_back(std::move(c));
}

void CommandBuffer::EndSample(std::string_view sampleName) {
    RenderCommand c;
    c.type = RenderCommand::Type::EndSample;
    c.name = std::string(sampleName);
    commands.push_back(std::move(c));
}

void ScriptableRenderContext::ExecuteCommandBuffer(const CommandBuffer& cmd) {
    // The commands go straight to the backend, so a pass that submits during Execute lands between
    // the draws around its event.
    if (pipeline.backend && data) pipeline.backend->ExecuteCommands(*data, cmd);
}

// ---------------------------------------------------------------------------
// Renderers

ScriptableRenderer::~ScriptableRenderer() {
    // Features are shared pointers and may outlive the renderer, so they are told to let go here
    // rather than left to their destructors.
    for (auto& f : features) f->Dispose();
}

// Sets the world before Create, so that Create can use it, and queues the feature only afterwards.
// A null feature is ignored.
void ScriptableRenderer::AddFeature(std::shared_ptr<ScriptableRendererFeature> feature) {
    if (!feature) return;
    feature->world = world;
    feature->Create();
    features.push_back(std::move(feature));
}

// ---------------------------------------------------------------------------
// The pipeline

RenderPipeline::RenderPipeline(World& w) : world(w) {
    order = 100;  // after the UI layout of the render phase
    LoadAsset();
    // There must be at least one renderer from here on: RenderCamera takes the front of the list
    // as its last resort.
    if (renderers.empty()) renderers.push_back(std::make_unique<ScriptableRenderer>("Forward Renderer", &world));
    world.AddSystem(this);
}

// Builds the renderers and their features from the pipeline asset. Entries of the wrong shape are
// skipped and unknown feature types are logged, so one bad feature does not cost the renderer its
// others.
void RenderPipeline::LoadAsset() {
    auto text = world.GetAssets().ReadText(kPipelineFile);
    if (!text) return;  // content without an asset: the default renderer alone
    // With exceptions turned off, a syntax error gives a discarded value, which is not an object
    // and so ends in the same error as a wrong top-level type.
    const Json parsed = Json::parse(*text, nullptr, false);
    if (!parsed.is_object()) {
        world.GetLog().Error(std::string(kPipelineFile) + " is not a JSON object");
        return;
    }
    const Json* json = &parsed;
    const RenderTypes* types = world.Types().FindRegistry<RenderTypes>();
    if (auto list = json->find("renderers"); list != json->end() && list->is_array())
        for (const Json& r : *list) {
            if (!r.is_object()) continue;
            auto& renderer = renderers.emplace_back(
                std::make_unique<ScriptableRenderer>(r.value("name", std::string("Renderer")), &world));
            auto features = r.find("features");
            if (features == r.end() || !features->is_array()) continue;
            for (const Json& f : *features) {
                std::string type = f.is_object() ? f.value("type", std::string()) : std::string();
                // Without a RenderTypes registry no feature can be made, and each entry ends in
                // the warning below.
                auto feature = types ? types->MakeFeature(type) : nullptr;
                if (!feature) {
                    world.GetLog().Warn(std::string(kPipelineFile) + ": no renderer feature type \"" + type + "\"");
                    continue;
                }
                // The name falls back to the type, and is set before AddFeature so that Create
                // already sees it.
                feature->name = f.value("name", type);
                renderer->AddFeature(std::move(feature));
            }
        }
    // The index is not checked against the list here; RenderCamera copes with one that is out of
    // range.
    if (auto d = json->find("defaultRendererIndex"); d != json->end() && d->is_number_integer())
        defaultRendererIndex = d->get<int>();
}

RenderPipeline::~RenderPipeline() { world.RemoveSystem(this); }

// Gives null for an index out of range, which RenderCamera uses to fall through to the next
// choice.
ScriptableRenderer* RenderPipeline::GetRenderer(int index) {
    return index >= 0 && index < RendererCount() ? renderers[static_cast<size_t>(index)].get() : nullptr;
}

int RenderPipeline::AddRenderer(std::string name) {
    renderers.push_back(std::make_unique<ScriptableRenderer>(std::move(name), &world));
    return RendererCount() - 1;
}

const VolumeStack& RenderPipeline::CurrentStack() const {
    // The innermost camera being drawn wins, so a nested render sees its own volumes and the outer
    // one sees its own again afterwards.
    return drawing.empty() || !drawing.back()->volumes ? idleStack : *drawing.back()->volumes;
}

void RenderPipeline::OnRenderPhase() {
    if (backend) RenderFrame();
}

// Fills the scene lists at most once per frame number, so all cameras of a frame share one search
// of the world. The lists hold plain pointers and own nothing. Disabled renderers and lights are
// left out here, but particle systems are taken unfiltered and tested per camera.
void RenderPipeline::GatherScene() {
    uint64_t frame = world.GetTime().FrameCount();
    if (frame == gatheredFrame) return;
    gatheredFrame = frame;
    sceneRenderers.clear();
    for (auto* r : world.FindObjectsOfType<MeshRenderer>())
        if (r->Enabled()) sceneRenderers.push_back(r);
    sceneSkinned.clear();
    for (auto* r : world.FindObjectsOfType<SkinnedMeshRenderer>())
        if (r->Enabled()) sceneSkinned.push_back(r);
    sceneParticles = world.FindObjectsOfType<ParticleSystem>();
    sceneLights.clear();
    for (auto* l : world.FindObjectsOfType<Light>())
        if (l->Enabled()) sceneLights.push_back(l);
}

void RenderPipeline::RenderFrame() {
    if (!backend) return;
    GatherScene();
    float dt = world.GetTime().DeltaTime();
    // Particles advance here, once per frame and ahead of the cameras, so two cameras showing the
    // same system do not make it run twice as fast. RenderSingleCamera does not advance them at
    // all.
    for (auto* p : sceneParticles) p->Simulate(dt);
    backend->BeginFrame(world);
    for (Camera* camera : Camera::AllCameras(world)) RenderCamera(*camera, nullptr);
    backend->EndFrame(world);
}

bool RenderPipeline::RenderSingleCamera(Camera& camera, std::shared_ptr<RenderTexture> target) {
    if (!backend) return false;
    // The all-ones value matches no real frame number, so GatherScene searches again. A call from
    // a begin-camera hook has nesting of at least 1 and reuses the frame's lists.
    if (nesting == 0) gatheredFrame = ~0ull;  // outside the loop the scene may have changed
    GatherScene();
    RenderCamera(camera, std::move(target));
    return true;
}

void RenderPipeline::RunPasses(ScriptableRenderContext& context, const RenderingData& data,
                               std::vector<ScriptableRenderPass*>& passes, RenderPassEvent event) {
    // Scans the whole list for each event, so passes sharing an event run in the order the sort
    // left them.
    for (auto* pass : passes)
        if (pass->renderPassEvent == event) pass->Execute(context, data);
}

void RenderPipeline::RenderCamera(Camera& camera, std::shared_ptr<RenderTexture> target) {
    // The old value is this camera's depth: 0 for one started by the frame loop, 1 for one
    // rendered from its hook. The matching decrement is the last step of this function.
    const int depth = nesting++;
    RenderingData data;
    data.camera = &camera;
    // An explicit target takes precedence over the camera's own texture; if both are null the
    // camera draws to the screen.
    data.target = target ? std::move(target) : camera.targetTexture;
    data.depth = depth;
    // The context keeps a pointer to data, so passes see the fields filled in further down
    // although the context is made first.
    ScriptableRenderContext context(*this, &data);

    // 1. Subscribers get the camera first; they may render others here.
    beginCameraRendering.Invoke(context, camera);

    // Sizes, matrices and the culling flip are read after the hook, so what a subscriber changes
    // on the camera or the pipeline counts for this render. The target was already chosen above
    // and is not read again.
    data.pixelWidth = data.target ? data.target->width : camera.PixelWidth();
    data.pixelHeight = data.target ? data.target->height : camera.PixelHeight();
    // At least one pixel each way, so that a minimised window or an empty target does not ask for
    // a texture of size zero.
    data.cameraTargetDescriptor = {std::max(1, data.pixelWidth), std::max(1, data.pixelHeight),
                                   RenderTextureFormat::RGBA16F, 24, 1, false};
    data.view = camera.WorldToCameraMatrix();
    data.projection = camera.ProjectionMatrix();
    data.cullingMatrix = camera.CullingMatrix();
    // Kept apart from the projection above, so that an overridden projection does not bend the
    // sky's view rays.
    data.skyProjection = camera.NonOverriddenProjectionMatrix();
    data.cameraPosition = camera.GetTransform().Position();
    data.postProcessing = camera.renderPostProcessing;
    data.invertCulling = invertCulling;
    data.lights = sceneLights;
    RenderSettings* settings = RenderSettings::Active(world);
    data.ambientColor = settings ? settings->ambientColor : Color{0.2f, 0.2f, 0.22f, 1};
    // Stays null for the other clear flags or without settings, and the sky draw is then skipped.
    if (camera.clearFlags == CameraClearFlags::Skybox && settings) data.skybox = settings->skybox;

    // 2. Volumes.
    if (static_cast<int>(stacks.size()) <= depth) stacks.resize(static_cast<size_t>(depth) + 1);
    // Stacks are held by pointer so that growing the vector for a deeper camera does not move the
    // one an outer camera's data points to. One per depth also keeps a nested Evaluate from
    // overwriting the outer blend.
    if (!stacks[static_cast<size_t>(depth)]) stacks[static_cast<size_t>(depth)] = std::make_unique<VolumeStack>();
    VolumeStack& stack = *stacks[static_cast<size_t>(depth)];
    stack.localBounds = volumeBounds;
    // Runs before the features are asked for passes, so they can already read the blended values
    // through data.volumes.
    stack.Evaluate(world, camera);
    data.volumes = &stack;

    // 3. Features add their passes.
    ScriptableRenderer* renderer = GetRenderer(camera.rendererIndex);
    // Tries the camera's index, then the default, then the first renderer. With two renderers and
    // a default of 1, a camera asking for index 5 gets renderer 1; if the default were 7 it would
    // get renderer 0.
    if (!renderer) renderer = GetRenderer(defaultRendererIndex);
    if (!renderer) renderer = renderers.front().get();
    data.renderer = renderer;
    renderer->queue.clear();
    for (auto& f : renderer->features)
        if (f->isActive) f->AddRenderPasses(*renderer, data);
    // A second round, so each feature's setup runs after all active features have added their
    // passes.
    for (auto& f : renderer->features)
        if (f->isActive) f->SetupRenderPasses(*renderer, data);
    // The list moves into a local because the queue belongs to the renderer, and a nested camera
    // using the same renderer clears and refills it. The passes themselves are not owned and must
    // outlive this render.
    std::vector<ScriptableRenderPass*> passes = std::move(renderer->queue);
    renderer->queue.clear();
    // A stable sort keeps passes with the same event in the order they were enqueued. Setup and
    // cleanup below follow this order too.
    std::stable_sort(passes.begin(), passes.end(), [](auto* a, auto* b) { return a->renderPassEvent < b->renderPassEvent; });

    // 4. Culling.
    FrustumPlanes frustum = CalculateFrustumPlanes(data.cullingMatrix);
    std::vector<DrawRequest> opaque, transparent;
    for (MeshRenderer* r : sceneRenderers) {
        // Tested again although the gathered list was filtered, since the object may have been
        // switched off since then, for example by a hook. The layer test is per camera.
        if (!r->IsActiveAndEnabled() || !camera.cullingMask.Contains(r->Layer())) continue;
        auto mesh = r->GetMesh();
        if (!mesh || !TestPlanesAABB(frustum, r->WorldBounds())) continue;
        Matrix4 model = r->GetTransform().LocalToWorldMatrix();
        float distance = (r->WorldBounds().center - data.cameraPosition).Magnitude();
        // Each filled slot yields a request for the whole mesh, so a renderer with two materials
        // is drawn twice; empty slots are skipped.
        for (auto& m : r->SharedMaterials()) {
            if (!m) continue;
            // The property block is passed by address and stays owned by the renderer, so it must
            // not go away before the draws below.
            DrawRequest d{r, mesh, model, m, r->HasPropertyBlock() ? &r->PropertyBlock() : nullptr, distance};
            (m->renderQueue < 2500 ? opaque : transparent).push_back(std::move(d));
        }
    }
    for (SkinnedMeshRenderer* r : sceneSkinned) {
        if (!r->IsActiveAndEnabled() || !camera.cullingMask.Contains(r->Layer())) continue;
        auto mesh = r->SharedMesh();
        const Bounds bounds = r->WorldBounds();
        // A skinned renderer has to supply a mesh, as only its vertices are tested here; one
        // without vertices is skipped.
        if (mesh->vertices.empty() || !TestPlanesAABB(frustum, bounds)) continue;
        float distance = (bounds.center - data.cameraPosition).Magnitude();
        for (auto& m : r->SharedMaterials()) {
            if (!m) continue;
            // The skin matrices already lead to world space, so a model matrix here would apply
            // the object's transform twice. Matrices and weights are passed by address and must
            // last until the draws.
            DrawRequest d{r, mesh, Matrix4::Identity(), m, r->HasPropertyBlock() ? &r->PropertyBlock() : nullptr, distance,
                          &r->SkinMatrices(), &r->Skin()};
            (m->renderQueue < 2500 ? opaque : transparent).push_back(std::move(d));
        }
    }
    // Within a queue the nearest comes first, so that near surfaces fill the depth buffer and
    // hidden pixels behind them can be rejected early. Distances run from the camera to the centre
    // of the bounds.
    std::stable_sort(opaque.begin(), opaque.end(), [](const DrawRequest& a, const DrawRequest& b) {
        return a.material->renderQueue != b.material->renderQueue ? a.material->renderQueue < b.material->renderQueue
                                                                  : a.distance < b.distance;
    });
    // Within a queue the farthest comes first, since blending needs what lies behind to be there
    // already: of two panes at 2 and 9 metres, the one at 9 is drawn first.
    std::stable_sort(transparent.begin(), transparent.end(), [](const DrawRequest& a, const DrawRequest& b) {
        return a.material->renderQueue != b.material->renderQueue ? a.material->renderQueue < b.material->renderQueue
                                                                  : a.distance > b.distance;
    });
    // Particle systems are picked by layer and by having live particles; their bounds are not
    // tested against the frustum.
    std::vector<ParticleSystem*> particles;
    for (auto* p : sceneParticles)
        if (p->IsActiveAndEnabled() && !p->Particles().empty() && camera.cullingMask.Contains(p->gameObject->Layer()))
            particles.push_back(p);

    // 5. Drawing, with the passes at their events.
    drawing.push_back(&data);
    // Comes before any setup commands, which may rely on the camera's targets being bound. The
    // push above makes this camera's volumes current for CurrentStack.
    backend->BeginCamera(data);
    for (auto* pass : passes) {
        // Each pass gets a fresh buffer, submitted right after its setup, so its commands run
        // before the next pass is set up. Empty buffers are not sent.
        CommandBuffer setup("Setup");
        pass->OnCameraSetup(setup, data);
        if (!setup.Commands().empty()) backend->ExecuteCommands(data, setup);
    }
    RunPasses(context, data, passes, RenderPassEvent::BeforeOpaques);
    backend->DrawRenderers(data, opaque, false);
    RunPasses(context, data, passes, RenderPassEvent::AfterOpaques);
    RunPasses(context, data, passes, RenderPassEvent::BeforeSkybox);
    if (data.skybox) backend->DrawSkybox(data);
    RunPasses(context, data, passes, RenderPassEvent::BeforeTransparents);
    backend->DrawRenderers(data, transparent, true);
    // Particles follow all transparent meshes and are not sorted among them by distance.
    if (!particles.empty()) backend->DrawParticles(data, particles);
    RunPasses(context, data, passes, RenderPassEvent::BeforePostProcessing);
    // 6. Post-processing.
    if (data.postProcessing) backend->PostProcess(data, stack);
    // These passes run even when post-processing is off for the camera.
    RunPasses(context, data, passes, RenderPassEvent::AfterPostProcessing);
    RunPasses(context, data, passes, RenderPassEvent::AfterRendering);
    // Cleanup waits until every pass has run, so one pass cannot release something a later one
    // still reads, and it precedes EndCamera so its commands still belong to this camera.
    for (auto* pass : passes) {
        CommandBuffer cleanup("Cleanup");
        pass->OnCameraCleanup(cleanup);
        if (!cleanup.Commands().empty()) backend->ExecuteCommands(data, cleanup);
    }
    backend->EndCamera(data);
    // Makes the outer camera current again, if there is one, and frees this depth for the next
    // camera.
    drawing.pop_back();
    --nesting;
}

// ---------------------------------------------------------------------------
// The recording backend

RenderRecord RenderRecorder::Base(RenderRecord::Kind kind, const RenderingData& data) const {
    // The values follow the order of RenderRecord's fields, so a field added in the middle there
    // must be added here and in the two frame records as well.
    RenderRecord r{kind, {}, {}, {}, {}, {}, data.invertCulling, data.depth, 0};
    if (data.camera && data.camera->gameObject) r.camera = data.camera->gameObject->Name();
    if (data.target) r.target = data.target->name;
    return r;
}

// Frame records belong to no camera, so their names stay empty and their depth is 0.
void RenderRecorder::BeginFrame(World&) { records.push_back({RenderRecord::Kind::BeginFrame, {}, {}, {}, {}, {}, false, 0, 0}); }

void RenderRecorder::BeginCamera(const RenderingData& data) { records.push_back(Base(RenderRecord::Kind::BeginCamera, data)); }

// Writes one record per request, so a mesh with two materials shows up twice, in the sorted order.
// The transparent flag is not kept.
void RenderRecorder::DrawRenderers(const RenderingData& data, std::span<const DrawRequest> draws, bool) {
    for (auto& d : draws) {
        RenderRecord r = Base(RenderRecord::Kind::DrawRenderer, data);
        r.object = d.renderer && d.renderer->gameObject ? d.renderer->gameObject->Name() : std::string();
        r.material = d.material ? d.material->name : std::string();
        // Copied into the record's command, because the request only points at the renderer's
        // block, which may change later.
        if (d.properties) r.command.properties = *d.properties;
        records.push_back(std::move(r));
    }
}

void RenderRecorder::DrawSkybox(const RenderingData& data) {
    RenderRecord r = Base(RenderRecord::Kind::Skybox, data);
    r.material = data.skybox ? data.skybox->name : std::string();
    records.push_back(std::move(r));
}

void RenderRecorder::DrawParticles(const RenderingData& data, std::span<ParticleSystem* const> systems) {
    for (auto* p : systems) {
        RenderRecord r = Base(RenderRecord::Kind::Particles, data);
        r.object = p->gameObject->Name();
        records.push_back(std::move(r));
    }
}

// Flattens the buffer into one record per command; the commands are copied, so clearing the buffer
// later does not affect them.
void RenderRecorder::ExecuteCommands(const RenderingData& data, const CommandBuffer& cmd) {
    for (auto& c : cmd.Commands()) {
        RenderRecord r = Base(RenderRecord::Kind::Command, data);
        r.command = c;
        if (c.material) r.material = c.material->name;
        records.push_back(std::move(r));
    }
}

void RenderRecorder::PostProcess(const RenderingData& data, const VolumeStack& stack) {
    RenderRecord r = Base(RenderRecord::Kind::PostProcess, data);
    // The exposure is the one value taken from the stack, which is reused by the next camera at
    // the same depth.
    r.postExposure = stack.colorAdjustments.postExposure;
    records.push_back(std::move(r));
}

void RenderRecorder::EndCamera(const RenderingData& data) { records.push_back(Base(RenderRecord::Kind::EndCamera, data)); }

void RenderRecorder::EndFrame(World&) { records.push_back({RenderRecord::Kind::EndFrame, {}, {}, {}, {}, {}, false, 0, 0}); }

// The pointers lead into records and become invalid when it grows or is cleared, so ask again
// after rendering more.
std::vector<const RenderRecord*> RenderRecorder::OfKind(RenderRecord::Kind kind) const {
    std::vector<const RenderRecord*> out;
    for (auto& r : records)
        if (r.kind == kind) out.push_back(&r);
    return out;
}

}  // namespace plat
