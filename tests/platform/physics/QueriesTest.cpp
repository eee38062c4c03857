// Rays and line casts: what they hit, what they skip, and when they see a change.
#include <cmath>
#include <functional>

#include "PhysicsFixture.h"

namespace physics_test {
namespace {

// Layer 0 is what Box and Body use unless told otherwise. Characters (6) and Trigger volumes (8)
// fall outside this mask.
const LayerMask kDefault = LayerMask::Of({0});

class QueriesTest : public PhysicsFixture {};

TEST_F(QueriesTest, EveryShapeFromSceneDataIsHitAtItsSurface) {
    LoadFixture("shapes.json", {"panel.mesh.json"});
    struct Case {
        const char* object;
        float z;
        float distance;
    };
    // Rays start at x = -10, so a distance of 9 puts the surface at x = -1, 9.5 at -0.5, 10 at 0
    // and 10.5 at +0.5. The objects stand 5 m apart in z, which lets one ray meet one of them.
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
    // The hit names two things: Object() is the child that carries the collider, "Bed", while
    // Body() is the rigidbody above it.
    auto bed = Physics().Raycast({-10, 0, 25}, {1, 0, 0}, 50, kDefault);
    ASSERT_TRUE(bed);
    EXPECT_EQ(bed->Body(), cart);
    EXPECT_EQ(cart->Mass(), 3);
}

TEST_F(QueriesTest, MeshesAreNotHitFromBehind) {
    LoadFixture("shapes.json", {"panel.mesh.json"});
    // The same panel is crossed from both sides. The second ray proves that it is there, so the
    // first miss can be put down to the side alone.
    EXPECT_FALSE(Physics().Raycast({10, 0, 15}, {-1, 0, 0}, 50, kDefault));
    EXPECT_TRUE(Physics().Raycast({-10, 0, 15}, {1, 0, 0}, 50, kDefault));
}

// One row per rule: a ray from x = -5 along +x toward a 2 m box at the
// origin ("Target", layer 0), after the row's change.
TEST_F(QueriesTest, RuleTable) {
    struct Row {
        const char* rule;
        // May be null for rows that leave the scene as built. Otherwise it runs after the step and
        // right before the ray, with no step between, so the query itself must pick up the change.
        std::function<void(QueriesTest&, GameObject& target)> change;
        Vector3 origin;
        float maxDistance;
        LayerMask mask;
        QueryTriggers triggers;
        const char* expect;  // object hit, or "" for none
    };
    // Target fills x = -1 to 1 and Behind starts at x = 3.5. From x = -5 the near face is exactly
    // 4 m away, so a reach of 4 hits and 3.99 does not. In the trigger rows the Volume spans x =
    // -3.5 to -2.5, in front of Target, so the answer shows whether it was counted.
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
        // Changes stay in a world, so each row gets a new one. The new world is built and made
        // current before the assignment destroys the old one.
        world = MakeWorld();
        GameObject* target = Box("Target", {0, 0, 0}, {2, 2, 2});
        // At 8 m tall it reaches y = 4, so the rays at y = 3 strike it if the query still sees
        // Target in its old place or size. A stale answer then reads "Behind" and not just a miss.
        Box("Behind", {4, 0, 0}, {1, 8, 1});
        // Lets the world take in both boxes first, so that the row's change is an update to known
        // colliders and not part of their creation.
        world->Step(1);
        if (row.change) row.change(*this, *target);
        auto hit = Physics().Raycast(row.origin, {1, 0, 0}, row.maxDistance, row.mask, row.triggers);
        // A miss becomes an empty string, which lets one comparison cover both hits and misses.
        EXPECT_EQ(hit ? hit->Object()->Name() : std::string(), row.expect);
    }
}

// Long floors (a road, a walkway, a wide plaza) under rays cast straight down
// at every point of a grid over their tops: the short ground ray a loose item
// casts from just above its feet, and a longer one.
TEST_F(QueriesTest, RaysDownOntoLongFloorsAlwaysHitTheirTops) {
    struct Floor {
        const char* name;
        Vector3 centre, size;
    };
    // The tops lie at y = 2.25, 0 and 0.001. The two long strips are 150 m by 14 m and 150 m by 3
    // m, so their boxes are far longer than they are wide or thick.
    const Floor floors[] = {
        {"plaza", {40, 2, -30}, {150, 0.5f, 150}},
        {"road", {0, -0.1f, 51}, {14, 0.2f, 150}},
        {"walkway", {-8.5f, -0.099f, 51}, {3, 0.2f, 150}},
    };
    struct Lift {
        float height;
        float reach;
    };
    // The first ray starts 5 mm above the top and reaches 2 cm below it; the second starts 1 m
    // above and reaches 2 m below.
    const Lift lifts[] = {{0.005f, 0.025f}, {1.0f, 3.0f}};
    for (const Floor& floor : floors) {
        world = MakeWorld();
        Box(floor.name, floor.centre, floor.size);
        world->Step(1);
        // The expected height comes from the same numbers as the box, for example 2 + 0.5 / 2 =
        // 2.25 for the plaza.
        const float top = floor.centre.y + floor.size.y * 0.5f;
        for (const Lift& lift : lifts) {
            int misses = 0;
            // Samples sit at the middle of cells 1% of the floor wide, about 100 by 100 for each
            // lift. The outermost are 0.5% in from the edge (0.75 m on a 150 m side), so none
            // tests the rim itself.
            for (float u = 0.005f; u < 1; u += 0.01f) {
                for (float v = 0.005f; v < 1; v += 0.01f) {
                    const Vector3 origin{floor.centre.x + (u - 0.5f) * floor.size.x, top + lift.height,
                                         floor.centre.z + (v - 0.5f) * floor.size.z};
                    auto hit = Physics().Raycast(origin, {0, -1, 0}, lift.reach, kDefault);
                    // A hit alone is not enough. Its distance and height must be within 0.1 mm and
                    // its normal must point straight up, which rules out a hit on a side face or
                    // an edge.
                    const bool right = hit && std::fabs(hit->distance - lift.height) < 1e-4f &&
                                       hit->normal.y > 0.99999f && std::fabs(hit->point.y - top) < 1e-4f;
                    // Every miss is counted but the first three are printed, so that a broad
                    // failure does not bury the log under thousands of lines. The count is checked
                    // once per lift below.
                    if (!right && ++misses <= 3)
                        ADD_FAILURE() << floor.name << ", lift " << lift.height << " at (" << origin.x << ", "
                                      << origin.z << "): "
                                      << (hit ? "distance " + std::to_string(hit->distance) : std::string("no hit"));
                }
            }
            EXPECT_EQ(misses, 0) << floor.name << ", lift " << lift.height;
        }
    }
}

// Rays against a tilted box (static and as a body's part), a sphere and
// capsules, each checked against the distance and normal worked out by hand,
// and the line casts of both kinds along the same segment. A ray that starts
// inside a shape does not hit it (nothing lies behind them).
TEST_F(QueriesTest, RaysMeetBoxesSpheresAndCapsulesWhereGeometrySays) {
    // Box rows are written in the box's own axes, then turned by this rotation and moved to its
    // centre. Turning keeps lengths, so distances can be worked out as if the box, with half sizes
    // 1, 0.5 and 2, were not tilted.
    const Quaternion tilt = Quaternion::Euler(30, 45, 10);
    const Vector3 boxAt{0, 0, 30}, bodyAt{0, 0, 50};
    GameObject* tilted = Box("Tilted", boxAt, {2, 1, 4});
    tilted->transform.SetRotation(tilt);
    // Gravity is off because the step below would otherwise let the crate fall by more than the
    // 0.1 mm tolerance.
    Rigidbody* body = Body("Crate", bodyAt, {2, 1, 4}, 1, false);
    body->gameObject->transform.SetRotation(tilt);
    GameObject* ball = world->CreateGameObject("Ball");
    ball->transform.SetPosition({0, 0, 5});
    ball->AddComponent<SphereCollider>()->SetRadius(1.5f);
    GameObject* pill = world->CreateGameObject("Pill");
    pill->transform.SetPosition({0, 0, 10});
    pill->AddComponent<CapsuleCollider>()->SetSize(0.5f, 3);
    GameObject* log = world->CreateGameObject("Log");
    // A quarter turn about z lays the capsule along x, so its straight part runs from x = -1 to 1
    // and its tips reach x = -1.5 and 1.5.
    log->transform.SetPositionAndRotation({0, 0, 40}, Quaternion::Euler(0, 0, 90));
    log->AddComponent<CapsuleCollider>()->SetSize(0.5f, 3);
    world->Step(1);

    struct Row {
        const char* rule;
        Vector3 origin, direction;
        const char* expect;  // object hit, or "" for none
        float distance;
        Vector3 normal;
    };
    // Half the width of a circle of radius 0.5 when cut 0.2 off its centre: sqrt(0.25 - 0.04),
    // about 0.458. The ray at the capsule's side therefore travels 5 - 0.458 = 4.542.
    const float sideX = std::sqrt(0.25f - 0.04f);
    // Two rows traced. Slanting in through x: from local (3, 2, 0), x reaches the face at 1 after
    // 2 units along each axis, where y is 0 and inside, so the distance is 2 * sqrt(2). Off-centre
    // sphere: at y = 0.9 the radius 1.5 leaves sqrt(2.25 - 0.81) = 1.2 sideways, so the ray
    // travels 5 - 1.2 = 3.8 and the normal is (-1.2, 0.9) / 1.5 = (-0.8, 0.6).
    const Row rows[] = {
        {"tilted box, square on its x face", boxAt + tilt * Vector3{5, 0.2f, 0.5f}, tilt * Vector3{-1, 0, 0}, "Tilted",
         4, tilt * Vector3{1, 0, 0}},
        {"tilted box, slanting in through x", boxAt + tilt * Vector3{3, 2, 0}, tilt * Vector3{-1, -1, 0}, "Tilted",
         2 * std::sqrt(2.0f), tilt * Vector3{1, 0, 0}},
        {"tilted box, slanting in through the top", boxAt + tilt * Vector3{0.5f, 3, 4}, tilt * Vector3{0, -1, -1},
         "Tilted", 2.5f * std::sqrt(2.0f), tilt * Vector3{0, 1, 0}},
        {"a body's tilted box", bodyAt + tilt * Vector3{0.3f, -0.2f, -6}, tilt * Vector3{0, 0, 1}, "Crate", 4,
         tilt * Vector3{0, 0, -1}},
        {"sphere, off centre", {-5, 0.9f, 5}, {1, 0, 0}, "Ball", 3.8f, {-0.8f, 0.6f, 0}},
        {"sphere, from above", {0, 4, 5}, {0, -1, 0}, "Ball", 2.5f, {0, 1, 0}},
        {"capsule's side", {-5, 0.3f, 10.2f}, {1, 0, 0}, "Pill", 5 - sideX, Vector3{-sideX, 0, 0.2f} / 0.5f},
        {"capsule's round end, from the side", {-5, 1.3f, 10}, {1, 0, 0}, "Pill", 4.6f, {-0.8f, 0.6f, 0}},
        {"capsule's round end, from above", {0.3f, 5, 10}, {0, -1, 0}, "Pill", 3.6f, {0.6f, 0.8f, 0}},
        {"lying capsule, from above", {0.7f, 5, 40}, {0, -1, 0}, "Log", 4.5f, {0, 1, 0}},
        {"lying capsule, end on", {-5, 0.2f, 40}, {1, 0, 0}, "Log", 5 - 1 - std::sqrt(0.25f - 0.04f),
         {-std::sqrt(0.25f - 0.04f) / 0.5f, 0.4f, 0}},
        {"inside the tilted box", boxAt + tilt * Vector3{0.9f, 0.4f, 1.9f}, {1, 0, 0}, "", 0, {}},
        {"inside the body's box", bodyAt, {0, 1, 0}, "", 0, {}},
        {"inside the sphere", {0, 1.4f, 5}, {0, 1, 0}, "", 0, {}},
        {"inside the capsule's round end", {0, 1.4f, 10}, {0, 1, 0}, "", 0, {}},
        {"beside the capsule", {0.6f, -3, 10}, {0, 1, 0}, "", 0, {}},
    };
    constexpr float kReach = 20;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        // Some rows give slanting directions such as (-1, -1, 0). With unit length, dir * kReach
        // ends the line cast exactly where the ray ends, and dir * distance gives the hit point.
        const Vector3 dir = row.direction.Normalized();
        auto hit = Physics().Raycast(row.origin, dir, kReach, kDefault);
        EXPECT_EQ(hit ? hit->Object()->Name() : std::string(), row.expect);
        RaycastHit lineHit;
        // The same segment is asked three ways: as a ray, as a line cast that fills in a hit, and
        // as one that just answers yes or no. All three must agree.
        const bool reported = Physics().Linecast(row.origin, row.origin + dir * kReach, kDefault, &lineHit);
        EXPECT_EQ(reported, hit.has_value());
        EXPECT_EQ(Physics().Linecast(row.origin, row.origin + dir * kReach, kDefault), hit.has_value());
        // Rows that expect no hit end here, so their zero distance and zero normal are
        // placeholders that are not compared.
        if (!hit) continue;
        EXPECT_NEAR(hit->distance, row.distance, 1e-4f);
        EXPECT_NEAR(lineHit.distance, row.distance, 1e-4f);
        const Vector3 expected = row.normal.Normalized();
        EXPECT_LT((hit->normal - expected).Magnitude(), 1e-4f)
            << "normal (" << hit->normal.x << ", " << hit->normal.y << ", " << hit->normal.z << ")";
        EXPECT_LT((hit->point - (row.origin + dir * row.distance)).Magnitude(), 1e-4f);
    }
}

TEST_F(QueriesTest, ZeroDirectionHitsNothing) {
    Box("Target", {0, 0, 0}, {2, 2, 2});
    // Origin, reach and box match the plain hit in RuleTable, so the direction is the one thing
    // that can turn this into a miss.
    EXPECT_FALSE(Physics().Raycast({-5, 0, 0}, {0, 0, 0}, 10, kDefault));
}

TEST_F(QueriesTest, RayStartingInsideOneChildOfACompoundHitsTheOther) {
    Rigidbody* body = Body("Car", {0, 0, 0}, {2, 2, 2}, 1, false);
    GameObject* second = world->CreateGameObject("Trailer", &body->gameObject->transform);
    // The trailer covers x = 3 to 5 and the car's own box x = -1 to 1. From the origin the ray
    // must drop the box it starts in but keep looking through the rest of the same body, reaching
    // the trailer after 3 m.
    second->transform.SetLocalPosition({4, 0, 0});
    second->AddComponent<BoxCollider>()->SetSize({2, 2, 2});
    world->Step(1);
    auto hit = Physics().Raycast({0, 0, 0}, {1, 0, 0}, 10, kDefault);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Object()->Name(), "Trailer");
    EXPECT_NEAR(hit->distance, 3, 1e-3);
    // The trailer has no Rigidbody of its own, so its hit reports the parent's.
    EXPECT_EQ(hit->Body(), body);
}

// A body of a box and a hull (a 1 m cube of points): the hull part is met by
// Bullet's ray, the box exactly, and the closer of the two wins.
TEST_F(QueriesTest, ABodysHullAndBoxPartsAreBothFound) {
    Rigidbody* body = Body("Cart", {0, 0, 0}, {2, 2, 2}, 1, false);
    auto cube = std::make_shared<CollisionMesh>();
    for (float x : {-0.5f, 0.5f})
        for (float y : {-0.5f, 0.5f})
            for (float z : {-0.5f, 0.5f}) cube->vertices.push_back({x, y, z});
    // These two triangles cover just the face at x = -0.5. The rows below also expect a hit on the
    // far face, so the shape must come from the points and not from the triangles.
    cube->triangles = {0, 1, 2, 1, 3, 2};
    GameObject* hull = world->CreateGameObject("Hull", &body->gameObject->transform);
    hull->transform.SetLocalPosition({4, 0, 0});
    hull->AddComponent<MeshCollider>()->SetMesh(cube);
    world->Step(1);
    struct Row {
        const char* rule;
        Vector3 origin, direction;
        const char* expect;
        float distance;
    };
    // The box's faces are at x = -1 and 1, the hull's at 3.5 and 4.5. From x = 10 the hull is 10 -
    // 4.5 = 5.5 away; from its centre at 4 the box's face at 1 is 3 away.
    const Row rows[] = {
        {"the hull first", {10, 0, 0}, {-1, 0, 0}, "Hull", 5.5f},
        {"the box first", {-10, 0, 0}, {1, 0, 0}, "Cart", 9},
        {"from inside the hull, the box", {4, 0, 0}, {-1, 0, 0}, "Cart", 3},
        {"from inside the box, the hull", {0, 0, 0}, {1, 0, 0}, "Hull", 3.5f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        auto hit = Physics().Raycast(row.origin, row.direction, 20, kDefault);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->Object()->Name(), row.expect);
        EXPECT_NEAR(hit->distance, row.distance, 0.02f);  // a hull's margin is 1 cm
        // The rays run along x into faces square to it, so the normal is the reversed direction.
        EXPECT_NEAR(hit->normal.x, -row.direction.x, 1e-3f);
        EXPECT_TRUE(Physics().Linecast(row.origin, row.origin + row.direction * 20, kDefault));
    }
}

TEST_F(QueriesTest, LinecastIgnoresHitsWithinTheEndSlop) {
    Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    Box("Pillar", {0, 1, 3}, {1, 2, 1});
    struct Row {
        const char* rule;
        Vector3 from, to;
        bool blocked;
    };
    // The floor's top is y = 0 and the pillar's near face z = 2.5. Ends 1 cm past a surface are
    // let through, while 3 cm past the pillar's face or 5 cm into the floor is blocked, so the
    // slop must lie between 1 and 3 cm. The last row is 1.5 cm long in all and still crosses the
    // floor's surface unblocked.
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

// A line cast that needs no hit stops at the first collider it meets; it
// must block exactly where the reporting cast is blocked.
TEST_F(QueriesTest, LinecastWithoutAHitAgreesWithTheReportingOne) {
    LoadFixture("shapes.json", {"panel.mesh.json"});
    GameObject* tilted = Box("Tilted", {0, 0, 30}, {2, 1, 3});
    tilted->transform.SetRotation(Quaternion::Euler(30, 45, 10));
    // The tilted box joins a scene that is already loaded; the step runs with all shapes in place
    // before the comparison starts.
    world->Step(1);
    struct Row {
        const char* rule;
        Vector3 from, to;
        bool blocked;
    };
    // Near misses and near hits keep 2 cm or more from the surface. The box's top is at y = 1, so
    // 1.02 passes and 0.98 is blocked. The scaled box's face is at x = -0.5, so a line that ends
    // at -0.3 is 20 cm inside.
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
    // A fixed seed gives the same lines on each run, so a failing line number can be reproduced.
    uint32_t seed = 12345;
    auto next = [&seed](float lo, float hi) {
        // Unsigned arithmetic wraps by definition, so the sequence is the same on all platforms.
        // The upper 24 bits are kept because a float holds them exactly; dividing by 2^24 gives a
        // fraction from 0 to just under 1.
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    int blocked = 0, clear = 0;
    for (int i = 0; i < 400; ++i) {
        // Braces make the three calls run left to right. With parentheses the order would be up to
        // the compiler, and so would the lines tested. The z range of -2 to 32 spans all the
        // shapes, from the box at 0 to the tilted one at 30.
        const Vector3 from{next(-4, 4), next(-3, 3), next(-2, 32)};
        const Vector3 to{next(-4, 4), next(-3, 3), next(-2, 32)};
        const bool reported = reporting(from, to);
        bool grazes = false;
        // Both ends move together, so the line keeps its direction. Once one shift changes the
        // verdict, the short circuit skips the remaining casts.
        for (Vector3 s : shifts) grazes = grazes || reporting(from + s, to + s) != reported;
        if (grazes) continue;
        // Counts the lines that do not graze, whether blocked or not; it is not the number of
        // unblocked lines.
        ++clear;
        blocked += reported;
        EXPECT_EQ(Physics().Linecast(from, to, kDefault), reported) << "line " << i;
    }
    // Guards against an empty comparison: of 400 lines more than 300 must be judged, with more
    // than 40 blocked and more than 40 unblocked. Moving shapes or changing the ranges can upset
    // these limits.
    EXPECT_GT(clear, 300);
    EXPECT_GT(blocked, 40);
    EXPECT_LT(blocked, clear - 40);
}

TEST_F(QueriesTest, EachPeerSeesOnlyItsOwnColliders) {
    Box("Mine", {0, 0, 0}, {2, 2, 2});
    auto other = MakeWorld();
    EXPECT_FALSE(PhysicsWorld::Of(*other).Raycast({-5, 0, 0}, {1, 0, 0}, 10, kDefault));
    // MakeWorld left the other world current, so the first one has to be made current again before
    // it is queried.
    world->MakeCurrent();
    EXPECT_TRUE(Physics().Raycast({-5, 0, 0}, {1, 0, 0}, 10, kDefault));
}

TEST_F(QueriesTest, CharacterIsHitOnItsControllerCapsuleNotItsSensor) {
    CharacterController* k = Character("Hero", {0, 0, 0});
    world->Step(1);
    auto hit = Physics().Raycast({-5, 1, 0}, {1, 0, 0}, 10, LayerMask::Of({6}));
    ASSERT_TRUE(hit);
    // The hit names a child object that carries the controller's capsule, not "Hero" itself. Code
    // that needs the character has to go through the parent, as the next check does.
    EXPECT_EQ(hit->Object()->Name(), "KCCCollider");
    EXPECT_EQ(hit->Object()->transform.Parent(), &k->gameObject->transform);
    EXPECT_EQ(hit->layer, 6);
    // The capsule's side is at x = -0.3, so the ray from -5 travels 4.7.
    EXPECT_NEAR(hit->distance, 4.7f, 1e-3);
    // From inside the capsule (a first-person camera) the character is not hit.
    EXPECT_FALSE(Physics().Raycast({0, 1.6f, 0}, {1, 0, 0}, 10, LayerMask::Of({6})));
}

}  // namespace
}  // namespace physics_test
