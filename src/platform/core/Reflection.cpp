// Field codecs of the built-in value types, references between objects, and
// the registry of component types.
#include "platform/core/Reflection.h"

#include <nlohmann/json.hpp>

#include "platform/core/Assets.h"
#include "platform/core/World.h"

namespace plat {

// ---------------------------------------------------------------------------
// Load context and codecs

void LoadContext::Fail(std::string_view what) {
    // Only the first message is kept. When a nested struct fails, the enclosing ones call Fail as
    // well on the way out, and the innermost, most exact text survives.
    if (ok) error = file + ", object " + std::to_string(objectId) + ": " + std::string(what);
    ok = false;
}

void LoadContext::Warn(std::string_view what) {
    // Leaves ok untouched, so loading goes on; without a world the warning is dropped.
    if (world) world->GetLog().Warn(file + ", object " + std::to_string(objectId) + ": " + std::string(what));
}

bool ReadFloats(const Json& j, float* out, size_t n) {
    // The length must match exactly, and a mismatch returns before anything is written; callers
    // that try several lengths rely on this. A bad element later on leaves the earlier ones
    // already stored in out.
    if (!j.is_array() || j.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

bool FieldCodec<bool>::Read(const Json& j, bool& v, LoadContext&) {
    // Whole numbers pass as booleans, 0 as false and others as true; 1.0 or "true" is refused.
    if (j.is_boolean()) v = j.get<bool>();
    else if (j.is_number_integer()) v = j.get<int64_t>() != 0;
    else return false;
    return true;
}
Json FieldCodec<bool>::Write(const bool& v, SaveContext&) { return v; }

bool FieldCodec<std::string>::Read(const Json& j, std::string& v, LoadContext&) {
    if (!j.is_string()) return false;
    v = j.get<std::string>();
    return true;
}
Json FieldCodec<std::string>::Write(const std::string& v, SaveContext&) { return v; }

// ReadFloats writes through the address of x, so in this and the next two vector types the members
// must lie side by side in x, y, z, w order.
bool FieldCodec<Vector2>::Read(const Json& j, Vector2& v, LoadContext&) { return ReadFloats(j, &v.x, 2); }
Json FieldCodec<Vector2>::Write(const Vector2& v, SaveContext&) { return Json::array({v.x, v.y}); }
bool FieldCodec<Vector3>::Read(const Json& j, Vector3& v, LoadContext&) { return ReadFloats(j, &v.x, 3); }
Json FieldCodec<Vector3>::Write(const Vector3& v, SaveContext&) { return Json::array({v.x, v.y, v.z}); }
bool FieldCodec<Vector4>::Read(const Json& j, Vector4& v, LoadContext&) { return ReadFloats(j, &v.x, 4); }
Json FieldCodec<Vector4>::Write(const Vector4& v, SaveContext&) { return Json::array({v.x, v.y, v.z, v.w}); }

// The "q" wrapper marks raw components, which Read takes back as they are, without a detour
// through Euler angles.
Json FieldCodec<Quaternion>::Write(const Quaternion& q, SaveContext&) { return Json{{"q", {q.x, q.y, q.z, q.w}}}; }
Json FieldCodec<Color>::Write(const Color& c, SaveContext&) { return Json::array({c.r, c.g, c.b, c.a}); }

bool FieldCodec<Quaternion>::Read(const Json& j, Quaternion& q, LoadContext&) {
    float v[4];
    // Two forms are accepted: {"q": [x, y, z, w]} for raw components and a bare array of three
    // numbers for Euler angles. An object with a bad "q" also fails the second test, since it is
    // not an array.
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
    // Alpha starts at 1 for colours given by three numbers: [1, 0.5, 0] fails the test for four on
    // its length alone, leaving v untouched, and then becomes (1, 0.5, 0, 1).
    float v[4] = {0, 0, 0, 1};
    if (ReadFloats(j, v, 4) || ReadFloats(j, v, 3)) {
        c = Color{v[0], v[1], v[2], v[3]};
        return true;
    }
    return false;
}

bool FieldCodec<LayerMask>::Read(const Json& j, LayerMask& m, LoadContext&) {
    // Cleared before any check, so a failed read leaves the mask empty or partly filled, not at
    // its former value.
    m.value = 0;
    if (!j.is_array()) return false;
    for (auto& l : j) {
        if (!l.is_number_integer()) return false;
        int layer = l.get<int>();
        // A shift by 32 or more would be undefined, so the range is checked first. The list [0, 3]
        // gives 1 | 8 = 9.
        if (layer < 0 || layer > 31) return false;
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
    // The JSON drives the loop: fields it does not mention keep the value obj already has, while a
    // name that obj's type lacks is an error. Fields read before a failure stay changed.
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
        // Without a whole-number index, the first component of the named type is meant.
        int index = refJson.contains("index") && refJson["index"].is_number_integer() ? refJson["index"].get<int>() : 0;
        for (auto& c : obj->Components()) {
            if (c->IsDead() || !c->Type() || c->Type()->name != type) continue;
            // The index counts down over live components of that type only: with index 1 the first
            // match lowers it to 0 and the second is taken. That one must then pass accepts; no
            // later component is tried in its place. A negative index finds nothing.
            if (index-- == 0) return accepts(c.get()) ? c.get() : nullptr;
        }
        return nullptr;
    }
    // With no type named, the first live component that accepts approves is used.
    for (auto& c : obj->Components())
        if (!c->IsDead() && accepts(c.get())) return c.get();
    return nullptr;
}

bool ReadRefTarget(const Json& j, LoadContext& ctx, std::function<void(Referenceable*)> assign,
                   std::function<Referenceable*(GameObject*, const Json&)> pick) {
    // Null counts as success and never calls assign, so the field keeps what it held.
    if (j.is_null()) return true;
    if (!j.is_object()) return false;
    if (j.contains("handle")) {
        const Json& h = j["handle"];
        if (!h.is_array() || h.size() != 2 || !h[0].is_number_unsigned() || !h[1].is_number_unsigned()) return false;
        // A handle is resolved at once and needs ctx.world to be set. A stale one is still a
        // successful read, with the field left as it was.
        Referenceable* r = ctx.world->Handles().Resolve(Handle{h[0].get<uint32_t>(), h[1].get<uint32_t>()});
        if (r) assign(r);
        return true;
    }
    if (!j.contains("ref") || !j["ref"].is_number_integer()) return false;
    int64_t id = j["ref"].get<int64_t>();
    int64_t from = ctx.objectId;
    // The lookup by id waits in ctx.fixups, so a reference may name an object that does not exist
    // yet at this point. The closure keeps a pointer to ctx, which must stay alive and in place
    // until the fixups have run; the JSON is copied because j is only borrowed.
    LoadContext* c = &ctx;
    Json refJson = j;
    ctx.fixups.push_back([c, id, from, refJson, assign = std::move(assign), pick = std::move(pick)] {
        GameObject* obj = c->objectById(id);
        // A "path" reaches below the object, into a template instanced there.
        if (obj && refJson.contains("path") && refJson["path"].is_string()) {
            Transform* below = obj->transform.Find(refJson["path"].get<std::string>());
            obj = below ? below->gameObject : nullptr;
        }
        Referenceable* target = obj ? pick(obj, refJson) : nullptr;
        if (!target) {
            // By now ctx.objectId may name another object, so the id saved at read time is put in
            // for the warning, then restored. A missing target does not fail the load.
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
    // An owner with a local id is written as "ref", which ReadRefTarget looks up by id. Otherwise
    // the runtime handle is written, which means something only to the handle table that issued
    // it.
    if (auto id = ctx.localId ? ctx.localId(owner) : std::nullopt) {
        Json out{{"ref", *id}};
        if (target != owner) {
            // A target other than the owner is taken to be a component, so callers must pass only
            // the game object itself or one of its components.
            auto* comp = static_cast<const Component*>(target);
            if (comp->Type()) {
                int index = 0;
                for (auto& c : owner->Components()) {
                    if (c.get() == comp) break;
                    // Counts the components of the same type that come before the target, so the
                    // second one gets index 1.
                    if (c->Type() == comp->Type()) ++index;
                }
                out["component"] = comp->Type()->name;
                out["index"] = index;
            }
        }
        return out;
    }
    Handle h = target->GetHandle();
    return Json{{"handle", {h.index, h.generation}}};
}

// ---------------------------------------------------------------------------
// Type registry

const FieldInfo* ComponentType::FindField(std::string_view n) const {
    // The result points into the fields vector, so it holds only as long as that vector is not
    // changed; null means there is no such field.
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
    // The registry keeps ownership; callers get a borrowed pointer, or null for an unknown name.
    return it == byName.end() ? nullptr : it->second.get();
}

const ComponentType* TypeRegistry::Find(std::type_index index) const {
    auto it = byIndex.find(index);
    return it == byIndex.end() ? nullptr : it->second;
}

// Returns copies of the names, so the list stays usable if the registry changes later.
std::vector<std::string> TypeRegistry::Names() const {
    std::vector<std::string> out;
    for (auto& [n, t] : byName) out.push_back(n);
    return out;
}

}  // namespace plat
