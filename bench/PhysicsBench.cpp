// Physics cost of one frame on a level-sized floor (200 m x 200 m) with
// 2,000 static boxes and 64 walking characters: their moves (one network
// tick) and one fixed step with its trigger and contact passes. Also the
// cost of one ray in that level, pushing transforms first as every query does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "BenchTarget.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

using namespace plat;

constexpr int kBoxes = 2000;
constexpr int kCharacters = 64;
constexpr float kTick = 1.0f / 60.0f;
constexpr float kHalfSize = 100;

// The world is given a pointer to types, so types is declared first and destroyed last. Entry i of
// walkers and of headings belongs to the same character.
struct Level {
    TypeRegistry types;
    std::unique_ptr<World> world;
    std::vector<CharacterController*> walkers;
    std::vector<Vector3> headings;
    Random random{7};
    int tick = 0;

    Level() {
        RegisterPhysicsTypes(types);
        WorldOptions o;
        o.types = &types;
        world = std::make_unique<World>(o);
        world->MakeCurrent();
        auto box = [&](Vector3 p, Vector3 size, float yaw) {
            GameObject* g = world->CreateGameObject("Box");
            g->transform.SetPositionAndRotation(p, Quaternion::Euler(0, yaw, 0));
            g->AddComponent<BoxCollider>()->SetSize(size);
        };
        // Centred at y = -0.5 and 1 high, so the walking surface lies at y = 0.
        box({0, -0.5f, 0}, {2 * kHalfSize, 1, 2 * kHalfSize}, 0);
        for (int i = 0; i < kBoxes; ++i) {
            Vector3 size{random.RangeFloat(0.5f, 3), random.RangeFloat(0.2f, 3), random.RangeFloat(0.5f, 3)};
            // Half the height as y rests the box on the floor: one 2 high is centred at 1 and
            // spans 0 to 2.
            Vector3 at{random.RangeFloat(-95, 95), size.y * 0.5f, random.RangeFloat(-95, 95)};
            box(at, size, random.RangeFloat(0, 360));
        }
        for (int i = 0; i < kCharacters; ++i) {
            GameObject* g = world->CreateGameObject("Walker");
            g->SetLayer(6);
            g->transform.SetPosition({random.RangeFloat(-90, 90), 3, random.RangeFloat(-90, 90)});
            g->AddComponent<CapsuleCollider>()->SetHitByQueries(false);
            auto* k = g->AddComponent<CharacterController>();
            k->SetGravity(-39.24f);
            walkers.push_back(k);
            headings.push_back({});
        }
        PhysicsWorld::Of(*world).SyncTransforms();
        // These 120 ticks, two seconds of moves, also give every walker its first heading, since
        // walker 63 draws its own at tick 63.
        for (int i = 0; i < 120; ++i) Moves();  // land first
    }

    void Moves() {
        for (size_t i = 0; i < walkers.size(); ++i) {
            // Staggers the redraws so that at most one walker turns per tick: walker 5 turns at
            // ticks 5, 125 and 245.
            if (tick % 120 == static_cast<int>(i % 120)) {
                float a = random.RangeFloat(0, 6.2831853f);
                float speed = random.RangeFloat(2, 5);
                headings[i] = {std::sin(a) * speed, 0, std::cos(a) * speed};
            }
            // All walkers get the 4.0 on the same tick: 0, 97, 194 and so on.
            walkers[i]->Move(headings[i], tick % 97 == 0 ? 4.0f : 0.0f, kTick);
        }
        ++tick;
    }
};

void BM_PhysicsFrame(benchmark::State& state) {
    Level level;
    PhysicsWorld& physics = PhysicsWorld::Of(*level.world);
    for (auto _ : state) {
        level.Moves();
        // The step covers 0.02 s while each move covers 1/60 s, so an iteration is one of each,
        // not equal spans of game time.
        physics.Simulate(0.02f);
    }
    state.counters["characters"] = kCharacters;
    state.counters["boxes"] = kBoxes;
    ReportNoTarget(state);
}
BENCHMARK(BM_PhysicsFrame)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStepOnly(benchmark::State& state) {
    Level level;
    PhysicsWorld& physics = PhysicsWorld::Of(*level.world);
    // No moves run here, so the walkers' headings play no part after setup.
    for (auto _ : state) physics.Simulate(0.02f);
    ReportNoTarget(state);
}
BENCHMARK(BM_PhysicsStepOnly)->Unit(benchmark::kMicrosecond);

void BM_RaycastInLevel(benchmark::State& state) {
    Level level;
    PhysicsWorld& physics = PhysicsWorld::Of(*level.world);
    float x = 0;
    for (auto _ : state) {
        // Sweeps the origin from -90 to just past 90 in about 487 steps, so successive rays meet
        // different boxes.
        x = x > 90 ? -90 : x + 0.37f;
        // Dropping 0.1 per unit of z from 1.5, the ray reaches the floor near z = -80 unless a box
        // stops it sooner. The mask leaves out the walkers on layer 6.
        auto hit = physics.Raycast({x, 1.5f, -95}, {0, -0.1f, 1}, 100, LayerMask::Of({0}));
        benchmark::DoNotOptimize(hit);
    }
    ReportNoTarget(state);
}
BENCHMARK(BM_RaycastInLevel)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
