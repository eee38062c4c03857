// Where the players of every level wake: each spawn point stands on the
// level's floor and looks out along open floor, not into a wall a step away.
#include <gtest/gtest.h>

#include <string>

#include "game/levels/LevelList.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsWorld.h"
#include "support/GameWorld.h"

namespace {

// The player's eyes above the feet and the clear view a waking player needs.
constexpr float kEyeHeight = 1.65f;
constexpr float kClearView = 2.0f;

class LevelSpawnPointsTest : public ::testing::TestWithParam<std::string> {};

TEST_P(LevelSpawnPointsTest, EverySpawnPointStandsOnTheFloorAndLooksIntoTheLevel) {
    const std::string level = GetParam();
    if (!leveltest::Present(level)) return;
    auto world = testing_support::MakeGameWorld();
    ASSERT_TRUE(world->LoadSceneNow(level));
    world->Step(2);
    plat::GameObject* points = world->FindWithTag("Respawn");
    ASSERT_NE(points, nullptr) << level << " has no spawn points";
    ASSERT_FALSE(points->transform.Children().empty());

    plat::CurrentWorldScope scope(*world);
    plat::PhysicsWorld& physics = plat::PhysicsWorld::Of(*world);
    plat::LayerMask everything;
    everything.value = ~0u;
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

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelSpawnPointsTest, ::testing::ValuesIn(leveltest::BuildListLevels()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return leveltest::TestNameOf(info.param);
                         });

}  // namespace
