/*
 * Turns JSON object entries into live objects of a world, and a live subtree back into such an
 * entry. BuildObjects drives a load: BuildAll walks the list, Build makes one entry with its
 * nested children, and BuildInstance runs a second builder for a template and hands its objects to
 * the outer one. Errors gather in the LoadContext, whose ok flag is tested between steps. After
 * the list come the fixups, then root registration, marking as built and activation, in that
 * order.
 */
#include "platform/core/SceneBuilder.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/core/Assets.h"
#include "platform/core/Reflection.h"
#include "platform/core/World.h"

namespace plat {

struct SceneBuilder {
    World& world;
    LoadContext ctx;
    std::unordered_map<int64_t, GameObject*> ids;
    std::vector<GameObject*> made;
    std::vector<std::pair<GameObject*, int64_t>> flatParents;
    // The templates being instanced around this build, outermost first: a
    // template that instances itself, at any depth, is an error.
    std::vector<std::string> instancing;
    static constexpr size_t kMaxInstanceDepth = 16;

    explicit SceneBuilder(World& w, std::string file) : world(w) {
        ctx.world = &w;
        ctx.assets = &w.GetAssets();
        ctx.file = std::move(file);
        // The lambda holds this builder's address, so a SceneBuilder must stay where it was made
        // for as long as ctx is used. An id that is not in ids yet gives null.
        ctx.objectById = [this](int64_t id) -> GameObject* {
            auto it = ids.find(id);
            return it == ids.end() ? nullptr : it->second;
        };
    }

    // Sets just the parts that are there, so an instance entry with only "p" keeps the rotation
    // and scale its template gave it. False means a malformed part; the parts read before it have
    // already been applied.
    bool ReadTransform(GameObject& obj, const Json& t) {
        if (!t.is_object()) return false;
        float v[4];
        if (t.contains("p")) {
            if (!ReadFloats(t["p"], v, 3)) return false;
            obj.transform.SetLocalPosition({v[0], v[1], v[2]});
        }
        // The quaternion is stored as x, y, z, w, the order WriteObject uses, and it wins over the
        // Euler angles in "r" when both are there.
        if (t.contains("q")) {
            if (!ReadFloats(t["q"], v, 4)) return false;
            obj.transform.SetLocalRotation(Quaternion{v[0], v[1], v[2], v[3]});
        } else if (t.contains("r")) {
            if (!ReadFloats(t["r"], v, 3)) return false;
            obj.transform.SetLocalRotation(Quaternion::Euler(v[0], v[1], v[2]));
        }
        if (t.contains("s")) {
            if (!ReadFloats(t["s"], v, 3)) return false;
            obj.transform.SetLocalScale({v[0], v[1], v[2]});
        }
        return true;
    }

    static void Link(GameObject& child, Transform* parent) {
        child.transform.parent = parent;
        parent->children.push_back(&child.transform);
    }

    GameObject* Build(const Json& o, Transform* parent);

    GameObject* BuildInstance(const Json& o, Transform* parent) {
        std::string path = o["instance"].get<std::string>();
        // If file A instances B and B instances A, the list holds A and B when A comes up again,
        // so it is refused before it is loaded. The depth limit ends long chains with the same
        // message.
        if (std::find(instancing.begin(), instancing.end(), path) != instancing.end() ||
            instancing.size() >= kMaxInstanceDepth) {
            ctx.Fail("template " + path + " instances itself");
            return nullptr;
        }
        const Json* tpl = world.GetAssets().LoadJson(path);
        if (!tpl || !tpl->contains("objects") || !(*tpl)["objects"].is_array() || (*tpl)["objects"].empty()) {
            ctx.Fail("template " + path + " could not be read");
            return nullptr;
        }
        // The template's ids are its own: build it with a nested id space.
        SceneBuilder inner(world, path);
        inner.instancing = instancing;
        inner.instancing.push_back(path);
        GameObject* root = inner.BuildAll((*tpl)["objects"], parent);
        // The objects are handed over before any failure is looked at, so that BuildObjects can
        // discard a half-built template too.
        for (auto* m : inner.made) made.push_back(m);
        // The template's fixups have to run here, while inner and its ids still exist. They also
        // come before the overrides, or a deferred template value could replace an overridden one.
        for (auto& f : inner.ctx.fixups) f();
        if (!inner.ctx.ok) {
            ctx.Fail(inner.ctx.error);
            return nullptr;
        }
        if (!root) return nullptr;
        if (o.contains("name") && o["name"].is_string()) root->SetName(o["name"].get<std::string>());
        if (o.contains("active") && o["active"].is_boolean()) root->activeSelf = o["active"].get<bool>();
        if (o.contains("transform") && !ReadTransform(*root, o["transform"])) ctx.Fail("bad transform");
        if (o.contains("overrides")) ApplyOverrides(*root, o["overrides"]);
        return root;
    }

    // Applies the entries in order, so a later one for the same field wins. An empty path means
    // root itself, and an entry without "component" can change just the object's "active" or
    // "name".
    void ApplyOverrides(GameObject& root, const Json& list) {
        if (!list.is_array()) {
            ctx.Fail("overrides must be a list");
            return;
        }
        for (auto& ov : list) {
            std::string path = ov.value("path", "");
            Transform* t = path.empty() ? &root.transform : root.transform.Find(path);
            if (!t) {
                ctx.Fail("override path '" + path + "' not found");
                return;
            }
            GameObject& target = *t->gameObject;
            std::string field = ov.value("field", "");
            if (!ov.contains("value")) {
                ctx.Fail("override without a value");
                return;
            }
            const Json& value = ov["value"];
            if (!ov.contains("component")) {
                if (field == "active" && value.is_boolean()) target.activeSelf = value.get<bool>();
                else if (field == "name" && value.is_string()) target.SetName(value.get<std::string>());
                else ctx.Fail("bad object override '" + field + "'");
                continue;
            }
            std::string type = ov["component"].get<std::string>();
            Component* comp = nullptr;
            for (auto& c : target.Components())
                if (c->Type() && c->Type()->name == type) comp = c.get();
            const FieldInfo* f = comp ? comp->Type()->FindField(field) : nullptr;
            // f is null when the component or the field is missing, so one test covers both, and a
            // refused value too. The ctx is the outer builder's, so objectById looks among the
            // objects around the instance, not the template's own.
            if (!f || !f->read(comp, value, ctx)) {
                ctx.Fail("bad override " + type + "." + field);
                return;
            }
        }
    }

    // Works in two passes: first the entries, then the links given by "parent" ids, so a child may
    // stand before its parent in the list. The result is the first entry's object, even when that
    // one has a "parent" id.
    GameObject* BuildAll(const Json& objects, Transform* parent) {
        GameObject* first = nullptr;
        if (!objects.is_array()) {
            ctx.Fail("objects must be a list");
            return nullptr;
        }
        std::vector<GameObject*> roots;
        for (auto& o : objects) {
            bool flatChild = o.is_object() && o.contains("parent") && !o["parent"].is_null();
            GameObject* obj = Build(o, flatChild ? nullptr : parent);
            // Build passes on a false from ReadStructFields without a message of its own; this
            // makes sure such a load still counts as failed.
            if (!obj && ctx.ok) ctx.Fail("object could not be built");
            if (!ctx.ok) return nullptr;
            if (!flatChild) roots.push_back(obj);
            if (!first) first = obj;
        }
        for (auto& [child, pid] : flatParents) {
            auto it = ids.find(pid);
            if (it == ids.end()) {
                ctx.Fail("parent " + std::to_string(pid) + " not found");
                return nullptr;
            }
            // An object has one parent, and is never above its own parent.
            if (child->transform.parent) {
                ctx.Fail("object with a parent and a \"parent\" entry");
                return nullptr;
            }
            // With object 1 under 2 and object 2 under 1, the first link is made, as 2 has no
            // parent yet. For the second, the walk goes from 1 up to 2, which is the child itself,
            // and the load fails. A ring of parents would keep this walk from ending.
            for (Transform* up = &it->second->transform; up; up = up->parent) {
                if (up == &child->transform) {
                    ctx.Fail("parent " + std::to_string(pid) + " would be inside its own child");
                    return nullptr;
                }
            }
            Link(*child, &it->second->transform);
        }
        flatParents.clear();
        // Objects linked by a "parent" id are left out: they are reached through their parents'
        // trees, and must not become roots of the scene.
        rootsBuilt = roots;
        return first;
    }

    void MarkBuilt() {
        for (GameObject* o : made) o->built = true;
    }

    std::vector<GameObject*> rootsBuilt;
};

GameObject* SceneBuilder::Build(const Json& o, Transform* parent) {
    if (!o.is_object()) {
        ctx.Fail("object entry must be a JSON object");
        return nullptr;
    }
    ctx.objectId = o.contains("id") && o["id"].is_number_integer() ? o["id"].get<int64_t>() : 0;
    int64_t myId = ctx.objectId;
    GameObject* obj = nullptr;
    if (o.contains("instance") && o["instance"].is_string()) {
        obj = BuildInstance(o, parent);
        if (!obj) return nullptr;
    } else {
        obj = world.Graph().NewObject(o.value("name", std::string("GameObject")));
        // Recorded before anything can fail, so that each early return below leaves the object
        // where Discard finds it.
        made.push_back(obj);
        if (parent) Link(*obj, parent);
        if (o.contains("tag")) {
            std::string tag = o["tag"].is_string() ? o["tag"].get<std::string>() : "";
            if (!world.Project().HasTag(tag)) {
                ctx.Fail("unknown tag '" + tag + "'");
                return nullptr;
            }
            obj->SetTag(tag);
        }
        if (o.contains("layer")) {
            if (!o["layer"].is_number_integer() || o["layer"].get<int>() < 0 || o["layer"].get<int>() > 31) {
                ctx.Fail("bad layer");
                return nullptr;
            }
            obj->SetLayer(o["layer"].get<int>());
        }
        if (o.contains("active")) {
            if (!o["active"].is_boolean()) {
                ctx.Fail("\"active\" must be true or false");
                return nullptr;
            }
            obj->SetActive(o["active"].get<bool>());
        }
        if (o.value("hidden", false)) obj->SetHidden(true);
        if (o.contains("transform") && !ReadTransform(*obj, o["transform"])) {
            ctx.Fail("bad transform");
            return nullptr;
        }
        if (o.contains("components")) {
            const Json& comps = o["components"];
            if (!comps.is_array()) {
                ctx.Fail("components must be a list");
                return nullptr;
            }
            for (auto& cj : comps) {
                std::string typeName = cj.is_object() ? cj.value("type", std::string()) : std::string();
                const ComponentType* type = world.Types().Find(typeName);
                if (!type) {
                    ctx.Fail("unknown component type '" + typeName + "'");
                    return nullptr;
                }
                auto comp = type->create();
                Component* raw = comp.get();
                if (cj.contains("enabled")) {
                    if (!cj["enabled"].is_boolean()) {
                        ctx.Fail("\"enabled\" of " + typeName + " must be true or false");
                        return nullptr;
                    }
                    raw->SetEnabled(cj["enabled"].get<bool>());
                }
                obj->AttachComponent(std::move(comp), type->hasUpdate, type->hasLateUpdate, type->hasFixedStep, type);
                if (cj.contains("fields") && !cj["fields"].is_object()) {
                    ctx.Fail("\"fields\" of " + typeName + " must be an object");
                    return nullptr;
                }
                if (cj.contains("fields") && !ReadStructFields(type->fields, raw, cj["fields"], ctx, typeName))
                    return nullptr;
            }
        }
    }
    if (myId != 0) {
        // Ids are unique within one builder only, so a template can be instanced many times
        // without a clash. The object is entered after its components were read, so a lookup of
        // its own id during that reading finds nothing.
        if (ids.count(myId)) {
            ctx.Fail("duplicate object id");
            return nullptr;
        }
        ids[myId] = obj;
    }
    if (o.contains("parent") && o["parent"].is_number_integer()) flatParents.emplace_back(obj, o["parent"].get<int64_t>());
    if (o.contains("children") && !o.contains("instance")) {
        const Json& kids = o["children"];
        if (!kids.is_array()) {
            ctx.Fail("children must be a list");
            return nullptr;
        }
        for (auto& k : kids) {
            if (!Build(k, &obj->transform)) return nullptr;
            ctx.objectId = myId;
        }
    }
    return obj;
}

GameObject* BuildObjects(World& world, const Json& list, const std::string& file, Transform* parent,
                         const Vector3* pos, const Quaternion* rot, bool clone) {
    world.MakeCurrent();
    SceneBuilder b(world, file);
    b.instancing.push_back(file);
    GameObject* first = nullptr;
    // A value of the wrong JSON type anywhere below is the content's error,
    // named with its file and object like any other, never the game's end.
    try {
        first = b.BuildAll(list, parent);
        // By now ids holds the whole list, so a fixup can find an object that came after the one
        // it belongs to.
        if (b.ctx.ok)
            for (size_t i = 0; i < b.ctx.fixups.size(); ++i) b.ctx.fixups[i]();
    } catch (const nlohmann::json::exception& e) {
        b.ctx.Fail(std::string("a value of the wrong type (") + e.what() + ")");
    }
    // An empty list sets no error but leaves first null, and is reported as "no objects".
    if (!b.ctx.ok || !first) {
        world.GetLog().Error("Could not load " + file + ": " +
                             (b.ctx.error.empty() ? std::string("no objects") : b.ctx.error));
        // Nothing of a failed load stays: free it without running any hook.
        world.Lifecycle().Discard(b.made);
        return nullptr;
    }
    SceneGraph& graph = world.Graph();
    if (!parent)
        for (GameObject* r : b.rootsBuilt) graph.AddRoot(*r, graph.ActiveScene());
    if (clone) {
        first->SetName(first->Name() + "(Clone)");
        // The pose is set before activation, so the first hooks see it. A null pos or rot keeps
        // what the data gave.
        if (pos) first->transform.SetPosition(*pos);
        if (rot) first->transform.SetRotation(*rot);
    }
    // Every object of the load exists (and can be found) before the first hook runs.
    b.MarkBuilt();
    for (GameObject* r : b.rootsBuilt) graph.ActivateTree(*r);
    return first;
}

// Walks the subtree twice: number gives out the ids, then write makes the entries. The ids must
// all exist first, since a component can refer to an object that is written later.
Json WriteObject(const GameObject& root, Log& log) {
    std::unordered_map<const GameObject*, int64_t> localIds;
    // Numbering starts at 1 because Build takes 0 for no id. It goes depth first: a root with
    // children A and B, where A has a child C, gives root 1, A 2, C 3 and B 4.
    int64_t next = 1;
    std::function<void(const GameObject&)> number = [&](const GameObject& o) {
        localIds[&o] = next++;
        for (Transform* c : o.transform.Children()) number(*c->gameObject);
    };
    number(root);
    SaveContext ctx;
    ctx.localId = [&](const GameObject* o) -> std::optional<int64_t> {
        auto it = localIds.find(o);
        if (it == localIds.end()) return std::nullopt;
        return it->second;
    };
    std::function<Json(const GameObject&)> write = [&](const GameObject& o) {
        Json j;
        j["id"] = localIds[&o];
        j["name"] = o.Name();
        j["tag"] = o.Tag();
        j["layer"] = o.Layer();
        j["active"] = o.ActiveSelf();
        if (o.Hidden()) j["hidden"] = true;
        Vector3 p = o.transform.LocalPosition();
        Quaternion q = o.transform.LocalRotation();
        Vector3 s = o.transform.LocalScale();
        j["transform"] = {{"p", {p.x, p.y, p.z}}, {"q", {q.x, q.y, q.z, q.w}}, {"s", {s.x, s.y, s.z}}};
        Json comps = Json::array();
        for (auto& c : o.Components()) {
            // Dead components leave no entry. One without a type has no type name or field list to
            // write it by, so it is left out with a warning.
            if (c->IsDead()) continue;
            if (!c->Type()) {
                log.Warn("Component of '" + o.Name() + "' was made in code and is not copied");
                continue;
            }
            Json cj;
            cj["type"] = c->Type()->name;
            cj["enabled"] = c->Enabled();
            cj["fields"] = WriteStructFields(c->Type()->fields, c.get(), ctx);
            comps.push_back(std::move(cj));
        }
        j["components"] = std::move(comps);
        Json kids = Json::array();
        for (Transform* c : o.transform.Children()) kids.push_back(write(*c->gameObject));
        j["children"] = std::move(kids);
        return j;
    };
    return write(root);
}

}  // namespace plat
