// Where the exits of every level lead: each exit a level holds (placed, or
// the no-clip point its spawner puts in) reads the list of that level's own
// row, every entry names a level of the build list whose scene loads, and
// every level can be reached from "Level 0".
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/core/ObjectSpawner.h"
#include "game/levels/LevelList.h"
#include "game/world/Item.h"
#include "platform/core/World.h"
#include "support/GameWorld.h"

namespace {

using game::Item;

// The levels each exit of `level` may lead to, from a loaded copy of the level.
std::set<std::string> NextLevelsOf(const std::string& level) {
    std::set<std::string> next;
    auto world = testing_support::MakeGameWorld();
    EXPECT_TRUE(world->LoadSceneNow(level));
    world->Step(2);
    testing_support::ExpectOnlyInfoLogged(*world);
    std::vector<Item*> exits;
    for (Item* item : world->FindObjectsOfType<Item>(true))
        if (item->isExit) exits.push_back(item);
    // The spawner's first item is the exit it adds to a level that has none.
    if (auto* spawner = world->FindObjectOfType<game::ObjectSpawner>(true); spawner && !spawner->items.empty()) {
        plat::GameObject* fallback = world->Instantiate(spawner->items[0].path);
        EXPECT_NE(fallback, nullptr) << spawner->items[0].path;
        if (Item* item = fallback ? fallback->GetComponent<Item>() : nullptr) exits.push_back(item);
    }
    EXPECT_FALSE(exits.empty()) << level << " has no way out";
    for (Item* exit : exits) {
        SCOPED_TRACE(exit->gameObject->Name());
        const std::vector<std::string>* list = leveltest::ExitListIn(*exit, level);
        if (!list) {
            ADD_FAILURE() << level << " has no row in the exits' table";
            continue;
        }
        EXPECT_FALSE(list->empty()) << "an exit with nowhere to go";
        for (const std::string& key : *list) {
            EXPECT_TRUE(Item::IsLevelKey(*world, key)) << key;
            EXPECT_NE(leveltest::LevelOfKey(key), level) << "an exit back into the same level";
            next.insert(leveltest::LevelOfKey(key));
        }
    }
    return next;
}

TEST(LevelExitsTest, EveryExitLeadsToALevelThatLoadsAndEveryLevelIsReachedFromLevel0) {
    std::map<std::string, std::set<std::string>> edges;
    for (const std::string& level : leveltest::BuildListLevels()) {
        SCOPED_TRACE(level);
        if (leveltest::Present(level)) edges[level] = NextLevelsOf(level);
    }
    std::set<std::string> targets;
    for (const auto& [from, to] : edges) targets.insert(to.begin(), to.end());
    for (const std::string& target : targets) {
        SCOPED_TRACE("leads to " + target);
        if (!leveltest::Present(target)) continue;
        auto world = testing_support::MakeGameWorld();
        EXPECT_TRUE(world->LoadSceneNow(target));
    }

    // Through the exits of the levels there are, from the first level.
    std::set<std::string> reached{"Level 0"};
    for (std::vector<std::string> open{"Level 0"}; !open.empty();) {
        const std::string at = open.back();
        open.pop_back();
        for (const std::string& to : edges[at])
            if (reached.insert(to).second) open.push_back(to);
    }
    for (const auto& [level, to] : edges) {
        if (level != "Entity Test") {
            EXPECT_TRUE(reached.count(level)) << level << " cannot be reached from Level 0";
        }
    }
}

}  // namespace
