// Frame cost of a scene of 10,000 objects, each with a per-frame update and
// a routine that waits one frame at a time.
#include <benchmark/benchmark.h>

#include "platform/core/World.h"

namespace {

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

void BM_FrameWithUpdatesAndRoutines(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    plat::WorldOptions options;
    plat::World world(options);
    world.MakeCurrent();
    for (int i = 0; i < count; ++i) {
        auto* obj = world.CreateGameObject("obj");
        obj->AddComponent<Spinner>();
        obj->AddComponent<Ticker>();
    }
    world.Step(2);
    for (auto _ : state) world.Frame(1.0 / 60.0);
    state.counters["ns_per_component"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * count * 2, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithUpdatesAndRoutines)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
