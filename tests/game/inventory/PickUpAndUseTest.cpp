// Picking items up with the use key in the real "Level 0", using them from
// the backpack's buttons and dropping part of a stack, with two peers.
#include <cmath>
#include <limits>
#include <utility>

#include "InventoryPeers.h"
#include "support/GameUi.h"
#include "game/avatar/CharacterCustomizationHandler.h"
#include "game/core/ControllerKCC.h"
#include "game/core/LangStrings.h"
#include "game/core/UIStuffSetter.h"
#include "platform/ui/Driver.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace inventory_test {
namespace {

// Drives item pick-up, use and drop through key presses and backpack buttons, then checks the
// player's store, hands, notices and the world's items. Most tests start a peer from an inventory
// string, spawn an item ahead of it or use what it carries, and step the cluster so that the
// result can settle. In some tests a second peer spawns the item or looks on, which shows that
// changes cross the session. Globals such as the UI and the language strings are reached inside
// `In`, which runs the code for one peer. The last test needs no peer: it checks the rounding of
// chips alone.
constexpr const char* kFlashlight = "Templates/Items/Flashlight.json";
constexpr const char* kAlmondWater = "Templates/Items/AlmondWater.json";
constexpr const char* kHealthKit = "Templates/Items/HealthKit.json";

// The constructor clears `levelMonsters` before a test body runs, because `AddPeer` reads the flag
// while it sets up the level. Changing it after a peer has joined would have no effect on that
// peer's world.
class PickUpAndUseTest : public InventoryPeers {
protected:
    // Items in hand, at the spawn for a while: the level's Dullers stay out.
    PickUpAndUseTest() { levelMonsters = false; }
    // The peer looks at the item and presses the use key.
    void PickUp(Peer& p, net::NetworkId item) {
        // The item must already exist on this peer, since the result of `Find` is used without a
        // null check. After `SpawnItem` on another peer, that means its copy has arrived here.
        const plat::Vector3 at = p.In([&] { return p.Find(item)->gameObject->transform.Position(); });
        ASSERT_TRUE(LookAt(p, at + plat::Vector3{0, 0.04f, 0})) << "the camera did not reach the item";
        Tap(p, plat::KeyCode::E);
    }
    game::UIStuffSetter& Setter(Peer& p) { return *p.world->FindObjectOfType<game::UIStuffSetter>(); }
    // The scene path of the backpack panel's child `name`.
    static std::string BackpackPath(Peer& p, const std::string& name) {
        // The panel is inactive while the backpack is closed, so the search has to include
        // inactive objects. The loop then puts each parent's name in front: a panel under B under
        // A gives "A/B/BackpackPanel".
        plat::GameObject* panel = testing_support::FindEvenInactive(*p.world, "BackpackPanel");
        std::string path = "BackpackPanel";
        for (plat::Transform* t = panel ? panel->transform.Parent() : nullptr; t; t = t->Parent())
            path = t->gameObject->Name() + "/" + path;
        return path + "/" + name;
    }
    // Opens the backpack with its key (once) and presses buttons in it.
    void Press(Peer& p, const std::string& button) {
        if (!p.In([&] { return UIStuff::Get().backpackPanel->ActiveSelf(); })) Tap(p, plat::KeyCode::I);
        plat::ui::Driver driver(*p.world);
        ASSERT_TRUE(p.In([&] { return driver.Click(BackpackPath(p, button)); })) << button;
        Frames(2);
    }
    // The first press selects the item and the second acts on the selection, so the order matters.
    void UseFromBackpack(Peer& p, const char* name) {
        Press(p, name);
        Press(p, "Use");
    }
};

TEST_F(PickUpAndUseTest, FlashlightPickedUpVanishesOnTheOtherPeerAndIsInHand) {
    Peer& ann = AddPeer("ann");
    Peer& ben = AddPeer("ben");
    // Ben's copy of the level holds the item; Ann picks it up.
    const net::NetworkId lamp = SpawnItem(ben, kFlashlight, Ahead(ann, 0.7f), 60);
    ASSERT_NE(ann.Find(lamp), nullptr);
    // The volume in use is taken as a baseline, so the later check covers just what the flashlight
    // adds.
    const float filledBefore = ann.In([&] { return ann.Store().filledVolume.Get(); });

    const plat::Vector3 lampAt = ann.In([&] { return ann.Find(lamp)->gameObject->transform.Position(); });
    // The camera is aimed here, ahead of `PickUp`, because the hint has to be read while the item
    // is still in the world.
    ASSERT_TRUE(LookAt(ann, lampAt + plat::Vector3{0, 0.04f, 0}));
    Frames(2);
    ann.In([&] {
        EXPECT_EQ(testing_support::TextOf(UIStuff::Get().actionText), game::LangStrings::Get().hintPick + " Flashlight (60%)");
    });
    PickUp(ann, lamp);
    ann.In([&] {
        EXPECT_EQ(ann.Store().weapons.Get(Items::Flashlight), 1);
        EXPECT_FLOAT_EQ(ann.Store().flashlightBattery.Get(), 60);
        EXPECT_EQ(ann.Hands().equippedWeapon.Get(), Items::Flashlight);
        EXPECT_FLOAT_EQ(ann.Store().filledVolume.Get(), filledBefore + 1);
        EXPECT_TRUE(ann.Hands().usingItem) << "the pick animation runs";
    });
    ASSERT_TRUE(Until([&] { return !ben.Find(lamp) && !ann.Find(lamp); }, 120)) << "the item stayed in the world";
    // Ben sees Ann's hands change.
    Frames(5);
    ben.In([&] {
        // Ben's world holds an `Inventory` for each player, so Ann's is picked out by username.
        // The expected skins are the second and third entries of the fixture's `skins`.
        for (Inventory* hands : ben.world->FindObjectsOfType<Inventory>())
            if (hands->GetComponent<Player>()->username.Get() == "ann") {
                EXPECT_EQ(hands->equippedWeapon.Get(), Items::Flashlight);
                EXPECT_EQ(hands->knifeSkin.Get(), "Gold");
                EXPECT_EQ(hands->flashlightSkin.Get(), "Neon");
            }
    });

    // A second flashlight fills the battery to 100 and leaves the rest in
    // the world as a new item; at 100 the next one is refused.
    Seconds(1.2);
    // The battery holds 60, so adding 70 would make 130: it stops at 100 and the new item left
    // behind carries 30. The wait before this lets the first pick animation finish.
    const net::NetworkId second = SpawnItem(ben, kFlashlight, Ahead(ann, 0.7f), 70);
    PickUp(ann, second);
    ann.In([&] { EXPECT_FLOAT_EQ(ann.Store().flashlightBattery.Get(), 100); });
    ASSERT_TRUE(Until([&] { return !ann.Find(second); }, 120));
    // `tempItem` gives the item the hands have just put into the world, here the remainder. Its id
    // differs from that of the picked item, which has to vanish.
    Item* rest = ann.In([&] { return ann.Hands().tempItem.Get(); });
    ASSERT_NE(rest, nullptr);
    EXPECT_FLOAT_EQ(rest->charge.Get(), 30);
}

TEST_F(PickUpAndUseTest, AlmondWaterAndHealthKitHealFromTheBackpack) {
    // The third field of the inventory string loads almond waters and the fifth health kits, so
    // Ann starts with two bottles and one kit.
    Peer& ann = AddPeer("ann", "0&0&2&0&1&100");
    Peer& ben = AddPeer("ben");
    // A lambda with a deduced return type would return a copy of the strings. `std::cref` keeps
    // `s` bound to Ann's own instance.
    const game::LangStrings& s = ann.In([] { return std::cref(game::LangStrings::Get()); });
    // Ben's copy of Ann's body: the bottle in its hand or in its pocket.
    auto bensViewOfAnn = [&] {
        // The pair is (bottle in hand, bottle in pocket).
        return ben.In([&] {
            for (auto* body : ben.world->FindObjectsOfType<game::CharacterCustomizationHandler>()) {
                Player* p = body->gameObject->GetComponentInParent<Player>();
                if (p && p->username.Get() == "ann")
                    return std::pair{body->almondWaterVisual->ActiveInHierarchy(),
                                     body->almondWaterPocket->ActiveInHierarchy()};
            }
            // `ASSERT_` macros need a function returning void, so this lambda records the failure
            // and still returns a pair.
            ADD_FAILURE() << "ben has no copy of ann's body";
            return std::pair{false, false};
        });
    };
    EXPECT_EQ(bensViewOfAnn(), std::pair(false, true)) << "two bottles in the pocket";
    ann.In([&] {
        EXPECT_EQ(ann.Store().items.Get(Items::AlmondWater), 2);
        // A bottle takes 2 of volume and a health kit 3, so the store starts at 7 and drops to 5
        // after one drink.
        EXPECT_FLOAT_EQ(ann.Store().filledVolume.Get(), 2 * 2 + 3);
        ann.Mine()->hp = 60.0f;
    });

    UseFromBackpack(ann, "Almond Water");
    ann.In([&] {
        EXPECT_FLOAT_EQ(ann.Mine()->hp.Get(), 80);
        EXPECT_EQ(ann.Store().items.Get(Items::AlmondWater), 1);
        EXPECT_FLOAT_EQ(ann.Store().filledVolume.Get(), 2 + 3);
        EXPECT_TRUE(ann.Hands().usingItem);
    });
    Frames(10);
    EXPECT_EQ(bensViewOfAnn(), std::pair(true, false)) << "ben sees ann drink";
    Seconds(5.2);
    ann.In([&] { EXPECT_FALSE(ann.Hands().usingItem); });
    EXPECT_EQ(bensViewOfAnn(), std::pair(false, true)) << "the last bottle back in the pocket";

    UseFromBackpack(ann, "Health Kit");
    ann.In([&] {
        EXPECT_FLOAT_EQ(ann.Mine()->hp.Get(), 100) << "80 + 50 stops at 100";
        EXPECT_EQ(ann.Store().items.Get(Items::HealthKit), 0);
    });
    Seconds(3.2);

    // None left: refused with the notice.
    UseFromBackpack(ann, "Health Kit");
    ann.In([&] { EXPECT_EQ(testing_support::TextOf(UIStuff::Get().notificationText), s.NoItemAlert); });

    // At 98.5 the yes/no panel asks first; yes uses one up without healing.
    ann.In([&] { ann.Mine()->hp = 98.5f; });
    UseFromBackpack(ann, "Almond Water");
    ann.In([&] {
        EXPECT_EQ(ann.Store().items.Get(Items::AlmondWater), 1) << "nothing used before the answer";
        ASSERT_TRUE(UIStuff::Get().yesNoPanel);
        EXPECT_TRUE(UIStuff::Get().yesNoPanel->ActiveInHierarchy());
        Setter(ann).YesAction();
        EXPECT_EQ(ann.Store().items.Get(Items::AlmondWater), 0);
        EXPECT_FLOAT_EQ(ann.Mine()->hp.Get(), 98.5f);
    });
}

TEST_F(PickUpAndUseTest, MarshmallowsHalveTheEnergyUseForThirtySeconds) {
    Peer& ann = AddPeer("ann", "0&0&0&1&0&100");
    game::ControllerKCC* kcc = ann.In([&] { return ann.Mine()->GetComponent<game::ControllerKCC>(); });
    // The normal rate is read before the marshmallows are eaten, since both later checks compare
    // with it.
    const float use = kcc->energyConsumptionSpeed;
    UseFromBackpack(ann, "Greasy Marshmallows");
    EXPECT_FLOAT_EQ(kcc->energyConsumptionSpeed, use * 0.5f);
    EXPECT_FLOAT_EQ(kcc->energyRegenSpeed, 0.4f);
    ann.In([&] { EXPECT_EQ(ann.Store().items.Get(Items::GreasyMarshmallows), 0); });
    // Slightly more than the thirty seconds, so the effect has ended. Regeneration, doubled to 0.4
    // meanwhile, must be back at 0.2.
    Seconds(30.2);
    EXPECT_FLOAT_EQ(kcc->energyConsumptionSpeed, use);
    EXPECT_FLOAT_EQ(kcc->energyRegenSpeed, 0.2f);
}

TEST_F(PickUpAndUseTest, PartOfAStackThatDoesNotFitStaysAndDropsGoNextToThePlayer) {
    // 20 of room, 8 almond waters (16) and one health kit (3) in: room for 0
    // more almond waters, then 1 once one is dropped.
    Peer& ann = AddPeer("ann", "0&0&8&0&1&100");
    Peer& ben = AddPeer("ben");
    const game::LangStrings& s = ann.In([] { return std::cref(game::LangStrings::Get()); });

    const net::NetworkId stack = SpawnItem(ben, kAlmondWater, Ahead(ann, 0.7f), 3);
    PickUp(ann, stack);
    ann.In([&] {
        EXPECT_EQ(testing_support::TextOf(UIStuff::Get().notificationText), s.inventoryCapacityAlert);
        EXPECT_EQ(ann.Store().items.Get(Items::AlmondWater), 8);
    });
    ASSERT_NE(ann.Find(stack), nullptr) << "a refused item stays";

    // Drop two from the backpack: a new item of 2 next to Ann.
    Press(ann, "Almond Water");
    ann.In([&] {
        // The drop limit follows the selected stack, here all 8 bottles.
        EXPECT_FLOAT_EQ(Setter(ann).maximumDropAmount, 8);
        EXPECT_EQ(testing_support::TextOf(UIStuff::Get().itemInfoAmount), s.amount + "8");
        plat::ui::Driver driver(*ann.world);
        EXPECT_TRUE(driver.SetText(BackpackPath(ann, "DropAmount"), "2"));
    });
    Press(ann, "Drop");
    Frames(3);
    Item* dropped = ann.In([&] { return ann.Hands().tempItem.Get(); });
    ASSERT_NE(dropped, nullptr);
    const net::NetworkId droppedId = dropped->Object()->Id();
    ann.In([&] {
        EXPECT_FLOAT_EQ(dropped->charge.Get(), 2);
        EXPECT_EQ(dropped->itemName, Items::AlmondWater);
        EXPECT_LT(plat::Distance(dropped->GetTransform().Position(), ann.Mine()->GetTransform().Position()), 1.6f);
        EXPECT_EQ(ann.Store().items.Get(Items::AlmondWater), 6);
        EXPECT_FLOAT_EQ(ann.Store().filledVolume.Get(), 12 + 3);
    });
    ASSERT_TRUE(Until([&] { return ben.Find(droppedId) != nullptr; }, 60)) << "the other peer sees the drop";

    // Now room for 2 of the 3: two come in, a new item of 1 stays.
    Tap(ann, plat::KeyCode::I);
    ann.In([&] { EXPECT_FALSE(UIStuff::Get().backpackPanel->ActiveSelf()); });
    Seconds(1.2);
    // After the drop 6 * 2 + 3 = 15 is in use and 5 is free. Two bottles take 4 and a third would
    // need 6, so one of the three stays behind.
    PickUp(ann, stack);
    ann.In([&] {
        EXPECT_EQ(ann.Store().items.Get(Items::AlmondWater), 8);
        EXPECT_FLOAT_EQ(ann.Store().filledVolume.Get(), 16 + 3) << "the volume of what fit";
    });
    ASSERT_TRUE(Until([&] { return !ann.Find(stack); }, 120));
    Item* rest = ann.In([&] { return ann.Hands().tempItem.Get(); });
    ASSERT_NE(rest, nullptr);
    EXPECT_FLOAT_EQ(rest->charge.Get(), 1);

    // The knife never leaves the backpack.
    ann.In([&] {
        ann.Hands().DropItem(1, "Knife", true);
        EXPECT_EQ(testing_support::TextOf(UIStuff::Get().notificationText), s.cantDropKnifeAlert);
    });
}

TEST_F(PickUpAndUseTest, ChipsStopCountingAtTwoThousandButThePileIsStillTaken) {
    Peer& ann = AddPeer("ann");
    const game::LangStrings& s = ann.In([] { return std::cref(game::LangStrings::Get()); });
    // The limit is tested against the score before the pile is added: 1999 plus 2.5 rounded up to
    // 3 gives 2002, past 2000, while a score already at 2000 gains nothing and brings the notice.
    const struct {
        int32_t score;
        float pile;
        int32_t after;
    } rows[] = {{1999, 2.5f, 2002}, {2000, 5, 2000}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.score);
        ann.In([&] { ann.Mine()->score = row.score; });
        const net::NetworkId pile = SpawnItem(ann, "Templates/Items/Chips.json", Ahead(ann, 0.7f), row.pile);
        PickUp(ann, pile);
        EXPECT_EQ(ann.In([&] { return ann.Mine()->score.Get(); }), row.after);
        if (row.score >= 2000) {
            EXPECT_EQ(ann.In([&] { return testing_support::TextOf(UIStuff::Get().notificationText); }),
                      s.errorTooManyChipsCollected);
        }
        ASSERT_TRUE(Until([&] { return !ann.Find(pile); }, 120));
        // Lets the pick animation end before the next row picks again.
        Seconds(1.2);
    }
}

TEST_F(PickUpAndUseTest, TerminalIsEnteredWithTheUseKeyAndLeftWithCancel) {
    Peer& ann = AddPeer("ann");
    const net::NetworkId terminal = SpawnItem(ann, "Templates/Items/OfficeTerminal.json", Ahead(ann, 0.8f), 0);
    const plat::Vector3 at = ann.In([&] { return ann.Find(terminal)->gameObject->transform.Position(); });
    // The aim is 0.3 above the terminal's origin, higher than `PickUp` aims, so this test looks
    // and taps by itself.
    ASSERT_TRUE(LookAt(ann, at + plat::Vector3{0, 0.3f, 0}));
    Frames(2);
    ann.In([&] {
        const game::LangStrings& s = game::LangStrings::Get();
        EXPECT_EQ(testing_support::TextOf(UIStuff::Get().actionText), s.hintUse + " Office Terminal");
    });
    Tap(ann, plat::KeyCode::E);
    ann.In([&] {
        EXPECT_TRUE(CommonVars::Get().usingTerminal);
        EXPECT_FALSE(ann.Mine()->gameObject->ActiveSelf()) << "the terminal's view replaces the player";
    });
    Tap(ann, plat::KeyCode::Escape);
    ann.In([&] {
        EXPECT_FALSE(CommonVars::Get().usingTerminal);
        EXPECT_TRUE(ann.Mine()->gameObject->ActiveSelf());
    });
}

// Fractions round up, so 0.1 is already one chip, while negative values and NaN give 0. Infinity
// and 1e20 lie beyond `int32_t` and must stop at its maximum, because converting an out-of-range
// float to an integer is undefined in C++.
TEST(ChipsOfChargeTest, RoundsUpAndRejectsWhatIsNotANumberOfChips) {
    const struct {
        float charge;
        int32_t chips;
    } rows[] = {
        {5, 5}, {2.5f, 3}, {0.1f, 1}, {0, 0}, {-3, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::max()}, {1e20f, std::numeric_limits<int32_t>::max()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.charge);
        EXPECT_EQ(Player::ChipsOfCharge(row.charge), row.chips);
    }
}

}  // namespace
}  // namespace inventory_test
