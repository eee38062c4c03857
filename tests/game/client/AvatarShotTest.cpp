// Another player in the desktop client's picture is a dressed avatar: two
// peers of the shared session of "Level 0" in one process, the first drawing
// through the OpenGL renderer (skips without a display). Bob's blue suit and
// magenta visor are seen once he stands in front of Alice.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/render/LevelPeers.h"
#include "platform/desktop/Codecs.h"
#include "platform/desktop/DesktopClient.h"
#include "platform/desktop/GlRenderer.h"
#include "platform/render/Camera.h"
#include "support/ClientWindow.h"

namespace {

using namespace leveltest;
using plat::desktop::RgbaImage;

class AvatarShotTest : public LevelPeersTest {
protected:
    ~AvatarShotTest() override { client.reset(); }

    // Pixels of a pure hue, however dim the light: the suit's blue and the
    // visor's magenta (the level is yellow and brown, the arms red).
    static int BluePixels(const RgbaImage& image) {
        int n = 0;
        for (size_t i = 0; i + 3 < image.pixels.size(); i += 4)
            n += image.pixels[i + 2] > 35 && image.pixels[i] < 25 && image.pixels[i + 1] < 25;
        return n;
    }
    static int MagentaPixels(const RgbaImage& image) {
        int n = 0;
        for (size_t i = 0; i + 3 < image.pixels.size(); i += 4)
            n += image.pixels[i] > 50 && image.pixels[i + 2] > 35 && image.pixels[i + 1] < 20;
        return n;
    }
    RgbaImage Picture() {
        cluster.Step(1);
        return client->Renderer().ReadScreen();
    }

    std::unique_ptr<plat::desktop::DesktopClient> client;
};

TEST_F(AvatarShotTest, AnotherPlayerIsDrawnInTheSuitOfHisAvatarString) {
    std::string error;
    Peer& a = AddPeer("alice", [&](plat::World& w) { client = testing_support::OpenSmallClient(w, error); });
    if (!client) GTEST_SKIP() << "no display: " << error;
    Peer& b = AddPeer("bob", {}, "M,magenta,blue,blue,black,black,Vusk");
    ASSERT_TRUE(InRound(a));
    ASSERT_TRUE(InRound(b));
    testing_support::StepSeconds(cluster, 1.5);  // the fade-in of the level is over

    // Bob may have spawned in Alice's view: he waits behind her first.
    plat::Vector3 ahead;
    {
        plat::CurrentWorldScope scope(*a.world);
        plat::Vector3 forward = plat::Camera::Main(*a.world)->GetTransform().Forward();
        forward.y = 0;
        ahead = forward.Normalized();
    }
    {
        plat::CurrentWorldScope scope(*b.world);
        plat::Vector3 feet = a.Mine()->GetTransform().Position();
        b.Mine()->TeleportTo(feet - ahead * 1.5f, plat::Quaternion::LookRotation(ahead));
    }
    testing_support::StepSeconds(cluster, 1);

    {
        plat::CurrentWorldScope scope(*a.world);
        RgbaImage before = Picture();
        testing_support::Keep(before, "avatar-before.png");
        EXPECT_LT(BluePixels(before), 20) << "nothing blue in view yet";
    }

    // Bob steps in front of Alice, two and a half metres ahead, facing her.
    {
        plat::CurrentWorldScope scope(*b.world);
        plat::Vector3 feet = a.Mine()->GetTransform().Position();
        b.Mine()->TeleportTo(feet + ahead * 2.5f, plat::Quaternion::LookRotation(ahead * -1.0f));
    }
    testing_support::StepSeconds(cluster, 1);

    plat::CurrentWorldScope scope(*a.world);
    RgbaImage seen = Picture();
    testing_support::Keep(seen, "avatar-bob.png");
    EXPECT_GT(BluePixels(seen), 400) << "Bob's suit";
    EXPECT_GT(MagentaPixels(seen), 15) << "Bob's visor";
}

}  // namespace
