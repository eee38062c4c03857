// The session core's rules on raw messages, with no runner in between.
#include <gtest/gtest.h>

#include <map>

#include "platform/net/Link.h"
#include "platform/net/Replicator.h"
#include "platform/net/SessionCore.h"

using namespace plat;
using namespace plat::net;

namespace {

std::vector<uint8_t> Msg1(Msg kind, const std::function<void(Writer&)>& body = {}) {
    std::vector<uint8_t> m{static_cast<uint8_t>(kind)};
    Writer w(m);
    if (body) body(w);
    return m;
}

std::vector<uint8_t> Packet(std::initializer_list<std::vector<uint8_t>> msgs) {
    std::vector<uint8_t> p;
    for (auto& m : msgs) AppendMessage(p, m);
    return p;
}

struct Received {
    std::vector<Msg> kinds;
    std::vector<std::vector<uint8_t>> bodies;
    const std::vector<uint8_t>* Find(Msg k) const {
        for (size_t i = 0; i < kinds.size(); ++i)
            if (kinds[i] == k) return &bodies[i];
        return nullptr;
    }
};

class CoreTest : public ::testing::Test {
protected:
    // Two members of "Room": 1 and 2, both with their scene in.
    void SetUp() override {
        for (ConnId c : {1u, 2u}) {
            core.Connect(c);
            ConnectRequest req;
            req.region = "eu";
            req.identity.userName = "user" + std::to_string(c);
            req.auth.Add("username", req.identity.userName);
            req.auth.Add("password", "id");
            req.auth.Add("game_name", "Vayle");
            req.auth.Add("token", "t");
            core.Receive(c, Packet({EncodeHello(req), Msg1(Msg::Start, [](Writer& w) {
                                        w.Str("Room");
                                        w.Bool(true);
                                        w.I32(8);
                                        w.Str("TheLobby");
                                        WriteSceneRef(w, std::nullopt);
                                        w.U32(60);
                                    }),
                                    Msg1(Msg::SceneReady, [](Writer& w) {
                                        w.U32(7);
                                        w.VarU(0);
                                    })}));
        }
        Take();
        // Member 1 spawns one object with one int property.
        Send(1, Msg1(Msg::Spawn, [](Writer& w) {
                 w.U32(kFirstSpawnId);
                 w.Str("Test/Probe.json");
                 w.Vec3({});
                 w.Quat(Quaternion::Identity());
                 w.VarU(1);
                 w.U32(kFirstSpawnId);
                 w.Ref(PlayerRef::None);
                 WriteState(w, ObjectState{{{5, 0, 0, 0}}});
             }));
        Take();
    }

    void Send(ConnId from, std::vector<uint8_t> msg) { core.Receive(from, Packet({msg})); }
    std::map<ConnId, Received> Take() {
        std::map<ConnId, Received> out;
        for (auto& [to, packet] : core.TakeOutput())
            ForEachMessage(packet, [&](Msg k, std::span<const uint8_t> body) {
                out[to].kinds.push_back(k);
                out[to].bodies.emplace_back(body.begin(), body.end());
            });
        return out;
    }
    static std::vector<uint8_t> Delta(int32_t value) {
        return Msg1(Msg::Delta, [=](Writer& w) {
            w.VarU(kFirstSpawnId);
            w.VarU(0);
            w.VarU(1);
            w.VarU(0);
            w.Bytes(std::span(reinterpret_cast<const uint8_t*>(&value), 4));
        });
    }
    int32_t Stored() {
        auto b = core.StoredProperty("eu", "Room", kFirstSpawnId, 0, 0);
        int32_t v = -1;
        if (b.size() == 4) std::memcpy(&v, b.data(), 4);
        return v;
    }

    SessionCore core;
};

TEST_F(CoreTest, OnlyTheStateAuthoritysWritesAreKeptAndRelayed) {
    Send(2, Delta(66));  // member 2 does not hold it
    auto out = Take();
    EXPECT_EQ(out[1].Find(Msg::Delta), nullptr);
    EXPECT_EQ(Stored(), 5);
    EXPECT_EQ(core.RefusedWrites(), 1u);

    Send(1, Delta(6));
    out = Take();
    EXPECT_NE(out[2].Find(Msg::Delta), nullptr);
    EXPECT_EQ(Stored(), 6);

    // After a grant the old holder's writes are the ones refused.
    Send(2, Msg1(Msg::RequestSA, [](Writer& w) { w.U32(kFirstSpawnId); }));
    Send(1, Delta(7));
    Take();
    EXPECT_EQ(Stored(), 6);
    EXPECT_EQ(core.StateAuthorityOf("eu", "Room", kFirstSpawnId), PlayerRef{2});
}

TEST_F(CoreTest, CallsCarryTheConnectionsOwnPlayerWhateverTheSenderAppends) {
    Send(2, Msg1(Msg::Rpc, [](Writer& w) {
             w.VarU(kFirstSpawnId);
             w.VarU(0);
             w.VarU(3);
             w.Bytes(std::vector<uint8_t>{9});
             w.Ref(PlayerRef{1});  // a forged source after the arguments
             w.Bool(true);
         }));
    auto out = Take();
    const auto* rpc = out[1].Find(Msg::Rpc);
    ASSERT_NE(rpc, nullptr);
    Reader r(*rpc);
    EXPECT_EQ(r.VarU(), kFirstSpawnId);
    EXPECT_EQ(r.VarU(), 0u);
    EXPECT_EQ(r.VarU(), 3u);
    EXPECT_EQ(r.Ref(), PlayerRef{2});
    EXPECT_FALSE(r.Bool()) << "member 2 does not hold state authority";
    EXPECT_FALSE(r.Bool());
    auto args = r.Bytes();
    EXPECT_EQ(std::vector<uint8_t>(args.begin(), args.end()), std::vector<uint8_t>{9});
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(out[2].Find(Msg::Rpc), nullptr) << "never echoed to the sender";
}

TEST_F(CoreTest, OversizedCallsAndSpawnsOutsideTheSendersIdsAreDropped) {
    Send(1, Msg1(Msg::Rpc, [](Writer& w) {
             w.VarU(kFirstSpawnId);
             w.VarU(0);
             w.VarU(0);
             w.Bytes(std::vector<uint8_t>(kMaxRpcPayloadBytes + 1, 1));
         }));
    EXPECT_EQ(Take()[2].Find(Msg::Rpc), nullptr);
    EXPECT_EQ(core.DroppedRpcs(), 1u);

    // Member 2 tries an id of member 1's block.
    Send(2, Msg1(Msg::Spawn, [](Writer& w) {
             w.U32(kFirstSpawnId + 1);
             w.Str("Test/Probe.json");
             w.Vec3({});
             w.Quat(Quaternion::Identity());
             w.VarU(1);
             w.U32(kFirstSpawnId + 1);
             w.Ref(PlayerRef::None);
             WriteState(w, {});
         }));
    EXPECT_EQ(Take()[1].Find(Msg::Spawn), nullptr);
    EXPECT_EQ(core.Sessions().at(0).objectCount, 1u);
}

TEST_F(CoreTest, ReleaseAndAssignCountOnlyFromTheHolderAndDespawnOnlyOnce) {
    Send(2, Msg1(Msg::AssignIA, [](Writer& w) {
             w.U32(kFirstSpawnId);
             w.Ref(PlayerRef{2});
         }));
    Send(2, Msg1(Msg::ReleaseSA, [](Writer& w) { w.U32(kFirstSpawnId); }));
    EXPECT_EQ(Take()[1].Find(Msg::Authority), nullptr);
    EXPECT_EQ(core.StateAuthorityOf("eu", "Room", kFirstSpawnId), PlayerRef{1});

    auto despawn = Msg1(Msg::Despawn, [](Writer& w) { w.U32(kFirstSpawnId); });
    Send(2, despawn);
    Send(1, despawn);
    auto out = Take();
    EXPECT_NE(out[1].Find(Msg::Despawn), nullptr);
    EXPECT_EQ(out[2].Find(Msg::Despawn), nullptr);
    EXPECT_EQ(core.Sessions().at(0).objectCount, 0u);
}

// ---- poses as changes -------------------------------------------------------

std::vector<uint8_t> PoseAt(float x, float yawDegrees) {
    NetPose p;
    p.position = {x, 1, -x};
    p.rotation = Quaternion::Euler(0, yawDegrees, 0);
    std::vector<uint8_t> out;
    Writer w(out);
    WritePose(w, p);
    return out;
}

// Message `seq` with the pose of the spawned object, as its change from
// `baseline` (the pose of message `base`) or whole.
std::vector<uint8_t> PoseChanges(uint8_t seq, uint8_t base, const std::vector<uint8_t>* baseline,
                                 const std::vector<uint8_t>& pose, NetworkId id = kFirstSpawnId) {
    return Msg1(Msg::PoseChanges, [&](Writer& w) {
        w.U8(seq);  // the sender's tick
        w.U8(seq);
        w.U8(base);
        w.VarU(1);
        w.VarU(ZigZag(id));
        if (baseline) {
            WritePoseChange(w, *baseline, pose);
        } else {
            w.VarU(0);
            w.Raw(pose.data(), pose.size());
        }
    });
}

// The whole pose relayed to member 2, or empty.
std::vector<uint8_t> RelayedPose(Received& to) {
    const auto* body = to.Find(Msg::Pose);
    if (!body) return {};
    PoseList poses;
    if (!Replicator::DecodePose(*body, poses) || poses.size() != 1) return {};
    std::vector<uint8_t> out;
    Writer w(out);
    WritePose(w, poses[0].second);
    return out;
}

std::optional<uint8_t> Acknowledged(Received& from) {
    const auto* body = from.Find(Msg::PoseAck);
    if (!body) return std::nullopt;
    return Replicator::DecodePoseAck(*body);
}

TEST_F(CoreTest, PoseChangesBuildOnKeptPosesInAnyOrderAndOnlyWholeMessagesAreAcknowledged) {
    const auto p0 = PoseAt(1, 0), p1 = PoseAt(1.5f, 3), p2 = PoseAt(2, 6), p3 = PoseAt(2.5f, 9);
    Send(1, PoseChanges(0, 0, nullptr, p0));
    auto out = Take();
    EXPECT_EQ(RelayedPose(out[2]), p0);
    EXPECT_EQ(Acknowledged(out[1]), 0);

    // Message 2 overtakes message 1; both build on message 0.
    Send(1, PoseChanges(2, 0, &p0, p2));
    out = Take();
    EXPECT_EQ(RelayedPose(out[2]), p2);
    EXPECT_EQ(Acknowledged(out[1]), 2);
    Send(1, PoseChanges(1, 0, &p0, p1));
    out = Take();
    EXPECT_EQ(RelayedPose(out[2]), p1);
    EXPECT_EQ(Acknowledged(out[1]), 1);

    // A baseline the server never took in (message 5 was lost): nothing goes
    // on and nothing is acknowledged, so the sender keeps building on 2.
    Send(1, PoseChanges(6, 5, &p2, p3));
    out = Take();
    EXPECT_TRUE(RelayedPose(out[2]).empty());
    EXPECT_FALSE(Acknowledged(out[1]));
    Send(1, PoseChanges(7, 2, &p2, p3));
    EXPECT_EQ(RelayedPose(Take()[2]), p3);

    // Member 2 does not hold the object: its poses are refused and are no
    // baseline for anyone, and a change it builds on one is not taken.
    const uint64_t refused = core.RefusedWrites();
    Send(2, PoseChanges(0, 0, nullptr, p0));
    Send(2, PoseChanges(1, 0, &p0, p1));
    out = Take();
    EXPECT_TRUE(RelayedPose(out[1]).empty());
    EXPECT_FALSE(Acknowledged(out[2]));
    EXPECT_EQ(core.RefusedWrites(), refused + 1);
    // The baseline of message 7 of member 1 is still its own.
    Send(1, PoseChanges(8, 7, &p3, p0));
    EXPECT_EQ(RelayedPose(Take()[2]), p0);

    // A pose of an object the session does not know yet (its spawn is still
    // on the way) is not kept, so the message is no baseline.
    Send(1, PoseChanges(9, 8, nullptr, p1, kFirstSpawnId + 1));
    EXPECT_FALSE(Acknowledged(Take()[1]));
}

}  // namespace
