// Exits, doors, no-clip points and terminals: the next-level draw, its use by
// the local player (one win per round, keys checked against the build list),
// plain doors, walking and driving into no-clip points, and the terminal view.
#include <set>

#include <nlohmann/json.hpp>

#include "WorldFixture.h"
#include "game/core/AccountInfo.h"
#include "game/core/LangStrings.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"

namespace world_test {
namespace {

using game::LangStrings;
using game::UIStuff;

constexpr const char* kExitDoor = "Templates/Items/ExitDoor.json";
constexpr const char* kDoor = "Templates/Items/Door.json";
constexpr const char* kNoClip = "Templates/Items/NoClipPoint.json";
constexpr const char* kTerminal = "Templates/Items/OfficeTerminal.json";
// Level keys carry the full path, while AddPeer and Level take the bare scene name such as "Level
// 0". nextLevel and the picks of the exits hold the full form.
constexpr const char* kStart = "Scenes/Levels/Level 0";
constexpr const char* kLevel69 = "Scenes/Levels/Level 69";

// A car as the no-clip points see it: a body whose child item has one seat.
constexpr const char* kCar = "Test/Car.json";
// The body is kinematic and free of gravity, so the car stays where a test puts it until
// SetPosition moves it. The Item on the child refers to object 3 as its only seat; that object's
// name, "Seat 0", is what the car test writes into the player's inAVehicle.
constexpr const char* kCarJson = R"({"objects": [{"id": 1, "name": "Car", "components": [
    {"type": "NetworkObject"}, {"type": "Rigidbody", "fields": {"isKinematic": true, "useGravity": false}},
    {"type": "BoxCollider", "fields": {"size": [1.8, 1.2, 4], "center": [0, 0.6, 0]}}, {"type": "NetworkTransform"}],
    "children": [{"id": 2, "name": "Car Item", "components": [{"type": "Item", "fields": {
        "itemName": "Vehicle", "collectible": false, "randomPos": false, "seats": [{"ref": 3}]}}],
        "children": [{"id": 3, "name": "Seat 0"}]}]}]})";

class ExitTest : public WorldTest {
protected:
    // A peer in its own session of `scene` with its player.
    Peer& Level(const std::string& scene, const std::string& session = "Room") {
        // A second call within one test needs its own session name, or the new peer would join the
        // session of the first. nextLevel is set last, after the three frames, so a test can tell
        // an exit that moved it from one that left it alone.
        Peer& p = AddPeer(scene);
        Join(p, session);
        mine = SpawnPlayer(p);
        Step(3);
        p.Vars().nextLevel = kStart;
        return p;
    }
    // An exit whose pick for `scene` is already made.
    net::NetworkId ExitTo(Peer& p, const std::string& scene, const std::string& key, plat::Vector3 at = {0, 0, 3},
                          const char* templ = kExitDoor) {
        // The spawn callback marks the pick as made, so the draw keeps the key written here.
        // KeyForScene gives the slot that belongs to the scene and is dereferenced at once, so
        // `scene` has to be a level that has such a slot, and the peer's own scene if UseDoor is
        // to find the key.
        return SpawnItem(p, templ, at, [&](Item& it) {
            it.exitLevelisSet = true;
            *it.KeyForScene(scene) = key;
        });
    }
    void Use(Peer& p, net::NetworkId door) {
        // Several worlds live side by side in one test, and lookups such as CommonVars::Get()
        // answer for the current one. Without this call UseDoor could change the variables of
        // another peer.
        p.world->MakeCurrent();
        p.ItemOf(door)->UseDoor(p.world->FindObjectOfType<game::Inventory>());
    }
    std::string Notification(Peer& p) {
        // UIStuff::Get() answers for the current world, so the scope selects this peer for the
        // length of the lookup.
        plat::CurrentWorldScope scope(*p.world);
        return TextOf(UIStuff::Get().notificationText);
    }
    // Local player of the newest Level call. Tests that build their peers with AddPeer leave it
    // unset and keep their own references.
    plat::Ref<Player> mine;
};

TEST_F(ExitTest, DrawPicksFromTheLevelsListOnceAndEveryPeerKeepsTheAuthoritysPick) {
    Peer& a = AddPeer("Level 0");
    Peer& b = AddPeer("Level 0");
    Join(a);
    Join(b);
    // The draw is random, so the test can only check that each pick is a member of this set. It
    // has to match the Level 0 list that the exit door template brings along.
    const std::set<std::string> listed{"Scenes/Levels/Level 1", "Scenes/Levels/Level -0", "Scenes/Levels/Level 2"};
    std::set<std::string> drawn;
    std::vector<net::NetworkId> exits;
    for (int i = 0; i < 12; ++i) exits.push_back(SpawnItem(a, kExitDoor, {static_cast<float>(i), 0, 6}));
    Step(5);
    for (net::NetworkId id : exits) {
        Item* here = a.ItemOf(id);
        Item* there = b.ItemOf(id);
        ASSERT_TRUE(here && there);
        EXPECT_TRUE(here->exitLevelisSet.Get());
        EXPECT_TRUE(listed.count(here->theLevelIWouldBringToOnLevel0.Get())) << here->theLevelIWouldBringToOnLevel0.Get();
        EXPECT_EQ(there->theLevelIWouldBringToOnLevel0.Get(), here->theLevelIWouldBringToOnLevel0.Get());
        drawn.insert(here->theLevelIWouldBringToOnLevel0.Get());
    }
    // Shows that the exits draw one by one and do not share a pick. With three equally likely
    // keys, twelve equal picks would come up once in 3^11 = 177147 runs.
    EXPECT_GT(drawn.size(), 1u);

    // Entries that are not levels of the build list are never drawn.
    for (int i = 0; i < 5; ++i) {
        // Only kLevel69 is a level of the build list; the others are an unknown name, a path with
        // parent steps, a scene outside Scenes/Levels and a bare number. A draw that did not
        // filter would still hit kLevel69 once in five tries, so five exits in a row bring a false
        // pass down to 1 in 3125.
        Item* exit = a.ItemOf(SpawnItem(a, kExitDoor, {0, 0, -6}, [](Item& it) {
            it.levelsToLoadWhenInLevel0 = {"Scenes/Levels/Nowhere", "../../etc/passwd", "Scenes/Menu", kLevel69, "2"};
        }));
        EXPECT_EQ(exit->theLevelIWouldBringToOnLevel0.Get(), kLevel69);
    }
    // An empty list keeps the value the level gave the exit.
    Item* preset = a.ItemOf(SpawnItem(a, kExitDoor, {0, 0, -8}, [](Item& it) {
        // The callback runs before the draw, so the draw meets an empty list and a key that is
        // already there. It must keep that key and still set exitLevelisSet.
        it.levelsToLoadWhenInLevel0.clear();
        it.theLevelIWouldBringToOnLevel0 = "Scenes/Levels/Level 4";
    }));
    EXPECT_EQ(preset->theLevelIWouldBringToOnLevel0.Get(), "Scenes/Levels/Level 4");
    EXPECT_TRUE(preset->exitLevelisSet.Get());
}

// A scene name without a list of its own still completes the draw: exitLevelisSet turns true, the
// Level 0 key stays empty and the error goes to the log.
TEST_F(ExitTest, DrawInAnUnknownLevelOnlyLogs) {
    Peer& a = AddPeer("Mystery Level");
    Join(a);
    Item* exit = a.ItemOf(SpawnItem(a, kExitDoor, {0, 0, 3}));
    EXPECT_TRUE(exit->exitLevelisSet.Get());
    EXPECT_TRUE(exit->theLevelIWouldBringToOnLevel0.Get().empty());
    EXPECT_TRUE(a.world->GetLog().Contains(plat::LogLevel::Error,
                                           "Apparently you're in an unidentified level named Mystery Level"));
}

TEST_F(ExitTest, UsingAnExitSetsTheNextLevelAndWinsTheRoundOnce) {
    struct Row {
        const char* scene;
        // True where the loading panel must be up as soon as the exit has been used, false where
        // it must still be hidden at that moment.
        bool skipsTheWinPanel;
    };
    for (const Row& row : {Row{"Level 0", false}, Row{"The Hub", true}, Row{"Level 19", false}, Row{"Level 69", true}}) {
        SCOPED_TRACE(row.scene);
        // The scene name is part of the session name, so each row's peer plays alone.
        Peer& p = Level(row.scene, std::string("Room ") + row.scene);
        const net::NetworkId exit = ExitTo(p, row.scene, kLevel69);
        const net::NetworkId other = ExitTo(p, row.scene, "Scenes/Levels/Level 1", {3, 0, 3});
        // Checked before the use, because the test reads the win from `died`: the flag marks the
        // end of the round, won or lost.
        EXPECT_FALSE(p.Vars().died);
        Use(p, exit);
        EXPECT_EQ(p.Vars().nextLevel, kLevel69);
        EXPECT_TRUE(p.Vars().died) << "the round is won";
        {
            plat::CurrentWorldScope scope(*p.world);
            EXPECT_EQ(Shown(UIStuff::Get().loadingPanel), row.skipsTheWinPanel);
        }
        // The round is over: another exit changes nothing.
        Use(p, other);
        // The second exit holds the key of Level 1, so an unchanged kLevel69 proves that its use
        // was ignored and not merely repeated.
        EXPECT_EQ(p.Vars().nextLevel, kLevel69);
    }
}

TEST_F(ExitTest, KeyThatNamesNoLevelOfTheBuildListEndsTheRoundWithoutMovingTheNextLevel) {
    Peer& a = AddPeer("Level 0");
    Peer& b = AddPeer("Level 0");
    Join(a);
    Join(b);
    // Each key misses in its own way: an unknown level, a scene that is no level, a path with
    // asset folder and extension, a bare index, a bare name, a path with a parent step, and
    // nothing at all. Only a full match with an entry of the build list may move nextLevel.
    const char* keys[] = {"Scenes/Levels/Nowhere", "Scenes/Menu", "Assets/Scenes/Levels/Level 1.scene", "2",
                          "Level 1", "Scenes/Levels/../Startup", ""};
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        // The state authority (a) wrote the key; b's player uses the exit.
        const net::NetworkId exit = ExitTo(a, "Level 0", key);
        plat::Ref<Player> player(SpawnPlayer(b));
        // The frames let the exit travel from a to b and let b's ourPlayer settle on the player
        // just spawned, which the next line asserts.
        Step(5);
        ASSERT_EQ(b.Vars().ourPlayer.Get(), player);
        b.Vars().nextLevel = kStart;
        // Clears the errors of earlier keys, so the one expected below has to come from this key.
        b.world->GetLog().ClearRecorded();
        Use(b, exit);
        // The peer that uses the exit checks the key itself. It does not rely on the state
        // authority having written a good one.
        EXPECT_EQ(b.Vars().nextLevel, kStart);
        EXPECT_TRUE(b.Vars().died) << "the round still ends";
        EXPECT_TRUE(b.world->GetLog().Contains(plat::LogLevel::Error, "no level of the build list"));
    }
}

TEST_F(ExitTest, ExitInAnUnidentifiedLevelShowsTheErrorAndStillWins) {
    Peer& p = Level("Mystery Level");
    // Spawned without ExitTo, since this scene has no key slot that could be filled in advance.
    const net::NetworkId exit = SpawnItem(p, kExitDoor, {0, 0, 3});
    Use(p, exit);
    plat::CurrentWorldScope scope(*p.world);
    UIStuff& ui = UIStuff::Get();
    EXPECT_TRUE(Shown(ui.errorPanel));
    EXPECT_EQ(TextOf(ui.errorTitle), "Unidentified Level");
    EXPECT_EQ(TextOf(ui.errorText), "Apparently you're in an unidentified level named Mystery Level");
    // The outcome is the same as for a key outside the build list: nextLevel stays, but the round
    // ends. The player therefore does not get stuck at an exit that leads nowhere.
    EXPECT_EQ(CommonVars::Get().nextLevel, kStart);
    EXPECT_TRUE(CommonVars::Get().died);
}

TEST_F(ExitTest, LockedExitOfLevel12OpensOneMinuteAfterItsDraw) {
    Peer& p = Level("Level 12");
    // A list with a single entry makes the draw certain, so the key can be compared at the end.
    const net::NetworkId exit = SpawnItem(p, kExitDoor, {0, 0, 3}, [](Item& it) {
        it.locked = true;
        it.levelsToLoadWhenInLevel12 = {kLevel69};
    });
    Use(p, exit);
    EXPECT_EQ(Notification(p), p.world->State<LangStrings>().notifThisDoorIsLocked);
    EXPECT_FALSE(p.Vars().died);
    // The two waits enclose the minute: still locked after 59 seconds, open after 60.1. The extra
    // tenth leaves room for the frame in which the lock is released.
    StepSeconds(59);
    EXPECT_TRUE(p.ItemOf(exit)->locked.Get());
    StepSeconds(1.1);
    EXPECT_FALSE(p.ItemOf(exit)->locked.Get());
    Use(p, exit);
    EXPECT_TRUE(p.Vars().died);
    EXPECT_EQ(p.Vars().nextLevel, kLevel69);
}

TEST_F(ExitTest, PlainDoorTakesThePlayerToItsTargetUnlessLocked) {
    Peer& p = Level("Level 0");
    p.world->MakeCurrent();
    auto* inventory = p.world->FindObjectOfType<game::Inventory>();
    // The player gets an audio source of its own so that door sounds can be played and recorded in
    // the audio log.
    auto* source = inventory->gameObject->AddComponent<plat::AudioSource>();
    inventory->mySource.Reset(source);
    // The clips carry nothing but a name, because the log entries are compared by clip name.
    for (auto [clip, name] : {std::pair{&inventory->doorClip, "door"}, std::pair{&inventory->elevatorClip, "elevator"}}) {
        auto made = std::make_shared<plat::AudioClip>();
        made->name = name;
        clip->asset = made;
    }
    const net::NetworkId door = SpawnItem(p, kDoor, {2, 0, 2});
    Use(p, door);
    EXPECT_TRUE(mine->doTeleportation);
    // The target lies 1.5 in front of the door along z: a door at z = 2 gives 2 - 1.5 = 0.5, with
    // x and y unchanged. The elevator at x = 6 follows the same rule.
    EXPECT_EQ(mine->teleportPos, (plat::Vector3{2, 0, 0.5f}));
    EXPECT_FALSE(p.Vars().died);
    auto& audio = p.world->State<plat::AudioLog>();
    ASSERT_FALSE(audio.events.empty());
    EXPECT_EQ(audio.events.back().clip, "door");

    const net::NetworkId elevator = SpawnItem(p, kDoor, {6, 0, 2});
    // Template and target offset are those of the plain door, so the object's name alone selects
    // the elevator clip.
    p.ItemOf(elevator)->gameObject->SetName("Elevator Door");
    Use(p, elevator);
    EXPECT_EQ(audio.events.back().clip, "elevator");
    EXPECT_EQ(mine->teleportPos, (plat::Vector3{6, 0, 0.5f}));

    // The elevator has set this flag, so it is cleared here. Together with the sound count below
    // it shows that a locked door neither moves the player nor plays anything.
    mine->doTeleportation = false;
    const size_t sounds = audio.events.size();
    const net::NetworkId locked = SpawnItem(p, kDoor, {-4, 0, 2}, [](Item& it) { it.locked = true; });
    Use(p, locked);
    EXPECT_FALSE(mine->doTeleportation);
    EXPECT_EQ(audio.events.size(), sounds);
    EXPECT_EQ(Notification(p), p.world->State<LangStrings>().notifThisDoorIsLocked);
}

TEST_F(ExitTest, NoClipPointExitsOnlyTheLocalPlayerWhoWalksInAfterItsFirstSecond) {
    Peer& a = AddPeer("Level 0");
    Peer& b = AddPeer("Level 0");
    Join(a);
    Join(b);
    // Both players start away from the point and from each other, so each entry is caused by one
    // SetPosition further down.
    plat::Ref<Player> pa(SpawnPlayer(a, {5, 0, 5}));
    plat::Ref<Player> pb(SpawnPlayer(b, {-5, 0, -5}));
    Step(5);
    a.Vars().nextLevel = kStart;
    b.Vars().nextLevel = kStart;
    const net::NetworkId point = ExitTo(a, "Level 0", kLevel69, {10, 0, 10}, kNoClip);

    // Walked into during its first second: nothing.
    pa->GetTransform().SetPosition({10, 0, 10});
    // The frames end within the point's first second, as cooldownOver confirms. The player is then
    // moved out again before the second is over, so a later exit needs a new entry.
    Step(20);
    EXPECT_FALSE(a.ItemOf(point)->cooldownOver);
    EXPECT_FALSE(a.Vars().died);
    pa->GetTransform().SetPosition({5, 0, 5});
    StepSeconds(1.2);

    // Another player walks in: only that player's own peer exits.
    pb->GetTransform().SetPosition({10, 0, 10});
    // Half a second lets b's new position reach a as well. The point in a's world then meets b's
    // player too and must not end a's round for it.
    StepSeconds(0.5);
    EXPECT_FALSE(a.Vars().died);
    EXPECT_TRUE(b.Vars().died);
    EXPECT_EQ(b.Vars().nextLevel, kLevel69);
    EXPECT_EQ(a.Vars().nextLevel, kStart);

    // The exit of b has not used the point up: a's player walks in later and gets the same key.
    pa->GetTransform().SetPosition({10, 0, 10});
    Step(5);
    EXPECT_TRUE(a.Vars().died);
    EXPECT_EQ(a.Vars().nextLevel, kLevel69);
}

TEST_F(ExitTest, CarNoClipPointExitsThePlayerRidingTheCarThatDrivesIn) {
    struct Row {
        const char* pointName;
        const char* seat;  // the local player's seat
        bool exits;
    };
    // The name of the point, a seat set on the player and a seat that belongs to this car must all
    // agree. After the first row each row breaks one of them: a point not named for cars, a player
    // on foot (empty seat), and "Seat 3", which a car with only "Seat 0" does not have.
    const Row rows[] = {{"Car NoClip", "Seat 0", true}, {"NoClip", "Seat 0", false}, {"Car NoClip", "", false},
                        {"Car NoClip", "Seat 3", false}};
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.pointName) + " / " + row.seat);
        Peer& p = Level("Level 0", "Room " + std::to_string(n++));
        p.world->GetAssets().PutJson(kCar, plat::Json::parse(kCarJson));
        mine->inAVehicle = row.seat;
        const net::NetworkId point = ExitTo(p, "Level 0", kLevel69, {-10, 0, -10}, kNoClip);
        p.ItemOf(point)->gameObject->SetName(row.pointName);
        p.world->MakeCurrent();
        plat::Ref<net::NetworkObject> car(p.R().Spawn(kCar, {10, 0, -10}, plat::Quaternion::Identity()));
        ASSERT_NE(car, nullptr);
        // Waits out the point's first second while the car stands 20 units away at x = 10.
        StepSeconds(1.2);
        car->GetTransform().SetPosition({-10, 0, -10});
        Step(5);
        EXPECT_EQ(p.Vars().died, row.exits);
        EXPECT_EQ(p.Vars().nextLevel, row.exits ? kLevel69 : kStart);
    }
}

TEST_F(ExitTest, TerminalViewTogglesAndTheCancelButtonLeavesTheTerminalInUse) {
    Peer& p = Level("Level 0");
    const net::NetworkId first = SpawnItem(p, kTerminal, {0, 0, 4});
    const net::NetworkId second = SpawnItem(p, kTerminal, {3, 0, 4});
    plat::Ref<Item> t1(p.ItemOf(first));
    plat::Ref<Item> t2(p.ItemOf(second));
    p.world->MakeCurrent();
    plat::Input& input = p.world->GetInput();
    // Starts from the cursor state of normal play, locked and hidden, so that entering the
    // terminal (free and visible) and leaving it (locked and hidden again) can both be seen.
    input.SetLockState(plat::CursorLockMode::Locked);
    input.SetCursorVisible(false);

    // The cancel button with no terminal in use does nothing.
    input.QueueTap(plat::KeyCode::Escape);
    // A queued tap takes effect only while frames run, so the state is checked after stepping.
    Step(2);
    EXPECT_FALSE(p.Vars().usingTerminal);
    EXPECT_TRUE(mine->gameObject->ActiveSelf());

    t1->UseTerminal();
    EXPECT_TRUE(p.Vars().usingTerminal);
    EXPECT_EQ(Item::TerminalInUse(), t1);
    // Entering hides the player object, turns on the terminal's own camera and turns off its
    // collider. Leaving has to undo all three, or the player would stay hidden or the terminal
    // could not be hit again.
    EXPECT_FALSE(mine->gameObject->ActiveSelf());
    EXPECT_TRUE(t1->cinematicCamera->ActiveSelf());
    EXPECT_FALSE(t1->GetComponent<plat::BoxCollider>()->Enabled());
    EXPECT_EQ(input.LockState(), plat::CursorLockMode::None);
    EXPECT_TRUE(input.CursorVisible());

    input.QueueTap(plat::KeyCode::Escape);
    Step(2);
    EXPECT_FALSE(p.Vars().usingTerminal);
    EXPECT_EQ(Item::TerminalInUse(), nullptr);
    EXPECT_TRUE(mine->gameObject->ActiveSelf());
    EXPECT_FALSE(t1->cinematicCamera->ActiveSelf());
    EXPECT_TRUE(t1->GetComponent<plat::BoxCollider>()->Enabled());
    EXPECT_EQ(input.LockState(), plat::CursorLockMode::Locked);
    EXPECT_FALSE(input.CursorVisible());

    // Leaving through another terminal leaves the one in use.
    t1->UseTerminal();
    // The toggle is called on t2, but the view belongs to t1. It has to close the terminal in use,
    // give t1 its collider back and leave t2's camera off, so the object it is called on does not
    // decide which view ends.
    t2->ToggleTerminal();
    EXPECT_FALSE(p.Vars().usingTerminal);
    EXPECT_FALSE(t1->cinematicCamera->ActiveSelf());
    EXPECT_TRUE(t1->GetComponent<plat::BoxCollider>()->Enabled());
    EXPECT_TRUE(t2->GetComponent<plat::BoxCollider>()->Enabled());
    EXPECT_FALSE(t2->cinematicCamera->ActiveSelf());
    EXPECT_TRUE(mine->gameObject->ActiveSelf());
}

TEST_F(ExitTest, TerminalIsRefusedOffline) {
    Peer& p = Level("Level 0");
    Item* terminal = p.ItemOf(SpawnItem(p, kTerminal, {0, 0, 4}));
    p.world->MakeCurrent();
    game::AccountInfo::Get().offlineMode = true;
    terminal->UseTerminal();
    // The refusal comes before any change of view: no terminal is in use and the player stays
    // visible, with only the error panel shown.
    EXPECT_FALSE(CommonVars::Get().usingTerminal);
    EXPECT_TRUE(mine->gameObject->ActiveSelf());
    const LangStrings& s = LangStrings::Get();
    EXPECT_TRUE(Shown(UIStuff::Get().errorPanel));
    EXPECT_EQ(TextOf(UIStuff::Get().errorTitle), s.errorFeatureNotAvailableInOfflineModeTitle);
    EXPECT_EQ(TextOf(UIStuff::Get().errorText), s.errorFeatureNotAvailableInOfflineModeText);
}

TEST_F(ExitTest, ExitOfTheLevel0SceneLeadsToALevelOfTheBuildList) {
    Peer& p = AddPeer("Level 0");
    // Loads the real scene in place of spawned templates, so the level lists stored in the scene's
    // own exits are tested. Join comes last, when the items are there and can make their draw.
    ASSERT_TRUE(p.world->LoadSceneNow("Scenes/Levels/Level 0"));
    AttachRunner(p);
    Join(p);
    std::vector<Item*> exits;
    for (Item* item : p.world->FindObjectsOfType<Item>())
        if (item->isExit) exits.push_back(item);
    // Without this check a scene with no exits would pass, as the loop below would have nothing to
    // test.
    ASSERT_FALSE(exits.empty());
    for (Item* exit : exits) {
        EXPECT_TRUE(exit->exitLevelisSet.Get());
        // The pick is random, so it is only tested for being a key of the build list.
        EXPECT_TRUE(Item::IsLevelKey(*p.world, exit->theLevelIWouldBringToOnLevel0.Get()))
            << exit->theLevelIWouldBringToOnLevel0.Get();
    }
}

}  // namespace
}  // namespace world_test
