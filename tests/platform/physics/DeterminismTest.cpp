// Same inputs, same results, peer by peer; and the frame conventions at the
// border with Bullet.
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <sstream>

#include "PhysicsFixture.h"
#include "platform/physics/BulletMath.h"

namespace physics_test {
namespace {

class DeterminismTest : public PhysicsFixture {
protected:
    // A pile of boxes, a character walking through a trigger, 10 s of
    // frames; every pose of every step, as text with all float bits.
    struct Peer {
        std::unique_ptr<World> world;
        std::vector<Rigidbody*> boxes;
        CharacterController* walker = nullptr;
        EventLog* zone = nullptr;
        std::ostringstream log;
    };

    void Build(Peer& p) {
        p.world = MakeWorld();
        std::swap(world, p.world);
        Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
        for (int i = 0; i < 12; ++i) {
            Rigidbody* b = Body("Box" + std::to_string(i), {0.3f * (i % 3), 1 + 1.1f * i, 0.2f * (i % 2)}, {1, 1, 1});
            b->gameObject->transform.SetRotation(Quaternion::Euler(0, 7.0f * i, 3.0f * i));
            p.boxes.push_back(b);
        }
        p.walker = Character("Walker", {-6, 0.5f, 0});
        p.walker->SetGravity(-39.24f);
        p.zone = Trigger("Zone", {0, 1, 0}, {3, 2, 3})->GetComponent<EventLog>();
        std::swap(world, p.world);
    }

    void Frame(Peer& p, int frame) {
        p.world->MakeCurrent();
        p.walker->Move({2, 0, 0.3f * std::sin(frame * 0.05f)}, frame % 90 == 0 ? 4.0f : 0.0f, 0.02f);
        p.world->Step(1);
        p.log.precision(9);
        for (Rigidbody* b : p.boxes) {
            Vector3 x = b->gameObject->transform.Position();
            Quaternion q = b->gameObject->transform.Rotation();
            p.log << x.x << ' ' << x.y << ' ' << x.z << ' ' << q.x << ' ' << q.y << ' ' << q.z << ' ' << q.w << '\n';
        }
        Vector3 w = p.walker->Position();
        p.log << w.x << ' ' << w.y << ' ' << w.z << ' ' << p.zone->lines.size() << '\n';
    }

    std::pair<std::string, std::string> Run() {
        Peer a, b;
        Build(a);
        Build(b);
        for (int f = 0; f < 500; ++f) {
            Frame(a, f);
            Frame(b, f);
        }
        EXPECT_EQ(a.zone->Count("enter Walker"), 1);
        return {a.log.str(), b.log.str()};
    }
};

TEST_F(DeterminismTest, TwoPeersAndTwoRunsGiveTheSamePoses) {
    auto first = Run();
    auto second = Run();
    EXPECT_EQ(first.first, first.second);
    EXPECT_EQ(first.first, second.first);
    EXPECT_EQ(first.second, second.second);
    // Bullet's process-wide hooks stay unset: they would mix peers.
    EXPECT_EQ(gContactAddedCallback, nullptr);
    EXPECT_EQ(gContactStartedCallback, nullptr);
    EXPECT_EQ(gContactEndedCallback, nullptr);
    EXPECT_EQ(gContactProcessedCallback, nullptr);
    EXPECT_FALSE(gDisableDeactivation);
}

TEST(PhysicsConventionsTest, RotationsCrossIntoBulletUnchanged) {
    // Euler (30, 45, 60): about z, then x, then y, so q = qY * qX * qZ.
    const double h = 3.14159265358979323846 / 360.0;
    const double cx = std::cos(30 * h), sx = std::sin(30 * h);
    const double cy = std::cos(45 * h), sy = std::sin(45 * h);
    const double cz = std::cos(60 * h), sz = std::sin(60 * h);
    // (qY * qX) * qZ, with (w, x, y, z) Hamilton products.
    const double w1 = cy * cx, x1 = cy * sx, y1 = sy * cx, z1 = -sy * sx;
    const Quaternion byHand{static_cast<float>(x1 * cz + y1 * sz), static_cast<float>(y1 * cz - x1 * sz),
                            static_cast<float>(w1 * sz + z1 * cz), static_cast<float>(w1 * cz - z1 * sz)};
    const Quaternion q = Quaternion::Euler(30, 45, 60);
    EXPECT_NEAR(std::fabs(Dot(q, byHand)), 1, 1e-6);
    // Bullet turns vectors the same way.
    const btTransform t = bt::Pose({0, 0, 0}, q);
    for (Vector3 v : {Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 1}}) {
        EXPECT_NEAR(Distance(bt::FromBt(t * bt::ToBt(v)), q * v), 0, 1e-5);
    }
}

TEST_F(DeterminismTest, MirroredImportKeepsAFloorFacingUp) {
    // A floor quad as a right-handed file stores it: it faces up there.
    const std::vector<Vector3> file{{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    const std::vector<int> tris{0, 2, 1, 0, 3, 2};
    auto facing = [&](const std::vector<Vector3>& v, const std::vector<int>& t) {
        return Cross(v[t[1]] - v[t[0]], v[t[2]] - v[t[0]]).y;
    };
    ASSERT_GT(facing(file, tris), 0);
    std::vector<Vector3> mirroredOnly;
    for (Vector3 v : file) mirroredOnly.push_back({-v.x, v.y, v.z});
    ASSERT_LT(facing(mirroredOnly, tris), 0);  // the classic fault: a level with no floor
    auto mesh = std::make_shared<CollisionMesh>(CollisionMesh::FromRightHanded(file, tris));
    EXPECT_GT(facing(mesh->vertices, mesh->triangles), 0);
    GameObject* floor = world->CreateGameObject("Imported");
    floor->AddComponent<MeshCollider>()->SetMesh(mesh);
    EXPECT_TRUE(Physics().Raycast({1, 2, 1}, {0, -1, 0}, 5, LayerMask::Of({0})));
    EXPECT_FALSE(Physics().Raycast({1, -2, 1}, {0, 1, 0}, 5, LayerMask::Of({0})));
}

}  // namespace
}  // namespace physics_test
