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

#include "game/core/CommonVars.h"
#include "game/core/Player.h"
#include "game/interface/ChatConnectionBehavior.h"
#include "game/world/Item.h"
#include "platform/chat/InProcTransport.h"
#include "platform/core/Input.h"
#include "platform/core/World.h"
#include "support/GameWorld.h"
#include "support/GamePeers.h"

namespace levelrules {

namespace net = plat::net;
using game::CommonVars;
using game::Item;
using game::Player;
using plat::KeyCode;

struct Peer : testing_support::GamePeer {
    // The peer's copy of the scene object of that name.
    Item* ItemNamed(const std::string& name) {
        return In([&]() -> Item* {
            plat::GameObject* o = testing_support::FindEvenInactive(*world, name);
            return o ? o->GetComponent<Item>() : nullptr;
        });
    }
};

class LevelPeersTest : public testing_support::GamePeersTest<Peer> {
protected:
    // A logged-in peer whose equipped car (slot 3) is `car`; with `chat` it
    // reaches the test's chat service.
    Peer& AddPeer(const std::string& user, const std::string& car = "No Car Default", bool chat = false) {
        Peer& p = NewPeer(user, peers.size() + 1);
        LogIn(p, SeedAccount(p), "5", {"M,red,red,red,red,red,None", "Gold", "Neon", car});
        plat::CurrentWorldScope scope(*p.world);
        p.world->App().device.uniqueIdentifier = "device-of-" + user;
        if (chat) p.world->State<plat::chat::ChatEnvironment>().openTransport = ChatService();
        return p;
    }

    // The peer loads the level's scene and joins its session; returns once
    // its player stands in the level.
    void Join(Peer& p, const std::string& level) { JoinLevelRoom(p, "Scenes/Levels/" + level + ".scene", level); }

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
    bool LookAt(Peer& p, plat::Vector3 target) { return testing_support::LookWithMouse(cluster, p, target); }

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

    std::shared_ptr<plat::chat::InProcChatService> chat;
};

}  // namespace levelrules
