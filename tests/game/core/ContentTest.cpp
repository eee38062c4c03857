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
        testing_support::ExpectOnlyInfoLogged(*world);
        ++loaded;
    }
    EXPECT_GE(loaded, 2);
}
