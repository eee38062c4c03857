// Bytes from the other side of a link are not to be trusted. For every kind
// of message, a whole one is taken, then every strict prefix of it and
// copies with a length that runs past the end or a count that is far too
// high are fed, each in a buffer of exactly its size (so a read past the
// end is a sanitizer report): to the runner's decoders, to a runner in the
// state where the whole message counts, and to a session core. Each broken
// copy is dropped and changes nothing; the rules that answer a broken
// message on purpose (a refusal, a failed start, a reason that defaults)
// are rows of their own.
#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <functional>
#include <map>
#include <sstream>

#include "NetTestSupport.h"
#include "platform/net/Link.h"
#include "platform/net/Replicator.h"
#include "platform/net/SessionCore.h"

namespace nettest {
namespace {

constexpr NetworkId kProbeId = kFirstSpawnId;      // player 2's probe
constexpr NetworkId kSecondId = kFirstSpawnId + 1;  // a probe a message spawns

// A message body that remembers where its one-byte lengths and counts are.
struct Body {
    std::vector<uint8_t> bytes;
    std::vector<size_t> lengths;  // of strings and byte runs
    std::vector<size_t> counts;   // of list entries
    std::vector<size_t> nested;   // lengths inside a nested body, which its own reader checks

    Body& U8(uint8_t v) { return Put([&](Writer& w) { w.U8(v); }); }
    Body& U32(uint32_t v) { return Put([&](Writer& w) { w.U32(v); }); }
    Body& I32(int32_t v) { return Put([&](Writer& w) { w.I32(v); }); }
    Body& VarU(uint64_t v) { return Put([&](Writer& w) { w.VarU(v); }); }
    Body& Bool(bool v) { return Put([&](Writer& w) { w.Bool(v); }); }
    Body& Ref(int32_t player) { return Put([&](Writer& w) { w.Ref(PlayerRef{player}); }); }
    Body& Vec3(Vector3 v) { return Put([&](Writer& w) { w.Vec3(v); }); }
    Body& Quat(Quaternion q) { return Put([&](Writer& w) { w.Quat(q); }); }
    Body& Pose(float x) {
        NetPose pose;
        pose.position = {x, 0, 0};
        return Put([&](Writer& w) { WritePose(w, pose); });
    }
    Body& Count(size_t n) {
        counts.push_back(bytes.size());
        return VarU(n);
    }
    Body& Str(std::string_view s) {
        lengths.push_back(bytes.size());
        return Put([&](Writer& w) { w.Str(s); });
    }
    Body& Bytes(std::span<const uint8_t> b) {
        lengths.push_back(bytes.size());
        return Put([&](Writer& w) { w.Bytes(b); });
    }
    Body& Int(int32_t v) { return Bytes(std::span(reinterpret_cast<const uint8_t*>(&v), 4)); }
    // A byte run that is itself a body (a call's arguments).
    Body& Nested(const Body& inner) {
        Bytes(inner.bytes);
        size_t start = bytes.size() - inner.bytes.size();
        for (size_t at : inner.lengths) nested.push_back(start + at);
        return *this;
    }
    Body& Identity(const std::string& name, const std::string& rank, bool verified) {
        return Str(name).Count(1).Str("rank").Str(rank).Bool(verified);
    }
    // One behaviour with one four-byte property, or no behaviours.
    Body& State(std::optional<int32_t> value) {
        if (!value) return Count(0);
        return Count(1).Count(1).Int(*value);
    }

private:
    template <class Fn>
    Body& Put(Fn&& write) {
        Writer w(bytes);
        write(w);
        return *this;
    }
};

struct Variant {
    std::string name;
    std::vector<uint8_t> bytes;
    bool nested = false;  // only the nested body is broken
};

// Every strict prefix, each length claiming one byte more than is left,
// each count far above what follows.
std::vector<Variant> BrokenCopies(const Body& b) {
    std::vector<Variant> out;
    for (size_t n = 0; n < b.bytes.size(); ++n)
        out.push_back({"the first " + std::to_string(n) + " bytes", {b.bytes.begin(), b.bytes.begin() + n}});
    auto runPastTheEnd = [&](size_t at, bool nested) {
        size_t pastTheEnd = b.bytes.size() - at;  // one more than follows the length
        if (pastTheEnd >= 0x80) return;           // one byte keeps the rest where it is
        Variant v{"the length at " + std::to_string(at) + " runs past the end", b.bytes, nested};
        v.bytes[at] = static_cast<uint8_t>(pastTheEnd);
        out.push_back(std::move(v));
    };
    for (size_t at : b.lengths) runPastTheEnd(at, false);
    for (size_t at : b.nested) runPastTheEnd(at, true);
    for (size_t at : b.counts) {
        Variant v{"the count at " + std::to_string(at) + " is 127", b.bytes};
        v.bytes[at] = 0x7F;
        out.push_back(std::move(v));
    }
    return out;
}

// One message as its own packet, in a buffer of exactly its size.
std::vector<uint8_t> ExactPacket(Msg kind, std::span<const uint8_t> body) {
    std::vector<uint8_t> msg{static_cast<uint8_t>(kind)};
    msg.insert(msg.end(), body.begin(), body.end());
    std::vector<uint8_t> packet;
    AppendMessage(packet, msg);
    return {packet.begin(), packet.end()};
}

// ---------------------------------------------------------------------------
// The service's side, scripted.

class ScriptedLink final : public ILink {
public:
    void Connect(const ConnectRequest&) override { connected = true; }
    void Send(std::vector<uint8_t> packet) override { sent += packet.size(); }
    bool Poll(std::vector<uint8_t>& packet) override {
        if (inbox.empty()) return false;
        packet = std::move(inbox.front());
        inbox.pop_front();
        return true;
    }
    void Close() override {}
    double RttSeconds() const override { return 0; }
    uint64_t BytesSent() const override { return sent; }

    void Deliver(Msg kind, std::span<const uint8_t> body) { inbox.push_back(ExactPacket(kind, body)); }

    bool connected = false;

private:
    std::deque<std::vector<uint8_t>> inbox;
    uint64_t sent = 0;
};

// The whole messages the service sends.
Body Joined() { return Body().Ref(1).Str("Room").Str("eu").I32(8).U8(0).U32(60).Identity("alice", "5", true); }
Body Snapshot() {
    Body b;
    b.Count(1).Ref(2).Identity("bob", "7", true);
    b.Count(0).Count(0);  // no scene objects, none despawned
    b.Count(1).U32(kProbeId).Str(kProbe).Vec3({}).Quat(Quaternion::Identity());
    b.Count(1).U32(kProbeId).Bool(true).Ref(2).Ref(2).State(3).Bytes({});
    b.Count(1).Ref(2).U32(kProbeId);
    return b;
}
Body Reason(ShutdownReason r) { return Body().U8(static_cast<uint8_t>(r)); }

// Where a runner has to be for a message to count.
enum class Stage { JoiningLobby, InLobby, Connecting, AwaitingSnapshot, InSession };

// One runner on a scripted link, brought to a stage.
struct RunnerOnScript {
    std::unique_ptr<Peer> peer = NewPeer("alice", 1);
    std::shared_ptr<ScriptedLink> link = std::make_shared<ScriptedLink>();

    explicit RunnerOnScript(Stage stage) {
        peer->world->MakeCurrent();
        peer->world->State<NetworkEnvironment>().openLink = [l = link] { return l; };
        AddRunner(*peer);
        if (stage == Stage::JoiningLobby || stage == Stage::InLobby) {
            peer->JoinLobby();
            Frame();
            if (stage == Stage::InLobby) {
                Deliver(Msg::LobbyJoined, {});
                Frame(2);
            }
            return;
        }
        peer->Start("Room");
        Frame();
        if (stage == Stage::Connecting) return;
        Deliver(Msg::HelloAck, {});
        Deliver(Msg::Joined, Joined().bytes);
        Frame();
        if (stage == Stage::AwaitingSnapshot) return;
        Deliver(Msg::Snapshot, Snapshot().bytes);
        Frame();
    }

    NetworkRunner& R() {
        peer->world->MakeCurrent();
        return peer->R();
    }
    void Deliver(Msg kind, std::span<const uint8_t> body) { link->Deliver(kind, body); }
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            peer->world->MakeCurrent();
            peer->world->Frame(peer->world->FrameDt());
        }
    }

    // Everything a message could have changed, as text.
    std::string State() {
        std::ostringstream s;
        NetworkRunner& r = R();
        s << r.IsShutdown() << r.IsInSession() << r.IsInLobby() << r.IsRunning() << r.IsCloudReady() << " session "
          << r.Session().name << r.Session().playerCount << r.Session().isValid << " local " << r.LocalPlayer().id
          << " players";
        for (PlayerRef p : r.ActivePlayers()) {
            auto id = r.GetPlayerIdentity(p);
            s << ' ' << p.id << id->userName << id->Claim("rank") << id->verified;
        }
        s << " list " << r.SessionList().size() << " objects " << r.ObjectCount();
        for (NetworkId id : {kProbeId, kSecondId}) {
            NetworkObject* o = r.FindObject(id);
            if (!o) {
                s << " -";
                continue;
            }
            Probe* p = o->GetComponent<Probe>();
            auto* t = o->GetComponent<NetworkTransform>();
            s << ' ' << o->StateAuthority().id << o->InputAuthority().id << " score " << p->score.Get() << " calls "
              << p->seen.size() << " pose " << t->HasReceivedPose() << o->GetTransform().Position().x;
        }
        s << " player objects";
        for (int32_t p = 1; p <= 3; ++p) s << (r.TryGetPlayerObject(PlayerRef{p}) ? '+' : '-');
        s << " trace " << peer->Lines().size() << " shutdowns " << peer->rec.shutdowns.size();
        return s.str();
    }
};

// ---------------------------------------------------------------------------
// Service to runner

enum class OnBroken {
    Dropped,         // nothing changes
    ReasonDefaults,  // the message still counts, with its default reason
    EndsTheStart,    // the start fails with Error
};

struct RunnerCase {
    const char* name;
    Msg kind;
    Stage stage;
    std::function<Body()> body;
    // The runner's decoder takes the bytes as whole.
    std::function<bool(std::span<const uint8_t>)> decodes;
    // What the whole message does.
    std::function<bool(RunnerOnScript&)> took;
    OnBroken onBroken = OnBroken::Dropped;
    std::optional<ShutdownReason> defaultReason = {};
};

template <class T>
bool Decoded(const std::optional<T>& v) {
    return v.has_value();
}

Probe* ProbeOf(RunnerOnScript& s, NetworkId id) {
    NetworkObject* o = s.R().FindObject(id);
    return o ? o->GetComponent<Probe>() : nullptr;
}

const RunnerCase kRunnerCases[] = {
    {"HelloAck", Msg::HelloAck, Stage::Connecting, [] { return Body(); }, [](auto) { return true; },
     [](RunnerOnScript& s) { return s.R().IsCloudReady(); }},
    {"Refused", Msg::Refused, Stage::Connecting, [] { return Reason(ShutdownReason::InvalidRegion); },
     [](auto b) { return Decoded(Replicator::DecodeReason(b)); },
     [](RunnerOnScript& s) { return s.peer->rec.shutdowns == std::vector{ShutdownReason::InvalidRegion}; },
     OnBroken::ReasonDefaults, ShutdownReason::Error},
    {"LobbyJoined", Msg::LobbyJoined, Stage::JoiningLobby, [] { return Body(); }, [](auto) { return true; },
     [](RunnerOnScript& s) { return s.R().IsInLobby(); }},
    {"SessionList", Msg::SessionList, Stage::InLobby,
     [] { return Body().Count(1).Str("Room").I32(2).I32(8).Bool(true).Str("eu").I32(-1); },
     [](auto b) { return Decoded(Replicator::DecodeSessionList(b)); },
     [](RunnerOnScript& s) { return s.R().SessionList().size() == 1; }},
    {"Joined", Msg::Joined, Stage::Connecting, Joined, [](auto b) { return Decoded(Replicator::DecodeJoined(b)); },
     [](RunnerOnScript& s) { return s.R().Session().name == "Room" && s.R().LocalPlayer() == PlayerRef{1}; }},
    {"StartFailed", Msg::StartFailed, Stage::Connecting, [] { return Reason(ShutdownReason::SessionFull); },
     [](auto b) { return Decoded(Replicator::DecodeReason(b)); },
     [](RunnerOnScript& s) { return s.peer->rec.shutdowns == std::vector{ShutdownReason::SessionFull}; },
     OnBroken::ReasonDefaults, ShutdownReason::Error},
    {"IdBlock", Msg::IdBlock, Stage::InSession, [] { return Body().U32(kFirstSpawnId + kIdBlockSize).U32(kIdBlockSize); },
     [](auto b) { return Decoded(Replicator::DecodeIdBlock(b)); },
     [](RunnerOnScript& s) { return s.R().Spawn(kProbe, {}, Quaternion::Identity()) != nullptr; }},
    {"Snapshot", Msg::Snapshot, Stage::AwaitingSnapshot, Snapshot,
     [](auto b) { return Decoded(Replicator::DecodeSnapshot(b)); },
     [](RunnerOnScript& s) { return s.R().IsInSession() && ProbeOf(s, kProbeId) && s.R().TryGetPlayerObject({2}); },
     OnBroken::EndsTheStart, ShutdownReason::Error},
    {"Kick", Msg::Kick, Stage::InSession, [] { return Reason(ShutdownReason::SessionClosed); },
     [](auto b) { return Decoded(Replicator::DecodeReason(b)); },
     [](RunnerOnScript& s) { return s.peer->rec.disconnects == std::vector{ShutdownReason::SessionClosed}; },
     OnBroken::ReasonDefaults, ShutdownReason::DisconnectedByServerLogic},
    {"PlayerJoined", Msg::PlayerJoined, Stage::InSession,
     [] { return Body().Ref(3).Identity("carol", "2", true); },
     [](auto b) { return Decoded(Replicator::DecodePlayerJoined(b)); },
     [](RunnerOnScript& s) { return s.R().IsPlayerActive({3}); }},
    {"PlayerLeft", Msg::PlayerLeft, Stage::InSession, [] { return Body().Ref(2); },
     [](auto b) { return Decoded(Replicator::DecodePlayerLeft(b)); },
     [](RunnerOnScript& s) { return !s.R().IsPlayerActive({2}); }},
    {"Spawn", Msg::Spawn, Stage::InSession,
     [] {
         return Body().Ref(2).U32(kSecondId).Str(kProbe).Vec3({}).Quat(Quaternion::Identity()).Count(1).U32(kSecondId)
             .Ref(0).State(9);
     },
     [](auto b) { return Decoded(Replicator::DecodeSpawn(b)); },
     [](RunnerOnScript& s) { return ProbeOf(s, kSecondId) && ProbeOf(s, kSecondId)->score.Get() == 9; }},
    {"Despawn", Msg::Despawn, Stage::InSession, [] { return Body().U32(kProbeId); },
     [](auto b) { return Decoded(Replicator::DecodeDespawn(b)); },
     [](RunnerOnScript& s) { return !s.R().FindObject(kProbeId); }},
    {"Delta", Msg::Delta, Stage::InSession,
     [] { return Body().VarU(kProbeId).VarU(0).Count(1).VarU(0).Int(42); },
     [](auto b) {
         DeltaProperties properties;
         auto d = Replicator::DecodeDelta(b, properties);
         return d && d->whole && properties.size() == 1;
     },
     [](RunnerOnScript& s) { return ProbeOf(s, kProbeId)->score.Get() == 42; }},
    {"Pose", Msg::Pose, Stage::InSession,
     [] { return Body().U8(7).Count(1).VarU(ZigZag(kProbeId)).Pose(3.0f); },
     [](auto b) {
         PoseList poses;
         return Decoded(Replicator::DecodePose(b, poses)) && poses.size() == 1;
     },
     [](RunnerOnScript& s) {
         s.Frame(4);
         return s.R().FindObject(kProbeId)->GetTransform().Position().x == 3.0f;
     }},
    {"Rpc", Msg::Rpc, Stage::InSession,
     [] {
         Body args;
         args.Str("hi");
         return Body().VarU(kProbeId).VarU(0).VarU(0).Ref(2).Bool(true).Bool(false).Nested(args);
     },
     [](auto b) { return Decoded(Replicator::DecodeRpc(b)); },
     [](RunnerOnScript& s) {
         auto& seen = ProbeOf(s, kProbeId)->seen;
         return seen.size() == 1 && seen[0].what == "hi" && seen[0].info.source == PlayerRef{2};
     }},
    {"Authority", Msg::Authority, Stage::InSession, [] { return Body().U32(kProbeId).Ref(1).Ref(1); },
     [](auto b) { return Decoded(Replicator::DecodeAuthority(b)); },
     [](RunnerOnScript& s) { return s.R().FindObject(kProbeId)->HasStateAuthority(); }},
    {"PlayerObject", Msg::PlayerObject, Stage::InSession, [] { return Body().Ref(1).U32(kProbeId); },
     [](auto b) { return Decoded(Replicator::DecodePlayerObject(b)); },
     [](RunnerOnScript& s) { return s.R().TryGetPlayerObject({1}).Get() == s.R().FindObject(kProbeId); }},
};

class RunnerBytesTest : public ::testing::TestWithParam<RunnerCase> {};

TEST_P(RunnerBytesTest, TheWholeMessageCountsAndEveryBrokenCopyIsDropped) {
    const RunnerCase& c = GetParam();
    Body whole = c.body();
    ASSERT_TRUE(c.decodes(whole.bytes)) << "the whole message decodes";
    auto broken = BrokenCopies(whole);
    for (const Variant& v : broken) {
        std::vector<uint8_t> exact(v.bytes.begin(), v.bytes.end());
        if (!v.nested) {
            EXPECT_FALSE(c.decodes(exact)) << v.name << " decodes";
        }
    }

    RunnerOnScript runner(c.stage);
    const std::string before = runner.State();
    for (const Variant& v : broken) {
        if (c.onBroken != OnBroken::Dropped) {
            RunnerOnScript fresh(c.stage);
            fresh.Deliver(c.kind, v.bytes);
            fresh.Frame();
            EXPECT_EQ(fresh.peer->rec.shutdowns, std::vector{*c.defaultReason}) << v.name;
            continue;
        }
        runner.Deliver(c.kind, v.bytes);
        runner.Frame();
        EXPECT_EQ(runner.State(), before) << v.name << " changed the runner";
    }
    runner.Deliver(c.kind, whole.bytes);
    runner.Frame();
    EXPECT_TRUE(c.took(runner)) << "the whole message did not count";
}

INSTANTIATE_TEST_SUITE_P(Kinds, RunnerBytesTest, ::testing::ValuesIn(kRunnerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Runner to service

// Members 1 and 2 of "Room" with their scene in, 2 holding nothing; member 1
// spawned one probe with a four-byte property (5). Connection 3 said hello
// and is in no session.
class CoreOnScript {
public:
    explicit CoreOnScript(CoreConfig config = {}) : core(std::move(config)) {
        for (ConnId c : {1u, 2u}) {
            Hello(c);
            Send(c, Msg::Start, StartBody().bytes);
            Send(c, Msg::SceneReady, Body().U32(7).Count(0).bytes);
        }
        Send(1, Msg::Spawn, ProbeSpawn(kProbeId).bytes);
        Hello(3);
        Observe();
    }

    static Body StartBody() { return Body().Str("Room").Bool(true).I32(8).Str("TheLobby").U8(0).U32(60); }
    static Body ProbeSpawn(NetworkId id) {
        return Body().U32(id).Str(kProbe).Vec3({}).Quat(Quaternion::Identity()).Count(1).U32(id).Ref(0).State(5);
    }
    static std::vector<uint8_t> HelloBody() {
        ConnectRequest req;
        req.region = "eu";
        req.identity.userName = "user";
        req.auth = Auth("user");
        auto msg = EncodeHello(req);
        return {msg.begin() + 1, msg.end()};
    }

    void Hello(ConnId c) {
        core.Connect(c);
        Send(c, Msg::Hello, HelloBody());
    }
    void Send(ConnId from, Msg kind, std::span<const uint8_t> body) {
        auto packet = ExactPacket(kind, body);
        core.Receive(from, packet);
    }

    // What went out and who was closed since the last look, and the
    // sessions as they stand.
    struct Seen {
        std::string out, closed, sessions;
    };
    Seen Observe() {
        Seen s;
        std::ostringstream out;
        for (auto& [to, packet] : core.TakeOutput())
            ForEachMessage(packet, [&](Msg k, std::span<const uint8_t> body) {
                out << to << ':' << static_cast<int>(k) << '/' << body.size() << ' ';
            });
        s.out = out.str();
        for (auto& [conn, reason] : core.TakeClosed()) s.closed += std::to_string(conn) + ToString(reason) + " ";
        std::ostringstream sessions;
        for (auto& v : core.Sessions()) {
            sessions << v.name << " objects " << v.objectCount << " players";
            for (PlayerRef p : v.players) sessions << ' ' << p.id;
        }
        auto sa = core.StateAuthorityOf("eu", "Room", kProbeId);
        sessions << " holder " << (sa ? sa->id : -1) << " stored";
        for (uint8_t b : core.StoredProperty("eu", "Room", kProbeId, 0, 0)) sessions << ' ' << int{b};
        s.sessions = sessions.str();
        return s;
    }

    SessionCore core;
};

enum class CoreOnBroken {
    Dropped,      // nothing goes out, nothing changes
    Refused,      // the connection is refused with Error
    StartFailed,  // the sender is told its start failed with Error
    BodyIgnored,  // a goodbye needs no reason
};

struct CoreCase {
    const char* name;
    Msg kind;
    ConnId from;  // 0: a new connection for each message
    std::function<Body()> body;
    const char* tookOutput;  // what the whole message sends, to whom
    CoreOnBroken onBroken = CoreOnBroken::Dropped;
    std::function<void(CoreOnScript&)> prepare = {};
};

std::string KindText(Msg k) { return std::to_string(static_cast<int>(k)); }

const CoreCase kCoreCases[] = {
    {"Hello", Msg::Hello, 0,
     [] {
         Body b;
         b.U32(kProtocolVersion).Str("").Str("eu").Identity("user", "5", false).Count(4);
         AuthValues auth = Auth("user");
         for (auto& [k, v] : auth.Entries()) b.Str(k).Str(v);
         return b;
     },
     "HelloAck", CoreOnBroken::Refused},
    {"JoinLobby", Msg::JoinLobby, 3, [] { return Body().Str("TheLobby"); }, "LobbyJoined"},
    {"Start", Msg::Start, 3, CoreOnScript::StartBody, "Joined", CoreOnBroken::StartFailed},
    {"SceneReady", Msg::SceneReady, 3, [] { return Body().U32(7).Count(1).U32(1).State(1); }, "Snapshot",
     CoreOnBroken::Dropped, [](CoreOnScript& s) { s.Send(3, Msg::Start, CoreOnScript::StartBody().bytes); }},
    {"RequestSA", Msg::RequestSA, 2, [] { return Body().U32(kProbeId); }, "Authority"},
    {"ReleaseSA", Msg::ReleaseSA, 1, [] { return Body().U32(kProbeId); }, "Authority"},
    {"AssignIA", Msg::AssignIA, 1, [] { return Body().U32(kProbeId).Ref(2); }, "Authority"},
    {"SetPlayerObject", Msg::SetPlayerObject, 1, [] { return Body().U32(kProbeId); }, "PlayerObject"},
    {"IdBlockRequest", Msg::IdBlockRequest, 1, [] { return Body(); }, "IdBlock"},
    {"Leave", Msg::Leave, 2, [] { return Reason(ShutdownReason::Ok); }, "PlayerLeft", CoreOnBroken::BodyIgnored},
    {"Spawn", Msg::Spawn, 1, [] { return CoreOnScript::ProbeSpawn(kSecondId); }, "Spawn"},
    {"Despawn", Msg::Despawn, 2, [] { return Body().U32(kProbeId); }, "Despawn"},
    {"Delta", Msg::Delta, 1,
     [] { return Body().VarU(kProbeId).VarU(0).Count(1).VarU(0).Int(6); },
     "Delta"},
    {"Pose", Msg::Pose, 1, [] { return Body().U8(7).Count(1).VarU(ZigZag(kProbeId)).Pose(3.0f); }, "Pose"},
    {"PoseChangesWhole", Msg::PoseChanges, 1,
     [] { return Body().U8(7).U8(0).U8(0).Count(1).VarU(ZigZag(kProbeId)).VarU(0).Pose(3.0f); }, "Pose"},
    // Half a unit along x from the pose of message 0: the mask of x, then 256 steps.
    {"PoseChangesAgainstABaseline", Msg::PoseChanges, 1,
     [] { return Body().U8(8).U8(1).U8(0).Count(1).VarU(ZigZag(kProbeId)).VarU(2).VarU(ZigZag(256)); }, "Pose",
     CoreOnBroken::Dropped,
     [](CoreOnScript& s) {
         s.Send(1, Msg::PoseChanges, Body().U8(7).U8(0).U8(0).Count(1).VarU(ZigZag(kProbeId)).VarU(0).Pose(3.0f).bytes);
     }},
    {"Rpc", Msg::Rpc, 1,
     [] {
         Body args;
         args.Str("hi");
         return Body().VarU(kProbeId).VarU(0).VarU(0).Nested(args);
     },
     "Rpc"},
};

// The kind's number in an observation ("2:69/..." is a Joined to 2).
bool Sent(const std::string& out, const char* kindName) {
    static const std::map<std::string, Msg> kinds = {
        {"HelloAck", Msg::HelloAck},   {"LobbyJoined", Msg::LobbyJoined}, {"Joined", Msg::Joined},
        {"Snapshot", Msg::Snapshot},   {"Authority", Msg::Authority},     {"PlayerObject", Msg::PlayerObject},
        {"IdBlock", Msg::IdBlock},     {"PlayerLeft", Msg::PlayerLeft},   {"Spawn", Msg::Spawn},
        {"Despawn", Msg::Despawn},     {"Delta", Msg::Delta},             {"Pose", Msg::Pose},
        {"Rpc", Msg::Rpc},
    };
    return out.find(':' + KindText(kinds.at(kindName)) + '/') != std::string::npos;
}

class CoreBytesTest : public ::testing::TestWithParam<CoreCase> {};

TEST_P(CoreBytesTest, TheWholeMessageCountsAndEveryBrokenCopyIsDropped) {
    const CoreCase& c = GetParam();
    Body whole = c.body();
    CoreOnScript script;
    if (c.prepare) c.prepare(script);
    const std::string before = script.Observe().sessions;
    ConnId next = 100;
    for (const Variant& v : BrokenCopies(whole)) {
        if (v.nested) continue;  // a call's arguments go on as sent: the runners read them
        if (c.onBroken == CoreOnBroken::BodyIgnored) {
            CoreOnScript fresh;
            fresh.Send(c.from, c.kind, v.bytes);
            EXPECT_TRUE(Sent(fresh.Observe().out, c.tookOutput)) << v.name;
            continue;
        }
        ConnId from = c.from ? c.from : next++;
        if (!c.from) script.core.Connect(from);
        script.Send(from, c.kind, v.bytes);
        auto seen = script.Observe();
        EXPECT_EQ(seen.sessions, before) << v.name << " changed the sessions";
        const std::string self = std::to_string(from) + ':';
        switch (c.onBroken) {
            case CoreOnBroken::Dropped:
                EXPECT_EQ(seen.out, "") << v.name;
                EXPECT_EQ(seen.closed, "") << v.name;
                break;
            case CoreOnBroken::Refused:
                EXPECT_EQ(seen.out, self + KindText(Msg::Refused) + "/1 ") << v.name;
                EXPECT_EQ(seen.closed, std::to_string(from) + "Error ") << v.name;
                script.core.Disconnect(from);
                break;
            case CoreOnBroken::StartFailed:
                EXPECT_EQ(seen.out, self + KindText(Msg::StartFailed) + "/1 ") << v.name;
                EXPECT_EQ(seen.closed, "") << v.name;
                break;
            case CoreOnBroken::BodyIgnored: break;
        }
    }
    ConnId from = c.from ? c.from : next++;
    if (!c.from) script.core.Connect(from);
    script.Send(from, c.kind, whole.bytes);
    EXPECT_TRUE(Sent(script.Observe().out, c.tookOutput)) << "the whole message did not count";
}

INSTANTIATE_TEST_SUITE_P(Kinds, CoreBytesTest, ::testing::ValuesIn(kCoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A pose list whose id differences add up past the id's range is dropped by
// the runner and the server alike, without arithmetic overflow on the way.
TEST(PoseIdsTest, DifferencesThatOverflowAreDropped) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    for (int64_t second : {kMax, kMin, kMax - 1}) {
        SCOPED_TRACE(second);
        Body b = Body().U8(7).Count(2).VarU(ZigZag(kProbeId)).Pose(3.0f).VarU(ZigZag(second)).Pose(4.0f);
        PoseList poses;
        EXPECT_FALSE(Replicator::DecodePose(b.bytes, poses));
        CoreOnScript script;
        const std::string before = script.Observe().sessions;
        script.Send(1, Msg::Pose, b.bytes);
        auto seen = script.Observe();
        EXPECT_EQ(seen.out, "");
        EXPECT_EQ(seen.sessions, before);
    }
}


// ---- one client against the server's bounds ----

// Lobbies live while someone is in them; one connection may name only so
// many new ones.
TEST(HostileClientTest, LobbyNamesAreBoundedAndDroppedWhenEmpty) {
    CoreConfig config;
    config.lobbiesPerConnection = 4;
    CoreOnScript script(config);
    for (int i = 0; i < 4; ++i) {
        script.Send(3, Msg::JoinLobby, Body().Str("L" + std::to_string(i)).bytes);
        EXPECT_EQ(script.core.LobbyCount(), 1u) << "the lobby left behind is kept";
    }
    EXPECT_EQ(script.Observe().closed, "");
    // Joining a lobby that already exists makes none.
    script.Hello(4);
    script.Send(4, Msg::JoinLobby, Body().Str("L3").bytes);
    script.Send(3, Msg::JoinLobby, Body().Str("L9").bytes);
    EXPECT_EQ(script.Observe().closed, "3DisconnectedByServerLogic ");
    EXPECT_EQ(script.core.LobbyCount(), 1u);
    script.core.Disconnect(4);
    EXPECT_EQ(script.core.LobbyCount(), 0u);
}

TEST(HostileClientTest, AConnectionThatNeverSaysHelloIsDropped) {
    CoreOnScript script;
    script.core.Advance(1'000'000);
    script.core.Connect(9);
    script.core.Advance(5'999'999);
    EXPECT_EQ(script.Observe().closed, "");
    script.core.Advance(6'000'000);
    EXPECT_EQ(script.Observe().closed, "9Error ");
    // Those that said Hello in time stay, in a session or not.
    script.core.Advance(60'000'000);
    EXPECT_EQ(script.Observe().closed, "");
}

Body BigSpawn(NetworkId id, size_t bytes) {
    std::vector<uint8_t> value(bytes, 7);
    return Body().U32(id).Str(kProbe).Vec3({}).Quat(Quaternion::Identity()).Count(1).U32(id).Ref(0).Count(1).Count(1)
        .Bytes(value);
}

// The state a session keeps is bounded per object and per session; what
// would pass either is refused and the stored state stays as it was.
TEST(HostileClientTest, StoredStateIsBoundedPerObjectAndPerSession) {
    CoreConfig config;
    config.maxObjectStateBytes = 2048;
    config.maxSessionStateBytes = 8192;
    config.droppedPerSecond = 1000;
    CoreOnScript script(config);
    auto delta = [&](size_t bytes) {
        std::vector<uint8_t> value(bytes, 1);
        script.Send(1, Msg::Delta, Body().VarU(kProbeId).VarU(0).Count(1).VarU(0).Bytes(value).bytes);
        return script.core.StoredProperty("eu", "Room", kProbeId, 0, 0).size();
    };
    EXPECT_EQ(delta(1500), 1500u);
    EXPECT_EQ(delta(3000), 1500u);  // past the object's bound
    EXPECT_EQ(delta(100), 100u);    // a smaller value replaces the larger
    const uint64_t refusedBefore = script.core.RefusedWrites();
    size_t spawned = 0;
    for (NetworkId id = kSecondId; id < kSecondId + 10; ++id) {
        script.Send(1, Msg::Spawn, BigSpawn(id, 1800).bytes);
        if (script.core.StateAuthorityOf("eu", "Room", id)) ++spawned;
    }
    EXPECT_EQ(spawned, 4u);  // the probe's 100 bytes and four of 1800 fit in 8192
    EXPECT_GE(script.core.RefusedWrites(), refusedBefore + 6);
    EXPECT_LE(script.core.SessionStateBytes("eu", "Room"), config.maxSessionStateBytes);
    // A despawn gives its room back.
    script.Send(1, Msg::Despawn, Body().U32(kSecondId).bytes);
    script.Send(1, Msg::Spawn, BigSpawn(kSecondId + 20, 1800).bytes);
    EXPECT_TRUE(script.core.StateAuthorityOf("eu", "Room", kSecondId + 20));
    // A closed session keeps nothing.
    script.core.Disconnect(1);
    script.core.Disconnect(2);
    EXPECT_TRUE(script.core.Sessions().empty());
    EXPECT_EQ(script.core.SessionStateBytes("eu", "Room"), 0u);
}

// Another player's player object is not to be taken, removed or claimed;
// every other object keeps its shared authority.
TEST(HostileClientTest, AnotherPlayersObjectCannotBeTakenRemovedOrClaimed) {
    CoreOnScript script;
    script.Send(1, Msg::SetPlayerObject, Body().U32(kProbeId).bytes);
    script.Send(1, Msg::Spawn, CoreOnScript::ProbeSpawn(kSecondId).bytes);
    script.Observe();
    const PlayerRef owner = *script.core.StateAuthorityOf("eu", "Room", kProbeId);
    struct Case {
        const char* name;
        Msg kind;
    } cases[] = {{"take", Msg::RequestSA}, {"remove", Msg::Despawn}, {"claim", Msg::SetPlayerObject}};
    for (const auto& c : cases) {
        script.Send(2, c.kind, Body().U32(kProbeId).bytes);
        auto seen = script.Observe();
        EXPECT_EQ(seen.out, "") << c.name;
        EXPECT_EQ(script.core.StateAuthorityOf("eu", "Room", kProbeId), owner) << c.name;
    }
    // The player's other objects (a monster, a car) stay shared.
    script.Send(2, Msg::RequestSA, Body().U32(kSecondId).bytes);
    EXPECT_NE(script.core.StateAuthorityOf("eu", "Room", kSecondId), owner);
    EXPECT_TRUE(Sent(script.Observe().out, "Authority"));
    // Once the owner lets go of it, it is anyone's again.
    script.Send(1, Msg::SetPlayerObject, Body().U32(0).bytes);
    script.Send(2, Msg::RequestSA, Body().U32(kProbeId).bytes);
    EXPECT_NE(script.core.StateAuthorityOf("eu", "Room", kProbeId), owner);
}

}  // namespace
}  // namespace nettest
