// The HUD's battery in the real "Level 0": what the bar and its figure say
// while the countdown runs, and what they say once the round has filled the
// store from the account's inventory.
#include "InventoryPeers.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace inventory_test {
namespace {

struct Battery {
    float fill;
    std::string percentage;
    std::string charge;
};

Battery HudBattery(Peer& p) {
    return p.In([] {
        UIStuff& ui = UIStuff::Get();
        return Battery{ui.batteryBar->FillAmount(), ui.batteryPercentage->text, ui.flashlightChargeText->text};
    });
}

class BatteryHudTest : public InventoryPeers {};

// A player without a flashlight never sees a full battery: not during
// "Get ready...", not after the round starts.
TEST_F(BatteryHudTest, NoFlashlightShowsAnEmptyBatteryBeforeAndAfterTheRoundStarts) {
    Peer& peer = NewPeer("ann", 1);
    const backend::Account record = SeedAccount(peer, "5000", "0&0&0&0&0&100");
    ASSERT_TRUE(peer.world->LoadSceneNow(level));
    LogIn(peer, record, "5", skins);
    testing_support::StartSharedRunner(peer, "Scenes/Levels/" + level + "#0");
    ASSERT_TRUE(Until([&] { return peer.runner->IsInSession() && peer.Mine(); }));
    ASSERT_FALSE(peer.In([&] { return peer.Mine()->gameStarted.Get(); })) << "the countdown was over already";
    const Battery countdown = HudBattery(peer);
    EXPECT_FLOAT_EQ(countdown.fill, 0.0f);
    EXPECT_EQ(countdown.percentage, "0%");
    EXPECT_EQ(countdown.charge, "0%");

    ASSERT_TRUE(Until([&] { return peer.Mine()->gameStarted.Get() && peer.Hands().filled; }, 60 * 30));
    Frames(5);
    const Battery round = HudBattery(peer);
    EXPECT_FLOAT_EQ(round.fill, 0.0f);
    EXPECT_EQ(round.percentage, "0%");
    EXPECT_EQ(round.charge, "0%");
}

TEST_F(BatteryHudTest, AFlashlightFromTheLastLevelFillsTheBarAtRoundStart) {
    Peer& peer = AddPeer("ann", "57&0&0&0&0&100");
    const Battery round = HudBattery(peer);
    EXPECT_FLOAT_EQ(round.fill, 0.57f);
    EXPECT_EQ(round.percentage, "57%");
    EXPECT_EQ(round.charge, "57%");
}

}  // namespace
}  // namespace inventory_test
