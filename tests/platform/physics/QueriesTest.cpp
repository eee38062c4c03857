// Rays and line casts: what they hit, what they skip, and when they see a change.
#include <cmath>
#include <functional>

#include "PhysicsFixture.h"

namespace physics_test {
namespace {

const LayerMask kDefault = LayerMask::Of({0});

class QueriesTest : public PhysicsFixture {};

TEST_F(QueriesTest, EveryShapeFromSceneDataIsHitAtItsSurface) {
    LoadFixture("shapes.json", {"panel.mesh.json"});
    struct Case {
        const char* object;
        float z;
        float distance;
    };
    const Case cases[] = {
        {"Box", 0, 9.0f},     {"Sphere", 5, 9.0f}, {"Capsule", 10, 9.5f},
        {"Panel", 15, 10.0f}, {"Scaled", 20, 9.5f}, {"Bed", 25, 10.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        auto hit = Physics().Raycast({-10, 0, c.z}, {1, 0, 0}, 50, kDefault);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->Object()->Name(), c.object);
        EXPECT_NEAR(hit->distance, c.distance, 2e-3);
        EXPECT_NEAR(hit->point.x, -10 + c.distance, 2e-3);
        EXPECT_NEAR(hit->normal.x, -1, 1e-3);
    }
    // The cart's bed is part of the cart's body.
    Rigidbody* cart = world->Find("Cart")->GetComponent<Rigidbody>();
    auto bed = Physics().Raycast({-10, 0, 25}, {1, 0, 0}, 50, kDefault);
    ASSERT_TRUE(bed);
    EXPECT_EQ(bed->Body(), cart);
    EXPECT_EQ(cart->Mass(), 3);
}

TEST_F(QueriesTest, MeshesAreNotHitFromBehind) {
    LoadFixture("shapes.json", {"panel.mesh.json"});
    EXPECT_FALSE(Physics().Raycast({10, 0, 15}, {-1, 0, 0}, 50, kDefault));
    EXPECT_TRUE(Physics().Raycast({-10, 0, 15}, {1, 0, 0}, 50, kDefault));
}

// One row per rule: a ray from x = -5 along +x toward a 2 m box at the
// origin ("Target", layer 0), after the row's change.
TEST_F(QueriesTest, RuleTable) {
    struct Row {
        const char* rule;
        std::function<void(QueriesTest&, GameObject& target)> change;
        Vector3 origin;
        float maxDistance;
        LayerMask mask;
        QueryTriggers triggers;
        const char* expect;  // object hit, or "" for none
    };
    const Row rows[] = {
        {"plain hit", nullptr, {-5, 0, 0}, 10, kDefault, QueryTriggers::Ignore, "Target"},
        {"start inside skips the box", nullptr, {0, 0, 0}, 10, kDefault, QueryTriggers::Ignore, "Behind"},
        {"start on its face skips it too", nullptr, {-1, 0, 0}, 10, kDefault, QueryTriggers::Ignore, "Behind"},
        {"max distance is inclusive", nullptr, {-5, 0, 0}, 4, kDefault, QueryTriggers::Ignore, "Target"},
        {"short of it", nullptr, {-5, 0, 0}, 3.99f, kDefault, QueryTriggers::Ignore, ""},
        {"mask without its layer", nullptr, {-5, 0, 0}, 10, LayerMask::Of({9}), QueryTriggers::Ignore, ""},
        {"layer changed this frame", [](QueriesTest&, GameObject& t) { t.SetLayer(9); }, {-5, 0, 0}, 10,
         LayerMask::Of({9}), QueryTriggers::Ignore, "Target"},
        {"disabled collider", [](QueriesTest&, GameObject& t) { t.GetComponent<BoxCollider>()->SetEnabled(false); },
         {-5, 0, 0}, 10, kDefault, QueryTriggers::Ignore, "Behind"},
        {"inactive object", [](QueriesTest&, GameObject& t) { t.SetActive(false); }, {-5, 0, 0}, 10, kDefault,
         QueryTriggers::Ignore, "Behind"},
        {"not hit by queries",
         [](QueriesTest&, GameObject& t) { t.GetComponent<BoxCollider>()->SetHitByQueries(false); }, {-5, 0, 0}, 10,
         kDefault, QueryTriggers::Ignore, "Behind"},
        {"moved this frame", [](QueriesTest&, GameObject& t) { t.transform.SetPosition({0, 3, 0}); }, {-5, 3, 0}, 10,
         kDefault, QueryTriggers::Ignore, "Target"},
        {"grown this frame", [](QueriesTest&, GameObject& t) { t.GetComponent<BoxCollider>()->SetSize({2, 8, 2}); },
         {-5, 3, 0}, 10, kDefault, QueryTriggers::Ignore, "Target"},
        {"trigger ignored",
         [](QueriesTest& f, GameObject&) { f.Box("Volume", {-3, 0, 0}, {1, 1, 1})->GetComponent<BoxCollider>()->SetTrigger(true); },
         {-5, 0, 0}, 10, kDefault, QueryTriggers::Ignore, "Target"},
        {"trigger included",
         [](QueriesTest& f, GameObject&) { f.Box("Volume", {-3, 0, 0}, {1, 1, 1})->GetComponent<BoxCollider>()->SetTrigger(true); },
         {-5, 0, 0}, 10, kDefault, QueryTriggers::Include, "Volume"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        world = MakeWorld();
        GameObject* target = Box("Target", {0, 0, 0}, {2, 2, 2});
        Box("Behind", {4, 0, 0}, {1, 8, 1});
        world->Step(1);
        if (row.change) row.change(*this, *target);
        auto hit = Physics().Raycast(row.origin, {1, 0, 0}, row.maxDistance, row.mask, row.triggers);
        EXPECT_EQ(hit ? hit->Object()->Name() : std::string(), row.expect);
    }
}

TEST_F(QueriesTest, ZeroDirectionHitsNothing) {
    Box("Target", {0, 0, 0}, {2, 2, 2});
    EXPECT_FALSE(Physics().Raycast({-5, 0, 0}, {0, 0, 0}, 10, kDefault));
}

TEST_F(QueriesTest, RayStartingInsideOneChildOfACompoundHitsTheOther) {
    Rigidbody* body = Body("Car", {0, 0, 0}, {2, 2, 2}, 1, false);
    GameObject* second = world->CreateGameObject("Trailer", &body->gameObject->transform);
    second->transform.SetLocalPosition({4, 0, 0});
    second->AddComponent<BoxCollider>()->SetSize({2, 2, 2});
    world->Step(1);
    auto hit = Physics().Raycast({0, 0, 0}, {1, 0, 0}, 10, kDefault);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Object()->Name(), "Trailer");
    EXPECT_NEAR(hit->distance, 3, 1e-3);
    EXPECT_EQ(hit->Body(), body);
}

TEST_F(QueriesTest, LinecastIgnoresHitsWithinTheEndSlop) {
    Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    Box("Pillar", {0, 1, 3}, {1, 2, 1});
    struct Row {
        const char* rule;
        Vector3 from, to;
        bool blocked;
    };
    const Row rows[] = {
        // A line to a player's feet must not be blocked by the floor under them.
        {"end just below the floor's surface", {0, 2, 0}, {0, -0.01f, 0}, false},
        {"end well into the floor", {0, 2, 0}, {0, -0.05f, 0}, true},
        {"end within the slop of a face", {0, 1, -3}, {0, 1, 2.51f}, false},
        {"end past the slop", {0, 1, -3}, {0, 1, 2.53f}, true},
        {"blocked in the middle", {0, 1, 0}, {0, 1, 6}, true},
        {"shorter than the slop", {0, 0.01f, 0}, {0, -0.005f, 0}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        RaycastHit hit;
        EXPECT_EQ(Physics().Linecast(row.from, row.to, kDefault, &hit), row.blocked);
    }
}

// A line cast that needs no hit takes a faster path for boxes, spheres and
// capsules; it must block exactly where the reporting cast is blocked.
TEST_F(QueriesTest, LinecastWithoutAHitAgreesWithTheReportingOne) {
    LoadFixture("shapes.json", {"panel.mesh.json"});
    GameObject* tilted = Box("Tilted", {0, 0, 30}, {2, 1, 3});
    tilted->transform.SetRotation(Quaternion::Euler(30, 45, 10));
    world->Step(1);
    struct Row {
        const char* rule;
        Vector3 from, to;
        bool blocked;
    };
    const Row rows[] = {
        {"through the box", {-5, 0, 0}, {5, 0, 0}, true},
        {"over the box by 2 cm", {-5, 1.02f, 0}, {5, 1.02f, 0}, false},
        {"under the box's top by 2 cm", {-5, 0.98f, 0}, {5, 0.98f, 0}, true},
        {"out of the box", {0, 0, 0}, {5, 0, 0}, false},
        {"past the sphere", {-5, 1.02f, 5}, {5, 1.02f, 5}, false},
        {"into the sphere", {-5, 0, 5}, {0, 0, 5}, true},
        {"through the capsule's round end", {-5, 1.45f, 10}, {5, 1.45f, 10}, true},
        {"over the capsule", {-5, 1.52f, 10}, {5, 1.52f, 10}, false},
        {"along the capsule's side", {0.52f, -3, 10}, {0.52f, 3, 10}, false},
        {"ending short of the capsule", {-5, 0, 10}, {-0.53f, 0, 10}, false},
        {"the scaled box's centre is shifted", {-5, 0, 20}, {-0.3f, 0, 20}, true},
        {"the body's child box", {-5, 0, 25}, {5, 0, 25}, true},
        {"the tilted box", {-5, 0, 30}, {5, 0, 30}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        RaycastHit hit;
        EXPECT_EQ(Physics().Linecast(row.from, row.to, kDefault, &hit), row.blocked);
        EXPECT_EQ(Physics().Linecast(row.from, row.to, kDefault), row.blocked);
    }
    // And a spread of lines through the whole set, each judged both ways. Lines
    // that graze a surface (a 1 cm shift changes the verdict) are left out: the
    // convex cast's tolerance is not what is compared.
    auto reporting = [&](Vector3 from, Vector3 to) {
        RaycastHit hit;
        return Physics().Linecast(from, to, kDefault, &hit);
    };
    const Vector3 shifts[] = {{0.01f, 0, 0}, {-0.01f, 0, 0}, {0, 0.01f, 0}, {0, -0.01f, 0}, {0, 0, 0.01f}, {0, 0, -0.01f}};
    uint32_t seed = 12345;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    int blocked = 0, clear = 0;
    for (int i = 0; i < 400; ++i) {
        const Vector3 from{next(-4, 4), next(-3, 3), next(-2, 32)};
        const Vector3 to{next(-4, 4), next(-3, 3), next(-2, 32)};
        const bool reported = reporting(from, to);
        bool grazes = false;
        for (Vector3 s : shifts) grazes = grazes || reporting(from + s, to + s) != reported;
        if (grazes) continue;
        ++clear;
        blocked += reported;
        EXPECT_EQ(Physics().Linecast(from, to, kDefault), reported) << "line " << i;
    }
    EXPECT_GT(clear, 300);
    EXPECT_GT(blocked, 40);
    EXPECT_LT(blocked, clear - 40);
}

TEST_F(QueriesTest, EachPeerSeesOnlyItsOwnColliders) {
    Box("Mine", {0, 0, 0}, {2, 2, 2});
    auto other = MakeWorld();
    EXPECT_FALSE(PhysicsWorld::Of(*other).Raycast({-5, 0, 0}, {1, 0, 0}, 10, kDefault));
    world->MakeCurrent();
    EXPECT_TRUE(Physics().Raycast({-5, 0, 0}, {1, 0, 0}, 10, kDefault));
}

TEST_F(QueriesTest, CharacterIsHitOnItsControllerCapsuleNotItsSensor) {
    CharacterController* k = Character("Hero", {0, 0, 0});
    world->Step(1);
    auto hit = Physics().Raycast({-5, 1, 0}, {1, 0, 0}, 10, LayerMask::Of({6}));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Object()->Name(), "KCCCollider");
    EXPECT_EQ(hit->Object()->transform.Parent(), &k->gameObject->transform);
    EXPECT_EQ(hit->layer, 6);
    EXPECT_NEAR(hit->distance, 4.7f, 1e-3);
    // From inside the capsule (a first-person camera) the character is not hit.
    EXPECT_FALSE(Physics().Raycast({0, 1.6f, 0}, {1, 0, 0}, 10, LayerMask::Of({6})));
}

}  // namespace
}  // namespace physics_test
