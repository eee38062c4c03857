#pragma once
// One peer's whole engine: its scene graph, clock, input, preferences,
// random numbers, assets and log. Several worlds run side by side in one
// process (tests run every peer of a session this way), so nothing here is
// process-wide.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Application.h"
#include "platform/core/Assets.h"
#include "platform/core/Event.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Prefs.h"
#include "platform/core/Project.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/core/Routine.h"
#include "platform/core/Time.h"

namespace plat {

class TypeRegistry;

struct SceneData {
    std::string name;
    std::string path;
    int buildIndex = -1;
    int handle = 0;
    bool persistent = false;
    std::vector<Transform*> roots;
};

struct SceneInfo {
    std::string name;
    std::string path;
    int buildIndex = -1;
    int handle = 0;
    bool IsValid() const { return handle != 0; }
};

enum class LoadSceneMode { Single, Additive };

// An asynchronous scene load; awaitable with WaitFor or co_await.
class SceneLoad : public AsyncOperation {
public:
    bool IsDone() const override { return done; }
    bool Cancelled() const { return cancelled; }
    float Progress() const { return done ? 1.0f : 0.0f; }
    const SceneInfo& Scene() const { return scene; }

private:
    friend class World;
    bool done = false;
    bool cancelled = false;
    int buildIndex = -1;
    SceneInfo scene;
};

inline auto operator co_await(const std::shared_ptr<SceneLoad>& load) { return WaitFor(load); }

// Engine services that hook into fixed points of the frame (physics, the
// network, the web client, the renderer, the UI event system).
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void OnCommitPhase() {}     // after a pending scene load
    virtual void OnInputPhase() {}
    virtual void OnBeforeFixedStep() {}  // each fixed step, before the components' OnFixedStep
    virtual void OnFixedStepPhase() {}   // each fixed step, after the components' OnFixedStep
    virtual void OnNetworkPhase() {}
    virtual void OnUiEventPhase() {}
    virtual void OnBeforeRoutines() {}
    virtual void OnAnimationPhase() {}
    virtual void OnRenderPhase() {}
    virtual void OnEndOfFrame() {}
    int order = 0;  // lower runs first within a phase
};

enum class FramePhase {
    Idle, Commit, Input, Start, FixedStep, Network, UiEvents, Update, Routines, Animation, Late, Render, EndOfFrame
};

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
    std::string companyName = "Brasquell";
    std::string productName = "Vayle";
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

    // ---- objects ----
    GameObject* CreateGameObject(std::string name = "GameObject", Transform* parent = nullptr);
    void Destroy(GameObject* obj);
    void Destroy(Component* component);
    void MarkPersistent(GameObject* obj);
    // Deep-copies a template file or a live object. The root's name gets
    // "(Clone)". An active copy gets OnCreate and OnEnable inside the call.
    GameObject* Instantiate(const std::string& templatePath, Transform* parent = nullptr);
    GameObject* Instantiate(const std::string& templatePath, Vector3 position, Quaternion rotation,
                            Transform* parent = nullptr);
    GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
    GameObject* Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                            Transform* parent = nullptr);

    // ---- finding (active scene first, the persistent objects last) ----
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindAllWithTag(std::string_view tag) const;
    // By exact name, or by a path from a root when the name holds "/".
    GameObject* Find(std::string_view nameOrPath) const;
    // Visits objects depth-first in scene order; return false to stop.
    void ForEachObject(const std::function<bool(GameObject&)>& fn, bool includeInactive) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        ForEachObject(
            [&](GameObject& o) {
                found = o.GetComponent<T>();
                return found == nullptr;
            },
            includeInactive);
        return found;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        ForEachObject(
            [&](GameObject& o) {
                for (auto* c : o.GetComponents<T>()) out.push_back(c);
                return true;
            },
            includeInactive);
        return out;
    }

    // ---- scenes ----
    int SceneCount() const { return static_cast<int>(project.buildScenes.size()); }
    std::string ScenePathOf(int buildIndex) const;
    int SceneIndexOf(std::string_view path) const;
    // Index of a scene ref: index text, full path, path without "Assets/" and
    // extension, or bare name; -1 when unknown. Exact and case-sensitive.
    int ResolveScene(std::string_view ref) const;
    // Replacing loads, committed at the start of the next frame.
    std::shared_ptr<SceneLoad> LoadScene(int buildIndex);
    std::shared_ptr<SceneLoad> LoadScene(std::string_view ref);
    // Loads a scene file at once (test driver and tools).
    bool LoadSceneNow(std::string_view ref);
    bool LoadSceneFileNow(const std::string& contentPath);
    SceneInfo ActiveScene() const;
    Event<SceneInfo, LoadSceneMode> sceneLoaded;
    Event<SceneInfo> sceneUnloaded;
    Event<SceneInfo, SceneInfo> activeSceneChanged;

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

    // Per-world state slots, made on first use: the game's shared records
    // and the platform's per-peer services live here.
    template <class T>
    T& State() {
        auto key = std::type_index(typeid(T));
        auto it = states.find(key);
        if (it == states.end()) {
            std::shared_ptr<T> made;
            if constexpr (std::is_constructible_v<T, World&>) made = std::make_shared<T>(*this);
            else made = std::make_shared<T>();
            T* raw = made.get();
            states.emplace(key, std::move(made));
            stateOrder.push_back(key);
            return *raw;
        }
        return *std::static_pointer_cast<T>(it->second);
    }
    template <class T>
    T* FindState() {
        auto it = states.find(std::type_index(typeid(T)));
        return it == states.end() ? nullptr : std::static_pointer_cast<T>(it->second).get();
    }
    void AddSystem(WorldSystem* system);
    void RemoveSystem(WorldSystem* system);

    // ---- routines ----
    RoutineHandle StartRoutine(Component& owner, Routine routine);
    void StopRoutine(RoutineHandle h);
    void StopRoutinesOf(Component& owner);
    size_t RunningRoutineCount() const { return routineCount; }
    // Internal, for awaiters.
    void Suspend(RoutineState* st, std::coroutine_handle<> leaf, WaitKind kind, double seconds,
                 std::function<bool()> until, std::shared_ptr<const AsyncOperation> op);

    // Internal hooks used by GameObject and Component.
    void OnComponentAttached(Component& c);
    void OnComponentEnabledChanged(Component& c, bool enabled);
    void OnActiveChanged(GameObject& obj);
    void Reparent(GameObject& obj, Transform* newParent, bool keepWorld);
    HandleTable& Handles() { return handles; }
    uint64_t NextSeq() { return ++seq; }

    // Used by the scene loader.
    GameObject* NewObject(std::string name);
    void ActivateTree(GameObject& root);
    SceneData* ActiveSceneData() { return activeScene.get(); }

private:
    struct ActivationWalk;
    void RunPhase(FramePhase p);
    void CommitPendingLoad();
    bool ReplaceScene(const Json& json, const std::string& path, int buildIndex);
    void StartPass();
    void UpdatePass(bool late);
    void FixedSteps();
    void ResumeRoutines(bool endOfFrame);
    void ProcessDestroyQueue();
    void ProcessQuit();
    void ForEachComponent(const std::function<bool(Component&)>& select, const std::function<void(Component&)>& fn);
    void Resume(RoutineState* st);
    void FinishRoutine(RoutineState* st);
    void CallEnable(Component& c);
    void CallDisable(Component& c);
    void Activate(GameObject& obj);
    void Deactivate(GameObject& obj);
    void RefreshActive(GameObject& obj, bool parentActive);
    void TearDown(GameObject& obj);
    void FreeObject(GameObject* obj);
    void FreeComponent(Component* c);
    void ScrubLists();
    void MarkDead(GameObject& obj);
    Json SerializeSubtree(const GameObject& root);
    void DetachFromParentOrScene(GameObject& obj);
    void AddRoot(GameObject& obj, SceneData& scene);
    void ForEachInScene(const SceneData& s, const std::function<bool(GameObject&)>& fn, bool includeInactive,
                        bool& stop) const;
    GameObject* InstantiateJson(const Json& objects, const std::string& file, Transform* parent,
                                const Vector3* pos, const Quaternion* rot, bool clone);
    SceneInfo InfoOf(const SceneData* s) const;
    void SetupUpdateLists(Component& c);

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
    HandleTable handles;
    uint64_t seq = 0;
    FramePhase phase = FramePhase::Idle;
    std::string tempDir;

    std::unordered_map<GameObject*, std::unique_ptr<GameObject>> objects;  // owner of every object
    std::unique_ptr<SceneData> activeScene;
    std::unique_ptr<SceneData> persistentScene;
    int nextSceneHandle = 1;

    // Frame lists.
    std::vector<Component*> pendingStart;
    std::vector<Component*> updateList, lateList, fixedList;
    bool updateSorted = true, lateSorted = true, fixedSorted = true;
    std::vector<Component*> freedComponents;
    std::vector<GameObject*> freedObjects;
    std::vector<GameObject*> destroyQueue;
    std::vector<Component*> componentDestroyQueue;
    int walkDepth = 0;
    std::vector<Ref<GameObject>> deferredActivations;

    // Scene load requested for the next commit.
    std::shared_ptr<SceneLoad> pendingLoad;

    // Routines.
    std::unordered_map<uint64_t, std::unique_ptr<RoutineState>> routines;
    std::vector<uint64_t> waiting;  // ids of suspended routines
    size_t routineCount = 0;
    uint64_t nextRoutineId = 0;

    std::vector<WorldSystem*> systems;
    std::unordered_map<std::type_index, std::shared_ptr<void>> states;
    std::vector<std::type_index> stateOrder;
    bool quitProcessed = false;
    bool focusKnown = false;
};

// Makes a world current for the scope (tests calling game code between frames).
class CurrentWorldScope {
public:
    explicit CurrentWorldScope(World& w);
    ~CurrentWorldScope();

private:
    World* previous;
};

// The shared record T of the world that is running now.
template <class T>
T& PeerState() {
    return World::CurrentRef().State<T>();
}

}  // namespace plat
