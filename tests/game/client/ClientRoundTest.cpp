// The game in the desktop client's window (CI runs it under Xvfb with Mesa's
// software renderer; without a display every test here skips): the offline
// choice, single player, a round of "Level 0", and what the player sees while
// keys and the mouse go in through SDL's own event queue.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>

#include "game/account/StartupFixture.h"
#include "game/core/CommonVars.h"
#include "game/core/Player.h"
#include "platform/desktop/Codecs.h"
#include "platform/net/NetworkRunner.h"
#include "support/ClientWindow.h"

namespace {

using plat::desktop::RgbaImage;

// Pixels whose colour differs by more than a little in any channel.
int ChangedPixels(const RgbaImage& a, const RgbaImage& b) {
    if (a.width != b.width || a.height != b.height) return a.width * a.height;
    int changed = 0;
    for (size_t i = 0; i + 3 < a.pixels.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) > 8) {
                ++changed;
                break;
            }
    return changed;
}

using testing_support::Keep;

class ClientRoundTest : public testing_support::WithDesktopClient<testing_support::StartupTest> {
protected:
    static void Key(SDL_Scancode key, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = key;
        e.key.keysym.sym = SDL_GetKeyFromScancode(key);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    static void MouseMove(int dx, int dy) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = 240;
        e.motion.y = 135;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    game::Player* Mine() const { return game::CommonVars::Get().ourPlayer.Get(); }

    // The offline choice, the menu, single player, and the round of Level 0
    // started with the controls on.
    void PlayLevel0Offline() {
        Open();
        ASSERT_TRUE(Press("Menu/Offline"));
        Frames(1);
        ASSERT_TRUE(ui->Click("Interface/YesNoPanel/Window/Yes"));
        ASSERT_TRUE(FramesUntil([&] { return testing_support::StartMenuShown(*world); }, 60 * 60)) << "no menu";
        ASSERT_TRUE(ui->Click("MainMenu/SinglePlayer"));
        ASSERT_TRUE(FramesUntil([&] { return Mine() && Mine()->gameStarted.Get(); }, 60 * 60)) << "no round";
        ASSERT_EQ(world->ActiveScene().name, "Level 0");
        // The level's fade from black is over.
        Frames(120);
    }
};

TEST_F(ClientRoundTest, WalkingAndLookingChangeThePictureInARoundOfLevel0) {
    PlayLevel0Offline();
    if (HasFatalFailure()) return;
    RgbaImage before = Picture();
    Frames(30);
    RgbaImage idle = Picture();
    Keep(before, "round-before.png");

    // W held for half a second: the view walks forward.
    Key(SDL_SCANCODE_W, true);
    Frames(30);
    Key(SDL_SCANCODE_W, false);
    Frames(20);
    RgbaImage walked = Picture();
    Keep(walked, "round-walked.png");

    // The mouse moved sideways: the view turns.
    for (int i = 0; i < 10; ++i) {
        MouseMove(12, 0);
        Frames(1);
    }
    Frames(10);
    RgbaImage turned = Picture();
    Keep(turned, "round-turned.png");

    const int all = before.width * before.height;
    EXPECT_LT(ChangedPixels(before, idle), all / 50) << "standing still keeps the picture";
    EXPECT_GT(ChangedPixels(idle, walked), all / 10) << "walking forward moves the view";
    EXPECT_GT(ChangedPixels(walked, turned), all / 10) << "the mouse turns the view";
}

}  // namespace
