/*
 * Fills a level in two entry steps: SpawnAPlayer places the player, and SpawnItemsAndEntities runs
 * a batch in the order car, monsters, exit, items, car-room doors. Each choice first narrows the
 * candidates, using template facts that InfoOf reads from JSON and caches, plus counts and
 * distances of live objects, and then draws at random from what is left. The counters, the exit
 * and car flags and the shrinking items list live on the spawner, so one batch affects the next.
 * Chips and knife effects are spawned singly, outside the batch.
 */
#include "game/core/ObjectSpawner.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/core/SpawnerEntity.h"
#include "platform/core/World.h"
#include "platform/net/NetworkRunner.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace game {

namespace net = plat::net;

namespace {

// These two overloads let CountNear measure players and items alike; for an item the position is
// that of ItemTransform().
const plat::Transform& TransformOf(const Player& player) { return player.GetTransform(); }
const plat::Transform& TransformOf(const SpawnerItem& item) { return item.ItemTransform(); }

// How many live objects with component T lie closer than `range` to `where`.
template <class T, class Pred>
int CountNear(plat::World& world, plat::Vector3 where, float range, Pred&& accept) {
    // The comparison is strict, so an object exactly at the range is not counted: with a range of
    // 2, one at 1.9 counts and one at 2.0 does not.
    int n = 0;
    for (T* c : world.FindObjectsOfType<T>())
        if (accept(*c) && plat::Distance(TransformOf(*c).Position(), where) < range) ++n;
    return n;
}

int PlayersNear(plat::World& world, plat::Vector3 where) {
    return CountNear<Player>(world, where, ObjectSpawner::kPlayerNear, [](Player&) { return true; });
}

bool ItemNear(plat::World& world, plat::Vector3 where) {
    return CountNear<SpawnerItem>(world, where, ObjectSpawner::kItemNear, [](SpawnerItem&) { return true; }) > 0;
}

bool PlayerOrCarNear(plat::World& world, plat::Vector3 where) {
    if (PlayersNear(world, where) > 0) return true;
    return CountNear<SpawnerItem>(world, where, ObjectSpawner::kCarNear,
                                  [](SpawnerItem& i) { return i.ItemKind() == Items::Vehicle; }) > 0;
}

// The count must be at least 1, since 0 would give an upper bound of -1. Callers therefore return
// on an empty list before drawing, and use the result directly as an index.
int32_t Draw(plat::World& world, size_t count) {
    return world.GetRandom().RangeInt(0, static_cast<int32_t>(count) - 1);
}

// The first component of the given type in a template's object list,
// depth-first, following nested template instances a few levels down.
const plat::Json* FindComponentJson(plat::Assets& assets, const plat::Json& objects, std::string_view type, int depth) {
    // Depth grows only when a nested template is entered, not for children. Lists at depth 0 to 4
    // are searched and depth 5 is refused, which also ends the search when templates contain each
    // other in a circle.
    if (!objects.is_array() || depth > 4) return nullptr;
    for (const plat::Json& o : objects) {
        if (!o.is_object()) continue;
        if (o.contains("instance") && o["instance"].is_string()) {
            const plat::Json* inner = assets.LoadJson(o["instance"].get<std::string>());
            if (inner && inner->is_object() && inner->contains("objects"))
                if (const plat::Json* c = FindComponentJson(assets, (*inner)["objects"], type, depth + 1)) return c;
            // An instance entry is searched only through the template it names; components or
            // children written on the entry itself are not looked at.
            continue;
        }
        if (o.contains("components") && o["components"].is_array())
            for (const plat::Json& c : o["components"])
                if (c.is_object() && c.value("type", std::string()) == type) return &c;
        if (o.contains("children"))
            if (const plat::Json* c = FindComponentJson(assets, o["children"], type, depth)) return c;
    }
    return nullptr;
}

// Reads a template component's scene values into a free-standing copy of
// the component, through the type's own field descriptions; null when the
// type is unknown, is no T or a value does not read.
template <class T>
std::unique_ptr<plat::Component> ReadTemplateComponent(plat::World& world, const std::string& file,
                                                       const plat::Json& component, std::string_view typeName) {
    const plat::ComponentType* type = world.Types().Find(typeName);
    if (!type) return nullptr;
    std::unique_ptr<plat::Component> made = type->create();
    // This check is what lets InfoOf cast the result to a T reference without a std::bad_cast.
    if (!dynamic_cast<T*>(made.get())) return nullptr;
    if (component.contains("fields")) {
        plat::LoadContext ctx;
        ctx.world = &world;
        ctx.assets = &world.GetAssets();
        ctx.file = file;
        // The copy belongs to no loaded scene, so each object id resolves to null. Only plain
        // values of the result are meaningful, not its references to other objects.
        ctx.objectById = [](int64_t) -> plat::GameObject* { return nullptr; };
        if (!plat::ReadStructFields(type->fields, made.get(), component["fields"], ctx, typeName)) return nullptr;
    }
    return made;
}

// Where the live items are now.
std::vector<plat::Vector3> ItemPositions(plat::World& world) {
    std::vector<plat::Vector3> at;
    for (SpawnerItem* item : world.FindObjectsOfType<SpawnerItem>()) at.push_back(item->ItemTransform().Position());
    return at;
}

// The item a car-room door reference names, if it is still there.
SpawnerItem* DoorItem(const plat::Ref<plat::Component>& door) { return dynamic_cast<SpawnerItem*>(door.Get()); }

// The indexes of the points with no item nearer than kItemNear.
std::vector<int32_t> FreeItemPoints(const std::vector<plat::Ref<plat::Transform>>& points,
                                    const std::vector<plat::Vector3>& items) {
    // The result holds indexes into the full list, not into a shortened one, so a caller can use
    // them on the same points. Empty references are skipped: with points A, empty, B and an item
    // lying on A, the result is just 2.
    std::vector<int32_t> free;
    for (size_t i = 0; i < points.size(); ++i) {
        const plat::Transform* t = points[i].Get();
        if (!t) continue;
        const plat::Vector3 where = t->Position();
        if (std::none_of(items.begin(), items.end(),
                         [&](plat::Vector3 at) { return plat::Distance(at, where) < ObjectSpawner::kItemNear; }))
            free.push_back(static_cast<int32_t>(i));
    }
    return free;
}

}  // namespace

// Results are cached by path, failures included, so an unreadable template logs its error once and
// afterwards counts as having neither item nor entity. The cache is a std::map, whose elements
// stay in place on insertion; a returned reference therefore survives later calls for other
// templates.
const ObjectSpawner::TemplateInfo& ObjectSpawner::InfoOf(const plat::TemplateRef& templ) {
    auto found = templateInfos.find(templ.path);
    if (found != templateInfos.end()) return found->second;
    TemplateInfo info;
    plat::World& world = GetWorld();
    // An empty reference skips the load and gets default facts without an error being logged.
    const plat::Json* json = templ ? world.GetAssets().LoadJson(templ.path) : nullptr;
    if (json && json->is_object() && json->contains("objects") && (*json)["objects"].is_array() &&
        !(*json)["objects"].empty() && (*json)["objects"][0].is_object()) {
        const plat::Json& objects = (*json)["objects"];
        info.readable = true;
        info.objectName = objects[0].value("name", std::string("GameObject"));
        if (const plat::Json* c = FindComponentJson(world.GetAssets(), objects, "Item", 0)) {
            // The free-standing copy dies at the end of this block, so every fact needed later is
            // copied into info here.
            if (auto made = ReadTemplateComponent<SpawnerItem>(world, templ.path, *c, "Item")) {
                const auto& item = dynamic_cast<const SpawnerItem&>(*made);
                info.hasItem = true;
                info.itemName = item.ItemKind();
                info.itemMaximum = item.MaximumOfKind();
                info.onWall = item.GoesOnWall();
                info.isExit = item.IsLevelExit();
            }
        }
        if (const plat::Json* c = FindComponentJson(world.GetAssets(), objects, "Entity", 0)) {
            if (auto made = ReadTemplateComponent<SpawnerEntity>(world, templ.path, *c, "Entity")) {
                const auto& entity = dynamic_cast<const SpawnerEntity&>(*made);
                info.hasEntity = true;
                info.entityName = entity.MonsterName();
                info.entityMaximum = entity.MaximumOfKind();
            }
        }
    } else if (templ) {
        world.GetLog().Error("Spawner: template " + templ.path + " could not be read");
    }
    return templateInfos.emplace(templ.path, std::move(info)).first->second;
}

// Prefers the behaviour's own runner and falls back to the shared one. Both can be missing, so
// callers test the result for null.
net::NetworkRunner* ObjectSpawner::SessionRunner() const {
    if (net::NetworkRunner* r = Runner()) return r;
    return CommonVars::Get().netRunner.Get();
}

// A level counts as supporting cars as soon as its vehicles list has an entry. The GameManager on
// the same object is preferred to the shared one.
void ObjectSpawner::Spawned() {
    if (vehicles.empty()) return;
    GameManager* manager = GetComponent<GameManager>();
    if (!manager) manager = CommonVars::Get().gameManager.Get();
    if (manager) manager->carSupportedLevel = true;
}

// ---------------------------------------------------------------------------
// The local player

void ObjectSpawner::SpawnAPlayer(net::PlayerRef player) {
    plat::World& world = GetWorld();
    // The parent of the cars is remembered for the later car search and for the car-room doors.
    if (plat::GameObject* cars = world.FindWithTag("VehiclesParent")) carsParent.Reset(&cars->transform);
    plat::GameObject* respawn = world.FindWithTag("Respawn");
    const std::vector<plat::Transform*> points =
        respawn ? respawn->transform.Children() : std::vector<plat::Transform*>{};
    net::NetworkRunner* runner = SessionRunner();
    if (points.empty() || !runner || !playerTemplate) {
        world.GetLog().Error("Spawner: no spawn point, session or player template; the player was not spawned");
        return;
    }

    // A point with no player near it; when every point has one, the point
    // with the fewest players near it.
    std::vector<int32_t> best;
    // Starting at the largest int makes the first point always enter the list, so the draw below
    // has at least one entry. With 1, 0, 2 and 0 players near the four points, the list goes from
    // {0} to {1} to {1, 3}, and the draw is between points 1 and 3.
    int fewest = std::numeric_limits<int>::max();
    for (size_t i = 0; i < points.size(); ++i) {
        int near = PlayersNear(world, points[i]->Position());
        if (near < fewest) {
            fewest = near;
            best.clear();
        }
        if (near == fewest) best.push_back(static_cast<int32_t>(i));
    }
    const int32_t at = best[static_cast<size_t>(Draw(world, best.size()))];
    plat::Transform* point = points[static_cast<size_t>(at)];
    const plat::Vector3 position = point->Position();
    const plat::Quaternion rotation = point->Rotation();

    // The callback gives the Player its owner and spawn pose as part of the spawn. It captures
    // them by value and so does not depend on this function's locals.
    net::NetworkObject* spawned = runner->Spawn(
        playerTemplate.path, position, rotation, player, [player, position, rotation](net::NetworkRunner&, net::NetworkObject& obj) {
            if (auto* p = obj.GetComponent<Player>()) {
                p->myRef = player;
                p->posToSpawnToPosition = position;
                p->posToSpawnToRotation = rotation;
            }
        });
    if (!spawned) return;
    spawned->GetTransform().SetPositionAndRotation(position, rotation);
    if (world.ActiveScene().name == "Level 69")
        if (auto* me = spawned->GetComponent<Player>(); me && me->IsEntered()) Level69WakeUp(*me, position, rotation);
}

// ---------------------------------------------------------------------------
// The player's car

void ObjectSpawner::SpawnThePlayerCar(net::PlayerRef inputAuth, std::string myCar, Player* me) {
    plat::World& world = GetWorld();
    CommonVars& vars = CommonVars::Get();
    // The username is read from the player next, so a null player has to end the call here.
    if (!me) return;
    const std::string username = me->username.Get();
    // The parent may not have been found yet, for example when the player was spawned before it
    // existed, so the search is repeated while the reference is empty.
    if (!carsParent)
        if (plat::GameObject* cars = world.FindWithTag("VehiclesParent")) carsParent.Reset(&cars->transform);

    // 1. The car this player already has.
    if (plat::Transform* cars = carsParent.Get()) {
        // A car that belongs to this username is adopted instead of spawning a second one. The
        // child's own network object is preferred, then that of the item inside it.
        // alreadySpawnedPlayerCar is left unchanged, so a later batch makes this search again.
        for (plat::Transform* child : cars->Children()) {
            SpawnerItem* item = child->gameObject->GetComponentInChildren<SpawnerItem>(true);
            if (!item || !item->IsCarOf(username)) continue;
            net::NetworkObject* car = child->gameObject->GetComponent<net::NetworkObject>();
            vars.ourCar.Reset(car ? car : item->ItemObject());
            return;
        }
    }

    // 2. No car to spawn.
    if (myCar.empty()) return;

    // 3. The nearest free point at least 4 away from the player, else point 0.
    const plat::Vector3 playerPos = me->GetTransform().Position();
    plat::Transform* point = nullptr;
    float nearest = std::numeric_limits<float>::max();
    for (const auto& ref : vehicleSpawnPoints) {
        plat::Transform* t = ref.Get();
        if (!t) continue;
        float d = plat::Distance(t->Position(), playerPos);
        // Points too close to the player, with any player within 2 or with a vehicle within 4 are
        // passed over. With free points at distances 3, 6 and 9 the one at 6 wins; if a vehicle
        // stands on it, the one at 9 does.
        if (d < kCarMinDistance || PlayerOrCarNear(world, t->Position())) continue;
        if (d < nearest) {
            nearest = d;
            point = t;
        }
    }
    // Point 0 is used without the distance and occupancy tests, and it may itself be an empty
    // reference, which the next check catches.
    if (!point && !vehicleSpawnPoints.empty()) point = vehicleSpawnPoints[0].Get();
    net::NetworkRunner* runner = SessionRunner();
    if (!point || !runner) {
        world.GetLog().Warn("Spawner: no vehicle spawn point or session; no car spawned");
        return;
    }
    const plat::Vector3 position = point->Position();
    const plat::Quaternion rotation = point->Rotation();
    const bool level69 = world.ActiveScene().name == "Level 69";

    // 4. and 5. Every template of that name, for the account's own player.
    if (username != AccountInfo::Get().username) return;
    for (const auto& templ : vehicles) {
        // The match is on the name of the template's root object, not on its file path, so
        // renaming that object breaks the link to the stored car name.
        if (InfoOf(templ).objectName != myCar) continue;
        net::NetworkObject* spawned = runner->Spawn(
            templ.path, position, rotation, inputAuth, [position, rotation](net::NetworkRunner& r, net::NetworkObject& obj) {
                obj.GetTransform().SetPositionAndRotation(position, rotation);
                // Transform and body both get the pose, and the velocities are cleared so the car
                // starts at rest. SyncTransforms then brings the physics world up to date with the
                // moved transform.
                if (auto* body = obj.GetComponent<plat::Rigidbody>()) {
                    body->Teleport(position, rotation);
                    body->SetVelocity({0, 0, 0});
                    body->SetAngularVelocity({0, 0, 0});
                    body->WakeUp();
                }
                plat::PhysicsWorld::Of(r.GetWorld()).SyncTransforms();
            });
        if (!spawned) continue;
        alreadySpawnedPlayerCar = true;
        net::NetworkObject* car = spawned;
        // If the spawned object sits under a parent that has both a Rigidbody and a network
        // object, that parent is recorded as the car, not the part below it.
        if (plat::Transform* parent = spawned->GetTransform().Parent())
            if (parent->gameObject->GetComponent<plat::Rigidbody>())
                if (auto* parentObject = parent->gameObject->GetComponent<net::NetworkObject>()) car = parentObject;
        vars.ourCar.Reset(car);
        if (SpawnerItem* item = spawned->gameObject->GetComponentInChildren<SpawnerItem>(true))
            item->TakeOverCar({level69 ? std::string("Unlocked") : username, username, position, rotation, inputAuth});
    }
}

// ---------------------------------------------------------------------------
// The round's batch

bool ObjectSpawner::ItemKindAtMaximum(const TemplateInfo& info) const {
    // Counting goes by item kind, not by template, so two templates of one kind share the same
    // count. A maximum of 0 is reached at once and keeps the kind from being spawned in a batch.
    int32_t count = 0;
    for (SpawnerItem* item : GetWorld().FindObjectsOfType<SpawnerItem>())
        if (item->ItemKind() == info.itemName) ++count;
    return count >= info.itemMaximum;
}

// Monsters are counted by name, so templates with the same monster name fill one shared count,
// each measured against its own maximum.
bool ObjectSpawner::EntityKindAtMaximum(const TemplateInfo& info) const {
    int32_t count = 0;
    for (SpawnerEntity* entity : GetWorld().FindObjectsOfType<SpawnerEntity>())
        if (entity->MonsterName() == info.entityName) ++count;
    return count >= info.entityMaximum;
}

// Positions are read afresh at each call, so items placed since the last draw block their points.
std::optional<int32_t> ObjectSpawner::DrawFreeItemPoint(const std::vector<plat::Ref<plat::Transform>>& points) {
    plat::World& world = GetWorld();
    const std::vector<int32_t> free = FreeItemPoints(points, ItemPositions(world));
    if (free.empty()) return std::nullopt;
    return free[static_cast<size_t>(Draw(world, free.size()))];
}

SpawnerItem* ObjectSpawner::SpawnItemAt(const plat::TemplateRef& templ, plat::Vector3 position,
                                        plat::Quaternion rotation, net::NetworkObject** spawnedObject) {
    net::NetworkRunner* runner = SessionRunner();
    net::NetworkObject* spawned = runner ? runner->Spawn(templ.path, position, rotation) : nullptr;
    // The out parameter is written on failure too. It lets a caller tell a failed spawn, where it
    // is null, from an object that spawned without a SpawnerItem, where only the return value is
    // null.
    if (spawnedObject) *spawnedObject = spawned;
    if (!spawned) return nullptr;
    return spawned->gameObject->GetComponentInChildren<SpawnerItem>(true);
}

void ObjectSpawner::SpawnItemsAndEntities(net::PlayerRef inputAuth, std::string myVehicle, Player* me) {
    plat::World& world = GetWorld();
    // The exit has to be saved before SpawnItems first runs, because that removes entries from
    // items and the first one may then be something else.
    if (!exitTemplateKept) {
        exitTemplateKept = true;
        if (!items.empty()) exitTemplate = items[0];
    }

    // 1. The player's car.
    if (myVehicle != "No Car Default" && !vehicles.empty() && !alreadySpawnedPlayerCar)
        SpawnThePlayerCar(inputAuth, myVehicle, me);

    // 2. Monsters.
    if (maximumNumberOfEntities > 0 &&
        static_cast<int64_t>(world.FindObjectsOfType<SpawnerEntity>().size()) < maximumNumberOfEntities)
        SpawnMonsters(inputAuth);

    // 3. and 4. The level's exit, then the items: the exit takes its point
    // first, so a batch with more items than free points still leaves one.
    for (SpawnerItem* item : world.FindObjectsOfType<SpawnerItem>())
        if (!item->ItemTransform().Parent() && spawnedItems < std::numeric_limits<int32_t>::max()) ++spawnedItems;
    // spawnedItems is a running total over all batches, not the present count: 4 loose items at
    // the first batch and 7 at the second make 11, and a maximum of 10 then stops the second.
    // Items held under a parent are not added.
    if (spawnedItems < maximumNumberOfItems) {
        SpawnTheExit();
        SpawnItems();
    }

    // 5. The car rooms of "Level 3".
    if (world.ActiveScene().name == "Level 3") LockTheDoorsOfEmptyCarRooms();
}

void ObjectSpawner::SpawnMonsters(net::PlayerRef inputAuth) {
    plat::World& world = GetWorld();
    net::NetworkRunner* runner = SessionRunner();
    if (!runner) return;
    // Empty references are dropped first, so the draw cannot land on one.
    std::vector<plat::Transform*> points;
    for (const auto& p : entitySpawnPoints)
        if (p) points.push_back(p.Get());
    // The loop counts new spawns, not monsters already alive; the total is held down by the
    // maximum of each kind. With two kinds limited to 2 and 3, none alive and a loop limit of 10,
    // the batch ends after 5. The kinds are recounted each round so that monsters just spawned are
    // included.
    for (int32_t n = 0; n < maximumNumberOfEntities; ++n) {
        // Only kinds below their maximum; the batch ends when none is left.
        std::vector<int32_t> admissible;
        for (size_t i = 0; i < entities.size(); ++i) {
            const TemplateInfo& info = InfoOf(entities[i]);
            if (info.hasEntity && !EntityKindAtMaximum(info)) admissible.push_back(static_cast<int32_t>(i));
        }
        if (admissible.empty() || points.empty()) return;
        const int32_t kind = admissible[static_cast<size_t>(Draw(world, admissible.size()))];
        // Points are drawn without an occupancy test, so several monsters can start at the same
        // one.
        plat::Transform* point = points[static_cast<size_t>(Draw(world, points.size()))];
        net::NetworkObject* spawned =
            runner->Spawn(entities[static_cast<size_t>(kind)].path, point->Position(), point->Rotation(), inputAuth);
        if (!spawned) return;
        spawned->GetTransform().SetPositionAndRotation(point->Position(), point->Rotation());
        // State authority is given up here, unlike for the exit, which stays with this client.
        spawned->ReleaseStateAuthority();
    }
}

void ObjectSpawner::SpawnItems() {
    plat::World& world = GetWorld();
    for (int32_t round = 0; round < maximumNumberOfItems && !items.empty(); ++round) {
        // Kinds at their maximum leave the list for good.
        std::erase_if(items, [this](const plat::TemplateRef& t) {
            // Templates that could not be read or hold no item have hasItem false and leave the
            // list here too, so later steps can rely on the item facts.
            const TemplateInfo& info = InfoOf(t);
            return !info.hasItem || ItemKindAtMaximum(info);
        });
        // Only templates that may still go somewhere: wall items while wall
        // points are left, and only where a free point remains.
        const std::vector<plat::Vector3> taken = ItemPositions(world);
        // Both lists come from one reading of the item positions, renewed each round so that the
        // item placed in the previous round blocks its point.
        const std::vector<int32_t> freeWall = FreeItemPoints(itemWallSpawnPoints, taken);
        const std::vector<int32_t> freeNormal = FreeItemPoints(itemSpawnPoints, taken);
        // The wall limit covers the spawner's whole life. With 3 wall points, no fourth wall item
        // is spawned even after one has been carried away and its point is free again.
        const bool wallPointsLeft = spawnedWallItems < static_cast<int64_t>(itemWallSpawnPoints.size());
        std::vector<int32_t> admissible;
        for (size_t i = 0; i < items.size(); ++i) {
            const TemplateInfo& info = InfoOf(items[i]);
            if (info.onWall ? (wallPointsLeft && !freeWall.empty()) : !freeNormal.empty())
                admissible.push_back(static_cast<int32_t>(i));
        }
        if (admissible.empty()) return;
        const int32_t pick = admissible[static_cast<size_t>(Draw(world, admissible.size()))];
        // This must be a copy: the last line of the round erases from items, and a reference into
        // that vector would not survive it.
        const plat::TemplateRef templ = items[static_cast<size_t>(pick)];
        const TemplateInfo info = InfoOf(templ);
        const auto& points = info.onWall ? itemWallSpawnPoints : itemSpawnPoints;
        // This is the same list the admissible test looked at, so it has at least one entry for
        // the drawn template.
        const std::vector<int32_t>& free = info.onWall ? freeWall : freeNormal;
        if (info.onWall) ++spawnedWallItems;
        const int32_t at = free[static_cast<size_t>(Draw(world, free.size()))];
        plat::Transform* point = points[static_cast<size_t>(at)].Get();
        const plat::Vector3 position = point->Position();
        const plat::Quaternion rotation = point->Rotation();

        net::NetworkObject* spawned = nullptr;
        SpawnerItem* item = SpawnItemAt(templ, position, rotation, &spawned);
        // A failed spawn ends the whole batch instead of trying another template.
        if (!spawned) return;
        spawned->ReleaseStateAuthority();
        spawned->GetTransform().SetPositionAndRotation(position, rotation);
        if (item) {
            const Items kind = item->ItemKind();
            if (kind == Items::Flashlight || kind == Items::SquirtGun)
                item->SetStartCharge(static_cast<float>(world.GetRandom().RangeInt(20, 69)));
            else if (kind == Items::Chips)
                item->SetStartCharge(static_cast<float>(world.GetRandom().RangeInt(2, 9)));
        }
        // The removal at the start of a round would come too late after the last one, so a kind
        // just filled is taken out here. Other templates of the same kind go at the next round's
        // start.
        if (ItemKindAtMaximum(info)) std::erase(items, templ);
    }
}

void ObjectSpawner::SpawnTheExit() {
    plat::World& world = GetWorld();
    // Once an exit has been seen the flag stays set, so no further exit is spawned even if that
    // one disappears. An exit spawned below sets the flag only when a later call finds it among
    // the live items.
    for (SpawnerItem* item : world.FindObjectsOfType<SpawnerItem>())
        if (item->IsLevelExit()) weHaveAtLeastOneExit = true;
    if (weHaveAtLeastOneExit || !exitTemplate) return;
    const TemplateInfo& info = InfoOf(exitTemplate);
    const auto& points = info.onWall ? itemWallSpawnPoints : itemSpawnPoints;
    std::optional<int32_t> pointIndex = DrawFreeItemPoint(points);
    if (!pointIndex) {
        world.GetLog().Warn("Spawner: no free point left for the exit");
        return;
    }
    // The reference is not empty, because FreeItemPoints returns only indexes of points that
    // exist.
    plat::Transform* point = points[static_cast<size_t>(*pointIndex)].Get();
    // The exit keeps this client's state authority.
    SpawnItemAt(exitTemplate, point->Position(), point->Rotation());
}

// ---------------------------------------------------------------------------
// "Level 3" car rooms, monster chips, the knife's hit effect

void ObjectSpawner::LockTheDoorsOfEmptyCarRooms() {
    // All doors are locked first and then only those of rooms with a car are opened. Without a
    // parent for the cars, every door therefore stays locked.
    for (const auto& door : level3CarRoomDoors)
        if (SpawnerItem* d = DoorItem(door)) d->SetLocked(true);
    plat::Transform* cars = carsParent.Get();
    if (!cars) return;
    // Point i belongs to door i, and the shorter list sets the end: with 4 points and 3 doors, the
    // fourth point is ignored.
    for (size_t i = 0; i < vehicleSpawnPoints.size() && i < level3CarRoomDoors.size(); ++i) {
        plat::Transform* point = vehicleSpawnPoints[i].Get();
        SpawnerItem* door = DoorItem(level3CarRoomDoors[i]);
        if (!point || !door) continue;
        // A car 1.5 from the point unlocks its door, while one exactly 2 away does not. Only
        // direct children of the cars' parent are checked.
        for (plat::Transform* child : cars->Children())
            if (plat::Distance(child->Position(), point->Position()) < kCarRoomDoorNear) door->SetLocked(false);
    }
}

void ObjectSpawner::SpawnEntityChips(plat::Vector3 entityCorpse) {
    plat::World& world = GetWorld();
    // An item already lying at the corpse blocks the spawn, so repeated calls for one corpse do
    // not pile up chips while the first still lies there.
    if (!entityChips || ItemNear(world, entityCorpse)) return;
    net::NetworkObject* spawned = nullptr;
    SpawnerItem* chips = SpawnItemAt(entityChips, entityCorpse, plat::Quaternion::Identity(), &spawned);
    if (!spawned) return;
    if (chips) chips->SetStartCharge(static_cast<float>(world.GetRandom().RangeInt(20, 99)));
    spawned->GetTransform().SetPositionAndRotation(entityCorpse, plat::Quaternion::Identity());
}

void ObjectSpawner::SpawnKnifeEffect(plat::Vector3 where, plat::Vector3 forward) {
    plat::World& world = GetWorld();
    // The same test keeps a second effect from appearing where an item already is, within 0.01 of
    // the hit.
    if (!knifeHitEffect || ItemNear(world, where)) return;
    // The effect is turned to look along the given direction, with world up fixing its roll.
    const plat::Quaternion facing = plat::Quaternion::LookRotation(forward, plat::Vector3::Up());
    net::NetworkObject* spawned = nullptr;
    SpawnerItem* effect = SpawnItemAt(knifeHitEffect, where, facing, &spawned);
    if (!spawned) return;
    if (effect) effect->SetStartCharge(static_cast<float>(world.GetRandom().RangeInt(20, 99)));
    spawned->GetTransform().SetPositionAndRotation(where, facing);
    spawned->GetTransform().SetForward(forward);
}

}  // namespace game
