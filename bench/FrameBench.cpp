// Frame cost of a scene of 10,000, 20,000 and 40,000 root objects. Each has
// a per-frame update and a routine that waits one frame at a time; every
// fourth also has a routine that waits a few seconds at a time. Every frame
// the oldest 1% of the objects are destroyed and as many new ones made, so
// root removal and routine start and stop are in the frame too.
//
// Reported: us per frame, ns per object, and at 20k and 40k `growth`: the
// frame's cost per object over that at 10k (1.0 is linear). Target: growth
// at most 1.25.
#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <map>

#include "BenchTarget.h"
#include "platform/core/World.h"

namespace {

constexpr double kTargetGrowth = 1.25;
constexpr int64_t kBase = 10000;
std::map<int64_t, double> gNsPerObject;  // by object count

struct Spinner : plat::Component {
    float angle = 0;
    void OnUpdate() override { angle += 90.0f * GetWorld().GetTime().DeltaTime(); }
};

struct Ticker : plat::Component {
    int ticks = 0;
    plat::Routine Tick() {
        for (;;) {
            ++ticks;
            co_await plat::NextFrame{};
        }
    }
    void OnStart() override { StartRoutine(Tick()); }
};

struct Blinker : plat::Component {
    int blinks = 0;
    float every = 1;
    plat::Routine Blink() {
        for (;;) {
            ++blinks;
            co_await plat::WaitSeconds{every};
        }
    }
    void OnStart() override { StartRoutine(Blink()); }
};

struct Scene {
    plat::World world{plat::WorldOptions{}};
    std::deque<plat::GameObject*> objects;  // oldest first
    int made = 0;

    explicit Scene(int count) {
        world.MakeCurrent();
        for (int i = 0; i < count; ++i) Make();
        world.Step(2);
    }
    void Make() {
        auto* obj = world.CreateGameObject("obj");
        obj->AddComponent<Spinner>();
        obj->AddComponent<Ticker>();
        if (made % 4 == 0) obj->AddComponent<Blinker>()->every = 0.5f + static_cast<float>(made % 7) * 0.25f;
        ++made;
        objects.push_back(obj);
    }
    void Churn(int n) {
        for (int i = 0; i < n; ++i) {
            world.Destroy(objects.front());
            objects.pop_front();
            Make();
        }
    }
};

// Timed here, so that the growth can be worked out across the runs.
void BM_FrameGrowth(benchmark::State& state) {
    const int64_t count = state.range(0);
    Scene scene(static_cast<int>(count));
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        scene.Churn(static_cast<int>(count / 100));
        scene.world.Frame(1.0 / 60.0);
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                      static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations())) /
                      static_cast<double>(count);
    gNsPerObject[count] = ns;
    state.counters["ns_per_object"] = ns;
    if (count != kBase && gNsPerObject.count(kBase)) {
        const double growth = ns / gNsPerObject[kBase];
        state.counters["growth"] = growth;
        ReportTarget(state, "growth", growth, kTargetGrowth);
    }
}
BENCHMARK(BM_FrameGrowth)->Name("frame")->Arg(kBase)->Arg(2 * kBase)->Arg(4 * kBase)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
