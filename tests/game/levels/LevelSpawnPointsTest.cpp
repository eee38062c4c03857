// The spawn points of every level: the players wake on the floor looking out
// along open floor, not into a wall a step away, and the items that appear
// at the item points come to rest on the floor.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/levels/LevelList.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsWorld.h"
#include "support/GameWorld.h"

namespace {

// The player's eyes above the feet and the clear view a waking player needs.
constexpr float kEyeHeight = 1.65f;
constexpr float kClearView = 2.0f;

class LevelSpawnPointsTest : public ::testing::TestWithParam<std::string> {
protected:
    // The level, loaded and settled; null when this build leaves it out.
    static std::unique_ptr<plat::World> Load(const std::string& level) {
        if (!leveltest::Present(level)) return nullptr;
        auto world = testing_support::MakeGameWorld();
        EXPECT_TRUE(world->LoadSceneNow(level));
        world->Step(2);
        return world;
    }
    static plat::LayerMask Everything() {
        plat::LayerMask everything;
        everything.value = ~0u;
        return everything;
    }
};

TEST_P(LevelSpawnPointsTest, EverySpawnPointStandsOnTheFloorAndLooksIntoTheLevel) {
    const std::string level = GetParam();
    auto world = Load(level);
    if (!world) return;
    plat::GameObject* points = world->FindWithTag("Respawn");
    ASSERT_NE(points, nullptr) << level << " has no spawn points";
    ASSERT_FALSE(points->transform.Children().empty());

    plat::CurrentWorldScope scope(*world);
    plat::PhysicsWorld& physics = plat::PhysicsWorld::Of(*world);
    const plat::LayerMask everything = Everything();
    for (plat::Transform* point : points->transform.Children()) {
        SCOPED_TRACE(point->gameObject->Name());
        const plat::Vector3 at = point->Position();
        EXPECT_TRUE(physics.Linecast(at + plat::Vector3{0, 0.5f, 0}, at - plat::Vector3{0, 0.3f, 0}, everything))
            << "no floor under the spawn point";
        EXPECT_FALSE(physics.Linecast(at + plat::Vector3{0, 0.5f, 0}, at + plat::Vector3{0, 0.05f, 0}, everything))
            << "the spawn point is inside something";

        plat::Vector3 ahead = point->Forward();
        ahead.y = 0;
        const plat::Vector3 eye = at + plat::Vector3{0, kEyeHeight, 0};
        EXPECT_FALSE(physics.Linecast(eye, eye + ahead.Normalized() * kClearView, everything))
            << "the player wakes facing a wall less than " << kClearView << " m ahead";
    }
}

// A loose item sinks until the ground ray under it finds the floor, so the
// floor under every item point must answer that ray, else the item sinks
// through it and pops back up, over and over.
TEST_P(LevelSpawnPointsTest, TheGroundRayFindsTheFloorUnderEveryItemPoint) {
    auto world = Load(GetParam());
    if (!world) return;
    plat::GameObject* points = world->Find("Item Spawn Points");
    if (!points) return;

    plat::CurrentWorldScope scope(*world);
    plat::PhysicsWorld& physics = plat::PhysicsWorld::Of(*world);
    const plat::LayerMask everything = Everything();
    for (plat::Transform* point : points->transform.Children()) {
        SCOPED_TRACE(point->gameObject->Name());
        EXPECT_TRUE(physics.Raycast(point->Position(), {0, -1, 0}, 1.0f, everything).has_value())
            << "an item here falls through the floor";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelSpawnPointsTest, ::testing::ValuesIn(leveltest::BuildListLevels()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return leveltest::TestNameOf(info.param);
                         });

}  // namespace
