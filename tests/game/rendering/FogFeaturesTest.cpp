// The fog renderer features on the shipped pipeline asset, in the
// fog-and-mirror test scene: what the pass sends the fog shader, how the
// volumes blend it per camera and place, which cameras get fog, and the
// older settings-driven feature beside it.
#include <cmath>
#include <memory>

#include "game/rendering/FogMirrorScene.h"
#include "game/rendering/HorizontalFogFeature.h"
#include "game/rendering/HorizontalFogRendererFeature.h"
#include "game/rendering/HorizontalFogVolumeComponent.h"
#include "game/rendering/PlanarMirrorURP.h"
#include "platform/core/Log.h"
#include "platform/render/Volume.h"

namespace {

using game::HorizontalFogFeature;
using game::HorizontalFogRendererFeature;
using game::HorizontalFogVolumeComponent;
using plat::RenderCommand;
using renderingtest::Kind;

// Each test changes a volume, a setting or the camera and then renders: Commands() and FogDraw()
// both run a new frame, so a change has to be made before the call that should show it.
class FogFeaturesTest : public renderingtest::FogMirrorScene {
protected:
    void SetUp() override {
        FogMirrorScene::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so this one must stop
        // by itself before using scene objects that may not exist.
        if (HasFatalFailure()) return;
        // The mirror's own camera is tested elsewhere; here only the main one.
        Find("Mirror")->GetComponent<game::PlanarMirrorURP>()->SetEnabled(false);
    }
    // Gives the live component inside the scene's volume, so an Override on it counts from the
    // next frame rendered.
    HorizontalFogVolumeComponent& GlobalFog() {
        return *Find("Global Fog")->GetComponent<plat::Volume>()->Get<HorizontalFogVolumeComponent>();
    }
    // The main camera's recorded commands of one frame.
    std::vector<RenderCommand> Commands() {
        Frame();
        std::vector<RenderCommand> out;
        // Copied out of the recorder, so a list stays usable after a later frame has changed the
        // records.
        for (auto* r : Of("Main Camera", Kind::Command)) out.push_back(r->command);
        return out;
    }
    // The fog draw of one frame, or null without one.
    std::unique_ptr<RenderCommand> FogDraw() {
        // Takes the first procedural draw and copies it, because the command list is gone when the
        // loop ends. The older feature blits instead, so this finds only the newer feature's fog.
        for (auto& c : Commands())
            if (c.type == RenderCommand::Type::DrawProcedural) return std::make_unique<RenderCommand>(c);
        return nullptr;
    }
    // Reads the properties sent with the draw itself, not those stored on its material.
    static float F(const RenderCommand& c, const char* name) { return c.properties.GetFloat(name); }
};

TEST_F(FogFeaturesTest, TheShippedRendererCopiesTheColourThenDrawsTheFogBeforePostProcessing) {
    // With a single feature on the renderer, the commands checked below can come from no other.
    ASSERT_EQ(Pipeline().GetRenderer(0)->Features().size(), 1u);
    EXPECT_NE(dynamic_cast<HorizontalFogRendererFeature*>(Pipeline().GetRenderer(0)->Features()[0].get()), nullptr);

    using T = RenderCommand::Type;
    std::vector<RenderCommand> cmds = Commands();
    std::vector<T> types;
    for (auto& c : cmds) types.push_back(c.type);
    // The exact sequence is asserted first because the checks below index into it. The colour is
    // copied to a texture of its own since the draw reads the picture while writing to the
    // camera's colour target.
    ASSERT_EQ(types, (std::vector<T>{T::BeginSample, T::SetRenderTarget, T::BlitTexture, T::SetRenderTarget,
                                     T::DrawProcedural, T::EndSample}));
    EXPECT_EQ(cmds[1].target.Name(), "_HorizontalFogCopiedColor");
    EXPECT_EQ(cmds[2].source.Name(), "CameraColor");
    EXPECT_EQ(cmds[3].target.Name(), "CameraColor");
    const RenderCommand& draw = cmds[4];
    EXPECT_EQ(draw.material->GetShader()->Name(), "HorizontalFog");
    // One triangle in one instance, with no transform of its own.
    EXPECT_EQ(draw.vertexCount, 3);
    EXPECT_EQ(draw.instanceCount, 1);
    EXPECT_EQ(draw.pass, 0);
    EXPECT_TRUE(draw.matrix == plat::Matrix4::Identity());

    // The fourteen values of the fog shader, from the scene's global volume.
    EXPECT_EQ(draw.properties.GetTexture("_BlitTexture")->name, "_HorizontalFogCopiedColor");
    EXPECT_EQ(draw.properties.GetTexture("_HorizontalFogDepthTexture")->name, "CameraDepth");
    EXPECT_TRUE(draw.properties.GetVector("_BlitScaleBias") == (plat::Vector4{1, 1, 0, 0}));
    EXPECT_TRUE(draw.properties.GetColor("_FogColor") == (plat::Color{0.6f, 0.7f, 0.8f, 1}));
    // These nine floats, with the two textures, the scale and bias, the colour and the camera
    // direction, make up the fourteen counted below.
    const std::pair<const char*, float> values[] = {
        {"_FogStart", 3},  {"_FogEnd", 45},    {"_Intensity", 0.85f},    {"_DistanceScale", 1},
        {"_DistancePower", 1}, {"_BaseHeight", 0}, {"_FogHeight", 5},     {"_HeightFeather", 1.5f},
        {"_HeightInfluence", 0.8f}};
    for (auto [name, value] : values) EXPECT_FLOAT_EQ(F(draw, name), value) << name;
    // The ground direction is packed as x and z into the first two components, so a camera looking
    // along +z sends 0, 1.
    EXPECT_TRUE(draw.properties.GetVector("_CameraForwardXZ") == (plat::Vector4{0, 1, 0, 0}));
    // The count catches a property sent in addition to the ones checked by name.
    EXPECT_EQ(draw.properties.values.All().size(), 14u);

    // Before post-processing, and the copy is a point-filtered, repeating
    // texture of the camera's own size without depth.
    size_t drawAt = 0, postAt = 0;
    // Still the records of the frame Commands() rendered above. Both indices start at 0, so a
    // missing post-process record leaves postAt at 0 and fails the strict comparison.
    for (size_t i = 0; i < recorder.records.size(); ++i) {
        const auto& r = recorder.records[i];
        if (r.camera != "Main Camera") continue;
        if (r.kind == Kind::Command && r.command.type == T::DrawProcedural) drawAt = i;
        if (r.kind == Kind::PostProcess) postAt = i;
    }
    EXPECT_LT(drawAt, postAt);
    // Kept to compare identity after further frames, not just size and format.
    auto copy = cmds[1].target.texture;
    EXPECT_EQ(copy->width, 1920);
    EXPECT_EQ(copy->height, 1080);
    EXPECT_EQ(copy->Descriptor().depthBits, 0);
    EXPECT_EQ(copy->filter, plat::FilterMode::Point);
    EXPECT_EQ(copy->wrap, plat::TextureWrapMode::Repeat);
    Commands();
    // Two more frames have been rendered by now, one by each call, and the same texture object
    // must still be in use.
    EXPECT_EQ(FogDraw()->properties.GetTexture("_BlitTexture"), copy) << "kept while the camera's size stays";
}

TEST_F(FogFeaturesTest, TheDenseFogVolumeBlendsInOverItsDistance) {
    // The dense volume's box spans z 50..70 and blends over 6 m; its
    // distancePower of 0.05 is clamped to 0.1 when it is read.
    struct Case {
        float z;
        float intensity, start, end, power;
    };
    // At z 20 the camera is 30 m outside the box and gets the global values alone; at 60 it is
    // inside and gets the dense ones. At 47 it is 3 m from the box, half of the 6 m blend, so each
    // value is midway: start 3 and 1 give 2, end 45 and 15 give 30. The power is midway between 1
    // and 0.1, which is 0.55; blending the unclamped 0.05 would give 0.525, so the clamp comes
    // before the blend.
    for (Case c : {Case{20, 0.85f, 3, 45, 1}, Case{47, 0.925f, 2, 30, 0.55f}, Case{60, 1, 1, 15, 0.1f}}) {
        camera->GetTransform().SetPosition({0, 1.6f, c.z});
        auto draw = FogDraw();
        ASSERT_NE(draw, nullptr) << c.z;
        EXPECT_NEAR(F(*draw, "_Intensity"), c.intensity, 1e-5f) << c.z;
        EXPECT_NEAR(F(*draw, "_FogStart"), c.start, 1e-5f) << c.z;
        EXPECT_NEAR(F(*draw, "_FogEnd"), c.end, 1e-4f) << c.z;
        EXPECT_NEAR(F(*draw, "_DistancePower"), c.power, 1e-5f) << c.z;
        EXPECT_NEAR(F(*draw, "_FogHeight"), 5, 1e-5f) << "not overridden by the dense volume";
    }
}

TEST_F(FogFeaturesTest, FogNeedsIntensityAndARangeAndTheShaderGetsItsLowerLimits) {
    // sentEnd counts only when drawn is true.
    struct Case {
        float intensity, start, end;
        bool drawn;
        float sentEnd;
    };
    // Fog needs an end beyond its start, and the end sent is at least start + 0.001. A range of
    // 0.0005 is therefore drawn but widened to 10.001, while 10.002 is already far enough and goes
    // through unchanged.
    const Case cases[] = {
        {0, 3, 45, false, 0},            // no intensity
        {0.5f, 10, 10, false, 0},        // no range
        {0.5f, 10, 8, false, 0},         // a reversed range
        {0.5f, 10, 10.0005f, true, 10.001f},
        {0.5f, 10, 10.002f, true, 10.002f},
    };
    for (const Case& c : cases) {
        GlobalFog().intensity.Override(c.intensity);
        GlobalFog().fogStart.Override(c.start);
        GlobalFog().fogEnd.Override(c.end);
        auto draw = FogDraw();
        // Fatal, so a wrong case stops the test before its draw is used.
        ASSERT_EQ(draw != nullptr, c.drawn) << c.intensity << " " << c.start << ".." << c.end;
        if (draw) {
            EXPECT_NEAR(F(*draw, "_FogEnd"), c.sentEnd, 1e-5f) << c.end;
        }
    }
    // The last case's overrides are still in force (intensity 0.5, range 10 to 10.002), so the fog
    // is drawn while the other values are pushed below their limits.
    GlobalFog().distanceScale.Override(0);
    GlobalFog().fogHeight.Override(-2);
    GlobalFog().heightFeather.Override(0);
    auto draw = FogDraw();
    ASSERT_NE(draw, nullptr);
    EXPECT_FLOAT_EQ(F(*draw, "_DistanceScale"), 0.0001f);
    EXPECT_FLOAT_EQ(F(*draw, "_FogHeight"), 0.001f);
    EXPECT_FLOAT_EQ(F(*draw, "_HeightFeather"), 0.001f);
}

TEST_F(FogFeaturesTest, TheCameraForwardOnTheGroundIsAUnitDirection) {
    // sent holds the world x direction in x and the world z direction in y.
    struct Case {
        plat::Vector3 euler;
        plat::Vector4 sent;
    };
    // Looking straight up or down leaves no ground direction to normalise, and +z is sent instead.
    // In the last case the pitch of 30 shortens the ground part to about 0.866, with about -0.612
    // along x and 0.612 along z; scaled back to length 1 these become -0.707 and 0.707.
    for (Case c : {Case{{90, 0, 0}, {0, 1, 0, 0}},      // straight down
                   Case{{-90, 0, 0}, {0, 1, 0, 0}},     // straight up
                   Case{{0, 90, 0}, {1, 0, 0, 0}},      // along +x
                   Case{{30, -45, 0}, {-std::sqrt(0.5f), std::sqrt(0.5f), 0, 0}}}) {
        camera->GetTransform().SetRotation(plat::Quaternion::Euler(c.euler));
        auto draw = FogDraw();
        ASSERT_NE(draw, nullptr);
        plat::Vector4 v = draw->properties.GetVector("_CameraForwardXZ");
        EXPECT_NEAR(v.x, c.sent.x, 1e-4f) << c.euler.x << "," << c.euler.y;
        EXPECT_NEAR(v.y, c.sent.y, 1e-4f) << c.euler.x << "," << c.euler.y;
        // The unused components are set exactly, so no tolerance is allowed.
        EXPECT_EQ(v.z, 0);
        EXPECT_EQ(v.w, 0);
    }
}

TEST_F(FogFeaturesTest, WhichCamerasGetFogFromEachFeature) {
    // The older feature beside the newer one, on a renderer of its own.
    int older = Pipeline().AddRenderer("Older Fog Renderer");
    // The test keeps its share of the feature, so the settings changed in the loop reach the one
    // the renderer uses.
    auto feature = std::make_shared<HorizontalFogFeature>();
    Pipeline().GetRenderer(older)->AddFeature(feature);
    struct Case {
        int renderer;
        plat::CameraType type;
        bool affectSceneView;
        bool fogged;
    };
    using plat::CameraType;
    // The flag matters for scene view cameras alone: a game camera is fogged with it off, and
    // preview and reflection cameras stay clear with it on. The older feature differs in fogging
    // preview cameras too.
    const Case cases[] = {
        {0, CameraType::Game, false, true},
        {0, CameraType::Preview, true, false},
        {0, CameraType::Reflection, true, false},
        {0, CameraType::SceneView, false, false},
        {0, CameraType::SceneView, true, true},
        {older, CameraType::Preview, false, true},
        {older, CameraType::SceneView, true, true},  // its default
        {older, CameraType::SceneView, false, false},
    };
    for (const Case& c : cases) {
        camera->rendererIndex = c.renderer;
        camera->cameraType = c.type;
        // Both features get the flag in each case, though only the one on the chosen renderer
        // runs.
        GlobalFog().affectSceneView.Override(c.affectSceneView);
        feature->settings.affectSceneView = c.affectSceneView;
        bool fogged = false;
        // Looks for the shader and not for a command type, since one feature draws procedurally
        // and the other blits. Commands without a material are skipped.
        for (auto& cmd : Commands())
            fogged |= cmd.material && cmd.material->GetShader()->Name() == "HorizontalFog";
        EXPECT_EQ(fogged, c.fogged) << "renderer " << c.renderer << " type " << static_cast<int>(c.type)
                                    << " scene view " << c.affectSceneView;
    }
}

TEST_F(FogFeaturesTest, TheOlderFeatureBlitsThroughItsOwnSettings) {
    int older = Pipeline().AddRenderer("Older Fog Renderer");
    auto feature = std::make_shared<HorizontalFogFeature>();
    // The start, end and intensity are set outside their limits on purpose; the material must end
    // up with 0, 0.01 and 1.
    feature->settings.fogStart = -4;
    feature->settings.fogEnd = 0.001f;
    feature->settings.fogIntensity = 3;
    feature->settings.renderPassEvent = plat::RenderPassEvent::AfterPostProcessing;
    Pipeline().GetRenderer(older)->AddFeature(feature);
    camera->rendererIndex = older;

    using T = RenderCommand::Type;
    std::vector<RenderCommand> cmds = Commands();
    // Fatal, because the checks below index up to the fourth command.
    ASSERT_EQ(cmds.size(), 4u);
    EXPECT_EQ(cmds[0].type, T::BeginSample);
    EXPECT_EQ(cmds[0].name, "Horizontal Fog");
    EXPECT_EQ(cmds[1].type, T::Blit);
    EXPECT_EQ(cmds[1].source.Name(), "CameraColor");
    EXPECT_EQ(cmds[1].target.Name(), "_HorizontalFogTemp");
    // The first blit carries the fog material into the temporary texture; the second has none and
    // just copies the result back to the camera's colour.
    ASSERT_NE(cmds[1].material, nullptr);
    EXPECT_EQ(cmds[2].type, T::Blit);
    EXPECT_EQ(cmds[2].source.Name(), "_HorizontalFogTemp");
    EXPECT_EQ(cmds[2].target.Name(), "CameraColor");
    EXPECT_EQ(cmds[2].material, nullptr);
    EXPECT_EQ(cmds[1].target.texture->filter, plat::FilterMode::Bilinear);
    EXPECT_EQ(cmds[1].target.texture->wrap, plat::TextureWrapMode::Clamp);
    // The settings' limits reach the material.
    const plat::Material& m = *feature->material;
    EXPECT_FLOAT_EQ(m.GetFloat("_FogStart"), 0);
    EXPECT_FLOAT_EQ(m.GetFloat("_FogEnd"), 0.01f);
    EXPECT_FLOAT_EQ(m.GetFloat("_FogIntensity"), 1);
    // This feature writes _FogIntensity, while the newer one sends _Intensity, so the two names
    // must not be mixed up.
    EXPECT_EQ(m.Values().Find("_Intensity"), nullptr) << "its intensity goes by its own name";
    // At the event its settings name: after post-processing.
    size_t blitAt = 0, postAt = 0;
    // blitAt ends on the last blit, the copy back to the camera.
    for (size_t i = 0; i < recorder.records.size(); ++i) {
        const auto& r = recorder.records[i];
        if (r.kind == Kind::Command && r.command.type == T::Blit) blitAt = i;
        if (r.kind == Kind::PostProcess) postAt = i;
    }
    EXPECT_GT(blitAt, postAt);
}

TEST_F(FogFeaturesTest, AMissingShaderIsLoggedAndTheCameraRendersWithoutFog) {
    int renderer = Pipeline().AddRenderer("Without Shader");
    auto newer = std::make_shared<HorizontalFogRendererFeature>();
    // The name has to be changed before AddFeature, which is where the shader is looked up.
    newer->shaderName = "NoSuchFog";
    auto older = std::make_shared<HorizontalFogFeature>();
    older->shaderName = "NoSuchFog";
    Pipeline().GetRenderer(renderer)->AddFeature(newer);
    Pipeline().GetRenderer(renderer)->AddFeature(older);
    const plat::Log& log = world->GetLog();
    // Both errors are expected before a frame is rendered with this renderer, so they come from
    // adding the features, not from drawing.
    EXPECT_TRUE(log.Contains(plat::LogLevel::Error,
                             "HorizontalFogRendererFeature: Shader not found. Create a shader named NoSuchFog."));
    EXPECT_TRUE(log.Contains(plat::LogLevel::Error, "Horizontal Fog shader not found."));
    // No pass is made without a shader, which is why the frame below records no commands.
    EXPECT_EQ(newer->pass, nullptr);
    EXPECT_EQ(older->pass, nullptr);
    camera->rendererIndex = renderer;
    EXPECT_TRUE(Commands().empty());
    // Reads the frame that the Commands() call above has just rendered.
    EXPECT_FALSE(Of("Main Camera", Kind::DrawRenderer).empty()) << "the scene itself still draws";
}

}  // namespace
