/*
 * Builds in-process peers for player tests and steps them together. AddPeer gives each peer a
 * world with a JSON level, fills in its account and interface registry, starts a runner and waits
 * until it is in the session; only then can SpawnOwn spawn that peer's player. One cluster steps
 * the worlds of a test together, and CopyOf finds the same player as another peer sees it.
 * Registries such as UIStuff are fetched without naming a world, so the helpers make the peer's
 * world current before they touch them.
 */
#pragma once
// Peers of one level session in one process, each with a small level (the
// players parent, a floor, the fallback camera, the interface) and the
// registry's round panels, spawning the networked player template.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "platform/audio/AudioSource.h"
#include "platform/net/Cluster.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "support/GameUi.h"
#include "support/GameWorld.h"
#include "support/SessionArgs.h"
#include "game/core/SessionIdentity.h"

namespace playertest {

namespace net = plat::net;
using game::Player;

inline const char* kPlayerTemplate = "Templates/Net/Player.json";

// Only the user name is required: AddPeer({"alice"}) gives rank 5, an empty inventory, picture 0
// and online mode.
struct Account {
    Account(std::string u, std::string r = "5", std::string inv = "", int32_t pic = 0, bool off = false)
        : user(std::move(u)), rank(std::move(r)), inventory(std::move(inv)), picture(pic), offline(off) {}
    std::string user;
    std::string rank;
    std::string inventory;
    int32_t picture;
    bool offline;
};

// The world is declared first and so destroyed last, after the two Refs to objects living in it.
struct PlayerPeer {
    std::unique_ptr<plat::World> world;
    plat::Ref<net::NetworkRunner> runner;
    plat::Ref<Player> own;
    std::string user;

    // Dereferences without a check, so it needs the runner AddPeer set to be still alive.
    net::NetworkRunner& R() { return *runner.Get(); }
    std::vector<Player*> Players() {
        plat::CurrentWorldScope scope(*world);
        return world->FindObjectsOfType<Player>();
    }
    // This peer's copy of the player whose input authority is `owner`.
    Player* CopyOf(const plat::Ref<Player>& other) { return CopyOf(other.Get()); }
    // Peers share a player's network id but not its pointer, so the lookup goes by id through this
    // peer's runner. The result is null for a null argument, a runner that is gone, an id the
    // runner does not know, or an object without a Player.
    Player* CopyOf(const Player* other) {
        if (!other) return nullptr;
        net::NetworkId id = other->Object()->Id();
        net::NetworkObject* o = runner ? runner->FindObject(id) : nullptr;
        return o ? o->GetComponent<Player>() : nullptr;
    }
    std::string Text(const plat::Ref<plat::ui::Text>& ref) {
        plat::CurrentWorldScope scope(*world);
        return testing_support::TextOf(ref);
    }
    std::string Toast() {
        plat::CurrentWorldScope scope(*world);
        // UIStuff::Get() is evaluated before Text opens its own scope, so the scope above is
        // needed to read this peer's registry.
        return Text(game::UIStuff::Get().notificationText);
    }
    // Lists the direct children of the registry's leaderboard transform in their order, or nothing
    // when no leaderboard is set.
    std::vector<plat::GameObject*> Rows() {
        plat::CurrentWorldScope scope(*world);
        std::vector<plat::GameObject*> out;
        if (plat::Transform* board = game::UIStuff::Get().leaderboard.Get())
            for (plat::Transform* row : board->Children()) out.push_back(row->gameObject);
        return out;
    }
    std::vector<plat::AudioListener*> EnabledListeners() {
        plat::CurrentWorldScope scope(*world);
        std::vector<plat::AudioListener*> out;
        for (auto* l : world->FindObjectsOfType<plat::AudioListener>())
            if (l->Enabled()) out.push_back(l);
        return out;
    }
};

class PlayerSessionTest : public ::testing::Test {
protected:
    // With `spawner` the level's manager carries the spawner and two spawn points.
    static std::string LevelJson(const std::string& sceneName, bool spawner) {
        // The fragment has no leading comma; the one that separates it from the GameManager
        // component is added below, only when there is a spawner. Without one both fragments are
        // empty and the JSON stays valid.
        const std::string manager = spawner ? R"({"type": "NetworkObject"}, {"type": "ObjectSpawner", "fields":
            {"playerTemplate": {"template": "Templates/Net/Player.json"}}})" : "";
        // Ends in its own comma because it goes in front of object 1. Its ids 6 to 8 stay clear of
        // the ids used below.
        const std::string points = spawner ? R"({"id": 6, "name": "Spawn Points", "tag": "Respawn", "children": [
            {"id": 7, "name": "Point A", "transform": {"p": [5, 0, 5]}},
            {"id": 8, "name": "Point B", "transform": {"p": [-5, 0, -5]}}]},)" : "";
        // The scene name goes in unescaped, so it must hold no quotes or backslashes. The floor
        // box is 1 high and placed at y -0.5, which puts its top at y 0, and it reaches 30 out
        // from the origin along x and z.
        return R"({"scene": ")" + sceneName + R"(", "objects": [)" + points + R"(
            {"id": 1, "name": "GameManager", "components": [{"type": "GameManager"})" + (spawner ? ", " : "") +
               manager + R"(]},
            {"id": 2, "name": "InputManager", "components": [{"type": "InputManager"}]},
            {"id": 3, "name": "Players", "tag": "PlayersParent"},
            {"id": 4, "name": "Fallback Camera", "transform": {"p": [0, 1.7, 0]}, "components": [{"type": "Camera"}]},
            {"id": 5, "name": "Floor", "transform": {"p": [0, -0.5, 0]},
             "components": [{"type": "BoxCollider", "fields": {"size": [60, 1, 60]}}]},
            {"id": 10, "name": "Interface", "instance": "Templates/UI/Interface.json"}
        ]})";
    }

    PlayerPeer& AddPeer(const Account& acc, const std::string& sceneName = "Test Level", bool spawner = false) {
        auto p = std::make_unique<PlayerPeer>();
        p->user = acc.user;
        // The new peer is not in the list yet, so the first world gets 1 and the second 2.
        p->world = testing_support::MakeGameWorld(peers.size() + 1);
        plat::World& w = *p->world;
        cluster.Add(w);
        // Everything below up to StartGame works on this world through the registries. No scope
        // restores the former world afterwards, so a test opens its own scope before using a
        // particular peer.
        w.MakeCurrent();
        w.GetAssets().PutJson("Test/Level.scene", plat::Json::parse(LevelJson(sceneName, spawner)));
        EXPECT_TRUE(w.LoadSceneFileNow("Test/Level.scene"));
        w.Step(1);

        // Filled in before the runner starts, so the account is complete by the time the session
        // is joined.
        game::AccountInfo& account = game::AccountInfo::Get();
        account.username = acc.user;
        account.rank = acc.rank;
        account.inventory = acc.inventory;
        account.profilePicture = acc.picture;
        account.offlineMode = acc.offline;
        account.equipped_skins = {"M,red,red,red,red,red,None"};
        MakeRoundPanels(w);

        auto* r = w.CreateGameObject("Runner")->AddComponent<net::NetworkRunner>();
        // An empty user name stays empty in AccountInfo, while the runner still joins under a name
        // of its own.
        r->SetLocalIdentity(game::MakeIdentity(acc.user.empty() ? "nameless" : acc.user, acc.rank, false, false));
        p->runner.Reset(r);
        game::CommonVars::Get().netRunner.Reset(r);
        (void)r->StartGame(testing_support::SharedArgs(acc.user.empty() ? "nameless" : acc.user, "Test Level#0", ""));
        // p is null once moved into the list, so the wait below and the return value need the
        // plain pointer.
        PlayerPeer* raw = p.get();
        peers.push_back(std::move(p));
        // Joining takes a number of cluster steps, at most 300 here. A timeout fails the test but
        // does not stop it, and a peer is returned all the same.
        EXPECT_TRUE(cluster.RunUntil([raw] { return raw->runner && raw->runner->IsInSession(); }, 300));
        cluster.Step(2);
        return *raw;
    }

    // The registry's round objects that a level's interface carries.
    static void MakeRoundPanels(plat::World& w) {
        game::UIStuff& ui = game::UIStuff::Get();
        auto panel = [&](const char* name) {
            plat::GameObject* o = w.CreateGameObject(name);
            // Panels made through this helper start hidden; the ready text, scoreboard, list and
            // health objects below stay active.
            o->SetActive(false);
            return o;
        };
        ui.losePanel.Reset(panel("Lose Panel"));
        ui.winPanel.Reset(panel("Win Panel"));
        ui.backpackPanel.Reset(panel("Backpack Panel"));
        ui.emotePanel.Reset(panel("Emote Panel"));
        ui.chat.Reset(panel("Chat"));
        plat::GameObject* ready = w.CreateGameObject("Game Ready Text");
        ui.gameReadyText.Reset(ready);
        plat::GameObject* scoreboard = w.CreateGameObject("Scoreboard");
        // The registry points at the Rows child, not at the Scoreboard, so PlayerPeer::Rows()
        // starts out empty and sees nothing but what is added under it.
        ui.leaderboard.Reset(&w.CreateGameObject("Rows", &scoreboard->transform)->transform);
        ui.playersListText.Reset(w.CreateGameObject("Players List")->AddComponent<plat::ui::Text>());
        ui.healthBar.Reset(w.CreateGameObject("Health Bar")->AddComponent<plat::ui::Image>());
        ui.healthPercentage.Reset(w.CreateGameObject("Health Text")->AddComponent<plat::ui::Text>());
    }

    // The peer spawns its own player, as the spawner does. Held as a Ref:
    // a test re-gets it after every step.
    plat::Ref<Player> SpawnOwn(PlayerPeer& p, plat::Vector3 at, const std::function<void(Player&)>& before = {}) {
        plat::CurrentWorldScope scope(*p.world);
        net::PlayerRef me = p.R().LocalPlayer();
        net::NetworkObject* o = p.R().Spawn(kPlayerTemplate, at, plat::Quaternion::Identity(), me,
                                            [&](net::NetworkRunner&, net::NetworkObject& obj) {
                                                // The template must carry a Player, since it is used
                                                // unchecked. The callback captures locals by
                                                // reference, so it may run only during the Spawn
                                                // call.
                                                auto* player = obj.GetComponent<Player>();
                                                player->myRef = me;
                                                player->posToSpawnToPosition = at;
                                                // Runs last, so a test can override the reference
                                                // and position set just above.
                                                if (before) before(*player);
                                            });
        // The log is collected only when the check fails. After a failed spawn, own is left empty
        // and so is the returned Ref.
        EXPECT_NE(o, nullptr) << LogText(*p.world);
        Player* player = o ? o->GetComponent<Player>() : nullptr;
        p.own.Reset(player);
        return p.own;
    }

    static std::string LogText(plat::World& w) {
        std::string out;
        for (auto& line : w.GetLog().Recorded()) out += line.text + "\n";
        return out;
    }

    void Seconds(double s) { testing_support::StepSeconds(cluster, s); }

    // Declared before peers, so the worlds are destroyed first and the cluster outlives them.
    net::Cluster cluster;
    // Held by pointer, so the references AddPeer returns stay valid when a later peer makes the
    // vector grow.
    std::vector<std::unique_ptr<PlayerPeer>> peers;
};

}  // namespace playertest
