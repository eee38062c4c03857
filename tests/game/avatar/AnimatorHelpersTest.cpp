// The animator helpers: parameters mirrored only from the object's state
// authority, the head-bob state that switches its animator off, the bar
// that hides itself, and the camera's zoom positions.
#include <gtest/gtest.h>

#include "game/avatar/AnimationSyncer.h"
#include "game/avatar/AutoHideBar.h"
#include "game/avatar/CamZoom.h"
#include "game/player/PlayerSupport.h"
#include "platform/core/Time.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace {

using game::AnimationSyncer;
using playertest::Account;

// No transition leads into Bob, so a test has to enter it with Play. The bool "open" and the float
// "Shake" appear in no transition either: "open" can be checked only by reading the parameter
// back, while "Go" shows as the move from Closed to Open.
constexpr const char* kGraph = R"({
  "parameters": [{"name": "Go", "type": "trigger"}, {"name": "open", "type": "bool"}, {"name": "Shake", "type": "float"}],
  "defaultState": "Closed",
  "states": [{"name": "Closed"}, {"name": "Open"},
             {"name": "Bob", "length": 1, "behaviours": [{"type": "DisableAnimatorOnEnd"}]}],
  "transitions": [{"from": "Closed", "to": "Open", "conditions": [{"param": "Go", "mode": "If"}]}]})";

// The reference to id 1 points the syncer at the animator on its own object. The controller path
// has to match the one SetUp registers.
constexpr const char* kSynced = R"({"objects": [{"id": 1, "name": "Synced Door", "components": [
  {"type": "NetworkObject"}, {"type": "Animator", "fields": {"runtimeController": {"asset": "Test/Door.controller.json"}}},
  {"type": "AnimationSyncer", "fields": {"animator": {"ref": 1}}}]}]})";

class AnimationSyncerTest : public playertest::PlayerSessionTest {
protected:
    // Each peer has its own world and assets, so both JSON files go into both worlds before the
    // spawn; otherwise bob could not build his copy of the door.
    void SetUp() override {
        for (const char* user : {"alice", "bob"}) {
            auto& p = AddPeer(Account(user));
            p.world->GetAssets().PutJson("Test/Door.controller.json", plat::Json::parse(kGraph));
            p.world->GetAssets().PutJson("Test/SyncedDoor.json", plat::Json::parse(kSynced));
        }
        a = peers[0].get();
        b = peers[1].get();
        plat::CurrentWorldScope scope(*a->world);
        // Passing alice's local player makes her the one whose calls count in the tests below.
        auto* o = a->R().Spawn("Test/SyncedDoor.json", {}, plat::Quaternion::Identity(), a->R().LocalPlayer());
        ASSERT_NE(o, nullptr);
        // The id is kept instead of the pointer because each peer holds its own copy of the door
        // and looks it up by this id.
        id = o->Id();
        Seconds(0.5);
    }
    // Null until the door exists on that peer, which is why the sync test asserts both copies
    // before using them.
    AnimationSyncer* On(playertest::PlayerPeer& p) {
        auto* o = p.R().FindObject(id);
        return o ? o->GetComponent<AnimationSyncer>() : nullptr;
    }
    plat::Animator* AnimatorOn(playertest::PlayerPeer& p) { return On(p) ? On(p)->animator.Get() : nullptr; }

    playertest::PlayerPeer* a = nullptr;
    playertest::PlayerPeer* b = nullptr;
    plat::net::NetworkId id = 0;
};

// Bob's calls come first because nothing resets the animator: after alice's calls the door is Open
// everywhere, and a wrongly accepted call from bob would no longer show.
TEST_F(AnimationSyncerTest, OnlyTheStateAuthorityDrivesEveryPeersAnimator) {
    ASSERT_TRUE(On(*a) && On(*b));
    {
        plat::CurrentWorldScope scope(*b->world);
        On(*b)->Rpc(&AnimationSyncer::RPC_SetTrigger, std::string("Go"));
        On(*b)->Rpc(&AnimationSyncer::RPC_SetBool, std::string("open"), true);
    }
    Seconds(0.5);
    for (auto* p : {a, b}) {
        plat::CurrentWorldScope scope(*p->world);
        EXPECT_TRUE(AnimatorOn(*p)->IsInState("Closed")) << p->user;
        EXPECT_FALSE(AnimatorOn(*p)->GetBool("open")) << p->user;
    }
    {
        plat::CurrentWorldScope scope(*a->world);
        On(*a)->Rpc(&AnimationSyncer::RPC_SetTrigger, std::string("Go"));
        On(*a)->Rpc(&AnimationSyncer::RPC_SetBool, std::string("open"), true);
    }
    Seconds(0.5);
    for (auto* p : {a, b}) {
        plat::CurrentWorldScope scope(*p->world);
        EXPECT_TRUE(AnimatorOn(*p)->IsInState("Open")) << p->user;
        EXPECT_TRUE(AnimatorOn(*p)->GetBool("open")) << p->user;
    }
}

TEST_F(AnimationSyncerTest, TheHeadBobStateSwitchesItsAnimatorOffPastHalfOnlyWithoutShake) {
    plat::CurrentWorldScope scope(*a->world);
    plat::Animator* animator = AnimatorOn(*a);
    animator->SetFloat("Shake", 1);
    animator->Play("Bob");
    // Bob lasts 1 s, so 0.9 s is well past half; only Shake at 1 keeps the animator on. Once Shake
    // is 0, the next 0.1 s is enough to switch it off.
    Seconds(0.9);
    EXPECT_TRUE(animator->Enabled());
    animator->SetFloat("Shake", 0);
    Seconds(0.1);
    EXPECT_FALSE(animator->Enabled());
}

class WidgetTest : public ::testing::Test {
protected:
    WidgetTest() : world(testing_support::MakeGameWorld()) {}
    std::unique_ptr<plat::World> world;
};

TEST_F(WidgetTest, TheBarShowsWhileItsFillChangesAndHidesTenSecondsAfterEvenWhenPaused) {
    auto* holder = world->CreateGameObject("Battery");
    auto* rect = holder->AddComponent<plat::ui::RectTransform>();
    rect->sizeDelta = {200, 0};
    auto* fill = world->CreateGameObject("Fill", &holder->transform)->AddComponent<plat::ui::Image>();
    // The holder is inactive while the bar is added, so its image reference is set before the
    // component runs on an active object.
    holder->SetActive(false);
    auto* bar = holder->AddComponent<game::AutoHideBar>();
    bar->bar.Reset(fill);
    holder->SetActive(true);
    world->StepSeconds(0.3);
    EXPECT_FLOAT_EQ(rect->sizeDelta.y, 20);
    // A fill that changes every frame keeps it up.
    for (int i = 0; i < 60 * 12; ++i) {
        // The fill runs from 0.00 to 0.99 and wraps to 0, so it differs from the previous frame on
        // every step. The 720 steps make 12 s at 60 a second, longer than the 10 s hiding delay.
        fill->SetFillAmount(static_cast<float>(i % 100) / 100.0f);
        world->Step();
    }
    EXPECT_FLOAT_EQ(rect->sizeDelta.y, 20);
    // With the time scale at 0, only unscaled time can advance the countdown. The height is still
    // 20 after 9.9 s, between 20 and 0 at 10.1 s as the bar shrinks, and 0 at 10.3 s.
    world->GetTime().SetTimeScale(0);
    world->StepSeconds(9.9);
    EXPECT_FLOAT_EQ(rect->sizeDelta.y, 20);
    world->StepSeconds(0.2);
    EXPECT_GT(rect->sizeDelta.y, 0);
    EXPECT_LT(rect->sizeDelta.y, 20);
    world->StepSeconds(0.2);
    EXPECT_FLOAT_EQ(rect->sizeDelta.y, 0);
}

TEST_F(WidgetTest, TheZoomWrapsAndIgnoresIndexesOutsideItsList) {
    auto* cam = world->CreateGameObject("Menu Camera")->AddComponent<game::CamZoom>();
    cam->positions = {{0, 1, -3}, {0, 1, -2}, {0, 1, -1}};
    cam->GetTransform().SetLocalPosition({0, 1, -3});
    cam->GoToZoomIndex(2);
    world->StepSeconds(20);
    EXPECT_FALSE(cam->move);
    EXPECT_NEAR(cam->GetTransform().LocalPosition().z, -1, 1e-4f);
    cam->GoToNextZoomPos();
    EXPECT_EQ(cam->index, 0);
    // With three positions, 3 is the first index past the end. The final z of -3 shows that
    // neither refused call diverted the move to position 0 already under way.
    cam->GoToZoomIndex(3);
    cam->GoToZoomIndex(-1);
    EXPECT_EQ(cam->index, 0);
    world->StepSeconds(20);
    EXPECT_NEAR(cam->GetTransform().LocalPosition().z, -3, 1e-4f);
}

}  // namespace
