#pragma once
// Every game object of one world: who owns it, where it hangs in the
// hierarchy, which scene holds its root, and whether it is active. The two
// scenes are the loaded one and the persistent one that outlives loads.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/RootList.h"

namespace plat {

class World;

struct SceneData {
    std::string name;
    std::string path;
    int buildIndex = -1;
    int handle = 0;
    bool persistent = false;
    RootList roots;
};

struct SceneInfo {
    std::string name;
    std::string path;
    int buildIndex = -1;
    int handle = 0;
    bool IsValid() const { return handle != 0; }
};

class SceneGraph {
public:
    explicit SceneGraph(World& world);
    SceneGraph(const SceneGraph&) = delete;
    SceneGraph& operator=(const SceneGraph&) = delete;

    // An object owned by the graph but in no scene yet (the loader's raw part).
    GameObject* NewObject(std::string name);
    GameObject* CreateGameObject(std::string name, Transform* parent);
    // Gives up ownership of an object the lifecycle is about to free.
    void Release(GameObject* obj);
    // Frees every object still owned, running no hooks (world teardown).
    void ReleaseAll() { objects.clear(); }

    void AddRoot(GameObject& obj, SceneData& scene);
    void DetachFromParentOrScene(GameObject& obj);
    void Reparent(GameObject& obj, Transform* newParent, bool keepWorld);
    // Moves the object's root into the persistent scene.
    void MarkPersistent(GameObject* obj);

    // Marks a freshly built tree as finished and runs its activation.
    void ActivateTree(GameObject& root);
    // Re-evaluates active-in-hierarchy below obj; changes raised while a walk
    // runs are queued and walked after it.
    void OnActiveChanged(GameObject& obj);

    // ---- finding (active scene first, the persistent objects last) ----
    // Visits objects depth-first in scene order; return false to stop.
    void ForEachObject(const std::function<bool(GameObject&)>& fn, bool includeInactive) const;
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindAllWithTag(std::string_view tag) const;
    // By exact name, or by a path from a root when the name holds "/".
    GameObject* Find(std::string_view nameOrPath) const;

    SceneData& ActiveScene() { return *activeScene; }
    const SceneData& ActiveScene() const { return *activeScene; }
    SceneData& PersistentScene() { return *persistentScene; }
    // Starts a new, empty active scene; the old one must have no roots left.
    SceneData& ReplaceActiveScene();
    static SceneInfo InfoOf(const SceneData* s);

    HandleTable& Handles() { return handles; }
    uint64_t NextSeq() { return ++seq; }

private:
    void RefreshActive(GameObject& obj, bool parentActive);
    void ActivateComponents(GameObject& obj);
    void DeactivateComponents(GameObject& obj);
    GameObject* FindByPath(std::string_view path) const;
    void ForEachInScene(const SceneData& s, const std::function<bool(GameObject&)>& fn, bool includeInactive,
                        bool& stop) const;
    std::unique_ptr<SceneData> MakeScene(std::string name, bool persistent);

    World& world;
    HandleTable handles;
    uint64_t seq = 0;
    std::vector<std::unique_ptr<GameObject>> objects;  // owner of every object, each knowing its place
    int nextSceneHandle = 1;
    std::unique_ptr<SceneData> activeScene;
    std::unique_ptr<SceneData> persistentScene;
    int walkDepth = 0;
    std::vector<Ref<GameObject>> deferredActivations;
};

}  // namespace plat
