#pragma once
// The bytes of a runner's session. Outgoing: the messages of a frame,
// written straight into one arena and sent as one packet, with the spawns,
// property deltas and poses encoded from the objects at the serialization
// points. Incoming: every message the service sends, decoded from its bytes
// into plain values (nullopt for a malformed one) without any world, so the
// runner only applies what was whole.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "platform/net/SessionTypes.h"
#include "platform/net/Wire.h"

namespace plat::net {

class NetworkBehaviour;
class NetworkObject;
class NetworkRunner;
class NetworkTransform;
class ObjectTable;

// ---- decoded messages (service to runner) ----

struct JoinedMsg {
    PlayerRef player;
    std::string name;
    std::string region;
    int32_t maxPlayers = 0;
    std::optional<SceneRef> scene;
    uint32_t tickRate = 0;
    PlayerIdentity identity;
};

struct IdBlockMsg {
    NetworkId base = 0;
    uint32_t count = 0;
};

struct PlayerJoinedMsg {
    PlayerRef player;
    PlayerIdentity identity;
};

struct SpawnMsg {
    struct Member {
        NetworkId id = 0;
        PlayerRef inputAuthority;
        ObjectState state;
    };
    PlayerRef source;
    NetworkId root = 0;
    std::string templatePath;
    Vector3 position;
    Quaternion rotation;
    std::vector<Member> members;  // the root first
};

struct AuthorityMsg {
    NetworkId id = 0;
    PlayerRef stateAuthority, inputAuthority;
};

struct PlayerObjectMsg {
    PlayerRef player;
    NetworkId id = 0;  // 0: none
};

struct RpcMsg {
    NetworkId id = 0;
    size_t behaviour = 0;
    size_t rpc = 0;
    RpcInfo info;
    std::span<const uint8_t> args;  // into the message
};

// A delta's head; its properties (the index and the bytes of each, into
// the message) go to a list the caller keeps. A delta that is not whole
// has none.
using DeltaProperties = std::vector<std::pair<size_t, std::span<const uint8_t>>>;
struct DeltaMsg {
    NetworkId id = 0;
    size_t behaviour = 0;
    bool whole = false;
};

// The poses of one sender's frame: each object's id and pose, into a list
// the caller keeps. A message that is not whole has none.
using PoseList = std::vector<std::pair<NetworkId, NetPose>>;

// What a joining peer gets: the players already in, the scene objects as
// the session keeps them (and the ones it despawned), the spawned objects
// and the players' objects.
struct SnapshotMsg {
    struct SceneObject {
        NetworkId id = 0;
        PlayerRef stateAuthority, inputAuthority;
        ObjectState state;
        std::span<const uint8_t> pose;  // the sender's tick and a pose; empty: none yet
    };
    struct Member {
        NetworkId id = 0;
        bool present = false;  // false: despawned since
        PlayerRef stateAuthority, inputAuthority;
        ObjectState state;
        std::span<const uint8_t> pose;
    };
    struct Group {
        NetworkId root = 0;
        std::string templatePath;
        Vector3 position;
        Quaternion rotation;
        std::vector<Member> members;
    };
    std::vector<std::pair<PlayerRef, PlayerIdentity>> players;
    std::vector<SceneObject> sceneObjects;
    std::vector<NetworkId> despawnedSceneObjects;
    std::vector<Group> groups;
    std::vector<std::pair<PlayerRef, NetworkId>> playerObjects;
};

class Replicator {
public:
    // ---- outgoing ----
    // A message is written in place: Begin, write, End.
    Writer BeginMessage(Msg kind);
    void EndMessage();
    // The spawn of `root`'s group goes at this place in the stream, encoded
    // with its state as of the next serialization point.
    void QueueSpawn(NetworkId root) { stream.push_back({0, 0, root}); }
    void MarkDirty(NetworkBehaviour& b);
    // The serialization point: queued spawns and the changed properties of
    // what `owner` holds the state of.
    void SerializePending(ObjectTable& table, const NetworkRunner* owner);
    // The scene's objects with their state, as this peer loaded them.
    void EncodeSceneReady(uint32_t sceneHash, const std::vector<Ref<NetworkObject>>& sceneObjects);
    // The poses of the transforms this peer holds that changed (and the
    // ones at rest now and then), as one message, each coded against the
    // last pose message the server acknowledged where that one is kept.
    void EncodePoses(int32_t tick);
    // The server took in the pose message with this sequence number (low byte).
    void PoseAcknowledged(uint8_t seq);
    // The frame's messages as one packet; false when there are none.
    bool TakePacket(std::vector<uint8_t>& packet);
    void Clear();

    // ---- transforms ----
    void RegisterTransform(NetworkTransform& t);
    // The transforms of the objects in the session; gone ones are dropped.
    std::vector<Ref<NetworkTransform>>& Transforms();

    // ---- decoding ----
    static std::optional<ShutdownReason> DecodeReason(std::span<const uint8_t> body);
    static std::optional<std::vector<SessionInfo>> DecodeSessionList(std::span<const uint8_t> body);
    static std::optional<JoinedMsg> DecodeJoined(std::span<const uint8_t> body);
    static std::optional<IdBlockMsg> DecodeIdBlock(std::span<const uint8_t> body);
    static std::optional<SnapshotMsg> DecodeSnapshot(std::span<const uint8_t> body);
    static std::optional<PlayerJoinedMsg> DecodePlayerJoined(std::span<const uint8_t> body);
    static std::optional<PlayerRef> DecodePlayerLeft(std::span<const uint8_t> body);
    static std::optional<SpawnMsg> DecodeSpawn(std::span<const uint8_t> body);
    static std::optional<NetworkId> DecodeDespawn(std::span<const uint8_t> body);
    static std::optional<DeltaMsg> DecodeDelta(std::span<const uint8_t> body, DeltaProperties& properties);
    // The sender's tick (low byte), with the poses in `poses`.
    static std::optional<uint8_t> DecodePose(std::span<const uint8_t> body, PoseList& poses);
    static std::optional<uint8_t> DecodePoseAck(std::span<const uint8_t> body);
    static std::optional<RpcMsg> DecodeRpc(std::span<const uint8_t> body);
    static std::optional<AuthorityMsg> DecodeAuthority(std::span<const uint8_t> body);
    static std::optional<PlayerObjectMsg> DecodePlayerObject(std::span<const uint8_t> body);

private:
    struct OutItem {
        size_t offset = 0;
        size_t size = 0;
        NetworkId spawnRoot = 0;  // a spawn encoded at the next serialization point
    };
    void EncodeSpawn(NetworkObject& root);
    void EncodeDelta(NetworkBehaviour& b, bool full);
    void EncodeProperties(const NetworkBehaviour& b, Writer& w, bool markSent);
    // Whether the pose of `t` goes this frame (a pose at rest only now and
    // then), and how.
    enum class PoseSend { None, Change, Whole };
    PoseSend PoseDue(NetworkTransform& t);

    std::vector<OutItem> stream;
    std::vector<uint8_t> arena;  // the bytes of the queued messages
    size_t messageStart = 0;
    std::vector<Ref<NetworkBehaviour>> dirty;
    std::vector<Ref<NetworkTransform>> transforms;
    std::vector<uint8_t> scratch;
    std::vector<uint8_t> poseBatch;
    int64_t poseSeq = 0;         // the next pose message's number
    int64_t poseBaseline = -1;   // the last one acknowledged in this session
    PoseHistory sentPoses;       // the baselines of changes
    std::vector<PoseHistory::Pose> posesNow;
};

}  // namespace plat::net
