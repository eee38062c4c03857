// Navigation meshes from a level's colliders, the baked file and its hash,
// and the readings of an agent as it plans, follows, stops and is disabled.
// The yard: a 20 x 20 floor with a 12 m wall across its middle (z = 0).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/nav/NavGeometry.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavSystem.h"
#include "platform/physics/PhysicsTypes.h"

namespace {

using namespace plat;
using namespace plat::nav;
namespace fs = std::filesystem;

// Each test works on its own temporary copy of the yard scene, so it can write a baked mesh or a
// build list beside the scene without touching the fixture. Open() makes a new world over that
// directory and looks the agent up again; what a test got from an earlier world must not be used
// after a second Open(). The agent is driven by hand: a test sets a destination, calls
// Nav().Update() to plan, reports positions with SetSimulatedPosition() and reads distance,
// velocity and corner in between. No distance to go reads as infinity.
constexpr float kInf = NavMeshAgent::kInfinity;

class NavTest : public ::testing::Test {
protected:
    NavTest() {
        // The scene names its components by type, so the types must be registered before Open()
        // loads it. The registry is declared before the world, which keeps a pointer to it, and is
        // therefore destroyed after it.
        RegisterPhysicsTypes(types);
        types.Register<NavMeshAgent>("NavMeshAgent");
        // The test's name keeps the tests of one run in separate directories.
        content = fs::temp_directory_path() / ("nav-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(content / "Scenes");
        // A run that was cut short may have left this directory behind; without the overwrite
        // option the copy would throw on the old file.
        fs::copy_file(fs::path(TEST_FIXTURES) / "nav" / "Yard.scene", content / "Scenes" / "Yard.scene",
                      fs::copy_options::overwrite_existing);
    }
    ~NavTest() override { fs::remove_all(content); }

    void Open() {
        WorldOptions o;
        o.contentDir = content.string();
        o.types = &types;
        // On a second Open() the new world is built before the assignment destroys the old one,
        // and only then made current.
        world = std::make_unique<World>(o);
        world->MakeCurrent();
        ASSERT_TRUE(world->LoadSceneFileNow("Scenes/Yard.scene"));
        agent = world->Find("Monster")->GetComponent<NavMeshAgent>();
        ASSERT_NE(agent, nullptr);
    }
    NavSystem& Nav() { return world->States().Get<NavSystem>(); }
    void Bake(const NavMesh& mesh) {
        const auto bytes = mesh.FileBytes();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and is complete when the next Open() looks for it. Binary mode keeps newline
        // translation from changing the bytes.
        std::ofstream(content / "Scenes" / "Yard.navmesh", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    TypeRegistry types;
    fs::path content;
    std::unique_ptr<World> world;
    NavMeshAgent* agent = nullptr;
};

TEST_F(NavTest, TheYardBuildsAndItsFileRoundTrips) {
    Open();
    const NavGeometry g = CollectStaticGeometry(*world);
    // Two boxes of 6 faces with 2 triangles each make 24.
    EXPECT_EQ(g.TriangleCount(), 24) << "two boxes; the trigger and the agent add nothing";
    std::string error;
    auto mesh = NavMesh::Build(g, {}, error);
    ASSERT_NE(mesh, nullptr) << error;
    EXPECT_GT(mesh->PolygonCount(), 0);

    auto again = NavMesh::FromFile(mesh->FileBytes());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Hash(), mesh->Hash());
    EXPECT_EQ(again->PolygonCount(), mesh->PolygonCount());

    auto cut = mesh->FileBytes();
    // One missing byte at the end is enough to make the file unreadable, and so is an empty one:
    // both must give null, not a partial mesh.
    cut.resize(cut.size() - 1);
    EXPECT_EQ(NavMesh::FromFile(cut), nullptr);
    EXPECT_EQ(NavMesh::FromFile({}), nullptr);
}

TEST_F(NavTest, TheHashFollowsTheGeometryAndNotTheOrderOfLoading) {
    Open();
    const NavHash first = HashOf(CollectStaticGeometry(*world), {});
    EXPECT_EQ(HashOf(CollectStaticGeometry(*world), {}), first);
    world->Find("Wall")->transform.SetPosition({0, 1.5f, 1});
    EXPECT_NE(HashOf(CollectStaticGeometry(*world), {}), first);
    NavBuildSettings wider;
    wider.agentRadius = 0.5f;
    // The wall goes back to z = 0 first, so that the comparison below is about the agent's radius
    // and not about a moved wall.
    world->Find("Wall")->transform.SetPosition({0, 1.5f, 0});
    EXPECT_NE(HashOf(CollectStaticGeometry(*world), wider), first);
}

TEST_F(NavTest, AMatchingBakedFileIsUsedAndAStaleOneIsRebuilt) {
    Open();
    std::string error;
    auto built = NavMesh::Build(CollectStaticGeometry(*world), {}, error);
    ASSERT_NE(built, nullptr);
    Bake(*built);

    Open();
    ASSERT_NE(Nav().Mesh(), nullptr);
    // A mesh exists after a rebuild too, so the missing log line is what shows that the baked file
    // was taken.
    EXPECT_FALSE(world->GetLog().Contains(LogLevel::Info, "navmesh rebuilt"));

    // The same scene as the game loads it: from the build list, by its
    // project path.
    fs::create_directories(content / "Project");
    std::ofstream(content / "Project" / "build.json") << R"({"scenes": ["Assets/Scenes/Yard.scene"]})";
    Open();
    // Index 0 is the first entry of the list written above. The path read after the step starts
    // with Assets/, while scene and mesh lie directly under Scenes/, and the baked file must be
    // found all the same.
    world->Scenes().LoadScene(0);
    world->Step(1);
    ASSERT_EQ(world->Scenes().ActiveScene().path, "Assets/Scenes/Yard.scene");
    ASSERT_NE(Nav().Mesh(), nullptr);
    EXPECT_FALSE(world->GetLog().Contains(LogLevel::Info, "navmesh rebuilt"));

    // A file baked before the wall moved.
    world->Find("Wall")->transform.SetPosition({0, 1.5f, 3});
    // The wall was moved only in the loaded world. The scene file still has it at z = 0, so the
    // next Open() computes a hash that differs from the one in this file.
    Bake(*NavMesh::Build(CollectStaticGeometry(*world), {}, error));
    Open();
    ASSERT_NE(Nav().Mesh(), nullptr);
    EXPECT_TRUE(world->GetLog().Contains(LogLevel::Info, "navmesh rebuilt for Yard"));
}

TEST_F(NavTest, ADestinationIsPendingUntilTheNextUpdateThenMeasuredAroundTheWall) {
    Open();
    EXPECT_FALSE(agent->PathPending());
    EXPECT_EQ(agent->RemainingDistance(), kInf) << "no destination";
    EXPECT_EQ(agent->DesiredVelocity(), Vector3{});
    EXPECT_EQ(agent->SteeringTarget(), agent->SimulatedPosition());

    agent->SetDestination({-2, 0, 5});
    EXPECT_TRUE(agent->PathPending());
    // Waiting for a plan reads the same as having no destination, so a check such as "distance
    // below 2" cannot pass before the path is known.
    EXPECT_EQ(agent->RemainingDistance(), kInf);
    Nav().Update();
    ASSERT_FALSE(agent->PathPending());
    const float around = agent->RemainingDistance();
    EXPECT_TRUE(std::isfinite(around));
    EXPECT_GT(around, 11.0f) << "the straight line through the wall is 10 m; the path goes round its end";
    // The wall ends at x = -6. From (-2, -5) round that end to (-2, 5) is about 2 * sqrt(4 * 4 + 5
    // * 5) = 12.8 m, plus a little for keeping clear of the wall.
    EXPECT_LT(around, 16.0f);

    // The first corner is at the wall's end, and the agent is sent toward it at its speed.
    const Vector3 corner = agent->SteeringTarget();
    // Half of 12 m is 6, and either end of the wall will do, hence the absolute value.
    EXPECT_GT(std::fabs(corner.x), 6.0f);
    EXPECT_NEAR(agent->DesiredVelocity().Magnitude(), 2.0f, 1e-4f);
}

TEST_F(NavTest, FollowingThePathShortensItAndItsEndReadsZero) {
    Open();
    agent->SetDestination({-2, 0, -1});
    Nav().Update();
    const float start = agent->RemainingDistance();
    EXPECT_NEAR(start, 4.0f, 0.2f);
    // Steps under a metre slide along the surface and keep the path.
    for (float z : {-4.2f, -3.4f, -3.0f}) agent->SetSimulatedPosition({-2, 0, z});
    EXPECT_FALSE(agent->PathPending());
    EXPECT_NEAR(agent->RemainingDistance(), start - 2.0f, 0.2f);
    for (float z : {-2.2f, -1.4f, -1.0f}) agent->SetSimulatedPosition({-2, 0, z});
    EXPECT_NEAR(agent->RemainingDistance(), 0.0f, 0.05f);

    // A jump of more than a metre re-seats the agent and plans again.
    agent->SetSimulatedPosition({-2, 0, -5});
    EXPECT_TRUE(agent->PathPending());
    EXPECT_EQ(agent->DesiredVelocity(), Vector3{}) << "the stopping distance is 0: arrived";
}

TEST_F(NavTest, AMovingTargetNextToThePathsEndIsTakenWithoutPlanning) {
    Open();
    agent->SetDestination({-2, 0, -1});
    Nav().Update();
    agent->SetDestination({-2.05f, 0, -1});
    EXPECT_FALSE(agent->PathPending()) << "within 0.1 m: the same target";
    // The end moves by about 0.6 m here, more than the 0.1 m that counts as the same target, so
    // the path's end has to follow.
    agent->SetDestination({-1.5f, 0, -1.2f});
    EXPECT_FALSE(agent->PathPending()) << "slid along the surface";
    EXPECT_TRUE(std::isfinite(agent->RemainingDistance()));
    agent->SetDestination({-2, 0, 6});
    EXPECT_TRUE(agent->PathPending()) << "behind the wall: planned again";
}

TEST_F(NavTest, StopKeepsThePathAndDisablingDropsIt) {
    Open();
    agent->SetDestination({4, 0, -5});
    Nav().Update();
    agent->Stop();
    EXPECT_EQ(agent->DesiredVelocity(), Vector3{});
    EXPECT_TRUE(std::isfinite(agent->RemainingDistance()));
    agent->Release();
    // The destination lies at greater x than the agent, and no Update() ran since Stop(): the kept
    // path is simply taken up again.
    EXPECT_GT(agent->DesiredVelocity().x, 0.0f);

    agent->SetAgentEnabled(false);
    EXPECT_EQ(agent->RemainingDistance(), kInf) << "never 0, or a monster would strike from afar";
    agent->SetDestination({0, 0, -8});
    EXPECT_FALSE(agent->PathPending()) << "ignored while disabled";
    agent->SetAgentEnabled(true);
    EXPECT_TRUE(agent->IsOnMesh());
    // Neither the destination dropped by disabling nor the one set while disabled comes back; a
    // new SetDestination() is needed.
    EXPECT_EQ(agent->RemainingDistance(), kInf);
}

TEST_F(NavTest, OffTheMeshUntilAPositionOnItAgain) {
    Open();
    agent->SetDestination({4, 0, -5});
    Nav().Update();
    // The floor reaches only 10 m from its centre, so this point has no mesh near it.
    agent->SetSimulatedPosition({40, 0, 40});
    EXPECT_FALSE(agent->IsOnMesh());
    EXPECT_EQ(agent->RemainingDistance(), kInf);
    agent->SetSimulatedPosition({-2, 0, -5});
    EXPECT_TRUE(agent->IsOnMesh());
    EXPECT_TRUE(agent->PathPending()) << "the destination is kept and planned again";
    Nav().Update();
    // From (-2, -5) to (4, -5) is a straight 6 m.
    EXPECT_NEAR(agent->RemainingDistance(), 6.0f, 0.2f);
}

TEST_F(NavTest, ADestinationOffTheMeshFailsToPlanAndReadsNoPath) {
    Open();
    agent->SetDestination({0, 0, 40});
    Nav().Update();
    // A failed plan still ends the waiting. Infinity with nothing pending is how a caller tells it
    // from a plan that is yet to come.
    EXPECT_FALSE(agent->PathPending());
    EXPECT_EQ(agent->RemainingDistance(), kInf);
    EXPECT_EQ(agent->SteeringTarget(), agent->SimulatedPosition());
}

}  // namespace
