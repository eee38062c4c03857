/*
 * Runs one world from construction, through its frames, to teardown. The constructor loads the
 * project settings and fills the clock, input, random numbers and application data from them and
 * from the options. Frame then advances the clock and walks a fixed sequence of phases,
 * alternating system hooks with component passes and routines, and empties the destroy queue
 * between them. Step, StepSeconds and RunUntil are loops over Frame. A thread-local pointer names
 * the current world, and construction, teardown and CurrentWorldScope set it and later put it
 * back, while Frame leaves it set.
 */
#include "platform/core/World.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/core/Files.h"

#ifndef PLAT_CONTENT_DIR
#define PLAT_CONTENT_DIR "content"
#endif

namespace plat {

namespace {
thread_local World* gCurrent = nullptr;

// Rounds to the nearest microsecond, so 1/60 s becomes 16667.
int64_t SecondsToUs(double s) { return static_cast<int64_t>(std::llround(s * 1e6)); }

std::string MakeTempDir() {
    // mkdtemp overwrites the X characters in place, so the string must be a writable local.
    std::string pattern = "/tmp/world-XXXXXX";
    if (!mkdtemp(pattern.data())) return "/tmp";
    return pattern;
}
}  // namespace

// ---------------------------------------------------------------------------
// Current world

World* World::Current() { return gCurrent; }
World& World::CurrentRef() {
    if (!gCurrent) std::abort();  // game code ran outside any world
    return *gCurrent;
}
void World::MakeCurrent() { gCurrent = this; }
StateStore& StateStore::Current() { return World::CurrentRef().States(); }

CurrentWorldScope::CurrentWorldScope(World& w) : previous(gCurrent) { gCurrent = &w; }
CurrentWorldScope::~CurrentWorldScope() { gCurrent = previous; }

// ---------------------------------------------------------------------------
// Construction

World::World(WorldOptions opts) : options(std::move(opts)) {
    // This world is current while its parts are built, so code they reach can resolve it through
    // Current().
    World* previous = gCurrent;
    gCurrent = this;
    if (options.contentDir.empty()) options.contentDir = PLAT_CONTENT_DIR;
    if (options.dataDir.empty()) {
        tempDir = MakeTempDir();
        options.dataDir = tempDir;
    } else {
        files::CreateDirectories(options.dataDir);
    }
    log.SetEchoToStderr(options.echoLog);
    if (options.types) {
        types = options.types;
    } else {
        ownTypes = std::make_unique<TypeRegistry>();
        types = ownTypes.get();
    }
    project = ProjectSettings::Load(options.contentDir, log);
    input.SetAxes(project.axes);
    // The floor of 1000 us keeps the step above zero; FixedSteps subtracts it in a loop that would
    // otherwise never end.
    time.fixedDeltaUs = std::max<int64_t>(1000, SecondsToUs(project.fixedDeltaTime));
    // The cap is never below one fixed step: with a step of 20000 us, a configured maximum of
    // 10000 us is raised to 20000.
    time.maxDeltaUs = std::max<int64_t>(time.fixedDeltaUs, SecondsToUs(project.maximumDeltaTime));
    time.clockStartUnixUs = options.clockStartUnixUs;
    time.timeZoneOffsetMinutes = options.timeZoneOffsetMinutes;
    random.Seed(options.seed);
    app.log = &log;
    app.headless = options.headless;
    app.persistentDataPath = options.dataDir;
    app.device = ReadDeviceInfo(options.dataDir, log);
    app.device.companyName = project.companyName;
    app.device.productName = project.productName;
    app.device.version = project.version;
    app.qualityNames = project.qualityNames;
    app.qualityLevel = project.defaultQuality;
    prefs = std::make_unique<Prefs>(options.memoryPrefs ? std::string() : options.dataDir + "/prefs.json", log);
    assets = std::make_unique<Assets>(options.contentDir, log);
    // An outer world gets its place back; the first world made on a thread stays current.
    gCurrent = previous ? previous : this;
}

World::~World() {
    World* previous = gCurrent;
    gCurrent = this;
    // Stop every routine first so no frame outlives the objects it points at.
    routines.StopAll();
    // Walks a snapshot of the roots, so the live list may change while they are being destroyed.
    for (SceneData* s : {&graph.ActiveScene(), &graph.PersistentScene()}) {
        auto roots = s->roots.Snapshot();
        for (auto* r : roots) lifecycle.Destroy(r->gameObject);
    }
    lifecycle.ProcessDestroyQueue();
    // Objects never attached to a scene (half-built loads) go too.
    graph.ReleaseAll();
    systems.clear();
    // Services made on demand go in reverse order of creation.
    states.Clear();
    if (!tempDir.empty()) files::RemoveRecursive(tempDir);
    // If this world was the current one, the pointer is cleared so that it does not dangle.
    gCurrent = previous == this ? nullptr : previous;
}

// ---------------------------------------------------------------------------
// The frame

void World::Frame(double dt) {
    MakeCurrent();
    AdvanceClock(dt);

    // Each phase ends with the destroys requested during it.
    phase = FramePhase::Commit;
    lifecycle.ProcessDestroyQueue();  // destroys requested between frames
    scenes.CommitPendingLoad();
    RunSystems(FramePhase::Commit, &WorldSystem::OnCommitPhase);

    phase = FramePhase::Input;
    DeliverFocus();
    RunSystems(FramePhase::Input, &WorldSystem::OnInputPhase);

    // The start pass is repeated before the fixed steps, the network phase, Update and LateUpdate,
    // so components added by an earlier phase can start before the next pass. It leaves the phase
    // at Start, hence the assignments after it.
    RunStartPass();
    phase = FramePhase::FixedStep;
    FixedSteps();

    RunStartPass();
    RunSystems(FramePhase::Network, &WorldSystem::OnNetworkPhase);
    RunSystems(FramePhase::UiEvents, &WorldSystem::OnUiEventPhase);

    RunStartPass();
    phase = FramePhase::Update;
    lifecycle.UpdatePass();
    lifecycle.ProcessDestroyQueue();

    RunSystems(FramePhase::Routines, &WorldSystem::OnBeforeRoutines);
    routines.ResumeDue(false);
    lifecycle.ProcessDestroyQueue();

    RunSystems(FramePhase::Animation, &WorldSystem::OnAnimationPhase);

    RunStartPass();
    phase = FramePhase::Late;
    lifecycle.LateUpdatePass();
    lifecycle.ProcessDestroyQueue();

    RunSystems(FramePhase::Render, &WorldSystem::OnRenderPhase);

    phase = FramePhase::EndOfFrame;
    routines.ResumeDue(true);
    lifecycle.ProcessDestroyQueue();
    RunSystems(FramePhase::EndOfFrame, &WorldSystem::OnEndOfFrame);
    prefs->Flush();
    ProcessQuit();
    phase = FramePhase::Idle;
}

// Unscaled time keeps the full delta; only game time is capped, then scaled. With dt 0.5, a cap of
// 100000 us and timeScale 0.5, unscaled time gains 500000 us and game time 50000. A negative dt
// counts as zero.
void World::AdvanceClock(double dt) {
    int64_t unscaled = std::max<int64_t>(0, SecondsToUs(dt));
    int64_t capped = std::min(unscaled, time.maxDeltaUs);
    int64_t scaled = static_cast<int64_t>(std::llround(static_cast<double>(capped) * time.timeScale));
    time.frameCount++;
    time.unscaledDeltaUs = unscaled;
    time.unscaledTimeUs += unscaled;
    time.deltaUs = scaled;
    time.timeUs += scaled;
}

void World::RunSystems(FramePhase p, void (WorldSystem::*hook)()) {
    phase = p;
    auto snapshot = systems;  // a hook may start another service
    for (auto* s : snapshot) (s->*hook)();
    lifecycle.ProcessDestroyQueue();
}

void World::RunStartPass() {
    phase = FramePhase::Start;
    lifecycle.StartPass();
    lifecycle.ProcessDestroyQueue();
}

void World::DeliverFocus() {
    if (auto focus = input.BeginFrame())
        ForEachComponent([](Component& c) { return c.enableCalled; },
                         [&](Component& c) { c.OnApplicationFocus(*focus); });
}

// Carries the remainder from frame to frame. With a 20000 us step and 16667 us frames, the first
// frame runs no step; the second reaches 33334, runs one and keeps 13334.
void World::FixedSteps() {
    time.fixedAccumulatorUs += time.deltaUs;
    while (time.fixedAccumulatorUs >= time.fixedDeltaUs) {
        time.fixedAccumulatorUs -= time.fixedDeltaUs;
        time.inFixedStep = true;
        auto snapshot = systems;
        for (auto* s : snapshot) s->OnBeforeFixedStep();
        lifecycle.FixedStepPass();
        for (auto* s : snapshot) s->OnFixedStepPhase();
        time.inFixedStep = false;
        lifecycle.ProcessDestroyQueue();
    }
}

void World::Step(int frames) {
    for (int i = 0; i < frames; ++i) Frame(options.frameDt);
}

void World::StepSeconds(double seconds) {
    // Rounds up to whole frames, with a small tolerance so that a quotient such as 30.0000000001
    // gives 30 and not 31. Negative durations give no frames.
    int frames = static_cast<int>(std::ceil(seconds / options.frameDt - 1e-9));
    Step(std::max(frames, 0));
}

// Tests the condition before each frame and once after the last, so a maxFrames of zero still
// tests it once.
bool World::RunUntil(const std::function<bool()>& done, int maxFrames) {
    MakeCurrent();
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Frame(options.frameDt);
    }
    return done();
}

void World::ForEachComponent(const std::function<bool(Component&)>& select,
                             const std::function<void(Component&)>& fn) {
    // Collected first: a hook may create or destroy components.
    std::vector<Ref<Component>> chosen;
    ForEachObject(
        [&](GameObject& o) {
            for (auto& c : o.Components())
                if (!c->IsDead() && select(*c)) chosen.emplace_back(c.get());
            return true;
        },
        true);
    // The Ref yields null for a component destroyed by an earlier hook, which is then skipped.
    for (auto& r : chosen)
        if (auto* c = r.Get()) fn(*c);
}

void World::ProcessQuit() {
    if (!app.QuitRequested() || quitProcessed) return;
    // Set before the hooks run, so the quit message goes out once per world.
    quitProcessed = true;
    ForEachComponent([](Component& c) { return c.created; }, [](Component& c) { c.OnApplicationQuit(); });
}

void World::AddSystem(WorldSystem* system) {
    systems.push_back(system);
    // Sorting happens only here, so a system must set its order before it is added. Equal orders
    // keep the sequence in which they were added.
    std::stable_sort(systems.begin(), systems.end(),
                     [](WorldSystem* a, WorldSystem* b) { return a->order < b->order; });
}

void World::RemoveSystem(WorldSystem* system) { std::erase(systems, system); }

}  // namespace plat
