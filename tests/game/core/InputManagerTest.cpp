/*
 * Drives an InputManager with queued keys, stored preferences and on-screen button calls, and
 * checks the flags and bit masks that come out. Each test gets a fresh world, adds the component
 * through Make, queues input and steps frames; a queued key shows in the flags only after a step.
 * Frames and ticks are separate here: Step runs frames, while TakeActionsSeen stands for a tick
 * that collects what those frames saw. Preferences and device settings have to be in place before
 * Make, which already runs the component's first frame.
 */
#include <gtest/gtest.h>

#include "game/core/InputData.h"
#include "game/core/InputManager.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Text.h"
#include "support/GameWorld.h"

using namespace game;
using plat::KeyCode;

namespace {

class InputManagerTest : public ::testing::Test {
protected:
    void SetUp() override { world = testing_support::MakeGameWorld(); }
    plat::Ref<InputManager> Make() {
        // The step lets the component start and read its preferences, so a test can queue input as
        // soon as it has the reference.
        plat::Ref<InputManager> im(world->CreateGameObject("InputManager")->AddComponent<InputManager>());
        world->Step(1);
        return im;
    }
    std::unique_ptr<plat::World> world;
};

TEST_F(InputManagerTest, NamedAxesDriveTheFlagsByDefault) {
    plat::Ref<InputManager> im = Make();
    world->GetInput().QueueKey(KeyCode::W, true);
    world->GetInput().QueueKey(KeyCode::LeftShift, true);
    world->GetInput().QueueTap(KeyCode::Escape);
    world->Step(1);
    EXPECT_TRUE(im->forward);
    EXPECT_TRUE(im->run);
    EXPECT_TRUE(im->pause);
    world->Step(1);
    // A tapped key gives its flag for one frame, while the held W keeps forward set.
    EXPECT_FALSE(im->pause);
    EXPECT_TRUE(im->forward);
}

TEST_F(InputManagerTest, StoredBindingsApplyAndABadOneKeepsTheDefault) {
    plat::Prefs& prefs = world->GetPrefs();
    prefs.SetInt("CustomInput", 1);
    prefs.SetString("CustomInput_Jump", "J");
    prefs.SetString("CustomInput_Forward", "NotAKey");
    plat::Ref<InputManager> im = Make();
    EXPECT_TRUE(im->overrideDefaultInput);
    EXPECT_EQ(im->jumpKey, KeyCode::J);
    // The text that names no key leaves W in place and logs a warning with the bad text, and the
    // valid jump binding beside it still applies.
    EXPECT_EQ(im->forwardKey, KeyCode::W);
    EXPECT_TRUE(world->GetLog().Contains(plat::LogLevel::Warning, "NotAKey"));
    world->GetInput().QueueKey(KeyCode::J, true);
    world->Step(1);
    EXPECT_TRUE(im->jump);
}

TEST_F(InputManagerTest, AHeldJumpIsSeenByEveryTickAndATapOrAHornFrameByOne) {
    plat::Ref<InputManager> im = Make();
    world->GetInput().QueueKey(KeyCode::Space, true);
    world->GetInput().QueueKey(KeyCode::W, true);
    world->Step(3);
    // Two ticks after those frames, with no frame between them: both see
    // the held jump and the held direction.
    EXPECT_EQ(im->TakeActionsSeen(), JUMP);
    // Taking the actions doesn't use up a held key, so a second tick without a frame in between
    // still gets the jump.
    EXPECT_EQ(im->TakeActionsSeen(), JUMP);
    EXPECT_EQ(im->HeldStates(), FORWARD);
    world->GetInput().QueueKey(KeyCode::Space, false);
    world->GetInput().QueueKey(KeyCode::W, false);
    world->Step(1);
    EXPECT_EQ(im->TakeActionsSeen(), 0u);
    EXPECT_EQ(im->HeldStates(), 0u);

    // A tap or a horn frame since the last tick counts once, for one tick.
    world->GetInput().QueueTap(KeyCode::Space);
    // By the second frame the tap is over, so the jump returned next was remembered from the
    // earlier frame.
    world->Step(2);
    EXPECT_EQ(im->TakeActionsSeen(), JUMP);
    EXPECT_EQ(im->TakeActionsSeen(), 0u);
    world->GetInput().QueueTap(KeyCode::F);  // the "Horn" button
    world->Step(3);
    EXPECT_EQ(im->TakeActionsSeen(), HORN);
    EXPECT_EQ(im->TakeActionsSeen(), 0u);

    // The receiving side: a toggled bit reads as triggered for one tick.
    InputData data{0, JUMP, 0};
    // Going from 0 to JUMP changes the bit, so it reads as triggered. The returned value is passed
    // on as the previous one; the next record holds JUMP again, nothing changed, and the action
    // reads false.
    uint32_t previous = data.Preprocess(0);
    EXPECT_TRUE(data.GetAction(JUMP));
    InputData next{0, JUMP, 0};
    next.Preprocess(previous);
    EXPECT_FALSE(next.GetAction(JUMP));
}

TEST_F(InputManagerTest, OnScreenButtonsRaiseTheirFlagForTheRestOfTheFrame) {
    plat::Ref<InputManager> im = Make();
    // The flag is already down again when Step returns, so a component has to catch it during the
    // frame. The || keeps what was seen once.
    struct Reader : plat::Component {
        plat::Ref<InputManager> im;
        bool sawHorn = false;
        void OnUpdate() override { sawHorn = sawHorn || im->horn; }
    };
    plat::Ref<Reader> reader(world->CreateGameObject("reader")->AddComponent<Reader>());
    reader->im = im;
    world->Step(1);
    im->InputDownForAFrame("horn");
    EXPECT_TRUE(im->horn);
    EXPECT_TRUE(im->overrideUsualInput);
    world->Step(1);
    EXPECT_TRUE(reader->sawHorn);
    EXPECT_FALSE(im->horn);
    EXPECT_FALSE(im->overrideUsualInput);
    im->InputDownForAFrame("nonsense");
    // A name that matches no input must not leave the override on, as no flag was raised with it.
    EXPECT_FALSE(im->overrideUsualInput);
}

TEST_F(InputManagerTest, RebindingSavesTheKeyForTheNextScene) {
    plat::Ref<InputManager> im = Make();
    auto* label = world->CreateGameObject("JumpLabel")->AddComponent<plat::ui::Text>();
    im->jumpKeyName.Reset(label);
    im->SetCustomInput("jump");
    EXPECT_EQ(label->text, "Waiting for input...");
    plat::ui::Driver(*world).KeyEvent(KeyCode::K);
    EXPECT_FALSE(im->waitingForInput);
    EXPECT_EQ(label->text, "K");
    EXPECT_EQ(world->GetPrefs().GetString("CustomInput_Jump"), "K");
    // The component in use keeps its old key. The saved text takes effect when a later
    // InputManager starts and reads the preferences.
    EXPECT_EQ(im->jumpKey, KeyCode::Space);
}

TEST_F(InputManagerTest, AnUnknownOnScreenPreferenceLeavesTheControlsOff) {
    world->GetPrefs().SetInt("OnScreenInput", 2);
    world->App().device.isAndroid = true;
    plat::Ref<InputManager> im = Make();
    // The controls must still be off after more frames, not just after the start.
    world->Step(2);
    EXPECT_FALSE(im->onScreenInput);
}

}  // namespace
