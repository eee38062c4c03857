// Trigger volumes: enter once, stay every step, exit once; the disable rule;
// what raises them.
#include <functional>

#include "PhysicsFixture.h"

namespace physics_test {
namespace {

// Equal to the fixture's frameDt, so that one Move and one Step cover the same time.
constexpr float kTick = 0.02f;

class TriggersTest : public PhysicsFixture {
protected:
    // Also called by hand in the table test below, so both pointers are looked up again after each
    // load and do not refer to objects from an earlier one.
    void SetUp() override {
        LoadFixture("room.json");
        player = world->Find("Player")->GetComponent<CharacterController>();
        zone = world->Find("Zone")->GetComponent<EventLog>();
    }
    // One tick of walking and one physics step.
    void Walk(Vector3 velocity, int ticks) {
        for (int i = 0; i < ticks; ++i) {
            // The move comes first, so the step that follows sees the new position.
            player->Move(velocity, 0, kTick);
            world->Step(1);
        }
    }
    CharacterController* player = nullptr;
    EventLog* zone = nullptr;
};

TEST_F(TriggersTest, WalkingThroughEntersOnceStaysThenExitsOnce) {
    // 250 ticks of 0.02 s at 2 m/s make 10 m.
    Walk({0, 0, -2}, 250);  // from z = 0 to z = -10, across the zone at z -7..-5
    ASSERT_GE(zone->lines.size(), 3u);
    EXPECT_EQ(zone->lines.front(), "enter Player");
    EXPECT_EQ(zone->lines.back(), "exit Player");
    EXPECT_EQ(zone->Count("enter Player"), 1);
    EXPECT_EQ(zone->Count("exit Player"), 1);
    // All lines but the first and last must be stays. The overlap is the zone's 2 m plus 0.3 m of
    // capsule on both sides, and 2.6 / 2 / 0.02 gives 65 steps.
    EXPECT_EQ(zone->Count("stay Player"), static_cast<int>(zone->lines.size()) - 2);
    // About 2.6 m of overlap at 2 m/s: one stay per physics step.
    EXPECT_NEAR(zone->Count("stay Player"), 2.6f / 2 / kTick, 3);
}

TEST_F(TriggersTest, LeavingByDisablingEndsWithExitAndReturningEntersAgain) {
    struct Row {
        const char* how;
        std::function<void(CharacterController&)> leave;
        std::function<void(CharacterController&)> back;
    };
    const Row rows[] = {
        {"sensor disabled", [](CharacterController& k) { k.GetComponent<CapsuleCollider>()->SetEnabled(false); },
         [](CharacterController& k) { k.GetComponent<CapsuleCollider>()->SetEnabled(true); }},
        {"object deactivated", [](CharacterController& k) { k.gameObject->SetActive(false); },
         [](CharacterController& k) { k.gameObject->SetActive(true); }},
        {"no shape", [](CharacterController& k) { k.SetShape(std::nullopt); },
         [](CharacterController& k) { k.SetShape(CapsuleShape{0.3f, 1.85f}); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.how);
        SetUp();
        player->Teleport({0, 0.01f, -6});
        // Brings the enter event in, so that clearing the log leaves just what the row causes.
        world->Step(2);
        zone->lines.clear();
        row.leave(*player);
        // Two steps while away: the exit must come once and not repeat.
        world->Step(2);
        row.back(*player);
        world->Step(1);
        // An exact match also rules out a stay, which is why just one step follows the return.
        EXPECT_EQ(zone->lines, (std::vector<std::string>{"exit Player", "enter Player"}));
    }
}

TEST_F(TriggersTest, DestroyedColliderLeavesSilently) {
    player->Teleport({0, 0.01f, -6});
    world->Step(2);
    zone->lines.clear();
    // Unlike disabling or deactivating, destroying the player must not log an exit.
    world->Destroy(player->gameObject);
    world->Step(3);
    EXPECT_TRUE(zone->lines.empty());
}

TEST_F(TriggersTest, OnlyCollidersOfBodiesAndCharactersRaiseThem) {
    Box("Crate", {0.5f, 1, -6}, {0.5f, 0.5f, 0.5f});  // static, inside the zone
    Rigidbody* falling = Body("Ball", {-0.5f, 4, -6}, {0.5f, 0.5f, 0.5f});
    // 1.2 s, enough for the ball to drop from y = 4 into the zone. The height check below proves
    // that it fell, so its enter event is not down to its starting place.
    world->Step(60);
    EXPECT_EQ(zone->Count("enter Crate"), 0);
    EXPECT_EQ(zone->Count("enter Ball"), 1);
    EXPECT_TRUE(falling->gameObject->transform.Position().y < 0.5f);
    // The controller's own capsule raises none; its sensor does.
    player->Teleport({0, 0.01f, -6});
    world->Step(1);
    EXPECT_EQ(zone->Count("enter Player"), 1);
    EXPECT_EQ(zone->Count("enter KCCCollider"), 0);
}

TEST_F(TriggersTest, EventsOfOneStepFollowRegistrationOrder) {
    // "Zed" registers before "Abe": its events come first, whatever the names.
    CharacterController* zed = Character("Zed", {0.5f, 0.01f, -3});
    CharacterController* abe = Character("Abe", {-0.5f, 0.01f, -3});
    // Both start at z = -3, outside the zone, and are stepped once there. The teleports then put
    // both enter events into the same step, where their order can be compared.
    world->Step(1);
    zone->lines.clear();
    zed->Teleport({0.5f, 0.01f, -6});
    abe->Teleport({-0.5f, 0.01f, -6});
    world->Step(1);
    EXPECT_EQ(zone->lines, (std::vector<std::string>{"enter Zed", "enter Abe"}));
}

}  // namespace
}  // namespace physics_test
