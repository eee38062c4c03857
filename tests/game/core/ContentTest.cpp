// The shipped scenes as the game loads them: every scene of the build list
// that exists loads headless with every reference resolved, and each
// provides what the game's components look up in it.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game/account/AddGemsAndRank.h"
#include "game/avatar/IntroCharacterCustomization.h"
#include "game/core/GameManager.h"
#include "game/core/InputManager.h"
#include "game/core/NetCallbacks.h"
#include "game/core/NetManager.h"
#include "game/core/ObjectSpawner.h"
#include "game/core/Player.h"
#include "game/core/PlayerCamera.h"
#include "game/core/UIStuff.h"
#include "game/core/UIStuffSetter.h"
#include "game/interface/UICaller.h"
#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/core/World.h"
#include "platform/net/NetworkRunner.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerTrigger.h"
#include "support/GameWorld.h"

using namespace game;

namespace {

// Every method some button, or pointer trigger, of the scene is bound to.
std::set<std::string> BoundMethods(plat::World& world) {
    // Returning a set means a method bound on several controls appears once. Press and release
    // bindings of pointer triggers go into the same set as button clicks, so a caller can't tell
    // which kind of control carries a method.
    std::set<std::string> out;
    for (auto* button : world.FindObjectsOfType<plat::ui::Button>(true))
        for (const auto& b : button->onClick.bound.bindings) out.insert(b.method);
    for (auto* trigger : world.FindObjectsOfType<plat::ui::PointerTrigger>(true)) {
        for (const auto& b : trigger->onPointerDown.bound.bindings) out.insert(b.method);
        for (const auto& b : trigger->onPointerUp.bound.bindings) out.insert(b.method);
    }
    return out;
}

// The set is gathered once and the loop uses EXPECT, so one run reports each missing method. Just
// the method name is compared, not the object it is called on or the control that calls it.
void ExpectBound(plat::World& world, std::initializer_list<const char*> methods) {
    const auto bound = BoundMethods(world);
    for (const char* m : methods) EXPECT_TRUE(bound.count(m)) << "no control is bound to " << m;
}

bool HasTagged(plat::World& world, const char* tag) { return !world.FindAllWithTag(tag).empty(); }

// Runs for each loaded scene before the check chosen by its name. The later checks read the same
// UIStuff references, so the scene must already be loaded and stepped.
void CheckEveryScene(plat::World& world) {
    // Exactly one setter is wanted: a scene with none fails here just as a scene with two does.
    EXPECT_EQ(world.FindObjectsOfType<UIStuffSetter>(true).size(), 1u);
    const UIStuff& ui = UIStuff::Get();
    EXPECT_TRUE(ui.loadingPanel && ui.loadingState && ui.errorPanel && ui.errorTitle && ui.errorText);
    EXPECT_TRUE(ui.notification && ui.notificationText);
}

// The ASSERT macros in these helpers return from the helper only. The loop in the test then goes
// on with the next scene, so one broken scene doesn't hide the results of the others.
void CheckStartup(plat::World& world) {
    auto* manager = world.FindObjectOfType<NetManager>(true);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->gameObject->Tag(), "NetManager");
    EXPECT_NE(manager->GetComponent<NetCallbacks>(), nullptr);
    EXPECT_NE(manager->GetComponent<plat::net::NetworkSceneManager>(), nullptr);
    // The ping colours: good round trips and bad ones differ.
    ASSERT_FALSE(manager->pingGradient.colorKeys.empty());
    // Only a difference between the two samples is required, so the colours themselves can be
    // changed freely. A gradient that gives one colour at both 0.03 and 0.4 fails.
    EXPECT_NE(manager->pingGradient.Evaluate(0.03f), manager->pingGradient.Evaluate(0.4f));
    EXPECT_TRUE(world.GetAssets().Exists(manager->GetComponent<NetCallbacks>()->sessionButton));
}

void CheckMenu(plat::World& world) {
    EXPECT_NE(world.FindObjectOfType<UICaller>(true), nullptr);
    EXPECT_NE(world.FindObjectOfType<InputManager>(true), nullptr);
    UIStuffSetter* setter = UIStuff::Get().code.Get();
    ASSERT_NE(setter, nullptr);
    plat::Animator* canvas = setter->menuCanvasAnimator.Get();
    // ASSERT stops the helper here because the controller is read through this pointer next.
    ASSERT_NE(canvas, nullptr) << "menuCanvasAnimator";
    ASSERT_TRUE(canvas->runtimeController);
    // The flag turns true only when one parameter has both the right name and the trigger type. A
    // boolean parameter called "Wake Up" doesn't count.
    bool wakeUp = false;
    for (const auto& p : canvas->runtimeController->parameters)
        wakeUp |= p.name == "Wake Up" && p.type == plat::AnimatorParamType::Trigger;
    EXPECT_TRUE(wakeUp);
    ExpectBound(world, {"ShowTheStartMenuOrLoadTheStartupCutscene", "PlayPublicGame"});
    // The moderators' list and the panel four levels above it.
    plat::Transform* panel = UIStuff::Get().sessionsListForModerators.Get();
    // The walk stops as soon as a parent is null, so a list placed fewer than four levels deep
    // ends as null and fails the next check instead of being followed further.
    for (int i = 0; i < 4 && panel; ++i) panel = panel->Parent();
    EXPECT_NE(panel, nullptr);
}

// The first-run scene: its sequence component with every preview part and
// logo material set, and the buttons that drive it.
void CheckFirstRun(plat::World& world) {
    auto* intro = world.FindObjectOfType<IntroCharacterCustomization>(true);
    ASSERT_NE(intro, nullptr);
    // The loop goes over the addresses of the references, so the component's own fields are tested
    // and nothing is copied.
    for (const auto* part : {&intro->visorElevator, &intro->visorRoomF, &intro->suitheadRoom, &intro->glovesElevatorF,
                             &intro->beltRoom, &intro->shoesRoomF, &intro->logoElevator, &intro->logoRoomF})
        EXPECT_TRUE(*part);
    // The second material is index 1, so at least two entries must exist.
    EXPECT_GE(intro->visorRoom->SharedMaterials().size(), 2u) << "the visor colour goes on the second material";
    for (const auto* logo : {&intro->none, &intro->brasquell, &intro->vusk, &intro->ostrialTheVayle, &intro->ostrial,
                             &intro->corvandMotors, &intro->teskaloom, &intro->tolvane})
        EXPECT_TRUE(*logo);
    EXPECT_TRUE(intro->experimentRoom && intro->elevator);
    ExpectBound(world, {"ChooseGender", "SetSuitColor", "SetLogo", "ConfirmCustomization"});
}

// Applies to each scene whose name has no check of its own, so a new level in the build list is
// covered without a change here.
void CheckLevel(plat::World& world) {
    for (const char* tag : {"PlayersParent", "Respawn", "VehiclesParent"}) EXPECT_TRUE(HasTagged(world, tag)) << tag;
    EXPECT_NE(world.Find("Fallback Camera"), nullptr);
    EXPECT_NE(world.FindObjectOfType<PlayerCamera>(true), nullptr);
    EXPECT_NE(world.FindObjectOfType<GameManager>(true), nullptr);

    auto* spawner = world.FindObjectOfType<ObjectSpawner>(true);
    ASSERT_NE(spawner, nullptr);
    EXPECT_TRUE(world.GetAssets().Exists(spawner->playerTemplate.path));
    // ASSERT is needed because items[0] is read on the next line, which an empty list doesn't
    // allow.
    ASSERT_FALSE(spawner->items.empty());
    EXPECT_TRUE(spawner->InfoOf(spawner->items[0]).isExit) << "the first item is the level's exit";
    // The comparison is strict and the sizes are unsigned, so it also requires at least one entry
    // in itemSpawnPoints: 0 against 0 fails, 0 against 1 passes.
    EXPECT_LT(spawner->itemWallSpawnPoints.size(), spawner->itemSpawnPoints.size());

    auto* hub = world.FindObjectOfType<UICaller>(true);
    ASSERT_NE(hub, nullptr);
    EXPECT_TRUE(hub->pausePanel);
    ExpectBound(world, {"CameraNextPlayer", "CameraPrevPlayer", "PauseOrUnpause", "PlayPublicGame"});

    // The on-screen controls.
    auto* input = world.FindObjectOfType<InputManager>(true);
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->joystick && input->walkInput && input->carInput && input->sleepInput);
    EXPECT_FALSE(input->showWhenMobile.empty());
    // carInput is tested again because the EXPECT above carries on after a failure. The && keeps a
    // null reference from being followed to its transform.
    ASSERT_TRUE(input->carInput && input->carInput->transform.ChildCount() >= 2);
    ExpectBound(world, {"InputDownForAFrame", "ForwardOrBackward", "RightOrLeft", "Run", "Handbrake"});

    const UIStuff& ui = UIStuff::Get();
    EXPECT_TRUE(ui.losePanel && ui.gameReadyText && ui.playersListText && ui.leaderboard && ui.healthPercentage);
    ASSERT_TRUE(ui.winPanel);
    EXPECT_NE(ui.winPanel->GetComponent<AddGemsAndRank>(), nullptr);
    ASSERT_TRUE(ui.healthBar);
    auto* pulse = ui.healthBar->gameObject->GetComponent<plat::Animation>();
    EXPECT_TRUE(pulse && pulse->clip) << "the health bar's animation";
    // The ping icon: the image on the second child of the ping text's parent.
    ASSERT_TRUE(ui.pingText);
    plat::Transform* pingParent = ui.pingText->GetTransform().Parent();
    // Child indexes start at 0, so GetChild(1) is the second child. A ping text without a parent
    // gives null here and fails the check below.
    plat::Transform* second = pingParent ? pingParent->GetChild(1) : nullptr;
    EXPECT_TRUE(second && second->gameObject->GetComponent<plat::ui::Image>()) << "the ping icon";

    // The scoreboard row that the player template makes: the username child
    // where a departure looks for it.
    plat::GameObject* playerObject = world.Instantiate(spawner->playerTemplate.path);
    // The player has to be created first, because the path of the scoreboard row's template is
    // read from its Player component.
    ASSERT_NE(playerObject, nullptr);
    Player* player = playerObject->GetComponent<Player>();
    ASSERT_NE(player, nullptr);
    plat::GameObject* row = world.Instantiate(player->playerScoreboardName.path);
    ASSERT_NE(row, nullptr);
    plat::Transform* username = row->transform.GetChild(Player::kScoreboardUsernameChild);
    ASSERT_NE(username, nullptr);
    EXPECT_EQ(username->gameObject->Name(), "Username");
    // The static lookup must return the very component found by hand on the child, so the child
    // index and the lookup can't drift apart.
    EXPECT_EQ(Player::ScoreboardRowUsername(row->transform), username->gameObject->GetComponent<plat::ui::Text>());
    // The row was instantiated separately from the player, so each is destroyed by its own call
    // before the next scene is loaded into the same world.
    world.Destroy(row);
    world.Destroy(playerObject);
}

}  // namespace

TEST(ContentTest, EveryShippedSceneLoadsAndHoldsWhatItsComponentsLookUp) {
    // One world serves all the scenes, loaded one after another as in a running game, so
    // persistent objects and shared state carry over from scene to scene.
    auto world = testing_support::MakeGameWorld();
    std::set<std::string> loaded;
    for (int i = 0; i < world->SceneCount(); ++i) {
        // "Assets/" has 7 characters, so "Assets/Scenes/Menu.scene" becomes "Scenes/Menu.scene",
        // the form the asset lookup takes. Loading still uses the full path from the build list.
        const std::string path = world->ScenePathOf(i).substr(7);  // without "Assets/"
        // An entry without a scene file is passed over without failing. The check after the loop
        // keeps this from hiding the loss of a scene the game can't do without.
        if (!world->GetAssets().Exists(path)) continue;
        SCOPED_TRACE(path);
        // Clearing first limits the log check below to what this scene writes while it loads and
        // runs its first two frames.
        world->GetLog().ClearRecorded();
        // A failed load ends the whole test, since the checks after it would otherwise look at
        // whatever scene was active before.
        ASSERT_TRUE(world->LoadSceneNow(world->ScenePathOf(i)));
        world->Step(2);
        testing_support::ExpectOnlyInfoLogged(*world);
        const std::string name = world->ActiveScene().name;
        loaded.insert(name);
        CheckEveryScene(*world);
        if (name == "Startup") CheckStartup(*world);
        else if (name == "Menu") CheckMenu(*world);
        else if (name == "Brasquell Headquarters") CheckFirstRun(*world);
        else CheckLevel(*world);
    }
    // Three scenes must really have been loaded, which also makes the test fail if the loop
    // skipped everything.
    for (const char* scene : {"Startup", "Menu", "Level 0"}) EXPECT_TRUE(loaded.count(scene)) << scene;
}
