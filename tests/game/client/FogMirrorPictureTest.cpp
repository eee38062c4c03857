// The fog and the mirror as the player sees them, in the desktop window (CI
// runs it under Xvfb with Mesa; without a display every test here skips):
// the content's fog-and-mirror test scene with the shipped pipeline asset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "game/GameTypes.h"
#include "game/rendering/HorizontalFogFeature.h"
#include "game/rendering/PlanarMirrorURP.h"
#include "platform/core/SceneManager.h"
#include "platform/core/World.h"
#include "platform/desktop/Codecs.h"
#include "platform/desktop/DesktopClient.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/Volume.h"
#include "support/ClientWindow.h"

namespace {

using plat::desktop::RgbaImage;

struct Rgb {
    float r, g, b;
};

Rgb At(const RgbaImage& image, plat::Vector3 screen) {
    int x = std::clamp(static_cast<int>(screen.x), 0, image.width - 1);
    int y = std::clamp(image.height - 1 - static_cast<int>(screen.y), 0, image.height - 1);
    const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4];
    return {float(p[0]), float(p[1]), float(p[2])};
}

float Distance(Rgb a, Rgb b) { return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b)); }

// How far a pixel moved from its clear colour towards the fog's: 0 clear, 1 fog.
float Fogged(Rgb clear, Rgb fogged, Rgb fog) { return 1 - Distance(fogged, fog) / std::max(1.0f, Distance(clear, fog)); }

using testing_support::Keep;

class FogMirrorPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::WorldOptions o;
        o.contentDir = CONTENT_DIR;
        o.types = &game::GameTypes();
        world = std::make_unique<plat::World>(o);
        world->MakeCurrent();
        std::string error;
        client = testing_support::OpenSmallClient(*world, error);
        if (!client) GTEST_SKIP() << "no display: " << error;
        ASSERT_TRUE(world->Scenes().LoadSceneFileNow("Scenes/Tests/Fog And Mirror.scene"));
        camera = plat::Camera::Main(*world);
        ASSERT_NE(camera, nullptr);
    }
    void TearDown() override {
        client.reset();
        world.reset();
    }
    plat::GameObject* Find(const std::string& name) { return world->Find(name); }
    void SetFog(bool on) {
        for (const char* name : {"Global Fog", "Dense Fog"}) Find(name)->GetComponent<plat::Volume>()->SetEnabled(on);
    }
    RgbaImage Picture() {
        for (int i = 0; i < 2; ++i) client->Frame(1.0 / 60.0);
        client->Frame(1.0 / 60.0, true);
        return client->Captured();
    }
    plat::Vector3 Screen(plat::Vector3 world) const { return camera->WorldToScreenPoint(world); }

    std::unique_ptr<plat::World> world;
    std::unique_ptr<plat::desktop::DesktopClient> client;
    plat::Camera* camera = nullptr;
};

TEST_F(FogMirrorPictureTest, FogThickensWithDistanceAndTowardsTheGround) {
    SetFog(false);
    RgbaImage clear = Picture();
    SetFog(true);
    RgbaImage fogged = Picture();
    Keep(clear, "fog-off.png");
    Keep(fogged, "fog-on.png");
    const Rgb fog{0.6f * 255, 0.7f * 255, 0.8f * 255};  // near enough in sRGB for a direction

    // The front faces of the nearest and the third pillar, low and high.
    auto fogAt = [&](plat::Vector3 p) { return Fogged(At(clear, Screen(p)), At(fogged, Screen(p)), fog); };
    float nearLow = fogAt({-3, 0.6f, 3.49f}), farLow = fogAt({-3, 0.6f, 23.49f}), farHigh = fogAt({-3, 6.5f, 23.49f});
    EXPECT_LT(nearLow, 0.15f) << "a pillar close by stays almost clear";
    EXPECT_GT(farLow, nearLow + 0.2f) << "further away the fog is thicker";
    EXPECT_GT(farLow, farHigh + 0.1f) << "and thicker near the ground than high up";
}

// The older feature on a renderer of its own: plain distance fog from its settings.
TEST_F(FogMirrorPictureTest, TheOlderFeatureFogsByDistanceFromItsSettings) {
    SetFog(false);
    RgbaImage clear = Picture();
    auto& pipeline = world->State<plat::RenderPipeline>();
    int older = pipeline.AddRenderer("Older Fog Renderer");
    auto feature = std::make_shared<game::HorizontalFogFeature>();
    feature->settings.fogStart = 3;
    feature->settings.fogEnd = 30;
    pipeline.GetRenderer(older)->AddFeature(feature);
    camera->rendererIndex = older;
    RgbaImage fogged = Picture();
    Keep(fogged, "older-fog.png");
    const Rgb fog{0.6f * 255, 0.7f * 255, 0.8f * 255};
    auto fogAt = [&](plat::Vector3 p) { return Fogged(At(clear, Screen(p)), At(fogged, Screen(p)), fog); };
    float nearHigh = fogAt({-3, 6.5f, 3.49f}), farHigh = fogAt({-3, 6.5f, 23.49f});
    // About 9 m and 28 m away: a quarter and nearly all of the way to the fog.
    EXPECT_LT(nearHigh, 0.35f);
    EXPECT_GT(farHigh, nearHigh + 0.4f) << "no height layer: high up the distance alone fogs it";
}

TEST_F(FogMirrorPictureTest, TheMirrorShowsTheBoxesBehindTheCameraTheRightWayRound) {
    SetFog(false);
    RgbaImage picture = Picture();
    Keep(picture, "mirror.png");
    // Mirrored in the plane z = 4, the boxes at z = -5 appear at z = 13; the
    // blue box stands higher and further left than the red one.
    plat::Vector3 red = Screen({5.5f, 1.0f, 13}), blue = Screen({3.3f, 2.6f, 13});
    ASSERT_LT(blue.x, red.x);
    ASSERT_GT(blue.y, red.y);
    Rgb r = At(picture, red), b = At(picture, blue);
    EXPECT_GT(r.r, 100);
    EXPECT_GT(r.r, 2 * r.g);
    EXPECT_GT(r.r, 2 * r.b);
    EXPECT_GT(b.b, 100);
    EXPECT_GT(b.b, 2 * b.r);
    // Just beside the blue box the mirror shows the hall, not the box.
    Rgb beside = At(picture, Screen({3.3f, 1.6f, 13}));
    EXPECT_LT(beside.b, beside.r + 60);

    // A disabled mirror shows black, not the last reflection.
    Find("Mirror")->GetComponent<game::PlanarMirrorURP>()->SetEnabled(false);
    RgbaImage off = Picture();
    Keep(off, "mirror-off.png");
    Rgb dark = At(off, red);
    EXPECT_LT(dark.r + dark.g + dark.b, 30);
}

}  // namespace
