#pragma once
// A headless peer running the game's own content, for game tests.
#include <memory>

#include "game/GameTypes.h"
#include "platform/core/World.h"

namespace testing_support {

inline std::unique_ptr<plat::World> MakeGameWorld(uint64_t seed = 1) {
    plat::WorldOptions options;
    options.contentDir = CONTENT_DIR;
    options.types = &game::GameTypes();
    options.seed = seed;
    auto world = std::make_unique<plat::World>(options);
    world->MakeCurrent();
    return world;
}

}  // namespace testing_support
