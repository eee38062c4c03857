/*
 * Checks what the render pipeline draws and in what order, and how particle systems keep time. The
 * pipeline tests attach a recorder as backend, step the world once per frame and compare the
 * records, mostly as short text lines. Cameras, volumes, features and hooks are set up first and
 * then seen through those lines. The recorder has to be attached before the step and detached
 * before it is destroyed. The particle tests need no backend: they step the world by seconds or
 * call Simulate directly.
 */
#include "RenderTestWorld.h"

#include "platform/render/RenderPipeline.h"

using namespace plat;
using Kind = RenderRecord::Kind;

namespace {

class PipelineTest : public rendertest::RenderTest {
protected:
    PipelineTest() { pipeline().SetBackend(&recorder); }
    // The recorder is a member of this class and is destroyed before the world in the base class,
    // so the pipeline must let go of it here.
    ~PipelineTest() override { pipeline().SetBackend(nullptr); }
    RenderPipeline& pipeline() { return world->State<RenderPipeline>(); }

    // What was drawn, as "kind:camera:object" lines, for one frame.
    std::vector<std::string> Frame() {
        // Drops the last frame's records, so the lines returned belong to the single step below.
        recorder.records.clear();
        world->Step();
        std::vector<std::string> out;
        for (auto& r : recorder.records) {
            switch (r.kind) {
                // A camera that draws into a named texture shows it after ">", as in
                // "begin:Reflection>Mirror_RT".
                case Kind::BeginCamera: out.push_back("begin:" + r.camera + (r.target.empty() ? "" : ">" + r.target)); break;
                case Kind::DrawRenderer: out.push_back("draw:" + r.camera + ":" + r.object); break;
                case Kind::Skybox: out.push_back("sky:" + r.camera); break;
                case Kind::PostProcess: out.push_back("post:" + r.camera); break;
                case Kind::EndCamera: out.push_back("end:" + r.camera); break;
                // Name and material are joined without a separator. A command with neither, such
                // as a change of render target, reads "cmd:Main:".
                case Kind::Command: out.push_back("cmd:" + r.camera + ":" + r.command.name + r.material); break;
                default: break;
            }
        }
        return out;
    }

    RenderRecorder recorder;
};

using Lines = std::vector<std::string>;

TEST_F(PipelineTest, HeadlessWorldsWithoutABackendDrawNothing) {
    // Takes away the recorder that the fixture's constructor attached, so the step runs with a
    // camera but no backend.
    pipeline().SetBackend(nullptr);
    MakeCamera("Camera");
    world->Step();
    EXPECT_TRUE(recorder.records.empty());
}

// Cameras by depth; opaques front to back, then the sky, then transparents
// back to front; post-processing only where the camera has it on.
TEST_F(PipelineTest, CamerasDrawInDepthOrderWithOpaqueSkyTransparent) {
    // Made before Main but drawn after it, so the result must come from depth and not from
    // creation order.
    auto* overlay = MakeCamera("Overlay");
    overlay->depth = 5;
    overlay->renderPostProcessing = false;
    overlay->cullingMask = LayerMask::Of({5});
    // Clears bit 5 and keeps the other 31, so Main skips the Hud box while Overlay, with just
    // layer 5, draws nothing else.
    MakeCamera("Main")->cullingMask.value = ~(1u << 5);
    auto* off = MakeCamera("Off");
    off->SetEnabled(false);
    auto sky = std::make_shared<Material>(Shader::Find("Skybox"), "Sky");
    world->CreateGameObject("Render Settings")->AddComponent<RenderSettings>()->skybox = sky;

    MakeBox("Far", {0, 0, 20}, Lit("Wall"));
    MakeBox("Near", {0, 0, 5}, Lit("Wall"));
    // Queue 3000 puts the glass among the transparents; the walls use the helper's default of 2000
    // and count as opaque.
    MakeBox("GlassFar", {0, 0, 15}, Lit("Glass", 3000));
    MakeBox("GlassNear", {0, 0, 8}, Lit("Glass", 3000));
    // The cameras stand at the origin and look along +z, so a box at z = -5 is culled and must not
    // show up below.
    MakeBox("Behind", {0, 0, -5}, Lit("Wall"));
    MakeBox("Hud", {0, 0, 3}, Lit("Wall"))->gameObject->SetLayer(5);

    // Near (z 5) comes before Far (z 20), but GlassFar (z 15) comes before GlassNear (z 8).
    // Overlay gets the sky but no "post" line, and Off appears nowhere.
    EXPECT_EQ(Frame(), (Lines{"begin:Main", "draw:Main:Near", "draw:Main:Far", "sky:Main", "draw:Main:GlassFar",
                              "draw:Main:GlassNear", "post:Main", "end:Main", "begin:Overlay", "draw:Overlay:Hud",
                              "sky:Overlay", "end:Overlay"}));
}

// Equal depths draw in creation order, not in the order the hierarchy is
// searched: a camera made later under an earlier parent still draws last.
TEST_F(PipelineTest, EqualDepthCamerasDrawInCreationOrder) {
    auto* parent = world->CreateGameObject("Parent");
    MakeCamera("Early");
    auto* late = MakeCamera("Late");
    // Parent was made first, so moving Late under it puts Late ahead of Early in a hierarchy
    // search.
    late->GetTransform().SetParent(&parent->transform);
    auto* front = MakeCamera("Front");
    front->depth = -1;
    // Guards the test itself: if the search did not find Late first, the order checked below would
    // prove nothing.
    ASSERT_EQ(world->FindObjectsOfType<Camera>().front(), late);  // searched first
    // Each call steps the world by a whole frame and keeps just the lines that open a camera.
    auto begins = [&] {
        Lines out;
        for (auto& line : Frame())
            if (line.starts_with("begin:")) out.push_back(line);
        return out;
    };
    EXPECT_EQ(begins(), (Lines{"begin:Front", "begin:Early", "begin:Late"}));
    // Turning a camera off and on again keeps its place.
    late->SetEnabled(false);
    EXPECT_EQ(begins(), (Lines{"begin:Front", "begin:Early"}));
    late->SetEnabled(true);
    EXPECT_EQ(begins(), (Lines{"begin:Front", "begin:Early", "begin:Late"}));
}

TEST_F(PipelineTest, VolumeStackIsEvaluatedPerCamera) {
    auto* a = MakeCamera("A");
    auto* b = MakeCamera("B");
    // Makes B the second camera, so posts[1] below is B's record.
    b->depth = 1;
    // The volume sits on layer 3. A's default mask lets it through, but B takes layer 0 alone and
    // keeps an exposure of 0.
    b->volumeLayerMask = LayerMask::Of({0});
    auto* fx = world->CreateGameObject("HeavyImageFX");
    fx->SetLayer(3);
    auto* v = fx->AddComponent<Volume>();
    v->colorAdjustments.active = true;
    v->colorAdjustments.postExposure = -7;
    world->Step();
    auto posts = recorder.OfKind(Kind::PostProcess);
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_FLOAT_EQ(posts[0]->postExposure, -7);
    EXPECT_FLOAT_EQ(posts[1]->postExposure, 0);
    (void)a;
}

// A pass that copies the camera colour and draws a full-screen triangle,
// reading the volume stack of the camera being drawn.
struct CopyPass : ScriptableRenderPass {
    std::shared_ptr<RenderTexture> copy;
    std::shared_ptr<Material> material = std::make_shared<Material>(Shader::Find("Unlit"), "Fog");
    MaterialPropertyBlock block;
    std::vector<std::string>* log = nullptr;

    void OnCameraSetup(CommandBuffer&, const RenderingData& data) override {
        // Sized from the camera being drawn, so a change of resolution leads to a new texture,
        // while equal frames keep the old one.
        RenderTextureDescriptor d{data.pixelWidth, data.pixelHeight};
        ReallocateIfNeeded(copy, d, FilterMode::Point, TextureWrapMode::Repeat, "_Copied");
    }
    void Execute(ScriptableRenderContext& context, const RenderingData& data) override {
        CommandBuffer cmd("Copy");
        cmd.BeginSample("Copy");
        // The copy goes first: the camera colour is blitted into the texture, then becomes the
        // target again. The triangle can then read the copy while it writes to the camera colour.
        cmd.SetRenderTarget(RenderTargetHandle::Of(copy));
        cmd.BlitTexture(data.cameraColorTarget, {1, 1, 0, 0});
        cmd.SetRenderTarget(data.cameraColorTarget);
        // The block is a member used again each time, so values from the last camera or frame are
        // cleared first.
        block.Clear();
        block.SetFloat("_Exposure", context.Pipeline().CurrentStack().colorAdjustments.postExposure);
        block.SetTexture("_BlitTexture", copy);
        // Three vertices and one instance, with no mesh behind them.
        cmd.DrawProcedural(Matrix4::Identity(), material, 0, MeshTopology::Triangles, 3, 1, &block);
        cmd.EndSample("Copy");
        // Hands over the recorded commands, which must happen before Release below.
        context.ExecuteCommandBuffer(cmd);
        cmd.Release();
        if (log) log->push_back("execute");
    }
};

struct CopyFeature : ScriptableRendererFeature {
    int created = 0;
    int added = 0;
    CopyPass pass;
    // Runs once, when the feature is added to a renderer, and not per frame. The event chosen here
    // places the commands after the scene's draws and before "post".
    void Create() override {
        ++created;
        pass.renderPassEvent = RenderPassEvent::BeforePostProcessing;
        pass.requiresIntermediateTexture = true;
    }
    void AddRenderPasses(ScriptableRenderer& renderer, const RenderingData& data) override {
        // Leaves before the counter, so a preview camera neither counts as added nor gets the
        // pass.
        if (data.camera->cameraType == CameraType::Preview) return;
        ++added;
        pass.ConfigureInput(ScriptableRenderPass::Depth);
        // Passes the address of a member, so the feature must outlive the frame that uses it.
        renderer.EnqueuePass(&pass);
    }
};

TEST_F(PipelineTest, FeaturesAddPassesThatRecordTheirCommands) {
    auto feature = std::make_shared<CopyFeature>();
    pipeline().GetRenderer(0)->AddFeature(feature);
    EXPECT_EQ(feature->created, 1);
    MakeCamera("Main");
    auto* preview = MakeCamera("Preview");
    preview->cameraType = CameraType::Preview;
    auto* v = world->CreateGameObject("Volume")->AddComponent<Volume>();
    v->colorAdjustments.active = true;
    v->colorAdjustments.postExposure = 1.5f;

    Lines lines = Frame();
    EXPECT_EQ(feature->added, 1);
    // The six "cmd" lines are begin sample, set target, blit, set target, draw and end sample.
    // Both samples print "Copy", and the draw prints its material, "Fog". Preview has none.
    EXPECT_EQ(lines, (Lines{"begin:Main", "cmd:Main:Copy", "cmd:Main:", "cmd:Main:", "cmd:Main:", "cmd:Main:Fog",
                            "cmd:Main:Copy", "post:Main", "end:Main", "begin:Preview", "post:Preview", "end:Preview"}));
    auto commands = recorder.OfKind(Kind::Command);
    ASSERT_EQ(commands.size(), 6u);
    // Index 1 is the switch to the copy, index 2 the blit out of the camera colour and index 4 the
    // draw.
    EXPECT_EQ(commands[1]->command.type, RenderCommand::Type::SetRenderTarget);
    EXPECT_EQ(commands[1]->command.target.Name(), "_Copied");
    EXPECT_EQ(commands[2]->command.source, RenderTargetHandle::CameraColor());
    const RenderCommand& draw = commands[4]->command;
    EXPECT_EQ(draw.type, RenderCommand::Type::DrawProcedural);
    EXPECT_EQ(draw.vertexCount, 3);
    EXPECT_FLOAT_EQ(draw.properties.GetFloat("_Exposure"), 1.5f);
    EXPECT_EQ(draw.properties.GetTexture("_BlitTexture"), feature->pass.copy);
    // The copy texture follows the camera's size and is kept between frames.
    auto copy = feature->pass.copy;
    EXPECT_EQ(copy->width, 1600);
    Frame();
    EXPECT_EQ(feature->pass.copy, copy);
    world->App().SetResolution(800, 600, false);
    Frame();
    EXPECT_NE(feature->pass.copy, copy);
}

TEST_F(PipelineTest, RendererIndexChoosesTheFeatures) {
    auto feature = std::make_shared<CopyFeature>();
    int second = pipeline().AddRenderer("Second");
    pipeline().GetRenderer(second)->AddFeature(feature);
    EXPECT_EQ(pipeline().RendererCount(), 2);
    auto* cam = MakeCamera("Main");
    Frame();
    // The camera starts on the default renderer, which does not have the feature.
    EXPECT_EQ(feature->added, 0);
    cam->rendererIndex = second;
    Frame();
    EXPECT_EQ(feature->added, 1);
    // With two renderers 7 matches none, so the camera falls back and the count stays at 1.
    cam->rendererIndex = 7;  // out of range: the default renderer
    Frame();
    EXPECT_EQ(feature->added, 1);
}

// A mirror-like subscriber renders a second camera into a texture from the
// begin-camera hook, with culling inverted, and guards its own recursion.
TEST_F(PipelineTest, SingleCameraRendersFromInsideTheBeginHook) {
    auto* main = MakeCamera("Main");
    auto* reflection = MakeCamera("Reflection");
    // Keeps it out of the normal frame; RenderSingleCamera draws it all the same.
    reflection->SetEnabled(false);
    reflection->cameraType = CameraType::Reflection;
    auto rt = std::make_shared<RenderTexture>(RenderTextureDescriptor{800, 450, RenderTextureFormat::SRGB8, 16}, "Mirror_RT");
    rt->Create();
    MakeBox("Cube", {0, 0, 5}, Lit("Wall"));

    bool rendering = false;
    std::vector<std::string> begun;
    // The handler captures locals by reference. The subscription is declared after them and so
    // ends before they do.
    Subscription sub = pipeline().beginCameraRendering.Subscribe([&](ScriptableRenderContext&, Camera& cam) {
        begun.push_back(cam.gameObject->Name());
        // RenderSingleCamera raises this same hook for the reflection camera, so without the guard
        // the handler would act again inside itself.
        if (rendering || &cam != main) return;
        rendering = true;
        bool invert = pipeline().invertCulling;
        pipeline().invertCulling = !invert;
        // The reflection camera borrows the main camera's view for this one render; the matrix is
        // reset and the old culling state put back before the hook returns.
        reflection->SetWorldToCameraMatrix(main->WorldToCameraMatrix());
        EXPECT_TRUE(pipeline().RenderSingleCamera(*reflection, rt));
        reflection->ResetWorldToCameraMatrix();
        pipeline().invertCulling = invert;
        rendering = false;
    });
    Lines lines = Frame();
    EXPECT_EQ(begun, (Lines{"Main", "Reflection"}));
    // The reflection is complete before "begin:Main", since the hook runs before the main camera's
    // own begin is recorded.
    EXPECT_EQ(lines, (Lines{"begin:Reflection>Mirror_RT", "draw:Reflection:Cube", "post:Reflection",
                            "end:Reflection", "begin:Main", "draw:Main:Cube", "post:Main", "end:Main"}));
    auto begins = recorder.OfKind(Kind::BeginCamera);
    EXPECT_TRUE(begins[0]->invertCulling);
    // This depth counts nesting: 1 for the render started inside the hook, 0 for the main camera.
    EXPECT_EQ(begins[0]->depth, 1);
    EXPECT_FALSE(begins[1]->invertCulling);
    EXPECT_EQ(begins[1]->depth, 0);

    sub.Reset();
    EXPECT_EQ(Frame(), (Lines{"begin:Main", "draw:Main:Cube", "post:Main", "end:Main"}));
}

TEST_F(PipelineTest, RenderersFollowTheirObjectAndEnabledState) {
    MakeCamera("Main");
    auto* box = MakeBox("Box", {0, 0, 5}, Lit("Wall"));
    box->gameObject->SetLayer(6);
    EXPECT_EQ(Frame(), (Lines{"begin:Main", "draw:Main:Box", "post:Main", "end:Main"}));
    box->SetEnabled(false);
    EXPECT_EQ(Frame(), (Lines{"begin:Main", "post:Main", "end:Main"}));
    box->SetEnabled(true);
    // Two materials on one box give two draws, one per slot.
    box->SetSharedMaterials({Lit("A"), Lit("B")});
    MaterialPropertyBlock block;
    block.SetColor("_BaseColor", Color::Red());
    box->SetPropertyBlock(block);
    EXPECT_EQ(Frame(), (Lines{"begin:Main", "draw:Main:Box", "draw:Main:Box", "post:Main", "end:Main"}));
    auto draws = recorder.OfKind(Kind::DrawRenderer);
    EXPECT_EQ(draws[0]->material, "A");
    // Read from the second draw: a block set on the whole renderer reaches the later slots too.
    EXPECT_EQ(draws[1]->command.properties.GetColor("_BaseColor"), Color::Red());
    // The box is on layer 6, so a mask of layer 0 alone hides it.
    world->Find("Main")->GetComponent<Camera>()->cullingMask = LayerMask::Of({0});
    EXPECT_EQ(Frame(), (Lines{"begin:Main", "post:Main", "end:Main"}));
}

// ---------------------------------------------------------------------------
// Particle timing, real in every run

class ParticleTest : public rendertest::RenderTest {
protected:
    ParticleSystem* Make(bool looping, bool playOnAwake) {
        auto* obj = world->CreateGameObject("Effect");
        // Off while the fields are set, so that playOnAwake and the timings are final when the
        // object is switched on.
        obj->SetActive(false);
        auto* ps = obj->AddComponent<ParticleSystem>();
        ps->duration = 1;
        ps->startLifetime = 0.5f;
        ps->looping = looping;
        ps->playOnAwake = playOnAwake;
        obj->SetActive(true);
        return ps;
    }
    void Seconds(double s) { world->StepSeconds(s); }
};

TEST_F(ParticleTest, OneShotLivesForDurationPlusLifetime) {
    auto* ps = Make(false, true);
    EXPECT_TRUE(ps->IsPlaying());
    // Emission lasts 1 second and a particle 0.5. At 0.9 it still emits, at 1.1 the last particles
    // are alive, and at 1.6 the system has stopped.
    Seconds(0.9);
    EXPECT_TRUE(ps->IsEmitting());
    Seconds(0.2);
    EXPECT_FALSE(ps->IsEmitting());
    EXPECT_TRUE(ps->IsPlaying());
    Seconds(0.5);
    EXPECT_TRUE(ps->IsStopped());
}

TEST_F(ParticleTest, StopEndsEmissionThenTheRemainingParticlesDie) {
    auto* ps = Make(true, true);
    Seconds(10);
    EXPECT_TRUE(ps->IsPlaying());  // looping: never goes by itself
    ps->Stop();
    EXPECT_FALSE(ps->IsEmitting());
    EXPECT_TRUE(ps->IsPlaying());
    // A little more than the 0.5 second lifetime, so even a particle born just before Stop is
    // gone.
    Seconds(0.55);
    EXPECT_TRUE(ps->IsStopped());
    ps->Play();
    EXPECT_TRUE(ps->IsEmitting());
}

TEST_F(ParticleTest, NeverPlayedIsStoppedAtOnce) {
    auto* ps = Make(false, false);
    EXPECT_TRUE(ps->IsStopped());
    EXPECT_FALSE(ps->IsEmitting());
}

TEST_F(ParticleTest, SimulationEmitsAtItsRateAndAgesParticlesOut) {
    auto* ps = Make(true, true);
    ps->emission.rateOverTime = 20;
    // Eight steps of 0.0125 make 0.1 seconds, and at 20 per second that is 2 particles. One step
    // is worth just 0.25 of a particle, so the fraction has to carry over between calls.
    for (int i = 0; i < 8; ++i) ps->Simulate(0.0125f);
    EXPECT_EQ(ps->Particles().size(), 2u);
    // Without this the long step below would emit new particles while the old ones pass their 0.5
    // second lifetime.
    ps->emission.enabled = false;
    ps->Simulate(0.6f);
    EXPECT_TRUE(ps->Particles().empty());
}

}  // namespace
