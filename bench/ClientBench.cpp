// The client's frame on Level 0: frames per second at 1280x720 through the
// OpenGL renderer (Mesa's software renderer under Xvfb in CI), beside the
// frame cost with the null renderer of headless runs. Both report "fps".
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/release/ClientBench
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchTarget.h"
#include "game/GameTypes.h"
#include "platform/core/World.h"
#include "platform/desktop/DesktopClient.h"

namespace {

std::unique_ptr<plat::World> MakeLevel(bool headless) {
    plat::WorldOptions o;
    o.headless = headless;
    o.contentDir = VAYLE_BENCH_CONTENT_DIR;
    o.types = &game::GameTypes();
    auto world = std::make_unique<plat::World>(o);
    world->MakeCurrent();
    world->GetLog().SetRecording(false);
    if (!world->LoadSceneNow("Level 0")) return nullptr;
    return world;
}

void Report(benchmark::State& state) {
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    ReportNoTarget(state);
}

void BM_Level0_OpenGL_1280x720(benchmark::State& state) {
    auto world = MakeLevel(false);
    if (!world) {
        state.SkipWithError("Level 0 does not load");
        return;
    }
    plat::desktop::ClientOptions options;
    options.width = 1280;
    options.height = 720;
    options.audio = false;
    std::string error;
    auto client = plat::desktop::DesktopClient::Open(*world, options, error);
    if (!client) {
        state.SkipWithError(("no display: " + error).c_str());
        return;
    }
    for (int i = 0; i < 120; ++i) client->Frame(1.0 / 60.0);  // past the level's fade-in
    for (auto _ : state) client->Frame(1.0 / 60.0);
    Report(state);
    state.SetLabel(std::to_string(world->App().screenWidth) + "x" + std::to_string(world->App().screenHeight) +
                   "; no target: compare with earlier runs");
}
// Real time: the software renderer draws on its own threads.
BENCHMARK(BM_Level0_OpenGL_1280x720)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_Level0_NullRenderer(benchmark::State& state) {
    auto world = MakeLevel(true);
    if (!world) {
        state.SkipWithError("Level 0 does not load");
        return;
    }
    world->Step(120);
    for (auto _ : state) world->Frame(1.0 / 60.0);
    Report(state);
}
BENCHMARK(BM_Level0_NullRenderer)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
