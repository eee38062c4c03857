// The shop's decisions and readers as tables: every rule of the buy-or-apply
// buttons, the discount file's bounds and the skin sync's lists.
#include <gtest/gtest.h>

#include "game/avatar/DiscountFile.h"
#include "game/avatar/PurchaseRules.h"
#include "game/avatar/ShopForms.h"

namespace {

using game::ShopVerdict;
using L = game::LangStrings;

// A zero discountedPrice or discountedRank stands for no discount: the row with a discounted rank
// of 4 leaves the price discount at 0 and is still charged the full 1200.
game::Skin Entry(std::string name, int32_t price, std::string rank, int32_t discountedPrice = 0,
                 int32_t discountedRank = 0) {
    game::Skin s;
    s.name = std::move(name);
    s.price = price;
    s.requiredRank = std::move(rank);
    s.discountedPrice = discountedPrice;
    s.discountedRank = discountedRank;
    return s;
}

// The account wears three slots in a fixed order: outfit, knife, flashlight. The row for the
// equipped knife relies on "Default Knife" being here, so changing these defaults changes what
// that row tests.
game::AccountInfo Account(std::string rank, int32_t chips) {
    game::AccountInfo a;
    a.rank = std::move(rank);
    a.chips = chips;
    a.equipped_skins = {"M,red,red,red,red,red,None", "Default Knife", "Default Flashlight"};
    return a;
}

// One row of input and expected outcome. The trailing defaults describe a decision with no refusal
// title, no privilege notice and price 0, so a row may stop right after its verdict.
struct SkinCase {
    const char* what;
    game::AccountInfo account;
    game::Skin entry;
    std::string unupdated;
    ShopVerdict verdict;
    game::LangText title = nullptr;
    bool notice = false;
    int32_t price = 0;
};

// Several rows satisfy more than one rule, and the expected verdict pins which one wins. The
// equipped knife costs 0 yet must not come out as Apply, and the free flashlight asks for rank 99
// from a level 5 account yet is applied.
TEST(ShopRules, SkinsFollowTheFirstRuleThatMatches) {
    auto mod = Account("5", 0);
    // The rank text stays "5", so only this flag can carry the account past the required rank of
    // 99 in its row.
    mod.isMod = true;
    auto unlocked = Account("5", 500);
    // Each key joins a code and a kind of item. "JX_knife" opens a knife whose requiredRank is
    // "JX", while a flashlight with the same code stays refused. An entry's requiredRank thus
    // holds either a level or such a code.
    unlocked.skin_unlocks = "MRL_knife,JX_knife";
    auto bought = Account("5", 0);
    // With 0 chips against a price of 150, only ownership can lead to Apply here.
    bought.bought_skins = {"Rusty Knife"};
    const SkinCase cases[] = {
        {"the special car", Account("5", 0), Entry("Vusk Stellar", 0, "0"), "", ShopVerdict::StellarPanel},
        {"the equipped knife", Account("5", 0), Entry("Default Knife", 0, "0"), "", ShopVerdict::AlreadyEquipped},
        {"an owned knife", bought, Entry("Rusty Knife", 150, "0"), "", ShopVerdict::Apply, nullptr, false, 150},
        {"a free entry", Account("5", 0), Entry("Default Flashlight Two", 0, "99"), "", ShopVerdict::Apply},
        {"an administrator", Account("A", 0), Entry("Golden Knife", 1200, "10"), "", ShopVerdict::AdminApply, nullptr,
         false, 1200},
        {"level 5 below rank 10", Account("5", 5000), Entry("Golden Knife", 1200, "10"), "", ShopVerdict::Refused,
         &L::notEnoughRankTitle, false, 1200},
        {"a discounted rank of 4", Account("5", 5000), Entry("Golden Knife", 1200, "10", 0, 4), "", ShopVerdict::Prompt,
         nullptr, false, 1200},
        {"exactly the discounted price", Account("5", 60), Entry("Rusty Knife", 100, "0", 60), "", ShopVerdict::Prompt,
         nullptr, false, 60},
        {"a chip short", Account("5", 59), Entry("Rusty Knife", 100, "0", 60), "", ShopVerdict::Refused,
         &L::notEnoughChipsTitle, false, 60},
        {"an unreadable level is 0", Account("banana", 500), Entry("Rusty Knife", 100, "1"), "", ShopVerdict::Refused,
         &L::notEnoughRankTitle, false, 100},
        {"a privileged rank, enough chips", Account("VIP", 2000), Entry("Golden Knife", 1200, "10"), "",
         ShopVerdict::Prompt, nullptr, true, 1200},
        {"a privileged rank, too few chips", Account("$", 100), Entry("Golden Knife", 1200, "10"), "",
         ShopVerdict::Refused, &L::notEnoughChipsTitle, false, 1200},
        {"a moderator", mod, Entry("Golden Knife", 0, "99"), "", ShopVerdict::Prompt, nullptr, true},
        {"a knife key", unlocked, Entry("Tessal Knife", 300, "JX"), "", ShopVerdict::Prompt, nullptr, false, 300},
        {"a knife key is no flashlight key", unlocked, Entry("Tessal Flashlight", 300, "JX"), "", ShopVerdict::Refused,
         &L::TessalFlashlightTitle, false, 300},
        {"no key", Account("5", 500), Entry("Ember Knife", 300, "VOR"), "", ShopVerdict::Refused, &L::VORKnifeTitle,
         false, 300},
        {"a game not updated, whatever the keys", unlocked, Entry("Glint Knife", 300, "QZ"), "VOR,MRL",
         ShopVerdict::Refused, &L::skinNotAvailableTitle, false, 300},
        {"QZ is no flashlight code", Account("5", 500), Entry("Glint Flashlight", 300, "QZ"), "MRL", ShopVerdict::Prompt,
         nullptr, false, 300},
        {"a code on a car", Account("5", 500), Entry("Some Car", 300, "VOR"), "", ShopVerdict::Prompt, nullptr, false,
         300},
    };
    for (const SkinCase& c : cases) {
        SCOPED_TRACE(c.what);
        const game::ShopDecision d = game::DecideSkin(c.account, c.entry, c.unupdated);
        EXPECT_EQ(d.verdict, c.verdict);
        // Titles are pointers to LangStrings members, so this checks which string was picked, not
        // its wording in some language.
        EXPECT_EQ(d.title, c.title);
        EXPECT_EQ(d.privilegeNotice, c.notice);
        // The price is expected on refusals too, and it is the discounted one where there is a
        // discount: 60 rather than 100 for the account with 59 chips.
        EXPECT_EQ(d.price, c.price);
    }
}

TEST(ShopRules, EmotesAreEquippedWhenOwnedAndBoughtByRankOtherwise) {
    auto owner = Account("0", 0);
    // The part before "&" lists the owned emotes, split by commas, and the part after it names the
    // equipped ones. "Yes" is therefore owned but not equipped.
    owner.emotes = "Wave,Yes&Wave";
    const SkinCase cases[] = {
        {"owned, not equipped", owner, Entry("Yes", 100, "0"), "", ShopVerdict::Apply, nullptr, false, 100},
        {"an administrator", Account("A", 0), Entry("Kiss", 500, "8"), "", ShopVerdict::AdminApply, nullptr, false,
         500},
        {"a privileged rank", Account("PRO", 500), Entry("Kiss", 500, "8"), "", ShopVerdict::Prompt, nullptr, true, 500},
        {"too low a level", Account("3", 5000), Entry("Kiss", 500, "8"), "", ShopVerdict::Refused,
         &L::notEnoughRankTitle, false, 500},
        {"too few chips", Account("9", 10), Entry("Kiss", 500, "8"), "", ShopVerdict::Refused, &L::notEnoughChipsTitle,
         false, 500},
    };
    for (const SkinCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Emotes are decided without the list of games not updated, so that column is just an
        // empty filler in these rows.
        const game::ShopDecision d = game::DecideEmote(c.account, c.entry);
        EXPECT_EQ(d.verdict, c.verdict);
        EXPECT_EQ(d.title, c.title);
        EXPECT_EQ(d.privilegeNotice, c.notice);
    }
}

TEST(ShopRules, TheDiscountFileIsReadWithBounds) {
    EXPECT_FALSE(game::DiscountFile::Parse(""));
    auto whole = game::DiscountFile::Parse("VOR,KEL");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->unupdatedTolvaneGames, "VOR,KEL");
    // Text without "&" is entirely the games list; the same segment must not turn up as a discount
    // as well.
    EXPECT_FALSE(whole->For("VOR,KEL"));

    // The leading "&" leaves the games list empty, and the "NO DISCOUNTS" segment cancels the
    // well-formed entry that follows it.
    auto off = game::DiscountFile::Parse("&NO DISCOUNTS&Rusty Knife#50#NO CHANGE");
    ASSERT_TRUE(off);
    EXPECT_EQ(off->unupdatedTolvaneGames, "");
    EXPECT_FALSE(off->For("Rusty Knife"));

    // Segments are split by "&" and each is name#price#rank. A bad one is dropped whole: negative
    // price, non-numeric price, two fields, negative rank, a price beyond int32_t, four fields.
    // Bow loses its valid price of 10 because its rank is -1, whereas Wave shows that zero is a
    // valid value for both.
    auto file = game::DiscountFile::Parse(
        "Rusty Knife#40#2&Golden Knife#-5#0&Rusty Knife#50#NO CHANGE&Neon Flashlight#abc#1&Tide Flashlight#9&"
        "Bow#10#-1&Kiss#99999999999#1&Yes#20#3#4&Wave#0#0");
    ASSERT_TRUE(file);
    struct Case {
        const char* name;
        std::optional<int32_t> price, rank;
    } cases[] = {
        {"Rusty Knife", 50, 2},  // segment 0 counts; a later price overwrites, "NO CHANGE" keeps the rank
        {"Golden Knife", {}, {}}, {"Neon Flashlight", {}, {}}, {"Tide Flashlight", {}, {}},
        {"Bow", {}, {}},        {"Kiss", {}, {}},           {"Yes", {}, {}},
        {"Wave", 0, 0},         {"Salute", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = file->For(c.name);
        // This has to be an ASSERT: after a mismatch the lines below could dereference an empty
        // optional.
        ASSERT_EQ(d.has_value(), c.price.has_value());
        if (!d) continue;
        EXPECT_EQ(d->price, *c.price);
        EXPECT_EQ(d->rank, c.rank);
    }
}

TEST(ShopRules, SlotsGrowForTheirEntryAndTheSyncDropsTrailingEmptySlots) {
    game::Skin flashlight = Entry("Neon Flashlight", 0, "0");
    // The single slot grows until the flashlight fits at index 2, and the skipped knife slot stays
    // as an empty field between two separators.
    auto slots = game::SlotsWithEntry({"M,a"}, flashlight);
    EXPECT_EQ(game::EquippedSkinsField(slots), "M,a&&Neon Flashlight&&");
    game::Skin car = Entry("Corvand Buggy", 0, "0");
    // Entry() has no parameter for this flag. It sends the entry to index 3, where "Corvand Buggy"
    // replaces "C" and the first three slots are kept.
    car.car = true;
    EXPECT_EQ(game::EquippedSkinsField(game::SlotsWithEntry({"M,a", "K", "F", "C"}, car)), "M,a&K&F&Corvand Buggy&");
    EXPECT_EQ(game::SlotsWithEntry({"M,a"}, Entry("Blue Wall Mask", 0, "0")).size(), 7u);

    // The reply has three parts split by "|": status, equipped slots, bought names. Only empty
    // slots at the end are dropped; the inner one must survive, or the flashlight would slide into
    // the knife's position.
    auto sync = game::ReadSkinSync("Success!|M,a&&Neon Flashlight&&|Neon Flashlight&Rusty Knife");
    ASSERT_TRUE(sync);
    EXPECT_EQ(sync->equipped, (std::vector<std::string>{"M,a", "", "Neon Flashlight"}));
    EXPECT_EQ(sync->bought, (std::vector<std::string>{"Neon Flashlight", "Rusty Knife"}));
    // Without the bought part there is no result at all, rather than a sync with an empty bought
    // list.
    EXPECT_FALSE(game::ReadSkinSync("Success!|M,a"));
    EXPECT_FALSE(game::ReadEmoteReply("Success!"));
    // The emote field comes back unsplit, with its trailing "&" intact, since that separator
    // divides owned from equipped.
    EXPECT_EQ(game::ReadEmoteReply("Success!|Wave&"), "Wave&");
}

}  // namespace
