#include <gtest/gtest.h>

#include "game/account/AccountRecords.h"
#include "game/account/ReplyText.h"
#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "support/GameWorld.h"

namespace {

using namespace game;

const char* kDefault = "https://models.example/default.glb";

std::string Record(std::vector<std::string> fields) {
    std::string out = "Success!";
    for (const auto& f : fields) out += "|" + f;
    return out;
}

std::vector<std::string> FullAccount() {
    return {"ID-1", "Bob", "4", "bob@example.invalid", "", "2026-01-02", "2025-05-05", "12345", "77",
            "Knife A&Car B", "https://models.example/bob.glb&Knife A&&Car B", "1", "0", "Level 2", "VOR_knife",
            "Wave,Dance&Wave"};
}

TEST(ReplyTextTest, SplitsKeepEmptyPiecesAndReadBounded) {
    EXPECT_EQ(SplitKeep("a||b|", '|'), (std::vector<std::string_view>{"a", "", "b", ""}));
    EXPECT_EQ(SplitKeep("", '&').size(), 1u);
    ReplyFields f("Success!|12|x");
    EXPECT_EQ(f.Int(1), 12);
    EXPECT_FALSE(f.Int(2));
    EXPECT_FALSE(f.Int(7));
    EXPECT_EQ(f[7], "");
    EXPECT_FALSE(ReplyFields("Success!| 5").Int(1));
}

TEST(AccountRecordTest, ReadsEveryFieldByItsRule) {
    auto r = ReadAccountRecord(Record(FullAccount()), kDefault);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id, "ID-1");
    EXPECT_EQ(r->profilePicture, 4);
    EXPECT_TRUE(r->rank.isPoints);
    EXPECT_EQ(r->rank.points, 12345);
    EXPECT_EQ(r->chips, 77);
    EXPECT_EQ(r->boughtSkins, (std::vector<std::string>{"Knife A", "Car B"}));
    EXPECT_EQ(r->equippedSkins.size(), 4u);
    EXPECT_TRUE(r->isMod);
    EXPECT_FALSE(r->readRules);
    EXPECT_EQ(r->emotes, "Wave,Dance&Wave");

    struct Case {
        size_t field;
        std::string value;
        bool valid;
    } cases[] = {
        {3, "", true},       // profile picture 1
        {3, "x", false},
        {8, "VIP", true},
        {8, "-1500", true},
        {8, "12k", false},
        {8, "99999999999", false},
        {9, "", false},
        {9, "+5", false},
        {11, "", true},      // one entry, the default link
        {11, "&", true},     // two entries
    };
    for (const auto& c : cases) {
        auto fields = FullAccount();
        fields[c.field - 1] = c.value;
        EXPECT_EQ(ReadAccountRecord(Record(fields), kDefault).has_value(), c.valid) << c.field << "=" << c.value;
    }
    auto fields = FullAccount();
    fields[10] = "";
    EXPECT_EQ(ReadAccountRecord(Record(fields), kDefault)->equippedSkins, (std::vector<std::string>{kDefault}));
    fields[10] = "&";
    EXPECT_EQ(ReadAccountRecord(Record(fields), kDefault)->equippedSkins,
              (std::vector<std::string>{kDefault, ""}));
}

TEST(AccountRecordTest, TooShortIsNotARecordAndTheDiscordVariantIsShorter) {
    auto fields = FullAccount();
    fields.pop_back();
    EXPECT_FALSE(ReadAccountRecord(Record(fields), kDefault));
    EXPECT_FALSE(ReadAccountRecord("Success!", kDefault));
    EXPECT_FALSE(ReadAccountRecord("", kDefault));
    fields.pop_back();  // fields 1 to 14
    auto discord = ReadAccountRecord(Record(fields), kDefault, true);
    ASSERT_TRUE(discord);
    EXPECT_FALSE(discord->skinUnlocks);
    EXPECT_FALSE(discord->emotes);
    fields.pop_back();
    EXPECT_FALSE(ReadAccountRecord(Record(fields), kDefault, true));
}

TEST(AccountRecordTest, StoringFillsTheAccountAndLeavesAnEmptyBanAlone) {
    auto world = testing_support::MakeGameWorld();
    AccountInfo& account = AccountInfo::Get();
    account.banned = "Earlier";
    account.rankRaw = 5;
    auto fields = FullAccount();
    fields[7] = "-1500";
    StoreAccountRecord(*ReadAccountRecord(Record(fields), kDefault), account, CommonVars::Get());
    EXPECT_EQ(account.rank, "-1");
    EXPECT_EQ(account.rankRaw, -1500);
    EXPECT_EQ(account.banned, "Earlier");
    EXPECT_EQ(CommonVars::Get().nextLevel, "Level 2");
    EXPECT_EQ(account.skin_unlocks, "VOR_knife");
    fields[7] = "VIP";
    fields[4] = "Bad Username";
    StoreAccountRecord(*ReadAccountRecord(Record(fields), kDefault), account, CommonVars::Get());
    EXPECT_EQ(account.rank, "VIP");
    EXPECT_EQ(account.rankRaw, -1500);
    EXPECT_EQ(account.banned, "Bad Username");
}

TEST(UserInfoRecordTest, FieldThirteenIsTheInventoryAndNumbersMustParse) {
    auto world = testing_support::MakeGameWorld();
    std::vector<std::string> fields = {"ID-1", "Bob", "2", "", "", "e", "c", "4000", "10", "", "", "0",
                                       "57&0&2&0&1&80"};
    auto r = ReadUserInfoRecord(Record(fields));
    ASSERT_TRUE(r);
    AccountInfo& account = AccountInfo::Get();
    account.read_rules = true;
    StoreUserInfoRecord(*r, account);
    EXPECT_EQ(account.inventory, "57&0&2&0&1&80");
    EXPECT_TRUE(account.read_rules);  // not in this record
    EXPECT_EQ(account.equipped_skins, (std::vector<std::string>{""}));  // an empty slot 0 stays empty
    EXPECT_EQ(account.rank, "4");
    for (size_t field : {3u, 8u, 9u}) {
        auto broken = fields;
        broken[field - 1] = "";
        EXPECT_FALSE(ReadUserInfoRecord(Record(broken))) << field;
    }
    fields.pop_back();
    EXPECT_FALSE(ReadUserInfoRecord(Record(fields)));
}

TEST(ShortRecordTest, FiveFieldsOrNothing) {
    auto world = testing_support::MakeGameWorld();
    auto r = ReadShortAccountRecord("Success!|ID-1|Bob|bob@x||2026-01-03");
    ASSERT_TRUE(r);
    AccountInfo& account = AccountInfo::Get();
    StoreShortAccountRecord(*r, account);
    EXPECT_EQ(account.username, "Bob");
    EXPECT_EQ(account.edit_date, "2026-01-03");
    EXPECT_EQ(account.banned, "");
    EXPECT_FALSE(ReadShortAccountRecord("Success!|ID-1|Bob|bob@x|"));
}

}  // namespace
