// Weapons in the real "Level 0" with two peers: the look hint for players
// and monsters, strikes at monsters and players through the use key, the
// flashlight's battery, and the dark areas that set a Smiler on a lit player.
#include "InventoryPeers.h"
#include "game/core/LangStrings.h"
#include "game/world/DarkArea.h"
#include "game/world/Entity.h"
#include "game/world/Eye.h"
#include "platform/physics/Collider.h"
#include "support/GameUi.h"

namespace inventory_test {
namespace {

using game::Entity;
using game::EyeState;

class WeaponsTest : public InventoryPeers {
protected:
    // Each case puts the monster it strikes or looks at where it wants it;
    // the level's Dullers, roaming in, would take part.
    WeaponsTest() { levelMonsters = false; }
    // A monster of `templ` spawned by `owner`, `ahead` metres in front of
    // `target`'s player, facing it.
    net::NetworkId SpawnMonster(Peer& owner, Peer& target, const std::string& templ, float ahead) {
        const plat::Vector3 at = Ahead(target, ahead);
        const net::NetworkId id = owner.In([&] {
            net::NetworkObject* o = owner.runner->Spawn(templ, at, plat::Quaternion::Identity());
            return o ? o->Id() : net::NetworkId{0};
        });
        EXPECT_NE(id, 0u);
        Frames(2);
        // Blind, deaf and with nowhere to go on every peer: it stands where it was put.
        for (Peer* p : {&owner, &target})
            p->In([&] {
                if (Entity* e = Monster(*p, id)) {
                    e->hearingRange = e->eyesightDistance = 0;
                    e->pursuitHearingRange = e->pursuitEyesightDistance = 0;
                    e->wanderPoints.clear();
                }
            });
        Frames(10);
        return id;
    }
    Entity* Monster(Peer& p, net::NetworkId id) {
        net::NetworkObject* o = p.Find(id);
        return o ? o->GetComponent<Entity>() : nullptr;
    }
    // The peer's copy of `whose` player's hands.
    static Inventory* HandsOf(Peer& p, const std::string& whose) {
        for (Inventory* hands : p.world->FindObjectsOfType<Inventory>())
            if (hands->GetComponent<Player>()->username.Get() == whose) return hands;
        return nullptr;
    }
    // Switches weapons with the switch key until `weapon` is in hand.
    void EquipWithKey(Peer& p, Items weapon) {
        for (int i = 0; i < 4 && p.In([&] { return p.Hands().equippedWeapon.Get(); }) != weapon; ++i)
            Tap(p, plat::KeyCode::Tab);
        ASSERT_EQ(p.In([&] { return p.Hands().equippedWeapon.Get(); }), weapon);
    }
};

TEST_F(WeaponsTest, KnifeStrikeCountsOncePerCooldownOnEveryPeer) {
    Peer& ann = AddPeer("ann");
    Peer& ben = AddPeer("ben");
    const net::NetworkId monster = SpawnMonster(ben, ann, "Templates/Entities/SkinStealer.json", 1.2f);
    ASSERT_NE(Monster(ann, monster), nullptr);
    EquipWithKey(ann, Items::Knife);
    Frames(5);
    EXPECT_EQ(ben.In([&] { return HandsOf(ben, "ann")->equippedWeapon.Get(); }), Items::Knife);

    // A strike, and a second one 1 s later inside the knife's 2 s.
    Tap(ann, plat::KeyCode::E);
    Seconds(1.0);
    Tap(ann, plat::KeyCode::E);
    Frames(10);
    EXPECT_FLOAT_EQ(Monster(ann, monster)->hp.Get(), 70);
    EXPECT_FLOAT_EQ(Monster(ben, monster)->hp.Get(), 70) << "one damage ray, on the striker's client";
    // Past the cooldown the next strike counts.
    Seconds(1.2);
    Tap(ann, plat::KeyCode::E);
    Frames(10);
    EXPECT_FLOAT_EQ(Monster(ann, monster)->hp.Get(), 40);
    EXPECT_FLOAT_EQ(Monster(ben, monster)->hp.Get(), 40);

    // Fists 1.6 s apart both strike, for 10 each.
    Seconds(2.1);
    EquipWithKey(ann, Items::Fists);
    Tap(ann, plat::KeyCode::E);
    Seconds(1.6);
    Tap(ann, plat::KeyCode::E);
    Frames(10);
    EXPECT_FLOAT_EQ(Monster(ben, monster)->hp.Get(), 20);
}

TEST_F(WeaponsTest, LookingAtPlayersAndMonstersNamesThem) {
    Peer& ann = AddPeer("ann");
    Peer& ben = AddPeer("ben");
    const game::LangStrings& s = ann.In([] { return std::cref(game::LangStrings::Get()); });
    auto action = [&] { return ann.In([&] { return testing_support::TextOf(UIStuff::Get().actionText); }); };
    const plat::Vector3 front = Ahead(ann, 3.0f);
    ben.In([&] { ben.Mine()->TeleportTo(front, plat::Quaternion::Identity()); });
    Frames(20);
    EXPECT_EQ(action(), s.hintPlayer + "\nben");
    // Ben steps aside: a monster stands behind where he was.
    ben.In([&] { ben.Mine()->TeleportTo(front + plat::Vector3{4, 0, 0}, plat::Quaternion::Identity()); });
    SpawnMonster(ben, ann, "Templates/Entities/SkinStealer.json", 5.0f);
    Frames(20);
    EXPECT_EQ(action(), s.hintHostileEntity + "\nSkin Stealer");
    // Looking at the floor close by: nothing to name, and the hint goes.
    ASSERT_TRUE(LookAt(ann, Ahead(ann, 0.3f)));
    Frames(5);
    EXPECT_EQ(action(), "");
}

TEST_F(WeaponsTest, StrikesAtPlayersOnlyShowTheFriendlyFireNotice) {
    Peer& ann = AddPeer("ann");
    Peer& ben = AddPeer("ben");
    // Ben stands in front of Ann.
    const plat::Vector3 front = Ahead(ann, 1.0f);
    ben.In([&] { ben.Mine()->TeleportTo(front, plat::Quaternion::Identity()); });
    Frames(20);
    const float hp = ben.In([&] { return ben.Mine()->hp.Get(); });
    EquipWithKey(ann, Items::Knife);
    Tap(ann, plat::KeyCode::E);
    ann.In([&] {
        EXPECT_EQ(testing_support::TextOf(UIStuff::Get().notificationText), game::LangStrings::Get().errorFriendlyFireIsOff);
    });
    Frames(10);
    EXPECT_FLOAT_EQ(ben.In([&] { return ben.Mine()->hp.Get(); }), hp);
}

TEST_F(WeaponsTest, FlashlightRunsOutLeavesTheInventoryAndFistsComeBack) {
    Peer& ann = AddPeer("ann", "1&0&0&0&0&100");
    Peer& ben = AddPeer("ben");
    ann.In([&] { EXPECT_EQ(ann.Store().weapons.Get(Items::Flashlight), 1); });
    EquipWithKey(ann, Items::Flashlight);
    Tap(ann, plat::KeyCode::E);
    Frames(5);
    ASSERT_TRUE(ann.In([&] { return ann.Hands().LightShown(); })) << "the use key lights it";
    EXPECT_TRUE(ben.In([&] { return HandsOf(ben, "ann")->LightShown(); }));

    // 1 % of battery lasts 2 s at 0.5 % a second.
    Seconds(1.0);
    ann.In([&] {
        EXPECT_NEAR(ann.Store().flashlightBattery.Get(), 0.45f, 0.06f);
        EXPECT_EQ(ann.Store().weapons.Get(Items::Flashlight), 1);
        EXPECT_TRUE(ann.Hands().LightShown());
    });
    Seconds(1.2);
    ann.In([&] {
        EXPECT_FALSE(ann.Hands().LightShown());
        EXPECT_EQ(ann.Store().weapons.Get(Items::Flashlight), 0);
        EXPECT_FLOAT_EQ(ann.Store().flashlightBattery.Get(), 0);
        EXPECT_EQ(ann.Hands().equippedWeapon.Get(), Items::Fists);
    });
    Frames(5);
    ben.In([&] {
        EXPECT_FALSE(HandsOf(ben, "ann")->LightShown());
        EXPECT_EQ(HandsOf(ben, "ann")->equippedWeapon.Get(), Items::Fists);
    });
    // The store's upload says it.
    ASSERT_TRUE(Until([&] {
        auto sent = server->To("/vayle/progress.php");
        return !sent.empty() && testing_support::FieldOf(sent.back(), "inventory").rfind("0&0&0&0&0&", 0) == 0;
    }, 600));
}

TEST_F(WeaponsTest, LitPlayerInADarkAreaProvokesANearSmilerOnce) {
    Peer& ann = AddPeer("ann", "50&0&0&0&0&100");
    Peer& ben = AddPeer("ben");
    // A dark area around Ann on both peers, as the level's scene holds it.
    const plat::Vector3 at = ann.In([&] { return ann.Mine()->GetTransform().Position(); });
    for (Peer* p : {&ann, &ben})
        p->In([&] {
            plat::GameObject* area = p->world->CreateGameObject("Dark Area");
            area->transform.SetPosition(at);
            auto* box = area->AddComponent<plat::BoxCollider>();
            box->SetTrigger(true);
            box->SetSize({3, 4, 3});
            area->AddComponent<game::DarkArea>();
        });
    const net::NetworkId near = SpawnMonster(ben, ann, "Templates/Entities/Smiler.json", 4.0f);
    Frames(10);
    ann.In([&] {
        EXPECT_TRUE(ann.Hands().inDarkArea);
        EXPECT_EQ(ann.Mine()->eye->currentState, EyeState::DarkArea);
    });
    Entity* smilerOnBen = Monster(ben, near);
    ASSERT_NE(smilerOnBen, nullptr);
    EXPECT_FALSE(smilerOnBen->smilerAttack.Get());

    EquipWithKey(ann, Items::Flashlight);
    // Another peer cannot light Ann's lamp for her, nor set the Smiler on her.
    ben.In([&] {
        HandsOf(ben, "ann")->Rpc(&Inventory::RPC_FireVisualBasedOnEquippedWeapon, Items::Flashlight, false, true, false);
    });
    Frames(10);
    EXPECT_FALSE(ann.In([&] { return ann.Hands().LightShown(); }));
    EXPECT_FALSE(ben.In([&] { return HandsOf(ben, "ann")->LightShown(); }));
    EXPECT_FALSE(smilerOnBen->smilerAttack.Get());

    // Ann's own use key, with nothing in reach.
    Tap(ann, plat::KeyCode::E);
    Frames(10);
    ASSERT_TRUE(ann.In([&] { return ann.Hands().LightShown(); }));
    EXPECT_TRUE(smilerOnBen->smilerAttack.Get());
    EXPECT_EQ(smilerOnBen->smilerTarget.Get(), ben.In([&] { return HandsOf(ben, "ann")->Object(); }));

    // Staying lit in the area tells nobody again: Ben's own eye, hunted by
    // something else meanwhile, is left alone.
    ben.In([&] { ben.Mine()->eye->Be(EyeState::Pursuit); });
    Seconds(1.0);
    EXPECT_EQ(ben.In([&] { return ben.Mine()->eye->currentState; }), EyeState::Pursuit);
    EXPECT_TRUE(smilerOnBen->smilerAttack.Get());
}

}  // namespace
}  // namespace inventory_test
