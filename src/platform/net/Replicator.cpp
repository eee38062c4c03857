/*
 * Collects a frame's messages in one byte arena and decodes the messages that come back.
 * BeginMessage and EndMessage record each message in the stream as an offset and size;
 * SerializePending fills in queued spawns and adds property deltas, EncodePoses adds the pose
 * message, and TakePacket joins everything in stream order and empties both. SerializePending has
 * to run before TakePacket, or a queued spawn is still an empty item and is lost. The decoders are
 * static and touch no replicator state: each reads a body through a Reader and reports one that
 * could not be read whole.
 */
#include "platform/net/Replicator.h"

#include "platform/core/GameObject.h"
#include "platform/net/NetworkBehaviour.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"
#include "platform/net/NetworkTransform.h"
#include "platform/net/ObjectTable.h"

namespace plat::net {

namespace {

constexpr int kPoseSettleFrames = 3;
constexpr int kPoseRefreshFrames = 30;

template <class T>
std::optional<T> IfWhole(const Reader& r, T value) {
    if (!r.Ok()) return std::nullopt;
    return value;
}

}  // namespace

// ---------------------------------------------------------------------------
// Outgoing

Writer Replicator::BeginMessage(Msg kind) {
    // One start is remembered, so a message must be ended before the next begins. Offsets are kept
    // rather than pointers because the arena may move as it grows.
    messageStart = arena.size();
    arena.push_back(static_cast<uint8_t>(kind));
    return Writer(arena);
}

void Replicator::EndMessage() { stream.push_back({messageStart, arena.size() - messageStart, 0}); }

void Replicator::MarkDirty(NetworkBehaviour& b) {
    // One entry however many properties change in a frame; SerializePending clears the flag.
    if (b.dirtyQueued) return;
    b.dirtyQueued = true;
    dirty.emplace_back(&b);
}

void Replicator::SerializePending(ObjectTable& table, const NetworkRunner* owner) {
    // A spawn's bytes go to the arena's end, but its item keeps the place where it was queued, and
    // the packet follows the items. A root that is gone, or whose spawn already went out with an
    // earlier item, leaves its item at size 0, which TakePacket skips.
    for (size_t i = 0; i < stream.size(); ++i) {
        if (!stream[i].spawnRoot) continue;
        NetworkObject* root = table.Find(stream[i].spawnRoot);
        stream[i].spawnRoot = 0;
        if (!root || !root->spawnUnsent) continue;
        size_t start = arena.size();
        EncodeSpawn(*root);
        stream[i].offset = start;
        stream[i].size = arena.size() - start;
    }
    if (dirty.empty()) return;
    // Moved out first, so a behaviour marked dirty during the loop goes to the new queue instead
    // of changing the list being walked.
    auto list = std::move(dirty);
    dirty.clear();
    for (auto& ref : list) {
        NetworkBehaviour* b = ref.Get();
        if (!b) continue;
        // Cleared before the checks, so a behaviour that is passed over can be queued again by its
        // next MarkDirty.
        b->dirtyQueued = false;
        NetworkObject* o = b->object.Get();
        if (!o || !o->entered || o->runnerPtr != owner || !o->HasStateAuthority()) continue;
        // Properties that went with a spawn above were marked sent, so they do not go twice.
        EncodeDelta(*b, b->fullPending);
        b->fullPending = false;
    }
    list.clear();
    if (dirty.empty()) dirty.swap(list);  // keep the capacity
}

void Replicator::EncodeProperties(const NetworkBehaviour& b, Writer& w, bool markSent) {
    w.VarU(b.properties.size());
    for (NetPropertyBase* p : b.properties) {
        scratch.clear();
        p->Encode(scratch);
        w.Bytes(scratch);
        if (markSent) p->MarkSent();
    }
}

void Replicator::EncodeSpawn(NetworkObject& root) {
    // Written without BeginMessage, as SerializePending puts the offset and size into the item
    // already in the stream.
    arena.push_back(static_cast<uint8_t>(Msg::Spawn));
    Writer w(arena);
    w.U32(root.id);
    w.Str(root.templatePath);
    const Transform& t = root.GetTransform();
    w.Vec3(t.Position());
    w.Quat(t.Rotation());
    w.VarU(root.group.size());
    for (auto& ref : root.group) {
        NetworkObject* m = ref.Get();
        w.U32(m ? m->id : 0);
        w.Ref(m ? m->inputAuthority : PlayerRef::None);
        // A member or behaviour that is gone still writes its slot with a count of 0, so those
        // after it keep their positions.
        if (!m) {
            w.VarU(0);
            continue;
        }
        // EncodePoses leaves a member out until this is cleared, so no pose goes ahead of its
        // spawn.
        m->spawnUnsent = false;
        w.VarU(m->behaviours.size());
        for (auto& bref : m->behaviours) {
            NetworkBehaviour* b = bref.Get();
            if (!b) {
                w.VarU(0);
                continue;
            }
            EncodeProperties(*b, w, true);
            b->fullPending = false;
        }
    }
}

void Replicator::EncodeDelta(NetworkBehaviour& b, bool full) {
    // The count goes ahead of the entries, so the changed properties are counted first and then
    // picked by the same test. With 5 properties of which 1 and 4 changed, the body holds 2, then
    // index 1 and its bytes, then index 4 and its bytes. MarkSent comes only after a property's
    // own test, so both passes agree.
    size_t n = 0;
    for (NetPropertyBase* p : b.properties)
        if (full || p->ChangedSinceSent()) ++n;
    if (n == 0) return;
    NetworkObject* o = b.object.Get();
    Writer w = BeginMessage(Msg::Delta);
    w.VarU(o->id);
    w.VarU(static_cast<uint64_t>(b.index));
    w.VarU(n);
    for (size_t i = 0; i < b.properties.size(); ++i) {
        NetPropertyBase* p = b.properties[i];
        if (!full && !p->ChangedSinceSent()) continue;
        w.VarU(i);
        scratch.clear();
        p->Encode(scratch);
        w.Bytes(scratch);
        p->MarkSent();
    }
    EndMessage();
}

void Replicator::EncodeSceneReady(uint32_t sceneHash, const std::vector<Ref<NetworkObject>>& sceneObjects) {
    Writer w = BeginMessage(Msg::SceneReady);
    w.U32(sceneHash);
    size_t count = 0;
    for (auto& r : sceneObjects)
        if (r) ++count;
    w.VarU(count);
    for (auto& r : sceneObjects) {
        NetworkObject* o = r.Get();
        if (!o) continue;
        w.U32(o->id);
        w.VarU(o->behaviours.size());
        for (auto& bref : o->behaviours) {
            if (NetworkBehaviour* b = bref.Get()) EncodeProperties(*b, w, false);
            else w.VarU(0);
        }
    }
    EndMessage();
}

// Expects the encoded pose in scratch and moves settleFrames on, so it is to be called once per
// transform and frame. Comparing bytes means that a movement too small to alter the encoding
// counts as rest.
Replicator::PoseSend Replicator::PoseDue(NetworkTransform& t) {
    if (scratch == t.lastSent) {
        // A pose at rest goes a few more times, then now and then: the
        // pose channel loses packets, and the last one must arrive. The one
        // now and then goes whole, so nothing that went wrong on the way
        // outlives it.
        if (t.settleFrames >= kPoseSettleFrames + kPoseRefreshFrames) t.settleFrames = kPoseSettleFrames;
        // After a change, calls 0, 1 and 2 with the same bytes send, 3 to 31 do not, and 32 sends
        // the pose whole. The counter is then 33 and goes back to 3, which puts the whole poses 30
        // frames apart.
        const int frame = t.settleFrames++;
        if (frame < kPoseSettleFrames) return PoseSend::Change;
        return frame == kPoseSettleFrames + kPoseRefreshFrames - 1 ? PoseSend::Whole : PoseSend::None;
    }
    t.settleFrames = 0;
    t.lastSent = scratch;
    return PoseSend::Change;
}

void Replicator::EncodePoses(int32_t tick) {
    // The entries are gathered in poseBatch because their number, which the message holds before
    // them, is known only at the end.
    poseBatch.clear();
    size_t count = 0;
    int64_t previous = 0;
    const int64_t seq = poseSeq;
    // A baseline the server may have dropped from its history is not used.
    const PoseHistory::Message* baseline =
        seq - poseBaseline < static_cast<int64_t>(kPoseHistorySize) ? sentPoses.Find(poseBaseline) : nullptr;
    size_t cursor = 0;
    posesNow.clear();
    for (auto& ref : transforms) {
        NetworkTransform* t = ref.Get();
        if (!t || !t->entered || !t->HasStateAuthority()) continue;
        NetworkObject* o = t->object.Get();
        if (!o || o->spawnUnsent) continue;
        NetPose pose = t->CapturePose();
        pose.teleportCount = t->teleportCount;
        scratch.clear();
        Writer pw(scratch);
        WritePose(pw, pose);
        const PoseSend send = PoseDue(*t);
        if (send == PoseSend::None) continue;
        Writer bw(poseBatch);
        // Ids go as signed steps from the one before: 10, 12, 7 are sent as 10, 2, -5, which stays
        // short for neighbours in either direction.
        bw.VarU(ZigZag(static_cast<int64_t>(o->id) - previous));
        const PoseHistory::Pose* base =
            baseline && send == PoseSend::Change ? baseline->Find(o->id, cursor) : nullptr;
        // 0 announces a whole pose: when the baseline lacks this object or there is none, when
        // WritePoseChange declines, or when PoseDue wants the pose whole.
        if (!base || !WritePoseChange(bw, base->Bytes(), scratch)) {
            bw.VarU(0);
            bw.Raw(scratch.data(), scratch.size());
        }
        PoseHistory::Add(posesNow, o->id, scratch);
        previous = o->id;
        ++count;
    }
    if (count == 0) return;
    sentPoses.Keep(seq, posesNow);
    ++poseSeq;
    Writer w = BeginMessage(Msg::PoseChanges);
    w.U8(static_cast<uint8_t>(tick));
    w.U8(static_cast<uint8_t>(seq));
    w.U8(static_cast<uint8_t>(poseBaseline));
    w.VarU(count);
    w.Raw(poseBatch.data(), poseBatch.size());
    EndMessage();
}

void Replicator::PoseAcknowledged(uint8_t seq) {
    // The newest message this can name is the last one sent.
    const int64_t last = poseSeq - 1;
    // Finds the newest number up to last whose low byte is seq: with last 300 and seq 40, (300 -
    // 40) & 0xFF is 4, so 296. An acknowledgement that arrives late does not move the baseline
    // back.
    const int64_t acked = last - ((last - seq) & 0xFF);
    if (acked > poseBaseline) poseBaseline = acked;
}

bool Replicator::TakePacket(std::vector<uint8_t>& packet) {
    if (stream.empty()) return false;
    packet.reserve(arena.size() + stream.size() * 2);
    for (auto& item : stream)
        if (item.size) AppendMessage(packet, std::span<const uint8_t>(arena.data() + item.offset, item.size));
    stream.clear();
    arena.clear();
    return true;
}

void Replicator::Clear() {
    // Nothing is acknowledged in the next session yet. poseSeq goes on counting.
    poseBaseline = -1;
    stream.clear();
    dirty.clear();
    transforms.clear();
}

void Replicator::RegisterTransform(NetworkTransform& t) {
    for (auto& r : transforms)
        if (r.Get() == &t) return;
    transforms.emplace_back(&t);
}

std::vector<Ref<NetworkTransform>>& Replicator::Transforms() {
    std::erase_if(transforms, [](const Ref<NetworkTransform>& t) { return !t; });
    return transforms;
}

// ---------------------------------------------------------------------------
// Decoding

std::optional<ShutdownReason> Replicator::DecodeReason(std::span<const uint8_t> body) {
    Reader r(body);
    uint8_t v = r.U8();
    return r.Ok() ? ReasonFromCode(v) : std::nullopt;
}

std::optional<std::vector<SessionInfo>> Replicator::DecodeSessionList(std::span<const uint8_t> body) {
    Reader r(body);
    std::vector<SessionInfo> list(r.Count(100000));
    for (auto& s : list) {
        s.name = r.Str(1024);
        s.playerCount = r.I32();
        s.maxPlayers = r.I32();
        s.isValid = r.Bool();
        s.region = r.Str(64);
        s.sceneBuildIndex = r.I32();
    }
    // The reader is checked once for the whole list, so one bad entry discards all of them.
    if (!r.Ok()) return std::nullopt;
    return list;
}

std::optional<JoinedMsg> Replicator::DecodeJoined(std::span<const uint8_t> body) {
    Reader r(body);
    JoinedMsg m;
    m.player = r.Ref();
    m.name = r.Str(1024);
    m.region = r.Str(64);
    m.maxPlayers = r.I32();
    m.scene = ReadSceneRef(r);
    m.tickRate = r.U32();
    m.identity = ReadIdentity(r);
    return IfWhole(r, std::move(m));
}

std::optional<IdBlockMsg> Replicator::DecodeIdBlock(std::span<const uint8_t> body) {
    Reader r(body);
    IdBlockMsg m;
    m.base = r.U32();
    m.count = r.U32();
    return IfWhole(r, m);
}

namespace {

void ReadSnapshotPlayers(Reader& r, SnapshotMsg& m) {
    size_t n = r.Count(100000);
    for (size_t i = 0; i < n && r.Ok(); ++i) {
        // Read in its own statement: C++ does not fix the order in which arguments are evaluated,
        // and the player comes before the identity on the wire.
        PlayerRef ref = r.Ref();
        m.players.emplace_back(ref, ReadIdentity(r));
    }
}

void ReadSnapshotScene(Reader& r, SnapshotMsg& m) {
    size_t n = r.Count(kMaxObjectsPerSession);
    for (size_t i = 0; i < n && r.Ok(); ++i) {
        SnapshotMsg::SceneObject& o = m.sceneObjects.emplace_back();
        o.id = r.U32();
        o.stateAuthority = r.Ref();
        o.inputAuthority = r.Ref();
        o.state = ReadState(r);
        // A view into the message, so the body has to outlive the snapshot.
        o.pose = r.Bytes();
    }
    n = r.Count(kFirstSpawnId);
    for (size_t i = 0; i < n && r.Ok(); ++i) m.despawnedSceneObjects.push_back(r.U32());
}

void ReadSnapshotGroups(Reader& r, SnapshotMsg& m) {
    size_t n = r.Count(kMaxObjectsPerSession);
    for (size_t gi = 0; gi < n && r.Ok(); ++gi) {
        SnapshotMsg::Group& g = m.groups.emplace_back();
        g.root = r.U32();
        g.templatePath = r.Str(1024);
        g.position = r.Vec3();
        g.rotation = r.Quat();
        g.members.resize(r.Count(kMaxObjectsPerSession));
        for (auto& ms : g.members) {
            ms.id = r.U32();
            ms.present = r.Bool();
            // An absent member has only its id and this flag on the wire; reading on would take
            // the next member's bytes.
            if (!ms.present) continue;
            ms.stateAuthority = r.Ref();
            ms.inputAuthority = r.Ref();
            ms.state = ReadState(r);
            ms.pose = r.Bytes();
        }
    }
}

}  // namespace

std::optional<SnapshotMsg> Replicator::DecodeSnapshot(std::span<const uint8_t> body) {
    Reader r(body);
    SnapshotMsg m;
    ReadSnapshotPlayers(r, m);
    ReadSnapshotScene(r, m);
    ReadSnapshotGroups(r, m);
    size_t n = r.Count(100000);
    for (size_t i = 0; i < n && r.Ok(); ++i) {
        PlayerRef ref = r.Ref();
        m.playerObjects.emplace_back(ref, r.U32());
    }
    return IfWhole(r, std::move(m));
}

std::optional<PlayerJoinedMsg> Replicator::DecodePlayerJoined(std::span<const uint8_t> body) {
    Reader r(body);
    PlayerJoinedMsg m;
    m.player = r.Ref();
    m.identity = ReadIdentity(r);
    return IfWhole(r, std::move(m));
}

std::optional<PlayerRef> Replicator::DecodePlayerLeft(std::span<const uint8_t> body) {
    Reader r(body);
    PlayerRef ref = r.Ref();
    return IfWhole(r, ref);
}

std::optional<SpawnMsg> Replicator::DecodeSpawn(std::span<const uint8_t> body) {
    Reader r(body);
    SpawnMsg m;
    // The incoming form starts with a source player, which EncodeSpawn does not write.
    m.source = r.Ref();
    m.root = r.U32();
    m.templatePath = r.Str(1024);
    m.position = r.Vec3();
    m.rotation = r.Quat();
    m.members.resize(r.Count(kMaxObjectsPerSession));
    for (auto& member : m.members) {
        member.id = r.U32();
        member.inputAuthority = r.Ref();
        member.state = ReadState(r);
    }
    return IfWhole(r, std::move(m));
}

std::optional<NetworkId> Replicator::DecodeDespawn(std::span<const uint8_t> body) {
    Reader r(body);
    NetworkId id = r.U32();
    return IfWhole(r, id);
}

std::optional<DeltaMsg> Replicator::DecodeDelta(std::span<const uint8_t> body, DeltaProperties& properties) {
    properties.clear();
    Reader r(body);
    DeltaMsg m;
    m.id = static_cast<NetworkId>(r.VarU());
    m.behaviour = r.Count(kMaxBehavioursPerObject);
    size_t n = r.Count(kMaxPropertiesPerBehaviour);
    // A broken head gives nothing, while a body that breaks in the properties still gives the id
    // and behaviour, with whole false and an empty list.
    if (!r.Ok()) return std::nullopt;
    for (size_t i = 0; i < n && r.Ok(); ++i) {
        size_t property = r.Count(kMaxPropertiesPerBehaviour);
        properties.emplace_back(property, r.Bytes());
    }
    m.whole = r.Ok();
    if (!m.whole) properties.clear();
    return m;
}

std::optional<uint8_t> Replicator::DecodePose(std::span<const uint8_t> body, PoseList& poses) {
    poses.clear();
    Reader r(body);
    uint8_t senderTick = r.U8();
    size_t n = r.Count(kMaxObjectsPerSession);
    int64_t id = 0;
    for (size_t i = 0; i < n && r.Ok(); ++i) {
        // Undoes the steps between ids. The poses here are whole, without the change marker that
        // EncodePoses writes.
        id = AddIdDelta(id, r.VarU());
        NetPose pose = ReadPose(r);
        // Checked before the cast to 32 bits. Stopping early leaves poses shorter than n: with 3
        // announced and the second id at 0, 1 is held and the message is refused below.
        if (!r.Ok() || id <= 0 || id > 0xFFFFFFFFll) break;
        poses.emplace_back(static_cast<NetworkId>(id), pose);
    }
    if (!r.Ok() || poses.size() != n) {
        poses.clear();
        return std::nullopt;
    }
    return senderTick;
}

std::optional<uint8_t> Replicator::DecodePoseAck(std::span<const uint8_t> body) {
    Reader r(body);
    // Only the low byte; PoseAcknowledged restores the full number.
    uint8_t seq = r.U8();
    return IfWhole(r, seq);
}

std::optional<RpcMsg> Replicator::DecodeRpc(std::span<const uint8_t> body) {
    Reader r(body);
    RpcMsg m;
    m.id = static_cast<NetworkId>(r.VarU());
    m.behaviour = r.Count(kMaxBehavioursPerObject);
    m.rpc = r.Count(1u << 16);
    m.info.source = r.Ref();
    // Set here rather than read: a call that is decoded came over the network.
    m.info.isLocal = false;
    m.info.sourceHeldStateAuthority = r.Bool();
    m.info.sourceHeldInputAuthority = r.Bool();
    m.args = r.Bytes();
    return IfWhole(r, m);
}

std::optional<AuthorityMsg> Replicator::DecodeAuthority(std::span<const uint8_t> body) {
    Reader r(body);
    AuthorityMsg m;
    m.id = r.U32();
    m.stateAuthority = r.Ref();
    m.inputAuthority = r.Ref();
    return IfWhole(r, m);
}

std::optional<PlayerObjectMsg> Replicator::DecodePlayerObject(std::span<const uint8_t> body) {
    Reader r(body);
    PlayerObjectMsg m;
    m.player = r.Ref();
    m.id = r.U32();
    return IfWhole(r, m);
}

}  // namespace plat::net
