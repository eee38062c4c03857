/*
 * Runs a countdown that ends a level for a player who presses nothing, publishes scene objects
 * into CommonVars and clears out cars left behind. A level load starts the countdown, OnUpdate
 * runs it down and a key press resets it, while menu-like scenes leave it alone. The car clean-up
 * is a separate routine that starts only while carSupportedLevel is set.
 */
#include "game/core/GameManager.h"

#include <string>
#include <vector>

#include "game/core/CommonVars.h"
#include "game/core/InputManager.h"
#include "game/core/NetManager.h"
#include "game/core/Player.h"
#include "game/core/PlayerVehicle.h"
#include "game/core/UIStuff.h"
#include "platform/core/Format.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/SceneGraph.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/ui/Text.h"

namespace game {

bool GameManager::IsMenuLikeScene(std::string_view name) {
    return name == "Startup" || name == "Menu" || name == "Brasquell Headquarters";
}

void GameManager::OnCreate() {
    // Subscribed from creation so that this level's own load arms the kick;
    // the token goes with the component.
    sceneLoadedToken = Scenes().sceneLoaded.Subscribe(
        [this](const plat::SceneInfo& scene, plat::LoadSceneMode mode) { LevelLoaded(scene, mode); });
}

void GameManager::OnStart() {
    CommonVars& vars = CommonVars::Get();
    vars.gameManager.Reset(this);
    vars.inputManager.Reset(FindObjectOfType<InputManager>());
    vars.oneFrame = plat::EndOfFrame{};
    vars.oneSec = plat::WaitSeconds{1.0f};
    // Without this flag ourPlayer is left as it was; with it, a missing tagged object clears the
    // reference.
    if (setOurPlayerToPlayerTag) {
        plat::GameObject* tagged = FindWithTag("Player");
        vars.ourPlayer.Reset(tagged ? tagged->GetComponent<Player>() : nullptr);
    }
}

void GameManager::LevelLoaded(const plat::SceneInfo& scene, plat::LoadSceneMode) {
    if (IsMenuLikeScene(scene.name)) return;
    CommonVars& vars = CommonVars::Get();
    plat::GameObject* parent = FindWithTag("PlayersParent");
    // Overwritten even when nothing is found, so no parent from an earlier level stays published.
    vars.playersParent.Reset(parent ? &parent->transform : nullptr);
    vars.inputManager.Reset(FindObjectOfType<InputManager>());
    autoKickTimer = kArmSeconds;
    kickState = KickState::Counting;
}

// An untouched level starts at 120 seconds, shows the warning once less than 60 remain and kicks
// on the first frame that finds the timer at zero or below. After a key press the timer holds 300,
// so the warning takes 240 seconds to come.
void GameManager::OnUpdate() {
    if (IsMenuLikeScene(ActiveScene().name)) return;
    if (kickState == KickState::Counting) {
        if (autoKickTimer > 0) {
            autoKickTimer -= GetTime().DeltaTime();
            if (autoKickTimer < kWarnBelowSeconds)
                SetAutoKickText("YOU WILL BE AUTO KICKED\nDUE TO INACTIVITY IN " + plat::FormatN0(autoKickTimer) +
                                " SECONDS...");
        } else {
            Kick();
        }
    }
    // Checked in every kick state, so a key also re-arms a countdown that has fired, and it wipes
    // a warning already on screen.
    if (DeviceInput().AnyKeyDown()) {
        autoKickTimer = kAfterKeySeconds;
        kickState = KickState::Counting;
        SetAutoKickText("");
    }
}

void GameManager::Kick() {
    // Set first so that the next frame does not kick again, even when no NetManager is found.
    kickState = KickState::Fired;
    autoKickTimer = -2;
    plat::Input& input = DeviceInput();
    if (!input.CursorVisible()) input.SetCursorVisible(true);
    auto* netManager = FindObjectOfType<NetManager>();
    if (!netManager) {
        GetLog().Error("No NetManager to return to the menu with");
        return;
    }
    netManager->LoadLevel(1, plat::net::StartArgs{}, false, true);
}

void GameManager::SetAutoKickText(const std::string& text) {
    if (auto* t = UIStuff::Get().autoKickText.Get()) t->SetText(text);
}

void GameManager::OnApplicationQuit() { CommonVars::Get().died = true; }

// ---------------------------------------------------------------------------
// Cars left behind

void GameManager::CleanTheCars() {
    if (carSupportedLevel) StartRoutine(CleanTheCarsAfterASecond());
}

plat::Routine GameManager::CleanTheCarsAfterASecond() {
    plat::WaitSeconds second = CommonVars::Get().oneSec.value_or(plat::WaitSeconds{1.0f});
    co_await second;
    plat::GameObject* cars = FindWithTag("VehiclesParent");
    if (!cars) co_return;
    // The children are copied as references first, since removing a car can change the list being
    // walked.
    std::vector<plat::Ref<plat::Transform>> children;
    for (plat::Transform* child : cars->transform.Children()) children.emplace_back(child);
    for (const auto& ref : children) {
        plat::Transform* child = ref.Get();
        PlayerVehicle* car = child ? child->gameObject->GetComponentInChildren<PlayerVehicle>(true) : nullptr;
        if (!car) continue;
        const std::string owner = car->OwnerName();
        if (owner.empty()) continue;
        const std::vector<Player*> players = FindObjectsOfType<Player>();
        const bool free = child->gameObject->Name().find("Free") != std::string::npos;
        bool ownerHere = false;
        for (Player* p : players)
            if (p->username.Get() == owner) ownerHere = true;
        // A car stays while a player with its owner's name is present, unless its object's name
        // contains "Free": a present owner keeps "Van" but loses "Van Free".
        if (ownerHere && !free) continue;
        if (players.empty()) continue;  // nobody to hand the car to
        Player* first = players.front();
        car->UpdateVehiclePhysics(false, first->InputAuthority(), first->username.Get(), true);
        car->KickEveryoneAndDespawn();
    }
}

}  // namespace game
