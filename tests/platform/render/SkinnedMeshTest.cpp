// Skinned rigs: the body follows its bones, is drawn with its skin, and
// keeps blend-shape weights in range.
#include "RenderTestWorld.h"

#include "platform/render/RenderPipeline.h"
#include "platform/render/SkinnedMeshRenderer.h"

using namespace plat;

namespace {

// Builds Rig > Hips > Arm, with Body beside Hips under Rig. Body has one box per bone and a single
// material.
class SkinnedMeshTest : public rendertest::RenderTest {
protected:
    SkinnedMeshTest() {
        rig = world->CreateGameObject("Rig");
        hips = world->CreateGameObject("Hips", &rig->transform);
        arm = world->CreateGameObject("Arm", &hips->transform);
        arm->transform.SetLocalPosition({0.5f, 1, 0});
        body = world->CreateGameObject("Body", &rig->transform)->AddComponent<SkinnedMeshRenderer>();
        body->bones = {&hips->transform, &arm->transform};
        body->rootBone.Reset(&hips->transform);
        // The first number picks the entry in bones: 0 is the hips, 1 the arm. The arm's box is
        // 0.2 wide and sits 0.1 along x from its bone.
        body->parts = {{0, PrimitiveType::Box, {0.4f, 0.4f, 0.4f}, {}, {}},
                       {1, PrimitiveType::Box, {0.2f, 0.2f, 0.2f}, {0.1f, 0, 0}, {}}};
        body->blendShapes = {"eyeBlinkLeft", "eyeBlinkRight"};
        body->SetSharedMaterials({Lit("Suit")});
    }
    GameObject* rig = nullptr;
    GameObject* hips = nullptr;
    GameObject* arm = nullptr;
    SkinnedMeshRenderer* body = nullptr;
};

TEST_F(SkinnedMeshTest, EachPartFollowsItsBone) {
    const Bounds rest = body->WorldBounds();
    EXPECT_NEAR(rest.Max().x, 0.7f, 1e-4f);  // the arm's box: 0.5 + 0.1 + 0.1
    arm->transform.SetLocalPosition({2, 1, 0});
    // Again bone, offset and half width: 2 + 0.1 + 0.1.
    EXPECT_NEAR(body->WorldBounds().Max().x, 2.2f, 1e-4f);
    // The skin matrix takes the arm's vertices to where the bone is now.
    const auto& skin = body->SkinMatrices();
    ASSERT_EQ(skin.size(), 2u);
    // The point is the centre of the arm's box in the starting pose, 0.5 + 0.1. The bone has moved
    // by 1.5 since, so x becomes 2.1.
    const Vector3 p = skin[1].MultiplyPoint3x4({0.6f, 1, 0});
    EXPECT_NEAR(p.x, 2.1f, 1e-4f);
    // Moving the whole rig moves the body with it.
    rig->transform.SetPosition({0, 0, 5});
    EXPECT_NEAR(body->WorldBounds().center.z, 5, 1e-4f);
}

TEST_F(SkinnedMeshTest, TheBodyIsDrawnWithItsSkin) {
    struct Skins : RenderRecorder {
        int skinned = 0;
        void DrawRenderers(const RenderingData& d, std::span<const DrawRequest> draws, bool t) override {
            // Counts a draw when it carries a skin with one matrix per bone, two here, then passes
            // it on to the recorder.
            for (auto& r : draws) skinned += r.skin && r.skin->size() == 2 ? 1 : 0;
            RenderRecorder::DrawRenderers(d, draws, t);
        }
    } skins;
    world->State<RenderPipeline>().SetBackend(&skins);
    MakeCamera("Camera", {0, 1, -4});
    world->Step();
    // The backend is a local object, so it is detached before it goes out of scope.
    world->State<RenderPipeline>().SetBackend(nullptr);
    // Two parts but one material: the body is a single draw.
    EXPECT_EQ(skins.skinned, 1);
}

TEST_F(SkinnedMeshTest, BlendShapeWeightsAreClampedAndNamed) {
    ASSERT_EQ(body->BlendShapeCount(), 2);
    EXPECT_EQ(body->BlendShapeName(1), "eyeBlinkRight");
    EXPECT_EQ(body->BlendShapeName(2), "");
    // Weights run from 0 to 100, so 150 is stored as 100 and -3 as 0.
    body->SetBlendShapeWeight(0, 150);
    body->SetBlendShapeWeight(1, -3);
    body->SetBlendShapeWeight(5, 50);  // no such shape: nothing
    EXPECT_FLOAT_EQ(body->GetBlendShapeWeight(0), 100);
    EXPECT_FLOAT_EQ(body->GetBlendShapeWeight(1), 0);
    // Reading past the last shape gives 0, just as its name reads as empty.
    EXPECT_FLOAT_EQ(body->GetBlendShapeWeight(5), 0);
}

}  // namespace
