#pragma once
// Puts things into a level session from the client of the player who
// joins: the player, its car, the round's monsters and items, the exit.
#include <cstdint>
#include <map>
#include <string_view>
#include <optional>
#include <string>
#include <vector>

#include "game/core/SpawnerItem.h"
#include "game/world/Items.h"
#include "platform/core/Assets.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "platform/core/Routine.h"
#include "platform/net/NetworkBehaviour.h"
#include "platform/net/NetworkObject.h"

namespace game {

class Player;

class ObjectSpawner : public plat::net::NetworkBehaviour {
public:
    // ---- scene values ----
    plat::TemplateRef playerTemplate;
    int32_t maximumNumberOfEntities = 0;
    std::vector<plat::TemplateRef> entities;
    std::vector<plat::Ref<plat::Transform>> entitySpawnPoints;
    int32_t maximumNumberOfItems = 0;
    // The first entry is the level's exit.
    std::vector<plat::TemplateRef> items;
    std::vector<plat::Ref<plat::Transform>> itemSpawnPoints;
    std::vector<plat::Ref<plat::Transform>> itemWallSpawnPoints;
    plat::TemplateRef entityChips;
    plat::TemplateRef knifeHitEffect;
    std::vector<plat::Ref<plat::Transform>> vehicleSpawnPoints;
    std::vector<plat::TemplateRef> vehicles;
    // The door items of the car rooms, in the order of vehicleSpawnPoints.
    std::vector<plat::Ref<plat::Component>> level3CarRoomDoors;

    // ---- run time ----
    bool weHaveAtLeastOneExit = false;
    int32_t spawnedItems = 0;
    int32_t spawnedWallItems = 0;
    bool alreadySpawnedPlayerCar = false;
    plat::Ref<plat::Transform> carsParent;

    // Distances of the nearby tests.
    static constexpr float kPlayerNear = 2.0f;
    static constexpr float kItemNear = 0.01f;
    static constexpr float kCarNear = 4.0f;
    static constexpr float kCarMinDistance = 4.0f;
    static constexpr float kCarRoomDoorNear = 2.0f;

    void Spawned() override;

    void SpawnAPlayer(plat::net::PlayerRef player);
    void SpawnItemsAndEntities(plat::net::PlayerRef inputAuth, std::string myVehicle, Player* me);
    void SpawnThePlayerCar(plat::net::PlayerRef inputAuth, std::string myCar, Player* me);
    void SpawnEntityChips(plat::Vector3 entityCorpse);
    void SpawnKnifeEffect(plat::Vector3 where, plat::Vector3 forward);
    void LockTheDoorsOfEmptyCarRooms();

    // ---- "Level 69": waking up in the car slept in ----
    void Level69WakeUp(Player& me, plat::Vector3 spawnPos, plat::Quaternion spawnRot);
    plat::Routine Level69StartProcess();
    bool ManagedToWakeUpInTheCar();
    plat::Routine TenSecondsWaitForTheDriver();
    // The template name of a car slept in: its object name without the copy
    // suffix, when it has one.
    static std::string CarTemplateName(std::string_view sleptIn);
    static constexpr const char* kDefaultCar = "Free Corvand Motors Vizoziv";

    // What the spawner reads from a template without spawning it.
    struct TemplateInfo {
        bool readable = false;
        std::string objectName;  // the root object's name
        bool hasItem = false;
        Items itemName = Items::Fists;
        int32_t itemMaximum = 0;
        bool onWall = false;
        bool isExit = false;
        bool hasEntity = false;
        std::string entityName;
        int32_t entityMaximum = 0;
    };
    const TemplateInfo& InfoOf(const plat::TemplateRef& templ);

    // The exit template kept from the spawner's first batch on.
    const plat::TemplateRef& ExitTemplate() const { return exitTemplate; }

    static void Describe(auto& t) {
        using S = ObjectSpawner;
        t.Field("playerTemplate", &S::playerTemplate);
        t.Field("maximumNumberOfEntities", &S::maximumNumberOfEntities).Field("entities", &S::entities);
        t.Field("entitySpawnPoints", &S::entitySpawnPoints);
        t.Field("maximumNumberOfItems", &S::maximumNumberOfItems).Field("items", &S::items);
        t.Field("itemSpawnPoints", &S::itemSpawnPoints).Field("itemWallSpawnPoints", &S::itemWallSpawnPoints);
        t.Field("entityChips", &S::entityChips).Field("knifeHitEffect", &S::knifeHitEffect);
        t.Field("vehicleSpawnPoints", &S::vehicleSpawnPoints).Field("vehicles", &S::vehicles);
        t.Field("level3CarRoomDoors", &S::level3CarRoomDoors);
    }

private:
    plat::net::NetworkRunner* SessionRunner() const;
    void SpawnMonsters(plat::net::PlayerRef inputAuth);
    void SpawnItems();
    void SpawnTheExit();
    // A point of the list with no item nearby, drawn uniformly; none when
    // every point is taken.
    std::optional<int32_t> DrawFreeItemPoint(const std::vector<plat::Ref<plat::Transform>>& points);
    bool ItemKindAtMaximum(const TemplateInfo& info) const;
    bool EntityKindAtMaximum(const TemplateInfo& info) const;
    // Spawns an item template at a pose with no input authority.
    SpawnerItem* SpawnItemAt(const plat::TemplateRef& templ, plat::Vector3 position, plat::Quaternion rotation,
                             plat::net::NetworkObject** spawnedObject = nullptr);

    // Seats the local player in the car under CommonVars.ourCar.
    void EnterOurCar(Player& me, uint8_t seat);

    plat::TemplateRef exitTemplate;
    bool exitTemplateKept = false;
    std::map<std::string, TemplateInfo> templateInfos;
};

}  // namespace game
