// The on-screen controls switch on only once the player's round has started
// (or the player is gone), and show the vehicle panel for a seated player.
#include <gtest/gtest.h>

#include "game/core/InputManager.h"
#include "game/player/PlayerSupport.h"
#include "platform/ui/Button.h"

using namespace playertest;
using game::CommonVars;
using game::InputManager;

namespace {

// Checks which control panels the InputManager switches on, and when, against a small hierarchy
// built by hand. SetUp makes the panels but no player; each test spawns alice and then calls
// StartScreenInput at a different point of her life. Before the round the request stays pending
// and is settled during later steps, while after the round's start it takes effect within the
// call.
class PlayerInputTest : public PlayerSessionTest {
protected:
    void SetUp() override {
        p = &AddPeer({"alice"});
        plat::CurrentWorldScope scope(*p->world);
        plat::World& w = *p->world;
        input = w.FindObjectOfType<InputManager>();
        ASSERT_TRUE(input);
        mobile = w.CreateGameObject("Mobile Controls");
        // Hidden first, so that finding it active later proves that the input manager showed it.
        mobile->SetActive(false);
        input->showWhenMobile = {plat::Ref<plat::GameObject>(mobile)};
        walk = w.CreateGameObject("Walk Input");
        car = w.CreateGameObject("Car Input");
        // Only the two panels are handed to the input manager, so this object and the exit button
        // have to stay below the car panel.
        driving = w.CreateGameObject("Driving", &car->transform);
        exitButton = w.CreateGameObject("Exit", &car->transform)->AddComponent<plat::ui::Button>();
        input->walkInput.Reset(walk);
        input->carInput.Reset(car);
    }
    PlayerPeer* p = nullptr;
    plat::Ref<InputManager> input;
    plat::GameObject *mobile = nullptr, *walk = nullptr, *car = nullptr, *driving = nullptr;
    plat::Ref<plat::ui::Button> exitButton;
};

TEST_F(PlayerInputTest, OnScreenControlsWaitForTheRoundToStart) {
    plat::Ref<Player> alice = SpawnOwn(*p, {0, 0, 0});
    cluster.Step(2);
    {
        plat::CurrentWorldScope scope(*p->world);
        input->StartScreenInput(true);
        EXPECT_FALSE(input->onScreenInput);
    }
    // The first check falls about 6.53 s after the spawn and the second about 7.53 s, with the
    // round's start between them.
    Seconds(6.5);
    EXPECT_FALSE(input->onScreenInput);
    Seconds(1);
    ASSERT_TRUE(alice->gameStarted.Raw());
    EXPECT_TRUE(input->onScreenInput);
    EXPECT_TRUE(mobile->ActiveSelf());
    EXPECT_TRUE(walk->ActiveSelf());  // on foot the walking panel stays
}

TEST_F(PlayerInputTest, APlayerDespawnedBeforeItsRoundEndsTheWait) {
    plat::Ref<Player> alice = SpawnOwn(*p, {0, 0, 0});
    cluster.Step(2);
    {
        plat::CurrentWorldScope scope(*p->world);
        input->StartScreenInput(true);
        // The despawn follows the request without a step between, so the wait has to end on a
        // player that is gone, not on a started round.
        p->R().Despawn(alice->Object());
    }
    cluster.Step(3);
    EXPECT_TRUE(input->onScreenInput);
    EXPECT_TRUE(mobile->ActiveSelf());
}

TEST_F(PlayerInputTest, ASeatedPassengerGetsTheVehiclePanelWithoutTheDrivingControls) {
    plat::Ref<Player> alice = SpawnOwn(*p, {0, 0, 0});
    // This passes the round's start, so the checks below need no step after StartScreenInput.
    Seconds(7.5);
    plat::CurrentWorldScope scope(*p->world);
    ASSERT_TRUE(alice->gameStarted.Get());
    alice->inAVehicle = "Seat 1";
    // As passenger 1, alice gets the car panel but neither the driving controls nor a usable exit
    // button.
    alice->myPassengerNum = 1;
    input->StartScreenInput(true);
    EXPECT_TRUE(input->onScreenInput);
    EXPECT_FALSE(input->onFootInput);
    EXPECT_FALSE(walk->ActiveSelf());
    EXPECT_TRUE(car->ActiveSelf());
    EXPECT_FALSE(driving->ActiveSelf());
    EXPECT_FALSE(exitButton->interactable);

    // Hiding the vehicle input has to bring the walking panel back as well, or the player would be
    // left without controls.
    input->ShowOrHideVehicleInput(false, false);
    EXPECT_TRUE(input->onFootInput);
    EXPECT_TRUE(walk->ActiveSelf());
    EXPECT_FALSE(car->ActiveSelf());
}

}  // namespace
