// Every peer dresses every player from the networked avatar string: the
// other player's rig shows the suit colours and the logo, each player's
// materials are its own, the local player wears the first-person arms, and
// a short or malformed string dresses the default.
#include <gtest/gtest.h>

#include "game/avatar/CharacterCustomizationHandler.h"
#include "game/core/ControllerKCC.h"
#include "game/core/RandomSoundPlayer2000.h"
#include "game/player/PlayerSupport.h"
#include "game/world/Inventory.h"

namespace {

using game::CharacterCustomizationHandler;
using playertest::Account;
using playertest::PlayerPeer;

plat::Color BaseColor(plat::Renderer* r, size_t slot = 0) {
    if (!r) return {-1, -1, -1, -1};
    const auto& m = r->Materials();
    if (slot >= m.size() || !m[slot]) return {-1, -1, -1, -1};
    return m[slot]->GetColor("_BaseColor");
}

class DressingTest : public playertest::PlayerSessionTest {
protected:
    // Two peers; each account wears its own avatar string.
    void TwoPlayers(const std::string& first, const std::string& second) {
        a = &AddPeer(Account("alice", "5"));
        {
            plat::CurrentWorldScope scope(*a->world);
            game::AccountInfo::Get().equipped_skins = {first};
        }
        SpawnOwn(*a, {5, 0, 5});
        b = &AddPeer(Account("bob", "5"));
        {
            plat::CurrentWorldScope scope(*b->world);
            game::AccountInfo::Get().equipped_skins = {second};
        }
        SpawnOwn(*b, {-5, 0, -5});
        Seconds(1);
    }

    CharacterCustomizationHandler* Handler(PlayerPeer& on, PlayerPeer& whose) {
        game::Player* copy = on.CopyOf(whose.own);
        return copy ? copy->gameObject->GetComponent<CharacterCustomizationHandler>() : nullptr;
    }

    PlayerPeer* a = nullptr;
    PlayerPeer* b = nullptr;
};

TEST_F(DressingTest, EachPeerSeesTheOthersSuitColoursAndLogo) {
    TwoPlayers("F,blue,green,white,grey,cyan,Vusk", "M,magenta,red,yellow,black,white,Tolvane");
    plat::CurrentWorldScope scope(*a->world);
    // Alice's peer dresses Bob: the male rig, shown, in his colours.
    CharacterCustomizationHandler* bob = Handler(*a, *b);
    ASSERT_NE(bob, nullptr);
    ASSERT_TRUE(bob->myAnimatorM);
    EXPECT_EQ(bob->myAnimator, bob->myAnimatorM);
    EXPECT_TRUE(bob->myAnimatorM->gameObject->ActiveInHierarchy());
    EXPECT_FALSE(bob->myAnimatorF->gameObject->ActiveSelf());
    EXPECT_EQ(BaseColor(bob->visor.Get(), 1), (plat::Color{1, 0, 1, 1}));
    EXPECT_EQ(BaseColor(bob->suit.Get()), (plat::Color{1, 0, 0, 1}));
    EXPECT_EQ(BaseColor(bob->suitHead.Get()), (plat::Color{1, 0, 0, 1}));
    EXPECT_EQ(BaseColor(bob->gloves.Get()), (plat::Color{1, 0.92156863f, 0.015686275f, 1}));
    EXPECT_EQ(BaseColor(bob->shoes.Get()), (plat::Color{1, 1, 1, 1}));
    ASSERT_TRUE(bob->logo && bob->logo->SharedMaterial());
    EXPECT_EQ(bob->logo->SharedMaterial()->name, "Tolvane");
    // Bob's copy on Alice's peer drives the male rig's animator.
    EXPECT_EQ(a->CopyOf(b->own)->myAnimator, bob->myAnimatorM);
    EXPECT_EQ(a->CopyOf(b->own)->gameObject->GetComponent<game::ControllerKCC>()->myAnimator, bob->myAnimatorM);

    // Alice's own player, on her peer, wears the first-person arms.
    CharacterCustomizationHandler* mine = Handler(*a, *a);
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->firstPerson);
    EXPECT_EQ(mine->myAnimator, mine->myAnimatorFirstPerson);
    EXPECT_TRUE(mine->myAnimatorFirstPerson->gameObject->ActiveInHierarchy());
    EXPECT_FALSE(mine->myAnimatorF->gameObject->ActiveInHierarchy());
    EXPECT_EQ(BaseColor(mine->suitFirstPerson.Get()), (plat::Color{0, 1, 0, 1}));
    EXPECT_EQ(BaseColor(mine->glovesFirstPerson.Get()), (plat::Color{1, 1, 1, 1}));
    EXPECT_EQ(a->own->gameObject->GetComponent<game::Inventory>()->playerSkin, mine->myAnimatorFirstPerson);

    // Bob's peer dresses Alice in the female rig, with the female sounds.
    plat::CurrentWorldScope scopeB(*b->world);
    CharacterCustomizationHandler* alice = Handler(*b, *a);
    ASSERT_NE(alice, nullptr);
    EXPECT_EQ(alice->myAnimator, alice->myAnimatorF);
    EXPECT_TRUE(alice->myAnimatorF->gameObject->ActiveInHierarchy());
    EXPECT_FALSE(alice->myAnimatorM->gameObject->ActiveSelf());
    EXPECT_TRUE(alice->myAnimatorF->GetBool("female"));
    EXPECT_EQ(BaseColor(alice->suitF.Get()), (plat::Color{0, 1, 0, 1}));
    EXPECT_EQ(BaseColor(alice->beltF.Get()), (plat::Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(alice->logoF->SharedMaterial()->name, "Vusk");
    ASSERT_TRUE(alice->hitEffect);
    EXPECT_EQ(alice->hitEffect->sounds.size(), alice->femaleOofSounds.size());

    // The rigs load and run without a warning on either peer.
    testing_support::ExpectOnlyInfoLogged(*a->world);
    testing_support::ExpectOnlyInfoLogged(*b->world);
}

TEST_F(DressingTest, PaintingOneSuitNeverRepaintsAnother) {
    TwoPlayers("M,red,green,black,black,black,Vusk", "M,red,blue,black,black,black,Vusk");
    plat::CurrentWorldScope scope(*a->world);
    CharacterCustomizationHandler* bob = Handler(*a, *b);
    ASSERT_NE(bob, nullptr);
    // A third rig on the same peer, sharing the template's suit material.
    auto* spare = a->world->Instantiate(playertest::kPlayerTemplate);
    ASSERT_NE(spare, nullptr);
    auto* other = spare->GetComponent<CharacterCustomizationHandler>();
    other->SetSuitColor("cyan");
    EXPECT_EQ(BaseColor(bob->suit.Get()), (plat::Color{0, 0, 1, 1}));
    EXPECT_EQ(BaseColor(other->suit.Get()), (plat::Color{0, 1, 1, 1}));
    EXPECT_NE(bob->suit->Materials()[0], other->suit->Materials()[0]);
    a->world->Destroy(spare);
}

struct DefaultCase {
    const char* avatar;
    plat::Color suit;
};

class DressingDefaults : public DressingTest, public testing::WithParamInterface<DefaultCase> {};

TEST_P(DressingDefaults, AShortOrMalformedStringTakesTheDefaultsFields) {
    TwoPlayers("M,red,yellow,black,black,black,Vusk", GetParam().avatar);
    plat::CurrentWorldScope scope(*a->world);
    CharacterCustomizationHandler* bob = Handler(*a, *b);
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->myAnimator, bob->myAnimatorM);
    EXPECT_EQ(BaseColor(bob->visor.Get(), 1), (plat::Color{1, 0, 0, 1}));
    EXPECT_EQ(BaseColor(bob->suit.Get()), GetParam().suit);
    EXPECT_EQ(BaseColor(bob->gloves.Get()), (plat::Color{0, 0, 0, 1}));
    // "brasquell" names no logo material exactly: the first of the list.
    EXPECT_EQ(bob->logo->SharedMaterial(), bob->logos.front());
}

INSTANTIATE_TEST_SUITE_P(
    Strings, DressingDefaults,
    testing::Values(DefaultCase{"https://models.example.com/avatar.glb", {1, 0.92156863f, 0.015686275f, 1}},
                    DefaultCase{"", {1, 0.92156863f, 0.015686275f, 1}},
                    DefaultCase{"M,", {1, 0.92156863f, 0.015686275f, 1}},
                    DefaultCase{"x,,blue", {0, 0, 1, 1}},
                    DefaultCase{"M,red,Yellow", {0, 0, 0, 1}}));

}  // namespace
