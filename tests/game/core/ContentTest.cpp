#include <gtest/gtest.h>

#include "platform/core/World.h"
#include "support/GameWorld.h"

// Every scene of the build list that exists loads headless, with every
// reference resolved and every tag known.
TEST(ContentTest, BuildListScenesLoadCleanly) {
    auto world = testing_support::MakeGameWorld();
    int loaded = 0;
    for (int i = 0; i < world->SceneCount(); ++i) {
        std::string path = world->ScenePathOf(i).substr(7);  // without "Assets/"
        if (!world->GetAssets().Exists(path)) continue;
        SCOPED_TRACE(path);
        world->GetLog().ClearRecorded();
        EXPECT_TRUE(world->LoadSceneNow(world->ScenePathOf(i)));
        world->Step(2);
        for (const auto& line : world->GetLog().Recorded())
            EXPECT_EQ(line.level, plat::LogLevel::Info) << line.text;
        ++loaded;
    }
    EXPECT_GE(loaded, 2);
}
