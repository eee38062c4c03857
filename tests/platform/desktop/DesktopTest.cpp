// The desktop client under a real display (CI runs the tests under Xvfb with
// Mesa's software renderer). Without a display every test here skips.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <SDL.h>
#include <unistd.h>

#include "platform/core/World.h"
#include "platform/desktop/Codecs.h"
#include "platform/desktop/DesktopClient.h"
#include "platform/desktop/GlRenderer.h"
#include "platform/desktop/Window.h"
#include "ServerWindow.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Mesh.h"
#include "platform/render/Volume.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

using namespace plat;
using plat::desktop::RgbaImage;

namespace {

// Rows run from the top, four bytes a pixel. In a 480 wide image, x 240 and y 5 start at byte (5 *
// 480 + 240) * 4 = 10560. Nothing checks the range, so x and y must lie inside the image.
Color32 PixelAt(const RgbaImage& image, int x, int yFromTop) {
    const uint8_t* p = &image.pixels[(static_cast<size_t>(yFromTop) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Colours in a region, quantised to 4 bits a channel.
size_t DistinctColours(const RgbaImage& image, int x0, int y0, int x1, int y1) {
    // The region is half open: x1 and y1 are not read. Dropping the low four bits makes 0x80 and
    // 0x8F count as one colour, so slight noise does not add to the count.
    std::set<uint32_t> seen;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Color32 c = PixelAt(image, x, y);
            // The three 4-bit channels pack into one 12-bit key: (255, 128, 0) becomes 0xF80.
            seen.insert(static_cast<uint32_t>(c.r >> 4) << 8 | static_cast<uint32_t>(c.g >> 4) << 4 | (c.b >> 4));
        }
    return seen.size();
}

// Gives each test its own world and a silent 480 by 270 client drawing it, with helpers to build a
// scene and read back the picture. The pixel positions in the tests are worked out for that size.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        WorldOptions o;
        o.contentDir = CONTENT_DIR;
        world = std::make_unique<World>(o);
        world->MakeCurrent();
        desktop::ClientOptions c;
        c.width = 480;
        c.height = 270;
        c.audio = false;
        std::string error;
        client = desktop::DesktopClient::Open(*world, c, error);
        // A skip in SetUp keeps the test body from running, so the bodies use client without a
        // null check. TearDown still runs.
        if (!client) GTEST_SKIP() << "no display: " << error;
    }
    void TearDown() override {
        // The client was opened on *world, so it must go first. After a skip client is empty and
        // the reset does nothing.
        client.reset();
        world.reset();
    }

    // With emission the surface glows in its own base colour, so it shows that colour even where
    // no light reaches it. The keyword and the colour are both set for this.
    std::shared_ptr<Material> Lit(Color c, bool emission = false) {
        auto m = std::make_shared<Material>(Shader::Find("Lit"), "Test");
        m->SetColor("_BaseColor", c);
        if (emission) {
            m->EnableKeyword("_EMISSION");
            m->SetColor("_EmissionColor", c);
        }
        return m;
    }
    // The angles are in degrees. The material is shared, not cloned here, so a caller that keeps
    // its pointer can still change how the shape looks.
    GameObject* Shape(PrimitiveType type, Vector3 size, Vector3 at, std::shared_ptr<Material> m, Vector3 euler = {}) {
        auto* obj = world->CreateGameObject("Shape");
        obj->transform.SetPositionAndRotation(at, Quaternion::Euler(euler));
        auto* f = obj->AddComponent<MeshFilter>();
        f->mesh = type;
        f->size = size;
        obj->AddComponent<MeshRenderer>()->SetSharedMaterials({std::move(m)});
        return obj;
    }
    // Runs frames - 1 plain frames and then one that is captured, so the default is two and one.
    // At least the captured frame runs, even for 0. The image is returned by value, so a later
    // Render leaves it unchanged.
    RgbaImage Render(int frames = 3) {
        for (int i = 0; i < frames - 1; ++i) client->Frame(1.0 / 60.0);
        client->Frame(1.0 / 60.0, true);
        return client->Captured();
    }

    std::unique_ptr<World> world;
    std::unique_ptr<desktop::DesktopClient> client;
};

// A lit floor below the horizon, a glowing box ahead, the background above.
TEST_F(DesktopTest, DrawsLitGeometryWithItsMaterials) {
    auto* camera = world->CreateGameObject("Camera");
    // The camera has no rotation and looks along +z from height 1.5. The box sits at that same
    // height straight ahead, which puts it at the centre of the picture, (240, 135).
    camera->transform.SetPosition({0, 1.5f, -6});
    auto* cam = camera->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = {0, 0, 0.5f, 1};
    // Grading would shift the background colour, and the sky check below needs it as it was set:
    // 0.5 * 255 = 127.5, so 128.
    cam->renderPostProcessing = false;
    Shape(PrimitiveType::Plane, {40, 1, 40}, {0, 0, 0}, Lit({0.8f, 0.2f, 0.2f, 1}));
    Shape(PrimitiveType::Box, {1.5f, 1.5f, 1.5f}, {0, 1.5f, 0}, Lit({0.2f, 0.9f, 0.2f, 1}, true));
    auto* light = world->CreateGameObject("Light");
    light->transform.SetPosition({0, 4, -3});
    light->AddComponent<Light>()->range = 20;

    RgbaImage image = Render();
    ASSERT_EQ(image.width, 480);
    ASSERT_EQ(image.height, 270);
    // Row 5 is near the top, above the horizon; row 260 is near the bottom, on the floor between
    // camera and box; row 135 is the middle, on the box.
    Color32 sky = PixelAt(image, 240, 5), floor = PixelAt(image, 240, 260), box = PixelAt(image, 240, 135);
    EXPECT_EQ(sky.r, 0);
    EXPECT_NEAR(sky.b, 128, 2);  // authored in sRGB, shown as authored
    EXPECT_GT(floor.r, 60);
    // Comparing channels checks the hue: the floor must be red however bright the lamp makes it.
    EXPECT_GT(floor.r, floor.g * 2);
    EXPECT_GT(box.g, 200);
    EXPECT_GT(box.g, box.r * 2);
    EXPECT_GT(client->Renderer().LastFrameStats().drawCalls, 0);
}

// A dim floor under a lamp at its far end, seen through a strong contrast
// grade: the grade deepens the lamp's pool of light but never crushes it to
// black, however far the floor's centre is from the lamp.
TEST_F(DesktopTest, ContrastDeepensDimSurfacesWithoutBlackingThemOut) {
    auto* camera = world->CreateGameObject("Camera");
    // Pitched down 35 degrees from height 2, the centre ray meets the floor at z = 13 + 2 /
    // tan(35), about 15.9. That is some 1.9 units from the lamp at (0, 1.5, 17), well inside its
    // range of 4.
    camera->transform.SetPositionAndRotation({0, 2, 13}, Quaternion::Euler({35, 0, 0}));
    auto* cam = camera->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = {0, 0, 0, 1};
    auto carpet = Lit({0.3f, 0.3f, 0.3f, 1});
    carpet->SetFloat("_Smoothness", 0);
    // The box is 0.2 thick and centred at -0.1, so its top is at height 0. Its centre is 17 units
    // along z from the lamp, far outside the lamp's range, so lights chosen by distance to the
    // centre alone would miss this floor.
    Shape(PrimitiveType::Box, {40, 0.2f, 40}, {0, -0.1f, 0}, carpet);
    auto* lamp = world->CreateGameObject("Lamp");
    lamp->transform.SetPosition({0, 1.5f, 17});
    lamp->AddComponent<Light>()->range = 4;
    auto* grade = world->CreateGameObject("Grade")->AddComponent<Volume>();
    grade->colorAdjustments.active = true;

    // The middle row, worked out from the image size: 480 * 270 pixels / 480 / 2 = 135. Only the
    // size of this first picture is used.
    const int underLamp = static_cast<int>(Render().pixels.size() / 4) / 480 / 2;
    grade->colorAdjustments.contrast = 0;
    const Color32 plain = PixelAt(Render(), 240, underLamp);
    // Nothing but the contrast changes between the two pictures, so any difference at the pixel
    // comes from the grade.
    grade->colorAdjustments.contrast = 40;
    const Color32 graded = PixelAt(Render(), 240, underLamp);
    EXPECT_GT(plain.r, 30) << "the lamp does not light the floor under it";
    EXPECT_GT(graded.r, 12) << "the contrast grade blacks out the lit floor";
    EXPECT_LT(graded.r, plain.r) << "the contrast grade does not deepen the dim floor";
}

// The label fills the panel and the panel sits on a canvas that fills the window. Anchors at (0,
// 0) and (1, 1) with a zero sizeDelta stretch a rectangle over its parent; the panel keeps the
// default anchors and a fixed 200 by 100.
TEST_F(DesktopTest, DrawsTheUiOverTheScene) {
    auto* canvas = world->CreateGameObject("Canvas");
    auto* root = canvas->AddComponent<ui::RectTransform>();
    root->anchorMin = {0, 0};
    root->anchorMax = {1, 1};
    root->sizeDelta = {0, 0};
    canvas->AddComponent<ui::Canvas>();
    auto* panel = world->CreateGameObject("Panel", &canvas->transform);
    auto* prt = panel->AddComponent<ui::RectTransform>();
    prt->sizeDelta = {200, 100};
    panel->AddComponent<ui::Image>()->color = {1, 0.5f, 0, 1};
    auto* label = world->CreateGameObject("Label", &panel->transform);
    auto* lrt = label->AddComponent<ui::RectTransform>();
    lrt->anchorMin = {0, 0};
    lrt->anchorMax = {1, 1};
    lrt->sizeDelta = {0, 0};
    auto* text = label->AddComponent<ui::Text>();
    text->text = "<b>HELLO</b>";
    text->fontSize = 40;
    text->color = Color::Black();
    text->alignment = ui::TextAnchor::MiddleCenter;
    text->font.path = "Fonts/TitleENG.font.json";
    text->font.asset = world->GetAssets().Load<ui::Font>(text->font.path);
    // Without a face no letters are drawn and the ink count below would fail for a reason that has
    // nothing to do with the UI.
    if (!text->font->HasFace()) GTEST_SKIP() << "the English font is not installed";

    RgbaImage image = Render();
    // The panel covers x 140 to 340 and y 85 to 185, so (145, 90) is 5 pixels inside its corner
    // and clear of the centred letters.
    Color32 corner = PixelAt(image, 2, 2), edge = PixelAt(image, 240 - 95, 135 - 45);
    EXPECT_EQ(corner.r, 0);  // no camera: black
    EXPECT_EQ(edge.r, 255);  // the panel
    EXPECT_NEAR(edge.g, 128, 2);
    int inked = 0;
    // Counts dark pixels in the 120 by 40 block at the centre. The bare panel has red 255 there
    // and the text is black, so red below 80 means a letter.
    for (int y = 135 - 20; y < 135 + 20; ++y)
        for (int x = 240 - 60; x < 240 + 60; ++x) inked += PixelAt(image, x, y).r < 80;
    EXPECT_GT(inked, 300);  // the letters
}

// A fullscreen request that no window manager carries out leaves the window
// at its size: the picture, the camera's aspect and the application's screen
// size follow the window the X server really has, not the screen's size.
TEST(FullscreenTest, ThePictureFollowsTheRealWindowSize) {
    // Builds its own world and client because the DesktopTest fixture opens a plain window, and
    // this test needs the fullscreen option.
    WorldOptions o;
    o.contentDir = CONTENT_DIR;
    World world(o);
    world.MakeCurrent();
    desktop::ClientOptions c;
    c.width = 480;
    c.height = 270;
    c.fullscreen = true;
    c.audio = false;
    std::string error;
    auto client = desktop::DesktopClient::Open(world, c, error);
    if (!client) GTEST_SKIP() << "no display: " << error;
    auto* camera = world.CreateGameObject("Camera")->AddComponent<Camera>();
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = {0, 0, 1, 1};
    camera->renderPostProcessing = false;
    // The extra frames leave time for a size change by the server to reach the client before the
    // captured frame.
    for (int i = 0; i < 3; ++i) client->Frame(1.0 / 60.0);
    client->Frame(1.0 / 60.0, true);
    int realWidth = 0, realHeight = 0;
    ASSERT_TRUE(desktoptest::ServerWindowSize(client->GetWindow().Handle(), realWidth, realHeight)) << "not an X11 display";
    const RgbaImage& image = client->Captured();
    EXPECT_EQ(image.width, realWidth);
    EXPECT_EQ(image.height, realHeight);
    EXPECT_EQ(world.App().screenWidth, realWidth);
    EXPECT_EQ(world.App().screenHeight, realHeight);
    EXPECT_NEAR(camera->Aspect(), static_cast<float>(realWidth) / static_cast<float>(realHeight), 1e-4f);
    // The whole window shows the camera, its far corner included.
    Color32 corner = PixelAt(image, image.width - 1, 0);
    // The top right pixel shows the pure blue background only if the camera's picture reaches the
    // far edge. A viewport kept at a smaller size would leave it unpainted.
    EXPECT_EQ(corner.b, 255);
    EXPECT_EQ(corner.r, 0);
}

// The client itself: the start-up scene, then Level 0, each saved as a
// screenshot that must show the level, not a blank frame.
TEST(ClientScreenshotTest, StartupAndLevelZeroRender) {
    {
        // Opens a client in this process only to learn whether there is a display. The child
        // process would otherwise end with an error and fail the test where it should skip. The
        // probe is gone before the child starts.
        std::string error;
        WorldOptions o;
        World probe(o);
        desktop::ClientOptions c;
        c.audio = false;
        if (!desktop::DesktopClient::Open(probe, c, error)) GTEST_SKIP() << "no display: " << error;
    }
    // The process id keeps test runs going on at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("vayle-shots-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Runs the real client on one scene and returns what std::system gives, where 0 is a clean
    // exit. Names and paths are quoted because some, such as Level 0, hold a space. Output goes to
    // a log beside the screenshot.
    auto run = [&](const std::string& scene, const std::string& file, int frames) {
        std::string cmd = std::string("\"") + VAYLE_CLIENT + "\" --scene \"" + scene + "\" --frames " + std::to_string(frames) +
                          " --size 640x360 --data \"" + (dir / "data").string() + "\" --screenshot \"" + (dir / file).string() +
                          "\" > \"" + (dir / (file + ".log")).string() + "\" 2>&1";
        const int status = std::system(cmd.c_str());
        if (status != 0) {
            // What the client said, for the failure message.
            std::ifstream log(dir / (file + ".log"));
            ADD_FAILURE() << scene << " ended with " << status << ":\n" << log.rdbuf();
        }
        return status;
    };
    // A missing file reads as no bytes and fails to decode. The check is an EXPECT because an
    // ASSERT cannot be used in a lambda that returns a value.
    auto load = [&](const std::string& file) {
        RgbaImage image;
        std::ifstream in(dir / file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(desktop::DecodeImage({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, image)) << file;
        return image;
    };
    // Stops the test on a failed run, since there may then be no screenshot to load.
    ASSERT_EQ(run("Startup", "startup.png", 5), 0);
    RgbaImage startup = load("startup.png");
    EXPECT_EQ(startup.width, 640);
    EXPECT_GT(DistinctColours(startup, 0, 0, 640, 360), 3u);  // the sky gradient

    // Level 0 fades in from black over its first second and a half.
    ASSERT_EQ(run("Level 0", "level0.png", 150), 0);
    RgbaImage level = load("level0.png");
    ASSERT_EQ(level.height, 360);
    // A blank band would count as one colour, so more than 12 means that shaded surfaces were
    // drawn there.
    EXPECT_GT(DistinctColours(level, 0, 100, 640, 240), 12u);  // walls
    EXPECT_GT(DistinctColours(level, 0, 270, 640, 360), 12u);  // carpet
    Color32 wall = PixelAt(level, 60, 180);
    EXPECT_GT(wall.r, 40);
    EXPECT_GT(wall.r, wall.b);  // yellow, not grey
    std::filesystem::remove_all(dir);
}

// --help lists the scenes --scene takes, from the build list of the content
// folder given (no display needed).
TEST(ClientHelpTest, ListsTheBuildListsScenes) {
    auto dir = std::filesystem::temp_directory_path() / ("vayle-help-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "content/Project");
    std::ofstream(dir / "content/Project/build.json")
        << R"({"scenes": ["Assets/Scenes/Courtyard.scene", "Assets/Scenes/Levels/Level Seven.scene"]})";
    // Runs the client with --help and returns all it printed, errors included. The content text
    // goes into the command as it stands, so the caller quotes any path in it; empty means the
    // client's own default. Each call overwrites help.txt.
    auto help = [&](const std::string& content) {
        std::string cmd = std::string("\"") + VAYLE_CLIENT + "\" " + content + " --help > \"" + (dir / "help.txt").string() + "\" 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        std::ifstream in(dir / "help.txt");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::string shipped = help("");
    // Two spaces before and a line end after make this match a whole entry, so a longer name that
    // starts the same way does not pass.
    for (const char* scene : {"Startup", "Menu", "Level 0", "Level Fun =)", "The Manila Room"})
        EXPECT_NE(shipped.find(std::string("  ") + scene + "\n"), std::string::npos) << scene << " in\n" << shipped;
    // Scenes are listed by bare name: Assets/Scenes/Levels/Level Seven.scene shows as Level Seven.
    EXPECT_EQ(shipped.find(".scene"), std::string::npos);
    std::string other = help("--content \"" + (dir / "content").string() + "\"");
    EXPECT_NE(other.find("  Courtyard\n"), std::string::npos) << other;
    EXPECT_NE(other.find("  Level Seven\n"), std::string::npos) << other;
    // A shipped scene must be gone here, which shows that the given folder replaces the default
    // list and is not added to it.
    EXPECT_EQ(other.find("Level 0"), std::string::npos) << other;
    std::filesystem::remove_all(dir);
}

}  // namespace
