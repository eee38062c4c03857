#pragma once
// The session protocol's byte form: a little-endian codec with bounds-checked
// reads, the message kinds, and the framing of several messages in a packet.
// The runner, the session core and every transport share it.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "platform/net/SessionTypes.h"

namespace plat::net {

static_assert(std::endian::native == std::endian::little, "the codec writes host order");

inline constexpr uint32_t kProtocolVersion = 3;

// Engine limits.
inline constexpr size_t kMaxSessionNameCodePoints = 64;
inline constexpr size_t kMaxRpcStringCodePoints = 256;
inline constexpr size_t kMaxRpcListEntries = 32;
inline constexpr size_t kMaxRpcPayloadBytes = 4096;
inline constexpr size_t kMaxObjectsPerSession = 4096;
inline constexpr size_t kMaxBehavioursPerObject = 64;
inline constexpr size_t kMaxPropertiesPerBehaviour = 256;
inline constexpr size_t kMaxMessageBytes = 256 * 1024;
// One framed message; a snapshot of a full session is the largest.
inline constexpr size_t kMaxFrameBytes = 16 * 1024 * 1024;
// The claims of one player's identity.
inline constexpr size_t kMaxIdentityClaims = 16;
inline constexpr size_t kMaxClaimKeyBytes = 64;
inline constexpr size_t kMaxClaimValueBytes = 256;
inline constexpr uint32_t kIdBlockSize = 1024;
inline constexpr uint32_t kIdBlockRefill = 256;
// Scene objects take ids below this; spawned objects take ids from blocks above.
inline constexpr NetworkId kFirstSpawnId = 0x10000;

enum class Msg : uint8_t {
    // client -> server
    Hello = 1,      // protocol, app version, region, identity, auth values (in-process front door)
    JoinLobby,      // lobby name
    Start,          // name, mayCreate, maxPlayers, lobby, scene, tick rate
    SceneReady,     // scene hash, scene objects with their state
    RequestSA,      // id
    ReleaseSA,      // id
    AssignIA,       // id, ref
    SetPlayerObject,  // id
    IdBlockRequest,
    Leave,          // reason
    // both ways (relayed with the source stamped by the server)
    Spawn,
    Despawn,
    Delta,
    Pose,
    Rpc,
    // client -> server: a frame's poses, each whole or as its change from an
    // acknowledged one (see PoseHistory)
    PoseChanges = 32,
    // server -> client
    HelloAck = 64,
    Refused,        // reason
    LobbyJoined,
    SessionList,
    Joined,
    StartFailed,    // reason
    Snapshot,
    PlayerJoined,
    PlayerLeft,
    Authority,      // id, SA, IA
    PlayerObject,   // ref, id
    IdBlock,        // base, count
    Kick,           // reason
    PoseAck,        // the sequence number of the sender's last pose message taken in whole
};

class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : buf(out) {}
    void U8(uint8_t v) { buf.push_back(v); }
    void U16(uint16_t v) { Raw(&v, 2); }
    void U32(uint32_t v) { Raw(&v, 4); }
    void I32(int32_t v) { Raw(&v, 4); }
    void U64(uint64_t v) { Raw(&v, 8); }
    void F32(float v) { Raw(&v, 4); }
    void VarU(uint64_t v) {
        while (v >= 0x80) {
            buf.push_back(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        buf.push_back(static_cast<uint8_t>(v));
    }
    void Bool(bool v) { U8(v ? 1 : 0); }
    void Str(std::string_view s) {
        VarU(s.size());
        Raw(s.data(), s.size());
    }
    void Bytes(std::span<const uint8_t> b) {
        VarU(b.size());
        Raw(b.data(), b.size());
    }
    void Vec3(Vector3 v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void Quat(Quaternion q) {
        F32(q.x);
        F32(q.y);
        F32(q.z);
        F32(q.w);
    }
    void Ref(PlayerRef r) { I32(r.id); }
    void Raw(const void* p, size_t n) {
        if (n == 0) return;
        auto* b = static_cast<const uint8_t*>(p);
        buf.insert(buf.end(), b, b + n);
    }
    size_t Size() const { return buf.size(); }
    std::vector<uint8_t>& Buffer() { return buf; }

private:
    std::vector<uint8_t>& buf;
};

// Every read checks the bounds; a short or malformed input clears ok() and
// reads as zeros from then on.
class Reader {
public:
    Reader() = default;
    explicit Reader(std::span<const uint8_t> data) : data(data) {}
    bool Ok() const { return ok; }
    bool AtEnd() const { return pos >= data.size(); }
    size_t Remaining() const { return ok ? data.size() - pos : 0; }
    void Fail() { ok = false; }

    uint8_t U8() { return Plain<uint8_t>(); }
    uint16_t U16() { return Plain<uint16_t>(); }
    uint32_t U32() { return Plain<uint32_t>(); }
    int32_t I32() { return Plain<int32_t>(); }
    uint64_t U64() { return Plain<uint64_t>(); }
    float F32() { return Plain<float>(); }
    uint64_t VarU() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t b = U8();
            if (!ok) return 0;
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        ok = false;
        return 0;
    }
    // A count that must not exceed `max`.
    size_t Count(size_t max) {
        uint64_t n = VarU();
        if (n > max) ok = false;
        return ok ? static_cast<size_t>(n) : 0;
    }
    bool Bool() {
        uint8_t b = U8();
        if (b > 1) ok = false;
        return b == 1;
    }
    std::string Str(size_t maxBytes = kMaxMessageBytes) {
        size_t n = Count(maxBytes);
        if (!ok || n > Remaining()) {
            ok = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(data.data() + pos), n);
        pos += n;
        return s;
    }
    std::span<const uint8_t> Bytes(size_t maxBytes = kMaxMessageBytes) {
        size_t n = Count(maxBytes);
        return Take(n);
    }
    std::span<const uint8_t> Take(size_t n) {
        if (!ok || n > Remaining()) {
            ok = false;
            return {};
        }
        auto s = data.subspan(pos, n);
        pos += n;
        return s;
    }
    Vector3 Vec3() {
        Vector3 v;
        v.x = F32();
        v.y = F32();
        v.z = F32();
        return v;
    }
    Quaternion Quat() {
        Quaternion q;
        q.x = F32();
        q.y = F32();
        q.z = F32();
        q.w = F32();
        return q;
    }
    PlayerRef Ref() { return PlayerRef{I32()}; }
    void Raw(void* p, size_t n) {
        if (!ok || n > data.size() - pos) {
            ok = false;
            std::memset(p, 0, n);
            return;
        }
        std::memcpy(p, data.data() + pos, n);
        pos += n;
    }

private:
    // A fixed-size value in the host's byte order; zero when out of bounds.
    template <class T>
    T Plain() {
        T v{};
        Raw(&v, sizeof v);
        return v;
    }

    std::span<const uint8_t> data;
    size_t pos = 0;
    bool ok = true;
};

// A packet is a run of messages, each a length and then the message bytes
// (kind first).
void AppendMessage(std::vector<uint8_t>& packet, std::span<const uint8_t> message);
// Calls fn(kind, body) for each message; false on a malformed frame (the
// messages before it were delivered).
template <class Fn>
bool ForEachMessage(std::span<const uint8_t> packet, Fn&& fn) {
    Reader r(packet);
    while (!r.AtEnd()) {
        auto msg = r.Bytes(kMaxFrameBytes);
        if (!r.Ok() || msg.empty()) return false;
        fn(static_cast<Msg>(msg[0]), msg.subspan(1));
    }
    return true;
}

// ---- text ------------------------------------------------------------------

// Code points of valid UTF-8; nullopt when the bytes are not UTF-8.
std::optional<size_t> Utf8Length(std::string_view s);
// The longest prefix of at most `maxCodePoints` code points. Invalid input
// is cut before the first bad byte.
std::string_view Utf8Prefix(std::string_view s, size_t maxCodePoints);

// ---- poses ------------------------------------------------------------------

// A replicated pose. On the wire the position is fixed point (1/512 of a
// unit, 24 bits a component), the rotation the three smallest components in
// 32 bits, velocities 1/128 of a unit in 16 bits, and the teleport counter
// counts modulo 32.
struct NetPose {
    Vector3 position;
    Quaternion rotation = Quaternion::Identity();
    Vector3 velocity;
    Vector3 angularVelocity;
    float yaw = 0, pitch = 0;
    bool grounded = false;
    uint8_t teleportCount = 0;
    bool hasVelocity = false;
    bool hasLook = false;
};
void WritePose(Writer& w, const NetPose& pose);
NetPose ReadPose(Reader& r);
// The encoded size of a pose, from its first byte.
inline size_t PoseSize(uint8_t firstByte) { return 14 + ((firstByte & 1) ? 12 : 0) + ((firstByte & 2) ? 4 : 0); }

// A Pose message carries every pose a peer sends in one frame: the sender's
// tick (low byte), a count, then for each object the difference of its id to
// the one before (zigzag) and its pose.
inline uint64_t ZigZag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
inline int64_t UnZigZag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }
// The next id of a pose list: the previous one plus a zigzag difference,
// wrapping rather than overflowing on a forged difference (the caller refuses
// any id outside 1 to 2^32 - 1).
inline int64_t AddIdDelta(int64_t id, uint64_t zigzagDelta) {
    return static_cast<int64_t>(static_cast<uint64_t>(id) + static_cast<uint64_t>(UnZigZag(zigzagDelta)));
}

// ---- poses against an acknowledged baseline -------------------------------
//
// Upstream a peer numbers its pose messages and the server acknowledges each
// one it kept whole (PoseAck). A pose then travels as its change from the
// same object's pose in the last acknowledged message: a bit mask of the
// fields that differ (position components, rotation parts, flags, velocity
// and look components) and each difference as a zigzag number. Both ends keep
// the poses of the sender's last kPoseHistorySize messages (PoseHistory); an
// older or unknown baseline means the pose travels whole. The server relays
// whole poses.
//
// A PoseChanges body: the sender's tick (low byte), the message's sequence
// number (low byte), the baseline's sequence number (low byte), a count,
// then for each object its id difference (zigzag) and a code: 0 and the whole
// pose, or the mask plus one and the differences.
inline constexpr size_t kMaxPoseBytes = 30;
inline constexpr size_t kPoseHistorySize = 16;
// The server knows the numbers by their low byte: a history size that
// divides 256 puts a number and its low byte in the same slot.
static_assert(256 % kPoseHistorySize == 0);

// The poses of one sender's last pose messages, as both ends keep them: for
// each message number the poses it carried (the server keeps only those it
// took), in the order they came.
class PoseHistory {
public:
    struct Pose {
        NetworkId id = 0;
        uint8_t size = 0;
        uint8_t bytes[kMaxPoseBytes] = {};
        std::span<const uint8_t> Bytes() const { return {bytes, size}; }
    };
    struct Message {
        int64_t seq = -1;
        std::vector<Pose> poses;
        // The pose of `id`; `cursor` follows a walk in the message's order,
        // so a sender's objects, met in the same order each time, are found
        // at once.
        const Pose* Find(NetworkId id, size_t& cursor) const;
    };
    // The poses of message `seq`; null when it is not kept.
    const Message* Find(int64_t seq) const {
        const Message& m = messages[Slot(seq)];
        return seq >= 0 && m.seq == seq ? &m : nullptr;
    }
    // Keeps `poses` (whose capacity comes back) as message `seq`.
    void Keep(int64_t seq, std::vector<Pose>& poses);
    static void Add(std::vector<Pose>& poses, NetworkId id, std::span<const uint8_t> pose);

private:
    static size_t Slot(int64_t seq) { return static_cast<size_t>(seq) % kPoseHistorySize; }
    std::array<Message, kPoseHistorySize> messages;
};

// Writes the change from `baseline` to `pose` (a code and the differences);
// false, writing nothing, when their layouts differ.
bool WritePoseChange(Writer& w, std::span<const uint8_t> baseline, std::span<const uint8_t> pose);
// Reads a change with code `code` (not 0) onto `baseline`, into `pose`.
// false on a malformed change.
bool ReadPoseChange(Reader& r, uint64_t code, std::span<const uint8_t> baseline, std::vector<uint8_t>& pose);
// Steps over a change whose baseline is not known.
void SkipPoseChange(Reader& r, uint64_t code);

// ---- shared pieces -----------------------------------------------------------

// No scene, a build index or a content path.
void WriteSceneRef(Writer& w, const std::optional<SceneRef>& scene);
std::optional<SceneRef> ReadSceneRef(Reader& r);

// The state of one networked object: for each behaviour, the bytes of each
// property in declaration order.
using ObjectState = std::vector<std::vector<std::vector<uint8_t>>>;
void WriteState(Writer& w, const ObjectState& state);
ObjectState ReadState(Reader& r);

// A name, the claims (a count, then a key and a value each) and whether
// the service verified them.
void WriteIdentity(Writer& w, const PlayerIdentity& id);
PlayerIdentity ReadIdentity(Reader& r);

// Stable 32-bit hash (FNV-1a).
uint32_t HashText(std::string_view s);

}  // namespace plat::net
