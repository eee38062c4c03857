#pragma once
// One peer's whole engine: the frame loop over its scene graph, component
// lifecycle, routine scheduler and scene manager, with its clock, input,
// preferences, random numbers, assets and log. Several worlds run side by side in one
// process (tests run every peer of a session this way), so nothing here is
// process-wide.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Application.h"
#include "platform/core/Assets.h"
#include "platform/core/ComponentLifecycle.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/ObjectSearch.h"
#include "platform/core/Prefs.h"
#include "platform/core/Project.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/core/Routine.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/core/SceneGraph.h"
#include "platform/core/SceneManager.h"
#include "platform/core/StateStore.h"
#include "platform/core/Time.h"
#include "platform/core/WorldSystem.h"

namespace plat {

class TypeRegistry;

struct WorldOptions {
    bool headless = true;
    double frameDt = 1.0 / 60.0;
    uint64_t seed = 1;
    std::string contentDir;  // content root; empty: the build's content folder
    std::string dataDir;     // persistent data path; empty: a fresh temporary folder
    bool memoryPrefs = true;
    const TypeRegistry* types = nullptr;
    int64_t clockStartUnixUs = 1'767'225'600'000'000;  // 2026-01-01 00:00 UTC
    int timeZoneOffsetMinutes = 0;
    bool echoLog = false;
};

class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world whose frame (or test step) is running on this thread. The
    // game's shared records resolve through it.
    static World* Current();
    static World& CurrentRef();
    void MakeCurrent();

    // ---- running ----
    void Frame(double dt);
    void Step(int frames = 1);
    void StepSeconds(double seconds);
    bool RunUntil(const std::function<bool()>& done, int maxFrames);
    FramePhase Phase() const { return phase; }
    double FrameDt() const { return options.frameDt; }
    void SetFrameDt(double dt) { options.frameDt = dt; }
    bool QuitRequested() const { return app.QuitRequested(); }

    // ---- the parts ----
    SceneGraph& Graph() { return graph; }
    const SceneGraph& Graph() const { return graph; }
    ComponentLifecycle& Lifecycle() { return lifecycle; }
    RoutineScheduler& Routines() { return routines; }
    SceneManager& Scenes() { return scenes; }
    const SceneManager& Scenes() const { return scenes; }

    // ---- objects ----
    GameObject* CreateGameObject(std::string name = "GameObject", Transform* parent = nullptr) {
        return graph.CreateGameObject(std::move(name), parent);
    }
    void Destroy(GameObject* obj) { lifecycle.Destroy(obj); }
    void Destroy(Component* component) { lifecycle.Destroy(component); }
    void MarkPersistent(GameObject* obj) { scenes.MarkPersistent(obj); }
    // Deep-copies a template file or a live object (see SceneManager).
    GameObject* Instantiate(const std::string& templatePath, Transform* parent = nullptr) {
        return scenes.Instantiate(templatePath, parent);
    }
    GameObject* Instantiate(const std::string& templatePath, Vector3 position, Quaternion rotation,
                            Transform* parent = nullptr) {
        return scenes.Instantiate(templatePath, position, rotation, parent);
    }
    GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr) {
        return scenes.Instantiate(original, parent);
    }
    GameObject* Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                            Transform* parent = nullptr) {
        return scenes.Instantiate(original, position, rotation, parent);
    }

    // ---- finding (active scene first, the persistent objects last) ----
    GameObject* FindWithTag(std::string_view tag) const { return graph.FindWithTag(tag); }
    std::vector<GameObject*> FindAllWithTag(std::string_view tag) const { return graph.FindAllWithTag(tag); }
    // By exact name, or by a path from a root when the name holds "/".
    GameObject* Find(std::string_view nameOrPath) const { return graph.Find(nameOrPath); }
    // Visits objects depth-first in scene order; return false to stop.
    void ForEachObject(const std::function<bool(GameObject&)>& fn, bool includeInactive) const {
        graph.ForEachObject(fn, includeInactive);
    }
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        return FindFirstOfType<T>(*this, includeInactive);
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        return FindAllOfType<T>(*this, includeInactive);
    }

    // ---- scenes ----
    int SceneCount() const { return scenes.SceneCount(); }
    std::string ScenePathOf(int buildIndex) const { return scenes.ScenePathOf(buildIndex); }
    int SceneIndexOf(std::string_view path) const { return scenes.SceneIndexOf(path); }
    int ResolveScene(std::string_view ref) const { return scenes.ResolveScene(ref); }
    std::shared_ptr<SceneLoad> LoadScene(int buildIndex) { return scenes.LoadScene(buildIndex); }
    std::shared_ptr<SceneLoad> LoadScene(std::string_view ref) { return scenes.LoadScene(ref); }
    bool LoadSceneNow(std::string_view ref) { return scenes.LoadSceneNow(ref); }
    bool LoadSceneFileNow(const std::string& contentPath) { return scenes.LoadSceneFileNow(contentPath); }
    SceneInfo ActiveScene() const { return scenes.ActiveScene(); }

    // ---- services ----
    Time& GetTime() { return time; }
    const Time& GetTime() const { return time; }
    Input& GetInput() { return input; }
    Prefs& GetPrefs() { return *prefs; }
    Random& GetRandom() { return random; }
    Log& GetLog() { return log; }
    Assets& GetAssets() { return *assets; }
    Application& App() { return app; }
    const ProjectSettings& Project() const { return project; }
    const TypeRegistry& Types() const { return *types; }
    const WorldOptions& Options() const { return options; }

    // Per-world state slots, made on first use (see StateStore).
    StateStore& States() { return states; }
    template <class T>
    T& State() {
        return states.Get<T>();
    }
    template <class T>
    T* FindState() {
        return states.Find<T>();
    }
    void AddSystem(WorldSystem* system);
    void RemoveSystem(WorldSystem* system);

    // ---- routines ----
    RoutineHandle StartRoutine(Component& owner, Routine routine) { return routines.Start(owner, std::move(routine)); }
    void StopRoutine(RoutineHandle h) { routines.Stop(h); }
    void StopRoutinesOf(Component& owner) { routines.StopAllOf(owner); }
    size_t RunningRoutineCount() const { return routines.RunningCount(); }

    // Internal hooks used by GameObject, Component and the scene loader.
    void OnComponentAttached(Component& c) { lifecycle.Attach(c); }
    void OnComponentEnabledChanged(Component& c, bool enabled) { lifecycle.OnEnabledChanged(c, enabled); }
    void OnActiveChanged(GameObject& obj) { graph.OnActiveChanged(obj); }
    void Reparent(GameObject& obj, Transform* newParent, bool keepWorld) { graph.Reparent(obj, newParent, keepWorld); }
    HandleTable& Handles() { return graph.Handles(); }
    uint64_t NextSeq() { return graph.NextSeq(); }
    SceneData* ActiveSceneData() { return &graph.ActiveScene(); }

private:
    void RunSystems(FramePhase p, void (WorldSystem::*hook)());
    void RunStartPass();
    void AdvanceClock(double dt);
    void DeliverFocus();
    void FixedSteps();
    void ProcessQuit();
    void ForEachComponent(const std::function<bool(Component&)>& select, const std::function<void(Component&)>& fn);

    WorldOptions options;
    const TypeRegistry* types = nullptr;
    std::unique_ptr<TypeRegistry> ownTypes;
    ProjectSettings project;
    Log log;
    Time time;
    Input input;
    Random random;
    Application app;
    std::unique_ptr<Prefs> prefs;
    std::unique_ptr<Assets> assets;
    FramePhase phase = FramePhase::Idle;
    std::string tempDir;

    // Declared after the services they use; gone before them.
    SceneGraph graph{*this};
    ComponentLifecycle lifecycle{*this};
    RoutineScheduler routines{*this};
    SceneManager scenes{*this};

    std::vector<WorldSystem*> systems;
    StateStore states{*this};
    bool quitProcessed = false;
};

// Makes a world current for the scope (tests calling game code between frames).
class CurrentWorldScope {
public:
    explicit CurrentWorldScope(World& w);
    ~CurrentWorldScope();

private:
    World* previous;
};

}  // namespace plat
