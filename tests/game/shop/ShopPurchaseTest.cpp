// Buying and applying in the menu shop as a player does: the shop button,
// an entry, the buy button, the prompt; against the local backend.
#include "game/core/AccountInfo.h"
#include "game/core/LangStrings.h"
#include "game/core/UIStuffSetter.h"
#include "game/shop/ShopFixture.h"

namespace {

using shoptest::ShopTest;

void Rich(backend::Account& a) {
    a.chips = 500;
    a.rank = "1000";  // level 1
}

TEST_F(ShopTest, BuyingAKnifeWithEnoughChipsPaysOnceAndEquipsIt) {
    menutest::Peer& p = OpenShop(Rich);
    const game::LangStrings& s = game::LangStrings::Get();
    EXPECT_EQ(p.ui->Text("Shop/Panel/Chips Text"), "500");
    EXPECT_TRUE(p.ui->Visible("Shop/Panel/Knives List/Rusty Knife/Lock"));
    EXPECT_EQ(p.ui->Text("Shop/Panel/Knives List/Rusty Knife/Lock/Price/Price Text"), "150");

    ASSERT_TRUE(PressBuy(p, "Knives List", "Rusty Knife"));
    ASSERT_TRUE(p.ui->Visible("Interface/YesNoPanel"));
    EXPECT_EQ(p.ui->Text("Interface/YesNoPanel/Window/Title"), s.buyingPromptTitle + "\"Rusty Knife\"");
    ASSERT_TRUE(Yes(p));
    ASSERT_TRUE(Settle(p));

    auto form = LastForm("/vayle/buy-or-apply-skin.php");
    EXPECT_EQ(form["skin"], "Rusty Knife");
    EXPECT_EQ(form["price"], "150");
    EXPECT_EQ(form["buy"], "buy and apply");
    EXPECT_EQ(form["equipped_skins"], "M,red,red,red,red,red,None&Rusty Knife&&&");
    EXPECT_EQ(server->Count("/vayle/skins-of-this-user.php"), 1u);
    EXPECT_EQ(server->AccountNamed("Shopper")->chips, 350);

    const game::AccountInfo& account = game::AccountInfo::Get();
    EXPECT_EQ(account.chips, 350);
    ASSERT_GE(account.equipped_skins.size(), 2u);
    EXPECT_EQ(account.equipped_skins[1], "Rusty Knife");
    EXPECT_NE(std::find(account.bought_skins.begin(), account.bought_skins.end(), "Rusty Knife"),
              account.bought_skins.end());
    EXPECT_EQ(Notice(), s.skinApplied);
    EXPECT_EQ(p.ui->Text("Shop/Panel/Chips Text"), "350");
    EXPECT_EQ(p.ui->Text("MainMenu/AccountCard/Chips"), "350") << "the menu's account card pays too";
    EXPECT_TRUE(p.ui->Visible("Shop/Panel/Knives List/Rusty Knife/Applied"));
    EXPECT_FALSE(p.ui->Visible("Shop/Panel/Knives List/Rusty Knife/Lock"));
    EXPECT_TRUE(server->Violations().empty());

    // The knife now owned and equipped: pressing buy again only says so.
    ASSERT_TRUE(PressBuy(p, "Knives List", "Rusty Knife"));
    EXPECT_EQ(Notice(), s.skinAlreadyEquipped);
    EXPECT_EQ(server->Count("/vayle/buy-or-apply-skin.php"), 1u);
}

// Every refusal is decided before anything is sent and changes nothing.
TEST_F(ShopTest, RefusalsShowTheirPanelAndSendNothing) {
    menutest::Peer& p = OpenShop([](backend::Account& a) {
        a.chips = 100;
        a.rank = "1000";
    });
    const game::LangStrings& s = game::LangStrings::Get();
    struct Case {
        std::string list, entry, title;
    } cases[] = {
        {"Knives List", "Rusty Knife", s.notEnoughChipsTitle},  // 150 chips
        {"Knives List", "Golden Knife", s.notEnoughRankTitle},  // rank 10
        {"Knives List", "Ember Knife", s.VORKnifeTitle},        // no unlock key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        ASSERT_TRUE(PressBuy(p, c.list, c.entry));
        EXPECT_EQ(ErrorTitle(p), c.title);
        EXPECT_FALSE(p.ui->Visible("Interface/YesNoPanel"));
        ASSERT_TRUE(Click(p, "Interface/ErrorPanel/Window/Close"));
    }
    EXPECT_EQ(server->Count("/vayle/buy-or-apply-skin.php"), 0u);
    EXPECT_EQ(game::AccountInfo::Get().chips, 100);
}

// A special rank skips the rank a normal level needs: the privilege notice,
// then the prompt, and the backend sells it.
TEST_F(ShopTest, ASpecialRankBuysARankLockedKnife) {
    menutest::Peer& p = OpenShop([](backend::Account& a) {
        a.chips = 1500;
        a.rank = "VIP";
    });
    ASSERT_TRUE(PressBuy(p, "Knives List", "Golden Knife"));
    EXPECT_EQ(Notice(), game::LangStrings::Get().rankSkinPrivilege);
    ASSERT_TRUE(Yes(p));
    ASSERT_TRUE(Settle(p));
    EXPECT_EQ(game::AccountInfo::Get().chips, 300);
    EXPECT_EQ(server->AccountNamed("Shopper")->chips, 300);
    EXPECT_EQ(game::AccountInfo::Get().equipped_skins.at(1), "Golden Knife");
}

TEST_F(ShopTest, ApplyingAnOwnedKnifeSendsNoPriceAndNoPrompt) {
    menutest::Peer& p = OpenShop([](backend::Account& a) {
        Rich(a);
        a.bought = "Rusty Knife";
        a.equipped = "M,red,red,red,red,red,None&Default Knife&&";
    });
    EXPECT_FALSE(p.ui->Visible("Shop/Panel/Knives List/Rusty Knife/Lock"));
    EXPECT_TRUE(p.ui->Visible("Shop/Panel/Knives List/Default Knife/Applied"));
    ASSERT_TRUE(PressBuy(p, "Knives List", "Rusty Knife"));
    EXPECT_FALSE(p.ui->Visible("Interface/YesNoPanel"));
    ASSERT_TRUE(Settle(p));
    auto form = LastForm("/vayle/buy-or-apply-skin.php");
    EXPECT_EQ(form["buy"], "0");
    EXPECT_EQ(form["price"], "");
    EXPECT_EQ(game::AccountInfo::Get().equipped_skins.at(1), "Rusty Knife");
    EXPECT_EQ(game::AccountInfo::Get().chips, 500);
    EXPECT_TRUE(p.ui->Visible("Shop/Panel/Knives List/Rusty Knife/Applied"));
    EXPECT_FALSE(p.ui->Visible("Shop/Panel/Knives List/Default Knife/Applied"));
}

// While a purchase is on its way the buy button and the prompt do nothing:
// one request, the chips paid once.
TEST_F(ShopTest, ADoubleClickDuringAPurchaseSendsOneRequest) {
    menutest::Peer& p = OpenShop(Rich);
    // The reply waits until released; it says "Success!" without the backend
    // selling anything, so only the client's own payment shows.
    server->Script("/vayle/buy-or-apply-skin.php",
                   backend::ScriptedReply::Delay(std::chrono::milliseconds(60000), "Success!"));
    ASSERT_TRUE(PressBuy(p, "Knives List", "Rusty Knife"));
    ASSERT_TRUE(Yes(p));
    ASSERT_TRUE(RunUntil(p, [&] { return server->Count("/vayle/buy-or-apply-skin.php") == 1; }));
    EXPECT_TRUE(shop->Busy());
    // Presses that reach the shop while it waits, and the prompt's action again.
    shop->CheckSkin();
    EXPECT_FALSE(p.ui->Visible("Interface/YesNoPanel"));
    game::UIStuff::Get().code->YesAction();
    Frames(30);
    server->ReleaseHangs();
    ASSERT_TRUE(Settle(p));
    EXPECT_EQ(server->Count("/vayle/buy-or-apply-skin.php"), 1u);
    EXPECT_EQ(game::AccountInfo::Get().chips, 350);
}

// A refused purchase leaves the chips and every equipped slot as they were.
TEST_F(ShopTest, AFailedPurchaseLeavesTheEquippedSlotsAsTheyWere) {
    menutest::Peer& p = OpenShop([](backend::Account& a) {
        a.chips = 500;
        a.rank = "2000";
    });
    const auto before = game::AccountInfo::Get().equipped_skins;
    server->Script("/vayle/buy-or-apply-skin.php", backend::ScriptedReply::Text("Not enough chips!"));
    OpenTab(p, "Flashlights");
    ASSERT_TRUE(PressBuy(p, "Flashlights List", "Neon Flashlight"));
    ASSERT_TRUE(Yes(p));
    ASSERT_TRUE(Settle(p));
    EXPECT_EQ(ErrorTitle(p), game::LangStrings::Get().errorUnknownTitle);
    EXPECT_EQ(game::AccountInfo::Get().equipped_skins, before);
    EXPECT_EQ(game::AccountInfo::Get().chips, 500);
    EXPECT_EQ(server->Count("/vayle/skins-of-this-user.php"), 0u);
    EXPECT_FALSE(p.ui->Visible("Shop/Panel/Flashlights List/Neon Flashlight/Applied"));
}

// A retry sends what the action took: the entry and price of the prompt,
// even when the player previews another entry and the discount file
// changes the price meanwhile.
TEST_F(ShopTest, ARetrySendsTheEntryAndPriceOfThePrompt) {
    menutest::Peer& p = OpenShop(Rich);
    server->Script("/vayle/buy-or-apply-skin.php", backend::ScriptedReply::Status(500));
    ASSERT_TRUE(PressBuy(p, "Knives List", "Rusty Knife"));
    ASSERT_TRUE(Yes(p));
    ASSERT_TRUE(RunUntil(p, [&] { return server->Count("/vayle/buy-or-apply-skin.php") == 1; }));
    shop->PreviewSkin("Golden Knife");
    shop->skins[static_cast<size_t>(shop->previewingSkinIndex)].discountedPrice = 1;
    ASSERT_TRUE(Settle(p));
    auto sent = server->To("/vayle/buy-or-apply-skin.php");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Form(sent[0]), Form(sent[1]));
    EXPECT_EQ(Form(sent[1])["skin"], "Rusty Knife");
    EXPECT_EQ(game::AccountInfo::Get().chips, 350);
}

// The discount file is read with bounds: a good discount shows and is what
// the purchase sends; a negative or unreadable one changes nothing.
TEST_F(ShopTest, DiscountsShowOnTheirEntriesAndSetTheSentPrice) {
    server->SetFile("discounts.txt",
                    "VOR&Rusty Knife#100#NO CHANGE&Golden Knife#-5#0&Neon Flashlight#abc#1&Default Knife#7");
    menutest::Peer& p = OpenShop(Rich);
    EXPECT_EQ(shop->unupdatedTolvaneGames, "VOR");
    EXPECT_TRUE(p.ui->Visible("Shop/Panel/Knives List/Rusty Knife/Lock/Discounted Panel"));
    EXPECT_EQ(p.ui->Text("Shop/Panel/Knives List/Rusty Knife/Lock/Discounted Panel/Discount Price Text"), "100");
    for (const char* plain : {"Golden Knife", "Default Knife"})
        EXPECT_FALSE(p.ui->Visible(std::string("Shop/Panel/Knives List/") + plain + "/Lock/Discounted Panel")) << plain;
    // A game that is not updated makes its unlock skin unavailable.
    ASSERT_TRUE(PressBuy(p, "Knives List", "Ember Knife"));
    EXPECT_EQ(ErrorTitle(p), game::LangStrings::Get().skinNotAvailableTitle);
    ASSERT_TRUE(Click(p, "Interface/ErrorPanel/Window/Close"));

    ASSERT_TRUE(PressBuy(p, "Knives List", "Rusty Knife"));
    ASSERT_TRUE(Yes(p));
    ASSERT_TRUE(Settle(p));
    EXPECT_EQ(LastForm("/vayle/buy-or-apply-skin.php")["price"], "100");
    EXPECT_EQ(game::AccountInfo::Get().chips, 400);
}

TEST_F(ShopTest, BuyingAnEmoteReplacesTheEmoteListAndMarksIt) {
    menutest::Peer& p = OpenShop(Rich, "Wave,Point&Wave");
    OpenTab(p, "Emotes");
    EXPECT_FALSE(p.ui->Visible("Shop/Panel/Emotes List/Point/Lock"));
    EXPECT_FALSE(p.ui->Visible("Shop/Panel/Emotes List/Point/Applied"));
    EXPECT_TRUE(p.ui->Visible("Shop/Panel/Emotes List/Wave/Applied"));
    ASSERT_TRUE(PressBuy(p, "Emotes List", "Yes"));
    EXPECT_EQ(shop->customizationHandler->myAnimator->GetInt("Emote"), 2);
    ASSERT_TRUE(Yes(p));
    ASSERT_TRUE(Settle(p));
    EXPECT_EQ(LastForm("/vayle/update-emotes.php")["price"], "100");
    EXPECT_EQ(game::AccountInfo::Get().emotes, server->AccountNamed("Shopper")->emotes);
    EXPECT_EQ(game::AccountInfo::Get().chips, 400);
    EXPECT_TRUE(p.ui->Visible("Shop/Panel/Emotes List/Yes/Applied"));
    EXPECT_FALSE(p.ui->Visible("Shop/Panel/Emotes List/Yes/Lock"));
}

// The car tab acts on the equipped car first; previewing a car shows its
// model alone; the special car opens its panel instead of a purchase.
TEST_F(ShopTest, TheCarTabStartsAtTheEquippedCarAndPreviewsOneCarAtATime) {
    menutest::Peer& p = OpenShop([](backend::Account& a) {
        Rich(a);
        a.bought = "Corvand Buggy";
        a.equipped = "M,red,red,red,red,red,None&&&Corvand Buggy";
    });
    OpenTab(p, "Cars");
    EXPECT_TRUE(p.ui->Visible("Shop/Panel/Cars List/Corvand Buggy/Applied"));
    EXPECT_EQ(p.ui->Text("Shop/Panel/Cars List/Car Name"), "Corvand Buggy");
    ASSERT_TRUE(Click(p, "Shop/Panel/Cars List/Buy"));
    EXPECT_EQ(Notice(), game::LangStrings::Get().skinAlreadyEquipped);

    auto model = [&](const std::string& car) -> plat::GameObject* {
        for (const game::Skin& s : shop->skins)
            if (s.name == car) return s.previewCar.Get();
        return nullptr;
    };
    plat::GameObject* buggy = model("Corvand Buggy");
    plat::GameObject* stellar = model("Vusk Stellar");
    ASSERT_TRUE(buggy && stellar);
    EXPECT_TRUE(buggy->ActiveSelf());
    ASSERT_TRUE(PressBuy(p, "Cars List", "Vusk Stellar"));
    EXPECT_FALSE(buggy->ActiveSelf());
    EXPECT_TRUE(stellar->ActiveSelf());
    EXPECT_TRUE(p.ui->Visible("Shop/Stellar Panel"));
    EXPECT_EQ(p.ui->Text("Shop/Panel/Cars List/Speed Value"), "96");
    EXPECT_EQ(server->Count("/vayle/buy-or-apply-skin.php"), 0u);
}

}  // namespace
