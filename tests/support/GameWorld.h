#pragma once
// A headless peer running the game's own content, for game tests.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "game/GameTypes.h"
#include "game/core/ObjectSpawner.h"
#include "platform/core/Reflection.h"
#include "platform/core/World.h"
#include "platform/net/Cluster.h"
#include "platform/web/HttpClient.h"

namespace testing_support {

// `options` completed with the game's content, types and `seed`; the new
// world is current.
inline std::unique_ptr<plat::World> MakeGameWorld(uint64_t seed = 1, plat::WorldOptions options = {}) {
    options.contentDir = CONTENT_DIR;
    options.types = &game::GameTypes();
    options.seed = seed;
    auto world = std::make_unique<plat::World>(options);
    world->MakeCurrent();
    return world;
}

// The loaded level's spawner adds no monsters at round start. Only for tests
// about something else entirely (items in hand, footsteps, cars, spectating):
// the level's Dullers find a player who stands about for half a minute, and
// their chase takes the action text and the player's health.
inline void WithoutLevelMonsters(plat::World& world) {
    plat::CurrentWorldScope scope(world);
    for (game::ObjectSpawner* s : world.FindObjectsOfType<game::ObjectSpawner>()) s->maximumNumberOfEntities = 0;
}

// Every line the world logged so far is an Info line.
inline void ExpectOnlyInfoLogged(plat::World& world) {
    for (const auto& line : world.GetLog().Recorded()) EXPECT_EQ(line.level, plat::LogLevel::Info) << line.text;
}

// Steps the cluster for `seconds` of game time at 60 frames a second.
inline void StepSeconds(plat::net::Cluster& cluster, double seconds) {
    cluster.Step(static_cast<int>(seconds * 60.0 + 0.5));
}

// A JSON file of tests/fixtures, by its path below that folder.
inline plat::Json ReadFixtureJson(const std::string& path) {
    std::ifstream in(std::string(TEST_FIXTURES) + "/" + path);
    std::stringstream text;
    text << in.rdbuf();
    return plat::Json::parse(text.str());
}

// Steps every world of the cluster until `done`, read with `world` current,
// holds; between frames the world's web client may deliver its replies.
inline bool RunClusterUntil(plat::net::Cluster& cluster, plat::World& world, const std::function<bool()>& done,
                            int maxFrames = 3000) {
    for (int i = 0; i < maxFrames; ++i) {
        {
            plat::CurrentWorldScope scope(world);
            if (done()) return true;
            auto& web = world.State<plat::web::HttpClient>();
            if (web.ActiveCount() > 0) web.WaitForActivity(10);
        }
        cluster.Frame();
    }
    plat::CurrentWorldScope scope(world);
    return done();
}

// The first object of that name in scene order, active or not.
inline plat::GameObject* FindEvenInactive(const plat::World& world, const std::string& name) {
    plat::GameObject* found = nullptr;
    world.ForEachObject(
        [&](plat::GameObject& o) {
            if (o.Name() == name) found = &o;
            return found == nullptr;
        },
        true);
    return found;
}

}  // namespace testing_support
