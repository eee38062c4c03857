// The monsters of a level, as the peer that simulates them pays for them:
// "Level 0" with 16 players standing about and 40 monsters (every kind but
// the Smiler) roaming its wander points, hearing, chasing and striking. One
// peer of an in-process session holds every monster.
//
// Reported, at one tick a frame (60 a second): the time of the peer's whole
// frame, with `monsters` monsters. The monsters' share is the difference
// between the runs with 40 and with 0 monsters. Target: at most 200 us a
// tick for 40.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/GameTypes.h"
#include "game/core/CommonVars.h"
#include "game/core/Player.h"
#include "game/world/Entity.h"
#include "platform/physics/Collider.h"
#include "platform/core/World.h"
#include "platform/net/Cluster.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"

namespace {

using namespace plat;

constexpr int kPlayers = 16;
const char* const kKinds[] = {"Duller", "SubzeroDuller", "SkinStealer", "Wretch", "Partygoer"};

struct Level {
    net::Cluster cluster;
    std::unique_ptr<World> world;
    Ref<net::NetworkRunner> runner;

    explicit Level(int monsters) {
        WorldOptions o;
        o.contentDir = VAYLE_BENCH_CONTENT_DIR;
        o.types = &game::GameTypes();
        world = std::make_unique<World>(o);
        world->MakeCurrent();
        world->LoadSceneNow("Level 0");
        cluster.Add(*world);
        auto* holder = world->CreateGameObject("Runner");
        world->MarkPersistent(holder);
        auto* r = holder->AddComponent<net::NetworkRunner>();
        r->defaultMaxPlayers = kPlayers;
        runner.Reset(r);
        game::CommonVars::Get().netRunner = runner;
        net::StartArgs args;
        args.sessionName = "Bench";
        args.customLobbyName = "TheLobby";
        args.auth.Add("username", "bench");
        args.auth.Add("password", "id-bench");
        args.auth.Add("game_name", "Vayle");
        args.auth.Add("token", "t");
        r->StartGame(args);
        cluster.RunUntil([&] { return r->IsInSession(); }, 120);
        // Players in a ring round the middle of the level, their rounds started.
        for (int i = 0; i < kPlayers; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / kPlayers;
            const Vector3 at{7.0f * std::cos(a), 0.05f, 7.0f * std::sin(a)};
            if (net::NetworkObject* p = r->Spawn("Templates/Net/Player.json", at, Quaternion::Identity()))
                if (auto* player = p->GetComponent<game::Player>()) player->gameStarted = true;
        }
        cluster.Step(10);
        for (int i = 0; i < monsters; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(monsters);
            const Vector3 at{9.5f * std::cos(a), 0.05f, 9.5f * std::sin(a)};
            r->Spawn(std::string("Templates/Entities/") + kKinds[i % 5] + ".json", at, Quaternion::Identity());
        }
        cluster.Step(120);
    }
};

void BM_MonstersOfALevel(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    for (auto _ : state) level.cluster.Step(1);
    state.SetLabel("target: the 40-monster run at most 200 us a tick above the 0-monster run");
}
BENCHMARK(BM_MonstersOfALevel)->Arg(0)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
