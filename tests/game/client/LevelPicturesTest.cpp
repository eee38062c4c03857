// Every level in the desktop client's window (under Xvfb; without a display
// the test skips): offline, a new session of each level of the build list in
// turn, and one picture from the player's eyes once the round has started.
// Each level must look like itself: no picture is blank, no floor ahead is
// pitch-black, and no two are alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/account/StartupFixture.h"
#include "game/core/CommonVars.h"
#include "game/core/Player.h"
#include "game/interface/UICaller.h"
#include "game/levels/LevelList.h"
#include "platform/desktop/Codecs.h"
#include "platform/render/RenderPipeline.h"
#include "support/ClientWindow.h"
#include "support/GameUi.h"

namespace {

using plat::desktop::RgbaImage;

// The share of pixels whose colour differs by more than a little.
double ChangedShare(const RgbaImage& a, const RgbaImage& b) {
    if (a.width != b.width || a.height != b.height) return 1.0;
    size_t changed = 0;
    for (size_t i = 0; i + 3 < a.pixels.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) > 12) {
                ++changed;
                break;
            }
    return double(changed) / double(a.width * a.height);
}

// The share of pixels far from the picture's average colour: a blank
// picture (one flat colour, or the HUD over black) has few.
double DetailShare(const RgbaImage& image) {
    double mean[3] = {0, 0, 0};
    const size_t n = size_t(image.width) * size_t(image.height);
    for (size_t i = 0; i < n; ++i)
        for (size_t c = 0; c < 3; ++c) mean[c] += image.pixels[i * 4 + c];
    for (double& m : mean) m /= double(n);
    size_t far = 0;
    for (size_t i = 0; i < n; ++i) {
        double d = 0;
        for (size_t c = 0; c < 3; ++c) d += std::abs(image.pixels[i * 4 + c] - mean[c]);
        far += d > 30 ? 1 : 0;
    }
    return double(far) / double(n);
}

// The share of pure-black pixels in the lower half of the picture, where the
// floor ahead of the player is: a dark level is dim there, not cut to black.
double BlackShareBelowHorizon(const RgbaImage& image) {
    const size_t width = size_t(image.width), top = size_t(image.height) / 2, bottom = size_t(image.height);
    size_t black = 0;
    for (size_t y = top; y < bottom; ++y)
        for (size_t x = 0; x < width; ++x) {
            const uint8_t* p = &image.pixels[(y * width + x) * 4];
            black += p[0] <= 2 && p[1] <= 2 && p[2] <= 2 ? 1 : 0;
        }
    return double(black) / double(width * (bottom - top));
}

class LevelPicturesTest : public testing_support::WithDesktopClient<testing_support::StartupTest> {
protected:
    game::Player* Mine() const { return game::CommonVars::Get().ourPlayer.Get(); }

    // A new single-player session of the level from the hub of the scene
    // the player is in, until the round has started and the fade is over.
    void Enter(const std::string& level) {
        auto* hub = world->FindObjectOfType<game::UICaller>(true);
        ASSERT_NE(hub, nullptr);
        const int index = world->SceneIndexOf("Assets/Scenes/Levels/" + level + ".scene");
        ASSERT_GE(index, 0);
        // The wait for the round is not drawn, to keep the software renderer's
        // time for the pictures; the last second before the picture is.
        plat::RenderPipeline& pipeline = world->State<plat::RenderPipeline>();
        plat::RenderBackend* screen = pipeline.Backend();
        pipeline.SetBackend(nullptr);
        hub->LoadANewSession(index);
        const bool started = FramesUntil([&] {
            return world->ActiveScene().name == level && Mine() && Mine()->gameStarted.Get();
        }, 60 * 60);
        if (started) Frames(90);
        pipeline.SetBackend(screen);
        ASSERT_TRUE(started) << "no round of " << level;
        Frames(60);
    }
};

TEST_F(LevelPicturesTest, EveryLevelLooksLikeItselfAndNoneIsBlank) {
    Open();
    ASSERT_TRUE(Press("Menu/Offline"));
    Frames(1);
    ASSERT_TRUE(ui->Click("Interface/YesNoPanel/Window/Yes"));
    ASSERT_TRUE(FramesUntil([&] { return testing_support::MenuOpen(*world); }, 60 * 60)) << "no menu";

    std::map<std::string, RgbaImage> pictures;
    for (const std::string& level : leveltest::BuildListLevels()) {
        SCOPED_TRACE(level);
        if (!leveltest::Present(level)) continue;
        Enter(level);
        if (HasFatalFailure()) return;
        RgbaImage picture = Picture();
        testing_support::Keep(picture, "level-" + leveltest::TestNameOf(level) + ".png");
        EXPECT_GT(DetailShare(picture), 0.15) << level << " looks blank";
        EXPECT_LT(BlackShareBelowHorizon(picture), 0.15) << level << "'s floor is pitch-black";
        for (const auto& [other, seen] : pictures)
            EXPECT_GT(ChangedShare(picture, seen), 0.35) << level << " looks like " << other;
        pictures.emplace(level, std::move(picture));
    }
    EXPECT_GE(pictures.size(), 2u);
}

}  // namespace
