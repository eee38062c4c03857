#pragma once
// A state machine over named parameters, from a controller file:
// {"parameters": [{"name": "Go", "type": "trigger"}, {"name": "dead", "type": "bool", "default": false}],
//  "defaultState": "Idle",
//  "states": [{"name": "Idle", "length": 1},
//             {"name": "Walk", "motion": "Animations/Avatar/Walk.anim.json", "speed": 1,
//              "behaviours": [{"type": "ResetEmote"}]},
//             {"name": "Move", "blend": "Speed", "motions": [{"clip": "...", "threshold": 0}, ...]}],
//  "transitions": [{"from": "Idle", "to": "Open", "duration": 0.25,
//                   "conditions": [{"param": "Go", "mode": "If"}]}]}
// "from": "Any" marks an any-state transition. Parameters written in any
// phase take effect at the next evaluation, in the animation phase.
//
// One evaluation: a pending Play() jumps; with no transition running, the
// first transition (any-state ones first, then the current state's) whose
// conditions hold and whose exit time has passed starts, consuming its
// triggers and entering the destination; time advances; a transition that
// has run its duration leaves the source; state updates run; clip events
// crossed fire; the pose is sampled and blended onto the bones; the IK pass.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/StateMachineBehaviour.h"
#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"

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

struct AnimatorBehaviourData {
    std::string type;
    std::shared_ptr<const Json> fields;  // an object
};

struct AnimatorState {
    struct BlendMotion {
        std::shared_ptr<const AnimationClip> clip;
        float threshold = 0;
    };
    std::string name;
    float length = 1;  // the clip's length when it has one
    float speed = 1;
    std::shared_ptr<const AnimationClip> motion;
    std::string blendParameter;  // a 1-D blend of `motions` by this float
    std::vector<BlendMotion> motions;
    std::vector<AnimatorBehaviourData> behaviours;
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

enum class AvatarIKGoal { LeftHand, RightHand };

class Animator : public Component {
public:
    AssetRef<AnimatorController> runtimeController;
    bool applyRootMotion = false;
    // Bones of the two-bone hand solve, as paths below the animator's object
    // (upper arm, forearm, hand); empty when the rig has no IK.
    std::vector<std::string> leftArm, rightArm;

    void SetBool(std::string_view name, bool v) { Set(name, v ? 1.0f : 0.0f); }
    void SetInt(std::string_view name, int v) { Set(name, static_cast<float>(v)); }
    void SetFloat(std::string_view name, float v) { Set(name, v); }
    // A trigger stays set until a transition that tests it fires, or it is
    // reset; setting it again before that changes nothing.
    void SetTrigger(std::string_view name) { Set(name, 1); }
    void ResetTrigger(std::string_view name) { Set(name, 0); }
    bool GetBool(std::string_view name) const { return Value(name) != 0; }
    int GetInt(std::string_view name) const { return static_cast<int>(Value(name)); }
    float GetFloat(std::string_view name) const { return Value(name); }
    bool IsTriggerSet(std::string_view name) const { return Value(name) != 0; }
    bool HasParameter(std::string_view name) const { return values.contains(name); }

    // The current state of the last evaluation (the source during a transition).
    bool IsInState(std::string_view name, int layer = 0) const { return layer == 0 && current == name; }
    bool IsInState(int layer, std::string_view name) const { return IsInState(name, layer); }
    const std::string& CurrentState() const { return current; }
    float NormalizedTime() const;
    // The destination of the running transition, or empty.
    std::string_view NextState() const { return running ? std::string_view(running->to) : std::string_view(); }
    void Play(std::string_view state, int layer = 0, float normalizedTime = 0);
    void SetController(const AssetRef<AnimatorController>& controller);

    // Inside OnAnimatorIK: where the hands should reach, and how much.
    void SetIKPosition(AvatarIKGoal goal, Vector3 position) { Goal(goal).position = position; }
    void SetIKRotation(AvatarIKGoal goal, Quaternion rotation) { Goal(goal).rotation = rotation; }
    void SetIKPositionWeight(AvatarIKGoal goal, float w) { Goal(goal).positionWeight = w; }
    void SetIKRotationWeight(AvatarIKGoal goal, float w) { Goal(goal).rotationWeight = w; }
    struct IKGoal {
        Vector3 position;
        Quaternion rotation = Quaternion::Identity();
        float positionWeight = 0, rotationWeight = 0;
    };
    const IKGoal& GetIKGoal(AvatarIKGoal goal) const { return goals[static_cast<int>(goal)]; }

    void OnEnable() override;
    // Runs one evaluation; called by the animation system once a frame.
    void Evaluate(float dt);

    static void Describe(auto& t) {
        t.Field("runtimeController", &Animator::runtimeController);
        t.Field("applyRootMotion", &Animator::applyRootMotion);
        t.Field("leftArm", &Animator::leftArm);
        t.Field("rightArm", &Animator::rightArm);
        t.Method("SetTrigger", static_cast<void (Animator::*)(std::string_view)>(&Animator::SetTrigger));
    }

private:
    using Behaviours = std::vector<std::unique_ptr<StateMachineBehaviour>>;

    void Set(std::string_view name, float v);
    float Value(std::string_view name) const;
    void Reset();
    void FillParameters();
    bool ConditionsHold(const AnimatorTransition& t) const;
    void ConsumeTriggers(const AnimatorTransition& t);
    const AnimatorTransition* FirstTransitionThatHolds() const;
    void EnterState(const AnimatorState& s);
    float Length(const AnimatorState& s) const;
    AnimatorStateInfo Info(const AnimatorState& s, float time) const;
    enum class Callback { Enter, Update, Exit };
    void RunBehaviours(const AnimatorState& s, float time, Callback which);
    Behaviours& BehavioursOf(const AnimatorState& s);
    void FireEvents(const AnimatorState& s, float from, float to);
    void Dispatch(const AnimationClip& clip, const AnimationEvent& e);
    void SamplePose();
    void RunIK();
    void SolveArm(const std::vector<std::string>& arm, const IKGoal& goal);
    IKGoal& Goal(AvatarIKGoal g) { return goals[static_cast<int>(g)]; }

    std::map<std::string, float, std::less<>> values;
    std::map<std::string, AnimatorParamType, std::less<>> types;
    std::map<std::string, Behaviours, std::less<>> behaviours;  // made on first entry of each state
    std::string current;
    float stateTime = 0;
    bool entered = false;  // the entry state's enter callbacks ran
    std::optional<std::string> pendingPlay;
    float pendingPlayTime = 0;
    const AnimatorTransition* running = nullptr;
    float transitionTime = 0;
    float nextTime = 0;  // the destination's time during a transition
    uint32_t generation = 0;  // rises with every reset, so callbacks notice one
    IKGoal goals[2];
    std::vector<std::string> warned;
    std::set<std::string, std::less<>> missingReceivers;  // "clip/function", logged once
};

}  // namespace plat
