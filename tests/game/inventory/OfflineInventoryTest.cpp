// Offline play, from the start-up scene's offline choice on: a round of
// "Level 0" through single player, picking an item up with the use key and
// drinking it from the backpack, then the menu's gallery and account panel.
// Nothing of it reaches the backend; the store and the account's inventory
// string change as they do online, and what needs an account says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/account/StartupFixture.h"
#include "game/avatar/AvatarShowcase.h"
#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "game/world/Inventory.h"
#include "game/world/InventoryUtil.h"
#include "game/world/Item.h"
#include "platform/core/World.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"
#include "platform/ui/Driver.h"
#include "support/GameUi.h"
#include "support/GameWorld.h"

namespace {

using game::AccountInfo;
using game::CommonVars;
using game::Items;
using game::Player;
namespace net = plat::net;

class OfflineInventoryTest : public testing_support::StartupTest {
protected:
    Player* Me() const { return CommonVars::Get().ourPlayer.Get(); }
    game::InventoryUtil& Store() const { return *Me()->GetComponent<game::InventoryUtil>(); }
    net::NetworkRunner* Runner() const { return CommonVars::Get().netRunner.Get(); }

    // The offline choice and its YES, up to the start menu; what the backend
    // got so far was the start checks'.
    void ChooseOffline() {
        server->SetFile("discounts.txt", "&NO DISCOUNTS");  // the menu shop's file, as deployed
        Open();
        ASSERT_TRUE(Press("Menu/Offline"));
        world->Step(1);
        requestsBefore = server->Requests().size();
        ASSERT_TRUE(ui->Click("Interface/YesNoPanel/Window/Yes"));
        ASSERT_TRUE(WaitUntil([&] { return testing_support::StartMenuShown(*world); }));
    }
    void PlayLevel0() {
        ASSERT_TRUE(ui->Click("MainMenu/SinglePlayer"));
        ASSERT_TRUE(WaitUntil([&] {
            return testing_support::InSessionOn(*world, "Level 0") && Me() && Me()->gameStarted.Get() &&
                   Me()->GetComponent<game::Inventory>()->filled;
        }));
        world->Step(30);
    }

    // What the backend was sent since the offline choice.
    std::vector<std::string> PathsSent() const {
        std::vector<std::string> out;
        const auto all = server->Requests();
        for (size_t i = requestsBefore; i < all.size(); ++i) out.push_back(all[i].method + " " + all[i].path);
        return out;
    }

    // An item of `templ` in front of the player, as the level's spawner adds one.
    net::NetworkId SpawnAhead(const std::string& templ, float charge) {
        const plat::Transform& t = Me()->GetTransform();
        plat::Vector3 forward = t.Forward();
        forward.y = 0;
        net::NetworkObject* o = Runner()->Spawn(templ, t.Position() + forward * 0.7f, plat::Quaternion::Identity(),
                                                net::PlayerRef::None, [&](net::NetworkRunner&, net::NetworkObject& obj) {
                                                    obj.GetComponent<game::Item>()->charge = charge;
                                                });
        EXPECT_NE(o, nullptr);
        WaitSeconds(1.5);  // the item settles on the floor
        return o ? o->Id() : net::NetworkId{0};
    }
    void WaitSeconds(double s) { world->Step(static_cast<int>(s * 60 + 0.5)); }
    void Tap(plat::KeyCode key) {
        world->GetInput().QueueTap(key);
        world->Step(5);
    }
    // Moves the mouse a frame at a time until the camera looks at `target`.
    bool LookAt(plat::Vector3 target) {
        for (int i = 0; i < 600; ++i) {
            const plat::Transform& cam = *Me()->GetTransform().Find("Camera Root/Look Root/Player Camera");
            const plat::Vector3 want = (target - cam.Position()).Normalized();
            const plat::Vector3 f = cam.Forward();
            const float pitch = std::asin(std::clamp(want.y, -1.0f, 1.0f)) - std::asin(std::clamp(f.y, -1.0f, 1.0f));
            const float yaw = std::atan2(want.x, want.z) - std::atan2(f.x, f.z);
            if (std::abs(pitch) < 0.02f && std::abs(yaw) < 0.02f) return true;
            world->GetInput().QueueMouseDelta(
                {std::clamp(yaw * 20.0f, -3.0f, 3.0f), std::clamp(pitch * 20.0f, -3.0f, 3.0f)});
            world->Step(1);
        }
        return false;
    }
    // A button of the backpack panel, opened with its key.
    bool PressInBackpack(const std::string& button) {
        if (!game::UIStuff::Get().backpackPanel->ActiveSelf()) Tap(plat::KeyCode::I);
        plat::GameObject* panel = testing_support::FindEvenInactive(*world, "BackpackPanel");
        std::string path = "BackpackPanel/" + button;
        for (plat::Transform* t = panel ? panel->transform.Parent() : nullptr; t; t = t->Parent())
            path = t->gameObject->Name() + "/" + path;
        const bool hit = ui->Click(path);
        world->Step(2);
        Sample();
        return hit;
    }

    size_t requestsBefore = 0;
};

TEST_F(OfflineInventoryTest, PickingUpAndDrinkingChangeTheStoreWithoutAWordToTheBackend) {
    ChooseOffline();
    PlayLevel0();
    ASSERT_EQ(Store().items.Get(Items::AlmondWater), 0);
    panels.clear();
    toasts.clear();

    // Two almond waters in front of the player: look at them, press the use key.
    const net::NetworkId water = SpawnAhead("Templates/Items/AlmondWater.json", 2);
    const plat::Vector3 at = Runner()->FindObject(water)->gameObject->transform.Position();
    ASSERT_TRUE(LookAt(at + plat::Vector3{0, 0.04f, 0})) << "the camera did not reach the item";
    Tap(plat::KeyCode::E);
    ASSERT_TRUE(WaitUntil([&] { return !Runner()->FindObject(water); }, 5)) << "the item stayed in the world";
    EXPECT_EQ(Store().items.Get(Items::AlmondWater), 2);
    EXPECT_EQ(AccountInfo::Get().inventory, "0&0&2&0&0&100");

    // One drunk from the backpack at 60 health.
    WaitSeconds(1.2);  // the pick animation ends
    Me()->hp = 60.0f;
    ASSERT_TRUE(PressInBackpack("Almond Water"));
    ASSERT_TRUE(PressInBackpack("Use"));
    EXPECT_FLOAT_EQ(Me()->hp.Get(), 80);
    EXPECT_EQ(Store().items.Get(Items::AlmondWater), 1);
    EXPECT_EQ(AccountInfo::Get().inventory, "0&0&1&0&0&80");

    WaitSeconds(2);
    Sample();
    EXPECT_EQ(PathsSent(), std::vector<std::string>{}) << "offline, the backend was asked";
    EXPECT_EQ(std::count(toasts.begin(), toasts.end(), S().errorUsernameDoesntExist), 0);
    EXPECT_EQ(panels, std::vector<std::string>{});
    EXPECT_FALSE(LoadingShown());
    EXPECT_FALSE(CommonVars::Get().paused);
}

// The menu offline: the shop's discount file is not fetched, and the gallery,
// whose pages belong to accounts, refuses as the menu customization does.
TEST_F(OfflineInventoryTest, TheMenuFetchesNothingAndTheGalleryRefusesOffline) {
    ChooseOffline();
    WaitSeconds(3);
    panels.clear();

    ASSERT_TRUE(ui->Click("Shop Button/Gallery"));
    ASSERT_TRUE(WaitUntil([&] { return testing_support::ErrorShown(); }, 5));
    WaitSeconds(2);
    Sample();
    EXPECT_EQ(panels, std::vector<std::string>{S().errorFeatureNotAvailableInOfflineModeTitle + " / " +
                                               S().errorFeatureNotAvailableInOfflineModeText});
    game::AvatarShowcase* gallery = world->FindObjectOfType<game::AvatarShowcase>(true);
    ASSERT_NE(gallery, nullptr);
    EXPECT_TRUE(gallery->nothingToShow && gallery->nothingToShow->ActiveSelf()) << "the page stays empty";
    for (const auto& b : gallery->avatarButtons) EXPECT_FALSE(b.butt && b.butt->gameObject->ActiveSelf());
    EXPECT_FALSE(LoadingShown());
    EXPECT_EQ(PathsSent(), std::vector<std::string>{}) << "offline, the backend was asked";
}

// The account panel offline: a new picture stays on this machine, remember-me
// remembers nothing, an edit is refused as the customization is, and logging
// out only ends the game.
TEST_F(OfflineInventoryTest, TheAccountPanelAsksTheBackendNothingOffline) {
    ChooseOffline();
    const std::string panel = "MainMenu/Settings/AccountPanel/Window/";
    ASSERT_TRUE(ui->Click("MainMenu/Settings/Open"));
    world->Step(1);
    ASSERT_TRUE(ui->Click("MainMenu/Settings/Panel/Window/Account"));
    world->Step(2);
    panels.clear();
    toasts.clear();

    EXPECT_TRUE(ui->Click(panel + "Picture2"));
    WaitSeconds(2);
    EXPECT_TRUE(ui->Click(panel + "RememberMe")) << "covered; panels: " << testing::PrintToString(panels);
    WaitSeconds(2);
    Sample();
    EXPECT_EQ(AccountInfo::Get().profilePicture, 2);
    EXPECT_EQ(panels, std::vector<std::string>{});
    EXPECT_EQ(toasts, std::vector<std::string>{});

    EXPECT_TRUE(ui->Click(panel + "Apply"));
    WaitSeconds(1);
    Sample();
    EXPECT_EQ(panels, std::vector<std::string>{S().errorFeatureNotAvailableInOfflineModeTitle + " / " +
                                               S().errorFeatureNotAvailableInOfflineModeText});
    EXPECT_FALSE(LoadingShown());
    CloseErrorPanel();

    ASSERT_TRUE(ui->Click(panel + "LogOut"));
    world->Step(1);
    ASSERT_TRUE(ui->Click("Interface/YesNoPanel/Window/Yes"));
    EXPECT_TRUE(WaitUntil([&] { return world->App().QuitRequested(); }, 5));
    EXPECT_EQ(PathsSent(), std::vector<std::string>{}) << "offline, the backend was asked";
}

}  // namespace
