/*
 * Runs state machines that choose, blend and apply animation clips. A controller asset holds the
 * parameters, states and transitions; each Animator keeps its own parameter values, playback times
 * and state behaviours. Once per animation phase Evaluate takes a pending Play or a transition
 * that holds, advances the times, runs the behaviours and clip events, writes the blended pose and
 * finally solves the arms. Callbacks may disable the animator or replace its controller in the
 * middle of this, so Evaluate checks for both before it goes on using the old graph.
 */
#include "platform/anim/Animator.h"

#include "platform/anim/Animation.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/ComponentList.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

namespace plat {

namespace {
class AnimatorSystem : public WorldSystem {
public:
    explicit AnimatorSystem(World& w) : world(w) {
        // Where both write the same value in one frame, the clip player therefore has the last
        // word.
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

// An unknown name gives no value, which makes the controller fail to load rather than guess a
// type.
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

// The pointer leads into the states vector, so it is good only while the controller lives and its
// states are not changed. With duplicate names the first state is found.
const AnimatorState* AnimatorController::FindState(std::string_view name) const {
    for (auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

namespace {
std::shared_ptr<const AnimationClip> ClipAt(Assets& assets, const Json& j) {
    if (!j.is_string()) return nullptr;
    return assets.Load<AnimationClip>(j.get<std::string>());
}

// False rejects the whole controller, so a state that names a clip which fails to load is reported
// at load time and not met during play.
bool ReadState(Assets& assets, const Json& s, AnimatorState& out) {
    if (!s.is_object()) return false;
    out.name = s.value("name", std::string());
    out.length = s.value("length", 1.0f);
    out.speed = s.value("speed", 1.0f);
    if (s.contains("motion")) {
        out.motion = ClipAt(assets, s["motion"]);
        if (!out.motion) return false;
        // The clip's length replaces any "length" in the state, which then counts only for states
        // without a clip.
        out.length = out.motion->length;
    }
    if (s.contains("blend")) {
        out.blendParameter = s.value("blend", std::string());
        for (auto& m : s.value("motions", Json::array())) {
            auto clip = m.is_object() ? ClipAt(assets, m.value("clip", Json())) : nullptr;
            if (!clip) return false;
            out.motions.push_back({clip, m.value("threshold", 0.0f)});
        }
        // AddState walks the thresholds upwards and needs them in order.
        std::stable_sort(out.motions.begin(), out.motions.end(),
                         [](auto& a, auto& b) { return a.threshold < b.threshold; });
        // A blend has a single length, that of the motion with the lowest threshold, whatever the
        // parameter is. Normalized times and exit times are measured against it.
        if (!out.motions.empty()) out.length = out.motions.front().clip->length;
    }
    for (auto& b : s.value("behaviours", Json::array())) {
        if (!b.is_object() || !b.value("type", Json()).is_string()) return false;
        // Only the type name and field values are kept here. Each animator makes its own instances
        // in BehavioursOf, so animators that share a controller do not share behaviour state.
        out.behaviours.push_back(
            {b["type"].get<std::string>(), std::make_shared<const Json>(b.value("fields", Json::object()))});
    }
    return true;
}
}  // namespace

std::shared_ptr<AnimatorController> AnimatorController::LoadAsset(Assets& assets, const std::string& path) {
    const Json* j = assets.LoadJson(path);
    if (!j || !j->is_object()) return nullptr;
    auto c = std::make_shared<AnimatorController>();
    // Returns null for the caller to pass on, so each error is logged and ends the load in one
    // statement.
    auto fail = [&](const std::string& what) {
        assets.GetLog().Error("Animator controller " + path + ": " + what);
        return nullptr;
    };
    for (auto& p : j->value("parameters", Json::array())) {
        auto type = ParamType(p.value("type", std::string()));
        if (!type || !p.contains("name")) return fail("bad parameter");
        float def = 0;
        // Values are stored as floats whatever their type, so true becomes 1 and false 0.
        if (p.contains("default")) def = p["default"].is_boolean() ? (p["default"].get<bool>() ? 1.f : 0.f) : p.value("default", 0.0f);
        c->parameters.push_back({p["name"].get<std::string>(), *type, def});
    }
    for (auto& s : j->value("states", Json::array())) {
        AnimatorState state;
        if (!ReadState(assets, s, state)) return fail("bad state " + s.value("name", std::string()));
        c->states.push_back(std::move(state));
    }
    // The first state in the file is the entry state unless one is named.
    c->defaultState = j->value("defaultState", c->states.empty() ? std::string() : c->states.front().name);
    for (auto& t : j->value("transitions", Json::array())) {
        AnimatorTransition tr;
        tr.from = t.value("from", std::string("Any"));
        tr.to = t.value("to", std::string());
        // Transitions can only be checked once all states are read. Evaluate relies on this check:
        // it dereferences the destination of a transition without testing it.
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

// Forgets values, times, behaviours and any pending Play, then stands at the entry state without
// entering it; the next Evaluate does that.
void Animator::Reset() {
    // Lets RunBehaviours notice a reset made by one of its callbacks even when the controller
    // stays the same.
    ++generation;
    values.clear();
    types.clear();
    behaviours.clear();
    running = nullptr;
    stateTime = 0;
    nextTime = 0;
    entered = false;
    pendingPlay.reset();
    current.clear();
    if (!runtimeController) return;
    FillParameters();
    current = runtimeController->defaultState;
}

void Animator::FillParameters() {
    for (auto& p : runtimeController->parameters) {
        // A trigger starts lowered whatever default the file gives.
        values[p.name] = p.type == AnimatorParamType::Trigger ? 0 : p.defaultValue;
        types[p.name] = p.type;
    }
}

void Animator::Set(std::string_view name, float v) {
    // Set before the animator was first enabled (by a component created
    // beside it): the controller's parameters take the value until the
    // enable starts the animator over.
    if (values.empty() && runtimeController) FillParameters();
    auto it = values.find(name);
    if (it == values.end()) {
        // A caller that sets a missing parameter every frame is warned about once, not every
        // frame.
        if (std::find(warned.begin(), warned.end(), name) == warned.end()) {
            warned.emplace_back(name);
            if (world) GetLog().Warn("Parameter '" + std::string(name) + "' does not exist.");
        }
        return;
    }
    it->second = v;
}

// An unknown parameter reads as 0, so If fails on it and IfNot holds.
float Animator::Value(std::string_view name) const {
    auto it = values.find(name);
    return it == values.end() ? 0 : it->second;
}

float Animator::Length(const AnimatorState& s) const { return s.length; }

// Not wrapped: 2.5 s into a 1 s state gives 2.5, even for a loop. An exit time of 1 therefore
// stays reached on every later pass.
float Animator::NormalizedTime() const {
    const AnimatorState* s = runtimeController ? runtimeController->FindState(current) : nullptr;
    return s && Length(*s) > 0 ? stateTime / Length(*s) : 0;
}

// Only notes the request; the next Evaluate carries it out, and a later call before then replaces
// it. The time is in state lengths, so 0.5 in a 2 s state starts at 1 s.
void Animator::Play(std::string_view state, int, float normalizedTime) {
    pendingPlay = std::string(state);
    pendingPlayTime = normalizedTime;
}

// All conditions must hold, and a transition without conditions does at once.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (auto& c : t.conditions) {
        float v = Value(c.param);
        bool ok = false;
        switch (c.mode) {
            case ConditionMode::If: ok = v != 0; break;
            case ConditionMode::IfNot: ok = v == 0; break;
            case ConditionMode::Greater: ok = v > c.value; break;
            case ConditionMode::Less: ok = v < c.value; break;
            // An exact float comparison. Whole numbers up to 16777216 are held exactly, so int
            // parameters compare reliably in that range.
            case ConditionMode::Equals: ok = v == c.value; break;
            case ConditionMode::NotEqual: ok = v != c.value; break;
        }
        if (!ok) return false;
    }
    return true;
}

// Runs only for the transition that is taken, so a trigger that no transition has used yet stays
// raised for later frames.
void Animator::ConsumeTriggers(const AnimatorTransition& t) {
    for (auto& c : t.conditions) {
        auto it = types.find(c.param);
        if (it != types.end() && it->second == AnimatorParamType::Trigger) values[c.param] = 0;
    }
}

// Transitions from "Any" come before those of the current state, and within each group the order
// in the file decides.
const AnimatorTransition* Animator::FirstTransitionThatHolds() const {
    auto holds = [&](const AnimatorTransition& t) {
        // Without this, a bool that stays true would restart the state it leads to again and
        // again.
        if (t.from == "Any" && t.to == current && !t.canTransitionToSelf) return false;
        if (!ConditionsHold(t)) return false;
        return !t.hasExitTime || NormalizedTime() >= t.exitTime;
    };
    for (auto& t : runtimeController->transitions)
        if (t.from == "Any" && holds(t)) return &t;
    for (auto& t : runtimeController->transitions)
        if (t.from == current && holds(t)) return &t;
    return nullptr;
}

AnimatorStateInfo Animator::Info(const AnimatorState& s, float time) const {
    const float length = Length(s);
    return {s.name, length > 0 ? time / length : 0, length};
}

// Makes a state's behaviours the first time they are needed and keeps them until Reset, so they
// can carry their own state from one visit to the next.
Animator::Behaviours& Animator::BehavioursOf(const AnimatorState& s) {
    auto it = behaviours.find(s.name);
    if (it != behaviours.end()) return it->second;
    Behaviours& made = behaviours[s.name];
    if (!world) return made;
    World& w = gameObject->GetWorld();
    for (const AnimatorBehaviourData& data : s.behaviours) {
        const ComponentType* type = w.Types().Find(data.type);
        std::unique_ptr<Component> c = type ? type->create() : nullptr;
        // The registry can hold other component types under the name, so the cast decides whether
        // the instance is used; a wrong one is still owned by c and is destroyed.
        auto* b = dynamic_cast<StateMachineBehaviour*>(c.get());
        if (!b) {
            GetLog().Error("Animator state " + s.name + ": '" + data.type + "' is no state behaviour");
            continue;
        }
        LoadContext ctx;
        ctx.world = &w;
        ctx.assets = &w.GetAssets();
        // Field names that the type does not have are ignored.
        for (auto& [name, value] : data.fields->items())
            if (const FieldInfo* f = type->FindField(name)) f->read(b, value, ctx);
        // Ownership passes from c to the list in the next line; from here on the list deletes the
        // behaviour.
        c.release();
        made.emplace_back(b);
    }
    return made;
}

void Animator::RunBehaviours(const AnimatorState& s, float time, Callback which) {
    if (s.behaviours.empty()) return;
    const AnimatorStateInfo info = Info(s, time);
    // A callback may disable the animator or swap its graph: stop there.
    const auto* graph = runtimeController.Get();
    // Reset clears the behaviour lists, including the one this loop walks, so the loop must not
    // take another step after it.
    const uint32_t before = generation;
    for (auto& b : BehavioursOf(s)) {
        switch (which) {
            case Callback::Enter: b->OnStateEnter(*this, info, 0); break;
            case Callback::Update: b->OnStateUpdate(*this, info, 0); break;
            case Callback::Exit: b->OnStateExit(*this, info, 0); break;
        }
        if (runtimeController.Get() != graph || generation != before) return;
    }
}

namespace {
// The clip of a state that its events come from: its motion, or the blend
// motion nearest the blend parameter.
const AnimationClip* EventClip(const AnimatorState& s, float blendValue) {
    if (s.motion) return s.motion.get();
    const AnimationClip* best = nullptr;
    float bestDistance = 0;
    for (auto& m : s.motions) {
        float d = std::abs(m.threshold - blendValue);
        // On a tie the earlier motion stays, which is the one with the lower threshold.
        if (!best || d < bestDistance) best = m.clip.get(), bestDistance = d;
    }
    return best;
}
}  // namespace

// The caller passes the times before and after its step. Because the end is excluded, an event
// exactly at it fires in the next step, whose start it is, and not twice. A zero or backward step
// fires nothing.
void Animator::FireEvents(const AnimatorState& s, float from, float to) {
    const AnimationClip* clip = EventClip(s, s.blendParameter.empty() ? 0 : Value(s.blendParameter));
    if (!clip || clip->events.empty() || to <= from) return;
    const float length = clip->length;
    const bool loops = clip->wrap == WrapMode::Loop && length > 0;
    // Each event once per pass of the clip whose time lies in [from, to).
    const int firstLoop = loops ? static_cast<int>(std::floor(from / length)) : 0;
    const int lastLoop = loops ? static_cast<int>(std::floor(to / length)) : 0;
    // Looks at each pass the step touches: a 1 s loop going from 0.9 to 1.1 covers passes 0 and 1,
    // so an event at 0 fires at 1.0. The limit of 64 passes bounds the work after a huge step.
    for (int loop = firstLoop; loop <= lastLoop && loop - firstLoop < 64; ++loop) {
        for (const AnimationEvent& e : clip->events) {
            const float at = loop * length + e.time;
            if (at >= from && at < to) Dispatch(*clip, e);
            // A receiver may have disabled this animator; the remaining events are then dropped.
            if (!gameObject || !Enabled()) return;
        }
    }
}

// Calls the function on each live, enabled component of this object that has it; objects below are
// not searched.
void Animator::Dispatch(const AnimationClip& clip, const AnimationEvent& e) {
    bool received = false;
    for (auto& c : gameObject->Components()) {
        if (c->IsDead() || !c->Enabled() || !c->Type()) continue;
        if (const MethodInfo* m = c->Type()->FindMethod(e.function)) {
            received = true;
            m->invoke(*c, e.argument);
        }
    }
    if (received) return;
    std::string key = clip.name + "/" + e.function;
    // The insert succeeds only the first time, so each pair of clip and function is reported once.
    if (missingReceivers.insert(key).second)
        GetLog().Error("AnimationEvent '" + e.function + "' on animation '" + clip.name + "' has no receiver!");
}

void Animator::EnterState(const AnimatorState& s) {
    // Set before the callbacks run, so that they already see the new state as the current one.
    current = s.name;
    entered = true;
    RunBehaviours(s, stateTime, Callback::Enter);
}

// One step of the state machine. The order matters: requests and transitions first, then time,
// callbacks and events, then the pose, so that a parameter changed by a callback can already
// affect this frame's blend.
void Animator::Evaluate(float dt) {
    if (!runtimeController || !gameObject) return;
    const AnimatorController& ctl = *runtimeController;
    if (pendingPlay) {
        const AnimatorState* to = ctl.FindState(*pendingPlay);
        pendingPlay.reset();
        if (to) {
            // A state that was never entered gets no exit call, so enter and exit stay paired.
            if (const AnimatorState* from = ctl.FindState(current); from && entered)
                RunBehaviours(*from, stateTime, Callback::Exit);
            // Play cuts a running transition short and jumps without a blend.
            running = nullptr;
            stateTime = pendingPlayTime * Length(*to);
            EnterState(*to);
        }
    }
    const AnimatorState* cur = ctl.FindState(current);
    if (!cur) return;
    if (!entered) EnterState(*cur);
    // While a transition runs no other is considered; only Play can interrupt it. The exit time is
    // tested against the time before this step is added.
    if (!running) {
        if (const AnimatorTransition* t = FirstTransitionThatHolds()) {
            ConsumeTriggers(*t);
            // Points into the controller's transitions, so it must not be used after the
            // controller is replaced.
            running = t;
            transitionTime = 0;
            nextTime = 0;
            // The destination is entered when the blend starts, while the source stays current and
            // is left only when the blend ends. Both get updates in between.
            RunBehaviours(*ctl.FindState(t->to), 0, Callback::Enter);
            if (!Enabled() || runtimeController.Get() != &ctl) return;
        }
    }
    const AnimatorState* next = running ? ctl.FindState(running->to) : nullptr;
    // Kept so that FireEvents can look at exactly the span this step covers.
    const float curFrom = stateTime, nextFrom = nextTime;
    stateTime += dt * cur->speed;
    if (next) {
        nextTime += dt * next->speed;
        transitionTime += dt;
    }
    // With a duration of 0.25 and steps of 0.1 the times are 0.1, 0.2 and 0.3, so the third step
    // completes it. A duration of 0 completes in the step that starts it.
    if (next && transitionTime >= running->duration) {
        // The destination takes over; the source is left.
        RunBehaviours(*cur, stateTime, Callback::Exit);
        if (!Enabled() || runtimeController.Get() != &ctl) return;
        running = nullptr;
        current = next->name;
        // The destination has been playing during the blend; carrying its time over keeps its
        // motion from starting again.
        stateTime = nextTime;
        RunBehaviours(*next, stateTime, Callback::Update);
        if (!Enabled() || runtimeController.Get() != &ctl) return;
        FireEvents(*next, nextFrom, stateTime);
        cur = next;
        next = nullptr;
    } else {
        RunBehaviours(*cur, stateTime, Callback::Update);
        if (!Enabled() || runtimeController.Get() != &ctl) return;
        if (next) RunBehaviours(*next, nextTime, Callback::Update);
        if (!Enabled() || runtimeController.Get() != &ctl) return;
        FireEvents(*cur, curFrom, stateTime);
        if (next && Enabled()) FireEvents(*next, nextFrom, nextTime);
    }
    // An event receiver can disable the animator, in which case no pose is written.
    if (!Enabled() || !gameObject) return;
    SamplePose();
    // After the pose, because the solver bends the arms from where the clips have just put them.
    RunIK();
}

namespace {
// The pose that the clips of the evaluation write: per bound value, the
// weighted sum and the weight it got.
struct PoseBlend {
    struct Entry {
        const AnimationCurveBinding* binding;
        float sum = 0, weight = 0;
    };
    std::map<std::string, Entry> entries;

    // Adds one clip's values at the given weight. Times past the end wrap for a loop and hold the
    // last frame for the other modes.
    void Add(const AnimationClip& clip, float time, float weight) {
        if (weight <= 0) return;
        float t = time;
        if (clip.length > 0) t = clip.wrap == WrapMode::Loop ? std::fmod(time, clip.length) : std::min(time, clip.length);
        for (auto& b : clip.curves) {
            // The key joins curves of different clips that drive the same value; the first binding
            // is kept and serves for writing.
            Entry& e = entries.try_emplace(b.path + "|" + b.component + "|" + b.field, Entry{&b}).first->second;
            e.sum += b.curve.Evaluate(t) * weight;
            // Counted per value, so a value that only one of the clips drives is divided by that
            // clip's weight alone and comes out in full, not faded towards 0.
            e.weight += weight;
        }
    }

    void AddState(const AnimatorState& s, float time, float weight, float blendValue) {
        if (s.motion) return Add(*s.motion, time, weight);
        if (s.motions.empty()) return;
        // A 1-D blend: the two motions around the value, linearly.
        size_t hi = 0;
        while (hi < s.motions.size() && s.motions[hi].threshold < blendValue) ++hi;
        // Below the lowest or above the highest threshold the outer motion plays alone.
        if (hi == 0) return Add(*s.motions.front().clip, time, weight);
        if (hi == s.motions.size()) return Add(*s.motions.back().clip, time, weight);
        const auto& a = s.motions[hi - 1];
        const auto& b = s.motions[hi];
        const float span = b.threshold - a.threshold;
        // With thresholds 0, 2 and 6 and a value of 3, hi is 2 and k is (3 - 2) / 4 = 0.25, so the
        // motion at 2 gets 0.75 of the weight and the one at 6 gets 0.25.
        const float k = span > 0 ? (blendValue - a.threshold) / span : 1;
        Add(*a.clip, time, weight * (1 - k));
        Add(*b.clip, time, weight * k);
    }
};
}  // namespace

void Animator::SamplePose() {
    const AnimatorController& ctl = *runtimeController;
    const AnimatorState* cur = ctl.FindState(current);
    const AnimatorState* next = running ? ctl.FindState(running->to) : nullptr;
    const bool curMoves = cur && (cur->motion || !cur->motions.empty());
    const bool nextMoves = next && (next->motion || !next->motions.empty());
    // States without clips write nothing, so the object keeps the pose it has.
    if (!curMoves && !nextMoves) return;
    // The destination's share: 0.1 s into a 0.4 s transition it is 0.25, which leaves 0.75 for the
    // source. Without a transition the current state has all of it.
    const float w = next ? (running->duration > 0 ? std::min(1.0f, transitionTime / running->duration) : 1) : 0;
    PoseBlend pose;
    if (curMoves) pose.AddState(*cur, stateTime, 1 - w, cur->blendParameter.empty() ? 0 : Value(cur->blendParameter));
    if (nextMoves) pose.AddState(*next, nextTime, w, next->blendParameter.empty() ? 0 : Value(next->blendParameter));
    for (auto& [key, e] : pose.entries)
        if (e.weight > 0) ApplyAnimatedValue(*gameObject, *e.binding, e.sum / e.weight);
}

// The receivers run first because they are the ones that can set the goals solved below. Without
// an enabled receiver the arms are left as the clips posed them, even if goals are still set.
void Animator::RunIK() {
    bool any = false;
    for (auto& c : gameObject->Components()) {
        if (c->IsDead() || !c->Enabled()) continue;
        if (auto* receiver = dynamic_cast<AnimatorIKReceiver*>(c.get())) {
            receiver->OnAnimatorIK(*this, 0);
            any = true;
        }
    }
    if (!any) return;
    SolveArm(leftArm, GetIKGoal(AvatarIKGoal::LeftHand));
    SolveArm(rightArm, GetIKGoal(AvatarIKGoal::RightHand));
}

// Two bones, analytically: the elbow stays in the plane of shoulder, target
// and the current elbow, the upper arm and forearm keep their lengths.
void Animator::SolveArm(const std::vector<std::string>& arm, const IKGoal& goal) {
    // The list names upper arm, forearm and hand in that order; any other count means no arm is
    // set up.
    if (arm.size() != 3 || (goal.positionWeight <= 0 && goal.rotationWeight <= 0)) return;
    Transform* upper = GetTransform().Find(arm[0]);
    Transform* fore = GetTransform().Find(arm[1]);
    Transform* hand = GetTransform().Find(arm[2]);
    if (!upper || !fore || !hand) return;
    if (goal.positionWeight > 0) {
        const Vector3 a = upper->Position(), b = fore->Position(), c = hand->Position();
        // A partial weight moves the target only part of the way from the posed hand to the goal.
        const Vector3 target = Lerp(c, goal.position, goal.positionWeight);
        const float lenA = Distance(a, b), lenB = Distance(b, c);
        const Vector3 toTarget = target - a;
        // Keeps the distance just short of the full arm, so that a triangle exists. Lengths 0.3
        // and 0.25 with a target at 0.8 give 0.5499. The lower bound keeps the division below away
        // from zero.
        const float reach = std::clamp(toTarget.Magnitude(), 1e-4f, std::max(1e-4f, lenA + lenB - 1e-4f));
        const Vector3 dir = toTarget.Normalized();
        // The part of the upper arm at right angles to the target direction: the side on which the
        // elbow already bends.
        Vector3 pole = (b - a) - dir * Dot(b - a, dir);
        // A straight arm shows no bending side, so one is made from the right axis.
        if (pole.SqrMagnitude() < 1e-8f) pole = Cross(dir, Vector3::Right());
        pole = pole.Normalized();
        // The law of cosines gives the angle at the shoulder. With both lengths 3 and a reach of 3
        // it is 0.5, so the elbow lies 1.5 along the direction and about 2.6 to the side. The
        // clamp keeps the square root below real when the target is too near for the lengths.
        const float cosA = std::clamp((lenA * lenA + reach * reach - lenB * lenB) / (2 * lenA * reach), -1.0f, 1.0f);
        const Vector3 elbow = a + dir * (lenA * cosA) + pole * (lenA * std::sqrt(1 - cosA * cosA));
        upper->SetRotation(Quaternion::FromToRotation(b - a, elbow - a) * upper->Rotation());
        // Read again because turning the upper arm has moved the joints below it; the old
        // positions would aim the forearm wrongly.
        const Vector3 handNow = hand->Position(), elbowNow = fore->Position();
        fore->SetRotation(Quaternion::FromToRotation(handNow - elbowNow, a + dir * reach - elbowNow) * fore->Rotation());
    }
    // Last, since turning the upper arm and forearm turns the hand with them.
    if (goal.rotationWeight > 0) hand->SetRotation(Slerp(hand->Rotation(), goal.rotation, goal.rotationWeight));
}

}  // namespace plat
