// The Discord layer over the stand-in client: nothing reaches a world
// without a client, results and user events wait for the pump, a late
// subscriber still hears the user, and the presence lives with its
// connection.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/World.h"
#include "platform/discord/Discord.h"
#include "platform/discord/StandInDiscord.h"

namespace {

using namespace plat::discord;

struct DiscordLayerTest : ::testing::Test {
    plat::World world{plat::WorldOptions{}};
    StandInDiscord client;
};

TEST_F(DiscordLayerTest, WithoutAClientNothingConnects) {
    std::unique_ptr<Core> core;
    EXPECT_EQ(Connect(world.States(), 42, CreateFlags::Default, core), Result::NotRunning);
    EXPECT_FALSE(core);

    client.Install(world.States());
    client.SetRunning(false);
    EXPECT_EQ(Connect(world.States(), 42, CreateFlags::Default, core), Result::NotRunning);
    client.SetRunning(true);
    EXPECT_EQ(Connect(world.States(), 0, CreateFlags::Default, core), Result::InvalidClientId);
    EXPECT_FALSE(core);
    EXPECT_EQ(client.Connections(), 0u);
}

TEST_F(DiscordLayerTest, UserEventsArriveInThePumpAndReachLateSubscribers) {
    client.Install(world.States());
    std::unique_ptr<Core> core;
    ASSERT_EQ(Connect(world.States(), 42, CreateFlags::Default, core), Result::Ok);
    UserManager& users = core->GetUserManager();
    User user;
    EXPECT_EQ(users.GetCurrentUser(user), Result::NotFetched);

    std::vector<std::string> heard;
    auto early = users.OnCurrentUserUpdate([&] { heard.push_back("early"); });
    client.SetCurrentUser(User{1234567890123456789, "Ada"});
    EXPECT_TRUE(heard.empty()) << "events wait for the pump";
    EXPECT_EQ(core->RunCallbacks(), Result::Ok);
    EXPECT_EQ(heard, (std::vector<std::string>{"early"}));
    ASSERT_EQ(users.GetCurrentUser(user), Result::Ok);
    EXPECT_EQ(user.id, 1234567890123456789);
    EXPECT_EQ(user.username, "Ada");

    // Subscribing after the user is known: heard at the next pump, once.
    auto late = users.OnCurrentUserUpdate([&] { heard.push_back("late"); });
    core->RunCallbacks();
    core->RunCallbacks();
    EXPECT_EQ(heard, (std::vector<std::string>{"early", "late"}));

    // A new user reaches every subscriber still there; a dropped one hears nothing.
    early.Reset();
    client.SetCurrentUser(User{7, "Bea"});
    core->RunCallbacks();
    EXPECT_EQ(heard, (std::vector<std::string>{"early", "late", "late"}));

    // A client that quit delivers nothing.
    client.SetRunning(false);
    client.SetCurrentUser(User{8, "Cy"});
    EXPECT_EQ(core->RunCallbacks(), Result::NotRunning);
    EXPECT_EQ(heard.size(), 3u);

    // The token may outlive the connection.
    core.reset();
    late.Reset();
}

TEST_F(DiscordLayerTest, PresenceShowsAfterThePumpAndEndsWithTheConnection) {
    client.Install(world.States());
    std::unique_ptr<Core> core;
    ASSERT_EQ(Connect(world.States(), 42, CreateFlags::Default, core), Result::Ok);
    std::vector<Result> results;
    core->GetActivityManager().UpdateActivity(Activity{"Exploring", "Level 0"},
                                              [&](Result r) { results.push_back(r); });
    EXPECT_FALSE(client.ActivityOf(42));
    core->RunCallbacks();
    EXPECT_EQ(results, (std::vector<Result>{Result::Ok}));
    EXPECT_EQ(client.ActivityOf(42), (Activity{"Exploring", "Level 0"}));
    EXPECT_FALSE(client.ActivityOf(43));

    core.reset();
    EXPECT_FALSE(client.ActivityOf(42));
    EXPECT_EQ(client.Connections(), 0u);
}

}  // namespace
