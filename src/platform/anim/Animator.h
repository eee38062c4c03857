#pragma once
// A state machine over named parameters, from a controller file:
// {"parameters": [{"name": "Go", "type": "trigger"}, {"name": "dead", "type": "bool", "default": false}],
//  "defaultState": "Idle",
//  "states": [{"name": "Idle", "length": 1}, {"name": "Open", "length": 0.5}],
//  "transitions": [{"from": "Idle", "to": "Open", "duration": 0.25,
//                   "conditions": [{"param": "Go", "mode": "If"}]}]}
// "from": "Any" marks an any-state transition. Parameters written in any
// phase take effect at the next evaluation, in the animation phase.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Component.h"

namespace plat {

enum class AnimatorParamType { Bool, Int, Float, Trigger };
enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    std::string param;
    ConditionMode mode = ConditionMode::If;
    float value = 0;
};

struct AnimatorTransition {
    std::string from;  // "Any" for any state
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;
    float duration = 0;
    bool canTransitionToSelf = false;
};

struct AnimatorState {
    std::string name;
    float length = 1;
    float speed = 1;
};

struct AnimatorController {
    struct Param {
        std::string name;
        AnimatorParamType type;
        float defaultValue = 0;
    };
    std::vector<Param> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;

    const AnimatorState* FindState(std::string_view name) const;
    static std::shared_ptr<AnimatorController> LoadAsset(Assets& assets, const std::string& path);
};

class Animator : public Component {
public:
    AssetRef<AnimatorController> runtimeController;
    bool applyRootMotion = false;

    void SetBool(std::string_view name, bool v) { Set(name, v ? 1.0f : 0.0f, AnimatorParamType::Bool); }
    void SetInt(std::string_view name, int v) { Set(name, static_cast<float>(v), AnimatorParamType::Int); }
    void SetFloat(std::string_view name, float v) { Set(name, v, AnimatorParamType::Float); }
    void SetTrigger(std::string_view name) { Set(name, 1, AnimatorParamType::Trigger); }
    void ResetTrigger(std::string_view name) { Set(name, 0, AnimatorParamType::Trigger); }
    bool GetBool(std::string_view name) const { return Value(name) != 0; }
    int GetInt(std::string_view name) const { return static_cast<int>(Value(name)); }
    float GetFloat(std::string_view name) const { return Value(name); }
    bool IsTriggerSet(std::string_view name) const { return Value(name) != 0; }

    // The current state of the last evaluation (the source during a transition).
    bool IsInState(std::string_view name, int layer = 0) const { return layer == 0 && current == name; }
    const std::string& CurrentState() const { return current; }
    float NormalizedTime() const;
    void Play(std::string_view state, int layer = 0, float normalizedTime = 0);
    void SetController(const AssetRef<AnimatorController>& controller);

    void OnEnable() override;
    // Runs one evaluation; called by the animation system once a frame.
    void Evaluate(float dt);

    static void Describe(auto& t) {
        t.Field("runtimeController", &Animator::runtimeController);
        t.Field("applyRootMotion", &Animator::applyRootMotion);
        t.Method("SetTrigger", static_cast<void (Animator::*)(std::string_view)>(&Animator::SetTrigger));
    }

private:
    void Set(std::string_view name, float v, AnimatorParamType type);
    float Value(std::string_view name) const;
    void Reset();
    bool ConditionsHold(const AnimatorTransition& t) const;
    void ConsumeTriggers(const AnimatorTransition& t);

    std::map<std::string, float, std::less<>> values;
    std::map<std::string, AnimatorParamType, std::less<>> types;
    std::string current;
    float stateTime = 0;
    std::optional<std::string> pendingPlay;
    float pendingPlayTime = 0;
    const AnimatorTransition* running = nullptr;
    float transitionTime = 0;
    std::vector<std::string> warned;
};

}  // namespace plat
