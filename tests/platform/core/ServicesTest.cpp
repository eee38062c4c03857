// Per-world state slots, and the world's services and objects as a component
// reaches them: always those of its own world, whichever world is current.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/World.h"

using namespace plat;

namespace {

// Slots are built and destroyed by the world, so their destructors report through this pointer. It
// must point at a live vector whenever First, Second or Third dies.
std::vector<std::string>* gGone = nullptr;

struct First {
    ~First() { gGone->push_back("first"); }
};
struct Second {
    // Second takes the world in its constructor while First and Third take nothing, so the test
    // covers both ways State<T>() can build a slot.
    explicit Second(World& w) : world(w) {}
    ~Second() { gGone->push_back("second"); }
    World& world;
};
struct Third {
    ~Third() { gGone->push_back("third"); }
};

struct Counter {
    int value = 0;
};

struct Asker : Component {};

TEST(StateStoreTest, SlotsAreMadeOnFirstUseWithTheirWorldAndGoInReverseOrder) {
    std::vector<std::string> gone;
    gGone = &gone;
    {
        // The inner scope ends the world before gone is checked, while gone, declared outside it,
        // is still there for the destructors to write to.
        World world;
        // FindState only looks: it gives null until State has made the slot, and asking does not
        // make one.
        EXPECT_EQ(world.FindState<First>(), nullptr);
        First& first = world.State<First>();
        EXPECT_EQ(&world.State<First>(), &first);
        EXPECT_EQ(world.FindState<First>(), &first);
        EXPECT_EQ(&world.State<Second>().world, &world);
        world.State<Third>();
        EXPECT_TRUE(gone.empty());
    }
    EXPECT_EQ(gone, (std::vector<std::string>{"third", "second", "first"}));
    gGone = nullptr;
}

TEST(ComponentServicesTest, AComponentReachesItsOwnWorldNotTheCurrentOne) {
    World own;
    World other;
    GameObject* obj = own.CreateGameObject("asker");
    ASSERT_TRUE(obj->SetTag("Player"));
    auto* asker = obj->AddComponent<Asker>();
    // Only own is stepped, so its frame count moves on while other's stays where it began.
    own.Step(3);
    other.MakeCurrent();

    // Services.
    EXPECT_EQ(&asker->GetLog(), &own.GetLog());
    EXPECT_EQ(&asker->GetTime(), &own.GetTime());
    EXPECT_EQ(asker->GetTime().FrameCount(), own.GetTime().FrameCount());
    EXPECT_EQ(&asker->DeviceInput(), &own.GetInput());
    EXPECT_EQ(&asker->GetRandom(), &own.GetRandom());
    EXPECT_EQ(&asker->GetPrefs(), &own.GetPrefs());
    EXPECT_EQ(&asker->GetAssets(), &own.GetAssets());
    EXPECT_EQ(&asker->App(), &own.App());
    EXPECT_EQ(&asker->Scenes(), &own.Scenes());

    // State slots: the component's are its world's; PeerState follows the current world.
    asker->State<Counter>().value = 7;
    EXPECT_EQ(own.State<Counter>().value, 7);
    EXPECT_EQ(asker->FindState<Counter>(), own.FindState<Counter>());
    // This has to come before the PeerState line, because State and PeerState make the slot in
    // other, and FindState would then no longer give null.
    EXPECT_EQ(other.FindState<Counter>(), nullptr);
    EXPECT_EQ(&PeerState<Counter>(), &other.State<Counter>());

    // Objects.
    EXPECT_EQ(asker->FindObjectOfType<Asker>(), asker);
    EXPECT_EQ(asker->FindObjectsOfType<Asker>(), std::vector<Asker*>{asker});
    EXPECT_EQ(asker->FindWithTag("Player"), obj);
    EXPECT_EQ(asker->Find("asker"), obj);
    EXPECT_EQ(asker->ActiveScene().handle, own.ActiveScene().handle);
    GameObject* made = asker->CreateGameObject("made", &obj->transform);
    EXPECT_EQ(own.Find("asker/made"), made);
    EXPECT_EQ(other.Find("made"), nullptr);
    asker->Destroy(made);
    // Destroy marks the object dead at once, but its memory must still be readable here.
    EXPECT_TRUE(made->IsDead());
}

}  // namespace
