// The look component's limits and reset, the spectator camera's turns, the
// movers, the billboards, the name tag and the footsteps.
#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "game/core/CommonVars.h"
#include "game/core/FollowButDontRotateLOL.h"
#include "game/core/FootstepPlayer.h"
#include "game/core/KeepGoingForward.h"
#include "game/core/LookAtMe.h"
#include "game/core/MouseLook.h"
#include "game/core/MoveTo.h"
#include "game/core/PlayerCamera.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Input.h"
#include "platform/math/Quaternion.h"
#include "support/GameWorld.h"

using namespace game;
using plat::Quaternion;
using plat::Vector3;

namespace {

// Heading of the local rotation in degrees, from -180 to 180: it turns the forward vector and
// takes the angle of its x and z parts, so +z gives 0 and +x gives 90. Pitch drops out unless the
// vector points straight up or down.
float Yaw(const plat::Transform& t) {
    const Vector3 f = t.LocalRotation() * Vector3::Forward();
    return std::atan2(f.x, f.z) * 57.2957795f;
}

TEST(MouseLookTest, LimitsSensitivityAndTheResetOnEnable) {
    auto world = testing_support::MakeGameWorld();
    // Stored before the component exists, so the first sensitivity it works out already uses this
    // preference.
    world->GetPrefs().SetFloat("ViewSensitivity", 1.0f);
    auto* obj = world->CreateGameObject("Head");
    obj->transform.SetLocalRotation(Quaternion::Euler(0, 30, 0));
    plat::Ref<MouseLook> look(obj->AddComponent<MouseLook>());
    world->Step(1);
    EXPECT_FLOAT_EQ(look->ySensitivity, 2.0f);  // 1 times the scene value
    world->GetPrefs().DeleteKey("ViewSensitivity");
    // Reads the preference again at once, without waiting for a frame: the scene value 2 times 0.5
    // gives 1.
    look->SetSensitivity();
    EXPECT_FLOAT_EQ(look->ySensitivity, 1.0f);  // absent: 0.5
    EXPECT_FLOAT_EQ(look->xSensitivity, 1.0f);

    // 0.1 a pixel: 10000 pixels up ask 1000 degrees of pitch; it stops at 80.
    // Yaw has no limit by default.
    world->GetInput().QueueMouseDelta({3000, 10000});
    // At sensitivity 1 the 3000 pixels make 3000 x 0.1 = 300 degrees, and the offset keeps that
    // figure instead of wrapping it to -60.
    world->Step(1);
    EXPECT_FLOAT_EQ(look->pitchOffset, 80.0f);
    EXPECT_FLOAT_EQ(look->yawOffset, 300.0f);
    // yLimit bounds the yaw, the turn about the y axis. The offset of 300 plus 1 more degree is
    // pulled back to 45 on the next frame.
    look->yLimit = 45;
    world->GetInput().QueueMouseDelta({10, 0});
    world->Step(1);
    EXPECT_FLOAT_EQ(look->yawOffset, 45.0f);

    // The chat blocks the look; holding the button is needed when asked.
    CommonVars::Get().chatOpen = true;
    world->GetInput().QueueMouseDelta({-100, 0});
    world->Step(1);
    EXPECT_FLOAT_EQ(look->yawOffset, 45.0f);
    CommonVars::Get().chatOpen = false;
    look->holdDownMouseButtonToLook = true;
    world->GetInput().QueueMouseDelta({-100, 0});
    world->Step(1);
    EXPECT_FLOAT_EQ(look->yawOffset, 45.0f);
    world->GetInput().QueueKey(plat::KeyCode::Mouse0, true);
    world->GetInput().QueueMouseDelta({-100, 0});
    world->Step(1);
    // 45 - 10 = 35. The two blocked movements of -100 pixels were dropped, not saved up; otherwise
    // the offset would be 15 here.
    EXPECT_FLOAT_EQ(look->yawOffset, 35.0f);

    // Switched off and on: back to the rotation of the first enabling, and
    // the sensitivities are not scaled twice.
    look->SetEnabled(false);
    look->SetEnabled(true);
    EXPECT_FLOAT_EQ(look->yawOffset, 0.0f);
    EXPECT_FLOAT_EQ(look->pitchOffset, 0.0f);
    // The 30 degrees come from the rotation set before the component was added. No frame runs
    // between enabling and this check, so the reset has to happen while enabling.
    EXPECT_NEAR(Yaw(obj->transform), 30.0f, 1e-3f);
    EXPECT_FLOAT_EQ(look->originalYSensitivity, 2.0f);
}

TEST(MouseLookTest, SeparateYawAndPitchTransforms) {
    auto world = testing_support::MakeGameWorld();
    auto* body = world->CreateGameObject("Body");
    auto* head = world->CreateGameObject("Head", &body->transform);
    auto* look = body->AddComponent<MouseLook>();
    look->pitchTransform.Reset(&head->transform);
    // The head is assigned after AddComponent, so switching off and on makes an enabling run with
    // the pitch transform already in place.
    look->SetEnabled(false);
    look->SetEnabled(true);
    world->Step(1);
    world->GetInput().QueueMouseDelta({100, -100});  // 10 units each way at sensitivity 1
    world->Step(1);
    EXPECT_NEAR(Yaw(body->transform), 10.0f, 1e-3f);
    const Vector3 headForward = head->transform.LocalRotation() * Vector3::Forward();
    EXPECT_NEAR(headForward.x, 0.0f, 1e-5f);  // the head only pitches
    // Ten degrees of pitch give a forward y of sin(10) = 0.174 in size; the absolute value leaves
    // the direction of the pitch open.
    EXPECT_NEAR(std::abs(headForward.y), std::sin(10.0f / 57.2957795f), 1e-4f);
}

// Sets up a spectator camera and an empty parent object whose children are the players it can
// follow. The world owns the objects and is declared first, so the camera reference is destroyed
// before it.
class PlayerCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = testing_support::MakeGameWorld();
        players = world->CreateGameObject("Spectated");
        CommonVars::Get().playersParent.Reset(&players->transform);
        camera = world->CreateGameObject("Spectator")->AddComponent<PlayerCamera>();
        camera->followPower = 5;
    }
    // Adds a player as the last child of the shared parent. The tests rely on this order of
    // creation as the order in which next and previous walk.
    plat::Transform* AddPlayer(const char* name, Vector3 at) {
        auto* o = world->CreateGameObject(name, &players->transform);
        o->transform.SetPosition(at);
        return &o->transform;
    }
    std::unique_ptr<plat::World> world;
    plat::GameObject* players = nullptr;
    plat::Ref<PlayerCamera> camera;
};

TEST_F(PlayerCameraTest, NextAndPreviousWrapAndAnEmptyParentDoesNothing) {
    // Nobody to follow: nothing happens, nothing breaks.
    CommonVars::Get().died = true;
    world->Step(2);
    camera->NextPlayer();
    camera->PreviousPlayer();
    EXPECT_FALSE(camera->cameraTarget);

    plat::Ref<plat::Transform> p1(AddPlayer("P1", {0, 0, 0}));
    plat::Ref<plat::Transform> p2(AddPlayer("P2", {10, 0, 0}));
    plat::Ref<plat::Transform> p3(AddPlayer("P3", {20, 0, 0}));
    world->Step(1);
    EXPECT_EQ(camera->cameraTarget.Get(), p1);  // after death: the first player
    camera->PreviousPlayer();
    EXPECT_EQ(camera->cameraTarget.Get(), p3);  // wraps to the last
    camera->NextPlayer();
    EXPECT_EQ(camera->cameraTarget.Get(), p1);  // and back to the first
    camera->NextPlayer();
    EXPECT_EQ(camera->cameraTarget.Get(), p2);

    // It closes in on the target at followPower a second.
    world->Step(1);
    const float x = camera->GetTransform().Position().x;
    // The camera still stands at x = 0, where P1 is, because no frame ran since the switch to P2.
    // One frame of 1/60 second covers 10 x 5 / 60 = 0.833 of the 10 units.
    EXPECT_NEAR(x, 10.0f * 5.0f / 60.0f, 1e-3f);

    // The followed player leaves: the next frame picks the first again.
    world->Destroy(p2->gameObject);
    world->Step(2);
    // The choice starts over at the first player and does not move on to P3, the one after the
    // player who left.
    EXPECT_EQ(camera->cameraTarget.Get(), p1);

    // A target that is no player any more: next and previous leave it.
    camera->cameraTarget.Reset(&camera->GetTransform());
    camera->NextPlayer();
    EXPECT_EQ(camera->cameraTarget.Get(), &camera->GetTransform());
    CommonVars::Get().died = false;
}

TEST(MoversTest, MoveToIgnoresOutsideIndexesAndKeepGoingForwardDrives) {
    auto world = testing_support::MakeGameWorld();
    auto* o = world->CreateGameObject("Sign");
    auto* mover = o->AddComponent<MoveTo>();
    mover->poses = {{1, 2, 3}, {4, 5, 6}};
    mover->MoveToPos(1);
    EXPECT_EQ(o->transform.Position(), (Vector3{4, 5, 6}));
    // With two poses the valid indexes are 0 and 1, so 2 is the first one past the end. Each bad
    // index must leave the sign where MoveToPos(1) put it.
    for (int bad : {2, -1, 1000}) {
        mover->MoveToPos(bad);
        EXPECT_EQ(o->transform.Position(), (Vector3{4, 5, 6})) << bad;
    }

    auto* runner = world->CreateGameObject("Runner");
    runner->transform.SetRotation(Quaternion::Euler(0, 90, 0));
    runner->AddComponent<KeepGoingForward>();
    world->Step(60);
    // The 90 degree turn points the runner's forward along +x. Sixty frames make one second, so it
    // drives 2 units a second along its own forward, not along the world's z.
    EXPECT_NEAR(runner->transform.Position().x, 2.0f, 1e-3f);
    EXPECT_NEAR(runner->transform.Position().z, 0.0f, 1e-3f);
}

TEST(FootstepPlayerTest, TheLevelPicksTheFloorAndAnEmptyListPlaysNothing) {
    auto world = testing_support::MakeGameWorld();
    auto clip = [](const std::string& name) {
        auto c = std::make_shared<plat::AudioClip>();
        c->name = name;
        c->length = 0.2f;
        return plat::AssetRef<plat::AudioClip>{"Sounds/" + name + ".wav", c};
    };
    struct Row {
        const char* scene;
        std::set<std::string> heard;
    } rows[] = {{"Level 0", {"carpet1", "carpet2"}}, {"Level 19", {"wood"}}, {"Level 202", {}}, {"Level 3", {"hard"}}};
    for (const Row& row : rows) {
        const std::string path = std::string("Movement/") + row.scene + ".scene";
        // An empty scene stored under the level's path is enough to load, since the test only
        // needs the scene's name.
        world->GetAssets().PutJson(path, plat::Json::parse(R"({"objects": []})"));
        ASSERT_TRUE(world->LoadSceneFileNow(path)) << row.scene;
        ASSERT_EQ(world->ActiveScene().name, row.scene);
        // Created after the load, so the object belongs to the level just opened.
        auto* feet = world->CreateGameObject("Feet");
        auto* source = feet->AddComponent<plat::AudioSource>();
        source->playOnAwake = false;
        auto* steps = feet->AddComponent<FootstepPlayer>();
        steps->wood = {clip("wood")};
        steps->carpet = {clip("carpet1"), clip("carpet2")};
        steps->hardFloor = {clip("hard")};  // chalk stays empty
        std::set<std::string> heard;
        // Repeated calls give both carpet clips a chance to be heard; were each pick an even draw,
        // missing one in 40 calls would have a chance of about 2 in a trillion.
        for (int i = 0; i < 40; ++i) {
            // Silences the previous step, so IsPlaying answers for this call alone.
            source->Stop();
            steps->Footstep();
            if (source->IsPlaying()) heard.insert(source->clip->name);
        }
        // Comparing whole sets also catches a clip from another floor's list. Level 202 expects an
        // empty set because the chalk list was left empty.
        EXPECT_EQ(heard, row.heard) << row.scene;
    }
}

}  // namespace
