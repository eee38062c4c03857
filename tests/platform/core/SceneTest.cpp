/*
 * Exercises the data side of a `World`: scenes, templates, project settings, stored preferences
 * and queued input. Many tests build JSON in code, put it into the asset store under a path and
 * load it from there, so those scenes need no file on disk. The loader creates the registered
 * components, fills their described fields and connects references and events. The outcome is read
 * back from a shared trace of component callbacks, from the recorded log and by finding objects by
 * name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Files.h"
#include "platform/core/SceneEvent.h"
#include "platform/core/World.h"

using namespace plat;

namespace {

// Listeners are built by the loader from JSON, so a test can't hand them its vector; they reach it
// through this pointer. Null switches tracing off.
std::vector<std::string>* gTrace = nullptr;

struct Listener : Component {
    std::string label;
    Subscription token;
    void OnCreate() override {
        if (gTrace) gTrace->push_back(label + ":create");
        token = GetWorld().Scenes().sceneLoaded.Subscribe([this](const SceneInfo& s, LoadSceneMode) {
            if (gTrace) gTrace->push_back(label + ":loaded " + s.name);
        });
    }
    void OnStart() override {
        if (gTrace) gTrace->push_back(label + ":start");
    }
    void OnDestroy() override {
        if (gTrace) gTrace->push_back(label + ":destroy");
    }
    // Ties the JSON names to the members. A name that isn't listed here makes a scene fail with an
    // unknown field.
    static void Describe(auto& t) { t.Field("label", &Listener::label); }
};

struct Linker : Component {
    Ref<GameObject> target;
    Ref<Listener> listener;
    Ref<Transform> place;
    std::vector<int> numbers;
    LayerMask mask;
    UiEvent<int> changed;
    int received = 0;
    void Receive(int v) { received += v; }
    static void Describe(auto& t) {
        t.Field("target", &Linker::target);
        t.Field("listener", &Linker::listener);
        t.Field("place", &Linker::place);
        t.Field("numbers", &Linker::numbers);
        t.Field("mask", &Linker::mask);
        t.Field("changed", &Linker::changed);
        t.Method("Receive", &Linker::Receive);
    }
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        types.Register<Listener>("Listener");
        types.Register<Linker>("Linker");
        WorldOptions o;
        o.contentDir = CONTENT_DIR;
        o.types = &types;
        world = std::make_unique<World>(o);
        world->MakeCurrent();
        gTrace = &trace;
    }
    void TearDown() override {
        // The world must go while `trace` and `gTrace` still stand, since OnDestroy writes to
        // them. Left to the member destructors, `trace` would go first, being declared last.
        // `types` is declared before `world` and so outlives it either way.
        world.reset();
        gTrace = nullptr;
    }
    // In nested braces nlohmann::json reads a list of pairs that each start with a string as an
    // object, and other lists as arrays. The extra braces around an object or component make it an
    // array of one.
    static Json Scene(const std::string& label) {
        return Json{{"objects", {{{"name", label}, {"components", {{{"type", "Listener"}, {"fields", {{"label", label}}}}}}}}}};
    }
    TypeRegistry types;
    std::unique_ptr<World> world;
    std::vector<std::string> trace;
};

TEST_F(SceneTest, ReplacingLoadUnloadsThenBuildsThenNotifiesThenStarts) {
    world->GetAssets().PutJson("Scenes/Startup.scene", Scene("old"));
    world->GetAssets().PutJson("Scenes/Menu.scene", Scene("new"));
    ASSERT_TRUE(world->LoadSceneNow("Startup"));
    world->Step(1);
    trace.clear();
    // Only requests the load; the swap happens in the next step, unlike LoadSceneNow. Clearing the
    // trace first drops what the old scene logged while it was starting.
    auto load = world->LoadScene("Menu");
    EXPECT_FALSE(load->IsDone());
    world->Step(1);
    EXPECT_TRUE(load->IsDone());
    EXPECT_EQ(world->ActiveScene().name, "Menu");
    EXPECT_EQ(world->ActiveScene().buildIndex, 1);
    // `old` is gone before `new` exists, so it hears nothing of the new load. `new` subscribes in
    // OnCreate and is therefore in time for sceneLoaded, which comes before its OnStart.
    EXPECT_EQ(trace, (std::vector<std::string>{"old:destroy", "new:create", "new:loaded Menu", "new:start"}));
}

TEST_F(SceneTest, ProductAndCompanyNamesComeFromTheProjectFolder) {
    EXPECT_EQ(world->Project().productName, "Vayle");
    EXPECT_EQ(world->App().device.productName, "Vayle");
    EXPECT_EQ(world->App().device.companyName, "Brasquell");

    const std::string dir = world->App().persistentDataPath + "/other-content";
    files::CreateDirectories(dir + "/Project");
    ASSERT_EQ(files::WriteAllAtomic(dir + "/Project/product.json",
                                    R"({"companyName": "Other Maker", "productName": "Other Game"})"),
              "");
    WorldOptions o;
    o.contentDir = dir;
    World other(o);
    EXPECT_EQ(other.App().device.productName, "Other Game");
    EXPECT_EQ(other.App().device.companyName, "Other Maker");
    world->MakeCurrent();
}

// A settings file with a value of the wrong type is named in the log; the
// other files still count and the world starts.
TEST_F(SceneTest, ProjectSettingsOfTheWrongTypeAreReportedAndTheRestStands) {
    const std::string dir = world->App().persistentDataPath + "/typed-content";
    files::CreateDirectories(dir + "/Project");
    ASSERT_EQ(files::WriteAllAtomic(dir + "/Project/product.json", R"({"companyName": 5, "productName": "Typed"})"), "");
    // A text where a number belongs: the setting keeps the default of a fresh ProjectSettings.
    // tags.json is valid and still has to be read.
    ASSERT_EQ(files::WriteAllAtomic(dir + "/Project/time.json", R"({"fixedDeltaTime": "fast"})"), "");
    ASSERT_EQ(files::WriteAllAtomic(dir + "/Project/tags.json", R"(["Player"])"), "");
    WorldOptions o;
    o.contentDir = dir;
    World other(o);
    EXPECT_TRUE(other.GetLog().Contains(LogLevel::Error, "Project/product.json has a value of the wrong type"));
    EXPECT_TRUE(other.GetLog().Contains(LogLevel::Error, "Project/time.json has a value of the wrong type"));
    EXPECT_TRUE(other.Project().HasTag("Player"));
    EXPECT_EQ(other.Project().fixedDeltaTime, ProjectSettings{}.fixedDeltaTime);
    world->MakeCurrent();
}

TEST_F(SceneTest, SceneRefsResolveByIndexPathShortPathAndName) {
    EXPECT_EQ(world->ResolveScene("Assets/Scenes/Menu.scene"), 1);
    // The folder prefix and the extension may be left out together, and so may the whole path:
    // both short forms give 14. Names are case-sensitive, and -1 stands for not found.
    EXPECT_EQ(world->ResolveScene("Scenes/Levels/Level 69"), 14);
    EXPECT_EQ(world->ResolveScene("Level 69"), 14);
    EXPECT_EQ(world->ResolveScene("level 69"), -1);
    EXPECT_EQ(world->SceneIndexOf("Assets/Scenes/Nope.scene"), -1);
    auto load = world->LoadScene("Nope");
    // A load whose scene can't be resolved still returns an object, already cancelled, that the
    // caller can query.
    EXPECT_TRUE(load->Cancelled());
    EXPECT_TRUE(world->GetLog().Contains(LogLevel::Error, "Nope"));
}

TEST_F(SceneTest, ReferencesResolveAndEventsInvokeRegisteredMethods) {
    // Object 1 refers to object 2, which comes after it in the list, so that reference can be
    // bound only once object 2 exists. `mask` lists layer numbers, not bits: {0, 9} holds layer 9
    // but not 6.
    Json scene = {{"objects",
                   {{{"id", 1},
                     {"name", "a"},
                     {"components",
                      {{{"type", "Linker"},
                        {"fields",
                         {{"target", {{"ref", 2}}},
                          {"listener", {{"ref", 2}, {"component", "Listener"}}},
                          {"place", {{"ref", 2}}},
                          {"numbers", {1, 2, 3}},
                          {"mask", {0, 9}},
                          {"changed",
                           {{{"target", {{"ref", 1}, {"component", "Linker"}}}, {"method", "Receive"}, {"arg", 5}},
                            {{"target", {{"ref", 1}, {"component", "Linker"}}}, {"method", "Receive"}, {"dynamic", true}}}}}}}}}},
                    {{"id", 2}, {"name", "b"}, {"components", {{{"type", "Listener"}, {"fields", {{"label", "b"}}}}}}}}}};
    world->GetAssets().PutJson("Scenes/R.scene", scene);
    ASSERT_TRUE(world->LoadSceneFileNow("Scenes/R.scene"));
    auto* linker = world->Find("a")->GetComponent<Linker>();
    GameObject* b = world->Find("b");
    EXPECT_EQ(linker->target.Get(), b);
    EXPECT_EQ(linker->listener.Get(), b->GetComponent<Listener>());
    EXPECT_EQ(linker->place.Get(), &b->transform);
    EXPECT_EQ(linker->numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(linker->mask.Contains(9));
    EXPECT_FALSE(linker->mask.Contains(6));
    linker->changed.Invoke(10);
    // The first handler gets its stored argument 5, the dynamic one the 10 passed to Invoke: 5 +
    // 10 = 15.
    EXPECT_EQ(linker->received, 15);
    world->Destroy(b);
    EXPECT_FALSE(linker->target);
    EXPECT_FALSE(linker->listener);
}

TEST_F(SceneTest, BadSceneDataFailsWithFileAndObjectAndLeavesNothing) {
    struct Case {
        const char* name;
        Json component;
        const char* message;
    };
    const Case cases[] = {
        {"unknown type", {{"type", "Nope"}}, "unknown component type 'Nope'"},
        {"unknown field", {{"type", "Listener"}, {"fields", {{"colour", 1}}}}, "unknown field 'colour'"},
        {"wrong value", {{"type", "Listener"}, {"fields", {{"label", 3}}}}, "bad value for field 'label'"},
        {"fields a list", {{"type", "Listener"}, {"fields", {1, 2}}}, "\"fields\" of Listener must be an object"},
        {"fields a number", {{"type", "Listener"}, {"fields", 5}}, "\"fields\" of Listener must be an object"},
        {"enabled a text", {{"type", "Listener"}, {"enabled", "yes"}}, "\"enabled\" of Listener must be true or false"},
        {"type a number", {{"type", 12}}, "wrong type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this an error left by an earlier case could satisfy the checks below.
        world->GetLog().ClearRecorded();
        Json scene = {{"objects", {{{"id", 7}, {"name", "x"}, {"components", {c.component}}}}}};
        world->GetAssets().PutJson("Scenes/Bad.scene", scene);
        EXPECT_FALSE(world->LoadSceneFileNow("Scenes/Bad.scene"));
        EXPECT_TRUE(world->GetLog().Contains(LogLevel::Error, "Scenes/Bad.scene, object 7"));
        EXPECT_TRUE(world->GetLog().Contains(LogLevel::Error, c.message));
        // The object's own data is valid and only its component fails, yet the object must not
        // stay behind half built.
        EXPECT_EQ(world->Find("x"), nullptr);
    }
}

// A template that instances itself, directly or through another, is an
// error of the file that closes the circle, not a stack overflow.
TEST_F(SceneTest, TemplatesThatInstanceThemselvesFail) {
    world->GetAssets().PutJson("Templates/Self.json", Json{{"objects", {{{"id", 1}, {"instance", "Templates/Self.json"}}}}});
    // A instances B and B instances A. Loading A gets to B, where object 3 asks for A again while
    // A is still being built; the error therefore names B.json and object 3, as checked after the
    // loop.
    world->GetAssets().PutJson("Templates/A.json", Json{{"objects", {{{"id", 2}, {"instance", "Templates/B.json"}}}}});
    world->GetAssets().PutJson("Templates/B.json", Json{{"objects", {{{"id", 3}, {"instance", "Templates/A.json"}}}}});
    for (const char* path : {"Templates/Self.json", "Templates/A.json"}) {
        SCOPED_TRACE(path);
        world->GetLog().ClearRecorded();
        EXPECT_EQ(world->Instantiate(path), nullptr);
        EXPECT_TRUE(world->GetLog().Contains(LogLevel::Error, "instances itself"));
    }
    EXPECT_TRUE(world->GetLog().Contains(LogLevel::Error, "Templates/B.json, object 3"));
    // Parents that make a circle, or a second parent.
    const Json circles[] = {
        {{"objects", {{{"id", 1}, {"name", "y"}, {"parent", 2}}, {{"id", 2}, {"parent", 1}}}}},
        {{"objects", {{{"id", 1}, {"name", "y"}, {"parent", 1}}}}},
        {{"objects", {{{"id", 1}, {"name", "y"}, {"children", {{{"id", 2}, {"parent", 3}}}}}, {{"id", 3}}}}},
    };
    for (const Json& scene : circles) {
        world->GetAssets().PutJson("Scenes/Circle.scene", scene);
        EXPECT_FALSE(world->LoadSceneFileNow("Scenes/Circle.scene")) << scene.dump();
        EXPECT_EQ(world->Find("y"), nullptr);
    }
    // A wrong JSON type at the top of an object, in a scene.
    Json scene = {{"objects", {{{"id", 4}, {"name", "y"}, {"active", "no"}}}}};
    world->GetAssets().PutJson("Scenes/Typed.scene", scene);
    EXPECT_FALSE(world->LoadSceneFileNow("Scenes/Typed.scene"));
    EXPECT_TRUE(world->GetLog().Contains(LogLevel::Error, "Scenes/Typed.scene, object 4"));
    EXPECT_EQ(world->Find("y"), nullptr);
}

TEST_F(SceneTest, ClonesCopyFieldsRemapInnerRefsAndKeepOuterOnes) {
    auto* outside = world->CreateGameObject("outside");
    auto* root = world->CreateGameObject("root");
    auto* child = world->CreateGameObject("child", &root->transform);
    auto* linker = root->AddComponent<Linker>();
    // `child` is inside the cloned tree and `outside` is not: the copy's target has to move to the
    // copied child, while its place keeps pointing at the same transform.
    linker->target.Reset(child);
    linker->place.Reset(&outside->transform);
    linker->numbers = {4, 2};
    GameObject* copy = world->Instantiate(*root, Vector3{1, 2, 3}, Quaternion::Identity());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), "root(Clone)");
    auto* copied = copy->GetComponent<Linker>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->target.Get(), copy->transform.GetChild(0)->gameObject);
    EXPECT_EQ(copied->place.Get(), &outside->transform);
    EXPECT_EQ(copied->numbers, (std::vector<int>{4, 2}));
    EXPECT_FLOAT_EQ(copy->transform.Position().y, 2);
}

TEST_F(SceneTest, TemplatesInstantiateWithOverridesAndCloneSuffix) {
    world->GetAssets().PutJson("Templates/Row.json",
                               Json{{"objects",
                                     {{{"name", "Row"},
                                       {"children",
                                        {{{"name", "Label"},
                                          {"components", {{{"type", "Listener"}, {"fields", {{"label", "tpl"}}}}}}}}}}}}});
    GameObject* row = world->Instantiate("Templates/Row.json");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Name(), "Row(Clone)");
    // The label is already `tpl` when OnCreate writes it, so fields are filled in before OnCreate
    // runs; the count of 1 rules out a second create.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "tpl:create"), 1);
    // The override's path is relative to the root of the instance. `name` replaces `Row`, and an
    // instance in a scene gets no `(Clone)` suffix, hence `First/Label` below.
    Json scene = {{"objects",
                   {{{"id", 3},
                     {"instance", "Templates/Row.json"},
                     {"name", "First"},
                     {"overrides", {{{"path", "Label"}, {"component", "Listener"}, {"field", "label"}, {"value", "over"}}}}}}}};
    world->GetAssets().PutJson("Scenes/I.scene", scene);
    ASSERT_TRUE(world->LoadSceneFileNow("Scenes/I.scene"));
    GameObject* label = world->Find("First/Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetComponent<Listener>()->label, "over");
}

TEST_F(SceneTest, PreferencesKeepTypesAndReachTheFileAtTheEndOfTheFrame) {
    std::string dir = world->App().persistentDataPath + "/prefs-test";
    {
        // This inner scope ends the first Prefs before the second one opens, so the values read
        // below can only have come through the file.
        Log log;
        Prefs prefs(dir + "/prefs.json", log);
        files::CreateDirectories(dir);
        prefs.SetInt("FPS", 60);
        prefs.SetFloat("ViewSensitivity", 0.75f);
        prefs.SetString("PreferedRegion", "us");
        EXPECT_EQ(prefs.GetFloat("FPS", -1), -1);  // another type reads as absent
        prefs.Flush();
    }
    Log log;
    Prefs again(dir + "/prefs.json", log);
    EXPECT_EQ(again.GetInt("FPS"), 60);
    EXPECT_FLOAT_EQ(again.GetFloat("ViewSensitivity"), 0.75f);
    EXPECT_EQ(again.GetString("PreferedRegion"), "us");
    EXPECT_FALSE(files::Exists(dir + "/prefs.json.tmp"));
}

TEST_F(SceneTest, TappedKeysAreDownForExactlyOneFrameAndAxesAreDigital) {
    Input& in = world->GetInput();
    in.QueueTap(KeyCode::Space);
    // Pressed and not released, so D and RightArrow stay held through the second step, while the
    // tap brings its own release.
    in.QueueKey(KeyCode::D, true);
    in.QueueKey(KeyCode::RightArrow, true);
    world->Step(1);
    EXPECT_TRUE(in.GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(in.AnyKeyDown());
    // Two keys for the same direction give 1, not 2, and at once, without ramping up over several
    // frames.
    EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), 1);
    world->Step(1);
    EXPECT_FALSE(in.GetKey(KeyCode::Space));
    EXPECT_TRUE(in.GetKeyUp(KeyCode::Space));
    // D and RightArrow are still held; only a press that is new in this frame counts.
    EXPECT_FALSE(in.AnyKeyDown());
    EXPECT_EQ(ParseKeyName("KeypadEnter"), KeyCode::KeypadEnter);
    EXPECT_EQ(ParseKeyName("Jump"), std::nullopt);
}

}  // namespace
