// The planar mirror of the fog-and-mirror test scene: the reflection
// texture's size, the reflection camera's pose, view and oblique projection,
// when a reflection is rendered, and what the surface shows.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "game/rendering/FogMirrorScene.h"
#include "game/rendering/PlanarMirrorURP.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace {

using game::PlanarMirrorURP;
using plat::Matrix4;
using plat::Vector3;
using plat::Vector4;
using renderingtest::Kind;

constexpr const char* kReflectionCamera = "Mirror_PlanarMirrorCamera";

void ExpectNear(Vector3 a, Vector3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// Where a world point lands in clip space, divided: inside when every axis
// lies in [-1, 1].
Vector3 Ndc(const Matrix4& viewProjection, Vector3 p) {
    Vector4 c = viewProjection * Vector4{p.x, p.y, p.z, 1};
    return {c.x / c.w, c.y / c.w, c.z / c.w};
}

TEST(PlanarMirrorMathTest, TextureSizesRoundHalvesToEvenAndNeverReachZero) {
    const std::tuple<int, int, float, int, int> cases[] = {
        {1920, 1080, 0.5f, 960, 540},
        {1001, 1003, 0.5f, 500, 502},  // 500.5 and 501.5 go to the even side
        {5, 5, 0.1f, 1, 1},            // 0.5 rounds to 0, then the minimum
        {0, 7, 1.0f, 1, 7},
    };
    for (auto [w, h, scale, ew, eh] : cases) {
        auto [gw, gh] = PlanarMirrorURP::ReflectionTextureSize(w, h, scale);
        EXPECT_EQ(gw, ew) << w << " x " << scale;
        EXPECT_EQ(gh, eh) << h << " x " << scale;
    }
}

TEST(PlanarMirrorMathTest, TheReflectionMatrixMirrorsPointsInThePlane) {
    const Vector3 tilted = Vector3{1, 1, 0}.Normalized();
    const std::tuple<Vector3, float, Vector3, Vector3> cases[] = {
        // the plane z = 4, facing -z
        {{0, 0, -1}, 4, {1, 2, -5}, {1, 2, 13}},
        {{0, 0, -1}, 4, {3, -1, 4}, {3, -1, 4}},  // on the plane it stays
        // the plane x + y = 0
        {tilted, 0, {1, 0, 0}, {0, -1, 0}},
        // the floor y = 1, facing up
        {{0, 1, 0}, -1, {2, 3, 5}, {2, -1, 5}},
    };
    for (auto [n, d, p, mirrored] : cases) {
        Matrix4 r = PlanarMirrorURP::CalculateReflectionMatrix(n, d);
        ExpectNear(r.MultiplyPoint(p), mirrored, "reflected point");
        ExpectNear((r * r).MultiplyPoint(p), p, "twice is the identity");
        EXPECT_NEAR(r.Determinant(), -1, 1e-5f);
    }
}

TEST(PlanarMirrorMathTest, TheObliqueProjectionClipsWhatLiesBehindTheMirror) {
    // A reflection camera at the origin looking down -z (GL camera space)
    // through the mirror plane z = -5, whose normal points away from it, into
    // the mirrored room. What lies between it and the plane is what stands
    // behind the real mirror.
    Matrix4 view;  // world = camera space
    Matrix4 projection = Matrix4::Perspective(60, 16.0f / 9, 0.3f, 100);
    Vector4 clip = PlanarMirrorURP::CameraSpacePlane(view, {0, 0, -5}, {0, 0, -1}, 0.02f);
    EXPECT_NEAR(clip.z, -1, 1e-6f);
    EXPECT_NEAR(clip.w, -5.02f, 1e-5f);
    Matrix4 oblique = PlanarMirrorURP::CalculateObliqueMatrix(projection, clip);
    auto inside = [&](Vector3 p) {
        Vector3 n = Ndc(oblique, p);
        return std::fabs(n.x) <= 1 && std::fabs(n.y) <= 1 && n.z >= -1 && n.z <= 1;
    };
    EXPECT_TRUE(inside({0, 0, -8})) << "the mirrored room";
    EXPECT_TRUE(inside({0.5f, -0.5f, -5.1f})) << "just beyond the plane";
    EXPECT_FALSE(inside({0, 0, -4.9f})) << "just before the plane";
    EXPECT_FALSE(inside({0, 0, -1})) << "close to the camera";
    EXPECT_NEAR(Ndc(oblique, {0, 0, -5.02f}).z, -1, 1e-3f) << "the plane is the new near plane";
    // x, y and w rows stay the camera's own: the picture does not move.
    for (int row : {0, 1, 3})
        for (int col = 0; col < 4; ++col) EXPECT_EQ(oblique.At(row, col), projection.At(row, col)) << row << col;
}

class PlanarMirrorTest : public renderingtest::FogMirrorScene {
protected:
    PlanarMirrorURP* Mirror() { return Find("Mirror")->GetComponent<PlanarMirrorURP>(); }
    plat::Renderer* Surface() { return Find("Mirror")->GetComponent<plat::Renderer>(); }
    std::shared_ptr<const plat::Texture> Shown() {
        return Surface()->PropertyBlock().GetTexture(plat::PropertyToId("_MirrorTex"));
    }
    std::shared_ptr<const plat::Texture> Black() { return world->State<plat::RenderAssets>().BlackTexture(); }
    int Reflections() const { return static_cast<int>(Of(kReflectionCamera, Kind::BeginCamera).size()); }
};

TEST_F(PlanarMirrorTest, ShowsBlackUntilTheFirstReflectionThenItsOwnTexture) {
    ASSERT_NE(Mirror()->ReflectionCamera(), nullptr);
    EXPECT_FALSE(Mirror()->ReflectionCamera()->Enabled());
    EXPECT_EQ(Shown(), Black());

    Frame();
    // The reflection renders into its texture before the main camera draws.
    EXPECT_EQ(CamerasDrawn(), (std::vector<std::string>{kReflectionCamera, "Main Camera"}));
    auto begin = Of(kReflectionCamera, Kind::BeginCamera);
    ASSERT_EQ(begin.size(), 1u);
    EXPECT_EQ(begin[0]->target, "Mirror_PlanarMirrorRT");
    EXPECT_TRUE(begin[0]->invertCulling) << "the mirrored view turns faces around";
    EXPECT_FALSE(Of("Main Camera", Kind::BeginCamera)[0]->invertCulling);
    EXPECT_FALSE(Pipeline().invertCulling);
    // No post-processing in the reflection by default.
    EXPECT_TRUE(Of(kReflectionCamera, Kind::PostProcess).empty());
    EXPECT_FALSE(Of("Main Camera", Kind::PostProcess).empty());

    const auto rt = Mirror()->ReflectionTexture();
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(Shown(), rt);
    EXPECT_EQ(rt->width, 960);
    EXPECT_EQ(rt->height, 540);
    EXPECT_TRUE(rt->IsCreated());
    EXPECT_TRUE(rt->IsSrgb());
    EXPECT_EQ(rt->Descriptor().depthBits, 16);
    EXPECT_EQ(rt->filter, plat::FilterMode::Bilinear);
    EXPECT_EQ(rt->wrap, plat::TextureWrapMode::Clamp);
    // The main camera draws the surface with that texture.
    bool drawnWithIt = false;
    for (auto* r : Of("Main Camera", Kind::DrawRenderer))
        if (r->object == "Mirror") drawnWithIt = r->command.properties.GetTexture("_MirrorTex") == rt;
    EXPECT_TRUE(drawnWithIt);

    // Same screen, same texture; another size, a new one.
    Frame();
    EXPECT_EQ(Mirror()->ReflectionTexture(), rt);
    world->App().screenWidth = 1001;
    world->App().screenHeight = 1003;
    Frame();
    EXPECT_NE(Mirror()->ReflectionTexture(), rt);
    EXPECT_EQ(Mirror()->ReflectionTexture()->width, 500);
    EXPECT_EQ(Mirror()->ReflectionTexture()->height, 502);
}

TEST_F(PlanarMirrorTest, TheReflectionCameraSeesTheRoomMirroredAndNothingBehindTheGlass) {
    // Capture the reflection camera's matrices while it renders.
    Matrix4 view, projection, culling;
    bool seen = false;
    auto sub = Pipeline().beginCameraRendering.Subscribe([&](plat::ScriptableRenderContext&, plat::Camera& cam) {
        if (cam.gameObject->Name() != kReflectionCamera) return;
        seen = true;
        view = cam.WorldToCameraMatrix();
        projection = cam.ProjectionMatrix();
        culling = cam.CullingMatrix();
    });
    Frame();
    ASSERT_TRUE(seen);
    plat::Camera* reflection = Mirror()->ReflectionCamera();

    // The mirror is the plane z = 4; the camera at (0, 1.6, -4) looking +z
    // stands mirrored at z = 12 looking back.
    ExpectNear(reflection->GetTransform().Position(), {0, 1.6f, 12}, "reflected position");
    ExpectNear(reflection->GetTransform().Forward(), {0, 0, -1}, "reflected forward");
    ExpectNear(reflection->GetTransform().Up(), {0, 1, 0}, "up stays up");

    // Through the mirror, the red box behind the camera is where its mirror
    // image would be for the main camera.
    const Vector3 red{5.5f, 1, -5}, redImage{5.5f, 1, 13};
    ExpectNear(view.MultiplyPoint(red), camera->WorldToCameraMatrix().MultiplyPoint(redImage), "same picture place");
    // The mirrored view flips the handedness of the camera's own.
    EXPECT_NEAR(view.Determinant(), -camera->WorldToCameraMatrix().Determinant(), 1e-4f);
    EXPECT_TRUE(culling == projection * view);

    // What stands in front of the glass is drawn, what stands behind it is cut away.
    Vector3 box = Ndc(projection * view, red);
    EXPECT_TRUE(std::fabs(box.x) <= 1 && std::fabs(box.y) <= 1 && box.z >= -1 && box.z <= 1);
    Vector3 behind = Ndc(projection * view, {2.5f, 1.6f, 5});
    EXPECT_LT(behind.z, -1) << "behind the mirror lies before the near plane";
    auto drawn = Of(kReflectionCamera, Kind::DrawRenderer);
    for (auto* r : drawn) EXPECT_NE(r->object, "Pillar 2") << "the pillars stand behind the mirror's plane";
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](auto* r) { return r->object == "Red Box"; }));

    // Afterwards the reflection camera has its own matrices again.
    const plat::Transform& t = reflection->GetTransform();
    Matrix4 own = Matrix4::Scale({1, 1, -1}) * Matrix4::TRS(t.Position(), t.Rotation(), Vector3::One()).Inverse();
    EXPECT_TRUE(reflection->WorldToCameraMatrix() == own);
    EXPECT_TRUE(reflection->ProjectionMatrix() == reflection->NonOverriddenProjectionMatrix());
}

TEST_F(PlanarMirrorTest, OnlyTheSourceCameraRendersAReflectionAndOnlyWhileTheMirrorIsInView) {
    // A second game camera that is not the main one: no reflection for it.
    auto* other = world->CreateGameObject("Other Camera");
    other->transform.SetPosition({0, 1.6f, -4});
    other->AddComponent<plat::Camera>()->depth = 1;
    Frame();
    EXPECT_EQ(CamerasDrawn(), (std::vector<std::string>{kReflectionCamera, "Main Camera", "Other Camera"}));

    // The main camera turned away from the mirror: nothing renders.
    camera->GetTransform().SetRotation(plat::Quaternion::Euler(0, 180, 0));
    Frame();
    EXPECT_EQ(Reflections(), 0);

    // A source camera set on the mirror: it alone gets the reflection.
    Mirror()->sourceCamera = other->GetComponent<plat::Camera>();
    Frame();
    EXPECT_EQ(CamerasDrawn(), (std::vector<std::string>{"Main Camera", kReflectionCamera, "Other Camera"}));

    // Without any main camera, the game camera about to draw is the source.
    Mirror()->sourceCamera = nullptr;
    camera->gameObject->SetTag("Untagged");
    Frame();
    EXPECT_EQ(Reflections(), 1);
}

TEST_F(PlanarMirrorTest, AZeroNormalRendersNothingAndKeepsTheLastTexture) {
    Frame();
    auto rt = Mirror()->ReflectionTexture();
    ASSERT_NE(rt, nullptr);
    Mirror()->customNormalLocal = {0, 0, 0};
    Frame();
    EXPECT_EQ(Reflections(), 0);
    EXPECT_EQ(Mirror()->ReflectionTexture(), rt);
    EXPECT_EQ(Shown(), rt);
    EXPECT_FALSE(Pipeline().invertCulling);
}

TEST_F(PlanarMirrorTest, WithoutTheSkyTheReflectionClearsToOpaqueBlack) {
    Frame();
    EXPECT_EQ(Of(kReflectionCamera, Kind::Skybox).size(), 1u);
    Mirror()->reflectSkybox = false;
    Frame();
    EXPECT_TRUE(Of(kReflectionCamera, Kind::Skybox).empty());
    plat::Camera* reflection = Mirror()->ReflectionCamera();
    EXPECT_EQ(reflection->clearFlags, plat::CameraClearFlags::SolidColor);
    EXPECT_TRUE(reflection->backgroundColor == (plat::Color{0, 0, 0, 1}));
    EXPECT_EQ(reflection->cullingMask.value, 0xffffffffu);
    EXPECT_FALSE(reflection->useOcclusionCulling);
}

TEST_F(PlanarMirrorTest, TheReflectionUsesTheSourceCamerasRendererUnlessOneIsForced) {
    int second = Pipeline().AddRenderer("Second Renderer");
    struct Case {
        int sourceIndex, forced, expected;
    };
    for (Case c : {Case{second, -1, second}, Case{-1, -1, 0}, Case{7, -1, 0}, Case{second, 0, 0}}) {
        camera->rendererIndex = c.sourceIndex;
        Mirror()->rendererIndexOverride = c.forced;
        Frame();
        EXPECT_EQ(Mirror()->ReflectionCamera()->rendererIndex, c.expected) << c.sourceIndex << " forced " << c.forced;
    }
    // The volumes reach the reflection as they reach its source.
    camera->volumeLayerMask = plat::LayerMask::Of({3});
    camera->volumeTrigger = &Find("Red Box")->transform;
    Frame();
    EXPECT_EQ(Mirror()->ReflectionCamera()->volumeLayerMask.value, camera->volumeLayerMask.value);
    EXPECT_EQ(Mirror()->ReflectionCamera()->volumeTrigger.Get(), &Find("Red Box")->transform);
}

TEST_F(PlanarMirrorTest, DisablingShowsBlackAndLetsGoOfTheCameraAndTexture) {
    Frame();
    auto rt = Mirror()->ReflectionTexture();
    ASSERT_NE(rt, nullptr);
    Mirror()->SetEnabled(false);
    EXPECT_EQ(Shown(), Black()) << "not the released texture";
    EXPECT_FALSE(rt->IsCreated());
    EXPECT_EQ(Mirror()->ReflectionCamera(), nullptr);
    Frame();
    EXPECT_EQ(world->Find(kReflectionCamera), nullptr);
    EXPECT_EQ(Reflections(), 0);

    Mirror()->SetEnabled(true);
    EXPECT_EQ(Shown(), Black());
    Frame();
    EXPECT_EQ(Reflections(), 1);
    EXPECT_EQ(Shown(), Mirror()->ReflectionTexture());
}

TEST_F(PlanarMirrorTest, AFailedRenderStillRestoresTheCullingAndTheMatrices) {
    // Without a backend the single-camera render fails.
    Pipeline().SetBackend(nullptr);
    plat::ScriptableRenderContext context(Pipeline(), nullptr);
    Pipeline().beginCameraRendering.Invoke(context, *camera);
    EXPECT_FALSE(Pipeline().invertCulling);
    plat::Camera* reflection = Mirror()->ReflectionCamera();
    EXPECT_TRUE(reflection->ProjectionMatrix() == reflection->NonOverriddenProjectionMatrix());
    // Not left in the middle of a reflection: the next frame renders one.
    Pipeline().SetBackend(&recorder);
    Frame();
    EXPECT_EQ(Reflections(), 1);
}

}  // namespace
