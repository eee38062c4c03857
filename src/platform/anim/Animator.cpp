#include "platform/anim/Animator.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/core/ComponentList.h"
#include "platform/core/World.h"

namespace plat {

namespace {
class AnimatorSystem : public WorldSystem {
public:
    explicit AnimatorSystem(World& w) : world(w) {
        order = -1;  // state machines before clip players
        world.AddSystem(this);
    }
    ~AnimatorSystem() override { world.RemoveSystem(this); }
    void OnAnimationPhase() override {
        float dt = world.GetTime().DeltaTime();
        animators.ForEachActive([dt](Animator& a) { a.Evaluate(dt); });
    }
    void Add(Animator* a) { animators.Add(a); }
    World& world;
    ComponentList<Animator> animators;
};

std::optional<AnimatorParamType> ParamType(const std::string& s) {
    if (s == "bool") return AnimatorParamType::Bool;
    if (s == "int") return AnimatorParamType::Int;
    if (s == "float") return AnimatorParamType::Float;
    if (s == "trigger") return AnimatorParamType::Trigger;
    return std::nullopt;
}

std::optional<ConditionMode> Mode(const std::string& s) {
    static const std::pair<const char*, ConditionMode> modes[] = {
        {"If", ConditionMode::If},           {"IfNot", ConditionMode::IfNot},   {"Greater", ConditionMode::Greater},
        {"Less", ConditionMode::Less},       {"Equals", ConditionMode::Equals}, {"NotEqual", ConditionMode::NotEqual}};
    for (auto& [n, m] : modes)
        if (s == n) return m;
    return std::nullopt;
}
}  // namespace

const AnimatorState* AnimatorController::FindState(std::string_view name) const {
    for (auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

std::shared_ptr<AnimatorController> AnimatorController::LoadAsset(Assets& assets, const std::string& path) {
    const Json* j = assets.LoadJson(path);
    if (!j || !j->is_object()) return nullptr;
    auto c = std::make_shared<AnimatorController>();
    auto fail = [&](const std::string& what) {
        assets.GetLog().Error("Animator controller " + path + ": " + what);
        return nullptr;
    };
    for (auto& p : j->value("parameters", Json::array())) {
        auto type = ParamType(p.value("type", std::string()));
        if (!type || !p.contains("name")) return fail("bad parameter");
        float def = 0;
        if (p.contains("default")) def = p["default"].is_boolean() ? (p["default"].get<bool>() ? 1.f : 0.f) : p.value("default", 0.0f);
        c->parameters.push_back({p["name"].get<std::string>(), *type, def});
    }
    for (auto& s : j->value("states", Json::array()))
        c->states.push_back({s.value("name", std::string()), s.value("length", 1.0f), s.value("speed", 1.0f)});
    c->defaultState = j->value("defaultState", c->states.empty() ? std::string() : c->states.front().name);
    for (auto& t : j->value("transitions", Json::array())) {
        AnimatorTransition tr;
        tr.from = t.value("from", std::string("Any"));
        tr.to = t.value("to", std::string());
        if (!c->FindState(tr.to) || (tr.from != "Any" && !c->FindState(tr.from))) return fail("transition to an unknown state");
        tr.hasExitTime = t.value("hasExitTime", false);
        tr.exitTime = t.value("exitTime", 1.0f);
        tr.duration = t.value("duration", 0.0f);
        tr.canTransitionToSelf = t.value("canTransitionToSelf", false);
        for (auto& cj : t.value("conditions", Json::array())) {
            auto mode = Mode(cj.value("mode", std::string("If")));
            if (!mode) return fail("bad condition mode");
            tr.conditions.push_back({cj.value("param", std::string()), *mode, cj.value("value", 0.0f)});
        }
        c->transitions.push_back(std::move(tr));
    }
    return c;
}

void Animator::OnEnable() {
    // Re-enabling starts over from the entry state with default parameters.
    Reset();
    State<AnimatorSystem>().Add(this);
}

void Animator::SetController(const AssetRef<AnimatorController>& controller) {
    runtimeController = controller;
    Reset();
}

void Animator::Reset() {
    values.clear();
    types.clear();
    running = nullptr;
    stateTime = 0;
    pendingPlay.reset();
    current.clear();
    if (!runtimeController) return;
    for (auto& p : runtimeController->parameters) {
        values[p.name] = p.type == AnimatorParamType::Trigger ? 0 : p.defaultValue;
        types[p.name] = p.type;
    }
    current = runtimeController->defaultState;
}

void Animator::Set(std::string_view name, float v, AnimatorParamType type) {
    auto it = values.find(name);
    if (it == values.end()) {
        if (std::find(warned.begin(), warned.end(), name) == warned.end()) {
            warned.emplace_back(name);
            if (world) GetLog().Warn("Parameter '" + std::string(name) + "' does not exist.");
        }
        return;
    }
    (void)type;
    it->second = v;
}

float Animator::Value(std::string_view name) const {
    auto it = values.find(name);
    return it == values.end() ? 0 : it->second;
}

float Animator::NormalizedTime() const {
    const AnimatorState* s = runtimeController ? runtimeController->FindState(current) : nullptr;
    return s && s->length > 0 ? stateTime / s->length : 0;
}

void Animator::Play(std::string_view state, int, float normalizedTime) {
    pendingPlay = std::string(state);
    pendingPlayTime = normalizedTime;
}

bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (auto& c : t.conditions) {
        float v = Value(c.param);
        bool ok = false;
        switch (c.mode) {
            case ConditionMode::If: ok = v != 0; break;
            case ConditionMode::IfNot: ok = v == 0; break;
            case ConditionMode::Greater: ok = v > c.value; break;
            case ConditionMode::Less: ok = v < c.value; break;
            case ConditionMode::Equals: ok = v == c.value; break;
            case ConditionMode::NotEqual: ok = v != c.value; break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::ConsumeTriggers(const AnimatorTransition& t) {
    for (auto& c : t.conditions) {
        auto it = types.find(c.param);
        if (it != types.end() && it->second == AnimatorParamType::Trigger) values[c.param] = 0;
    }
}

void Animator::Evaluate(float dt) {
    if (!runtimeController) return;
    const AnimatorController& ctl = *runtimeController;
    if (pendingPlay) {
        if (const AnimatorState* s = ctl.FindState(*pendingPlay)) {
            current = s->name;
            stateTime = pendingPlayTime * s->length;
            running = nullptr;
        }
        pendingPlay.reset();
    }
    if (!running) {
        auto tryStart = [&](const AnimatorTransition& t) {
            if (t.to == current && !t.canTransitionToSelf && t.from == "Any") return false;
            if (!ConditionsHold(t)) return false;
            if (t.hasExitTime && NormalizedTime() < t.exitTime) return false;
            ConsumeTriggers(t);
            running = &t;
            transitionTime = 0;
            return true;
        };
        bool started = false;
        for (auto& t : ctl.transitions)
            if (!started && t.from == "Any") started = tryStart(t);
        for (auto& t : ctl.transitions)
            if (!started && t.from == current) started = tryStart(t);
    }
    const AnimatorState* s = ctl.FindState(current);
    stateTime += dt * (s ? s->speed : 1);
    if (running) {
        transitionTime += dt;
        if (transitionTime >= running->duration) {
            current = running->to;
            const AnimatorState* to = ctl.FindState(current);
            stateTime = std::max(0.0f, transitionTime - running->duration) * (to ? to->speed : 1);
            running = nullptr;
        }
    }
}

}  // namespace plat
