/*
 * Converts the bindings of a SceneEvent from and to JSON, and calls them. Read fills one binding
 * per entry and leaves its references to callbacks, which store the target once it is resolved. A
 * binding aims either at a game object, for SetActive, or at a component's registered method.
 * Invoke and Write both look at the object target first and at the component after it.
 */
#include "platform/core/SceneEvent.h"

#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"

namespace plat {

bool FieldCodec<SceneEvent>::Read(const Json& j, SceneEvent& e, LoadContext& ctx) {
    e.bindings.clear();
    if (j.is_null()) return true;
    if (!j.is_array()) return false;
    // Sized once, before the loop, because the callbacks below keep the address of their binding.
    // Growing the vector entry by entry would move the earlier ones and leave those addresses
    // dangling.
    e.bindings.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& b = j[i];
        if (!b.is_object() || !b.contains("method") || !b["method"].is_string() || !b.contains("target")) return false;
        SceneEventBinding& binding = e.bindings[i];
        binding.method = b["method"].get<std::string>();
        binding.dynamic = b.value("dynamic", false);
        if (b.contains("arg")) {
            const Json& a = b["arg"];
            // The integer test has to come before is_number, which is true for integers as well: 3
            // becomes an int, 3.0 a float.
            if (a.is_boolean()) binding.arg = a.get<bool>();
            else if (a.is_number_integer()) binding.arg = a.get<int>();
            else if (a.is_number()) binding.arg = a.get<float>();
            else if (a.is_string()) binding.arg = a.get<std::string>();
            else if (a.is_object()) {
                Ref<GameObject> r;
                auto* slot = &binding;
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
        // The callback may run when ctx has moved on to another object, so the id of the event's
        // owner is kept for its error message.
        int64_t from = ctx.objectId;
        const Json& target = b["target"];
        if (target.is_object() && !target.contains("component")) {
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
                    // The method can be checked only here, since the component's type is not known
                    // before the reference is resolved.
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
        std::visit(
            [&](auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::monostate>) {
                } else if constexpr (std::is_same_v<V, Ref<GameObject>>) {
                    // A reference that gives no object is written without "arg", the same as a
                    // binding that has no argument.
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
    // Runs over a copy, because a called method may change the bindings and so invalidate the
    // loop. Bindings added meanwhile wait for the next Invoke, and removed ones still get their
    // turn in this one.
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

}  // namespace plat
