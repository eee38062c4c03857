#pragma once
// Scene loads of one world: the build list, replacing loads committed at the
// start of a frame, the persistent objects that outlive them, and objects
// made from template files or copied from live ones.
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Event.h"
#include "platform/core/Routine.h"
#include "platform/core/SceneGraph.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"

namespace plat {

class World;

enum class LoadSceneMode { Single, Additive };

// An asynchronous scene load; awaitable with WaitFor or co_await.
class SceneLoad : public AsyncOperation {
public:
    bool IsDone() const override { return done; }
    bool Cancelled() const { return cancelled; }
    float Progress() const { return done ? 1.0f : 0.0f; }
    const SceneInfo& Scene() const { return scene; }

private:
    friend class SceneManager;
    void Cancel() {
        cancelled = true;
        done = true;
    }
    bool done = false;
    bool cancelled = false;
    int buildIndex = -1;
    SceneInfo scene;
};

inline auto operator co_await(const std::shared_ptr<SceneLoad>& load) { return WaitFor(load); }

class SceneManager {
public:
    explicit SceneManager(World& world);
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    int SceneCount() const;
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
    // Runs the pending load, if any (the frame's commit phase).
    void CommitPendingLoad();
    SceneInfo ActiveScene() const;
    // Keeps a root object (and its tree) through scene loads.
    void MarkPersistent(GameObject* obj);

    // Deep-copies a template file or a live object. The root's name gets
    // "(Clone)". An active copy gets OnCreate and OnEnable inside the call.
    GameObject* Instantiate(const std::string& templatePath, Transform* parent = nullptr);
    GameObject* Instantiate(const std::string& templatePath, Vector3 position, Quaternion rotation,
                            Transform* parent = nullptr);
    GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
    GameObject* Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                            Transform* parent = nullptr);

    Event<SceneInfo, LoadSceneMode> sceneLoaded;
    Event<SceneInfo> sceneUnloaded;
    Event<SceneInfo, SceneInfo> activeSceneChanged;

private:
    bool ReplaceScene(const nlohmann::json& json, const std::string& path, int buildIndex);
    GameObject* InstantiateTemplate(const std::string& templatePath, Transform* parent, const Vector3* position,
                                    const Quaternion* rotation);
    GameObject* InstantiateCopy(const GameObject& original, Transform* parent, const Vector3* position,
                                const Quaternion* rotation);

    World& world;
    std::shared_ptr<SceneLoad> pendingLoad;  // for the next commit
};

}  // namespace plat
