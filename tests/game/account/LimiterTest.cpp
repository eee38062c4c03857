#include <gtest/gtest.h>

#include "game/account/AccountFixture.h"
#include "game/account/RequestLimiter.h"

namespace {

using testing_support::AccountTest;
using testing_support::ErrorShown;

class LimiterTest : public AccountTest {};

TEST_F(LimiterTest, TwentyOneActionsAMinuteThenTheNextMinute) {
    game::RequestLimiter limiter;
    int resets = 0;
    limiter.StartCooldown(*requester, [&] { ++resets; });
    EXPECT_EQ(resets, 1);
    for (int i = 0; i < 21; ++i) EXPECT_TRUE(limiter.AllowAction()) << i;
    EXPECT_FALSE(ErrorShown());
    EXPECT_FALSE(limiter.AllowAction());
    EXPECT_EQ(ErrorTitle(), Strings().errorTooManyRequestsTitle);
    EXPECT_EQ(ErrorMessage(), Strings().errorTooManyRequestsText);
    EXPECT_EQ(limiter.RequestNumber(), 21);  // a refused action is not counted
    world->StepSeconds(59.5);
    EXPECT_FALSE(limiter.AllowAction());
    world->StepSeconds(0.6);
    EXPECT_EQ(resets, 2);
    EXPECT_TRUE(limiter.AllowAction());
    EXPECT_EQ(limiter.RequestNumber(), 1);
}

TEST_F(LimiterTest, OneCooldownLoopHoweverOftenItIsStarted) {
    game::RequestLimiter limiter;
    int resets = 0;
    limiter.StartCooldown(*requester, [&] { ++resets; });
    world->StepSeconds(30);
    limiter.StartCooldown(*requester, [&] { ++resets; });  // a restart of the start routine
    EXPECT_EQ(resets, 1);
    for (int i = 0; i < 21; ++i) limiter.AllowAction();
    world->StepSeconds(29);
    EXPECT_FALSE(limiter.AllowAction());  // still the first minute
    world->StepSeconds(1.1);
    EXPECT_EQ(resets, 2);
    EXPECT_TRUE(limiter.AllowAction());

    // Stopping the component's routines ends the loop; a new start makes one again.
    requester->StopAllRoutines();
    EXPECT_FALSE(limiter.CooldownRunning());
    limiter.StartCooldown(*requester, [&] { ++resets; });
    EXPECT_TRUE(limiter.CooldownRunning());
    EXPECT_EQ(resets, 3);
}

}  // namespace
