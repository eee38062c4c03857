#pragma once
// Peers of one session in a level as it ships: each loads the level's scene
// from content/, joins through the runner callbacks (so the level's spawner
// places its player and runs its round-start batch), talks to a local web
// backend on loopback and, when asked, to one in-process chat service. The
// peers are driven through the real input path: keys, the mouse and clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/backend/BackendFixture.h"
#include "apps/backend/LocalBackend.h"
#include "apps/backend/TestDeployment.h"
#include "game/account/BackendSettings.h"
#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/NetCallbacks.h"
#include "game/core/Player.h"
#include "game/core/SessionIdentity.h"
#include "game/interface/ChatConnectionBehavior.h"
#include "game/world/Item.h"
#include "platform/chat/InProcTransport.h"
#include "platform/core/Input.h"
#include "platform/core/World.h"
#include "platform/net/Cluster.h"
#include "platform/net/NetworkRunner.h"
#include "support/GameWorld.h"
#include "support/SessionArgs.h"

namespace levelrules {

namespace net = plat::net;
using game::CommonVars;
using game::Item;
using game::Player;
using plat::KeyCode;

struct Peer {
    std::string user;
    std::unique_ptr<plat::World> world;
    plat::Ref<net::NetworkRunner> runner;

    template <class F>
    auto In(F&& f) {
        plat::CurrentWorldScope scope(*world);
        return f();
    }
    Player* Mine() {
        plat::CurrentWorldScope scope(*world);
        return CommonVars::Get().ourPlayer.Get();
    }
    // The peer's copy of the scene object of that name.
    Item* ItemNamed(const std::string& name) {
        return In([&]() -> Item* {
            plat::GameObject* o = testing_support::FindEvenInactive(*world, name);
            return o ? o->GetComponent<Item>() : nullptr;
        });
    }
};

class LevelPeersTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        server = testing_support::StartLocalBackend(&error);
        ASSERT_TRUE(server) << error;
    }
    void TearDown() override {
        peers.clear();
        testing_support::StopLocalBackend(server);
    }

    // A logged-in peer whose equipped car (slot 3) is `car`; with `chat` it
    // reaches the test's chat service.
    Peer& AddPeer(const std::string& user, const std::string& car = "No Car Default", bool chat = false) {
        auto p = std::make_unique<Peer>();
        p->user = user;
        p->world = testing_support::MakeGameWorld(peers.size() + 1);
        cluster.Add(*p->world);
        backend::Account record;
        record.id = "id-" + user;
        record.username = user;
        record.rank = "5000";
        record.inventory = "0&0&0&0&0&100";
        EXPECT_TRUE(server->Seed(record));
        plat::CurrentWorldScope scope(*p->world);
        EXPECT_TRUE(game::BackendSettings::Get().Use(testing_support::TestDeployment(server->Port()),
                                                     testing_support::kTestCosts));
        game::AccountInfo& account = game::AccountInfo::Get();
        account.id = record.id;
        account.username = user;
        account.rank = "5";
        account.inventory = record.inventory;
        account.equipped_skins = {"M,red,red,red,red,red,None", "Gold", "Neon", car};
        p->world->App().device.uniqueIdentifier = "device-of-" + user;
        if (chat) p->world->State<plat::chat::ChatEnvironment>().openTransport = ChatService();
        peers.push_back(std::move(p));
        return *peers.back();
    }

    // The peer loads the level's scene and joins its session; returns once
    // its player stands in the level.
    void Join(Peer& p, const std::string& level) {
        {
            plat::CurrentWorldScope scope(*p.world);
            plat::World& w = *p.world;
            ASSERT_TRUE(w.LoadSceneFileNow("Scenes/Levels/" + level + ".scene"));
            auto* holder = w.CreateGameObject("Runner");
            w.MarkPersistent(holder);
            auto* callbacks = holder->AddComponent<game::NetCallbacks>();
            auto* runner = holder->AddComponent<net::NetworkRunner>();
            runner->AddCallbacks(callbacks);
            runner->SetProvideInput(true);
            runner->SetLocalIdentity(game::MakeIdentity(p.user, "5", false, false));
            p.runner.Reset(runner);
            CommonVars::Get().netRunner = p.runner;
            w.Step(1);
            (void)runner->StartGame(testing_support::SharedArgs(p.user, level + " room"));
        }
        ASSERT_TRUE(cluster.RunUntil([&] { return p.runner->IsInSession() && p.Mine() && p.Mine()->IsEntered(); }, 900))
            << p.user << " did not get into " << level;
    }

    // Every peer's round runs (the countdown is over).
    void UntilTheRoundsRun() {
        ASSERT_TRUE(cluster.RunUntil(
            [&] {
                return std::all_of(peers.begin(), peers.end(), [](const auto& p) {
                    Player* me = p->Mine();
                    return me && p->In([&] { return me->gameStarted.Get(); });
                });
            },
            60 * 20));
    }

    void Seconds(double s) { testing_support::StepSeconds(cluster, s); }
    void Tap(Peer& p, KeyCode key) {
        p.In([&] { p.world->GetInput().QueueTap(key); });
        cluster.Step(8);
    }

    // Puts the peer's player at `at` facing `facing`, as if it had walked there.
    void StandAt(Peer& p, plat::Vector3 at, plat::Vector3 facing) {
        p.In([&] { p.Mine()->TeleportTo(at, plat::Quaternion::LookRotation(facing)); });
        cluster.Step(10);
    }

    // Moves the mouse until the peer's camera looks at `target`.
    bool LookAt(Peer& p, plat::Vector3 target) {
        for (int i = 0; i < 600; ++i) {
            const auto [pitchError, yawError] = p.In([&] {
                const plat::Transform& cam = *p.Mine()->GetTransform().Find("Camera Root/Look Root/Player Camera");
                const plat::Vector3 want = (target - cam.Position()).Normalized();
                const plat::Vector3 f = cam.Forward();
                const float pitch =
                    std::asin(std::clamp(want.y, -1.0f, 1.0f)) - std::asin(std::clamp(f.y, -1.0f, 1.0f));
                const float yaw = std::atan2(want.x, want.z) - std::atan2(f.x, f.z);
                return std::pair{pitch, yaw};
            });
            if (std::abs(pitchError) < 0.02f && std::abs(yawError) < 0.02f) return true;
            const float dy = std::clamp(pitchError * 20.0f, -3.0f, 3.0f);
            const float dx = std::clamp(-yawError * 20.0f, -3.0f, 3.0f);
            p.In([&] { p.world->GetInput().QueueMouseDelta({-dx, dy}); });
            cluster.Step(1);
        }
        return false;
    }

    // Walks up to the scene item from `side` (a step away from it), looks at
    // its middle and presses the use key.
    void Use(Peer& p, Item& item, plat::Vector3 side, float height = 1.0f) {
        const plat::Vector3 at = p.In([&] { return item.GetTransform().Position(); });
        StandAt(p, {at.x + side.x, 0.1f, at.z + side.z}, plat::Vector3{-side.x, 0, -side.z});
        ASSERT_TRUE(LookAt(p, at + plat::Vector3{0, height, 0})) << "looking at " << item.gameObject->Name();
        Tap(p, KeyCode::E);
    }

    std::function<std::unique_ptr<plat::chat::Transport>()> ChatService() {
        if (!chat) {
            plat::chat::ChatServiceSettings s;
            s.channels = {game::ChatConnectionBehavior::kGlobalChannel,
                          game::ChatConnectionBehavior::kTerminalChannel};
            s.defaultChannel = game::ChatConnectionBehavior::kGlobalChannel;
            chat = plat::chat::InProcChatService::Make(s);
        }
        auto service = chat;
        return [service] { return service->OpenTransport(); };
    }

    std::unique_ptr<backend::LocalBackend> server;
    std::shared_ptr<plat::chat::InProcChatService> chat;
    net::Cluster cluster;
    std::vector<std::unique_ptr<Peer>> peers;
};

}  // namespace levelrules
