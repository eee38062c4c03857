// The spawner's "Level 69" wake-up: the players who slept in a car in
// "Level 3" wake up seated in it, the driver in a car of its own spawning,
// the passengers in their driver's car (or, after ten seconds without one,
// in a free car of their own).
#include <string>

#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/ObjectSpawner.h"
#include "game/core/Player.h"
#include "game/core/PlayerVehicle.h"
#include "game/core/UIStuff.h"
#include "platform/core/GameObject.h"

namespace game {

namespace net = plat::net;

namespace {

constexpr std::string_view kCopySuffix = "(Clone)";

// Searches the whole car below the networked object's root, inactive children included. Gives null
// when the reference resolves to nothing or no PlayerVehicle sits below it, so callers test the
// result.
PlayerVehicle* VehicleIn(const plat::Ref<net::NetworkObject>& car) {
    net::NetworkObject* o = car.Get();
    return o ? o->gameObject->GetComponentInChildren<PlayerVehicle>(true) : nullptr;
}

}  // namespace

// Cuts one copy suffix from the end: "Van(Clone)" gives "Van", "Van(Clone)(Clone)" gives
// "Van(Clone)". A name without the suffix, or an empty one, comes back unchanged.
std::string ObjectSpawner::CarTemplateName(std::string_view sleptIn) {
    if (sleptIn.size() >= kCopySuffix.size() && sleptIn.substr(sleptIn.size() - kCopySuffix.size()) == kCopySuffix)
        sleptIn.remove_suffix(kCopySuffix.size());
    return std::string(sleptIn);
}

// Works on whatever car vars.ourCar refers to at the moment of the call and does nothing without
// one, so the car has to be spawned first.
void ObjectSpawner::EnterOurCar(Player& me, uint8_t seat) {
    PlayerVehicle* car = VehicleIn(CommonVars::Get().ourCar);
    if (!car) return;
    me.Rpc(&Player::RPC_EnterOrExitVehicle, true, plat::Ref<net::NetworkBehaviour>(&car->AsBehaviour()), seat, true,
           true, false);
}

void ObjectSpawner::Level69WakeUp(Player& me, plat::Vector3 spawnPos, plat::Quaternion spawnRot) {
    CommonVars& vars = CommonVars::Get();
    alreadySpawnedPlayerCar = true;
    me.StartUnFreeze();
    me.TeleportTo(spawnPos, spawnRot);
    // While this is false, Player::FixedUpdateNetwork runs its start countdown and skips the
    // rescue from a fall; Level69StartProcess sets it back to true.
    me.gameStarted = false;
    // Seat 0 is the driver's. A passenger takes this branch and returns before a car is spawned,
    // because its seat is in somebody else's car.
    if (vars.carSeatISleptIn != 0) {
        if (plat::Transform* cam = me.cameraTransform.Get()) cam->gameObject->SetActive(false);
        me.TeleportTo(spawnPos, spawnRot);
        if (!ManagedToWakeUpInTheCar()) StartRoutine(TenSecondsWaitForTheDriver());
        return;
    }
    std::string car = CarTemplateName(vars.carModelISleptIn);
    if (car.empty()) {
        // The fourth equipped skin is the car. A list of three entries, an empty entry or "No Car
        // Default" all lead to kDefaultCar.
        const auto& skins = AccountInfo::Get().equipped_skins;
        if (skins.size() >= 4 && !skins[3].empty() && skins[3] != "No Car Default") car = skins[3];
        else car = kDefaultCar;
    }
    SpawnThePlayerCar(me.myRef.IsRealPlayer() ? me.myRef : me.InputAuthority(), car, &me);
    EnterOurCar(me, vars.carSeatISleptIn);
    me.TeleportTo(spawnPos, spawnRot);
    StartRoutine(Level69StartProcess());
}

// Looks for the car by object name and owner name together, since two players may own the same
// model. The name is compared with its copy suffix still on. On a match it also starts
// Level69StartProcess, so a caller that gets true must not start it again.
bool ObjectSpawner::ManagedToWakeUpInTheCar() {
    CommonVars& vars = CommonVars::Get();
    Player* me = vars.ourPlayer.Get();
    plat::Transform* cars = carsParent.Get();
    if (!me || !cars) return false;
    for (plat::Transform* child : cars->Children()) {
        auto* car = child->gameObject->GetComponentInChildren<PlayerVehicle>(true);
        if (!car || child->gameObject->Name() != vars.carModelISleptIn || car->OwnerName() != vars.carOwnerISleptIn)
            continue;
        SetActive(UIStuff::Get().loadingPanel, false);
        me->Rpc(&Player::RPC_EnterOrExitVehicle, true, plat::Ref<net::NetworkBehaviour>(&car->AsBehaviour()),
                vars.carSeatISleptIn, true, false, false);
        StartRoutine(Level69StartProcess());
        return true;
    }
    return false;
}

// Looks again after each of ten one-second waits, which makes eleven tries with the one in
// Level69WakeUp, and stops at the first success.
plat::Routine ObjectSpawner::TenSecondsWaitForTheDriver() {
    UIStuff& ui = UIStuff::Get();
    SetActive(ui.gameReadyText, false);
    UIStuff::ShowLoading("Waiting for the driver to join...");
    for (int counter = 10; counter > 0; --counter) {
        UIStuff::ShowLoading("Waiting for the driver to join " + std::to_string(counter) + "...");
        co_await plat::WaitSeconds{1.0f};
        if (ManagedToWakeUpInTheCar()) co_return;
    }
    SetActive(UIStuff::Get().loadingPanel, false);
    CommonVars& vars = CommonVars::Get();
    Player* me = vars.ourPlayer.Get();
    if (!me) co_return;
    // The driver never came: this player drives a free car of its own.
    vars.carSeatISleptIn = 0;
    // The seat number was set to 0 just before, so Level69StartProcess will start this car's
    // engine as it does for a driver.
    SpawnThePlayerCar(me->myRef.IsRealPlayer() ? me->myRef : me->InputAuthority(), kDefaultCar, me);
    EnterOurCar(*me, 0);
    StartRoutine(Level69StartProcess());
}

// The cinematic camera comes on after 1 second and the game starts at 7 (1 + 1 + 5).
plat::Routine ObjectSpawner::Level69StartProcess() {
    // Looks up the player and the car on each call, because either may be gone or changed after a
    // wait.
    auto cinematic = [](bool on) {
        Player* me = CommonVars::Get().ourPlayer.Get();
        PlayerVehicle* car = me ? me->TheCarImIn() : nullptr;
        if (plat::GameObject* camera = car ? car->CinematicCamera() : nullptr) camera->SetActive(on);
    };
    co_await plat::WaitSeconds{1.0f};
    SetActive(UIStuff::Get().gameReadyText, true);
    cinematic(true);
    co_await plat::WaitSeconds{1.0f};
    SetActive(UIStuff::Get().gameReadyText, true);
    co_await plat::WaitSeconds{5.0f};
    CommonVars& vars = CommonVars::Get();
    Player* me = vars.ourPlayer.Get();
    if (!me) co_return;
    me->gameStarted = true;
    SetActive(UIStuff::Get().gameReadyText, false);
    cinematic(false);
    // Passengers skip this: the engine is started by the one in seat 0.
    if (vars.carSeatISleptIn == 0)
        if (PlayerVehicle* car = VehicleIn(vars.ourCar)) me->TurnOnTheEngine(*car, true, 0);
}

}  // namespace game
