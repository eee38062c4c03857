// A round of every level of the build list as two players play it: both
// press public play and meet in the level's session, both spawn, the round
// starts and the spawner fills the level, one player leaves through an exit
// with the real keys, the payout reaches the local backend on loopback, and
// the level the exit drew loads. Nothing logs an error on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/core/CommonVars.h"
#include "game/core/LangStrings.h"
#include "game/core/NetManager.h"
#include "game/core/ObjectSpawner.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "game/world/Entity.h"
#include "game/world/Item.h"
#include "game/levels/LevelList.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/net/Cluster.h"
#include "platform/net/NetworkRunner.h"
#include "platform/ui/Driver.h"
#include "support/GamePeers.h"
#include "support/GameUi.h"
#include "support/GameWorld.h"

namespace {

using game::CommonVars;
using game::Item;
using game::Items;
using game::Player;
namespace net = plat::net;

// The levels whose exits skip the win panel: a good upload plays on at once.
bool SkipsTheWinPanel(const std::string& level) {
    for (const char* name : {"Level 6", "Level 12", "Level 69", "Level 202", "The Manila Room", "The Hub"})
        if (level == name) return true;
    return false;
}

struct Peer : testing_support::GamePeer {
    plat::Ref<game::NetManager> manager;
    size_t logFrom = 0;  // the log lines before the level are the start-up's
};

class LevelRoundTest : public testing_support::GamePeersTest<Peer, ::testing::TestWithParam<std::string>> {
protected:
    // A player with an account on the backend whose next level is `level`
    // (and equipped slots, "&" between them), past the start-up and in the
    // menu's session.
    Peer& AddPeer(const std::string& user, const std::string& level, const std::string& equipped = {}) {
        backend::Account record;
        record.equipped = equipped;
        record.id = "id-" + user;
        record.username = user;
        record.email = user + "@example.invalid";
        record.chips = 100;
        record.rank = "1500";
        record.nextLevel = "Scenes/Levels/" + level;
        return InTheMenu(record, peers.size() + 7);
    }

    template <class F>
    auto In(Peer& p, F&& f) {
        plat::CurrentWorldScope scope(*p.world);
        return f();
    }

    // Public play from the menu, then the round's start.
    void Play(Peer& p, const std::string& level) {
        In(p, [&] {
            p.logFrom = p.world->GetLog().Recorded().size();
            p.manager->CheckUserInfoThenLoadLevel(-1, net::StartArgs{}, true, false);
        });
        ASSERT_TRUE(RunUntil(p, [&] { return testing_support::InSessionOn(*p.world, level) && p.Mine(); }))
            << p.user << " did not join " << level << "; the log:\n" << LogOf(p);
    }

    std::vector<Item*> LooseItems(Peer& p) {
        std::vector<Item*> out;
        for (Item* item : p.world->FindObjectsOfType<Item>())
            if (item->IsEntered() && !item->GetTransform().Parent()) out.push_back(item);
        return out;
    }

    // An exit the player can walk into or use: a no-clip point for feet, else an exit door.
    plat::Ref<Item> AnExit(Peer& p) {
        Item* door = nullptr;
        for (Item* item : LooseItems(p)) {
            if (!item->isExit || item->gameObject->Name().find("Car") != std::string::npos) continue;
            if (item->itemName == Items::NoClipPoint) return plat::Ref<Item>(item);
            if (!door) door = item;
        }
        return plat::Ref<Item>(door);
    }

    // Turns the peer's camera with the mouse until it looks at `target`.
    bool LookAt(Peer& p, plat::Vector3 target) {
        for (int i = 0; i < 600; ++i) {
            const auto [pitchError, yawError] = In(p, [&] {
                const plat::Transform& cam = *p.Mine()->GetTransform().Find("Camera Root/Look Root/Player Camera");
                plat::Vector3 want = target - cam.Position();
                want = want * (1.0f / std::sqrt(want.x * want.x + want.y * want.y + want.z * want.z));
                const plat::Vector3 f = cam.Forward();
                return std::pair{std::asin(std::clamp(want.y, -1.0f, 1.0f)) - std::asin(std::clamp(f.y, -1.0f, 1.0f)),
                                 std::remainder(std::atan2(want.x, want.z) - std::atan2(f.x, f.z), 6.2831853f)};
            });
            if (std::abs(pitchError) < 0.02f && std::abs(yawError) < 0.02f) return true;
            const float dy = std::clamp(pitchError * 20.0f, -3.0f, 3.0f);
            const float dx = std::clamp(-yawError * 20.0f, -3.0f, 3.0f);
            In(p, [&] { p.world->GetInput().QueueMouseDelta({-dx, dy}); });
            cluster.Step(1);
        }
        return false;
    }

    // Takes the player in front of the exit and through it: walks into a
    // no-clip point with the forward key, opens a door with the use key.
    void LeaveThrough(Peer& p, const plat::Ref<Item>& exit) {
        // A player who woke up at the wheel ("Level 69") gets out of the car first.
        if (In(p, [&] { return !p.Mine()->inAVehicle.Get().empty(); })) {
            In(p, [&] { p.world->GetInput().QueueTap(plat::KeyCode::E); });
            ASSERT_TRUE(RunUntil(p, [&] { return p.Mine()->inAVehicle.Get().empty(); }, 120)) << "still in the car";
            cluster.Step(70);
        }
        const bool walkIn = In(p, [&] { return exit->itemName == Items::NoClipPoint; });
        const plat::Vector3 at = In(p, [&] {
            const plat::Transform& t = exit->GetTransform();
            plat::Vector3 out = t.Forward();
            out.y = 0;
            const float length = std::sqrt(out.x * out.x + out.z * out.z);
            out = length > 1e-3f ? out * (1.0f / length) : plat::Vector3{0, 0, 1};
            const plat::Vector3 start = t.Position() + out * (walkIn ? 2.0f : 1.3f) + plat::Vector3{0, 0.05f, 0};
            p.Mine()->TeleportTo(start, plat::Quaternion::LookRotation({-out.x, 0, -out.z}));
            return t.Position();
        });
        cluster.Step(10);
        if (walkIn) {
            In(p, [&] { p.world->GetInput().QueueKey(plat::KeyCode::W, true); });
            ASSERT_TRUE(RunUntil(p, [] { return CommonVars::Get().died; }, 240)) << "walking in did not end the round";
            In(p, [&] { p.world->GetInput().QueueKey(plat::KeyCode::W, false); });
            return;
        }
        ASSERT_TRUE(LookAt(p, at + plat::Vector3{0, 1.05f, 0}));
        In(p, [&] { p.world->GetInput().QueueTap(plat::KeyCode::E); });
        ASSERT_TRUE(RunUntil(p, [] { return CommonVars::Get().died; }, 60)) << "using the door did not end the round";
    }

    static std::string LogOf(Peer& p) {
        std::string out;
        for (const auto& line : p.world->GetLog().Recorded()) out += line.text + "\n";
        return out;
    }

    // No error, no navigation mesh built at run time (the level's baked one
    // fits it), never a second ear while one camera hands over to another, no
    // animator parameter the controller lacks and no networked state touched
    // before its object is in the session.
    void ExpectNoErrorLogged(Peer& p) {
        const auto& lines = p.world->GetLog().Recorded();
        for (size_t i = p.logFrom; i < lines.size(); ++i) {
            const std::string& text = lines[i].text;
            EXPECT_NE(lines[i].level, plat::LogLevel::Error) << p.user << ": " << text;
            EXPECT_EQ(text.find("navmesh rebuilt"), std::string::npos) << p.user << ": " << text;
            EXPECT_EQ(text.find("audio listeners"), std::string::npos) << p.user << ": " << text;
            EXPECT_EQ(text.find("does not exist"), std::string::npos) << p.user << ": " << text;
            EXPECT_EQ(text.find("before the object entered the session"), std::string::npos) << p.user << ": " << text;
        }
    }
};

TEST_P(LevelRoundTest, TwoPlayersMeetOneLeavesThroughAnExitIsPaidAndTheNextLevelLoads) {
    const std::string level = GetParam();
    if (!leveltest::Present(level)) return;
    Peer& ann = AddPeer("ann", level);
    Peer& ben = AddPeer("ben", level);
    if (HasFailure()) return;

    // ---- Both spawn and start the round ----
    for (Peer* p : {&ann, &ben}) {
        Play(*p, level);
        if (HasFatalFailure()) return;
    }
    for (Peer* p : {&ann, &ben}) {
        SCOPED_TRACE(p->user);
        ASSERT_TRUE(RunUntil(*p, [&] { return p->Mine()->gameStarted.Get(); }, 60 * 20)) << "no round";
        In(*p, [&] {
            size_t players = 0;
            for (Player* player : p->world->FindObjectsOfType<Player>()) players += player->IsEntered() ? 1 : 0;
            EXPECT_EQ(players, 2u);
        });
    }
    cluster.Step(120);

    // ---- The batch filled the level within the spawner's maxima ----
    In(ann, [&] {
        auto* spawner = ann.world->FindObjectOfType<game::ObjectSpawner>();
        ASSERT_NE(spawner, nullptr);
        size_t items = 0, exits = 0;
        for (Item* item : LooseItems(ann)) {
            if (item->isExit) ++exits;
            else if (item->itemName != Items::Door && item->itemName != Items::Vehicle &&
                     item->itemName != Items::OfficeTerminal)
                ++items;
        }
        EXPECT_GE(exits, 1u);
        EXPECT_LE(items, static_cast<size_t>(spawner->maximumNumberOfItems));
        if (spawner->maximumNumberOfItems > 0) {
            EXPECT_GT(items, 0u);
        }
        size_t monsters = 0;
        for (auto* monster : ann.world->FindObjectsOfType<game::Entity>()) monsters += monster->IsEntered() ? 1 : 0;
        EXPECT_EQ(monsters, static_cast<size_t>(std::max(0, spawner->maximumNumberOfEntities)));
    });
    EXPECT_EQ(In(ben, [&] { return LooseItems(ben).size(); }), In(ann, [&] { return LooseItems(ann).size(); }));

    // ---- Ann leaves through an exit ----
    plat::Ref<Item> exit = In(ann, [&] { return AnExit(ann); });
    ASSERT_TRUE(exit) << level << " holds no exit";
    // An exit the level places locked opens in its own time.
    ASSERT_TRUE(RunUntil(ann, [&] { return !exit->locked.Get(); }, 70 * 60)) << "the exit stays locked";
    const std::string drawn = In(ann, [&] { return std::string(exit->KeyForScene(level)->Get()); });
    const std::string next = leveltest::LevelOfKey(drawn);
    ASSERT_TRUE(In(ann, [&] { return Item::IsLevelKey(*ann.world, drawn); })) << "the exit drew '" << drawn << "'";
    LeaveThrough(ann, exit);
    if (HasFatalFailure()) return;
    EXPECT_EQ(In(ann, [] { return CommonVars::Get().nextLevel; }), drawn);
    EXPECT_FALSE(In(ben, [] { return CommonVars::Get().died; })) << "Ben plays on";

    // ---- The payout reaches the backend ----
    ASSERT_TRUE(RunUntil(ann, [&] {
        for (const auto& request : server->To("/vayle/progress.php"))
            if (testing_support::FieldOf(request, "level") == drawn) return true;
        return false;
    }, 600)) << "no progress upload";
    ASSERT_TRUE(RunUntil(ann, [&] {
        return testing_support::TextOf(game::UIStuff::Get().notificationText) ==
               game::LangStrings::Get().notifProgressUploadedSuccessfully;
    }, 600));
    auto stored = server->AccountNamed("ann");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->nextLevel, drawn);

    // ---- The level the exit drew loads ----
    if (!leveltest::Present(next)) return;
    if (!SkipsTheWinPanel(level)) {
        ASSERT_TRUE(In(ann, [&] { return ann.ui->Click("Level Interface/HUD/WinPanel/Continue"); }));
    }
    ASSERT_TRUE(RunUntil(ann, [&] { return testing_support::InSessionOn(*ann.world, next) && ann.Mine(); }))
        << "Ann did not reach " << next;
    EXPECT_EQ(In(ann, [&] { return ann.Mine()->username.Get(); }), "ann");
    for (Peer* p : {&ann, &ben}) In(*p, [&] { ExpectNoErrorLogged(*p); });
}

// The hub's parking strip: a player who owns a car finds it waiting there.
class HubCarTest : public LevelRoundTest {};

TEST_F(HubCarTest, APlayersOwnCarWaitsOnTheParkingStrip) {
    if (!leveltest::Present("The Hub")) return;
    Peer& ann = AddPeer("ann", "The Hub", "M,red,red,red,red,red,None&&&Free Corvand Motors Vizoziv");
    if (HasFailure()) return;
    Play(ann, "The Hub");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(RunUntil(ann, [&] { return ann.Mine()->gameStarted.Get(); }, 60 * 20)) << "no round";
    cluster.Step(120);
    In(ann, [&] {
        std::vector<Item*> cars;
        for (Item* item : ann.world->FindObjectsOfType<Item>())
            if (item->IsEntered() && item->itemName == Items::Vehicle) cars.push_back(item);
        ASSERT_EQ(cars.size(), 1u);
        EXPECT_EQ(cars[0]->ownerName.Get(), "ann");
        plat::GameObject* points = ann.world->Find("Vehicle Spawn Points");
        ASSERT_NE(points, nullptr);
        float nearest = 1e9f;
        for (plat::Transform* point : points->transform.Children())
            nearest = std::min(nearest, plat::Distance(point->Position(), cars[0]->GetTransform().Position()));
        EXPECT_LT(nearest, 2.0f) << "the car stands at a spawn point of the parking strip";
        ExpectNoErrorLogged(ann);
    });
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelRoundTest, ::testing::ValuesIn(leveltest::BuildListLevels()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return leveltest::TestNameOf(info.param);
                         });

}  // namespace
