// Another player's name tag in the desktop client's picture: two peers of the
// shared session of "Level 0" in one process, the first drawing through the
// OpenGL renderer (skips without a display). The tag's name is drawn, and a
// wall between the viewer and the tag hides it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/render/LevelPeers.h"
#include "platform/desktop/Codecs.h"
#include "platform/desktop/DesktopClient.h"
#include "platform/desktop/GlRenderer.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"
#include "support/ClientWindow.h"

namespace {

using namespace leveltest;
using plat::desktop::RgbaImage;

struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // from the top-left, x1 and y1 excluded
};

class NameTagTest : public LevelPeersTest {
protected:
    ~NameTagTest() override { client.reset(); }

    // Where a text of a world canvas lands in the viewer's picture.
    static PixelBox OnScreen(const plat::ui::Text& text, const plat::Camera& cam, int height) {
        auto* rt = text.GetRectTransform();
        const plat::ui::Canvas* root = plat::ui::CanvasOf(*text.gameObject)->RootCanvas();
        plat::Matrix4 toWorld = root->GetTransform().LocalToWorldMatrix() * rt->CanvasMatrix();
        const plat::Rect r = rt->GetRect();
        PixelBox box{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
        for (plat::Vector2 c : {plat::Vector2{r.XMin(), r.YMin()}, {r.XMax(), r.YMin()}, {r.XMin(), r.YMax()}, {r.XMax(), r.YMax()}}) {
            plat::Vector3 s = cam.WorldToScreenPoint(toWorld.MultiplyPoint3x4({c.x, c.y, 0}));
            int x = static_cast<int>(s.x), y = height - static_cast<int>(s.y);
            box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x + 1);
            box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y + 1);
        }
        return box;
    }
    // Near-white pixels (the name's letters; the level's walls and carpet
    // are yellow and brown).
    static int WhitePixels(const RgbaImage& image, PixelBox b) {
        int n = 0;
        for (int y = std::max(0, b.y0); y < std::min(image.height, b.y1); ++y)
            for (int x = std::max(0, b.x0); x < std::min(image.width, b.x1); ++x) {
                const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4];
                n += p[0] > 190 && p[1] > 190 && p[2] > 190;
            }
        return n;
    }
    RgbaImage Picture() {
        cluster.Step(1);
        return client->Renderer().ReadScreen();
    }

    std::unique_ptr<plat::desktop::DesktopClient> client;
};

TEST_F(NameTagTest, AnotherPlayersNameIsDrawnOnItsTagAndHiddenBehindAWall) {
    std::string error;
    Peer& a = AddPeer("alice", [&](plat::World& w) { client = testing_support::OpenSmallClient(w, error); });
    if (!client) GTEST_SKIP() << "no display: " << error;
    Peer& b = AddPeer("bob");
    ASSERT_TRUE(InRound(a));
    ASSERT_TRUE(InRound(b));

    // Bob steps in front of Alice, three metres ahead of her eyes, facing her.
    plat::Vector3 eye, ahead;
    {
        plat::CurrentWorldScope scope(*a.world);
        const plat::Transform& cam = plat::Camera::Main(*a.world)->GetTransform();
        plat::Vector3 forward = cam.Forward();
        forward.y = 0;
        forward = forward.Normalized();
        eye = cam.Position();
        ahead = forward;
    }
    {
        plat::CurrentWorldScope scope(*b.world);
        plat::Vector3 feet = a.Mine()->GetTransform().Position();
        b.Mine()->TeleportTo(feet + ahead * 3.0f, plat::Quaternion::LookRotation(ahead * -1.0f));
    }
    testing_support::StepSeconds(cluster, 1.5);  // the fade-in of the level is over too

    plat::CurrentWorldScope scope(*a.world);
    Player* bobHere = nullptr;
    for (Player* p : a.world->FindObjectsOfType<Player>())
        if (p != a.Mine()) bobHere = p;
    ASSERT_NE(bobHere, nullptr);
    plat::ui::Text* name = bobHere->usernameText.Get();
    ASSERT_NE(name, nullptr);
    ASSERT_EQ(plat::ui::PlainText(name->text), "bob");
    const plat::Camera& cam = *plat::Camera::Main(*a.world);

    RgbaImage seen = Picture();
    testing_support::Keep(seen, "name-tag.png");
    const PixelBox box = OnScreen(*name, cam, seen.height);
    ASSERT_GT(box.x1 - box.x0, 10) << "the tag is in view";
    ASSERT_GT(box.y1, 0);
    ASSERT_LT(box.y0, seen.height);
    const int letters = WhitePixels(seen, box);
    EXPECT_GT(letters, 15) << "the name's letters";

    // A low wall halfway between Alice's eyes and the tag, just big enough
    // to cover the name.
    const plat::Vector3 tag = name->GetTransform().Position();
    auto* wall = a.world->CreateGameObject("Test Wall");
    wall->transform.SetPosition((eye + tag) * 0.5f);
    wall->transform.SetRotation(plat::Quaternion::LookRotation(ahead));
    auto* filter = wall->AddComponent<plat::MeshFilter>();
    filter->mesh = plat::PrimitiveType::Box;
    filter->size = {1.6f, 0.5f, 0.1f};
    auto material = std::make_shared<plat::Material>(plat::Shader::Find("Lit"), "Test Wall");
    material->SetColor("_BaseColor", {0.3f, 0.25f, 0.1f, 1});
    wall->AddComponent<plat::MeshRenderer>()->SetSharedMaterials({material});
    RgbaImage hidden = Picture();
    testing_support::Keep(hidden, "name-tag-behind-wall.png");
    EXPECT_EQ(WhitePixels(hidden, box), 0) << "the wall hides the tag";
}

}  // namespace
