// Cost of the UI's per-frame work for "Level 0" with its full HUD (the level
// HUD with the nested interface and pause menu): the layout pass the UI-event
// and render phases run, and a whole game frame, once with nothing on the
// canvases changing and once with one text changing every frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchTarget.h"
#include "game/GameTypes.h"
#include "game/core/UIStuff.h"
#include "platform/core/World.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

namespace {

std::unique_ptr<plat::World> LevelZero() {
    plat::WorldOptions options;
    options.types = &game::GameTypes();
    options.seed = 1;
    auto world = std::make_unique<plat::World>(options);
    world->MakeCurrent();
    if (!world->LoadSceneNow("Level 0")) return nullptr;
    world->Step(2);
    return world;
}

// A HUD text the game rewrites while playing.
plat::ui::Text* ChangingText() {
    plat::ui::Text* t = game::UIStuff::Get().speedometer.Get();
    return t ? t : game::UIStuff::Get().pingText.Get();
}

// The layout passes of one frame (UI-event phase and render phase).
void BM_LevelHudLayout(benchmark::State& state) {
    auto world = LevelZero();
    plat::ui::Text* text = state.range(0) ? ChangingText() : nullptr;
    if (!world || (state.range(0) && !text)) {
        state.SkipWithError("Level 0 or its HUD text did not load");
        return;
    }
    auto& ui = world->State<plat::ui::UiSystem>();
    int n = 0;
    for (auto _ : state) {
        if (text) text->SetText(std::to_string(n++ % 200) + " KM/H");
        ui.RebuildLayout();
        ui.RebuildLayout();
    }
    ReportNoTarget(state);
}
BENCHMARK(BM_LevelHudLayout)->ArgName("textChanges")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A whole headless frame of the level, as the game tests step it.
void BM_LevelFrame(benchmark::State& state) {
    auto world = LevelZero();
    plat::ui::Text* text = state.range(0) ? ChangingText() : nullptr;
    if (!world || (state.range(0) && !text)) {
        state.SkipWithError("Level 0 or its HUD text did not load");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        if (text) text->SetText(std::to_string(n++ % 200) + " KM/H");
        world->Frame(1.0 / 60.0);
    }
    ReportNoTarget(state);
}
BENCHMARK(BM_LevelFrame)->ArgName("textChanges")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
