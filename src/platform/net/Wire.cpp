/*
 * Encodes and decodes what session messages carry: poses, scenes, object state, identities and
 * UTF-8 text. The read functions take the fields in the order the write functions append them and
 * lean on the Reader's lasting failure flag, so callers check Ok() before using a result.
 * WritePose quantises a pose to between 14 and 30 bytes. WritePoseChange compares two such
 * encodings field by field, and ReadPoseChange rebuilds the new bytes from the same baseline,
 * which PoseHistory keeps in a ring indexed by sequence number.
 */
#include "platform/net/Wire.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace plat::net {

bool IsKnownRegion(std::string_view code) {
    // The match is exact and case-sensitive, so "EU" is not a known region.
    static constexpr std::array<std::string_view, 7> kRegions = {"eu", "us", "usw", "asia", "jp", "kr", "sa"};
    return std::find(kRegions.begin(), kRegions.end(), code) != kRegions.end();
}

const char* ToString(ShutdownReason reason) {
    switch (reason) {
        case ShutdownReason::Ok: return "Ok";
        case ShutdownReason::Error: return "Error";
        case ShutdownReason::IncompatibleConfiguration: return "IncompatibleConfiguration";
        case ShutdownReason::ServerInSession: return "ServerInSession";
        case ShutdownReason::DisconnectedByServerLogic: return "DisconnectedByServerLogic";
        case ShutdownReason::SessionClosed: return "SessionClosed";
        case ShutdownReason::SessionNotFound: return "SessionNotFound";
        case ShutdownReason::MaxConcurrentUsers: return "MaxConcurrentUsers";
        case ShutdownReason::InvalidRegion: return "InvalidRegion";
        case ShutdownReason::SessionIdExists: return "SessionIdExists";
        case ShutdownReason::SessionFull: return "SessionFull";
        case ShutdownReason::InvalidAuthentication: return "InvalidAuthentication";
        case ShutdownReason::CustomAuthenticationFailed: return "CustomAuthenticationFailed";
        case ShutdownReason::AuthenticationTicketExpired: return "AuthenticationTicketExpired";
        case ShutdownReason::CloudTimeout: return "CloudTimeout";
        case ShutdownReason::AlreadyRunning: return "AlreadyRunning";
    }
    return "Unknown";
}

std::optional<ShutdownReason> ReasonFromCode(uint32_t code) {
    // Relies on the enumerators running from 0 without gaps and on AlreadyRunning being the last;
    // a reason added after it is refused until this bound moves.
    if (code > static_cast<uint32_t>(ShutdownReason::AlreadyRunning)) return std::nullopt;
    return static_cast<ShutdownReason>(code);
}

const char* ToString(ConnectFailedReason reason) {
    switch (reason) {
        case ConnectFailedReason::Timeout: return "Timeout";
        case ConnectFailedReason::Refused: return "Refused";
        case ConnectFailedReason::ServerFull: return "ServerFull";
        case ConnectFailedReason::Other: return "Other";
    }
    return "Unknown";
}

void AppendMessage(std::vector<uint8_t>& packet, std::span<const uint8_t> message) {
    // The message must hold at least its kind byte, because ForEachMessage treats an empty one as
    // a malformed frame and stops there.
    Writer w(packet);
    w.Bytes(message);
}

// ---- text ------------------------------------------------------------------

namespace {
// Length of the UTF-8 sequence starting at s[i], or 0 when it is not valid.
size_t SequenceLength(std::string_view s, size_t i) {
    auto b = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t cp;
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) {
        n = 2;
        cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3;
        cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4;
        cp = b & 0x07;
    } else {
        return 0;
    }
    // Tested before the loop so that s[i + k] stays inside the view; a sequence cut off by the end
    // of the text counts as invalid.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // The smallest code point each length may carry, indexed by n, which rejects overlong forms:
    // C0 80 decodes to 0 with n = 2, below 0x80. The next line also refuses surrogates and values
    // past 0x10FFFF.
    static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}
}  // namespace

std::optional<size_t> Utf8Length(std::string_view s) {
    size_t count = 0;
    for (size_t i = 0; i < s.size();) {
        size_t n = SequenceLength(s, i);
        if (n == 0) return std::nullopt;
        i += n;
        ++count;
    }
    return count;
}

std::string_view Utf8Prefix(std::string_view s, size_t maxCodePoints) {
    size_t i = 0, count = 0;
    while (i < s.size() && count < maxCodePoints) {
        size_t n = SequenceLength(s, i);
        if (n == 0) break;
        // Advances by whole sequences, so the cut never splits a code point.
        i += n;
        ++count;
    }
    return s.substr(0, i);
}

// ---- poses ------------------------------------------------------------------

namespace {
constexpr float kPositionScale = 512.0f;
constexpr float kVelocityScale = 128.0f;
constexpr float kSqrtHalf = 0.70710678f;

int32_t Quantise(float v, float scale, int32_t lo, int32_t hi) {
    // NaN would pass through the clamp, and converting it to an integer is undefined. Infinities
    // become 0 too, not the nearest limit.
    if (!std::isfinite(v)) return 0;
    double q = std::nearbyint(static_cast<double>(v) * scale);
    // Clamps while still a double, because an out-of-range conversion to int32_t is undefined. A
    // position of 1.5 at scale 512 gives 768.
    return static_cast<int32_t>(std::clamp(q, static_cast<double>(lo), static_cast<double>(hi)));
}

void WriteI24(Writer& w, int32_t v) {
    // Keeps the low 24 bits of the two's complement value, so -1 is stored as FF FF FF; ReadPose
    // extends the sign again.
    auto u = static_cast<uint32_t>(v) & 0xFFFFFFu;
    w.U8(static_cast<uint8_t>(u));
    w.U8(static_cast<uint8_t>(u >> 8));
    w.U8(static_cast<uint8_t>(u >> 16));
}

void WriteVelocity(Writer& w, Vector3 v) {
    for (int i = 0; i < 3; ++i)
        w.U16(static_cast<uint16_t>(static_cast<int16_t>(Quantise(v[i], kVelocityScale, -32768, 32767))));
}

Vector3 ReadVelocity(Reader& r) {
    Vector3 v;
    // The cast to int16_t brings the sign back before the division: 0xFF80 is -128, which reads as
    // -1.0.
    for (int i = 0; i < 3; ++i) v[i] = static_cast<int16_t>(r.U16()) / kVelocityScale;
    return v;
}

uint32_t PackRotation(Quaternion q) {
    float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // The negated comparison also catches a NaN length, and a near-zero quaternion becomes the
    // identity instead of being divided by almost nothing.
    if (!(len > 1e-6f) || !std::isfinite(len)) q = Quaternion::Identity();
    else q = Quaternion{q.x / len, q.y / len, q.z / len, q.w / len};
    int largest = 0;
    for (int i = 1; i < 4; ++i)
        if (std::fabs(q[i]) > std::fabs(q[largest])) largest = i;
    // q and -q are the same rotation. Flipping the signs makes the omitted component non-negative,
    // so UnpackRotation can take the positive root without a sign bit.
    float sign = q[largest] < 0 ? -1.0f : 1.0f;
    uint32_t packed = static_cast<uint32_t>(largest) << 30;
    int shift = 20;
    for (int i = 0; i < 4; ++i) {
        if (i == largest) continue;
        // In a unit quaternion the components other than the largest lie within plus or minus
        // sqrt(1/2), so dividing by it uses the full 10-bit range. Zero maps to 511.5 and rounds
        // to 512, which reads back as about 0.0007, so even the identity does not return exactly.
        float c = std::clamp(q[i] * sign / kSqrtHalf, -1.0f, 1.0f);
        auto bits = static_cast<uint32_t>(std::lround((c + 1.0f) * 0.5f * 1023.0f));
        packed |= bits << shift;
        shift -= 10;
    }
    return packed;
}

Quaternion UnpackRotation(uint32_t packed) {
    int largest = static_cast<int>(packed >> 30);
    Quaternion q;
    float sum = 0;
    int shift = 20;
    for (int i = 0; i < 4; ++i) {
        if (i == largest) continue;
        float c = (static_cast<float>((packed >> shift) & 1023u) * (2.0f / 1023.0f) - 1.0f) * kSqrtHalf;
        q[i] = c;
        sum += c * c;
        shift -= 10;
    }
    // Arbitrary packed bits can make the sum reach 1.5; the max keeps the square root from
    // returning NaN.
    q[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
    return q;
}
}  // namespace

void WritePose(Writer& w, const NetPose& p) {
    // Three flags and the teleport counter (mod 32) share a byte.
    uint8_t flags = (p.hasVelocity ? 1 : 0) | (p.hasLook ? 2 : 0) | (p.grounded ? 4 : 0);
    // The counter takes the upper five bits, so 33 travels as 1 and receivers can compare it only
    // modulo 32.
    w.U8(static_cast<uint8_t>(flags | ((p.teleportCount & 31u) << 3)));
    constexpr int32_t lo = -(1 << 23), hi = (1 << 23) - 1;
    for (int i = 0; i < 3; ++i) WriteI24(w, Quantise(p.position[i], kPositionScale, lo, hi));
    w.U32(PackRotation(p.rotation));
    if (p.hasVelocity) {
        WriteVelocity(w, p.velocity);
        WriteVelocity(w, p.angularVelocity);
    }
    if (p.hasLook) {
        // The inner fmod keeps the sign of its input, so 360 is added and the result wrapped
        // again: -90 becomes 270, sent as 49151. A non-finite yaw is sent as 0.
        float yaw = std::isfinite(p.yaw) ? std::fmod(std::fmod(p.yaw, 360.0f) + 360.0f, 360.0f) : 0.0f;
        w.U16(static_cast<uint16_t>(std::lround(yaw / 360.0f * 65535.0f)));
        w.U16(static_cast<uint16_t>(static_cast<int16_t>(Quantise(p.pitch, 100.0f, -32768, 32767))));
    }
}

NetPose ReadPose(Reader& r) {
    NetPose p;
    // Taking the fixed part in one piece needs a single bounds check: 1 byte of flags, 9 of
    // position and 4 of rotation. Short input returns a default pose and leaves the reader failed.
    auto head = r.Take(14);  // flags, position, rotation
    if (head.size() != 14) return p;
    const uint8_t* b = head.data();
    uint8_t flags = b[0];
    p.hasVelocity = flags & 1;
    p.hasLook = flags & 2;
    p.grounded = flags & 4;
    p.teleportCount = static_cast<uint8_t>(flags >> 3);
    for (int i = 0; i < 3; ++i) {
        const uint8_t* c = b + 1 + 3 * i;
        uint32_t u = c[0] | (static_cast<uint32_t>(c[1]) << 8) | (static_cast<uint32_t>(c[2]) << 16);
        // Bit 23 is the sign of the 24-bit value; copying it into the top byte turns FFFFFF back
        // into -1.
        if (u & 0x800000u) u |= 0xFF000000u;
        p.position[i] = static_cast<float>(static_cast<int32_t>(u)) * (1.0f / kPositionScale);
    }
    uint32_t rot;
    std::memcpy(&rot, b + 10, 4);
    p.rotation = UnpackRotation(rot);
    if (p.hasVelocity) {
        p.velocity = ReadVelocity(r);
        p.angularVelocity = ReadVelocity(r);
    }
    if (p.hasLook) {
        p.yaw = r.U16() / 65535.0f * 360.0f;
        p.pitch = static_cast<int16_t>(r.U16()) / 100.0f;
    }
    return p;
}

void WriteSceneRef(Writer& w, const std::optional<SceneRef>& scene) {
    if (!scene) {
        w.U8(0);
    } else if (auto* i = std::get_if<int>(&*scene)) {
        w.U8(1);
        w.I32(*i);
    } else {
        w.U8(2);
        // ReadSceneRef refuses a path longer than 1024 bytes, so callers must stay within that.
        w.Str(std::get<std::string>(*scene));
    }
}

std::optional<SceneRef> ReadSceneRef(Reader& r) {
    // An exhausted reader yields 0 here and so looks like "no scene"; only Ok() tells the two
    // apart.
    switch (r.U8()) {
        case 0: return std::nullopt;
        case 1: return SceneRef{r.I32()};
        case 2: return SceneRef{r.Str(1024)};
        default: r.Fail(); return std::nullopt;
    }
}

void WriteState(Writer& w, const ObjectState& state) {
    // No limits are checked on this side: a state beyond kMaxBehavioursPerObject or
    // kMaxPropertiesPerBehaviour is written, but ReadState refuses it.
    w.VarU(state.size());
    for (auto& beh : state) {
        w.VarU(beh.size());
        for (auto& prop : beh) w.Bytes(prop);
    }
}

ObjectState ReadState(Reader& r) {
    // Count returns 0 for a number over the limit, so a forged count cannot drive a huge
    // allocation.
    ObjectState state(r.Count(kMaxBehavioursPerObject));
    for (auto& beh : state) {
        beh.resize(r.Count(kMaxPropertiesPerBehaviour));
        for (auto& prop : beh) {
            auto b = r.Bytes();
            prop.assign(b.begin(), b.end());
        }
        if (!r.Ok()) return {};
    }
    // The result is whole or empty, never partial. An object without behaviours is also empty, so
    // a caller needs Ok() to detect failure.
    return r.Ok() ? state : ObjectState{};
}

void WriteIdentity(Writer& w, const PlayerIdentity& id) {
    w.Str(id.userName);
    w.VarU(id.claims.size());
    for (auto& [key, value] : id.claims) {
        w.Str(key);
        w.Str(value);
    }
    w.Bool(id.verified);
}

PlayerIdentity ReadIdentity(Reader& r) {
    PlayerIdentity id;
    id.userName = r.Str(256);
    id.claims.resize(r.Count(kMaxIdentityClaims));
    for (auto& [key, value] : id.claims) {
        key = r.Str(kMaxClaimKeyBytes);
        value = r.Str(kMaxClaimValueBytes);
    }
    id.verified = r.Bool();
    // After a failure no claims remain and verified is false, since failed reads give zeros, but a
    // userName read before the failure stays.
    if (!r.Ok()) id.claims.clear();
    return id;
}

uint32_t HashText(std::string_view s) {
    uint32_t h = 2166136261u;
    for (char c : s) {
        // Without the cast, bytes from 0x80 up would be sign-extended where char is signed, and
        // the hash would differ between platforms.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

// ---- poses against a baseline ------------------------------------------------

namespace {

// One field of an encoded pose: `width` bits from bit `shift` of the
// little-endian value at byte `offset`.
struct PoseField {
    uint8_t offset, shift, width;
};

// The fields in the order of the change mask, the ones that change most
// often first. Returns how many the layout has.
size_t PoseFields(uint8_t flags, std::array<PoseField, 16>& out) {
    // A field's index here is its bit in the change mask, so both ends must build the same order.
    // Velocity and look together fill all 16 entries: 3 + 3 + 2 + 6 + 2.
    size_t n = 0;
    for (uint8_t i = 0; i < 3; ++i) out[n++] = {static_cast<uint8_t>(1 + 3 * i), 0, 24};
    // These shifts are the ones PackRotation uses for its three 10-bit components.
    for (uint8_t shift : {20, 10, 0}) out[n++] = {10, shift, 10};
    out[n++] = {0, 0, 8};    // flags
    out[n++] = {10, 30, 2};  // the rotation's largest component
    uint8_t at = 14;
    if (flags & 1)
        for (int i = 0; i < 6; ++i, at += 2) out[n++] = {at, 0, 16};
    // The look fields follow whatever came before, so they start at byte 26 with velocity and at
    // byte 14 without.
    if (flags & 2)
        for (int i = 0; i < 2; ++i, at += 2) out[n++] = {at, 0, 16};
    return n;
}

uint32_t FieldValue(std::span<const uint8_t> pose, PoseField f) {
    uint32_t v = 0;
    // Fields near the end have fewer than four bytes left, such as the pitch at byte 28 of a
    // 30-byte pose. The offset must lie inside the pose, which callers ensure by checking the
    // layout first.
    const size_t bytes = std::min<size_t>(4, pose.size() - f.offset);
    for (size_t i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(pose[f.offset + i]) << (8 * i);
    return (v >> f.shift) & ((1u << f.width) - 1u);
}

void SetField(std::vector<uint8_t>& pose, PoseField f, uint32_t value) {
    const uint32_t mask = ((1u << f.width) - 1u) << f.shift;
    const size_t bytes = std::min<size_t>(4, pose.size() - f.offset);
    for (size_t i = 0; i < bytes; ++i) {
        const uint32_t m = (mask >> (8 * i)) & 0xFFu;
        const uint32_t v = ((value << f.shift) >> (8 * i)) & m;
        // Only the field's own bits are replaced, because the rotation's components and its 2-bit
        // index share bytes 10 to 13.
        pose[f.offset + i] = static_cast<uint8_t>((pose[f.offset + i] & ~m) | v);
    }
}

// The difference of two field values, wrapped to the field's width.
int64_t FieldDifference(uint32_t from, uint32_t to, uint8_t width) {
    // Takes the short way round: from 65535 to 1 in 16 bits is +2, and from 0 to 65535 is -1. The
    // result fits a signed number of that width, so its zigzag form fits the width as well.
    const uint32_t d = (to - from) & ((1u << width) - 1u);
    return d & (1u << (width - 1)) ? static_cast<int64_t>(d) - (int64_t{1} << width) : d;
}

bool SameLayout(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    // The size is tested before a[0] and b[0] are read. Only the two flag bits that decide which
    // fields exist must match; grounded and the teleport counter may differ.
    return a.size() >= 14 && a.size() == b.size() && a.size() == PoseSize(a[0]) && (a[0] & 3) == (b[0] & 3);
}

}  // namespace

const PoseHistory::Pose* PoseHistory::Message::Find(NetworkId id, size_t& cursor) const {
    // When objects are asked for in the stored order, each lookup hits here. Otherwise the whole
    // list is searched and the cursor moves past the hit; a miss leaves it where it was.
    if (cursor < poses.size() && poses[cursor].id == id) return &poses[cursor++];
    for (size_t i = 0; i < poses.size(); ++i)
        if (poses[i].id == id) {
            cursor = i + 1;
            return &poses[i];
        }
    return nullptr;
}

void PoseHistory::Keep(int64_t seq, std::vector<Pose>& poses) {
    Message& m = messages[Slot(seq)];
    m.seq = seq;
    // The new message evicts the one in its slot, as 17 does 1, and the swap hands that message's
    // storage to the caller, whose vector ends up empty but with capacity to reuse.
    m.poses.swap(poses);
    poses.clear();
}

void PoseHistory::Add(std::vector<Pose>& poses, NetworkId id, std::span<const uint8_t> pose) {
    // An oversized pose is left out silently, so a later Find for that id returns null.
    if (pose.size() > kMaxPoseBytes) return;
    Pose& p = poses.emplace_back();
    p.id = id;
    p.size = static_cast<uint8_t>(pose.size());
    std::copy(pose.begin(), pose.end(), p.bytes);
}

bool WritePoseChange(Writer& w, std::span<const uint8_t> baseline, std::span<const uint8_t> pose) {
    if (!SameLayout(baseline, pose)) return false;
    std::array<PoseField, 16> fields;
    const size_t n = PoseFields(pose[0], fields);
    uint32_t mask = 0;
    for (size_t i = 0; i < n; ++i)
        if (FieldValue(baseline, fields[i]) != FieldValue(pose, fields[i])) mask |= 1u << i;
    // Adding one reserves 0 for a pose sent whole, so an unchanged pose is code 1. If only
    // grounded turns on, the flags field (bit 6) gives mask 64 and code 65, then the difference +4
    // as zigzag 8.
    w.VarU(uint64_t{mask} + 1);
    for (size_t i = 0; i < n; ++i)
        if (mask & (1u << i))
            w.VarU(ZigZag(FieldDifference(FieldValue(baseline, fields[i]), FieldValue(pose, fields[i]), fields[i].width)));
    return true;
}

bool ReadPoseChange(Reader& r, uint64_t code, std::span<const uint8_t> baseline, std::vector<uint8_t>& pose) {
    // The baseline's size is checked against its own flags before any field offset is used.
    if (code == 0 || baseline.size() < 14 || baseline.size() != PoseSize(baseline[0])) return false;
    std::array<PoseField, 16> fields;
    const size_t n = PoseFields(baseline[0], fields);
    const uint64_t mask = code - 1;
    // Refuses bits for fields the baseline lacks; with neither velocity nor look there are 8
    // fields.
    if (mask >> n) return false;
    // Fields outside the mask keep the baseline's value. `baseline` must not point into `pose`,
    // since assign would overwrite its own source. After a false return `pose` may be partly
    // changed and should be discarded.
    pose.assign(baseline.begin(), baseline.end());
    for (size_t i = 0; i < n; ++i) {
        if (!(mask & (uint64_t{1} << i))) continue;
        const uint64_t zigzag = r.VarU();
        // A difference from FieldDifference always fits the field's width in zigzag form, so a
        // larger number is malformed.
        if (!r.Ok() || zigzag >> fields[i].width) return false;
        // A negative difference wraps in unsigned arithmetic and the mask below cuts it to the
        // width: 3 plus -5 in a 16-bit field gives 65534.
        const auto value = static_cast<uint32_t>(FieldValue(baseline, fields[i]) + static_cast<uint64_t>(UnZigZag(zigzag)));
        SetField(pose, fields[i], value & ((1u << fields[i].width) - 1u));
    }
    // The flags may change, but not the fields the pose has.
    return (pose[0] & 3) == (baseline[0] & 3);
}

void SkipPoseChange(Reader& r, uint64_t code) {
    // Clearing the lowest set bit each round reads one number per changed field, two for mask
    // 101000. Code 0 must not come here: it would wrap to a mask of all ones. Without a baseline
    // the field widths are not checked; the aim is only to reach the next entry.
    for (uint64_t mask = code - 1; mask && r.Ok(); mask &= mask - 1) r.VarU();
}

}  // namespace plat::net
