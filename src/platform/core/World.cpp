#include "platform/core/World.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

#include "platform/core/Files.h"
#include "platform/core/Reflection.h"

#ifndef PLAT_CONTENT_DIR
#define PLAT_CONTENT_DIR "content"
#endif

namespace plat {

namespace {
thread_local World* gCurrent = nullptr;

int64_t SecondsToUs(double s) { return static_cast<int64_t>(std::llround(s * 1e6)); }

std::string MakeTempDir() {
    std::string pattern = "/tmp/world-XXXXXX";
    if (!mkdtemp(pattern.data())) return "/tmp";
    return pattern;
}

Routine InvokeAfterRoutine(float seconds, std::function<void()> action) {
    co_await WaitSeconds{seconds};
    action();
}
}  // namespace

// ---------------------------------------------------------------------------
// Handles

Handle HandleTable::Add(Referenceable* target) {
    uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.push_back({});
    }
    slots[index].target = target;
    return Handle{index, slots[index].generation};
}

void HandleTable::Remove(Handle h) {
    if (h.index >= slots.size() || slots[h.index].generation != h.generation) return;
    Slot& s = slots[h.index];
    s.target = nullptr;
    if (++s.generation == 0) s.generation = 1;
    freeSlots.push_back(h.index);
}

HandleTable& HandlesOf(World& world) { return world.Handles(); }
Referenceable* ResolveHandle(World* world, Handle h) { return world->Handles().Resolve(h); }

// ---------------------------------------------------------------------------
// Current world

World* World::Current() { return gCurrent; }
World& World::CurrentRef() {
    if (!gCurrent) std::abort();  // game code ran outside any world
    return *gCurrent;
}
void World::MakeCurrent() { gCurrent = this; }

CurrentWorldScope::CurrentWorldScope(World& w) : previous(gCurrent) { gCurrent = &w; }
CurrentWorldScope::~CurrentWorldScope() { gCurrent = previous; }

// ---------------------------------------------------------------------------
// Construction

World::World(WorldOptions opts) : options(std::move(opts)) {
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
    time.fixedDeltaUs = std::max<int64_t>(1000, SecondsToUs(project.fixedDeltaTime));
    time.maxDeltaUs = std::max<int64_t>(time.fixedDeltaUs, SecondsToUs(project.maximumDeltaTime));
    time.clockStartUnixUs = options.clockStartUnixUs;
    time.timeZoneOffsetMinutes = options.timeZoneOffsetMinutes;
    random.Seed(options.seed);
    app.log = &log;
    app.headless = options.headless;
    app.persistentDataPath = options.dataDir;
    app.device = ReadDeviceInfo(options.dataDir, log);
    app.device.companyName = options.companyName;
    app.device.productName = options.productName;
    app.qualityNames = project.qualityNames;
    app.qualityLevel = project.defaultQuality;
    prefs = std::make_unique<Prefs>(options.memoryPrefs ? std::string() : options.dataDir + "/prefs.json", log);
    assets = std::make_unique<Assets>(options.contentDir, log);
    activeScene = std::make_unique<SceneData>();
    activeScene->name = "Untitled";
    activeScene->handle = nextSceneHandle++;
    persistentScene = std::make_unique<SceneData>();
    persistentScene->name = "DontDestroyOnLoad";
    persistentScene->persistent = true;
    persistentScene->handle = nextSceneHandle++;
    gCurrent = previous ? previous : this;
}

World::~World() {
    World* previous = gCurrent;
    gCurrent = this;
    // Stop every routine first so no frame outlives the objects it points at.
    std::vector<uint64_t> ids;
    for (auto& [id, st] : routines) ids.push_back(id);
    for (auto id : ids)
        if (auto it = routines.find(id); it != routines.end()) FinishRoutine(it->second.get());
    auto destroyRoots = [this](SceneData& s) {
        auto roots = s.roots;
        for (auto* r : roots) Destroy(r->gameObject);
    };
    destroyRoots(*activeScene);
    destroyRoots(*persistentScene);
    ProcessDestroyQueue();
    // Objects never attached to a scene (half-built loads) go too.
    objects.clear();
    systems.clear();
    // Services made on demand go in reverse order of creation.
    for (auto it = stateOrder.rbegin(); it != stateOrder.rend(); ++it) states.erase(*it);
    if (!tempDir.empty()) files::RemoveRecursive(tempDir);
    gCurrent = previous == this ? nullptr : previous;
}

// ---------------------------------------------------------------------------
// The frame

void World::Frame(double dt) {
    MakeCurrent();
    int64_t unscaled = std::max<int64_t>(0, SecondsToUs(dt));
    int64_t capped = std::min(unscaled, time.maxDeltaUs);
    int64_t scaled = static_cast<int64_t>(std::llround(static_cast<double>(capped) * time.timeScale));
    time.frameCount++;
    time.unscaledDeltaUs = unscaled;
    time.unscaledTimeUs += unscaled;
    time.deltaUs = scaled;
    time.timeUs += scaled;

    // Each phase ends with the destroys requested during it.
    auto systemsPhase = [this](FramePhase p, void (WorldSystem::*hook)()) {
        phase = p;
        auto snapshot = systems;  // a hook may start another service
        for (auto* s : snapshot) (s->*hook)();
        ProcessDestroyQueue();
    };
    auto startPass = [this] {
        phase = FramePhase::Start;
        StartPass();
        ProcessDestroyQueue();
    };

    phase = FramePhase::Commit;
    ProcessDestroyQueue();  // destroys requested between frames
    CommitPendingLoad();
    systemsPhase(FramePhase::Commit, &WorldSystem::OnCommitPhase);

    phase = FramePhase::Input;
    if (auto focus = input.BeginFrame())
        ForEachComponent([](Component& c) { return c.enableCalled; },
                         [&](Component& c) { c.OnApplicationFocus(*focus); });
    systemsPhase(FramePhase::Input, &WorldSystem::OnInputPhase);

    startPass();
    phase = FramePhase::FixedStep;
    FixedSteps();

    startPass();
    systemsPhase(FramePhase::Network, &WorldSystem::OnNetworkPhase);
    systemsPhase(FramePhase::UiEvents, &WorldSystem::OnUiEventPhase);

    startPass();
    phase = FramePhase::Update;
    UpdatePass(false);
    ProcessDestroyQueue();

    systemsPhase(FramePhase::Routines, &WorldSystem::OnBeforeRoutines);
    ResumeRoutines(false);
    ProcessDestroyQueue();

    systemsPhase(FramePhase::Animation, &WorldSystem::OnAnimationPhase);

    startPass();
    phase = FramePhase::Late;
    UpdatePass(true);
    ProcessDestroyQueue();

    systemsPhase(FramePhase::Render, &WorldSystem::OnRenderPhase);

    phase = FramePhase::EndOfFrame;
    ResumeRoutines(true);
    ProcessDestroyQueue();
    systemsPhase(FramePhase::EndOfFrame, &WorldSystem::OnEndOfFrame);
    prefs->Flush();
    ProcessQuit();
    phase = FramePhase::Idle;
}

void World::Step(int frames) {
    for (int i = 0; i < frames; ++i) Frame(options.frameDt);
}

void World::StepSeconds(double seconds) {
    int frames = static_cast<int>(std::ceil(seconds / options.frameDt - 1e-9));
    Step(std::max(frames, 0));
}

bool World::RunUntil(const std::function<bool()>& done, int maxFrames) {
    MakeCurrent();
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Frame(options.frameDt);
    }
    return done();
}

void World::StartPass() {
    for (size_t i = 0; i < pendingStart.size(); ++i) {
        Component* c = pendingStart[i];
        if (!c || c->dead || c->started || !c->enableCalled) continue;
        c->started = true;
        c->OnStart();
    }
    std::erase_if(pendingStart, [](Component* c) { return !c || c->started || c->dead; });
}


void World::UpdatePass(bool late) {
    auto& list = late ? lateList : updateList;
    bool& sorted = late ? lateSorted : updateSorted;
    if (!sorted) {
        std::stable_sort(list.begin(), list.end(),
                         [](Component* a, Component* b) { return a->executionOrder < b->executionOrder; });
        sorted = true;
    }
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c->started || !c->enableCalled || c->dead) continue;
        if (late) c->OnLateUpdate();
        else c->OnUpdate();
    }
}

void World::FixedSteps() {
    time.fixedAccumulatorUs += time.deltaUs;
    if (!fixedSorted) {
        std::stable_sort(fixedList.begin(), fixedList.end(),
                         [](Component* a, Component* b) { return a->executionOrder < b->executionOrder; });
        fixedSorted = true;
    }
    while (time.fixedAccumulatorUs >= time.fixedDeltaUs) {
        time.fixedAccumulatorUs -= time.fixedDeltaUs;
        time.inFixedStep = true;
        auto snapshot = systems;
        for (auto* s : snapshot) s->OnBeforeFixedStep();
        const size_t n = fixedList.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = fixedList[i];
            if (c->started && c->enableCalled && !c->dead) c->OnFixedStep();
        }
        for (auto* s : snapshot) s->OnFixedStepPhase();
        time.inFixedStep = false;
        ProcessDestroyQueue();
    }
}

void World::ForEachComponent(const std::function<bool(Component&)>& select,
                             const std::function<void(Component&)>& fn) {
    // Collected first: a hook may create or destroy components.
    std::vector<Ref<Component>> chosen;
    ForEachObject(
        [&](GameObject& o) {
            for (auto& c : o.Components())
                if (!c->dead && select(*c)) chosen.emplace_back(c.get());
            return true;
        },
        true);
    for (auto& r : chosen)
        if (auto* c = r.Get()) fn(*c);
}

void World::ProcessQuit() {
    if (!app.QuitRequested() || quitProcessed) return;
    quitProcessed = true;
    ForEachComponent([](Component& c) { return c.created; }, [](Component& c) { c.OnApplicationQuit(); });
}

void World::AddSystem(WorldSystem* system) {
    systems.push_back(system);
    std::stable_sort(systems.begin(), systems.end(),
                     [](WorldSystem* a, WorldSystem* b) { return a->order < b->order; });
}

void World::RemoveSystem(WorldSystem* system) { std::erase(systems, system); }

// ---------------------------------------------------------------------------
// Objects and lifecycle

GameObject* World::NewObject(std::string name) {
    auto owned = std::make_unique<GameObject>();
    GameObject* obj = owned.get();
    obj->world = this;
    obj->handle = handles.Add(obj);
    obj->name = std::move(name);
    obj->transform.gameObject = obj;
    obj->creationSeq = NextSeq();
    objects.emplace(obj, std::move(owned));
    return obj;
}

GameObject* World::CreateGameObject(std::string name, Transform* parent) {
    GameObject* obj = NewObject(std::move(name));
    obj->built = true;
    if (parent && !parent->gameObject->dead) {
        obj->transform.parent = parent;
        parent->children.push_back(&obj->transform);
    } else {
        AddRoot(*obj, *activeScene);
    }
    ActivateTree(*obj);
    return obj;
}

void World::AddRoot(GameObject& obj, SceneData& scene) {
    obj.scene = &scene;
    scene.roots.push_back(&obj.transform);
}

void World::DetachFromParentOrScene(GameObject& obj) {
    Transform& t = obj.transform;
    if (t.parent) {
        std::erase(t.parent->children, &t);
    } else if (obj.scene) {
        std::erase(obj.scene->roots, &t);
    }
}

void World::ActivateTree(GameObject& root) {
    std::function<void(GameObject&)> markBuilt = [&](GameObject& o) {
        o.built = true;
        for (Transform* c : o.transform.children) markBuilt(*c->gameObject);
    };
    markBuilt(root);
    OnActiveChanged(root);
}

void World::OnActiveChanged(GameObject& obj) {
    if (!obj.built || obj.dead) return;
    if (walkDepth > 0) {
        deferredActivations.emplace_back(&obj);
        return;
    }
    auto refresh = [this](GameObject& o) {
        bool parentActive = o.transform.parent ? o.transform.parent->gameObject->activeInHierarchy : true;
        ++walkDepth;
        RefreshActive(o, parentActive);
        --walkDepth;
    };
    refresh(obj);
    while (!deferredActivations.empty()) {
        auto next = deferredActivations.front();
        deferredActivations.erase(deferredActivations.begin());
        if (auto* o = next.Get()) refresh(*o);
    }
}

void World::RefreshActive(GameObject& obj, bool parentActive) {
    if (obj.dead || !obj.built) return;
    bool now = parentActive && obj.activeSelf;
    if (now == obj.activeInHierarchy) return;
    obj.activeInHierarchy = now;
    std::vector<Ref<Component>> comps;
    comps.reserve(obj.components.size());
    for (auto& c : obj.components) comps.emplace_back(c.get());
    if (now) {
        for (auto& r : comps) {
            Component* c = r.Get();
            if (!c) continue;
            if (!c->created) {
                c->created = true;
                c->OnCreate();
            }
            if (c->enabled && !c->enableCalled && !c->dead && obj.activeInHierarchy) CallEnable(*c);
        }
    } else {
        for (auto& r : comps) {
            Component* c = r.Get();
            if (!c) continue;
            if (c->enableCalled) CallDisable(*c);
            StopRoutinesOf(*c);
        }
    }
    std::vector<Ref<GameObject>> kids;
    for (Transform* t : obj.transform.children) kids.emplace_back(t->gameObject);
    for (auto& k : kids)
        if (auto* o = k.Get(); o && o->transform.parent == &obj.transform) RefreshActive(*o, obj.activeInHierarchy);
}

void World::CallEnable(Component& c) {
    c.enableCalled = true;
    c.OnEnable();
}

void World::CallDisable(Component& c) {
    c.enableCalled = false;
    c.OnDisable();
}

void World::OnComponentAttached(Component& c) {
    c.creationSeq = NextSeq();
    if (!c.type) c.type = types->Find(std::type_index(typeid(c)));
    SetupUpdateLists(c);
    pendingStart.push_back(&c);
    GameObject& obj = *c.gameObject;
    if (obj.built && obj.activeInHierarchy) {
        c.created = true;
        c.OnCreate();
        if (c.enabled && !c.dead && !c.enableCalled && obj.activeInHierarchy) CallEnable(c);
    }
}

void World::SetupUpdateLists(Component& c) {
    c.executionOrder = c.type ? project.ExecutionOrderOf(c.type->name) : 0;
    auto add = [&](std::vector<Component*>& list, bool& sorted) {
        if (!list.empty() && list.back()->executionOrder > c.executionOrder) sorted = false;
        list.push_back(&c);
    };
    if (c.hasUpdate) add(updateList, updateSorted);
    if (c.hasLateUpdate) add(lateList, lateSorted);
    if (c.hasFixedStep) add(fixedList, fixedSorted);
}

void World::OnComponentEnabledChanged(Component& c, bool on) {
    if (c.dead || !c.gameObject->built || !c.gameObject->activeInHierarchy) return;
    if (on && !c.enableCalled) {
        if (!c.created) {
            c.created = true;
            c.OnCreate();
        }
        CallEnable(c);
    } else if (!on && c.enableCalled) {
        CallDisable(c);
    }
}

void World::MarkDead(GameObject& obj) {
    obj.dead = true;
    handles.Remove(obj.handle);
    obj.InvalidateLookups();
    for (auto& c : obj.components) {
        if (c->dead) continue;
        c->dead = true;
        handles.Remove(c->handle);
    }
    for (Transform* t : obj.transform.children) MarkDead(*t->gameObject);
}

void World::Destroy(GameObject* obj) {
    if (!obj || obj->dead) return;
    MarkDead(*obj);
    DetachFromParentOrScene(*obj);
    destroyQueue.push_back(obj);
}

void World::Destroy(Component* c) {
    if (!c || c->dead) return;
    c->dead = true;
    handles.Remove(c->handle);
    c->gameObject->InvalidateLookups();
    componentDestroyQueue.push_back(c);
}

void World::TearDown(GameObject& obj) {
    auto kids = obj.transform.children;
    for (Transform* t : kids) TearDown(*t->gameObject);
    for (auto& c : obj.components) {
        StopRoutinesOf(*c);
        if (c->enableCalled) CallDisable(*c);
        if (c->created) {
            c->created = false;
            c->OnDestroy();
        }
        StopRoutinesOf(*c);
    }
}

void World::ProcessDestroyQueue() {
    if (destroyQueue.empty() && componentDestroyQueue.empty()) return;
    while (!destroyQueue.empty() || !componentDestroyQueue.empty()) {
        auto objs = std::move(destroyQueue);
        destroyQueue.clear();
        auto comps = std::move(componentDestroyQueue);
        componentDestroyQueue.clear();
        for (Component* c : comps) {
            if (c->gameObject->dead) continue;  // goes with its object
            StopRoutinesOf(*c);
            if (c->enableCalled) CallDisable(*c);
            if (c->created) {
                c->created = false;
                c->OnDestroy();
            }
            StopRoutinesOf(*c);
        }
        for (GameObject* o : objs) TearDown(*o);
        for (Component* c : comps)
            if (!c->gameObject->dead) FreeComponent(c);
        for (GameObject* o : objs) FreeObject(o);
    }
    ScrubLists();
}

void World::FreeComponent(Component* c) {
    freedComponents.push_back(c);
    auto& list = c->gameObject->components;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == c) {
            // Kept alive until the lists are scrubbed.
            it->release();
            list.erase(it);
            c->gameObject->InvalidateLookups();
            break;
        }
}

void World::FreeObject(GameObject* obj) {
    for (Transform* t : obj->transform.children) FreeObject(t->gameObject);
    for (auto& c : obj->components) freedComponents.push_back(c.release());
    obj->components.clear();
    auto it = objects.find(obj);
    if (it != objects.end()) {
        it->second.release();
        objects.erase(it);
    }
    freedObjects.push_back(obj);
}

void World::ScrubLists() {
    if (freedComponents.empty() && freedObjects.empty()) return;
    std::unordered_set<Component*> gone(freedComponents.begin(), freedComponents.end());
    auto scrub = [&](std::vector<Component*>& v) { std::erase_if(v, [&](Component* c) { return gone.count(c) > 0; }); };
    scrub(updateList);
    scrub(lateList);
    scrub(fixedList);
    scrub(pendingStart);
    for (Component* c : freedComponents) delete c;
    freedComponents.clear();
    for (GameObject* o : freedObjects) delete o;
    freedObjects.clear();
}

void World::MarkPersistent(GameObject* obj) {
    if (!obj || obj->dead) return;
    GameObject* root = obj->transform.Root()->gameObject;
    if (root != obj) log.Warn("MarkPersistent works on root objects only; marking the root of " + obj->name);
    if (root->scene == persistentScene.get()) return;
    DetachFromParentOrScene(*root);
    AddRoot(*root, *persistentScene);
}

void World::Reparent(GameObject& obj, Transform* newParent, bool keepWorld) {
    Transform& t = obj.transform;
    if (newParent == t.parent) return;
    if (newParent && (newParent == &t || newParent->IsChildOf(&t))) {
        log.Error("SetParent would make " + obj.name + " its own ancestor");
        return;
    }
    if (newParent && newParent->gameObject->dead) return;
    Vector3 worldPos = t.Position();
    Quaternion worldRot = t.Rotation();
    Vector3 worldScale = t.LossyScale();
    SceneData* scene = t.Root()->gameObject->scene;
    DetachFromParentOrScene(obj);
    t.parent = newParent;
    if (newParent) {
        newParent->children.push_back(&t);
        obj.scene = nullptr;
    } else {
        AddRoot(obj, scene ? *scene : *activeScene);
    }
    if (keepWorld) {
        t.SetPosition(worldPos);
        t.SetRotation(worldRot);
        Vector3 ps = newParent ? newParent->LossyScale() : Vector3{1, 1, 1};
        auto div = [](float a, float b) { return std::fabs(b) < 1e-12f ? a : a / b; };
        t.SetLocalScale({div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
    } else {
        t.Touch();
    }
    OnActiveChanged(obj);
}

// ---------------------------------------------------------------------------
// Finding

void World::ForEachInScene(const SceneData& s, const std::function<bool(GameObject&)>& fn, bool includeInactive,
                           bool& stop) const {
    // "Active" goes by the flags, so objects of a scene still being loaded are
    // found before their own hooks have run.
    std::function<void(GameObject&, bool)> visit = [&](GameObject& o, bool parentActive) {
        if (stop || o.dead || o.hidden || !o.built) return;
        bool active = parentActive && o.activeSelf;
        if (!includeInactive && !active) return;
        if (!fn(o)) {
            stop = true;
            return;
        }
        for (size_t i = 0; i < o.transform.children.size() && !stop; ++i)
            visit(*o.transform.children[i]->gameObject, active);
    };
    for (size_t i = 0; i < s.roots.size() && !stop; ++i) visit(*s.roots[i]->gameObject, true);
}

void World::ForEachObject(const std::function<bool(GameObject&)>& fn, bool includeInactive) const {
    bool stop = false;
    ForEachInScene(*activeScene, fn, includeInactive, stop);
    if (!stop) ForEachInScene(*persistentScene, fn, includeInactive, stop);
}

GameObject* World::FindWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    ForEachObject(
        [&](GameObject& o) {
            if (o.tag == tag) found = &o;
            return found == nullptr;
        },
        false);
    return found;
}

std::vector<GameObject*> World::FindAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    ForEachObject(
        [&](GameObject& o) {
            if (o.tag == tag) out.push_back(&o);
            return true;
        },
        false);
    return out;
}

GameObject* World::Find(std::string_view nameOrPath) const {
    if (nameOrPath.find('/') != std::string_view::npos) {
        std::string_view path = nameOrPath;
        if (!path.empty() && path.front() == '/') path.remove_prefix(1);
        size_t slash = path.find('/');
        std::string_view rootName = path.substr(0, slash);
        std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        for (const SceneData* s : {activeScene.get(), persistentScene.get()})
            for (Transform* r : s->roots) {
                GameObject* o = r->gameObject;
                if (o->dead || o->hidden || o->name != rootName) continue;
                Transform* t = rest.empty() ? r : r->Find(rest);
                bool active = t != nullptr;
                for (Transform* a = t; a && active; a = a->parent) active = a->gameObject->activeSelf;
                if (active && !t->gameObject->hidden) return t->gameObject;
            }
        return nullptr;
    }
    GameObject* found = nullptr;
    ForEachObject(
        [&](GameObject& o) {
            if (o.name == nameOrPath) found = &o;
            return found == nullptr;
        },
        false);
    return found;
}

// ---------------------------------------------------------------------------
// Scenes

std::string World::ScenePathOf(int buildIndex) const {
    if (buildIndex < 0 || buildIndex >= SceneCount()) return {};
    return project.buildScenes[static_cast<size_t>(buildIndex)];
}

int World::SceneIndexOf(std::string_view path) const {
    for (size_t i = 0; i < project.buildScenes.size(); ++i)
        if (project.buildScenes[i] == path) return static_cast<int>(i);
    return -1;
}

namespace {
std::string_view SceneNameOfPath(std::string_view path) {
    size_t slash = path.rfind('/');
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = file.rfind(".scene");
    return dot == std::string_view::npos ? file : file.substr(0, dot);
}
std::string_view ShortPathOf(std::string_view path) {
    if (path.starts_with("Assets/")) path.remove_prefix(7);
    if (path.ends_with(".scene")) path.remove_suffix(6);
    return path;
}
}  // namespace

int World::ResolveScene(std::string_view ref) const {
    for (size_t i = 0; i < project.buildScenes.size(); ++i) {
        std::string_view p = project.buildScenes[i];
        if (p == ref || ShortPathOf(p) == ref || SceneNameOfPath(p) == ref) return static_cast<int>(i);
    }
    return -1;
}

std::shared_ptr<SceneLoad> World::LoadScene(int buildIndex) {
    auto load = std::make_shared<SceneLoad>();
    if (buildIndex < 0 || buildIndex >= SceneCount()) {
        log.Error("Scene with build index " + std::to_string(buildIndex) + " is not in the build list");
        load->cancelled = true;
        load->done = true;
        return load;
    }
    if (pendingLoad) {
        log.Warn("A newer scene load replaces the one still pending");
        pendingLoad->cancelled = true;
        pendingLoad->done = true;
    }
    load->buildIndex = buildIndex;
    pendingLoad = load;
    return load;
}

std::shared_ptr<SceneLoad> World::LoadScene(std::string_view ref) {
    int index = ResolveScene(ref);
    if (index < 0) {
        log.Error("Scene '" + std::string(ref) + "' couldn't be loaded: it is not in the build list");
        auto load = std::make_shared<SceneLoad>();
        load->cancelled = true;
        load->done = true;
        return load;
    }
    return LoadScene(index);
}

SceneInfo World::InfoOf(const SceneData* s) const {
    if (!s) return {};
    return SceneInfo{s->name, s->path, s->buildIndex, s->handle};
}

SceneInfo World::ActiveScene() const { return InfoOf(activeScene.get()); }

void World::CommitPendingLoad() {
    if (!pendingLoad) return;
    auto load = std::move(pendingLoad);
    pendingLoad.reset();
    std::string path = ScenePathOf(load->buildIndex);
    std::string file = path.starts_with("Assets/") ? path.substr(7) : path;
    const Json* json = assets->LoadJson(file);
    if (!json) {
        log.Error("Scene file " + file + " could not be read");
        load->cancelled = true;
        load->done = true;
        return;
    }

    ReplaceScene(*json, path, load->buildIndex);
    // 5. The load completes; routines awaiting it resume this frame.
    load->scene = InfoOf(activeScene.get());
    load->done = true;
}

bool World::ReplaceScene(const Json& json, const std::string& path, int buildIndex) {
    // 1. Unload every object that is not persistent.
    SceneInfo old = InfoOf(activeScene.get());
    auto roots = activeScene->roots;
    for (Transform* r : roots) Destroy(r->gameObject);
    ProcessDestroyQueue();
    sceneUnloaded.Invoke(old);

    // 2. Build the new scene; its objects get OnCreate and OnEnable in file order.
    activeScene = std::make_unique<SceneData>();
    activeScene->path = path;
    activeScene->name = std::string(SceneNameOfPath(path));
    if (json.contains("scene") && json["scene"].is_string()) activeScene->name = json["scene"].get<std::string>();
    activeScene->buildIndex = buildIndex;
    activeScene->handle = nextSceneHandle++;
    const Json empty = Json::array();
    const Json& objs = json.contains("objects") ? json["objects"] : empty;
    bool ok = objs.empty() || InstantiateJson(objs, path, nullptr, nullptr, nullptr, false) != nullptr;

    // 3. Active scene and level time; 4. the loaded notification.
    time.levelLoadUs = time.timeUs;
    SceneInfo now = InfoOf(activeScene.get());
    activeSceneChanged.Invoke(old, now);
    sceneLoaded.Invoke(now, LoadSceneMode::Single);
    return ok;
}

bool World::LoadSceneNow(std::string_view ref) {
    int index = ResolveScene(ref);
    if (index < 0) {
        log.Error("Scene '" + std::string(ref) + "' is not in the build list");
        return false;
    }
    MakeCurrent();
    auto load = LoadScene(index);
    CommitPendingLoad();
    return !load->Cancelled();
}

bool World::LoadSceneFileNow(const std::string& contentPath) {
    MakeCurrent();
    const Json* json = assets->LoadJson(contentPath);
    if (!json) return false;
    return ReplaceScene(*json, contentPath, SceneIndexOf("Assets/" + contentPath));
}

// ---------------------------------------------------------------------------
// Instantiation

GameObject* World::Instantiate(const std::string& templatePath, Transform* parent) {
    const Json* json = assets->LoadJson(templatePath);
    if (!json || !json->contains("objects")) {
        log.Error("Template " + templatePath + " could not be read");
        return nullptr;
    }
    return InstantiateJson((*json)["objects"], templatePath, parent, nullptr, nullptr, true);
}

GameObject* World::Instantiate(const std::string& templatePath, Vector3 position, Quaternion rotation,
                               Transform* parent) {
    const Json* json = assets->LoadJson(templatePath);
    if (!json || !json->contains("objects")) {
        log.Error("Template " + templatePath + " could not be read");
        return nullptr;
    }
    return InstantiateJson((*json)["objects"], templatePath, parent, &position, &rotation, true);
}

GameObject* World::Instantiate(const GameObject& original, Transform* parent) {
    Json objs = Json::array({SerializeSubtree(original)});
    return InstantiateJson(objs, "clone of " + original.name, parent, nullptr, nullptr, true);
}

GameObject* World::Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                               Transform* parent) {
    Json objs = Json::array({SerializeSubtree(original)});
    return InstantiateJson(objs, "clone of " + original.name, parent, &position, &rotation, true);
}

// ---------------------------------------------------------------------------
// Routines

RoutineHandle Component::StartRoutine(Routine routine) { return GetWorld().StartRoutine(*this, std::move(routine)); }
void Component::StopRoutine(RoutineHandle h) { GetWorld().StopRoutine(h); }
void Component::StopAllRoutines() { GetWorld().StopRoutinesOf(*this); }
RoutineHandle Component::InvokeAfter(float seconds, std::function<void()> action) {
    return StartRoutine(InvokeAfterRoutine(seconds, std::move(action)));
}

RoutineHandle World::StartRoutine(Component& owner, Routine routine) {
    if (!routine.Valid()) return {};
    if (owner.dead || !owner.gameObject || !owner.gameObject->activeInHierarchy) {
        log.Error("Coroutine couldn't be started because the game object '" +
                  (owner.gameObject ? owner.gameObject->name : std::string("?")) + "' is inactive!");
        return {};
    }
    auto st = std::make_unique<RoutineState>();
    st->world = this;
    st->owner = &owner;
    st->id = ++nextRoutineId;
    auto h = routine.Release();
    h.promise().state = st.get();
    st->top = h;
    st->leaf = h;
    RoutineState* raw = st.get();
    owner.routines.push_back(raw->id);
    routines.emplace(raw->id, std::move(st));
    ++routineCount;
    RoutineHandle handle{raw->id};
    Resume(raw);
    return handle;
}

void World::Resume(RoutineState* st) {
    st->kind = WaitKind::None;
    st->running = true;
    st->leaf.resume();
    st->running = false;
    if (st->finished || st->failed || st->stopRequested) FinishRoutine(st);
}

void World::FinishRoutine(RoutineState* st) {
    if (st->running) {
        st->stopRequested = true;
        return;
    }
    uint64_t id = st->id;
    auto top = st->top;
    st->top = {};
    if (st->owner) std::erase(st->owner->routines, id);
    auto node = routines.extract(id);
    --routineCount;
    if (top) top.destroy();
}

void World::StopRoutine(RoutineHandle h) {
    auto it = routines.find(h.id);
    if (it == routines.end()) return;
    FinishRoutine(it->second.get());
}

void World::StopRoutinesOf(Component& owner) {
    if (owner.routines.empty()) return;
    auto ids = owner.routines;
    for (auto id : ids) StopRoutine(RoutineHandle{id});
}

void World::Suspend(RoutineState* st, std::coroutine_handle<> leaf, WaitKind kind, double seconds,
                    std::function<bool()> until, std::shared_ptr<const AsyncOperation> op) {
    st->leaf = leaf;
    st->kind = kind;
    st->dueFrame = time.frameCount + 1;
    switch (kind) {
        case WaitKind::Seconds: st->dueUs = time.timeUs + SecondsToUs(std::max(0.0, seconds)); break;
        case WaitKind::Realtime: st->dueUs = time.unscaledTimeUs + SecondsToUs(std::max(0.0, seconds)); break;
        case WaitKind::EndOfFrame:
            st->dueFrame = phase == FramePhase::EndOfFrame ? time.frameCount + 1 : time.frameCount;
            break;
        case WaitKind::Until: st->until = std::move(until); break;
        case WaitKind::Operation: st->operation = std::move(op); break;
        default: break;
    }
    waiting.push_back(st->id);
}

void World::ResumeRoutines(bool endOfFrame) {
    struct Due {
        int64_t key;
        uint64_t id;
    };
    std::vector<Due> due;
    auto ids = std::move(waiting);
    waiting.clear();
    waiting.reserve(ids.size());
    for (uint64_t id : ids) {
        auto it = routines.find(id);
        if (it == routines.end()) continue;  // stopped while it waited
        RoutineState* st = it->second.get();
        bool ready = false;
        int64_t key = time.timeUs;
        if (endOfFrame) {
            ready = st->kind == WaitKind::EndOfFrame && time.frameCount >= st->dueFrame;
        } else {
            switch (st->kind) {
                case WaitKind::Seconds:
                    ready = time.frameCount >= st->dueFrame && time.timeUs >= st->dueUs;
                    key = st->dueUs;
                    break;
                case WaitKind::Realtime:
                    ready = time.frameCount >= st->dueFrame && time.unscaledTimeUs >= st->dueUs;
                    break;
                case WaitKind::NextFrame: ready = time.frameCount >= st->dueFrame; break;
                case WaitKind::Until: ready = !st->until || st->until(); break;
                case WaitKind::Operation: ready = !st->operation || st->operation->IsDone(); break;
                default: break;
            }
        }
        if (ready) due.push_back({key, id});
        else waiting.push_back(id);
    }
    std::sort(due.begin(), due.end(),
              [](const Due& a, const Due& b) { return a.key != b.key ? a.key < b.key : a.id < b.id; });
    for (const Due& d : due) {
        auto it = routines.find(d.id);
        if (it == routines.end()) continue;
        RoutineState* st = it->second.get();
        st->until = nullptr;
        st->operation.reset();
        Resume(st);
    }
}

void SuspendRoutine(RoutineState* state, std::coroutine_handle<> leaf, WaitKind kind, double seconds,
                    std::function<bool()> until, std::shared_ptr<const AsyncOperation> op) {
    if (!state || !state->world) return;
    state->world->Suspend(state, leaf, kind, seconds, std::move(until), std::move(op));
}

void ReportRoutineFailure(RoutineState* state) {
    if (!state) return;
    state->failed = true;
    if (state->world) {
        std::string owner = state->owner && state->owner->gameObject ? state->owner->gameObject->Name() : "?";
        state->world->GetLog().Error("A routine of '" + owner + "' failed with an exception and was ended");
    }
}

}  // namespace plat
