// Authority, networked properties, remote calls, input and poses across peers.
#include <cmath>

#include <nlohmann/json.hpp>

#include "NetTestSupport.h"
#include "platform/math/Quaternion.h"

using namespace nettest;

namespace {

// ---- authority --------------------------------------------------------------

enum class Act { Request, RequestAndAssignSelf, Release, ReleaseThenWrite, Write, Frames };
struct Step {
    // Index into the fixture's peers; not read for Frames.
    int peer;
    Act act;
    // The score to write for the two writing acts, the number of frames to run for Frames, and
    // unused otherwise.
    int value = 0;
};
struct AuthorityCase {
    const char* name;
    // Takes effect after the joins and the first spawn, so it delays the steps and not the setup.
    int latencyFrames;
    std::vector<Step> steps;
    int holder;       // peer index, -1 for nobody
    int inputHolder;  // peer index, -1 for nobody
    int score;        // on every peer at the end
    int refused;      // writes the service refused: 0 none, 1 some, -1 either (a race the case allows)
};

void PrintTo(const AuthorityCase& c, std::ostream* os) { *os << c.name; }

class AuthorityTest : public NetTest, public ::testing::WithParamInterface<AuthorityCase> {};

// Plays the case's steps against one object that peer 0 spawned, lets things settle and then
// demands the same holder, input holder and score on every peer.
TEST_P(AuthorityTest, EveryPeerEndsWithOneHolderAndItsValues) {
    const AuthorityCase& c = GetParam();
    AddPeer();
    AddPeer();
    AddPeer();
    JoinAll();
    NetworkId id = SpawnProbe(*peers[0]);
    // Peer 0 starts as holder with a score of 1, so a final 1 in the table means that no later
    // write was shared.
    peers[0]->ProbeOf(id)->score = 1;
    Settle();
    cluster.Service().SetLatencyFrames(c.latencyFrames);
    for (const Step& s : c.steps) {
        // Time passes only here. Steps with no Frames between them happen within one frame, which
        // the cases with a release and a write, or a request and an assignment, depend on.
        if (s.act == Act::Frames) {
            cluster.Step(s.value);
            continue;
        }
        Peer& p = *peers[static_cast<size_t>(s.peer)];
        // Several worlds live in this one process, so the acting peer's world is made current
        // before its objects are used.
        p.world->MakeCurrent();
        Probe* probe = p.ProbeOf(id);
        NetworkObject* obj = probe->Object();
        switch (s.act) {
            case Act::Request: EXPECT_TRUE(obj->RequestStateAuthority()); break;
            case Act::RequestAndAssignSelf:
                EXPECT_TRUE(obj->RequestStateAuthority());
                EXPECT_TRUE(obj->AssignInputAuthority(p.R().LocalPlayer()));
                break;
            case Act::Release: obj->ReleaseStateAuthority(); break;
            case Act::ReleaseThenWrite:
                obj->ReleaseStateAuthority();
                // The write follows the release with no frame in between, so it is made by a peer
                // that has just let go of the object.
                probe->score = s.value;
                break;
            case Act::Write: probe->score = s.value; break;
            // Handled before the switch; listed so that the switch names every act.
            case Act::Frames: break;
        }
    }
    Settle(20);
    PlayerRef holder = c.holder < 0 ? PlayerRef::None : peers[static_cast<size_t>(c.holder)]->R().LocalPlayer();
    PlayerRef inputHolder =
        c.inputHolder < 0 ? PlayerRef::None : peers[static_cast<size_t>(c.inputHolder)]->R().LocalPlayer();
    for (auto& p : peers) {
        NetworkObject* obj = p->R().FindObject(id);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->StateAuthority(), holder) << p->user;
        EXPECT_EQ(obj->InputAuthority(), inputHolder) << p->user;
        EXPECT_EQ(p->ProbeOf(id)->score.Raw(), c.score) << p->user;
        // A request that is granted or lost to another peer must not stay marked as pending.
        EXPECT_FALSE(obj->IsStateAuthorityRequested()) << p->user;
    }
    if (c.refused >= 0) {
        // Only zero or non-zero counts: 1 in the table means at least one refused write, not
        // exactly one.
        EXPECT_EQ(cluster.Service().Core().RefusedWrites() > 0, c.refused == 1);
    }
}

// The frame counts belong to the latencies. In the last case, three frames at latency 2 let B's
// request reach the service but not the news reach A, so A's 9 is refused and the score stays 1.
// Changing either number can remove the race.
const AuthorityCase kAuthorityCases[] = {
    // B takes it over; its writes are then the shared ones.
    {"RequestWhileAnotherHolds", 0, {{1, Act::Request}, {0, Act::Frames, 3}, {1, Act::Write, 5}}, 1, -1, 5, 0},
    // B's second request while its first is in flight must not go out: C,
    // whose request reached the service after B's first, keeps it.
    {"RequestTwiceWhilePending", 2,
     {{1, Act::Request}, {0, Act::Frames, 1}, {2, Act::Request}, {0, Act::Frames, 1}, {1, Act::Request}},
     2, -1, 1, -1},
    {"RequestAndAssignInputAuthorityInOneFrame", 0, {{2, Act::RequestAndAssignSelf}}, 2, 2, 1, 0},
    // The write before the frame's end still reaches everyone.
    {"ReleaseThenWrite", 0, {{0, Act::ReleaseThenWrite, 5}}, -1, -1, 5, 0},
    // A writes after the service granted B but before A heard of it: the
    // service drops it and B's copy replaces it everywhere.
    {"OldHolderWritesAfterLosingIt", 2, {{1, Act::Request}, {0, Act::Frames, 3}, {0, Act::Write, 9}}, 1, -1, 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Table, AuthorityTest, ::testing::ValuesIn(kAuthorityCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- state and calls ----------------------------------------------------------

using StateTest = NetTest;

// The values are read from what each call recorded while it ran, not from the object at the end.
// By then inAVehicle is empty, so the first record's "Seat 1" proves that the state was there
// before the call.
TEST_F(StateTest, StateWrittenBeforeACallReachesEveryPeerBeforeTheCall) {
    Peer& a = AddPeer();
    Peer& b = AddPeer();
    Peer& c = AddPeer();
    JoinAll();
    // Spawn, write and call in one frame.
    NetworkId id = SpawnProbe(a);
    Probe* mine = a.ProbeOf(id);
    mine->inAVehicle = "Seat 1";
    mine->hp = 42.0f;
    ASSERT_TRUE(mine->Rpc(&Probe::RPC_Note, std::string("in")));
    // No frame has run yet, so this one entry cannot have come back through the service.
    ASSERT_EQ(mine->seen.size(), 1u) << "the call runs at once on the sender";
    EXPECT_TRUE(mine->seen[0].info.isLocal);
    EXPECT_EQ(mine->seen[0].info.source, a.R().LocalPlayer());
    Settle();
    mine->inAVehicle = "";
    // The second call follows a new value of the same property, so its record must show the empty
    // string and not the "Seat 1" before it.
    mine->Rpc(&Probe::RPC_Note, std::string("out"));
    Settle();
    for (Peer* p : {&b, &c}) {
        Probe* copy = p->ProbeOf(id);
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->seen.size(), 2u) << p->user;
        EXPECT_EQ(copy->seen[0].vehicle, "Seat 1");
        EXPECT_EQ(copy->seen[0].hp, 42.0f);
        EXPECT_EQ(copy->seen[1].vehicle, "");
        EXPECT_FALSE(copy->seen[0].info.isLocal);
        EXPECT_EQ(copy->seen[0].info.source, a.R().LocalPlayer());
        EXPECT_TRUE(copy->seen[0].info.sourceHeldStateAuthority);
        // The object was spawned without an input authority, so the caller held the state
        // authority alone.
        EXPECT_FALSE(copy->seen[0].info.sourceHeldInputAuthority);
    }
    EXPECT_EQ(mine->seen.size(), 2u) << "the sender never runs its own call twice";
}

TEST_F(StateTest, WritesWithoutAuthorityStayLocalUntilTheNextSharedValue) {
    Peer& a = AddPeer();
    Peer& b = AddPeer();
    JoinAll();
    NetworkId id = SpawnProbe(a);
    Settle();
    b.world->MakeCurrent();
    // Peer b does not hold the object, so this changes its own copy and nothing else.
    b.ProbeOf(id)->score = 99;
    Settle();
    EXPECT_EQ(b.ProbeOf(id)->score.Raw(), 99);
    EXPECT_EQ(a.ProbeOf(id)->score.Raw(), 0);
    // The holder's value has to differ from its last shared one, 0, so that something is sent and
    // replaces the 99 on b.
    a.ProbeOf(id)->score = 3;
    Settle();
    EXPECT_EQ(b.ProbeOf(id)->score.Raw(), 3);
}

TEST_F(StateTest, ChangeDetectorReportsInOrderAndTakesItsBaselineAtEachCall) {
    Peer& a = AddPeer();
    Peer& b = AddPeer();
    JoinAll();
    NetworkId id = SpawnProbe(a);
    Settle();
    Probe* mine = a.ProbeOf(id);
    // The baseline is taken here, so the spawn and earlier values do not count as changes.
    ChangeDetector here = mine->GetChangeDetector();
    ChangeDetector there = b.ProbeOf(id)->GetChangeDetector();
    mine->inAVehicle = "Seat 2";
    mine->score = 4;
    // inAVehicle was written first but is reported second: the order does not follow the order of
    // the writes.
    EXPECT_EQ(here.DetectChanges(), (std::vector<std::string_view>{"score", "inAVehicle"}));
    mine->hp = 10.0f;  // after the call: shows at the next one
    EXPECT_EQ(here.DetectChanges(), std::vector<std::string_view>{"hp"});
    EXPECT_TRUE(here.DetectChanges().empty());
    Settle();
    // This detector was last brought up to date when it was made, so one call gathers the changes
    // of both steps on the other peer, each property once.
    EXPECT_EQ(there.DetectChanges(), (std::vector<std::string_view>{"score", "hp", "inAVehicle"}))
        << "incoming values count as changes";
}

TEST_F(StateTest, PropertiesKeepTheirCapacitiesAndRefuseBadValues) {
    Peer& a = AddPeer();
    Peer& b = AddPeer();
    JoinAll();
    NetworkId id = SpawnProbe(a);
    Settle();
    Probe* mine = a.ProbeOf(id);
    // The capacity counts code points, not bytes: the ten that stay take 20 bytes in UTF-8. A
    // longer string is cut here and not refused, unlike one that arrives through Decode.
    mine->rank = "ÄÖÜäöüßéèêxyz";  // 13 code points into 10
    EXPECT_EQ(mine->rank.Get(), "ÄÖÜäöüßéèê");
    EXPECT_TRUE(mine->items.Set(Kind::Knife, 1));
    EXPECT_TRUE(mine->items.Set(Kind::Flashlight, 2));
    // The map has room for two keys, and a third is refused without pushing one out. The next line
    // shows that a full map still accepts a new value for a key it has.
    EXPECT_FALSE(mine->items.Set(Kind::Fists, 3)) << "full";
    EXPECT_TRUE(mine->items.Set(Kind::Knife, 5)) << "an existing key is overwritten";
    // A missing key reads as 0, so this value alone does not tell a missing entry from one stored
    // as 0.
    EXPECT_EQ(mine->items.Get(Kind::Fists), 0);
    Settle();
    Probe* copy = b.ProbeOf(id);
    EXPECT_EQ(copy->rank.Get(), "ÄÖÜäöüßéèê");
    std::vector<std::pair<Kind, int32_t>> entries(copy->items.begin(), copy->items.end());
    // Overwriting Knife changed its value to 5 and left it in first place.
    EXPECT_EQ(entries, (std::vector<std::pair<Kind, int32_t>>{{Kind::Knife, 5}, {Kind::Flashlight, 2}}));
    // A value over capacity, or not UTF-8, from the session is refused.
    std::string eleven = "abcdefghijk";
    // Eleven characters are one over the capacity. Decode is called directly, as Set would never
    // let such a value out to the session.
    EXPECT_FALSE(copy->rank.Decode(std::span(reinterpret_cast<const uint8_t*>(eleven.data()), eleven.size())));
    const uint8_t bad[] = {0xC3, 0x28};
    EXPECT_FALSE(copy->rank.Decode(bad));
    // A refused value leaves the old one whole, with nothing cut to fit.
    EXPECT_EQ(copy->rank.Get(), "ÄÖÜäöüßéèê");
    const uint8_t threeEntries[] = {3, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_FALSE(copy->items.Decode(threeEntries));
    // The refused map was not applied in part either: the two earlier entries remain.
    EXPECT_EQ(copy->items.Count(), 2u);
}

TEST_F(StateTest, BeforeEntryReadsGiveTheTemplateValueAndWritesAreIgnored) {
    Peer& a = AddPeer();
    a.world->GetAssets().PutJson("Test/Ranked.json", Json::parse(R"({"objects": [{"name": "Ranked", "components": [
        {"type": "NetworkObject"}, {"type": "Probe", "fields": {"score": 12, "rank": "VIP"}}]}]})"));
    a.world->MakeCurrent();
    // Instantiated by the world and not spawned by the runner, so the object never enters a
    // session.
    GameObject* loose = a.world->Instantiate("Test/Ranked.json");
    Probe* p = loose->GetComponent<Probe>();
    // Emptied so that the warning found below must come from the write and not from something
    // earlier.
    a.world->GetLog().ClearRecorded();
    EXPECT_EQ(p->score.Get(), 12);
    EXPECT_EQ(p->rank.Get(), "VIP");
    p->score = 50;
    EXPECT_EQ(p->score.Get(), 12);
    EXPECT_TRUE(a.world->GetLog().Contains(LogLevel::Warning, "an error of the networking engine"));
    // Refused before entry, and the next line shows that the call is not run locally either.
    EXPECT_FALSE(p->Rpc(&Probe::RPC_Note, std::string("x")));
    EXPECT_TRUE(p->seen.empty());

    // A spawn of the same template enters with the template values.
    JoinAll();
    a.world->MakeCurrent();
    // The callback's value wins over the template's 12, and it is in place before the spawn is
    // reported, as the "score 13" in the recorded line shows.
    NetworkObject* spawned = a.R().Spawn("Test/Ranked.json", {}, Quaternion::Identity(), PlayerRef::None,
                                         [](NetworkRunner&, NetworkObject& o) { o.GetComponent<Probe>()->score = 13; });
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->gameObject->Name(), "Ranked(Clone)");
    EXPECT_EQ(spawned->GetComponent<Probe>()->score.Get(), 13);
    EXPECT_EQ(Only(a.Lines(), {"spawned"}).back(), "spawned Ranked(Clone) score 13");
}

TEST_F(StateTest, CallArgumentsResolveObjectsAndBreakingALimitDropsTheCall) {
    Peer& a = AddPeer();
    Peer& b = AddPeer();
    JoinAll();
    NetworkId id = SpawnProbe(a);
    NetworkId target = SpawnProbe(b);
    Settle();
    Probe* mine = a.ProbeOf(id);
    ASSERT_TRUE(mine->Rpc(&Probe::RPC_Hit, Kind::Knife, plat::Ref<NetworkObject>(a.R().FindObject(target))));
    Settle();
    Probe* copy = b.ProbeOf(id);
    ASSERT_EQ(copy->hitKinds, std::vector<Kind>{Kind::Knife});
    // A pointer means nothing on another peer, so the reference given as a's copy must come out as
    // b's copy of the same object.
    EXPECT_EQ(copy->hitTargets[0].Get(), b.R().FindObject(target)) << "the receiver's own copy";
    // A gone object arrives as an empty reference.
    plat::Ref<NetworkObject> soonGone(a.R().FindObject(target));
    // The target still exists on the sender at the time of the call. Peer b removes it before any
    // frame runs, so the call reaches b when there is nothing left to refer to.
    mine->Rpc(&Probe::RPC_Hit, Kind::Flashlight, soonGone);
    b.R().Despawn(b.R().FindObject(target));
    Settle();
    ASSERT_EQ(copy->hitTargets.size(), 2u);
    EXPECT_FALSE(copy->hitTargets[1]);

    a.world->GetLog().ClearRecorded();
    EXPECT_FALSE(mine->Rpc(&Probe::RPC_Note, std::string(257, 'x')));
    // A call over the limit is dropped before its local run too, so the sender never gets ahead of
    // the others.
    EXPECT_EQ(mine->seen.size(), 0u) << "not run here either";
    EXPECT_TRUE(a.world->GetLog().Contains(LogLevel::Error, "over the limits"));
}

// ---- input -----------------------------------------------------------------

struct Pad {
    int32_t tick;
    uint32_t buttons;
};

struct InputReader : NetworkBehaviour {
    // One entry is added each tick, so its length also counts the ticks the object has run on that
    // peer.
    std::vector<int> got;  // the tick each input says, -1 when there is none
    void FixedUpdateNetwork() override {
        Pad pad{};
        got.push_back(GetInput(pad) ? pad.tick : -1);
        if (got.back() >= 0) {
            // The input has to be the one made for the tick being run, not the latest or a
            // repeated one.
            EXPECT_EQ(pad.tick, Runner()->Tick());
        }
    }
};

TEST_F(StateTest, InputOfEachTickReachesOnlyTheBehavioursOfTheInputAuthority) {
    // The type list is shared by the process, so the static makes the registration happen once
    // even if the test is repeated.
    static const bool registered = (Types().Register<InputReader>("InputReader"), true);
    (void)registered;
    Peer& a = AddPeer();
    Peer& b = AddPeer();
    JoinAll();
    for (auto& p : peers) {
        p->world->GetAssets().PutJson("Test/Reader.json", Json::parse(R"({"objects": [{"name": "Reader",
            "components": [{"type": "NetworkObject"}, {"type": "InputReader"}]}]})"));
        // Every peer provides input, a included. The -1 entries on a therefore show that its own
        // input is withheld from an object whose input authority is b.
        p->R().SetProvideInput(true);
        p->rec.input = [](NetworkRunner& r, NetworkInput& in) { in.Set(Pad{r.Tick(), 1}); };
    }
    a.world->MakeCurrent();
    NetworkId id = a.R().Spawn("Test/Reader.json", {}, Quaternion::Identity(), b.R().LocalPlayer())->Id();
    Settle(10);
    auto* onA = a.R().FindObject(id)->GetComponent<InputReader>();
    auto* onB = b.R().FindObject(id)->GetComponent<InputReader>();
    // Peer b learns of the object later than a and may have fewer ticks. Without this bound, the
    // loop over its entries would pass on an empty list.
    ASSERT_GE(onB->got.size(), 5u);
    for (int t : onB->got) EXPECT_GE(t, 0) << "the input authority reads every tick's input";
    for (int t : onA->got) EXPECT_EQ(t, -1) << "no other peer does";
    EXPECT_EQ(onA->got.size(), 10u) << "one tick a frame at 60 frames a second";
}

// ---- poses ----------------------------------------------------------------------

TEST_F(StateTest, ProxiesFollowThePoseTwoTicksBehindAndSnapOnATeleport) {
    Peer& a = AddPeer();
    Peer& b = AddPeer();
    JoinAll();
    NetworkId id = SpawnProbe(a);
    Settle();
    Transform& mine = a.R().FindObject(id)->GetTransform();
    Transform& copy = b.R().FindObject(id)->GetTransform();
    for (int i = 1; i <= 30; ++i) {
        mine.SetPosition({0.1f * static_cast<float>(i), 0, 0});
        cluster.Frame();
    }
    // Moving at 0.1 a tick: the proxy shows a pose a little behind.
    float lag = mine.Position().x - copy.Position().x;
    // At 0.1 a tick, two ticks behind is 0.2. The bounds allow from half a tick to four and a
    // half, which leaves room for the way through the service but rules out a copy that does not
    // trail at all.
    EXPECT_GT(lag, 0.05f);
    EXPECT_LT(lag, 0.45f);
    Settle(10);
    EXPECT_NEAR(copy.Position().x, 3.0f, 1.0f / 512.0f);
    // The copy has come to rest, so the speed of the earlier movement must not linger.
    EXPECT_NEAR(b.R().FindObject(id)->GetComponent<NetworkTransform>()->Velocity().x, 0.0f, 1e-3f);

    a.world->MakeCurrent();
    auto* nt = a.R().FindObject(id)->GetComponent<NetworkTransform>();
    nt->Teleport({100, 0, 0}, Quaternion::Euler(0, 90, 0));
    // Two frames are too few to hide a blend: a copy interpolating from 3 to 100 would still be
    // somewhere between them.
    cluster.Step(2);
    EXPECT_NEAR(copy.Position().x, 100.0f, 1.0f / 512.0f) << "a teleport is never interpolated";
    EXPECT_LT(Angle(copy.Rotation(), Quaternion::Euler(0, 90, 0)), 0.5f);
}

// Poses travel as changes from the ones the service acknowledged. With a
// third of the poses and acknowledgements lost on each leg and two frames
// of latency, every pose a proxy shows is one its owner had: a change read
// onto the wrong baseline would show a pose nobody sent.
class LossyPoseTest : public NetTest {
protected:
    static InProcOptions Lossy() {
        InProcOptions o;
        o.latencyFrames = 2;
        o.dropPosePercent = 33;
        o.seed = 5;
        return o;
    }
    // The losses and the latency are in force from the joins on, since the options go to the base
    // constructor.
    LossyPoseTest() : NetTest(Lossy()) {}
};

TEST_F(LossyPoseTest, ProxiesShowOnlyPosesTheOwnerHadAndEndOnItsLast) {
    Peer& a = AddPeer();
    AddPeer();
    AddPeer();
    JoinAll();
    NetworkId id = SpawnProbe(a);
    Settle(10);
    struct Pose {
        Vector3 position;
        Quaternion rotation;
    };
    // The list starts with the pose at the spawn, which the proxies show until the first jump
    // reaches them.
    std::vector<Pose> had{{{}, Quaternion::Identity()}};
    auto shows = [&](Peer& p) {
        const Transform& t = p.R().FindObject(id)->GetTransform();
        // Any earlier pose will do, since a proxy may lag or skip some when messages are lost.
        // What must not appear is a pose missing from the list.
        for (const Pose& h : had)
            if ((t.Position() - h.position).Magnitude() < 1.5f / 512.0f && Angle(t.Rotation(), h.rotation) < 0.5f)
                return true;
        return false;
    };
    // A jump every tick: each pose snaps, so a proxy never shows a blend.
    for (int i = 1; i <= 150; ++i) {
        a.world->MakeCurrent();
        // For i = 1 this gives x = (37 % 23 - 11) * 0.37 = 1.11, y = 0.5, z = (11 - 8) * 0.61 =
        // 1.83 and a turn of 47. The height alone differs by at least 0.5 from one tick to the
        // next, far more than the tolerance, so a blend of neighbours would not pass as either.
        Pose next{{static_cast<float>((i * 37) % 23 - 11) * 0.37f, static_cast<float>(i % 5) * 0.5f,
                   static_cast<float>((i * 11) % 17 - 8) * 0.61f},
                  Quaternion::Euler(0, static_cast<float>((i * 47) % 360), 0)};
        a.R().FindObject(id)->GetComponent<NetworkTransform>()->Teleport(next.position, next.rotation);
        // Added before the frame runs, so that a proxy may show the new pose in the same tick.
        had.push_back(next);
        cluster.Frame();
        // Starts at 1 because peer 0 is the owner. The check runs every tick, so a wrong pose is
        // caught even if a later one puts it right.
        for (size_t k = 1; k < peers.size(); ++k) ASSERT_TRUE(shows(*peers[k])) << "peer " << k << ", tick " << i;
    }
    // At rest the last pose keeps going now and then until it is in.
    had.erase(had.begin(), had.end() - 1);
    // The list now holds the last pose alone, so the same check asks for exactly that one. The
    // wait is needed because the message carrying it may have been lost.
    ASSERT_TRUE(cluster.RunUntil([&] { return shows(*peers[1]) && shows(*peers[2]); }, 300));
}

}  // namespace
