/*
 * Pins when component hooks run and how objects live and die in a World. Probes append
 * "label:hook" to a shared trace, and each test arranges objects, steps the world, then compares
 * the trace with the exact expected order. The fixture owns the type registry, the world and the
 * trace, and clears the trace wherever the setup hooks are not the point. Later tests cover
 * lookups, scene loads and parenting on the same world.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/World.h"

using namespace plat;

namespace {

// Probes are created by the world or from scene data, with no chance to pass them a target, so
// they write through this pointer. While it is null, notes are dropped.
std::vector<std::string>* gTrace = nullptr;

// The label is read when a hook fires. With AddComponent, create and enable run before the caller
// can set it, so they are logged with an empty label; scene data fills it in through Describe
// before create runs.
struct Probe : Component {
    std::string label;
    void Note(const char* hook) {
        if (gTrace) gTrace->push_back(label + ":" + hook);
    }
    void OnCreate() override { Note("create"); }
    void OnEnable() override { Note("enable"); }
    void OnStart() override { Note("start"); }
    void OnUpdate() override { Note("update"); }
    void OnLateUpdate() override { Note("late"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }
    static void Describe(auto& t) { t.Field("label", &Probe::label); }
};

// Creates a single labelled Probe from inside an update, in its first frame only; done keeps later
// frames from adding more.
struct Spawner : Component {
    void OnUpdate() override {
        if (done) return;
        done = true;
        auto* o = GetWorld().CreateGameObject("spawned");
        o->AddComponent<Probe>()->label = "child";
    }
    bool done = false;
};

// Declares types before world so that the registry the world points to outlives it.
class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        types.Register<Probe>("Probe");
        WorldOptions o;
        o.contentDir = CONTENT_DIR;
        o.types = &types;
        world = std::make_unique<World>(o);
        world->MakeCurrent();
        gTrace = &trace;
    }
    void TearDown() override {
        // Destroying the world may still fire hooks, so it goes while gTrace and the trace vector
        // are both alive. Left to the member order, the vector would be destroyed first.
        world.reset();
        gTrace = nullptr;
    }
    Probe* Make(const std::string& label, Transform* parent = nullptr) {
        auto* o = world->CreateGameObject(label, parent);
        auto* p = o->AddComponent<Probe>();
        p->label = label;
        return p;
    }
    TypeRegistry types;
    std::unique_ptr<World> world;
    std::vector<std::string> trace;
};

TEST_F(LifecycleTest, HooksRunInFrameOrder) {
    Make("a");
    trace.clear();  // create/enable ran inside AddComponent, before the label was set
    // Start appears in the first frame only; the second step shows just update and late.
    world->Step(1);
    world->Step(1);
    EXPECT_EQ(trace, (std::vector<std::string>{"a:start", "a:update", "a:late", "a:update", "a:late"}));
}

TEST_F(LifecycleTest, SceneDataRunsCreateThenEnableParentsFirstAndSkipsInactive) {
    Json scene = {{"objects",
                   {{{"name", "root"},
                     {"components", {{{"type", "Probe"}, {"fields", {{"label", "root1"}}}},
                                     {{"type", "Probe"}, {"fields", {{"label", "root2"}}}}}},
                     {"children",
                      {{{"name", "kid"}, {"components", {{{"type", "Probe"}, {"fields", {{"label", "kid"}}}}}}},
                       {{"name", "off"},
                        {"active", false},
                        {"components", {{{"type", "Probe"}, {"fields", {{"label", "off"}}}}}}}}}}}}};
    // Stores the scene under its path in memory, so the load below needs no file on disk.
    world->GetAssets().PutJson("Scenes/T.scene", scene);
    ASSERT_TRUE(world->LoadSceneFileNow("Scenes/T.scene"));
    // Each component gets create and enable together before the next one begins. The inactive
    // object gets neither until it is switched on.
    EXPECT_EQ(trace, (std::vector<std::string>{"root1:create", "root1:enable", "root2:create", "root2:enable",
                                               "kid:create", "kid:enable"}));
    trace.clear();
    EXPECT_EQ(world->Find("root/off"), nullptr);  // inactive objects are not found by path
    // Looking up a child through its parent's transform does reach an inactive one, unlike the
    // path search above.
    GameObject* off = world->Find("root")->transform.Find("off")->gameObject;
    off->SetActive(true);
    EXPECT_EQ(trace, (std::vector<std::string>{"off:create", "off:enable"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredButReadsDeadAtOnce) {
    Probe* parent = Make("p");
    Probe* child = Make("c", &parent->GetTransform());
    world->Step(1);
    trace.clear();
    // A Ref tests false once its object is destroyed, which a raw pointer could not tell.
    Ref<GameObject> childRef(child->gameObject);
    world->Destroy(child->gameObject);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(parent->GetTransform().ChildCount(), 0u);
    // The reference and the child count change at once, but the hooks wait for the next step.
    EXPECT_TRUE(trace.empty());
    world->Step(1);
    // The surviving parent adds its own entries in the same step, so only the first two are
    // compared. They also show that teardown comes before the parent's update.
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[0], "c:disable");
    EXPECT_EQ(trace[1], "c:destroy");
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "c:update"), 0);
    world->Destroy(childRef.Get());  // already gone: nothing happens
}

TEST_F(LifecycleTest, ChildrenTearDownBeforeParentAndNeverCreatedSkipDestroy) {
    Probe* parent = Make("p");
    Make("c", &parent->GetTransform());
    auto* hidden = world->CreateGameObject("h", &parent->GetTransform());
    // Switched off before the component is added, so its create hook never runs. That is why no
    // "h" entry appears in the teardown below.
    hidden->SetActive(false);
    hidden->AddComponent<Probe>()->label = "h";
    world->Step(1);
    trace.clear();
    world->Destroy(parent->gameObject);
    world->Step(1);
    EXPECT_EQ(trace, (std::vector<std::string>{"c:disable", "c:destroy", "p:disable", "p:destroy"}));
}

TEST_F(LifecycleTest, ObjectMadeDuringUpdateStartsBeforeItsFirstLateUpdate) {
    world->CreateGameObject("spawner")->AddComponent<Spawner>();
    world->Step(1);
    // The spawned probe was created inside the update, labelled afterwards.
    auto it = std::find(trace.begin(), trace.end(), "child:start");
    ASSERT_NE(it, trace.end());
    // Nothing stands between start and late: an object made during the updates gets its first
    // update only in the next frame. The label is already set, as start does not run inside
    // AddComponent.
    EXPECT_EQ(*(it + 1), "child:late");
}

// Destroys during the updates of a big scene: every third object destroys
// itself in its own update, every fifth the one after it (which then must not
// update), every seventh makes a new one. The frame after, the survivors
// update in creation order and the new ones after them, and every destroyed
// component went exactly once.
TEST_F(LifecycleTest, DestroysDuringUpdatesKeepTheOrderOfTheRest) {
    // Shared by all churners: the update order, the teardown order and the objects by index. It
    // must outlive the world, because OnDestroy writes to it.
    struct Scene {
        std::vector<int> order, destroyed;
        std::vector<GameObject*> objects;
        bool churn = false;
    };
    struct Churner : Component {
        int index = 0;
        Scene* scene = nullptr;
        void OnUpdate() override {
            scene->order.push_back(index);
            // Objects made during the churn carry indexes from 1000 up and only record their
            // updates, so they never destroy or create others.
            if (!scene->churn || index >= 1000) return;
            // Destroying itself does not end the update: object 0 destroys itself, then object 1,
            // and still creates 1000.
            if (index % 3 == 0) Destroy(gameObject);
            if (index % 5 == 0 && index + 1 < static_cast<int>(scene->objects.size()))
                Destroy(scene->objects[index + 1]);
            if (index % 7 == 0) Make(GetWorld(), *scene, 1000 + index);
        }
        void OnDestroy() override { scene->destroyed.push_back(index); }
        static void Make(World& world, Scene& scene, int index) {
            auto* c = world.CreateGameObject("churner")->AddComponent<Churner>();
            c->index = index;
            c->scene = &scene;
            scene.objects.push_back(c->gameObject);
        }
    };
    constexpr int kCount = 300;
    Scene scene;
    for (int i = 0; i < kCount; ++i) Churner::Make(*world, scene, i);
    // Lets every object start and update once before the churn, so the next frame measures updates
    // alone.
    world->Step(1);
    scene.churn = true;
    scene.order.clear();
    world->Step(1);
    std::vector<int> firstFrame, survivors, gone;
    for (int i = 0; i < kCount; ++i) {
        // Object i is lost before its turn when i - 1 is a multiple of 5. Multiples of 5 are never
        // lost this way themselves, so each of them does run: 5 removes 6, and 15 removes itself
        // and then 16.
        const bool killedBefore = i > 0 && (i - 1) % 5 == 0;
        if (!killedBefore) firstFrame.push_back(i);
        if (killedBefore || i % 3 == 0) gone.push_back(i);
        else survivors.push_back(i);
    }
    // Only objects that got their update made a new one: 7 made 1007, but 21 was destroyed by 20
    // first, so there is no 1021.
    for (int i = 0; i < kCount; ++i)
        if (i % 7 == 0 && !(i > 0 && (i - 1) % 5 == 0)) survivors.push_back(1000 + i);
    // No index from 1000 up appears here, so objects made in this frame were not updated in it.
    EXPECT_EQ(scene.order, firstFrame);
    EXPECT_EQ(scene.destroyed, gone);  // torn down in the order they were destroyed
    scene.churn = false;
    scene.order.clear();
    world->Step(1);
    EXPECT_EQ(scene.order, survivors);
    world.reset();  // the rest go before the scene they write to
}

TEST_F(LifecycleTest, DisablingAComponentKeepsItsObjectsOtherHooks) {
    Probe* p = Make("a");
    world->Step(1);
    trace.clear();
    p->SetEnabled(false);
    world->Step(1);
    p->SetEnabled(true);
    // The step while disabled leaves no update or late entry, and enabling again logs no second
    // start.
    EXPECT_EQ(trace, (std::vector<std::string>{"a:disable", "a:enable"}));
}

TEST_F(LifecycleTest, FixedStepsFollowTheClockExactly) {
    struct Counter : Component {
        int steps = 0;
        void OnFixedStep() override { ++steps; }
    };
    auto* c = world->CreateGameObject("c")->AddComponent<Counter>();
    world->Step(60);  // one second of 1/60 s frames against 0.02 s steps
    // 60 frames of 1/60 s make one second, and 1 / 0.02 is 50. Rounding error building up in the
    // clock could lose or add a step.
    EXPECT_EQ(c->steps, 50);
}

TEST_F(LifecycleTest, FindsFollowSceneOrderAndSkipInactive) {
    auto* a = world->CreateGameObject("a");
    a->SetTag("Player");
    auto* b = world->CreateGameObject("b");
    b->SetTag("Player");
    auto* keep = world->CreateGameObject("keep");
    keep->SetTag("Player");
    world->MarkPersistent(keep);
    EXPECT_EQ(world->FindWithTag("Player"), a);
    // From here on a is left out of the searches, though it still exists and keeps its tag.
    a->SetActive(false);
    EXPECT_EQ(world->FindAllWithTag("Player"), (std::vector<GameObject*>{b, keep}));
    // A tag the world does not know is refused with false and an error in the log.
    EXPECT_FALSE(a->SetTag("NoSuchTag"));
    EXPECT_TRUE(world->GetLog().Contains(LogLevel::Error, "NoSuchTag"));
    auto* inner = world->CreateGameObject("inner", &b->transform);
    inner->AddComponent<Probe>();
    EXPECT_EQ(world->Find("b/inner"), inner);
    EXPECT_EQ(world->FindObjectsOfType<Probe>().size(), 1u);
    a->AddComponent<Probe>();
    // Passing true counts inactive objects too, so the probe on a joins the one on inner.
    EXPECT_EQ(world->FindObjectsOfType<Probe>(true).size(), 2u);
}

TEST_F(LifecycleTest, PersistentObjectsSurviveSceneLoads) {
    world->GetAssets().PutJson("Scenes/A.scene", Json{{"objects", {{{"name", "fromA"}}}}});
    world->GetAssets().PutJson("Scenes/B.scene", Json{{"objects", {{{"name", "fromB"}}}}});
    ASSERT_TRUE(world->LoadSceneFileNow("Scenes/A.scene"));
    Probe* keeper = Make("keeper");
    world->MarkPersistent(keeper->gameObject);
    auto* kid = world->CreateGameObject("kid", &keeper->GetTransform());
    Ref<GameObject> fromA(world->Find("fromA"));
    // Loading B destroys what A brought in, while the persistent keeper stays.
    ASSERT_TRUE(world->LoadSceneFileNow("Scenes/B.scene"));
    EXPECT_FALSE(fromA);
    EXPECT_NE(world->Find("keeper"), nullptr);
    EXPECT_NE(world->Find("fromB"), nullptr);
    // Moved out of the persistent root, the child dies with the next scene.
    kid->transform.SetParent(nullptr);
    // Moving to the top level does not take away the persistence the child got from its root.
    EXPECT_TRUE(kid->Persistent());
    auto* loose = world->CreateGameObject("loose", &keeper->GetTransform());
    // Now under an ordinary scene object, loose shares its fate and is destroyed by the next load.
    loose->transform.SetParent(&world->Find("fromB")->transform);
    Ref<GameObject> looseRef(loose);
    ASSERT_TRUE(world->LoadSceneFileNow("Scenes/A.scene"));
    EXPECT_FALSE(looseRef);
}

// By default the world pose is kept and the local values are recomputed: under a parent of scale
// 2, a child of scale 1 gets local scale 0.5.
TEST_F(LifecycleTest, SetParentKeepsWorldPose) {
    auto* p = world->CreateGameObject("p");
    p->transform.SetPosition({10, 0, 0});
    p->transform.SetRotation(Quaternion::Euler(0, 90, 0));
    p->transform.SetLocalScale({2, 2, 2});
    auto* c = world->CreateGameObject("c");
    c->transform.SetPosition({10, 0, 5});
    c->transform.SetParent(&p->transform);
    Vector3 w = c->transform.Position();
    EXPECT_NEAR(w.x, 10, 1e-4);
    EXPECT_NEAR(w.z, 5, 1e-4);
    EXPECT_NEAR(c->transform.LocalScale().x, 0.5f, 1e-6);
    auto* d = world->CreateGameObject("d");
    d->transform.SetLocalPosition({1, 0, 0});
    // With false the local values are kept instead, so the object moves in the world to fit its
    // new parent.
    d->transform.SetParent(&p->transform, false);
    EXPECT_NEAR(d->transform.LocalPosition().x, 1, 1e-6);
}

}  // namespace
