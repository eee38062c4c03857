// The animator as the game relies on it: triggers that latch once, state
// callbacks in order around a transition, the source state kept until a
// transition ends, clip events once per loop, blended poses on the bones,
// the IK pass, and a fresh start on re-enable.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

namespace {

using plat::Json;

// What the test behaviours and receivers saw, in order.
struct CallLog {
    // Kept as state of the world, so the behaviours reach it through their animator and the tests
    // through Calls(), and both see the same list.
    std::vector<std::string> lines;
};

// Writes one line per callback, such as "enter Idle". Updates are written only when the tag is
// "updates", which the graph sets on Idle alone, so Walk and Hit leave just their enter and exit
// lines.
class Recorder : public plat::StateMachineBehaviour {
public:
    std::string tag;
    void OnStateEnter(plat::Animator& a, const plat::AnimatorStateInfo& s, int) override { Write(a, "enter", s); }
    void OnStateUpdate(plat::Animator& a, const plat::AnimatorStateInfo& s, int) override {
        if (tag == "updates") Write(a, "update", s);
    }
    void OnStateExit(plat::Animator& a, const plat::AnimatorStateInfo& s, int) override { Write(a, "exit", s); }
    // Makes tag known by name, so that the "fields" block of a behaviour in the controller's JSON
    // can set it.
    static void Describe(auto& t) { t.Field("tag", &Recorder::tag); }

private:
    void Write(plat::Animator& a, const char* what, const plat::AnimatorStateInfo& s) {
        a.State<CallLog>().lines.push_back(std::string(what) + " " + std::string(s.name));
    }
};

// Sits on the same object as the animator, where it receives clip events by method name and the IK
// pass through the receiver interface.
class StepCounter : public plat::Component, public plat::AnimatorIKReceiver {
public:
    int steps = 0;
    std::vector<std::string> items;
    int ikCalls = 0;
    void Footstep() { ++steps; }
    void ShowItem(std::string item) { items.push_back(item); }
    // Asks again on each pass for the right hand to go fully (weight 1) to target, so a test only
    // has to set target before stepping.
    void OnAnimatorIK(plat::Animator& a, int) override {
        ++ikCalls;
        a.SetIKPositionWeight(plat::AvatarIKGoal::RightHand, 1);
        a.SetIKPosition(plat::AvatarIKGoal::RightHand, target);
    }
    plat::Vector3 target;
    // The names given here are what a clip event's "function" is matched with; ShowItem gets the
    // event's "string" as its argument.
    static void Describe(auto& t) {
        t.Method("Footstep", &StepCounter::Footstep);
        t.Method("ShowItem", &StepCounter::ShowItem);
    }
};

// Idle -(Go)-> Walk over 0.2 s; Any -(Hit)-> Hit; Walk loops a 1 s clip with
// two footsteps; Idle holds the bone at x 0, Walk at x 1.
Json Graph() {
    // Hit has no motion, so its length of 0.5 s sets how long it runs, and exitTime 1 means one
    // full run: ten steps of 0.05 s. Only Idle to Walk has a duration, so it is the one transition
    // where two states overlap and blend.
    return Json::parse(R"({
      "parameters": [{"name": "Go", "type": "trigger"}, {"name": "Hit", "type": "trigger"},
                     {"name": "Back", "type": "trigger"}, {"name": "speed", "type": "float", "default": 0.5}],
      "defaultState": "Idle",
      "states": [
        {"name": "Idle", "motion": "Test/Idle.anim.json",
         "behaviours": [{"type": "Recorder", "fields": {"tag": "updates"}}]},
        {"name": "Walk", "motion": "Test/Walk.anim.json", "behaviours": [{"type": "Recorder"}]},
        {"name": "Hit", "length": 0.5, "behaviours": [{"type": "Recorder"}]}],
      "transitions": [
        {"from": "Idle", "to": "Walk", "duration": 0.2, "conditions": [{"param": "Go", "mode": "If"}]},
        {"from": "Walk", "to": "Hit", "duration": 0, "conditions": [{"param": "Go", "mode": "If"}]},
        {"from": "Walk", "to": "Idle", "duration": 0, "conditions": [{"param": "Back", "mode": "If"}]},
        {"from": "Hit", "to": "Idle", "duration": 0, "hasExitTime": true, "exitTime": 1}]
    })");
}

class AnimatorTest : public ::testing::Test {
protected:
    // The order matters: types are registered before the world and the controller that names them,
    // and the clips and the graph are stored as assets before the controller is loaded.
    AnimatorTest() {
        types.Register<plat::Animator>("Animator");
        types.Register<Recorder>("Recorder");
        types.Register<StepCounter>("StepCounter");
        plat::WorldOptions o;
        o.types = &types;
        // Each step is 0.05 s, so the 0.2 s transition takes four steps. The step counts in the
        // tests rest on this value.
        o.frameDt = 0.05;
        world = std::make_unique<plat::World>(o);
        world->MakeCurrent();
        auto& assets = world->GetAssets();
        assets.PutJson("Test/Idle.anim.json", Json::parse(R"({"length": 1, "wrap": "Loop", "curves": [
            {"path": "Bone", "component": "Transform", "field": "localPosition.x", "keys": [[0, 0], [1, 0]]}]})"));
        assets.PutJson("Test/Walk.anim.json", Json::parse(R"({"length": 1, "wrap": "Loop", "curves": [
            {"path": "Bone", "component": "Transform", "field": "localPosition.x", "keys": [[0, 1], [1, 1]]}],
            "events": [{"time": 0.25, "function": "Footstep"}, {"time": 0.75, "function": "Footstep"},
                       {"time": 0.5, "function": "ShowItem", "string": "Knife"}]})"));
        assets.PutJson("Test/Graph.controller.json", Graph());
        rig = world->CreateGameObject("Rig");
        // The clips' curves address the path "Bone" relative to the animator's object, so this
        // name and this parent have to match them.
        bone = world->CreateGameObject("Bone", &rig->transform);
        counter = rig->AddComponent<StepCounter>();
        animator = rig->AddComponent<plat::Animator>();
        animator->SetController({"Test/Graph.controller.json", assets.Load<plat::AnimatorController>("Test/Graph.controller.json")});
    }

    std::vector<std::string>& Calls() { return world->State<CallLog>().lines; }

    // Declared before world, which holds a pointer to it, so that it is destroyed after the world.
    plat::TypeRegistry types;
    std::unique_ptr<plat::World> world;
    plat::GameObject* rig = nullptr;
    plat::GameObject* bone = nullptr;
    StepCounter* counter = nullptr;
    plat::Animator* animator = nullptr;
};

TEST_F(AnimatorTest, ATriggerSetTwiceFiresOneTransitionAndIsConsumed) {
    // The first step enters Idle, the state that the Go transition leaves.
    world->Step();
    animator->SetTrigger("Go");
    animator->SetTrigger("Go");
    // Four steps finish the transition, and the other six give a leftover trigger time to act.
    world->Step(10);
    // Walk -> Hit also tests "Go": a latched second setting would take it.
    EXPECT_TRUE(animator->IsInState("Walk"));
    EXPECT_FALSE(animator->IsTriggerSet("Go"));
    // A reset trigger fires nothing.
    animator->SetTrigger("Go");
    animator->ResetTrigger("Go");
    // In Walk a live Go would switch to Hit at once, as that transition has no duration, so
    // staying in Walk shows that the reset worked.
    world->Step(2);
    EXPECT_TRUE(animator->IsInState("Walk"));
}

TEST_F(AnimatorTest, CallbacksRunOnEnterUpdateAndExitInOrderAroundATransition) {
    world->Step();
    // Entering a state and its first update happen in the same step.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"enter Idle", "update Idle"}));
    Calls().clear();
    animator->SetTrigger("Go");
    world->Step();  // the transition starts: Walk is entered, Idle is still current
    // Walk is entered as soon as the transition starts, and Idle goes on being updated as the
    // current state. Walk has no update line because its recorder carries no tag.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"enter Walk", "update Idle"}));
    EXPECT_TRUE(animator->IsInState("Idle"));
    EXPECT_EQ(animator->NextState(), "Walk");
    Calls().clear();
    // The step that started the transition counts as its first 0.05 s, so three more complete the
    // 0.2 s. Two of them update Idle, and the last one exits it instead.
    world->Step(3);  // 0.2 s after the start the source is left
    EXPECT_EQ(Calls(), (std::vector<std::string>{"update Idle", "update Idle", "exit Idle"}));
    EXPECT_TRUE(animator->IsInState("Walk"));
}

TEST_F(AnimatorTest, ExitTimeHoldsAStateUntilItsClipHasRun) {
    // Played before any step, so the default state is never entered first and the log has to open
    // with "enter Hit".
    animator->Play("Hit");
    world->Step(9);  // 0.45 s of a 0.5 s state
    EXPECT_TRUE(animator->IsInState("Hit"));
    // 11 steps make 0.55 s, just past the state's length.
    world->Step(2);
    EXPECT_TRUE(animator->IsInState("Idle"));
    EXPECT_EQ(Calls().front(), "enter Hit");
    // Searched for anywhere in the list, since lines from Idle follow it.
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), "exit Hit"), Calls().end());
}

TEST_F(AnimatorTest, ClipEventsFireOncePerLoopAndReachTheObjectsComponents) {
    animator->Play("Walk");
    // 2.4 s ends between the footstep at 2.25 and the item due at 2.5, away from any event time,
    // so rounding of the clock cannot change the counts.
    world->StepSeconds(2.4);  // footsteps at 0.25, 0.75, 1.25, 1.75, 2.25; the item at 0.5 and 1.5
    EXPECT_EQ(counter->steps, 5);
    EXPECT_EQ(counter->items, (std::vector<std::string>{"Knife", "Knife"}));
}

TEST_F(AnimatorTest, AnEventWithoutAReceiverIsLoggedOncePerClipAndFunction) {
    // A disabled component does not count as a receiver, so the events now find nobody.
    counter->SetEnabled(false);
    animator->Play("Walk");
    // Three loops raise six footsteps that nobody hears, yet only one error may be logged for
    // them.
    world->StepSeconds(3);
    int errors = 0;
    // Matches the quoted function name, so that the error for ShowItem is not counted as well.
    for (auto& line : world->GetLog().Recorded())
        if (line.text.find("'Footstep'") != std::string::npos && line.level == plat::LogLevel::Error) ++errors;
    EXPECT_EQ(errors, 1);
}

TEST_F(AnimatorTest, ThePoseBlendsByTheTransitionWeight) {
    world->Step();
    EXPECT_FLOAT_EQ(bone->transform.LocalPosition().x, 0);
    animator->SetTrigger("Go");
    // Two steps of 0.05 s are half of 0.2 s, so the weight is 0.5 and the bone lies halfway
    // between Idle's 0 and Walk's 1.
    world->Step(2);  // 0.1 s into 0.2 s
    EXPECT_NEAR(bone->transform.LocalPosition().x, 0.5f, 1e-4f);
    world->Step(3);
    EXPECT_FLOAT_EQ(bone->transform.LocalPosition().x, 1);
}

TEST_F(AnimatorTest, ReEnablingStartsOverFromTheEntryStateWithDefaults) {
    animator->SetFloat("speed", 2);
    animator->SetTrigger("Go");
    // Six steps carry the animator through the four-step transition and into Walk, so the restart
    // has something to undo.
    world->Step(6);
    ASSERT_TRUE(animator->IsInState("Walk"));
    // Set without a step afterwards, so the trigger is still pending when the animator is
    // disabled.
    animator->SetTrigger("Back");
    animator->SetEnabled(false);
    world->Step();
    animator->SetEnabled(true);
    // No step runs after enabling, so the state, the parameters and the triggers must be reset by
    // the enabling itself. The speed goes back to the graph's default of 0.5, not to the 2 set
    // above.
    EXPECT_TRUE(animator->IsInState("Idle"));
    EXPECT_FLOAT_EQ(animator->GetFloat("speed"), 0.5f);
    EXPECT_FALSE(animator->IsTriggerSet("Back"));
}

TEST_F(AnimatorTest, UnknownParametersWarnOnceAndChangeNothing) {
    animator->SetBool("nope", true);
    animator->SetBool("nope", true);
    // Reading an unknown parameter gives false, and the count below shows that the two writes and
    // this read together log a single warning.
    EXPECT_FALSE(animator->GetBool("nope"));
    int warnings = 0;
    for (auto& line : world->GetLog().Recorded())
        if (line.text.find("'nope'") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
}

TEST_F(AnimatorTest, TheIKPassBendsTheArmSoTheHandReachesItsGoal) {
    // A straight arm along x from the shoulder at the origin: 0.3 + 0.3.
    auto* upper = world->CreateGameObject("Upper", &rig->transform);
    auto* fore = world->CreateGameObject("Fore", &upper->transform);
    auto* hand = world->CreateGameObject("Hand", &fore->transform);
    // The small z offsets cancel out, leaving the hand at x 0.6, but they move the elbow off the
    // line. Exactly straight bones would define no plane for the arm to bend in.
    fore->transform.SetLocalPosition({0.3f, 0, 0.01f});
    hand->transform.SetLocalPosition({0.3f, 0, -0.01f});
    animator->rightArm = {"Upper", "Upper/Fore", "Upper/Fore/Hand"};
    // The goal is about 0.36 from the shoulder, within the arm's reach of 0.6, so the hand can get
    // there by bending.
    counter->target = {0.2f, 0.3f, 0};
    world->Step();
    EXPECT_EQ(counter->ikCalls, 1);
    EXPECT_NEAR(plat::Distance(hand->transform.Position(), counter->target), 0, 1e-3f);
    // The upper bone may only rotate: its length has to stay near 0.3, or the hand could have
    // reached the goal by stretching the arm.
    EXPECT_NEAR(plat::Distance(upper->transform.Position(), fore->transform.Position()), 0.3f, 1e-3f);
}

}  // namespace
