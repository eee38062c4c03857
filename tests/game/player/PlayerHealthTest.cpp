// Damage that counts only on the victim's own client, death and the despawn
// after it, the win that ends a round once, the administrator's kick, a
// departure and the audio listener hand-over.
#include <gtest/gtest.h>

#include "game/core/LangStrings.h"
#include "game/player/PlayerSupport.h"
#include "game/world/Eye.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/ui/RichText.h"

using namespace playertest;
using game::CommonVars;
using game::LangStrings;
using game::UIStuff;

namespace {

// Runs two networked peers in one process, drives their players mostly through RPCs and compares
// what each peer then holds. SetUpTwo spawns alice on peer a and bob on peer b. Hit sends damage
// through the copy that a chosen peer has of the target, and Hp reads health back from a chosen
// peer's copy. CommonVars and UIStuff are looked up under a CurrentWorldScope, which selects the
// peer whose instance is meant. Effects on the other peer are read after stepping the cluster,
// because they have to travel there first.
class PlayerHealthTest : public PlayerSessionTest {
protected:
    // Two peers, each with its own player, round not started yet.
    void SetUpTwo(const std::string& bobRank = "5") {
        a = &AddPeer({"alice"});
        b = &AddPeer({"bob", bobRank});
        alice = SpawnOwn(*a, {0, 0, 0});
        // Alice is spawned and stepped before bob exists, so she is the first arrival and he is
        // the later one.
        cluster.Step(2);
        bob = SpawnOwn(*b, {3, 0, 0});
        cluster.Step(6);
        ASSERT_TRUE(alice && bob);
        // The ids are taken while both objects live, since Exists looks players up by id after
        // they have been despawned.
        aliceId = alice->Object()->Id();
        bobId = bob->Object()->Id();
    }
    // The hit goes out on the copy that from holds, so one helper can act as the victim's own
    // client or as another peer. The default enemyPos is non-zero and so counts as a source that
    // starts the cooldown; passing {0, 0, 0} gives a hit without one.
    void Hit(PlayerPeer& from, const plat::Ref<Player>& target, float damage, plat::Vector3 enemyPos = {1, 0, 0}) {
        plat::CurrentWorldScope scope(*from.world);
        Player* copy = from.CopyOf(target);
        ASSERT_NE(copy, nullptr);
        copy->Rpc(&Player::RPC_Hit, damage, enemyPos);
    }
    float Hp(PlayerPeer& on, const plat::Ref<Player>& target) {
        plat::CurrentWorldScope scope(*on.world);
        Player* copy = on.CopyOf(target);
        // A missing copy reads as -1000, which no test expects as health, so a despawned player
        // cannot be mistaken for a dead one at 0.
        return copy ? copy->hp.Get() : -1000;
    }
    bool Exists(PlayerPeer& on, net::NetworkId id) { return on.runner->FindObject(id) != nullptr; }

    PlayerPeer* a = nullptr;
    PlayerPeer* b = nullptr;
    plat::Ref<Player> alice;
    plat::Ref<Player> bob;
    net::NetworkId aliceId = 0, bobId = 0;
};

TEST_F(PlayerHealthTest, OnlyTheVictimsOwnClientCountsAHitWithAHalfSecondCooldown) {
    SetUpTwo();
    Hit(*b, alice, 10);  // another peer's damage
    cluster.Step(4);
    EXPECT_FLOAT_EQ(Hp(*a, alice), 100);

    Hit(*a, alice, 10);
    // Steps run at 60 a second. The second hit comes 0.3 s after the first and is dropped; the
    // third comes 0.6 s after the first and counts, giving 100, 90, 90, 80. The dropped hit must
    // not restart the cooldown, because only 0.3 s separate it from the third.
    cluster.Step(18);  // 0.3 s
    Hit(*a, alice, 10);
    EXPECT_FLOAT_EQ(Hp(*a, alice), 90);
    cluster.Step(18);  // 0.6 s
    Hit(*a, alice, 10);
    EXPECT_FLOAT_EQ(Hp(*a, alice), 80);

    // Hits without a source position start no cooldown.
    cluster.Step(40);
    // No step lies between these two hits, yet both count: 80 - 5 - 5 = 70.
    Hit(*a, alice, 5, {0, 0, 0});
    Hit(*a, alice, 5, {0, 0, 0});
    EXPECT_FLOAT_EQ(Hp(*a, alice), 70);
    // The health is changed on alice's own peer; these steps let it reach bob's copy, whose bar
    // shows 70 of 100 as a fill of 0.7.
    cluster.Step(4);
    EXPECT_FLOAT_EQ(Hp(*b, alice), 70);
    plat::CurrentWorldScope scope(*b->world);
    EXPECT_NEAR(b->CopyOf(alice)->hpBar->FillAmount(), 0.7f, 1e-4f);
}

TEST_F(PlayerHealthTest, DeathEndsTheRoundDespawnsAfter4SecondsAndIsNotALeave) {
    SetUpTwo();
    Hit(*a, alice, 10);
    // Forty steps are about 0.67 s, which outlasts the cooldown of the first hit so that the fatal
    // one counts.
    cluster.Step(40);
    Hit(*a, alice, 95);  // 90 -> -5
    {
        plat::CurrentWorldScope scope(*a->world);
        EXPECT_TRUE(CommonVars::Get().died);
        EXPECT_TRUE(UIStuff::Get().losePanel->ActiveSelf());
        EXPECT_EQ(alice->eye->currentState, game::EyeState::Dead);
        EXPECT_TRUE(alice->myAnimator->GetBool("dead"));
        EXPECT_TRUE(a->world->GetInput().CursorVisible());
    }
    cluster.Step(4);
    EXPECT_FLOAT_EQ(Hp(*b, alice), 0);  // clamped where it was shown
    EXPECT_EQ(b->Toast(), plat::ui::EscapeMarkup("alice") + LangStrings::Get().died);

    // A dead player takes no more damage and does not regenerate.
    Hit(*a, alice, 10, {0, 0, 0});
    // With the 4 steps above, this is about 3.57 s after the death, and the next wait makes it
    // about 4.17 s. The two checks therefore bracket the 4-second despawn.
    Seconds(3.5);
    EXPECT_FLOAT_EQ(Hp(*a, alice), 0);
    EXPECT_TRUE(Exists(*b, aliceId));
    Seconds(0.6);
    EXPECT_FALSE(Exists(*a, aliceId));
    EXPECT_FALSE(Exists(*b, aliceId));
    // The toast is still the death message, so the despawn of a dead player announced no
    // departure.
    EXPECT_EQ(b->Toast(), plat::ui::EscapeMarkup("alice") + LangStrings::Get().died);
    EXPECT_EQ(b->Rows().size(), 1u);
    {
        plat::CurrentWorldScope scope(*b->world);
        EXPECT_EQ(b->Text(UIStuff::Get().playersListText), LangStrings::Get().uiPlayersListTitle + "1");
    }
    // The dead player's peer hears through the fallback camera now.
    auto listeners = a->EnabledListeners();
    ASSERT_EQ(listeners.size(), 1u);
    EXPECT_EQ(listeners[0]->gameObject->Name(), "Fallback Camera");
}

TEST_F(PlayerHealthTest, TwoWinsInOneFrameEndTheRoundOnce) {
    SetUpTwo();
    plat::CurrentWorldScope scope(*a->world);
    alice->Won(false);
    UIStuff& ui = UIStuff::Get();
    EXPECT_TRUE(CommonVars::Get().died);
    EXPECT_TRUE(ui.winPanel->ActiveSelf());
    EXPECT_EQ(alice->eye->currentState, game::EyeState::Drug);
    // Both panels are hidden by hand, so a second run of the win would betray itself by showing
    // one of them again.
    ui.winPanel->SetActive(false);
    ui.loadingPanel->SetActive(false);
    alice->Won(true);  // a second exit touched in the same frame
    EXPECT_FALSE(ui.winPanel->ActiveSelf());
    EXPECT_FALSE(ui.loadingPanel->ActiveSelf());

    cluster.Step(2);
    EXPECT_EQ(b->Toast(), plat::ui::EscapeMarkup("alice") + LangStrings::Get().won);
    // Two steps and 1.8 s make about 1.83 s since the win, and 0.3 s more make about 2.13 s, which
    // brackets a despawn at 2 seconds, sooner than after a death.
    Seconds(1.8);
    EXPECT_TRUE(Exists(*a, aliceId));
    Seconds(0.3);
    EXPECT_FALSE(Exists(*a, aliceId));
    EXPECT_FALSE(Exists(*b, aliceId));
    // A winner leaves alive: the others see the departure.
    EXPECT_EQ(b->Toast(),
              "<color=yellow><b>" + plat::ui::EscapeMarkup("alice") + LangStrings::Get().notifPlayerLeft);
}

TEST_F(PlayerHealthTest, ANotificationCountsOnlyFromTheObjectsOwnPlayer) {
    SetUpTwo();
    {
        plat::CurrentWorldScope scope(*b->world);
        // The sender is bob's peer but the object is alice's, so the two do not match and alice's
        // peer must not show the text.
        b->CopyOf(alice)->Rpc(&Player::RPC_ShowNotification, std::string("fake"), false, false);
    }
    cluster.Step(3);
    EXPECT_NE(a->Toast(), "fake");
    {
        plat::CurrentWorldScope scope(*b->world);
        // Here bob's peer sends on bob's own object, which is accepted. The markup in the text
        // arrives as it was sent, without escaping.
        bob->Rpc(&Player::RPC_ShowNotification, std::string("Admin <color=red>bob</color> says hi"), false, false);
    }
    cluster.Step(3);
    EXPECT_EQ(a->Toast(), "Admin <color=red>bob</color> says hi");
}

TEST_F(PlayerHealthTest, AKickFromAnotherClientWithoutVerifiedIdentitiesIsIgnored) {
    // The verified administrator's kick is in tests/game/session.
    SetUpTwo("A");
    {
        plat::CurrentWorldScope scope(*b->world);
        // Bob's own object does carry the rank "A", so the kick below is refused in spite of the
        // rank and not for want of it.
        ASSERT_EQ(bob->rank.Get(), "A");
        b->CopyOf(alice)->Rpc(&Player::RPC_Kick);
        EXPECT_FALSE(b->world->GetPrefs().HasKey("KickedByAdmin")) << "sent to another it applies to nobody else";
    }
    // The steps give the kick time to arrive, so the missing key and the closed error panel mean
    // that it was ignored and not merely late.
    cluster.Step(3);
    plat::CurrentWorldScope scope(*a->world);
    EXPECT_FALSE(a->world->GetPrefs().HasKey("KickedByAdmin")) << "a self-written rank kicked a player";
    EXPECT_FALSE(UIStuff::Get().errorPanel->ActiveSelf());
}

TEST_F(PlayerHealthTest, APlayerWhoQuitsAliveIsAnnouncedAndExactlyOneListenerStays) {
    SetUpTwo();
    cluster.Step(4);
    for (PlayerPeer* p : {a, b}) {
        auto listeners = p->EnabledListeners();
        ASSERT_EQ(listeners.size(), 1u) << p->user;
        plat::CurrentWorldScope scope(*p->world);
        // The one enabled listener must belong to the peer's own player, not to its copy of the
        // other one.
        EXPECT_EQ(listeners[0]->gameObject->GetComponentInParent<Player>(true), p->own.Get()) << p->user;
        EXPECT_EQ(plat::AudioListener::Active(*p->world), listeners[0]) << p->user;
    }

    {
        plat::CurrentWorldScope scope(*b->world);
        // Bob has taken no damage, so his peer's shutdown must read as a departure and not as a
        // death.
        b->R().Shutdown(net::ShutdownReason::Ok, true);
    }
    cluster.Step(6);
    EXPECT_FALSE(Exists(*a, bobId));
    EXPECT_EQ(a->Toast(), "<color=yellow><b>" + plat::ui::EscapeMarkup("bob") + LangStrings::Get().notifPlayerLeft);
    EXPECT_EQ(a->Rows().size(), 1u);
    auto listeners = a->EnabledListeners();
    ASSERT_EQ(listeners.size(), 1u);
    plat::CurrentWorldScope scope(*a->world);
    EXPECT_EQ(listeners[0]->gameObject->GetComponentInParent<Player>(true), alice);
    plat::GameObject* fallback = a->world->Find("Fallback Camera");
    // The fallback camera may hold one listener component, but hand-overs must not pile up more of
    // them.
    EXPECT_LE(fallback->GetComponents<plat::AudioListener>().size(), 1u);
}

TEST_F(PlayerHealthTest, ASeatedPlayerWhoDiesLeavesItsSeatsStandInsHidden) {
    SetUpTwo();
    std::vector<plat::GameObject*> standIns;
    for (PlayerPeer* p : {a, b}) {
        plat::CurrentWorldScope scope(*p->world);
        // The seat gets the same name in both worlds because inAVehicle holds only a name, which
        // each peer has to match to its own object.
        plat::GameObject* seat = p->world->CreateGameObject("Seat 1");
        for (const char* name : {"Male Seated", "Female Seated"})
            standIns.push_back(p->world->CreateGameObject(name, &seat->transform));
    }
    {
        plat::CurrentWorldScope scope(*b->world);
        bob->inAVehicle = "Seat 1";
        bob->myPassengerNum = 1;
    }
    cluster.Step(4);
    {
        plat::CurrentWorldScope scope(*a->world);
        Player* seated = a->CopyOf(bob);
        // Bob was seated on his own peer only; on alice's peer his copy must have moved under that
        // world's seat with its character controller off.
        ASSERT_EQ(seated->gameObject->transform.Parent()->gameObject->Name(), "Seat 1");
        EXPECT_FALSE(seated->kcc->Enabled());
    }
    // 150 exceeds the full 100, so a single hit kills, and the wait below passes the 4-second
    // despawn.
    Hit(*b, bob, 150);
    Seconds(4.2);
    EXPECT_FALSE(Exists(*a, bobId));
    for (plat::GameObject* standIn : standIns) EXPECT_FALSE(standIn->ActiveSelf()) << standIn->Name();
}

}  // namespace
