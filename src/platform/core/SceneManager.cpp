/*
 * Turns scene references into indexes of the project's build list and swaps the active scene in
 * two stages. LoadScene only records a request in pendingLoad, and CommitPendingLoad later reads
 * the file and hands its JSON to ReplaceScene, which destroys, builds and then raises the events.
 * LoadSceneNow runs both stages in one call, while LoadSceneFileNow goes straight to ReplaceScene.
 * Instantiation shares the builder with scene loads: a template supplies its JSON from disk, a
 * live object is first written out as JSON.
 */
#include "platform/core/SceneManager.h"

#include <nlohmann/json.hpp>

#include "platform/core/Assets.h"
#include "platform/core/Reflection.h"
#include "platform/core/SceneBuilder.h"
#include "platform/core/World.h"

namespace plat {

namespace {
// Cuts at the last ".scene" of the file name, so "Assets/Levels/Cave.scene" gives "Cave"; a name
// without it comes back whole.
std::string_view SceneNameOfPath(std::string_view path) {
    size_t slash = path.rfind('/');
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = file.rfind(".scene");
    return dot == std::string_view::npos ? file : file.substr(0, dot);
}

// Each end is trimmed independently: "Assets/Levels/Cave.scene" becomes "Levels/Cave". The result
// is a view into the argument's characters and must not outlive them.
std::string_view ShortPathOf(std::string_view path) {
    if (path.starts_with("Assets/")) path.remove_prefix(7);
    if (path.ends_with(".scene")) path.remove_suffix(6);
    return path;
}
}  // namespace

SceneManager::SceneManager(World& w) : world(w) {}

// ---------------------------------------------------------------------------
// The build list

int SceneManager::SceneCount() const { return static_cast<int>(world.Project().buildScenes.size()); }

std::string SceneManager::ScenePathOf(int buildIndex) const {
    if (buildIndex < 0 || buildIndex >= SceneCount()) return {};
    return world.Project().buildScenes[static_cast<size_t>(buildIndex)];
}

int SceneManager::SceneIndexOf(std::string_view path) const {
    const auto& scenes = world.Project().buildScenes;
    for (size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i] == path) return static_cast<int>(i);
    return -1;
}

int SceneManager::ResolveScene(std::string_view ref) const {
    const auto& scenes = world.Project().buildScenes;
    for (size_t i = 0; i < scenes.size(); ++i) {
        std::string_view p = scenes[i];
        // The lowest index that matches in any of the three forms wins, so a bare name shared by
        // two folders resolves to the entry listed first.
        if (p == ref || ShortPathOf(p) == ref || SceneNameOfPath(p) == ref) return static_cast<int>(i);
    }
    return -1;
}

SceneInfo SceneManager::ActiveScene() const { return SceneGraph::InfoOf(&world.Graph().ActiveScene()); }

// ---------------------------------------------------------------------------
// Loads

std::shared_ptr<SceneLoad> SceneManager::LoadScene(int buildIndex) {
    auto load = std::make_shared<SceneLoad>();
    // A rejected request returns a load that is already done and cancelled, so a waiter doesn't
    // hang, and an earlier pending load stays queued.
    if (buildIndex < 0 || buildIndex >= SceneCount()) {
        world.GetLog().Error("Scene with build index " + std::to_string(buildIndex) + " is not in the build list");
        load->Cancel();
        return load;
    }
    if (pendingLoad) {
        world.GetLog().Warn("A newer scene load replaces the one still pending");
        // Only one load can be pending. Cancel also sets done, which releases whoever awaits the
        // replaced one.
        pendingLoad->Cancel();
    }
    load->buildIndex = buildIndex;
    pendingLoad = load;
    return load;
}

std::shared_ptr<SceneLoad> SceneManager::LoadScene(std::string_view ref) {
    int index = ResolveScene(ref);
    if (index < 0) {
        world.GetLog().Error("Scene '" + std::string(ref) + "' couldn't be loaded: it is not in the build list");
        auto load = std::make_shared<SceneLoad>();
        load->Cancel();
        return load;
    }
    return LoadScene(index);
}

void SceneManager::CommitPendingLoad() {
    if (!pendingLoad) return;
    // Emptying pendingLoad before the work starts lets an event handler or a new object's OnCreate
    // queue another load; that one stays for the next commit.
    auto load = std::move(pendingLoad);
    pendingLoad.reset();
    std::string path = ScenePathOf(load->buildIndex);
    // Build list paths may carry the "Assets/" prefix, while the asset loader is given the path
    // without it.
    std::string file = path.starts_with("Assets/") ? path.substr(7) : path;
    const Json* json = world.GetAssets().LoadJson(file);
    if (!json) {
        world.GetLog().Error("Scene file " + file + " could not be read");
        // Nothing has been unloaded at this point, so a file that can't be read leaves the current
        // scene running.
        load->Cancel();
        return;
    }

    ReplaceScene(*json, path, load->buildIndex);
    // 5. The load completes; routines awaiting it resume this frame.
    load->scene = ActiveScene();
    load->done = true;
}

bool SceneManager::ReplaceScene(const Json& json, const std::string& path, int buildIndex) {
    // 1. Unload every object that is not persistent.
    SceneGraph& graph = world.Graph();
    // Taken before the teardown because both the unloaded and the changed event report the old
    // scene after its objects are gone.
    SceneInfo old = ActiveScene();
    // The loop walks a snapshot, so destroying a root can't disturb the iteration.
    auto roots = graph.ActiveScene().roots.Snapshot();
    for (Transform* r : roots) world.Lifecycle().Destroy(r->gameObject);
    // Flushing the queue here completes the queued destruction before sceneUnloaded fires and
    // before any new object is built.
    world.Lifecycle().ProcessDestroyQueue();
    sceneUnloaded.Invoke(old);

    // 2. Build the new scene; its objects get OnCreate and OnEnable in file order.
    SceneData& scene = graph.ReplaceActiveScene();
    scene.path = path;
    scene.name = std::string(SceneNameOfPath(path));
    // The file name is the default; a string under "scene" in the JSON overrides it.
    if (json.contains("scene") && json["scene"].is_string()) scene.name = json["scene"].get<std::string>();
    scene.buildIndex = buildIndex;
    // A named local, because objs is a reference and needs the fallback array to stay alive
    // through the build.
    const Json empty = Json::array();
    const Json& objs = json.contains("objects") ? json["objects"] : empty;
    // A scene without objects counts as a success and skips the builder.
    bool ok = objs.empty() || BuildObjects(world, objs, path, nullptr, nullptr, nullptr, false) != nullptr;

    // 3. Active scene and level time; 4. the loaded notification.
    world.GetTime().levelLoadUs = world.GetTime().timeUs;
    // The level clock was restarted first, so handlers of the two events below read a
    // TimeSinceLevelLoad of 0.
    SceneInfo now = ActiveScene();
    activeSceneChanged.Invoke(old, now);
    sceneLoaded.Invoke(now, LoadSceneMode::Single);
    return ok;
}

bool SceneManager::LoadSceneNow(std::string_view ref) {
    int index = ResolveScene(ref);
    if (index < 0) {
        world.GetLog().Error("Scene '" + std::string(ref) + "' is not in the build list");
        return false;
    }
    world.MakeCurrent();
    // This replaces and cancels any load that was already pending. The local pointer keeps the
    // result readable after the commit.
    auto load = LoadScene(index);
    CommitPendingLoad();
    return !load->Cancelled();
}

bool SceneManager::LoadSceneFileNow(const std::string& contentPath) {
    world.MakeCurrent();
    const Json* json = world.GetAssets().LoadJson(contentPath);
    if (!json) return false;
    // A file outside the build list still loads, with build index -1. A pending load is not
    // touched and will still be committed later.
    return ReplaceScene(*json, contentPath, SceneIndexOf("Assets/" + contentPath));
}

void SceneManager::MarkPersistent(GameObject* obj) { world.Graph().MarkPersistent(obj); }

// ---------------------------------------------------------------------------
// Instantiation

GameObject* SceneManager::InstantiateTemplate(const std::string& templatePath, Transform* parent,
                                              const Vector3* position, const Quaternion* rotation) {
    const Json* json = world.GetAssets().LoadJson(templatePath);
    // A template without "objects" is reported the same way as an unreadable one, and the caller
    // gets null.
    if (!json || !json->contains("objects")) {
        world.GetLog().Error("Template " + templatePath + " could not be read");
        return nullptr;
    }
    return BuildObjects(world, (*json)["objects"], templatePath, parent, position, rotation, true);
}

GameObject* SceneManager::InstantiateCopy(const GameObject& original, Transform* parent, const Vector3* position,
                                          const Quaternion* rotation) {
    // The copy goes through the serialized form, as a one-element object list, so it carries what
    // WriteObject emits for the original.
    Json objs = Json::array({WriteObject(original, world.GetLog())});
    return BuildObjects(world, objs, "clone of " + original.Name(), parent, position, rotation, true);
}

GameObject* SceneManager::Instantiate(const std::string& templatePath, Transform* parent) {
    return InstantiateTemplate(templatePath, parent, nullptr, nullptr);
}

GameObject* SceneManager::Instantiate(const std::string& templatePath, Vector3 position, Quaternion rotation,
                                      Transform* parent) {
    // The pointers refer to this call's own parameters and are valid only until it returns. The
    // overloads without a pose pass null instead.
    return InstantiateTemplate(templatePath, parent, &position, &rotation);
}

GameObject* SceneManager::Instantiate(const GameObject& original, Transform* parent) {
    return InstantiateCopy(original, parent, nullptr, nullptr);
}

GameObject* SceneManager::Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                                      Transform* parent) {
    return InstantiateCopy(original, parent, &position, &rotation);
}

}  // namespace plat
