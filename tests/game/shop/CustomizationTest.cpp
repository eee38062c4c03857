// The menu character wears the account's avatar string, where the player
// sees it beside the start menu, and the shop's Suit tab changes its colours
// and logo and saves them to the account; against the local backend.
#include "game/avatar/CharacterCustomizationHandler.h"
#include "game/core/AccountInfo.h"
#include "game/shop/ShopFixture.h"
#include "platform/render/Camera.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

namespace {

using game::CharacterCustomizationHandler;
using shoptest::ShopTest;

plat::Color BaseColor(plat::Renderer* r, size_t slot = 0) {
    if (!r) return {-1, -1, -1, -1};
    const auto& m = r->Materials();
    if (slot >= m.size() || !m[slot]) return {-1, -1, -1, -1};
    return m[slot]->GetColor("_BaseColor");
}

CharacterCustomizationHandler* MenuCharacter(menutest::Peer& p) {
    p.world->MakeCurrent();
    return p.world->FindObjectOfType<CharacterCustomizationHandler>(true);
}

// What the player sees of one body: which rig shows and how it is painted.
struct Dress {
    bool female;
    plat::Color visor, suit, gloves, belt, shoes;
    std::string logo;
};

Dress Seen(CharacterCustomizationHandler& h) {
    const bool female = h.myAnimator && h.myAnimator == h.myAnimatorF;
    auto part = [&](auto& m, auto& f) { return female ? f.Get() : m.Get(); };
    plat::MeshRenderer* logo = part(h.logo, h.logoF);
    return {female,
            BaseColor(part(h.visor, h.visorF), 1),
            BaseColor(part(h.suit, h.suitF)),
            BaseColor(part(h.gloves, h.glovesF)),
            BaseColor(part(h.belt, h.beltF)),
            BaseColor(part(h.shoes, h.shoesF)),
            logo && logo->SharedMaterial() ? logo->SharedMaterial()->name : std::string()};
}

void ExpectDressed(CharacterCustomizationHandler& h, const Dress& want) {
    ASSERT_TRUE(h.myAnimator) << "no rig chosen";
    plat::Animator* other = (want.female ? h.myAnimatorM : h.myAnimatorF).Get();
    EXPECT_TRUE(h.myAnimator->gameObject->ActiveInHierarchy());
    EXPECT_FALSE(other && other->gameObject->ActiveInHierarchy());
    const Dress seen = Seen(h);
    EXPECT_EQ(seen.female, want.female);
    EXPECT_EQ(seen.visor, want.visor);
    EXPECT_EQ(seen.suit, want.suit);
    EXPECT_EQ(seen.gloves, want.gloves);
    EXPECT_EQ(seen.belt, want.belt);
    EXPECT_EQ(seen.shoes, want.shoes);
    EXPECT_EQ(seen.logo, want.logo);
}

// The first mostly opaque interface graphic drawn over this pixel, or null.
plat::GameObject* InterfaceOver(plat::World& world, plat::Vector2 pixel) {
    plat::GameObject* over = nullptr;
    for (const plat::ui::DrawItem& item : world.State<plat::ui::UiSystem>().DrawList()) {
        plat::ui::RectTransform* rect = item.graphic ? item.graphic->GetRectTransform() : nullptr;
        if (item.alpha >= 0.9f && rect && rect->ContainsScreenPoint(pixel)) over = item.graphic->gameObject;
    }
    return over;
}

// Where the menu character's chest is on the screen.
plat::Vector2 ChestOnScreen(menutest::Peer& p, CharacterCustomizationHandler& h) {
    plat::Camera* camera = plat::Camera::Main(*p.world);
    plat::Transform* chest = h.myAnimator->gameObject->transform.Find("Armature/Hips/Spine/Spine1/Spine2");
    if (!camera || !chest) return {-1, -1};
    const plat::Vector3 at = camera->WorldToScreenPoint(chest->Position());
    return at.z > 0 ? plat::Vector2{at.x, at.y} : plat::Vector2{-1, -1};
}

const plat::Color kRed{1, 0, 0, 1}, kCyan{0, 1, 1, 1}, kMagenta{1, 0, 1, 1}, kWhite{1, 1, 1, 1};
const plat::Color kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kBlack{0, 0, 0, 1}, kGrey{0.5f, 0.5f, 0.5f, 1};
const plat::Color kYellow{1, 0.92156863f, 0.015686275f, 1};

// After the login the menu character shows the account's body in its
// colours and logo, in the open beside the start menu.
TEST_F(ShopTest, TheMenuCharacterWearsTheAccountsAvatarString) {
    struct Case {
        std::string user, avatar;
        Dress dress;
    };
    const Case cases[] = {
        {"Fem", "F,red,cyan,magenta,white,green,Vusk", {true, kRed, kCyan, kMagenta, kWhite, kGreen, "Vusk"}},
        {"Man", "M,blue,gray,yellow,black,white,Tolvane", {false, kBlue, kGrey, kYellow, kBlack, kWhite, "Tolvane"}},
        // "f" is no female body, "Red" no colour name, and an unknown logo
        // takes the first logo of the list.
        {"Odd", "f,Red,grey,cyan,magenta,red,Nope", {false, kBlack, kGrey, kCyan, kMagenta, kRed, "Brasquell"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.avatar);
        menutest::Peer& p = AddPeer(c.user, false, "&", [&](backend::Account& a) { a.equipped = c.avatar + "&&&"; });
        CharacterCustomizationHandler* h = MenuCharacter(p);
        ASSERT_NE(h, nullptr);
        ExpectDressed(*h, c.dress);
        const plat::Vector2 chest = ChestOnScreen(p, *h);
        const int width = p.world->App().screenWidth, height = p.world->App().screenHeight;
        EXPECT_TRUE(chest.x > 0 && chest.x < width && chest.y > 0 && chest.y < height) << "the character is off screen";
        plat::GameObject* over = InterfaceOver(*p.world, chest);
        EXPECT_EQ(over, nullptr) << "the start menu hides the character under " << (over ? over->Name() : "");
    }
}

// The Suit tab paints the menu character as the player picks; Save sends the
// new avatar string with the body kept, and the next login wears it.
TEST_F(ShopTest, TheSuitTabPaintsTheCharacterAndSavingKeepsItForTheNextLogin) {
    menutest::Peer& p = OpenShop([](backend::Account& a) { a.equipped = "F,red,cyan,magenta,white,green,Vusk&&&"; });
    ASSERT_TRUE(Click(p, "Shop/Panel/Suit"));
    ASSERT_TRUE(p.ui->Visible("Shop/Panel/Suit List"));
    EXPECT_FALSE(p.ui->Visible("Shop/Panel/Knives List"));
    for (const char* button : {"Visor Row/yellow", "Suit Row/blue", "Gloves Row/black", "Belt Row/grey",
                               "Shoes Row/white", "Tolvane"})
        ASSERT_TRUE(Click(p, std::string("Shop/Panel/Suit List/") + button)) << button;
    const Dress picked{true, kYellow, kBlue, kBlack, kGrey, kWhite, "Tolvane"};
    CharacterCustomizationHandler* h = MenuCharacter(p);
    ASSERT_NE(h, nullptr);
    ExpectDressed(*h, picked);
    EXPECT_EQ(server->Count("/vayle/buy-or-apply-skin.php"), 0u);  // nothing is sent before Save

    ASSERT_TRUE(Click(p, "Shop/Panel/Suit List/Save"));
    ASSERT_TRUE(Settle(p));
    const std::string saved = "F,yellow,blue,black,grey,white,Tolvane";
    auto form = LastForm("/vayle/buy-or-apply-skin.php");
    EXPECT_EQ(form["buy"], "avatar");
    EXPECT_EQ(form["skin"], "");
    EXPECT_EQ(form["price"], "");
    EXPECT_EQ(form["equipped_skins"].substr(0, saved.size() + 1), saved + "&");
    EXPECT_EQ(server->AccountNamed("Shopper")->equipped.substr(0, saved.size()), saved);
    p.world->MakeCurrent();
    EXPECT_EQ(game::AccountInfo::Get().equipped_skins.at(0), saved);
    EXPECT_EQ(Notice(), game::LangStrings::Get().skinApplied);
    ExpectDressed(*h, picked);  // the skin sync dresses it again from slot 0

    menutest::Peer& again = AddPeer("Shopper");
    CharacterCustomizationHandler* next = MenuCharacter(again);
    ASSERT_NE(next, nullptr);
    ExpectDressed(*next, picked);
}

// Saving needs an avatar string to keep the body of: over an avatar model
// link the panel refuses and sends nothing.
TEST_F(ShopTest, SavingTheSuitOverAnAvatarLinkIsRefused) {
    menutest::Peer& p = OpenShop([](backend::Account&) {});
    game::AccountInfo::Get().equipped_skins = {"https://models.example.invalid/a.glb", "", "", ""};
    ASSERT_TRUE(Click(p, "Shop/Panel/Suit"));
    ASSERT_TRUE(Click(p, "Shop/Panel/Suit List/Save"));
    EXPECT_EQ(ErrorTitle(p), "Invalid Character Info");
    Frames(10);
    EXPECT_EQ(server->Count("/vayle/buy-or-apply-skin.php"), 0u);
}

}  // namespace

// The open shop, on every tab the suit's included, lies over the whole chat
// panel: no edge of the chat shows beside it.
TEST_F(ShopTest, TheOpenShopCoversTheChatPanel) {
    menutest::Peer& p = OpenShop([](backend::Account&) {});
    for (const char* tab : {"Knives", "Cars", "Suit"}) {
        OpenTab(p, tab);
        p.world->Step(1);
        ASSERT_TRUE(p.ui->Visible("Chat/Panel"));
        const plat::Rect chat = p.ui->Find("Chat/Panel")->GetComponent<plat::ui::RectTransform>()->ScreenRect();
        const plat::Rect shop = p.ui->Find("Shop/Panel")->GetComponent<plat::ui::RectTransform>()->ScreenRect();
        EXPECT_LE(shop.XMin(), chat.XMin()) << tab;
        EXPECT_GE(shop.XMax(), chat.XMax()) << tab;
        EXPECT_LE(shop.YMin(), chat.YMin()) << tab;
        EXPECT_GE(shop.YMax(), chat.YMax()) << tab;
    }
}
