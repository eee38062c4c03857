/*
 * Checks how a rank string maps to a colour and special status, how a rank field from the account
 * data updates the stored rank and points, and that account and common records are kept per world.
 * The records are reached through static getters that answer for the current world, so a scope
 * must be open before they are used.
 */
#include <gtest/gtest.h>

#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "support/GameWorld.h"

using game::AccountInfo;

TEST(AccountInfoTest, RankColoursAndSpecialRanksCompareExactly) {
    struct Case {
        const char* rank;
        plat::Color colour;
        bool special;
    };
    // Matching is case-sensitive: "a" and "vip" get plain white and are not special, just like an
    // empty or numeric rank.
    const Case cases[] = {
        {"A", {1, 0, 0, 1}, true},     {"VIP", {0, 1, 1, 1}, true},  {"ART", {1, 0.5f, 0, 1}, true},
        {"PRO", {1, 0, 1, 1}, true},   {"$", {0, 1, 0, 1}, true},    {"a", {1, 1, 1, 1}, false},
        {"", {1, 1, 1, 1}, false},     {"12", {1, 1, 1, 1}, false},  {"vip", {1, 1, 1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank);
        plat::Color got = AccountInfo::RankColor(c.rank);
        // Exact comparison works because 0, 0.5 and 1 have exact float values; alpha is not
        // compared.
        EXPECT_EQ(got.r, c.colour.r);
        EXPECT_EQ(got.g, c.colour.g);
        EXPECT_EQ(got.b, c.colour.b);
        EXPECT_EQ(AccountInfo::IsSpecialRank(c.rank), c.special);
    }
}

TEST(AccountInfoTest, RankFieldGivesTheLevelOrKeepsANamedCode) {
    // One account runs through every call, so each check depends on what the last accepted field
    // left behind.
    AccountInfo account;
    account.rankRaw = 5;
    // The level is the points divided by 1000, rounded down: 999 gives 0, 12345 gives 12.
    EXPECT_TRUE(account.ApplyRankField("999"));
    EXPECT_EQ(account.rank, "0");
    EXPECT_EQ(account.rankRaw, 999);
    EXPECT_TRUE(account.ApplyRankField("12345"));
    EXPECT_EQ(account.rank, "12");
    EXPECT_TRUE(account.ApplyRankField("1000"));
    EXPECT_EQ(account.rank, "1");
    EXPECT_TRUE(account.ApplyRankField("VIP"));
    EXPECT_EQ(account.rank, "VIP");
    EXPECT_EQ(account.rankRaw, 1000);  // a named code leaves the points alone
    // Mixed digits and letters, or a number beyond 32 bits, are refused and the earlier rank
    // stays.
    EXPECT_FALSE(account.ApplyRankField("12a"));
    EXPECT_FALSE(account.ApplyRankField("99999999999"));
    EXPECT_EQ(account.rank, "VIP");
    EXPECT_TRUE(account.IsModerator() == false);
    account.rank = "A";
    EXPECT_TRUE(account.IsModerator());
}

TEST(AccountInfoTest, EachPeerHasItsOwnRecords) {
    auto first = testing_support::MakeGameWorld(1);
    auto second = testing_support::MakeGameWorld(2);
    {
        plat::CurrentWorldScope scope(*first);
        AccountInfo::Get().username = "first";
        game::CommonVars::Get().died = true;
    }
    {
        plat::CurrentWorldScope scope(*second);
        EXPECT_EQ(AccountInfo::Get().username, "");
        EXPECT_FALSE(game::CommonVars::Get().died);
        EXPECT_EQ(game::CommonVars::Get().preferedRegion, "eu");
        AccountInfo::Get().username = "second";
    }
    // Back in the first world, its name must have survived the write made in the second.
    plat::CurrentWorldScope scope(*first);
    EXPECT_EQ(AccountInfo::Get().username, "first");
}
