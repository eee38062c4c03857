// The cars' share of a physics step: four of the shipped cars driving on a
// long flat floor among sixteen walking players, each step their car models and
// the simulation with the wheels' actions. The target is at most 0.3 ms a
// step for the cars.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/GameTypes.h"
#include "game/core/CommonVars.h"
#include "game/core/InputManager.h"
#include "game/world/BuggyControl.h"
#include "platform/core/Input.h"
#include "platform/core/World.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace {

using namespace plat;

constexpr const char* kCar = "Templates/Vehicles/Free Corvand Motors Vizoziv.json";
constexpr int kCars = 4;
constexpr int kPlayers = 16;

// Owns the world; `cars` and `players` are plain pointers to components living in it, so they are
// valid only as long as `world` is. Once constructed, the cars are already under way.
struct CarPark {
    std::unique_ptr<World> world;
    std::vector<game::BuggyControl*> cars;
    std::vector<CharacterController*> players;
    // Counts calls of PlayersWalk, not physics steps, so it stays 0 in the benchmark that leaves
    // the players alone.
    int tick = 0;

    CarPark() {
        WorldOptions o;
        o.contentDir = VAYLE_BENCH_CONTENT_DIR;
        o.types = &game::GameTypes();
        world = std::make_unique<World>(o);
        world->MakeCurrent();
        GameObject* floor = world->CreateGameObject("Floor");
        floor->transform.SetPosition({0, -0.5f, 0});
        // One unit thick and centred at y -0.5, so the top is at y 0; it reaches 2000 from the
        // origin along x and z.
        floor->AddComponent<BoxCollider>()->SetSize({4000, 1, 4000});
        world->CreateGameObject("Vehicles")->SetTag("VehiclesParent");
        GameObject* input = world->Instantiate("Templates/UI/OnScreenControls.json");
        game::CommonVars::Get().inputManager.Reset(input->GetComponentInChildren<game::InputManager>(true));
        for (int i = 0; i < kCars; ++i) {
            // The lanes are at x -15, -5, 5 and 15, and the start line is 500 short of the floor's
            // near edge.
            GameObject* root = world->Instantiate(kCar, {i * 10.0f - 15, 0.2f, -1500}, Quaternion::Identity());
            root->GetComponent<Rigidbody>()->SetKinematic(false);
            cars.push_back(root->GetComponent<game::BuggyControl>());
        }
        for (int i = 0; i < kPlayers; ++i) {
            GameObject* g = world->CreateGameObject("Player");
            g->SetLayer(6);
            g->transform.SetPosition({i * 2.0f - 16, 1, -200});
            g->AddComponent<CapsuleCollider>()->SetHitByQueries(false);
            auto* k = g->AddComponent<CharacterController>();
            k->SetGravity(-39.24f);
            players.push_back(k);
        }
        world->Step(60);  // settle, then drive off
        for (auto* car : cars) car->activeControl = true;
        // No release is queued, so the key stays down through the timed steps too.
        world->GetInput().QueueKey(KeyCode::W, true);
        world->Step(120);
    }

    // Back to the start line, speed kept, before the floor ends.
    void KeepOnTheFloor() {
        for (size_t i = 0; i < cars.size(); ++i) {
            Transform& t = cars[i]->GetTransform();
            const Vector3 p = t.Position();
            // Only the position is set, to the car's own lane at its present height. Checked every
            // 100 steps of 0.02 s, a car just short of 1500 has 2 s and 500 units of floor left,
            // enough below 250 units a second.
            if (p.z > 1500 || std::abs(p.x) > 1500) t.SetPosition({static_cast<float>(i) * 10 - 15, p.y, -1500});
        }
    }

    void PlayersWalk() {
        for (size_t i = 0; i < players.size(); ++i) {
            // The heading turns 0.01 radians a tick, a full circle in about 628 ticks, and each
            // player is 0.17 radians ahead of the one before.
            const float a = static_cast<float>(tick + static_cast<int>(i) * 17) * 0.01f;
            players[i]->Move({std::sin(a) * 3, 0, std::cos(a) * 3}, 0, 1.0f / 60.0f);
        }
        ++tick;
    }
};

void BM_FourCarsPhysicsStep(benchmark::State& state) {
    // Built outside the timed loop, so loading and settling are not in the figure.
    CarPark park;
    PhysicsWorld& physics = PhysicsWorld::Of(*park.world);
    int steps = 0;
    for (auto _ : state) {
        // The car models and the simulation are called directly instead of through World::Step,
        // which keeps the rest of a world step out of the time.
        for (auto* car : park.cars) car->OnFixedStep();
        physics.Simulate(0.02f);
        if (++steps % 100 == 0) {
            state.PauseTiming();
            park.KeepOnTheFloor();
            state.ResumeTiming();
        }
    }
    state.counters["cars"] = kCars;
    // Taken after the last step, as a check that the first car was still driving and on the floor.
    state.counters["speed"] = park.cars[0]->speed;
    state.counters["height"] = park.cars[0]->GetTransform().Position().y;
}
BENCHMARK(BM_FourCarsPhysicsStep)->Unit(benchmark::kMicrosecond);

// The same step with the players' moves, for the whole picture.
void BM_FourCarsAndSixteenPlayersStep(benchmark::State& state) {
    CarPark park;
    PhysicsWorld& physics = PhysicsWorld::Of(*park.world);
    int steps = 0;
    for (auto _ : state) {
        park.PlayersWalk();
        for (auto* car : park.cars) car->OnFixedStep();
        physics.Simulate(0.02f);
        if (++steps % 100 == 0) {
            state.PauseTiming();
            park.KeepOnTheFloor();
            state.ResumeTiming();
        }
    }
    state.counters["players"] = kPlayers;
    state.counters["speed"] = park.cars[0]->speed;
}
BENCHMARK(BM_FourCarsAndSixteenPlayersStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
