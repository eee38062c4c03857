#pragma once
// Callback lists bound in scene data:
//   [{"target": {"ref": 3, "component": "UICaller"}, "method": "PlayPublicGame", "arg": 3}]
// A binding without "arg" and with "dynamic": true receives the value the
// raising widget passes on. A target without "component" names the object
// itself, whose one bindable method is "SetActive".
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Reflection.h"

namespace plat {

struct SceneEventBinding {
    Ref<Component> target;
    Ref<GameObject> objectTarget;
    std::string method;
    EventArg arg;
    bool dynamic = false;
};

class SceneEvent {
public:
    std::vector<SceneEventBinding> bindings;

    void Invoke(const EventArg& value = {}) const;
    bool Empty() const { return bindings.empty(); }
};

template <>
struct FieldCodec<SceneEvent> {
    static bool Read(const Json& j, SceneEvent& e, LoadContext& ctx);
    static Json Write(const SceneEvent& e, SaveContext& ctx);
};

// A widget event: the bound list from scene data plus listeners added in
// code. RemoveAllListeners only drops the ones added in code.
template <class... Args>
class UiEvent {
public:
    SceneEvent bound;

    void AddListener(std::function<void(Args...)> fn) { listeners.push_back(std::move(fn)); }
    void RemoveAllListeners() { listeners.clear(); }
    void Invoke(Args... args) const {
        EventArg value = ToArg(args...);
        bound.Invoke(value);
        auto snapshot = listeners;
        for (auto& fn : snapshot) fn(args...);
    }

private:
    static EventArg ToArg() { return {}; }
    template <class A>
    static EventArg ToArg(const A& a) {
        if constexpr (std::is_same_v<A, bool>) return EventArg{a};
        else if constexpr (std::is_integral_v<A>) return EventArg{static_cast<int>(a)};
        else if constexpr (std::is_floating_point_v<A>) return EventArg{static_cast<float>(a)};
        else return EventArg{std::string(a)};
    }
    std::vector<std::function<void(Args...)>> listeners;
};

template <class... Args>
struct FieldCodec<UiEvent<Args...>> {
    static bool Read(const Json& j, UiEvent<Args...>& e, LoadContext& ctx) {
        return FieldCodec<SceneEvent>::Read(j, e.bound, ctx);
    }
    static JsonFor<UiEvent<Args...>> Write(const UiEvent<Args...>& e, SaveContext& ctx) {
        return FieldCodec<SceneEvent>::Write(e.bound, ctx);
    }
};

}  // namespace plat
