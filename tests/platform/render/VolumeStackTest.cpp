/*
 * Checks how volumes blend into the values a camera uses. The tests place volumes in a world,
 * evaluate a stack for a position and layer mask or for a camera, and read the result. Volumes
 * apply from low to high priority, each pulling the current value towards its own by its weight.
 * Local volumes also scale that pull by distance. A component type defined here shows that
 * blending works for game types as well as for the built-in colour adjustments.
 */
#include "RenderTestWorld.h"

#include "platform/render/VolumeStack.h"

using namespace plat;

namespace {

// A game-defined component with clamped, plain and switch parameters.
struct FogVolume : VolumeComponentOf<FogVolume> {
    // The numbers are the starting value, the minimum and the maximum.
    ClampedFloatParameter intensity{0, 0, 1};
    ClampedFloatParameter distancePower{1, 0.1f, 8};
    ColorParameter fogColor{Color{0.6f, 0.7f, 0.8f, 1}, true};
    BoolParameter affectSceneView{false};
    // Hands out the addresses of this object's own fields, so the list is good for as long as the
    // object lives.
    std::vector<VolumeParameterBase*> Parameters() override {
        return {&intensity, &distancePower, &fogColor, &affectSceneView};
    }
};

class VolumeStackTest : public rendertest::RenderTest {
protected:
    Volume* MakeVolume(const std::string& name, float priority, float exposure, float weight = 1) {
        auto* v = world->CreateGameObject(name)->AddComponent<Volume>();
        v->priority = priority;
        v->weight = weight;
        v->colorAdjustments.active = true;
        v->colorAdjustments.postExposure = exposure;
        return v;
    }
    // By default measures from the origin and accepts all 32 layers.
    VolumeStack Evaluate(Vector3 at = {}, uint32_t mask = ~0u) {
        VolumeStack stack;
        stack.Evaluate(world->FindObjectsOfType<Volume>(), at, mask);
        return stack;
    }
};

TEST_F(VolumeStackTest, VolumesBlendInPriorityOrder) {
    // Made before Low, so creation order would give the other result.
    MakeVolume("High", 5, 2);
    MakeVolume("Low", 1, -4);
    EXPECT_FLOAT_EQ(Evaluate().colorAdjustments.postExposure, 2);  // the higher priority goes last

    // Applied last at half weight: from 2 halfway to 0 is 1.
    auto* half = MakeVolume("Half", 10, 0, 0.5f);
    EXPECT_FLOAT_EQ(Evaluate().colorAdjustments.postExposure, 1);
    // The other volumes leave the filter white, so half weight towards black gives 0.5.
    half->colorAdjustments.colorFilter = Color::Black();
    EXPECT_FLOAT_EQ(Evaluate().colorAdjustments.colorFilter.r, 0.5f);

    half->SetEnabled(false);
    EXPECT_FLOAT_EQ(Evaluate().colorAdjustments.postExposure, 2);
    // Switching off the object works like disabling the component. Low is left alone, at -4.
    world->Find("High")->SetActive(false);
    EXPECT_FLOAT_EQ(Evaluate().colorAdjustments.postExposure, -4);
}

TEST_F(VolumeStackTest, NothingActiveLeavesTheDefaults) {
    auto* v = MakeVolume("Off", 0, 3);
    v->colorAdjustments.active = false;
    VolumeStack stack = Evaluate();
    EXPECT_FALSE(stack.colorAdjustments.active);
    EXPECT_FLOAT_EQ(stack.colorAdjustments.postExposure, 0);
    // No volume carries this type, so the stack has no entry and returns null, not a default
    // object.
    EXPECT_EQ(stack.Get<FogVolume>(), nullptr);
}

TEST_F(VolumeStackTest, LocalVolumesFadeOverTheirBlendDistance) {
    auto* v = MakeVolume("Room", 0, 4);
    v->isGlobal = false;
    v->blendDistance = 2;
    v->GetTransform().SetLocalScale({2, 2, 2});  // bounds from -1 to 1
    struct Case {
        float x;
        float exposure;
    } cases[] = {{0, 4}, {1, 4}, {2, 2}, {2.5f, 1}, {3, 0}, {10, 0}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(Evaluate({c.x, 0, 0}).colorAdjustments.postExposure, c.exposure, 1e-5f);
    }
    // With no blend distance the edge is hard: full effect inside, none outside.
    v->blendDistance = 0;
    EXPECT_FLOAT_EQ(Evaluate({0.5f, 0, 0}).colorAdjustments.postExposure, 4);
    EXPECT_FLOAT_EQ(Evaluate({1.5f, 0, 0}).colorAdjustments.postExposure, 0);
    // Collider bounds can replace the transform's box.
    VolumeStack stack;
    // The second vector is the half size, so x = 4 is inside this box, though well outside the
    // transform's own, which ends at 1.
    stack.localBounds = [](const Volume&) { return Bounds{{0, 0, 0}, {5, 5, 5}}; };
    stack.Evaluate(world->FindObjectsOfType<Volume>(), {4, 0, 0}, ~0u);
    EXPECT_FLOAT_EQ(stack.colorAdjustments.postExposure, 4);
}

TEST_F(VolumeStackTest, CameraLayerMaskAndTriggerChooseTheVolumes) {
    auto* fx = MakeVolume("HeavyImageFX", 0, -2);
    fx->gameObject->SetLayer(5);
    auto* cam = MakeCamera("Camera", {0, 0, 0});
    VolumeStack stack;
    stack.Evaluate(*world, *cam);
    EXPECT_FLOAT_EQ(stack.colorAdjustments.postExposure, -2);
    cam->volumeLayerMask = LayerMask::Of({0});
    // The same stack is used again. It returns to 0, so values from the last evaluation do not
    // linger.
    stack.Evaluate(*world, *cam);
    EXPECT_FLOAT_EQ(stack.colorAdjustments.postExposure, 0);

    cam->volumeLayerMask = LayerMask::Of({5});
    // From here the position matters: the volume is a small box around the origin, where the
    // camera stands.
    fx->isGlobal = false;
    auto* trigger = world->CreateGameObject("Trigger");
    trigger->transform.SetPosition({100, 0, 0});
    cam->volumeTrigger = &trigger->transform;
    stack.Evaluate(*world, *cam);
    EXPECT_FLOAT_EQ(stack.colorAdjustments.postExposure, 0);  // measured from the trigger, far away
    // Without a trigger the camera's own position counts again, and that is inside the box.
    cam->volumeTrigger = nullptr;
    stack.Evaluate(*world, *cam);
    EXPECT_FLOAT_EQ(stack.colorAdjustments.postExposure, -2);
}

TEST_F(VolumeStackTest, GameComponentsBlendOnlyOverriddenParameters) {
    auto* low = MakeVolume("Low", 0, 0);
    auto fogLow = std::make_shared<FogVolume>();
    fogLow->intensity.Override(0.8f);
    fogLow->affectSceneView.Override(true);
    low->components.push_back(fogLow);
    // Comes after Low and at half weight, so its values are mixed into Low's instead of replacing
    // them.
    auto* high = MakeVolume("High", 1, 0, 0.5f);
    auto fogHigh = std::make_shared<FogVolume>();
    fogHigh->intensity.Override(0.2f);
    fogHigh->fogColor.Override(Color::Black());
    fogHigh->affectSceneView.Override(false);
    high->components.push_back(fogHigh);

    VolumeStack stack = Evaluate();
    const FogVolume* fog = stack.Get<FogVolume>();
    ASSERT_NE(fog, nullptr);
    EXPECT_FLOAT_EQ(fog->intensity.Value(), 0.5f);       // 0.8 halfway to 0.2
    // Low never overrides the colour, so the blend starts from the component's default.
    EXPECT_FLOAT_EQ(fog->fogColor.Value().b, 0.4f);      // (0.6, 0.7, 0.8) halfway to black
    EXPECT_FALSE(fog->affectSceneView.Value());          // switches at any weight above zero
    EXPECT_FLOAT_EQ(fog->distancePower.Value(), 1);      // never overridden
    // A volume returns its own component here, not the blended one from the stack.
    EXPECT_EQ(high->Get<FogVolume>(), fogHigh.get());

    // Clamped parameters clamp when written, before any blending.
    fogLow->distancePower.Override(0.05f);
    EXPECT_FLOAT_EQ(fogLow->distancePower.Value(), 0.1f);
    // High does not override this parameter, so Low's clamped value comes through its blend
    // unchanged.
    EXPECT_FLOAT_EQ(Evaluate().Get<FogVolume>()->distancePower.Value(), 0.1f);
}

}  // namespace
