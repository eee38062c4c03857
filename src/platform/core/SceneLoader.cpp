// Building objects from scene and template data, and writing live objects
// back to the same form (for cloning).
#include <unordered_map>
#include <unordered_set>

#include "platform/core/Assets.h"
#include "platform/core/Files.h"
#include "platform/core/SceneEvent.h"
#include "platform/core/World.h"

namespace plat {

// ---------------------------------------------------------------------------
// Load context and codecs

void LoadContext::Fail(std::string_view what) {
    // The first failure keeps its text. Callers add their own Fail as the error travels up, and
    // those must not hide the nested field where it began.
    if (ok) error = file + ", object " + std::to_string(objectId) + ": " + std::string(what);
    ok = false;
}

void LoadContext::Warn(std::string_view what) {
    // Leaves ok untouched, so the load carries on, unlike after Fail.
    if (world) world->GetLog().Warn(file + ", object " + std::to_string(objectId) + ": " + std::string(what));
}

bool ReadFloats(const Json& j, float* out, size_t n) {
    // The length must match exactly, which is how Color tells three numbers from four. When a
    // later element is bad the earlier ones are already in out, so use it only after true.
    if (!j.is_array() || j.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

bool FieldCodec<Quaternion>::Read(const Json& j, Quaternion& q, LoadContext&) {
    float v[4];
    // An object with "q" holds the four quaternion parts as they are; a plain list of three is
    // read as Euler angles.
    if (j.is_object() && j.contains("q") && ReadFloats(j["q"], v, 4)) {
        q = Quaternion{v[0], v[1], v[2], v[3]};
        return true;
    }
    if (ReadFloats(j, v, 3)) {
        q = Quaternion::Euler(v[0], v[1], v[2]);
        return true;
    }
    return false;
}

bool FieldCodec<Color>::Read(const Json& j, Color& c, LoadContext&) {
    if (j.is_string()) {
        auto parsed = Color::FromHtml(j.get<std::string>());
        if (!parsed) return false;
        c = *parsed;
        return true;
    }
    // The preset 1 is the alpha for a list of three: [0.5, 0, 0] becomes (0.5, 0, 0, 1). The
    // attempt with four fails on the length before it writes anything.
    float v[4] = {0, 0, 0, 1};
    if (ReadFloats(j, v, 4) || ReadFloats(j, v, 3)) {
        c = Color{v[0], v[1], v[2], v[3]};
        return true;
    }
    return false;
}

bool FieldCodec<LayerMask>::Read(const Json& j, LayerMask& m, LoadContext&) {
    m.value = 0;
    if (!j.is_array()) return false;
    for (auto& l : j) {
        if (!l.is_number_integer()) return false;
        int layer = l.get<int>();
        if (layer < 0 || layer > 31) return false;
        // The list [0, 3] gives 1 + 8 = 9. The unsigned 1u keeps the shift valid up to layer 31.
        m.value |= 1u << layer;
    }
    return true;
}

Json FieldCodec<LayerMask>::Write(const LayerMask& m, SaveContext&) {
    Json out = Json::array();
    for (int i = 0; i < 32; ++i)
        if (m.Contains(i)) out.push_back(i);
    return out;
}

bool ReadStructFields(const std::vector<FieldInfo>& fields, void* obj, const Json& j, LoadContext& ctx,
                      std::string_view what) {
    if (!j.is_object()) return false;
    // The loop follows the data, not the field list, so a field missing from the JSON keeps the
    // value it has. A name the type does not know fails the read instead of being dropped.
    for (auto& [name, value] : j.items()) {
        const FieldInfo* f = nullptr;
        for (auto& fi : fields)
            if (fi.name == name) f = &fi;
        if (!f) {
            ctx.Fail("unknown field '" + name + "' in " + std::string(what));
            return false;
        }
        if (!f->read(obj, value, ctx)) {
            ctx.Fail("bad value for field '" + name + "' in " + std::string(what));
            return false;
        }
    }
    return true;
}

Json WriteStructFields(const std::vector<FieldInfo>& fields, const void* obj, SaveContext& ctx) {
    Json out = Json::object();
    for (auto& f : fields) out[f.name] = f.write(obj, ctx);
    return out;
}

Referenceable* PickComponent(GameObject* obj, const Json& refJson, const std::function<bool(Component*)>& accepts) {
    if (!obj) return nullptr;
    if (refJson.contains("component") && refJson["component"].is_string()) {
        std::string type = refJson["component"].get<std::string>();
        int index = refJson.contains("index") && refJson["index"].is_number_integer() ? refJson["index"].get<int>() : 0;
        for (auto& c : obj->Components()) {
            if (c->IsDead() || !c->Type() || c->Type()->name != type) continue;
            // Counts down over live components of the named type: index 1 passes the first match
            // and stops at the second. That choice is final; if accepts refuses it, no other
            // component is tried.
            if (index-- == 0) return accepts(c.get()) ? c.get() : nullptr;
        }
        return nullptr;
    }
    // Without a type name the first live component that accepts agrees to is taken.
    for (auto& c : obj->Components())
        if (!c->IsDead() && accepts(c.get())) return c.get();
    return nullptr;
}

bool ReadRefTarget(const Json& j, LoadContext& ctx, std::function<void(Referenceable*)> assign,
                   std::function<Referenceable*(GameObject*, const Json&)> pick) {
    if (j.is_null()) return true;
    if (!j.is_object()) return false;
    // A handle names something already living in the world, so it is resolved at once without a
    // fixup. If it no longer resolves, assign is not called, the field keeps its value and the
    // read still succeeds.
    if (j.contains("handle")) {
        const Json& h = j["handle"];
        if (!h.is_array() || h.size() != 2 || !h[0].is_number_unsigned() || !h[1].is_number_unsigned()) return false;
        Referenceable* r = ctx.world->Handles().Resolve(Handle{h[0].get<uint32_t>(), h[1].get<uint32_t>()});
        if (r) assign(r);
        return true;
    }
    if (!j.contains("ref") || !j["ref"].is_number_integer()) return false;
    int64_t id = j["ref"].get<int64_t>();
    int64_t from = ctx.objectId;
    LoadContext* c = &ctx;
    Json refJson = j;
    // The object with this id may come later in the data, so the lookup waits until the list is
    // built. The closure owns copies of the JSON and the callbacks but only points at the context,
    // which must outlive it. The place assign writes to must not move before then either.
    ctx.fixups.push_back([c, id, from, refJson, assign = std::move(assign), pick = std::move(pick)] {
        GameObject* obj = c->objectById(id);
        Referenceable* target = obj ? pick(obj, refJson) : nullptr;
        if (!target) {
            // By now objectId belongs to whichever object was read last. It is switched for a
            // moment so that the warning names the object holding the reference.
            auto saved = c->objectId;
            c->objectId = from;
            c->Warn("reference to object " + std::to_string(id) + " not found; left empty");
            c->objectId = saved;
            return;
        }
        assign(target);
    });
    return true;
}

Json WriteRefTarget(const Referenceable* target, const GameObject* owner, SaveContext& ctx) {
    if (!target) return nullptr;
    // An owner inside the written subtree goes out by its local id, so a reference within a clone
    // leads to the clone's own copy and not to the source.
    if (auto id = ctx.localId ? ctx.localId(owner) : std::nullopt) {
        Json out{{"ref", *id}};
        if (target != owner) {
            auto* comp = static_cast<const Component*>(target);
            if (comp->Type()) {
                int index = 0;
                for (auto& c : owner->Components()) {
                    if (c.get() == comp) break;
                    if (c->Type() == comp->Type()) ++index;
                }
                out["component"] = comp->Type()->name;
                out["index"] = index;
            }
        }
        return out;
    }
    // An owner without a local id lies outside the subtree. Its live handle goes out instead, and
    // ReadRefTarget looks that up in the running world.
    Handle h = target->GetHandle();
    return Json{{"handle", {h.index, h.generation}}};
}

bool FieldCodec<TemplateRef>::Read(const Json& j, TemplateRef& t, LoadContext& ctx) {
    t = {};
    if (j.is_null()) return true;
    if (!j.is_object() || !j.contains("template") || !j["template"].is_string()) return false;
    t.path = j["template"].get<std::string>();
    // A missing template file is worth a warning but does not fail the load; the path stays in the
    // field.
    if (!ctx.assets->Exists(t.path)) ctx.Warn("template file " + t.path + " not found");
    return true;
}

// ---------------------------------------------------------------------------
// Scene events

bool FieldCodec<SceneEvent>::Read(const Json& j, SceneEvent& e, LoadContext& ctx) {
    e.bindings.clear();
    if (j.is_null()) return true;
    if (!j.is_array()) return false;
    // Sized once before the loop, because the fixups made below keep pointers to these elements.
    // Growing the vector step by step would move them and leave the pointers dangling.
    e.bindings.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& b = j[i];
        if (!b.is_object() || !b.contains("method") || !b["method"].is_string() || !b.contains("target")) return false;
        SceneEventBinding& binding = e.bindings[i];
        binding.method = b["method"].get<std::string>();
        binding.dynamic = b.value("dynamic", false);
        if (b.contains("arg")) {
            const Json& a = b["arg"];
            // Integers are tested before numbers in general, since is_number is true for both: 3
            // becomes an int and 3.0 a float.
            if (a.is_boolean()) binding.arg = a.get<bool>();
            else if (a.is_number_integer()) binding.arg = a.get<int>();
            else if (a.is_number()) binding.arg = a.get<float>();
            else if (a.is_string()) binding.arg = a.get<std::string>();
            else if (a.is_object()) {
                Ref<GameObject> r;
                auto* slot = &binding;
                // An object as argument is a reference to a game object. Like a target it may be
                // filled in later by a fixup, and pick hands back the object itself.
                if (!ReadRefTarget(
                        a, ctx,
                        [slot](Referenceable* t) { slot->arg = Ref<GameObject>(static_cast<GameObject*>(t)); },
                        [](GameObject* o, const Json&) -> Referenceable* { return o; }))
                    return false;
            } else return false;
        }
        auto* slot = &binding;
        std::string method = binding.method;
        LoadContext* c = &ctx;
        int64_t from = ctx.objectId;
        const Json& target = b["target"];
        if (target.is_object() && !target.contains("component")) {
            // A game object has no method table to search, so the name is checked here, while the
            // entry is being read.
            if (method != "SetActive") {
                ctx.Fail("an object target only offers SetActive, not '" + method + "'");
                return false;
            }
            if (!ReadRefTarget(
                    target, ctx, [slot](Referenceable* t) { slot->objectTarget.Reset(static_cast<GameObject*>(t)); },
                    [](GameObject* o, const Json&) -> Referenceable* { return o; }))
                return false;
            continue;
        }
        if (!ReadRefTarget(
                b["target"], ctx,
                [slot, method, c, from](Referenceable* t) {
                    auto* comp = static_cast<Component*>(t);
                    // The type is known only once the target has been found, so the method is
                    // checked inside the fixup. A missing object merely warns, but an unknown
                    // method fails the load, which is why InstantiateJson tests ok again after
                    // running the fixups.
                    if (!comp->Type() || !comp->Type()->FindMethod(method)) {
                        auto saved = c->objectId;
                        c->objectId = from;
                        c->Fail("event method '" + method + "' is not registered on its target");
                        c->objectId = saved;
                        return;
                    }
                    slot->target.Reset(comp);
                },
                [](GameObject* o, const Json& refJson) {
                    return PickComponent(o, refJson, [](Component*) { return true; });
                }))
            return false;
    }
    return true;
}

Json FieldCodec<SceneEvent>::Write(const SceneEvent& e, SaveContext& ctx) {
    Json out = Json::array();
    for (auto& b : e.bindings) {
        Json entry;
        Component* target = b.target.Get();
        if (GameObject* obj = b.objectTarget.Get()) entry["target"] = WriteRefTarget(obj, obj, ctx);
        else entry["target"] = target ? WriteRefTarget(target, target->gameObject, ctx) : Json(nullptr);
        entry["method"] = b.method;
        if (b.dynamic) entry["dynamic"] = true;
        // An empty argument, or a reference whose object has gone, writes no "arg" key at all,
        // because Read refuses one that is null.
        std::visit(
            [&](auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::monostate>) {
                } else if constexpr (std::is_same_v<V, Ref<GameObject>>) {
                    if (auto* o = v.Get()) entry["arg"] = WriteRefTarget(o, o, ctx);
                } else {
                    entry["arg"] = v;
                }
            },
            b.arg);
        out.push_back(std::move(entry));
    }
    return out;
}

void SceneEvent::Invoke(const EventArg& value) const {
    // Works on a copy, since a called method may change the bindings or destroy the owner of this
    // event. Targets are still resolved one at a time, so one destroyed by an earlier call is
    // skipped.
    auto snapshot = bindings;
    for (auto& b : snapshot) {
        if (GameObject* obj = b.objectTarget.Get()) {
            const EventArg& a = b.dynamic ? value : b.arg;
            // A value that does not convert to bool leaves the object as it is.
            if (auto on = ConvertArg<bool>(a)) obj->SetActive(*on);
            continue;
        }
        Component* target = b.target.Get();
        if (!target || !target->Type()) continue;
        if (const MethodInfo* m = target->Type()->FindMethod(b.method)) m->invoke(*target, b.dynamic ? value : b.arg);
    }
}

// ---------------------------------------------------------------------------
// Type registry

const FieldInfo* ComponentType::FindField(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* ComponentType::FindMethod(std::string_view n) const {
    for (auto& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

const ComponentType* TypeRegistry::Find(std::string_view name) const {
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second.get();
}

const ComponentType* TypeRegistry::Find(std::type_index index) const {
    auto it = byIndex.find(index);
    return it == byIndex.end() ? nullptr : it->second;
}

std::vector<std::string> TypeRegistry::Names() const {
    std::vector<std::string> out;
    for (auto& [n, t] : byName) out.push_back(n);
    return out;
}

// ---------------------------------------------------------------------------
// Building objects

struct SceneBuilder {
    World& world;
    LoadContext ctx;
    // Ids of this one list. Entries without an id, or with id 0, are not in it.
    std::unordered_map<int64_t, GameObject*> ids;
    // Objects created so far, nested templates included. A failed load is cleaned up from this
    // list, and a good one is marked built from it.
    std::vector<GameObject*> made;
    // Children that name their parent by id, kept until the list is built because the parent may
    // come after the child.
    std::vector<std::pair<GameObject*, int64_t>> flatParents;

    explicit SceneBuilder(World& w, std::string file) : world(w) {
        ctx.world = &w;
        ctx.assets = &w.GetAssets();
        ctx.file = std::move(file);
        // The lambda holds this, so a builder must stay where it was constructed while its context
        // is in use.
        ctx.objectById = [this](int64_t id) -> GameObject* {
            auto it = ids.find(id);
            return it == ids.end() ? nullptr : it->second;
        };
    }

    bool ReadTransform(GameObject& obj, const Json& t) {
        if (!t.is_object()) return false;
        float v[4];
        // A key that is absent leaves that part alone, so an instance can give just "p" and keep
        // the rotation and scale of its template.
        if (t.contains("p")) {
            if (!ReadFloats(t["p"], v, 3)) return false;
            obj.transform.SetLocalPosition({v[0], v[1], v[2]});
        }
        // "q" wins when both are there; "r" holds the same rotation as Euler angles.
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
        // Sets both ends of the link and leaves the local pose as read, because the data already
        // gives it relative to the parent.
        child.transform.parent = parent;
        parent->children.push_back(&child.transform);
    }

    GameObject* Build(const Json& o, Transform* parent);

    GameObject* BuildInstance(const Json& o, Transform* parent) {
        std::string path = o["instance"].get<std::string>();
        const Json* tpl = world.GetAssets().LoadJson(path);
        if (!tpl || !tpl->contains("objects") || !(*tpl)["objects"].is_array() || (*tpl)["objects"].empty()) {
            ctx.Fail("template " + path + " could not be read");
            return nullptr;
        }
        // The template's ids are its own: build it with a nested id space.
        SceneBuilder inner(world, path);
        GameObject* root = inner.BuildAll((*tpl)["objects"], parent);
        // Taken over before the error check, so that the cleanup also finds the objects of a
        // template that failed halfway.
        for (auto* m : inner.made) made.push_back(m);
        // These closures point into the inner context, which is gone when this method returns.
        // They also have to run before the overrides, or a late reference would overwrite a value
        // set there.
        for (auto& f : inner.ctx.fixups) f();
        if (!inner.ctx.ok) {
            // The inner text already carries its own file and object, so the message reads like a
            // path: scene file, object 4: template file, object 2: the cause.
            ctx.Fail(inner.ctx.error);
            return nullptr;
        }
        if (!root) return nullptr;
        if (o.contains("name") && o["name"].is_string()) root->SetName(o["name"].get<std::string>());
        // Sets just the flag; whether the object is really active is worked out when the finished
        // tree is activated.
        if (o.contains("active") && o["active"].is_boolean()) root->activeSelf = o["active"].get<bool>();
        if (o.contains("transform") && !ReadTransform(*root, o["transform"])) ctx.Fail("bad transform");
        if (o.contains("overrides")) ApplyOverrides(*root, o["overrides"]);
        return root;
    }

    void ApplyOverrides(GameObject& root, const Json& list) {
        if (!list.is_array()) {
            ctx.Fail("overrides must be a list");
            return;
        }
        for (auto& ov : list) {
            std::string path = ov.value("path", "");
            // The path starts below the template's root, and an empty one means the root itself.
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
            // Without a component the override is for the object, where "active" and "name" are
            // the two fields accepted.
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
            // Read with the outer context, so an id in the override's value means an object of the
            // file that places the instance, not one of the template.
            if (!f || !f->read(comp, value, ctx)) {
                ctx.Fail("bad override " + type + "." + field);
                return;
            }
        }
    }

    GameObject* BuildAll(const Json& objects, Transform* parent) {
        GameObject* first = nullptr;
        if (!objects.is_array()) {
            ctx.Fail("objects must be a list");
            return nullptr;
        }
        std::vector<GameObject*> roots;
        for (auto& o : objects) {
            // A flat child is built without a parent even when the caller passed one, and gets its
            // link once the whole list has been read.
            bool flatChild = o.is_object() && o.contains("parent") && !o["parent"].is_null();
            GameObject* obj = Build(o, flatChild ? nullptr : parent);
            // Tests ok rather than obj, because BuildInstance can record a failure, such as a bad
            // transform, and still return its root.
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
            Link(*child, &it->second->transform);
        }
        flatParents.clear();
        // Flat children are left out: they hang below another object by now and are activated
        // along with it.
        rootsBuilt = roots;
        return first;
    }

    std::vector<GameObject*> rootsBuilt;
};

GameObject* SceneBuilder::Build(const Json& o, Transform* parent) {
    if (!o.is_object()) {
        ctx.Fail("object entry must be a JSON object");
        return nullptr;
    }
    // Also the id that error messages show, so it is set before anything in this entry can fail.
    ctx.objectId = o.contains("id") && o["id"].is_number_integer() ? o["id"].get<int64_t>() : 0;
    int64_t myId = ctx.objectId;
    GameObject* obj = nullptr;
    if (o.contains("instance") && o["instance"].is_string()) {
        obj = BuildInstance(o, parent);
        if (!obj) return nullptr;
    } else {
        obj = world.NewObject(o.value("name", std::string("GameObject")));
        // Listed before the first check that can fail, so the cleanup finds this object even if
        // the rest of its entry is bad.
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
        if (o.contains("active")) obj->SetActive(o["active"].get<bool>());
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
                // The component stays at the same address when ownership moves to the object in
                // the attach below, so the pointer still holds for reading fields. Fixups made by
                // that reading point into the component.
                Component* raw = comp.get();
                if (cj.contains("enabled")) raw->SetEnabled(cj["enabled"].get<bool>());
                obj->AttachComponent(std::move(comp), type->hasUpdate, type->hasLateUpdate, type->hasFixedStep, type);
                if (cj.contains("fields") && !ReadStructFields(type->fields, raw, cj["fields"], ctx, typeName))
                    return nullptr;
            }
        }
    }
    // An instance registers its root here under the outer id, so references in this file reach the
    // template's root through it. Id 0 means none and may occur many times; other ids must be
    // unique.
    if (myId != 0) {
        if (ids.count(myId)) {
            ctx.Fail("duplicate object id");
            return nullptr;
        }
        ids[myId] = obj;
    }
    if (o.contains("parent") && o["parent"].is_number_integer()) flatParents.emplace_back(obj, o["parent"].get<int64_t>());
    // An instance takes its children from the template, so a "children" list beside "instance" is
    // not read.
    if (o.contains("children") && !o.contains("instance")) {
        const Json& kids = o["children"];
        if (!kids.is_array()) {
            ctx.Fail("children must be a list");
            return nullptr;
        }
        for (auto& k : kids) {
            if (!Build(k, &obj->transform)) return nullptr;
            // Building the child changed objectId; put it back so later messages name this object
            // again.
            ctx.objectId = myId;
        }
    }
    return obj;
}

GameObject* World::InstantiateJson(const Json& list, const std::string& file, Transform* parent,
                                   const Vector3* pos, const Quaternion* rot, bool clone) {
    MakeCurrent();
    SceneBuilder b(*this, file);
    GameObject* first = b.BuildAll(list, parent);
    // Ids can be looked up now that the whole list is built. A fixup may still fail the load, so
    // ok is tested once more below.
    if (b.ctx.ok)
        for (size_t i = 0; i < b.ctx.fixups.size(); ++i) b.ctx.fixups[i]();
    if (!b.ctx.ok || !first) {
        log.Error("Could not load " + file + ": " + (b.ctx.error.empty() ? std::string("no objects") : b.ctx.error));
        // Nothing of a failed load stays: free it without running any hook.
        std::unordered_set<GameObject*> made(b.made.begin(), b.made.end());
        for (GameObject* o : b.made) {
            // Only a parent from outside the load has to forget the object. Parents made by this
            // load are freed too, and their child lists are emptied below. No root has joined a
            // scene yet, so there is none to take out.
            if (o->transform.parent && !made.count(o->transform.parent->gameObject))
                std::erase(o->transform.parent->children, &o->transform);
            if (!o->IsDead()) MarkDead(*o);
        }
        // A second pass, so that the objects are marked dead before the first one is taken apart.
        for (GameObject* o : b.made) {
            for (auto& c : o->components) freedComponents.push_back(c.release());
            o->components.clear();
            o->transform.children.clear();
            if (auto it = objects.find(o); it != objects.end()) {
                // Ownership is given up before the erase, which would otherwise delete the object
                // that freedObjects is about to take.
                it->second.release();
                objects.erase(it);
            }
            freedObjects.push_back(o);
        }
        ScrubLists();
        return nullptr;
    }
    for (GameObject* r : b.rootsBuilt) {
        // With a parent the roots were linked to it while being built, so they need no place among
        // the scene's roots.
        if (!parent) AddRoot(*r, *activeScene);
    }
    if (clone) {
        // "Enemy" becomes "Enemy(Clone)". Name and pose are set before activation, so hooks see
        // the final ones; a null pos or rot keeps what the data gave.
        first->SetName(first->Name() + "(Clone)");
        if (pos) first->transform.SetPosition(*pos);
        if (rot) first->transform.SetRotation(*rot);
    }
    // Every object of the load exists (and can be found) before the first hook runs.
    for (GameObject* o : b.made) o->built = true;
    // The whole load was marked built first, because a hook run by one tree may reach into a later
    // one.
    for (GameObject* r : b.rootsBuilt) ActivateTree(*r);
    return first;
}

Json World::SerializeSubtree(const GameObject& root) {
    std::unordered_map<const GameObject*, int64_t> localIds;
    // Starts at 1 because Build takes 0 for an entry without an id.
    int64_t next = 1;
    std::function<void(const GameObject&)> number = [&](const GameObject& o) {
        // A parent is numbered before its children: a root with children A and B, where A has a
        // child C, gives root 1, A 2, C 3, B 4. This must finish before writing starts, since a
        // reference in A may lead to B.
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
        // The object's own flag, not whether it is active in the hierarchy, so a copy of an object
        // under an inactive parent is not switched off itself.
        j["active"] = o.ActiveSelf();
        if (o.Hidden()) j["hidden"] = true;
        Vector3 p = o.transform.LocalPosition();
        Quaternion q = o.transform.LocalRotation();
        Vector3 s = o.transform.LocalScale();
        // The rotation goes out as raw quaternion parts, which ReadTransform takes over without a
        // detour through Euler angles.
        j["transform"] = {{"p", {p.x, p.y, p.z}}, {"q", {q.x, q.y, q.z, q.w}}, {"s", {s.x, s.y, s.z}}};
        Json comps = Json::array();
        for (auto& c : o.Components()) {
            if (c->IsDead()) continue;
            // Without a type there is no field list to write and no name by which the loader could
            // create the component again.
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
    // The result is a single object entry, while BuildAll expects a list of them.
    return write(root);
}

// ---------------------------------------------------------------------------
// Assets

std::string Assets::Resolve(const std::string& path) const {
    // An empty result means refused, and callers test for it. Paths must be relative to the
    // content folder and use forward slashes.
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) return {};
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        std::string_view part(path.data() + start, (end == std::string::npos ? path.size() : end) - start);
        // Compares whole parts: "ui/../menu.json" is refused, while "ui/a..b.json" passes.
        if (part == "..") return {};
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return contentDir + "/" + path;
}

bool Assets::Exists(const std::string& path) const {
    std::string full = Resolve(path);
    return !full.empty() && files::Exists(full);
}

std::optional<std::string> Assets::ReadText(const std::string& path) const {
    std::string full = Resolve(path);
    if (full.empty()) return std::nullopt;
    return files::ReadAll(full);
}

const Json* Assets::LoadJson(const std::string& path) {
    // A hit does not touch the file, so later changes on disk go unnoticed. Failures are not
    // stored, so a file that was missing is looked for again on the next call.
    if (auto it = jsonCache.find(path); it != jsonCache.end()) return it->second.get();
    auto text = ReadText(path);
    if (!text) {
        log.Error("Content file " + path + " not found");
        return nullptr;
    }
    // With exceptions switched off, broken text comes back as a discarded value, which is tested
    // next.
    Json parsed = Json::parse(*text, nullptr, false);
    if (parsed.is_discarded()) {
        log.Error("Content file " + path + " is not valid JSON");
        return nullptr;
    }
    // Kept behind a pointer so that the address handed out stays valid as the cache grows.
    // BuildInstance holds on to one template while nested ones are loaded.
    auto owned = std::make_unique<Json>(std::move(parsed));
    const Json* raw = owned.get();
    jsonCache[path] = std::move(owned);
    return raw;
}

}  // namespace plat
