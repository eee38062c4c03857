// The menu's play modes, pressed as a player presses them, with the session
// manager, the local backend and the in-process session service behind
// them.
#include <nlohmann/json.hpp>

#include "game/core/NetManager.h"
#include "game/core/Player.h"
#include "game/interface/MenuFixture.h"
#include "game/world/Item.h"
#include "platform/anim/Animator.h"
#include "platform/net/NetworkObject.h"

namespace {

using menutest::MenuTest;
using menutest::Peer;
namespace net = plat::net;

// Alice is already in her session when Bob presses Play, so his press finds one to join instead of
// making a second. Both end up under one session name, and Bob's runner counts two active players.
TEST_F(MenuTest, PublicPlayFromTheMenuPutsBothPlayersIntoOneLevel0Session) {
    Peer& a = AddPeer("alice");
    Peer& b = AddPeer("bob");
    for (Peer* p : {&a, &b}) {
        // Runner() reads CommonVars without naming a world, and both peers live in one process, so
        // the peer's own world is made current before its state is read.
        p->world->MakeCurrent();
        EXPECT_TRUE(p->ui->Visible("MainMenu/Play"));
        EXPECT_FALSE(p->Runner() && p->Runner()->IsRunning()) << "the menu's own session ends when the menu opens";
    }
    // Taken after both logins, so their own refreshes stay out of the count. The three more
    // expected at the end come from the presses alone: two from Alice, who creates the session,
    // and one from Bob, who joins it.
    const size_t refreshesToMenu = server->Count("/id/user-info.php");

    ASSERT_TRUE(Click(a, "MainMenu/Play"));
    ASSERT_TRUE(InSession(a, "Level 0"));
    // The name is the level path that AddPeer put in nextLevel, "Scenes/Levels/Level 0", followed
    // by "#0".
    EXPECT_EQ(SessionName(a), "Scenes/Levels/Level 0#0");

    ASSERT_TRUE(Click(b, "MainMenu/Play"));
    ASSERT_TRUE(InSession(b, "Level 0"));
    EXPECT_EQ(SessionName(b), "Scenes/Levels/Level 0#0");
    b.world->MakeCurrent();
    EXPECT_EQ(b.Runner()->ActivePlayers().size(), 2u);
    // Each press refreshes the account once more; the first also before it
    // creates the session, the second joins the chosen one without.
    EXPECT_EQ(server->Count("/id/user-info.php"), refreshesToMenu + 3);
}

TEST_F(MenuTest, AnEmoteButtonPlaysTheEmoteOfTheLocalPlayerOnEveryPeer) {
    Peer& a = AddPeer("alice");
    Peer& b = AddPeer("bob");
    ASSERT_TRUE(Click(a, "MainMenu/Play"));
    ASSERT_TRUE(InSession(a, "Level 0"));
    ASSERT_TRUE(Click(b, "MainMenu/Play"));
    ASSERT_TRUE(InSession(b, "Level 0"));

    // Alice's player as each peer sees it.
    auto alicesPlayer = [](Peer& p) -> game::Player* {
        // The lookup leaves this peer's world current, so a caller that goes on with the other
        // peer has to switch back first.
        p.world->MakeCurrent();
        // A player that has not entered yet is skipped before its username is read. While no copy
        // of Alice has arrived the result is null, which the wait below polls for.
        for (auto* player : p.world->FindObjectsOfType<game::Player>(true))
            if (player->IsEntered() && player->username.Get() == "alice") return player;
        return nullptr;
    };
    // The level's spawner puts each player in; where the level has none
    // yet, each peer spawns its own player the same way.
    for (Peer* p : {&a, &b}) {
        // Running out of time is no failure here: a peer that has got no player of its own within
        // the limit of 300 falls through to the spawn below.
        if (RunUntil(*p, [&] { return static_cast<bool>(game::CommonVars::Get().ourPlayer); }, 300)) continue;
        p->world->MakeCurrent();
        ASSERT_NE(p->Runner()->Spawn("Templates/Net/Player.json", {0, 1, 0}, plat::Quaternion::Identity(),
                                     p->Runner()->LocalPlayer()),
                  nullptr);
    }
    ASSERT_TRUE(RunUntil(a, [&] { return game::CommonVars::Get().ourPlayer && alicesPlayer(b); }));
    // The wait's predicate looks into Bob's world and can leave it current. Without this switch
    // ourPlayer could be read from his side.
    a.world->MakeCurrent();
    game::Player* mine = game::CommonVars::Get().ourPlayer.Get();
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(mine->myAnimator.Get(), nullptr);

    // The level's hub, or one of our own when the level has none yet.
    auto* hub = a.world->FindObjectOfType<game::UICaller>(true);
    if (!hub) hub = a.world->CreateGameObject("Hub")->AddComponent<game::UICaller>();
    hub->DoEmote(3);
    // Frames steps the whole cluster, not just Alice's world, so the emote has time to travel to
    // Bob's copy before both animators are compared.
    Frames(10);

    a.world->MakeCurrent();
    EXPECT_EQ(game::CommonVars::Get().ourPlayer.Get()->myAnimator.Get()->GetInt("Emote"), 3);
    game::Player* seenByBob = alicesPlayer(b);
    ASSERT_NE(seenByBob, nullptr);
    ASSERT_NE(seenByBob->myAnimator.Get(), nullptr);
    EXPECT_EQ(seenByBob->myAnimator.Get()->GetInt("Emote"), 3);
}

// Single player has a fixed session name and runs in Single mode, where the other buttons that
// start a level use shared sessions.
TEST_F(MenuTest, SinglePlayerStartsTheSingleSessionOfLevel0) {
    Peer& a = AddPeer("alice");
    ASSERT_TRUE(Click(a, "MainMenu/SinglePlayer"));
    ASSERT_TRUE(InSession(a, "Level 0"));
    a.world->MakeCurrent();
    EXPECT_EQ(a.Runner()->Session().name, "Singleplayer");
    EXPECT_EQ(a.Runner()->Mode(), net::GameMode::Single);
}

// Each level's button starts that level, named after its build index.
TEST_F(MenuTest, ANewSessionButtonStartsASharedSessionNamedAfterItsLevel) {
    // The number after "#" is the level's build index: 2 for "Level 0" and 17 for "The Manila
    // Room".
    const std::pair<const char*, const char*> cases[] = {{"Level 0", "New Session#2"},
                                                         {"The Manila Room", "New Session#17"}};
    int n = 0;
    for (const auto& [level, session] : cases) {
        SCOPED_TRACE(level);
        // A press takes the peer out of the menu, so each case brings in a new one, "player1" and
        // then "player2".
        Peer& a = AddPeer("player" + std::to_string(++n));
        ASSERT_TRUE(Click(a, "MainMenu/NewSession"));
        // The level buttons sit in a panel that the first click opens. One frame passes before one
        // of them is pressed.
        a.world->Step(1);
        ASSERT_TRUE(Click(a, std::string("MainMenu/NewSessionPanel/Window/") + level));
        ASSERT_TRUE(InSession(a, level));
        a.world->MakeCurrent();
        EXPECT_EQ(a.Runner()->Session().name, session);
        EXPECT_EQ(a.Runner()->Mode(), net::GameMode::Shared);
    }
}

// Refused names must leave the player in the menu with a toast. An accepted name is used as it is
// typed, so two players who type the same word meet in one session.
TEST_F(MenuTest, PrivateRoomNamesAreCheckedThenJoinedByName) {
    Peer& a = AddPeer("alice");
    Peer& b = AddPeer("bob");
    const std::string panel = "MainMenu/PrivateRoomPanel/Window/";
    for (Peer* p : {&a, &b}) {
        ASSERT_TRUE(Click(*p, "MainMenu/PrivateRoom"));
        p->world->Step(1);
        EXPECT_TRUE(p->ui->Visible("MainMenu/PrivateRoomPanel"));
    }
    const game::LangStrings& s = game::LangStrings::Get();
    struct Case {
        std::string name;
        std::string toast;
    };
    // The empty name gets the toast that asks for a name, and "a#b" the one about illegal
    // characters. The "#" already has a role in the menu's own session names, such as "New
    // Session#2".
    for (const Case& c : {Case{"", s.errorEnterARoomName}, Case{"a#b", s.privateRoomIllegalCharacter}}) {
        SCOPED_TRACE(c.name);
        a.world->MakeCurrent();
        ASSERT_TRUE(a.ui->SetText(panel + "RoomName", c.name));
        ASSERT_TRUE(Click(a, panel + "Join"));
        a.world->Step(1);
        EXPECT_EQ(a.ui->Text("Interface/Notification/Text"), c.toast);
        EXPECT_EQ(a.Scene(), "Menu");
    }
    for (Peer* p : {&a, &b}) {
        p->world->MakeCurrent();
        ASSERT_TRUE(p->ui->SetText(panel + "RoomName", "friends"));
        ASSERT_TRUE(Click(*p, panel + "Join"));
        ASSERT_TRUE(InSession(*p, "Level 0"));
        // Unlike the names of public sessions, this one gets no level path and no "#" suffix.
        EXPECT_EQ(SessionName(*p), "friends");
    }
    b.world->MakeCurrent();
    EXPECT_EQ(b.Runner()->ActivePlayers().size(), 2u);
}

TEST_F(MenuTest, TheSocialSpaceSurvivesTheMenuThatItLoads) {
    Peer& a = AddPeer("alice");
    a.world->MakeCurrent();
    // The menu that the social space loads is a new hub: told apart by its
    // handle, since a new component may take the freed one's address.
    const game::UICaller* first = a.world->FindObjectOfType<game::UICaller>();
    ASSERT_NE(first, nullptr);
    // Copied out before the click, because the pointer above refers to a hub that goes away when
    // the menu is loaded again.
    const plat::Handle menuHub = first->GetHandle();
    ASSERT_TRUE(Click(a, "MainMenu/SocialSpace"));
    // The scene name is "Menu" before and after, so it cannot show that the load is done. The wait
    // asks for a running session and for a hub that has a different handle and has already
    // started.
    ASSERT_TRUE(RunUntil(a, [&] {
        auto* hub = a.world->FindObjectOfType<game::UICaller>();
        return a.Runner() && a.Runner()->IsInSession() && hub && hub->GetHandle() != menuHub && hub->Started();
    }));
    // A menu that opens after a login ends the session it came from. The extra frames give the new
    // menu time to do the same, so the checks below show that the social space is spared.
    Frames(30);
    a.world->MakeCurrent();
    EXPECT_EQ(a.Scene(), "Menu");
    ASSERT_NE(a.Runner(), nullptr);
    EXPECT_TRUE(a.Runner()->IsInSession());
    EXPECT_EQ(a.Runner()->Session().name, "#Social Space");
    EXPECT_EQ(a.Runner()->Session().maxPlayers, 16);
}

TEST_F(MenuTest, OfflineTheMenuOpensAndSinglePlayerPlaysLevel0) {
    Peer& a = AddPeer("offline", true);
    // Going offline must reach the menu without a single account refresh on the backend.
    EXPECT_EQ(server->Count("/id/user-info.php"), 0u);
    ASSERT_TRUE(Click(a, "MainMenu/SinglePlayer"));
    ASSERT_TRUE(InSession(a, "Level 0"));
    EXPECT_EQ(SessionName(a), "Singleplayer");
}

TEST_F(MenuTest, ABannedAccountCannotStartPublicPlayOrTheSocialSpace) {
    Peer& a = AddPeer("alice");
    a.world->MakeCurrent();
    // The ban is set only in the client's account state once the menu is open. The backend's
    // record is left alone, so the refusal has to come from what the client holds.
    game::AccountInfo::Get().banned = "Cheating";
    for (const char* button : {"MainMenu/Play", "MainMenu/SocialSpace"}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(Click(a, button));
        Frames(5);
        a.world->MakeCurrent();
        EXPECT_TRUE(a.ui->Visible("Interface/ErrorPanel"));
        EXPECT_EQ(a.ui->Text("Interface/ErrorPanel/Window/Title"), game::LangStrings::Get().errorBanTitle);
        EXPECT_FALSE(a.Runner() && a.Runner()->IsRunning());
        // Closed so that the next button can be pressed and has to raise an error panel of its
        // own.
        ASSERT_TRUE(a.ui->Click("Interface/ErrorPanel/Window/Close"));
    }
}

// The car key changes the lock once this client holds the car, which the key
// asks for first.
TEST_F(MenuTest, TheCarKeyLocksOnlyACarThisClientHolds) {
    Peer& a = AddPeer("alice");
    Peer& b = AddPeer("bob");
    for (Peer* p : {&a, &b}) {
        ASSERT_TRUE(Click(*p, "MainMenu/Play"));
        ASSERT_TRUE(InSession(*p, "Level 0"));
    }
    // Leaves the peer's world current and returns its hub, making one only when none is found.
    auto hubOf = [](Peer& p) {
        p.world->MakeCurrent();
        auto* hub = p.world->FindObjectOfType<game::UICaller>(true);
        return hub ? hub : p.world->CreateGameObject("Hub")->AddComponent<game::UICaller>();
    };
    auto toast = [](Peer& p) {
        p.world->MakeCurrent();
        const auto* text = game::UIStuff::Get().notificationText.Get();
        return text ? text->text : std::string();
    };
    const game::LangStrings& s = game::LangStrings::Get();

    // Without a car every key does nothing.
    plat::Ref<game::UICaller> aliceKey(hubOf(a));
    aliceKey->CarLockUnlock();
    aliceKey->CarRemove();
    // Long enough for a lock or a removal to finish, so a missing toast means that nothing was
    // done.
    Frames(150);
    EXPECT_NE(toast(a), s.notifVehicleLocked);
    EXPECT_NE(toast(a), s.notifVehicleRemoved);

    // Both worlds get the template, since Bob's client has to build its own copy of the car from
    // the same path.
    for (Peer* p : {&a, &b})
        p->world->GetAssets().PutJson("Templates/Test/KeyCar.json", plat::Json::parse(R"({"objects": [
            {"id": 1, "name": "Car", "components": [{"type": "NetworkObject"},
             {"type": "Item", "fields": {"collectible": false, "randomPos": false, "onWall": true}}]}]})"));
    a.world->MakeCurrent();
    net::NetworkObject* car = a.Runner()->Spawn("Templates/Test/KeyCar.json", {0, 1, 0}, plat::Quaternion::Identity(),
                                                a.Runner()->LocalPlayer());
    ASSERT_NE(car, nullptr);
    // The id is the same on every peer, while the pointer is valid only in Alice's world.
    const net::NetworkId carId = car->Id();
    game::CommonVars::Get().ourCar.Reset(car);
    // Finds the peer's own copy by id and leaves that peer's world current. It returns null until
    // the car has arrived there, so Bob's copy is waited for before it is used.
    auto itemOn = [&](Peer& p) -> game::Item* {
        p.world->MakeCurrent();
        net::NetworkObject* o = p.Runner() ? p.Runner()->FindObject(carId) : nullptr;
        return o ? o->gameObject->GetComponent<game::Item>() : nullptr;
    };
    ASSERT_TRUE(RunUntil(b, [&] { return itemOn(b) != nullptr; }));

    // The wait above looked into Bob's world. Asking for the hub again also makes Alice's world
    // current for her key.
    aliceKey.Reset(hubOf(a));
    aliceKey->CarLockUnlock();
    Frames(150);
    // The access field is the lock itself: it holds the name of the player who locked the car, or
    // "Unlocked". The first press writes "alice" and the second opens the car again.
    EXPECT_EQ(itemOn(a)->access.Get(), "alice");
    EXPECT_EQ(toast(a), s.notifVehicleLocked);
    aliceKey->CarLockUnlock();
    Frames(150);
    EXPECT_EQ(itemOn(a)->access.Get(), "Unlocked");
    EXPECT_EQ(toast(a), s.notifVehicleUnlocked);
    ASSERT_TRUE(RunUntil(b, [&] { return itemOn(b)->access.Get() == "Unlocked"; }));

    // Bob's key asks for the car first: once his client holds it, the lock
    // is his to change, and Alice's copy follows.
    game::Item* bobsCopy = itemOn(b);
    // The lookup just before left Bob's world current, so this sets the car of his client and not
    // that of Alice's.
    game::CommonVars::Get().ourCar.Reset(bobsCopy->Object());
    game::UICaller* bobsKey = hubOf(b);
    bobsKey->CarLockUnlock();
    // Twice the wait of Alice's presses: Bob's client must first be given the car, and only then
    // can it write the lock.
    Frames(300);
    b.world->MakeCurrent();
    EXPECT_TRUE(itemOn(b)->HasStateAuthority());
    EXPECT_EQ(itemOn(b)->access.Get(), "bob");
    EXPECT_EQ(toast(b), s.notifVehicleLocked);
    ASSERT_TRUE(RunUntil(a, [&] { return itemOn(a)->access.Get() == "bob"; }));
}

}  // namespace
