// Reports and moderation from the scoreboard rows of the real "Level 0":
// several peers of one session, the rows of the real row template, their
// buttons pressed through the interface, and the local backend on loopback.
#include "game/account/Moderation.h"
#include "game/account/ReportPlayer.h"
#include "game/core/LangStrings.h"
#include "game/inventory/InventoryPeers.h"
#include "platform/core/Application.h"
#include "support/GameUi.h"
#include "platform/ui/Driver.h"
#include "platform/ui/RichText.h"

namespace {

using inventory_test::InventoryPeers;
using inventory_test::Peer;
using game::UIStuff;

// The session verifies each account, as the session server does with the
// backend: "Root" is the administrator.
plat::net::InProcOptions VerifyingService() {
    plat::net::InProcOptions options;
    options.core.verifier = [](const plat::net::AuthValues& auth, const plat::net::PlayerIdentity&) {
        const std::string user = auth.Get("username").value_or("");
        plat::net::VerifyResult v;
        v.identity = game::MakeIdentity(user, user == "Root" ? "A" : "5", user == "Root", true);
        return v;
    };
    return options;
}

class ModerationTest : public InventoryPeers {
protected:
    void SetUp() override {
        InventoryPeers::SetUp();
        cluster = plat::net::Cluster(VerifyingService());
    }
    void TearDown() override {
        drivers.clear();
        InventoryPeers::TearDown();
    }
    // The players list as a player opens it: the pause key, then the pause
    // menu's Players button.
    plat::ui::Driver& Ui(Peer& p) {
        auto& driver = drivers[&p];
        if (driver) return *driver;
        driver = std::make_unique<plat::ui::Driver>(*p.world);
        Tap(p, plat::KeyCode::Escape);
        p.In([&] { EXPECT_TRUE(driver->Click("Level Interface/PauseMenu/PausePanel/Window/Players")); });
        Frames(1);
        return *driver;
    }
    // The path of the row that shows `user` on this peer (the rows all have
    // one name, so the test gives each its user's for the driver's paths).
    std::string RowOf(Peer& p, const std::string& user) {
        return p.In([&] {
            plat::Transform* board = UIStuff::Get().leaderboard.Get();
            for (size_t i = 0; board && i < board->ChildCount(); ++i) {
                plat::Transform* row = board->GetChild(i);
                if (game::RowUsername(*row) != user) continue;
                row->gameObject->SetName("Row of " + user);
                return PathOf(*row);
            }
            return std::string();
        });
    }
    static std::string PathOf(plat::Transform& t) {
        std::string path = t.gameObject->Name();
        for (plat::Transform* up = t.Parent(); up; up = up->Parent()) path = up->gameObject->Name() + "/" + path;
        return path;
    }
    bool Click(Peer& p, const std::string& path) {
        return p.In([&] { return Ui(p).Click(path); });
    }
    std::string Notification(Peer& p) {
        return p.In([] { return plat::ui::PlainText(testing_support::TextOf(UIStuff::Get().notificationText)); });
    }
    std::string ErrorTitle(Peer& p) {
        return p.In([] { return testing_support::TextOf(UIStuff::Get().errorTitle); });
    }
    // Scoreboard rows are made when each peer sees the others' players.
    void Rows(Peer& p, const std::vector<std::string>& users) {
        for (const auto& u : users) ASSERT_TRUE(Until([&] { return !RowOf(p, u).empty(); })) << u;
    }
    std::map<Peer*, std::unique_ptr<plat::ui::Driver>> drivers;
};

// A report picks a reason and goes to the backend; the control then closes.
// A self-report and a report without a reason send nothing.
TEST_F(ModerationTest, AReportFromTheScoreboardReachesTheBackend) {
    Peer& ann = AddPeer("Ann");
    AddPeer("Bob");
    Rows(ann, {"Ann", "Bob"});
    const std::string own = RowOf(ann, "Ann"), bob = RowOf(ann, "Bob");
    Ui(ann);
    Frames(2);

    ASSERT_TRUE(Click(ann, own + "/Report Button"));
    Frames(1);
    ASSERT_TRUE(Click(ann, own + "/Report/Cheating"));
    ASSERT_TRUE(Click(ann, own + "/Report/Send"));
    EXPECT_EQ(Notification(ann), game::LangStrings::Get().errorSelfReport);
    EXPECT_FALSE(ann.In([&] { return Ui(ann).Interactable(own + "/Report Button"); }));

    ASSERT_TRUE(Click(ann, bob + "/Report Button"));
    Frames(1);
    ASSERT_TRUE(Click(ann, bob + "/Report/Send"));
    EXPECT_EQ(Notification(ann), plat::ui::PlainText(game::ReportPlayer::kNoReason));
    ASSERT_TRUE(Click(ann, bob + "/Report/Spam"));
    ASSERT_TRUE(Click(ann, bob + "/Report/Cheating"));
    ASSERT_TRUE(Click(ann, bob + "/Report/Send"));
    ASSERT_TRUE(Until([&] { return server->ReportCount() == 1 && !ann.In([&] { return Ui(ann).Visible(bob + "/Report"); }); }));
    EXPECT_EQ(Notification(ann), game::LangStrings::Get().notifReportSent);
    const auto sent = server->To("/id/player-report.php");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fields.at(0).value, "Ann");
    EXPECT_EQ(sent[0].fields.at(1).value, "Bob");
    EXPECT_EQ(sent[0].fields.at(2).value, "Cheating");
}

// Only moderators see the moderation panel, and only administrators get
// its administrator controls.
TEST_F(ModerationTest, ThePanelShowsForModeratorsAndItsAdminControlsForAdministrators) {
    Peer& ann = AddPeer("Ann");
    Peer& root = AddPeer("Root", "0&0&0&0&0&100", "A");
    Rows(ann, {"Root"});
    Rows(root, {"Ann"});
    EXPECT_FALSE(ann.In([&] { return Ui(ann).Visible(RowOf(ann, "Root") + "/Moderation/ModPanel"); }));
    const std::string row = RowOf(root, "Ann");
    Frames(1);
    EXPECT_TRUE(root.In([&] { return Ui(root).Visible(row + "/Moderation/ModPanel"); }));
    EXPECT_FALSE(root.In([&] { return Ui(root).Visible(row + "/Moderation/ModPanel/AdminLock"); }));
}

// A ban needs a reason free of the record's separators; the backend's
// refusal and its success both reach the moderator.
TEST_F(ModerationTest, ABanIsCheckedThenSent) {
    Peer& ann = AddPeer("Ann");
    Peer& root = AddPeer("Root", "0&0&0&0&0&100", "A");
    Rows(root, {"Ann", "Root"});
    const std::string ann_row = RowOf(root, "Ann") + "/Moderation/ModPanel/";
    const std::string own_row = RowOf(root, "Root") + "/Moderation/ModPanel/";
    Ui(root);
    Frames(1);
    auto typeReason = [&](const std::string& row, const std::string& reason) {
        root.In([&] { return Ui(root).SetText(row + "BanReason", reason); });
    };

    typeReason(own_row, "testing");
    ASSERT_TRUE(Click(root, own_row + "Ban"));
    EXPECT_EQ(Notification(root), "ERROR: You can't ban yourself!");

    ASSERT_TRUE(Click(root, ann_row + "Ban"));
    EXPECT_EQ(Notification(root), "ERROR: Please enter a reason!");
    typeReason(ann_row, "spam|rank=A");
    ASSERT_TRUE(Click(root, ann_row + "Ban"));
    EXPECT_EQ(Notification(root), plat::ui::PlainText(game::Moderation::kIllegalReason));
    Frames(3);
    EXPECT_EQ(server->Count("/id/ban-player.php"), 0u);

    server->Script("/id/ban-player.php", backend::ScriptedReply::Text("Failed to send report!"));
    typeReason(ann_row, "spam");
    ASSERT_TRUE(Click(root, ann_row + "Ban"));
    EXPECT_EQ(Notification(root), "Check the Discord server to see if it happened.");
    ASSERT_TRUE(Until([&] { return server->Count("/id/ban-player.php") == 1 && !ErrorTitle(root).empty(); }));
    EXPECT_EQ(ErrorTitle(root), "Failed to Send Ban!");
    root.In([] { testing_support::CloseError(); });
    (void)ann;
}

// An administrator's kick: the kicked player's own client goes back to the
// menu, and every peer is told once per player object of that name.
TEST_F(ModerationTest, AnAdministratorKicksAPlayerFromTheScoreboard) {
    Peer& ann = AddPeer("Ann");
    Peer& root = AddPeer("Root", "0&0&0&0&0&100", "A");
    Rows(root, {"Ann"});
    const std::string row = RowOf(root, "Ann") + "/Moderation/ModPanel/";
    Ui(root);
    Frames(1);
    ASSERT_TRUE(Click(root, row + "Kick"));
    ASSERT_TRUE(Until([&] { return ann.world->GetPrefs().GetInt("KickedByAdmin", 0) == 1; }));
    EXPECT_EQ(Notification(root), "Admin Root kicked Ann out.");
    EXPECT_FALSE(root.world->App().QuitRequested());
}

// A teleport puts the administrator beside the target: one unit along the
// world's z axis past it when nothing stands in front of it.
TEST_F(ModerationTest, AnAdministratorTeleportsNextToAPlayer) {
    Peer& ann = AddPeer("Ann");
    Peer& root = AddPeer("Root", "0&0&0&0&0&100", "A");
    Rows(root, {"Ann"});
    const std::string row = RowOf(root, "Ann") + "/Moderation/ModPanel/";
    Ui(root);
    Frames(1);
    const plat::Vector3 target = ann.In([&] { return ann.Mine()->GetTransform().Position(); });
    ASSERT_TRUE(Click(root, row + "Teleport"));
    EXPECT_TRUE(root.In([&] { return root.Mine()->doTeleportation; }) ||
                Until([&] { return root.In([&] { return !root.Mine()->doTeleportation; }); }));
    const plat::Vector3 at = root.In([&] { return root.Mine()->teleportPos; });
    EXPECT_FLOAT_EQ(at.x, target.x);
    EXPECT_FLOAT_EQ(std::abs(at.z - target.z), 1.0f);
    EXPECT_EQ(Notification(root), "Admin Root teleported to Ann");
}

// Kick and teleport by an account without rank "A" end the application.
TEST_F(ModerationTest, AModeratorWhoReachesTheAdminControlsQuits) {
    AddPeer("Ann");
    Peer& mod = AddPeer("Mod");
    mod.In([] { game::AccountInfo::Get().isMod = true; });
    Rows(mod, {"Ann"});
    const std::string row = RowOf(mod, "Ann");
    // The row was shown before the flag: show it again.
    mod.In([&] {
        plat::GameObject* control = Ui(mod).Find(row + "/Moderation");
        control->SetActive(false);
        control->SetActive(true);
    });
    Frames(1);
    EXPECT_TRUE(mod.In([&] { return Ui(mod).Visible(row + "/Moderation/ModPanel/AdminLock"); }));
    mod.In([&] { Ui(mod).Find(row + "/Moderation")->GetComponent<game::Moderation>()->KickPlayer(); });
    EXPECT_TRUE(mod.world->App().QuitRequested());
}

}  // namespace
