// A player's entry on every peer (name tags, scoreboard rows, the account's
// values), the countdown and the round's start, regeneration and the fall
// guard.
#include <gtest/gtest.h>

#include "game/core/ControllerKCC.h"
#include "game/core/KCCCamera.h"
#include "game/core/LangStrings.h"
#include "game/core/MouseLook.h"
#include "game/core/NetCallbacks.h"
#include "game/core/ObjectSpawner.h"
#include "game/player/PlayerSupport.h"
#include "game/world/InventoryUtil.h"
#include "platform/physics/CharacterController.h"
#include "platform/ui/Button.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Sprite.h"

using namespace playertest;
using game::LangStrings;
using game::UIStuff;

namespace {

// Follows players from their spawn through the countdown into the round and compares copies,
// scoreboard rows and UI across peers. Tests spawn each player on its own peer, step the cluster
// so that state spreads, then read a peer's view under its CurrentWorldScope. Rows are identified
// by the name they show: RowOf reads it with RowText, which locates the text object with Child.
// Child searches the row itself first and then each of its children, and returns null for a null
// row or an unknown name.
plat::GameObject* Child(plat::GameObject* row, const char* name) {
    plat::Transform* t = row ? row->transform.Find(name) : nullptr;
    if (!t && row)
        for (plat::Transform* c : row->transform.Children())
            if ((t = c->Find(name))) break;
    return t ? t->gameObject : nullptr;
}
std::string RowText(plat::GameObject* row, const char* name) {
    plat::GameObject* o = Child(row, name);
    auto* text = o ? o->GetComponent<plat::ui::Text>() : nullptr;
    return text ? text->text : "<none>";
}
// Compares the text as displayed, so callers pass the escaped name or the failure message, not the
// raw user name. The first match wins, and null means that no row shows it.
plat::GameObject* RowOf(PlayerPeer& p, const std::string& shownName) {
    for (plat::GameObject* row : p.Rows())
        if (RowText(row, "Username") == shownName) return row;
    return nullptr;
}

TEST_F(PlayerSessionTest, BothPeersSeeBothPlayersWithTagsAndEscapedRows) {
    PlayerPeer& a = AddPeer({"alice", "VIP"});
    PlayerPeer& b = AddPeer({"<b>bob</b>", "0"});
    plat::Ref<Player> alice = SpawnOwn(a, {2, 0, 0});
    cluster.Step(3);
    plat::Ref<Player> bob = SpawnOwn(b, {-2, 0, 0});
    cluster.Step(6);
    ASSERT_TRUE(alice && bob);

    // Bob's name contains markup on purpose: tags, rows and toasts must show its characters
    // instead of turning it bold.
    const std::string bobShown = plat::ui::EscapeMarkup("<b>bob</b>");
    ASSERT_EQ(plat::ui::PlainText(bobShown), "<b>bob</b>");  // shows literally
    for (PlayerPeer* p : {&a, &b}) {
        plat::CurrentWorldScope scope(*p->world);
        ASSERT_EQ(p->Players().size(), 2u) << p->user;
        Player* aliceHere = p->CopyOf(alice);
        Player* bobHere = p->CopyOf(bob);
        ASSERT_TRUE(aliceHere && bobHere) << p->user;
        EXPECT_EQ(p->Text(aliceHere->usernameText), plat::ui::EscapeMarkup("alice"));
        EXPECT_EQ(p->Text(aliceHere->rankText), plat::ui::EscapeMarkup("VIP"));
        EXPECT_EQ(p->Text(bobHere->usernameText), bobShown);
        // Bob's rank "0" is displayed as a red E. This markup is the game's own and stays
        // unescaped, unlike a rank text such as "VIP".
        EXPECT_EQ(p->Text(bobHere->rankText), "<color=red>E</color>");
        auto* vipTag = aliceHere->rankText->GetTransform().Parent()->gameObject;
        EXPECT_TRUE(vipTag->ActiveSelf());
        // The name tag's background has the same colour as the "Rank BG" of the scoreboard row
        // checked below.
        EXPECT_EQ(vipTag->GetComponent<plat::ui::Image>()->color, (plat::Color{0, 1, 1, 1}));

        ASSERT_EQ(p->Rows().size(), 2u) << p->user;
        plat::GameObject* aliceRow = RowOf(*p, plat::ui::EscapeMarkup("alice"));
        plat::GameObject* bobRow = RowOf(*p, bobShown);
        ASSERT_TRUE(aliceRow && bobRow) << p->user;
        EXPECT_EQ(RowText(aliceRow, "Rank"), plat::ui::EscapeMarkup("VIP"));
        EXPECT_EQ(RowText(aliceRow, "Special Rank"), "Very Important Player");
        EXPECT_EQ(Child(aliceRow, "Rank BG")->GetComponent<plat::ui::Image>()->color, (plat::Color{0, 1, 1, 1}));
        EXPECT_EQ(RowText(bobRow, "Rank"), "<color=red>E</color>");
        EXPECT_EQ(RowText(bobRow, "Special Rank"), "");
        EXPECT_TRUE(Child(bobRow, "Report Button")->GetComponent<plat::ui::Button>()->interactable);
    }
    // The later arrival was announced, escaped, on the first peer.
    EXPECT_EQ(a.Toast(), "<color=yellow><b>" + bobShown + "</color>" + LangStrings::Get().notifPlayerJoined);
    {
        plat::CurrentWorldScope scope(*b.world);
        EXPECT_EQ(b.Text(UIStuff::Get().playersListText), LangStrings::Get().uiPlayersListTitle + "2");
        // Each world has its own notion of the local player: bob on this peer and alice on the
        // other.
        EXPECT_EQ(game::CommonVars::Get().ourPlayer.Get(), bob);
        EXPECT_EQ(Player::Local(), bob);
        // Only the peer's own camera carries "MainCamera"; the copy of the remote player stays
        // untagged, so the two cannot be confused by tag.
        EXPECT_EQ(b.CopyOf(alice)->gameObject->Tag(), "Untagged");
        EXPECT_EQ(bob->cameraTransform->gameObject->Tag(), "MainCamera");
        // Other peers keep no camera of a remote player.
        EXPECT_EQ(b.CopyOf(alice)->cameraTransform.Get(), nullptr);
    }
    {
        plat::CurrentWorldScope scope(*a.world);
        EXPECT_EQ(Player::Local(), alice);
        // Frozen at the spawn point until the round starts.
        EXPECT_NEAR(alice->gameObject->transform.Position().x, 2.0f, 1e-4f);
        EXPECT_FALSE(alice->kcc->Enabled());
        EXPECT_FALSE(alice->gameStarted.Get());
    }
}

TEST_F(PlayerSessionTest, APlayerLeavingTakesOnlyItsOwnRowOnEveryOtherPeer) {
    PlayerPeer& a = AddPeer({"alice", "VIP"});
    PlayerPeer& b = AddPeer({"<b>bob</b>"});
    PlayerPeer& c = AddPeer({"cat"});
    // Every runner reports to the game's callbacks receiver, as in the game.
    for (PlayerPeer* p : {&a, &b, &c}) {
        plat::CurrentWorldScope scope(*p->world);
        p->R().AddCallbacks(p->R().gameObject->AddComponent<game::NetCallbacks>());
    }
    for (PlayerPeer* p : {&a, &b, &c}) {
        // The distance comes from the length of the name: alice has 5 characters and stands at x =
        // 15, "<b>bob</b>" has 10 and stands at 30, cat has 3 and stands at 9. Names of equal
        // length would share a spot.
        SpawnOwn(*p, {static_cast<float>(3 * p->user.size()), 0, 0});
        cluster.Step(3);
    }
    cluster.Step(6);
    // All three rows must be present on all peers first, otherwise a row that never appeared could
    // pass for one that was removed.
    for (PlayerPeer* p : {&a, &b, &c}) ASSERT_EQ(p->Rows().size(), 3u) << p->user;

    {
        plat::CurrentWorldScope scope(*c.world);
        c.R().Shutdown(plat::net::ShutdownReason::Ok, true);
    }
    cluster.Step(6);
    for (PlayerPeer* p : {&a, &b}) {
        plat::CurrentWorldScope scope(*p->world);
        EXPECT_EQ(p->Players().size(), 2u) << p->user;
        EXPECT_EQ(p->Rows().size(), 2u) << p->user;
        // The remaining rows are checked by name, because a count of 2 would also hold if the
        // wrong row had gone.
        EXPECT_NE(RowOf(*p, plat::ui::EscapeMarkup("alice")), nullptr) << p->user;
        EXPECT_NE(RowOf(*p, plat::ui::EscapeMarkup("<b>bob</b>")), nullptr) << p->user;
        EXPECT_EQ(RowOf(*p, plat::ui::EscapeMarkup("cat")), nullptr) << p->user;
    }
}

TEST_F(PlayerSessionTest, AnEmptyNameFailsToLoadAndOfflineMakesNoRow) {
    PlayerPeer& a = AddPeer({"", ""});
    // The last value, true, makes bob the offline account of this test; the peer gets no rows and
    // its leaderboard panel stays hidden.
    PlayerPeer& b = AddPeer({"bob", "5", "", 0, true});
    plat::Ref<Player> ghost = SpawnOwn(a, {0, 0, 0});
    SpawnOwn(b, {3, 0, 0});
    cluster.Step(6);
    {
        plat::CurrentWorldScope scope(*a.world);
        // The failure message takes the place of the name both in the tag and in the row's
        // "Username", which is why RowOf can find the row by it.
        EXPECT_EQ(a.Text(ghost->usernameText), "<color=red>PLAYER INFO FAILED TO LOAD</color>");
        plat::GameObject* row = RowOf(a, "<color=red>PLAYER INFO FAILED TO LOAD</color>");
        ASSERT_NE(row, nullptr);
        // A player whose information failed to load cannot be reported, whereas a loaded player's
        // button is usable.
        EXPECT_FALSE(Child(row, "Report Button")->GetComponent<plat::ui::Button>()->interactable);
    }
    plat::CurrentWorldScope scope(*b.world);
    EXPECT_TRUE(b.Rows().empty());
    EXPECT_FALSE(UIStuff::Get().leaderboard->Parent()->gameObject->ActiveSelf());
}

TEST_F(PlayerSessionTest, PictureAndPlatformIndexesOutsideTheListsShowNoSprite) {
    // The last value is the picture index. Index 1 picks the second of the two pictures set below.
    PlayerPeer& a = AddPeer({"alice", "VIP", "", 1});
    auto pic = std::make_shared<plat::ui::Sprite>();
    plat::AssetRef<plat::ui::Sprite> one{"Test/One.png", pic}, two{"Test/Two.png", std::make_shared<plat::ui::Sprite>()};
    plat::Ref<Player> alice = SpawnOwn(a, {0, 0, 0}, [&](Player& p) {
        p.profilePics = {one, two};
        // One entry leaves only index 0 valid, so platform 4 lies outside the list and the icon
        // has to end up without a sprite.
        p.platformIcons = {one};  // the headless build is platform 4
    });
    cluster.Step(3);
    plat::CurrentWorldScope scope(*a.world);
    EXPECT_EQ(alice->platform.Get(), 4);
    plat::GameObject* row = RowOf(a, plat::ui::EscapeMarkup("alice"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Child(row, "Profile Picture")->GetComponent<plat::ui::Image>()->sprite.Get(), two.Get());
    EXPECT_EQ(Child(row, "Platform Icon")->GetComponent<plat::ui::Image>()->sprite.Get(), nullptr);
}

// Fields are separated by "&" and the sixth holds the health: "1&2&3&4&5&12" gives 12, and further
// fields change nothing. A missing sixth field, a fraction or letters give the full 100. A whole
// number never leaves the range 0 to 100: -5 gives 0, and 250 gives 100. A number too large for a
// 32-bit integer also gives 100.
TEST_F(PlayerSessionTest, StoredHealthReadsOnlyAWholeNumberInField6) {
    struct Case {
        const char* inventory;
        float hp;
    } cases[] = {
        {"", 100},         {"1&2&3&4&5", 100},      {"1&2&3&4&5&12", 12},   {"1&2&3&4&5&12&x", 12},
        {"1&2&3&4&5&", 100}, {"1&2&3&4&5&12.5", 100}, {"1&2&3&4&5&abc", 100}, {"1&2&3&4&5&250", 100},
        {"1&2&3&4&5&-5", 0}, {"1&2&3&4&5&99999999999", 100},
    };
    for (const auto& c : cases) EXPECT_EQ(Player::StoredHealth(c.inventory), c.hp) << c.inventory;
}

TEST_F(PlayerSessionTest, TheCountdownStartsTheRoundAndControlsComeOn) {
    PlayerPeer& a = AddPeer({"alice"});
    PlayerPeer& b = AddPeer({"bob"});
    plat::Ref<Player> alice = SpawnOwn(a, {0, 0, 0});
    cluster.Step(2);
    SpawnOwn(b, {3, 0, 0});
    // With the 2 steps before it, this reaches about 6.83 s after alice's spawn, and the next 0.3
    // s lead to about 7.13 s. The two checks bracket a countdown of 7 seconds.
    Seconds(6.8);
    {
        plat::CurrentWorldScope scope(*a.world);
        EXPECT_FALSE(alice->gameStarted.Get());
        EXPECT_FALSE(alice->kcc->Enabled());
    }
    Seconds(0.3);
    {
        plat::CurrentWorldScope scope(*a.world);
        ASSERT_TRUE(alice->gameStarted.Get());
        EXPECT_TRUE(alice->kcc->Enabled());
        EXPECT_TRUE(alice->controllerKCC->Enabled());
        EXPECT_TRUE(alice->gameObject->GetComponentInChildren<game::MouseLook>(true)->Enabled());
        // The camera follows half a second later, when the level's content comes.
        EXPECT_FALSE(alice->cameraTransform->gameObject->GetComponent<game::KCCCamera>()->Enabled());
        EXPECT_TRUE(UIStuff::Get().gameReadyText->ActiveSelf());
    }
    {
        plat::CurrentWorldScope scope(*b.world);
        // The start is a networked value, so bob's peer must see it on its copy of alice too.
        EXPECT_TRUE(b.CopyOf(alice)->gameStarted.Get());
    }
    // This carries the clock past the half second after which the camera follows; by then the
    // ready text has given way to the chat and the cursor is locked.
    Seconds(0.6);
    plat::CurrentWorldScope scope(*a.world);
    EXPECT_TRUE(alice->cameraTransform->gameObject->GetComponent<game::KCCCamera>()->Enabled());
    EXPECT_FALSE(UIStuff::Get().gameReadyText->ActiveSelf());
    EXPECT_TRUE(UIStuff::Get().chat->ActiveSelf());
    EXPECT_EQ(a.world->GetInput().LockState(), plat::CursorLockMode::Locked);
    EXPECT_FALSE(alice->rotationLocked);
}

TEST_F(PlayerSessionTest, HealthRegeneratesFrom12To20AndStops) {
    // The sixth inventory field sets the starting health, here 12.
    PlayerPeer& a = AddPeer({"alice", "5", "1&2&3&4&5&12"});
    PlayerPeer& b = AddPeer({"bob"});
    plat::Ref<Player> alice = SpawnOwn(a, {0, 0, 0});
    cluster.Step(2);
    {
        plat::CurrentWorldScope scope(*a.world);
        EXPECT_NEAR(alice->hp.Get(), 12.0f, 0.1f);
    }
    // Health rises by about 1 a second, so 12 becomes about 16. This reading falls within the
    // countdown, which shows that regeneration does not wait for the round.
    Seconds(4);
    {
        plat::CurrentWorldScope scope(*a.world);
        EXPECT_NEAR(alice->hp.Get(), 16.0f, 0.2f);
    }
    // Six more seconds at that rate would lead to about 22, but regeneration ends at 20 exactly,
    // on the owner and on bob's copy alike. The bar's fill is 20 of 100, or 0.2.
    Seconds(6);
    plat::CurrentWorldScope scope(*a.world);
    EXPECT_FLOAT_EQ(alice->hp.Get(), 20.0f);
    EXPECT_FLOAT_EQ(b.CopyOf(alice)->hp.Get(), 20.0f);
    EXPECT_NEAR(b.CopyOf(alice)->hpBar->FillAmount(), 0.2f, 1e-4f);
    EXPECT_EQ(a.Text(UIStuff::Get().healthPercentage), "20%");
}

TEST_F(PlayerSessionTest, TheSocialSpaceHasNoRegenerationNoHealthBarAndNoChips) {
    PlayerPeer& a = AddPeer({"alice", "5", "1&2&3&4&5&12"}, "Social Space");
    plat::Ref<Player> alice = SpawnOwn(a, {0, 0, 0});
    // Elsewhere three seconds would add about 3 points; here the health must still be 12.
    Seconds(3);
    plat::CurrentWorldScope scope(*a.world);
    EXPECT_TRUE(alice->isSocialSpace);
    EXPECT_NEAR(alice->hp.Get(), 12.0f, 1e-4f);
    EXPECT_FALSE(alice->hpBar->GetTransform().Parent()->gameObject->ActiveSelf());
    // The call is accepted but leaves the score at 0, while the same method on an ordinary level
    // does add to it, as the fall guard's test shows.
    alice->AddChips(5);
    EXPECT_EQ(alice->score.Get(), 0);
}

TEST_F(PlayerSessionTest, TheFallGuardPutsAFallenPlayerBackWithAtLeast50Health) {
    // The starting health of 30 lies above the 20 where regeneration ends and below the guard's
    // 50, so the rise seen later can only come from the guard.
    PlayerPeer& a = AddPeer({"alice", "5", "1&2&3&4&5&30"});
    plat::Ref<Player> alice = SpawnOwn(a, {4, 0, 1});
    {
        plat::CurrentWorldScope scope(*a.world);
        alice->AddChips(3);
        EXPECT_EQ(alice->score.Get(), 3);
    }
    Seconds(1);
    {
        // Before the round starts nothing catches the player.
        plat::CurrentWorldScope scope(*a.world);
        alice->kcc->Teleport({0, -20, 0});
    }
    cluster.Step(3);
    {
        plat::CurrentWorldScope scope(*a.world);
        // Still far below the level after three steps, so the guard has not acted during the
        // countdown.
        EXPECT_LT(alice->gameObject->transform.Position().y, -10.0f);
    }
    // Together with the second above this passes the 7-second countdown, so the guard is active
    // for the next fall.
    Seconds(7);
    plat::CurrentWorldScope scope(*a.world);
    ASSERT_TRUE(alice->gameStarted.Get());
    // The fall starts at x = 0 and z = 0, away from the spawn point at 4 and 1, so arriving there
    // proves a move back and not just a lift.
    alice->kcc->Teleport({0, -20, 0});
    cluster.Step(3);
    plat::Vector3 at = alice->gameObject->transform.Position();
    EXPECT_NEAR(at.x, 4.0f, 0.05f);
    EXPECT_NEAR(at.z, 1.0f, 0.05f);
    EXPECT_GT(at.y, -1.0f);
    EXPECT_GE(alice->hp.Get(), 50.0f);
    // The upper bound shows that health is raised to 50 and not refilled to 100.
    EXPECT_LT(alice->hp.Get(), 51.0f);
}

}  // namespace

namespace {

TEST_F(PlayerSessionTest, TheLevelsSpawnerPutsEachPlayerAtItsOwnFreePoint) {
    PlayerPeer& a = AddPeer({"alice"}, "Test Level", true);
    PlayerPeer& b = AddPeer({"bob"}, "Test Level", true);
    for (PlayerPeer* p : {&a, &b}) {
        plat::CurrentWorldScope scope(*p->world);
        auto* spawner = p->world->FindObjectOfType<game::ObjectSpawner>();
        ASSERT_NE(spawner, nullptr);
        // Each peer asks its own level's spawner for its own player, as PlayerSessionTest gives
        // each world separate objects.
        spawner->SpawnAPlayer(p->R().LocalPlayer());
        // Stepping inside the loop lets alice's player reach bob's peer before bob's spawner
        // chooses, so that her point can count as taken.
        cluster.Step(4);
    }
    Seconds(8);  // through the round start and the spawner's round batch
    std::vector<plat::Vector3> at;
    for (PlayerPeer* p : {&a, &b}) {
        plat::CurrentWorldScope scope(*p->world);
        ASSERT_EQ(p->Players().size(), 2u) << p->user;
        Player* mine = Player::Local();
        ASSERT_NE(mine, nullptr) << p->user;
        EXPECT_TRUE(mine->gameStarted.Get()) << p->user;
        EXPECT_EQ(mine->myRef, p->R().LocalPlayer());
        // The chosen spawn point is recorded instead of the current position, so movement since
        // the round's start cannot affect the distance check.
        at.push_back(mine->posToSpawnToPosition);
        EXPECT_EQ(p->Rows().size(), 2u) << p->user;
    }
    EXPECT_GT((at[0] - at[1]).Magnitude(), 5.0f);
}

}  // namespace

// Another peer's copy of a player carries the pockets that the player's own
// store calls for: the store on the copy answers the call that dressing the
// copy makes.
TEST_F(PlayerSessionTest, AnotherPlayersCopyShowsThePocketsOfWhatItsStoreHolds) {
    PlayerPeer& a = AddPeer({"alice"});
    PlayerPeer& b = AddPeer({"bob"});
    plat::Ref<Player> alice = SpawnOwn(a, {0, 0, 0});
    {
        plat::CurrentWorldScope scope(*a.world);
        // The item is set on alice's own peer; the steps below carry it to the store on bob's
        // copy, which is checked before the pockets are.
        alice->GetComponent<game::InventoryUtil>()->items.Set(game::Items::AlmondWater, 2);
    }
    cluster.Step(4);
    plat::CurrentWorldScope scope(*b.world);
    Player* copy = b.CopyOf(alice);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetComponent<game::InventoryUtil>()->items.Get(game::Items::AlmondWater), 2);
    // Builds a pocket under the copy and hides it, so that an active pocket can only be the work
    // of showPockets.
    auto pocket = [&](const char* name) {
        plat::GameObject* o = b.world->CreateGameObject(name, &copy->gameObject->transform);
        o->SetActive(false);
        return o;
    };
    plat::GameObject* water = pocket("Almond Water Pocket");
    plat::GameObject* flashlight = pocket("Flashlight Pocket");
    // The pockets must be assigned before showPockets is invoked, since the call acts on these
    // fields at once and no step follows it.
    copy->almondWaterPocket.Reset(water);
    copy->flashlightPocket.Reset(flashlight);
    copy->showPockets.Invoke();
    EXPECT_TRUE(water->ActiveSelf());
    // The empty pocket must stay hidden, which rules out that the call simply shows all pockets.
    EXPECT_FALSE(flashlight->ActiveSelf()) << "no flashlight in the store";
}
