// Which camera the player looks through in a round of the real "Level 0":
// two peers of one shared session in one process, the pipeline recording
// what each peer draws.
#include "game/render/LevelPeers.h"

namespace {

using namespace leveltest;

class LevelCamerasTest : public LevelPeersTest {};

TEST_F(LevelCamerasTest, TheLocalPlayersCameraDrawsLastInARoundAndTheFallbackAfterDeath) {
    Peer& a = AddPeer("alice");
    Peer& b = AddPeer("bob");
    ASSERT_TRUE(InRound(a));
    ASSERT_TRUE(InRound(b));
    cluster.Step(10);

    for (Peer* p : {&a, &b}) {
        SCOPED_TRACE(p->user);
        std::vector<std::string> drawn = p->ScreenCameras(cluster);
        // The level's fallback camera and this peer's own player's camera
        // (the other player's was removed on this peer); the player's is
        // the picture on the screen.
        ASSERT_EQ(drawn, (std::vector<std::string>{"Fallback Camera", "Player Camera"}));
        plat::CurrentWorldScope scope(*p->world);
        const auto begins = p->recorder.OfKind(Kind::BeginCamera);
        plat::GameObject* shown = nullptr;
        for (auto* cam : p->world->FindObjectsOfType<plat::Camera>())
            if (cam->gameObject->Name() == begins.back()->camera) shown = cam->gameObject;
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->transform.IsChildOf(&p->Mine()->GetTransform())) << "the picture is the local player's view";
        EXPECT_EQ(plat::Camera::Main(*p->world)->gameObject, shown);
    }

    // Alice dies: after the despawn her screen shows the fallback camera
    // alone, while Bob still looks through his own player's eyes.
    {
        plat::CurrentWorldScope scope(*a.world);
        Player* me = a.Mine();
        me->Rpc(&Player::RPC_Hit, 1000.0f, plat::Vector3{1, 0, 0});
    }
    testing_support::StepSeconds(cluster, 4.5);
    EXPECT_EQ(a.Mine(), nullptr);
    EXPECT_EQ(a.ScreenCameras(cluster), (std::vector<std::string>{"Fallback Camera"}));
    EXPECT_EQ(b.ScreenCameras(cluster), (std::vector<std::string>{"Fallback Camera", "Player Camera"}));
}

}  // namespace
