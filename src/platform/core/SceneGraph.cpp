/*
 * Holds the game objects in an owning list and links them into trees whose roots hang in the
 * active or the persistent scene. New objects start out raw; ActivateTree marks them built, and
 * OnActiveChanged then compares the wanted state with activeInHierarchy and switches components on
 * or off from the top down. Hooks run by such a walk can change the graph again, so those changes
 * wait in deferredActivations until the walk has ended. Lookups by tag, name or path take the
 * active scene before the persistent one and leave out inactive objects.
 */
#include "platform/core/SceneGraph.h"

#include <cmath>

#include "platform/core/World.h"

namespace plat {

SceneGraph::SceneGraph(World& w) : world(w) {
    activeScene = MakeScene("Untitled", false);
    persistentScene = MakeScene("DontDestroyOnLoad", true);
}

std::unique_ptr<SceneData> SceneGraph::MakeScene(std::string name, bool persistent) {
    auto scene = std::make_unique<SceneData>();
    scene->name = std::move(name);
    scene->persistent = persistent;
    // Counts up from 1 and is not reused, so 0 stays free to mark an invalid SceneInfo. The first
    // active scene gets 1, the persistent one 2, the first replacement 3.
    scene->handle = nextSceneHandle++;
    return scene;
}

SceneData& SceneGraph::ReplaceActiveScene() {
    // The assignment deletes the old SceneData, while root objects hold a plain pointer to their
    // scene. A root left behind would point at freed memory.
    activeScene = MakeScene({}, false);
    return *activeScene;
}

SceneInfo SceneGraph::InfoOf(const SceneData* s) {
    if (!s) return {};
    return SceneInfo{s->name, s->path, s->buildIndex, s->handle};
}

// ---------------------------------------------------------------------------
// Objects and parenting

GameObject* SceneGraph::NewObject(std::string name) {
    auto owned = std::make_unique<GameObject>();
    GameObject* obj = owned.get();
    obj->world = &world;
    obj->handle = handles.Add(obj);
    obj->name = std::move(name);
    obj->transform.gameObject = obj;
    obj->creationSeq = NextSeq();
    // Read before the push, so it equals the index the object lands on; Release depends on the two
    // agreeing.
    obj->ownerSlot = objects.size();
    objects.push_back(std::move(owned));
    return obj;
}

GameObject* SceneGraph::CreateGameObject(std::string name, Transform* parent) {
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

void SceneGraph::Release(GameObject* obj) {
    // The last one takes the freed place: no search, no shifting.
    const size_t slot = obj->ownerSlot;
    if (slot >= objects.size() || objects[slot].get() != obj) return;
    objects[slot].release();
    // With four objects and slot 1, the object at index 3 moves to 1 and its ownerSlot becomes 1.
    // When the slot is the last one there is nothing to move.
    if (slot + 1 < objects.size()) {
        objects[slot] = std::move(objects.back());
        objects[slot]->ownerSlot = slot;
    }
    objects.pop_back();
}

void SceneGraph::AddRoot(GameObject& obj, SceneData& scene) {
    obj.scene = &scene;
    scene.roots.Add(&obj.transform);
}

void SceneGraph::DetachFromParentOrScene(GameObject& obj) {
    Transform& t = obj.transform;
    // Cuts the link from above and nothing else. The object's own parent and scene fields keep
    // their old values, so the caller has to set them afterwards.
    if (t.parent) {
        std::erase(t.parent->children, &t);
    } else if (obj.scene) {
        obj.scene->roots.Remove(&t);
    }
}

void SceneGraph::MarkPersistent(GameObject* obj) {
    if (!obj || obj->dead) return;
    GameObject* root = obj->transform.Root()->gameObject;
    if (root != obj) world.GetLog().Warn("MarkPersistent works on root objects only; marking the root of " + obj->name);
    if (root->scene == persistentScene.get()) return;
    // Moving the root is enough for the whole tree, because the scene of a child is looked up
    // through its root.
    DetachFromParentOrScene(*root);
    AddRoot(*root, *persistentScene);
}

void SceneGraph::Reparent(GameObject& obj, Transform* newParent, bool keepWorld) {
    Transform& t = obj.transform;
    if (newParent == t.parent) return;
    // Hanging an object below itself would close a ring, and the recursive walks over children
    // would not end.
    if (newParent && (newParent == &t || newParent->IsChildOf(&t))) {
        world.GetLog().Error("SetParent would make " + obj.name + " its own ancestor");
        return;
    }
    if (newParent && newParent->gameObject->dead) return;
    // Pose and scene must be read before t.parent changes; afterwards they would be worked out
    // from the new parent.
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
        // An object that becomes a root stays in the scene its old root belonged to, so a child
        // taken out of a persistent tree remains persistent.
        AddRoot(obj, scene ? *scene : *activeScene);
    }
    if (keepWorld) {
        t.SetPosition(worldPos);
        t.SetRotation(worldRot);
        Vector3 ps = newParent ? newParent->LossyScale() : Vector3{1, 1, 1};
        // World scale 6 under a parent of scale 2 gives local scale 3. With a parent scale close
        // to zero the division is useless, so the world value is taken as it is.
        auto div = [](float a, float b) { return std::fabs(b) < 1e-12f ? a : a / b; };
        t.SetLocalScale({div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
    } else {
        t.Touch();
    }
    OnActiveChanged(obj);
}

// ---------------------------------------------------------------------------
// Activation

void SceneGraph::ActivateTree(GameObject& root) {
    std::function<void(GameObject&)> markBuilt = [&](GameObject& o) {
        o.built = true;
        for (Transform* c : o.transform.children) markBuilt(*c->gameObject);
    };
    // The whole tree is marked before the walk starts, since RefreshActive turns back at an object
    // that is not built and would leave its subtree off.
    markBuilt(root);
    OnActiveChanged(root);
}

void SceneGraph::OnActiveChanged(GameObject& obj) {
    if (!obj.built || obj.dead) return;
    // A walk is already running further up the stack. Switching states underneath it could upset
    // the object it is working on, so this one queues as a weak ref.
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
    // Taken from the front, so changes apply in the order they were raised. A refresh may queue
    // more, which this loop then reaches; entries whose object has gone are skipped.
    while (!deferredActivations.empty()) {
        auto next = deferredActivations.front();
        deferredActivations.erase(deferredActivations.begin());
        if (auto* o = next.Get()) refresh(*o);
    }
}

void SceneGraph::RefreshActive(GameObject& obj, bool parentActive) {
    if (obj.dead || !obj.built) return;
    bool now = parentActive && obj.activeSelf;
    if (now == obj.activeInHierarchy) return;
    // Set before the components are told, so their hooks already see the new state.
    obj.activeInHierarchy = now;
    if (now) ActivateComponents(obj);
    else DeactivateComponents(obj);
    // A hook may destroy or move a child, hence the weak refs and the parent test below. A child
    // that Reparent moved away during the walk has been queued on its own.
    std::vector<Ref<GameObject>> kids;
    for (Transform* t : obj.transform.children) kids.emplace_back(t->gameObject);
    for (auto& k : kids)
        if (auto* o = k.Get(); o && o->transform.parent == &obj.transform) RefreshActive(*o, obj.activeInHierarchy);
}

namespace {
// Hooks may add or destroy components, so walks go over weak refs.
std::vector<Ref<Component>> RefsTo(const GameObject& obj) {
    std::vector<Ref<Component>> comps;
    comps.reserve(obj.Components().size());
    for (auto& c : obj.Components()) comps.emplace_back(c.get());
    return comps;
}
}  // namespace

void SceneGraph::ActivateComponents(GameObject& obj) {
    std::vector<Ref<Component>> comps = RefsTo(obj);
    ComponentLifecycle& life = world.Lifecycle();
    for (auto& r : comps) {
        Component* c = r.Get();
        if (!c) continue;
        // Runs before the enabled test, so a disabled component is created as well. The flags are
        // read afterwards because a hook may have changed them.
        life.Create(*c);
        if (c->enabled && !c->enableCalled && !c->dead && obj.activeInHierarchy) life.CallEnable(*c);
    }
}

void SceneGraph::DeactivateComponents(GameObject& obj) {
    std::vector<Ref<Component>> comps = RefsTo(obj);
    for (auto& r : comps) {
        Component* c = r.Get();
        if (!c) continue;
        if (c->enableCalled) world.Lifecycle().CallDisable(*c);
        // Done whether or not the disable call was due, so a component that was already off keeps
        // no routine running.
        world.Routines().StopAllOf(*c);
    }
}

// ---------------------------------------------------------------------------
// Finding

void SceneGraph::ForEachInScene(const SceneData& s, const std::function<bool(GameObject&)>& fn,
                                bool includeInactive, bool& stop) const {
    // "Active" goes by the flags, so objects of a scene still being loaded are
    // found before their own hooks have run.
    std::function<void(GameObject&, bool)> visit = [&](GameObject& o, bool parentActive) {
        // Returning here drops the subtree too, so children of a hidden object are not visited
        // either.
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
    for (auto it = s.roots.begin(); it != s.roots.end() && !stop; ++it) visit(*(*it)->gameObject, true);
}

void SceneGraph::ForEachObject(const std::function<bool(GameObject&)>& fn, bool includeInactive) const {
    bool stop = false;
    ForEachInScene(*activeScene, fn, includeInactive, stop);
    if (!stop) ForEachInScene(*persistentScene, fn, includeInactive, stop);
}

GameObject* SceneGraph::FindWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    ForEachObject(
        [&](GameObject& o) {
            if (o.tag == tag) found = &o;
            return found == nullptr;
        },
        false);
    return found;
}

std::vector<GameObject*> SceneGraph::FindAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    ForEachObject(
        [&](GameObject& o) {
            if (o.tag == tag) out.push_back(&o);
            return true;
        },
        false);
    return out;
}

GameObject* SceneGraph::Find(std::string_view nameOrPath) const {
    if (nameOrPath.find('/') != std::string_view::npos) return FindByPath(nameOrPath);
    GameObject* found = nullptr;
    ForEachObject(
        [&](GameObject& o) {
            if (o.name == nameOrPath) found = &o;
            return found == nullptr;
        },
        false);
    return found;
}

GameObject* SceneGraph::FindByPath(std::string_view path) const {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    // "/Canvas/Menu/Title" splits into the root name "Canvas" and the rest "Menu/Title". A plain
    // "/Canvas" leaves the rest empty and means the root itself.
    size_t slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (const SceneData* s : {activeScene.get(), persistentScene.get()})
        for (Transform* r : s->roots) {
            GameObject* o = r->gameObject;
            if (o->dead || o->hidden || o->name != rootName) continue;
            Transform* t = rest.empty() ? r : r->Find(rest);
            bool active = t != nullptr;
            // The flags from the target up to its root must all be on. If Menu is off in
            // "Canvas/Menu/Title", the search goes on with the next root named Canvas.
            for (Transform* a = t; a && active; a = a->parent) active = a->gameObject->activeSelf;
            if (active && !t->gameObject->hidden) return t->gameObject;
        }
    return nullptr;
}

}  // namespace plat
