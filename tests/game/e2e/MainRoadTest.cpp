// The game's main road in one process: two players log in through the real
// start-up screens against the local backend on loopback, reach the menu,
// press public play, meet in one "Level 0" session, play the round until one
// walks into an exit, and the winner's payout reaches the backend.
// Every peer runs the game's own content on a fixed clock; the in-process
// session service joins them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/backend/BackendFixture.h"
#include "apps/backend/LocalBackend.h"
#include "apps/backend/TestDeployment.h"
#include "game/account/AddGemsAndRank.h"
#include "game/account/BackendIdentity.h"
#include "game/account/BackendSettings.h"
#include "game/account/StartupFixture.h"
#include "game/account/TolvaneStartup.h"
#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/LangStrings.h"
#include "game/core/ObjectSpawner.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "game/world/Item.h"
#include "platform/core/World.h"
#include "platform/net/Cluster.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"
#include "platform/ui/Driver.h"
#include "support/GameUi.h"
#include "support/GameWorld.h"

namespace {

using game::AccountInfo;
using game::CommonVars;
using game::Item;
using game::Items;
using game::Player;
using game::UIStuff;
namespace net = plat::net;
using testing_support::FieldOf;
using testing_support::TextOf;

constexpr const char* kScreens = "StartupScreens/";
constexpr const char* kLevelKey = "Scenes/Levels/Level 0";

// One player's client, with its data folder in a folder of the test's own;
// its driver goes before its world.
struct Peer : testing_support::StartupPeer {
    Peer(std::string name, uint64_t seed)
        : StartupPeer(seed, "MAINROAD-DEVICE-" + std::to_string(seed)), user(std::move(name)) {}

    std::string user;
    std::unique_ptr<plat::ui::Driver> ui;

    net::NetworkRunner* Runner() const { return CommonVars::Get().netRunner.Get(); }
    std::string Scene() const { return world->ActiveScene().name; }
    game::TolvaneStartup* Startup() const { return world->FindObjectOfType<game::TolvaneStartup>(true); }
    Player* Mine() const { return CommonVars::Get().ourPlayer.Get(); }
};

class MainRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        server = testing_support::StartLocalBackend(&error);
        ASSERT_TRUE(server) << error;
        server->SetFile("version.txt", "1.2\n");
    }
    void TearDown() override {
        peers.clear();
        testing_support::StopLocalBackend(server);
    }

    // A client that has opened the start-up scene and finished its checks.
    Peer& AddPeer(const std::string& user) {
        auto p = std::make_unique<Peer>(user, peers.size() + 1);
        EXPECT_FALSE(p->root.empty());
        cluster.Add(*p->world);
        p->world->GetPrefs().SetInt("Language", 2);  // a returning player: no language prompt
        EXPECT_TRUE(game::BackendSettings::Get().Use(testing_support::TestDeployment(server->Port()),
                                                     testing_support::kTestCosts))
            << game::BackendSettings::Get().loadError;
        p->ui = std::make_unique<plat::ui::Driver>(*p->world);
        EXPECT_TRUE(p->world->LoadSceneNow("Startup"));
        peers.push_back(std::move(p));
        Peer& peer = *peers.back();
        Frames(1);
        EXPECT_TRUE(Settle(peer)) << "the start checks did not end";
        return peer;
    }

    // Steps every peer, letting the web client deliver this peer's replies
    // in between; the condition is read with the peer's world current.
    bool RunUntil(Peer& p, const std::function<bool()>& done, int maxFrames = 3000) {
        return testing_support::RunClusterUntil(cluster, *p.world, done, maxFrames);
    }
    void Frames(int n) { cluster.Step(n); }
    template <class F>
    auto In(Peer& p, F&& f) {
        plat::CurrentWorldScope scope(*p.world);
        return f();
    }

    // The start-up screens' action is over and its buttons are back on.
    bool Settle(Peer& p) {
        if (!RunUntil(p, [&] { return p.Startup() && !p.Startup()->Busy(); })) return false;
        Frames(1);
        return true;
    }
    bool Press(Peer& p, const std::string& path) {
        return In(p, [&] { return p.ui->Click(kScreens + path); });
    }
    bool TypeInto(Peer& p, const std::string& path, const std::string& text) {
        return In(p, [&] { return p.ui->SetText(kScreens + path, "") && p.ui->Type(kScreens + path, text); });
    }
    std::string Screen(Peer& p) {
        return In(p, [&] { return p.Startup() ? p.Startup()->CurrentScreen() : std::string(); });
    }

    // The menu scene is up, its hub has started and the menu's own session
    // has ended.
    bool InMenu(Peer& p) {
        return RunUntil(p, [&] { return testing_support::StartMenuShown(*p.world); });
    }
    bool InLevelSession(Peer& p) {
        return RunUntil(p, [&] { return testing_support::InSessionOn(*p.world, "Level 0"); });
    }

    // Seeds the accounts, logs each peer in through the login screen, opens
    // the menu and presses public play; every peer ends in its round of one
    // "Level 0" session.
    struct Seeded {
        Peer* peer;
        std::string id, password;
        int32_t chips;
        const char* rank;
    };
    void LogInAndPlay(const std::vector<Seeded>& accounts) {
        for (const Seeded& a : accounts) {
            backend::Account record;
            record.id = a.id;
            record.username = a.peer->user;
            record.password = In(*a.peer, [&] { return game::BackendIdentity::PasswordHash(a.password).value_or(""); });
            record.email = a.peer->user + "@example.invalid";
            record.chips = a.chips;
            record.rank = a.rank;
            record.nextLevel = kLevelKey;
        record.equipped = "M,red,red,red,red,red,None&&&";
            ASSERT_TRUE(server->Seed(record));
        }
        for (const Seeded& a : accounts) {
            Peer& p = *a.peer;
            ASSERT_TRUE(Press(p, "Menu/LogIn"));
            ASSERT_TRUE(TypeInto(p, "Account/Username", p.user));
            ASSERT_TRUE(TypeInto(p, "LoginForm/Password", a.password));
            ASSERT_TRUE(Press(p, "LoginForm/LogIn"));
        }
        for (const Seeded& a : accounts) ASSERT_TRUE(InMenu(*a.peer)) << a.peer->user << " did not reach the menu";
        for (const Seeded& a : accounts) {
            Peer& p = *a.peer;
            ASSERT_TRUE(In(p, [&] { return p.ui->Click("MainMenu/Play"); }));
            ASSERT_TRUE(InLevelSession(p));
        }
        for (const Seeded& a : accounts) {
            Peer& p = *a.peer;
            ASSERT_TRUE(RunUntil(p, [&] { return p.Mine() && p.Mine()->gameStarted.Get(); }, 60 * 20))
                << p.user << " did not start the round";
        }
        Frames(60);
    }

    // Moves the mouse until the peer's camera looks at `target`.
    bool LookAt(Peer& p, plat::Vector3 target) {
        for (int i = 0; i < 600; ++i) {
            const auto [pitchError, yawError] = In(p, [&] {
                const plat::Transform& cam = *p.Mine()->GetTransform().Find("Camera Root/Look Root/Player Camera");
                plat::Vector3 want = target - cam.Position();
                want = want * (1.0f / std::sqrt(want.x * want.x + want.y * want.y + want.z * want.z));
                const plat::Vector3 f = cam.Forward();
                return std::pair{std::asin(std::clamp(want.y, -1.0f, 1.0f)) - std::asin(std::clamp(f.y, -1.0f, 1.0f)),
                                 std::atan2(want.x, want.z) - std::atan2(f.x, f.z)};
            });
            if (std::abs(pitchError) < 0.02f && std::abs(yawError) < 0.02f) return true;
            const float dy = std::clamp(pitchError * 20.0f, -3.0f, 3.0f);
            const float dx = std::clamp(-yawError * 20.0f, -3.0f, 3.0f);
            In(p, [&] { p.world->GetInput().QueueMouseDelta({-dx, dy}); });
            Frames(1);
        }
        return false;
    }
    void TapUse(Peer& p) {
        In(p, [&] { p.world->GetInput().QueueTap(plat::KeyCode::E); });
        Frames(5);
    }

    std::unique_ptr<backend::LocalBackend> server;
    net::Cluster cluster;
    std::vector<std::unique_ptr<Peer>> peers;
};

TEST_F(MainRoadTest, TwoPlayersLogInMeetInLevel0AndTheWinnersPayoutReachesTheBackend) {
    // ---- Start-up: both log in through the login screen ----
    struct Seeded {
        Peer* peer;
        std::string id, password;
        int32_t chips;
        const char* rank;
    };
    Peer& ann = AddPeer("Ann_Road");
    Peer& ben = AddPeer("Ben_Road");
    // Ann is below 2,000 rank points: her payout's rank points count three times.
    const Seeded accounts[] = {{&ann, "ID-Ann", "ann's password", 250, "1500"}, {&ben, "ID-Ben", "ben's password", 40, "3000"}};
    for (const Seeded& a : accounts) {
        backend::Account record;
        record.id = a.id;
        record.username = a.peer->user;
        record.password = In(*a.peer, [&] { return game::BackendIdentity::PasswordHash(a.password).value_or(""); });
        record.email = a.peer->user + "@example.invalid";
        record.chips = a.chips;
        record.rank = a.rank;
        record.nextLevel = kLevelKey;
        record.equipped = "M,red,red,red,red,red,None&&&";
        ASSERT_TRUE(server->Seed(record));
    }
    for (const Seeded& a : accounts) {
        Peer& p = *a.peer;
        ASSERT_EQ(Screen(p), "Menu");
        ASSERT_TRUE(Press(p, "Menu/LogIn"));
        ASSERT_EQ(Screen(p), "Login");
        ASSERT_TRUE(TypeInto(p, "Account/Username", p.user));
        ASSERT_TRUE(TypeInto(p, "LoginForm/Password", a.password));
        ASSERT_TRUE(Press(p, "LoginForm/LogIn"));
    }

    // Both hand over to the session manager, which refreshes the account
    // and opens the menu.
    ASSERT_TRUE(InMenu(ann)) << "Ann did not reach the menu";
    ASSERT_TRUE(InMenu(ben)) << "Ben did not reach the menu";
    EXPECT_EQ(server->Count("/id/login.php"), 2u);
    auto annStored = server->AccountNamed(ann.user);
    ASSERT_TRUE(annStored);
    for (const Seeded& a : accounts) {
        In(*a.peer, [&] {
            EXPECT_EQ(AccountInfo::Get().id, a.id);
            EXPECT_EQ(AccountInfo::Get().chips, a.chips);
            EXPECT_EQ(std::to_string(AccountInfo::Get().rankRaw), a.rank);
            EXPECT_EQ(CommonVars::Get().nextLevel, kLevelKey);
        });
    }

    // ---- Public play: Ann's press creates the level's session, Ben's joins it ----
    for (Peer* p : {&ann, &ben}) EXPECT_TRUE(In(*p, [&] { return p->ui->Visible("MainMenu/Play"); }));
    ASSERT_TRUE(In(ann, [&] { return ann.ui->Click("MainMenu/Play"); }));
    ASSERT_TRUE(InLevelSession(ann));
    const std::string session = In(ann, [&] { return ann.Runner()->Session().name; });
    EXPECT_EQ(session, std::string(kLevelKey) + "#0");
    ASSERT_TRUE(In(ben, [&] { return ben.ui->Click("MainMenu/Play"); }));
    ASSERT_TRUE(InLevelSession(ben));
    EXPECT_EQ(In(ben, [&] { return ben.Runner()->Session().name; }), session);
    EXPECT_EQ(In(ben, [&] { return ben.Runner()->ActivePlayers().size(); }), 2u);

    // ---- Each client's spawner puts in its own player; each sees both ----
    auto playersSeen = [](Peer& p) {
        std::map<std::string, Player*> seen;
        for (Player* player : p.world->FindObjectsOfType<Player>())
            if (player->IsEntered()) seen[player->username.Get()] = player;
        return seen;
    };
    for (Peer* p : {&ann, &ben}) {
        SCOPED_TRACE(p->user);
        ASSERT_TRUE(RunUntil(*p, [&] { return p->Mine() && playersSeen(*p).size() == 2; }, 600));
        In(*p, [&] {
            Player* mine = p->Mine();
            EXPECT_EQ(mine->username.Get(), p->user);
            EXPECT_TRUE(mine->HasInputAuthority());
            EXPECT_EQ(mine->Object()->InputAuthority(), p->Runner()->LocalPlayer());
            // At one of the level's spawn points, not on the other player.
            plat::GameObject* respawn = p->world->FindWithTag("Respawn");
            ASSERT_NE(respawn, nullptr);
            float nearest = 1e9f;
            for (plat::Transform* point : respawn->transform.Children())
                nearest = std::min(nearest, plat::Distance(point->Position(), mine->posToSpawnToPosition));
            EXPECT_LT(nearest, 1e-3f);
            EXPECT_FALSE(mine->gameStarted.Get()) << "the countdown runs first";
        });
    }
    EXPECT_NE(In(ann, [&] { return ann.Mine()->posToSpawnToPosition; }),
              In(ben, [&] { return ben.Mine()->posToSpawnToPosition; }));

    // ---- The countdown starts the round; Ann's batch puts the items in ----
    const int countdownFrames = static_cast<int>(In(ann, [&] { return ann.Mine()->gameReadyCountdownNum; }) * 60) + 120;
    for (Peer* p : {&ann, &ben}) {
        SCOPED_TRACE(p->user);
        ASSERT_TRUE(RunUntil(*p, [&] { return p->Mine()->gameStarted.Get(); }, countdownFrames));
    }
    auto looseItems = [](Peer& p) {
        std::vector<Item*> out;
        for (Item* item : p.world->FindObjectsOfType<Item>())
            if (item->IsEntered() && item->itemName != Items::Door) out.push_back(item);
        return out;
    };
    auto batchItems = [&](Peer& p) {
        size_t n = 0;
        for (Item* item : looseItems(p)) n += item->isExit ? 0 : 1;
        return n;
    };
    const size_t maxItems =
        In(ann, [&] { return static_cast<size_t>(ann.world->FindObjectOfType<game::ObjectSpawner>()->maximumNumberOfItems); });
    ASSERT_TRUE(RunUntil(ann, [&] { return batchItems(ann) >= maxItems; }, 300)) << "the round's batch did not spawn";
    // Ben's copy of the level holds the same items and his own batch adds
    // nothing to a full level.
    Frames(120);
    EXPECT_EQ(In(ben, [&] { return looseItems(ben).size(); }), In(ann, [&] { return looseItems(ann).size(); }));
    EXPECT_EQ(In(ann, [&] { return batchItems(ann); }), maxItems);

    // ---- Ann picks a pile of chips up with the use key ----
    const int32_t pile = 6;
    const plat::Vector3 pileAt = In(ann, [&] {
        const plat::Transform& t = ann.Mine()->GetTransform();
        plat::Vector3 f = t.Forward();
        f.y = 0;
        return t.Position() + f * 0.7f;
    });
    In(ann, [&] {
        ann.Runner()->Spawn("Templates/Items/Chips.json", pileAt, plat::Quaternion::Identity(), net::PlayerRef::None,
                            [&](net::NetworkRunner&, net::NetworkObject& obj) { obj.GetComponent<Item>()->charge = pile; });
    });
    Frames(90);
    ASSERT_TRUE(LookAt(ann, pileAt + plat::Vector3{0, 0.03f, 0}));
    TapUse(ann);
    Frames(2);
    EXPECT_EQ(In(ben, [&] { return playersSeen(ben).at(ann.user)->score.Get(); }), pile);

    // ---- Ann walks into the no-clip point ----
    plat::Ref<Item> exitSeen;
    In(ann, [&] {
        for (Item* item : looseItems(ann))
            if (item->itemName == Items::NoClipPoint && item->isExit) exitSeen = item;
    });
    ASSERT_NE(exitSeen, nullptr) << "Level 0 holds no no-clip point";
    plat::Ref<Item> exitPoint(exitSeen);
    // Its next level was drawn once, from its list, and every peer holds it.
    const std::string drawn = In(ann, [&] { return exitPoint->theLevelIWouldBringToOnLevel0.Get(); });
    In(ann, [&] {
        const auto& list = exitPoint->levelsToLoadWhenInLevel0;
        EXPECT_NE(std::find(list.begin(), list.end(), drawn), list.end()) << drawn;
        EXPECT_TRUE(Item::IsLevelKey(*ann.world, drawn)) << drawn;
    });
    In(ben, [&] {
        for (Item* item : looseItems(ben))
            if (item->Object()->Id() == exitPoint->Object()->Id()) {
                EXPECT_EQ(item->theLevelIWouldBringToOnLevel0.Get(), drawn);
            }
    });
    // Taken close to it, facing it from the middle of the level, and walked
    // in with the forward key: the controller moves the player.
    plat::Vector3 start;
    In(ann, [&] {
        const plat::Vector3 target = exitPoint->GetTransform().Position();
        plat::Vector3 fromCentre{-target.x, 0, -target.z};
        const float length = std::sqrt(fromCentre.x * fromCentre.x + fromCentre.z * fromCentre.z);
        fromCentre = length > 1e-3f ? fromCentre * (1.0f / length) : plat::Vector3{0, 0, 1};
        start = {target.x + fromCentre.x * 2.0f, 0.05f, target.z + fromCentre.z * 2.0f};
        ann.Mine()->TeleportTo(start, plat::Quaternion::LookRotation({-fromCentre.x, 0, -fromCentre.z}));
    });
    Frames(10);
    EXPECT_FALSE(In(ann, [] { return CommonVars::Get().died; }));
    const float hpAtExit = In(ann, [&] { return ann.Mine()->hp.Get(); });
    In(ann, [&] { ann.world->GetInput().QueueKey(plat::KeyCode::W, true); });
    ASSERT_TRUE(RunUntil(ann, [] { return CommonVars::Get().died; }, 240)) << "walking into the exit did not end the round";
    In(ann, [&] {
        ann.world->GetInput().QueueKey(plat::KeyCode::W, false);
        ASSERT_NE(ann.Mine(), nullptr);
        EXPECT_GT(plat::Distance(ann.Mine()->GetTransform().Position(), start), 0.5f) << "the player walked in";
    });

    // ---- The win panel shows the payout ----
    const game::LangStrings& s = In(ann, [] { return std::cref(game::LangStrings::Get()); });
    const int32_t tier = game::AddGemsAndRank::HealthTier(hpAtExit);
    const int32_t gems = pile * tier;
    const int32_t annRankBefore = annStored->rank.empty() ? 0 : std::atoi(annStored->rank.c_str());
    const int32_t rankAdded = game::AddGemsAndRank::RankPointsFor(gems, hpAtExit, annRankBefore);
    EXPECT_GT(rankAdded, 0);
    In(ann, [&] {
        UIStuff& ui = UIStuff::Get();
        ASSERT_TRUE(ui.winPanel);
        EXPECT_TRUE(ui.winPanel->ActiveInHierarchy());
        auto* payout = ui.winPanel->GetComponent<game::AddGemsAndRank>();
        ASSERT_NE(payout, nullptr);
        const std::string& tierText = tier == 3 ? s.payoutX3Chips : tier == 2 ? s.payoutX2Chips : s.payoutX1Chips;
        EXPECT_EQ(payout->payoutBase, s.payoutYouGot + std::to_string(gems) + s.payoutChips + tierText);
        EXPECT_EQ(TextOf(payout->payoutText).rfind(payout->payoutBase, 0), 0u) << TextOf(payout->payoutText);
        EXPECT_EQ(AccountInfo::Get().chips, annStored->chips + gems);
        EXPECT_EQ(AccountInfo::Get().rankRaw, annRankBefore + rankAdded);
    });

    // ---- The upload reaches the backend with its fields in order ----
    // The pick-up's inventory sync went first; the payout's upload is the
    // one whose chips moved.
    ASSERT_TRUE(RunUntil(ann, [&] {
        for (const auto& request : server->To("/vayle/progress.php"))
            if (FieldOf(request, "chips") != std::to_string(annStored->chips)) return true;
        return false;
    }, 600));
    auto all = server->To("/vayle/progress.php");
    for (const auto& request : all) EXPECT_EQ(FieldOf(request, "id"), annStored->id) << "only Ann uploads";
    std::vector<decltype(all)::value_type> sent;
    for (const auto& request : all)
        if (FieldOf(request, "chips") != std::to_string(annStored->chips)) sent.push_back(request);
    ASSERT_EQ(sent.size(), 1u) << "one payout upload";
    EXPECT_EQ(testing_support::FieldNames(sent[0]),
              (std::vector<std::string>{"id", "chips", "rank", "level", "inventory", "token"}));
    const std::string inventory = In(ann, [] { return AccountInfo::Get().inventory; });
    const std::string nextLevel = In(ann, [] { return CommonVars::Get().nextLevel; });
    EXPECT_EQ(FieldOf(sent[0], "id"), annStored->id);
    EXPECT_EQ(FieldOf(sent[0], "chips"), std::to_string(annStored->chips + gems));
    EXPECT_EQ(FieldOf(sent[0], "rank"), std::to_string(annRankBefore + rankAdded));
    EXPECT_EQ(FieldOf(sent[0], "level"), nextLevel);
    EXPECT_EQ(FieldOf(sent[0], "inventory"), inventory);
    EXPECT_EQ(FieldOf(sent[0], "token"), testing_support::kTestToken);
    EXPECT_EQ(nextLevel, drawn) << "the exit sets the level to join";
    ASSERT_TRUE(RunUntil(ann, [&] {
        return TextOf(UIStuff::Get().notificationText) == game::LangStrings::Get().notifProgressUploadedSuccessfully;
    }, 600));

    // ---- The backend's store holds what the payout said ----
    auto annAfter = server->AccountNamed(ann.user);
    ASSERT_TRUE(annAfter);
    EXPECT_EQ(annAfter->chips, annStored->chips + gems);
    EXPECT_EQ(annAfter->rank, std::to_string(annRankBefore + rankAdded));
    EXPECT_EQ(annAfter->nextLevel, nextLevel);
    EXPECT_EQ(annAfter->inventory, inventory);
    // Ben played on: his account is as it was.
    auto benAfter = server->AccountNamed(ben.user);
    ASSERT_TRUE(benAfter);
    EXPECT_EQ(benAfter->chips, 40);
    EXPECT_EQ(benAfter->rank, "3000");
    EXPECT_FALSE(In(ben, [] { return CommonVars::Get().died; }));

    // The winner's player leaves the session; Ben still sees his own.
    ASSERT_TRUE(RunUntil(ben, [&] { return playersSeen(ben).size() == 1; }, 600));
    EXPECT_TRUE(In(ben, [&] { return playersSeen(ben).count(ben.user) == 1; }));
}

TEST_F(MainRoadTest, TwoPlayersPickChipsUpAndLeaveThroughTheExitDoorWithTheUseKey) {
    Peer& ann = AddPeer("Ann_Door");
    Peer& ben = AddPeer("Ben_Door");
    LogInAndPlay({{&ann, "ID-AnnD", "ann's password", 250, "1500"}, {&ben, "ID-BenD", "ben's password", 40, "3000"}});
    if (HasFatalFailure()) return;

    // ---- Each picks a pile of chips up with the use key ----
    struct Round {
        Peer* peer;
        float pile;
        int32_t chips;  // what the pile gives: a part of a chip counts whole
    };
    const Round rounds[] = {{&ann, 6, 6}, {&ben, 3.5f, 4}};
    for (const Round& r : rounds) {
        Peer& p = *r.peer;
        SCOPED_TRACE(p.user);
        const plat::Vector3 at = In(p, [&] {
            const plat::Transform& t = p.Mine()->GetTransform();
            plat::Vector3 f = t.Forward();
            f.y = 0;
            return t.Position() + f * 0.7f;
        });
        // A pile of the level, spawned as the round's batch spawns them.
        const net::NetworkId pile = In(ann, [&] {
            net::NetworkObject* o = ann.Runner()->Spawn("Templates/Items/Chips.json", at, plat::Quaternion::Identity(),
                                                        net::PlayerRef::None, [&](net::NetworkRunner&, net::NetworkObject& obj) {
                                                            obj.GetComponent<Item>()->charge = r.pile;
                                                        });
            return o ? o->Id() : net::NetworkId{0};
        });
        ASSERT_NE(pile, 0u);
        Frames(90);
        ASSERT_TRUE(LookAt(p, at + plat::Vector3{0, 0.03f, 0}));
        TapUse(p);
        EXPECT_EQ(In(p, [&] { return p.Mine()->score.Get(); }), r.chips);
        ASSERT_TRUE(RunUntil(p, [&] { return p.Runner()->FindObject(pile) == nullptr; }, 120)) << "the pile stayed";
        Frames(60);
    }
    // Each sees the other's score.
    for (const Round& r : rounds)
        for (Peer* viewer : {&ann, &ben})
            In(*viewer, [&] {
                for (Player* player : viewer->world->FindObjectsOfType<Player>())
                    if (player->username.Get() == r.peer->user) {
                        EXPECT_EQ(player->score.Get(), r.chips);
                    }
            });

    // ---- Each walks up to the exit door and uses it ----
    for (const Round& r : rounds) {
        Peer& p = *r.peer;
        SCOPED_TRACE(p.user);
        plat::Ref<Item> door;
        In(p, [&] {
            for (Item* item : p.world->FindObjectsOfType<Item>())
                if (item->itemName == Items::Door && item->isExit) door.Reset(item);
        });
        ASSERT_TRUE(door) << "Level 0 holds no exit door";
        const plat::Vector3 doorAt = In(p, [&] { return door->GetTransform().Position(); });
        const plat::Vector3 facing = In(p, [&] { return door->GetTransform().Forward(); });
        In(p, [&] {
            const plat::Vector3 stand = doorAt + facing * 1.0f + plat::Vector3{0, 0.05f, 0};
            p.Mine()->TeleportTo(stand, plat::Quaternion::LookRotation({-facing.x, 0, -facing.z}));
        });
        Frames(10);
        auto stored = server->AccountNamed(p.user);
        ASSERT_TRUE(stored);
        ASSERT_TRUE(LookAt(p, doorAt + plat::Vector3{0, 1.2f, 0}));
        // The health the payout counts is the player's as the door opens (the
        // level's Dullers may have struck on the way).
        const float hp = In(p, [&] { return p.Mine()->hp.Get(); });
        TapUse(p);
        ASSERT_TRUE(In(p, [] { return CommonVars::Get().died; })) << "the use key did not open the exit door";

        // The payout of what the pile gave, and the stored account agrees.
        const int32_t tier = game::AddGemsAndRank::HealthTier(hp);
        const int32_t gems = r.chips * tier;
        const int32_t chipsBefore = stored->chips;
        const int32_t rankBefore = std::atoi(stored->rank.c_str());
        const int32_t rankAdded = game::AddGemsAndRank::RankPointsFor(gems, hp, rankBefore);
        EXPECT_GT(gems, 0);
        ASSERT_TRUE(RunUntil(p, [&] {
            return TextOf(UIStuff::Get().notificationText) == game::LangStrings::Get().notifProgressUploadedSuccessfully;
        }, 600));
        In(p, [&] {
            EXPECT_EQ(AccountInfo::Get().chips, chipsBefore + gems);
            EXPECT_EQ(AccountInfo::Get().rankRaw, rankBefore + rankAdded);
        });
        auto after = server->AccountNamed(p.user);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->chips, chipsBefore + gems);
        EXPECT_EQ(after->rank, std::to_string(rankBefore + rankAdded));
        EXPECT_EQ(after->nextLevel, In(p, [] { return CommonVars::Get().nextLevel; }));
        EXPECT_EQ(after->inventory, In(p, [] { return AccountInfo::Get().inventory; }));
        Frames(60);
    }
}

}  // namespace
