// A pose as its change from an earlier one: every field comes back exact,
// across the wrap of its width, and a change never lands on another layout.
#include <gtest/gtest.h>

#include "platform/net/Wire.h"

using namespace plat;
using namespace plat::net;

namespace {

std::vector<uint8_t> Encode(const NetPose& p) {
    std::vector<uint8_t> out;
    Writer w(out);
    WritePose(w, p);
    return out;
}

NetPose At(Vector3 position, float yawDegrees, uint8_t teleports = 0) {
    NetPose p;
    p.position = position;
    p.rotation = Quaternion::Euler(0, yawDegrees, 0);
    p.teleportCount = teleports;
    return p;
}

NetPose Moving(NetPose p, Vector3 velocity) {
    p.hasVelocity = true;
    p.velocity = velocity;
    p.angularVelocity = {0, 1.5f, 0};
    return p;
}

NetPose Looking(NetPose p, float yaw, float pitch) {
    p.hasLook = true;
    p.yaw = yaw;
    p.pitch = pitch;
    return p;
}

struct ChangeCase {
    const char* name;
    NetPose from, to;
    size_t maxBytes;  // the change's size at most
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class PoseChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(PoseChangeTest, ComesBackExactOntoItsBaseline) {
    const ChangeCase& c = GetParam();
    const auto from = Encode(c.from), to = Encode(c.to);
    std::vector<uint8_t> change;
    Writer w(change);
    ASSERT_TRUE(WritePoseChange(w, from, to));
    EXPECT_LE(change.size(), c.maxBytes);
    Reader r(change);
    const uint64_t code = r.VarU();
    std::vector<uint8_t> back;
    ASSERT_TRUE(ReadPoseChange(r, code, from, back));
    EXPECT_TRUE(r.Ok() && r.AtEnd());
    EXPECT_EQ(back, to);
    // Stepping over it without the baseline ends at the same place.
    Reader skip(change);
    SkipPoseChange(skip, skip.VarU());
    EXPECT_TRUE(skip.Ok() && skip.AtEnd());
}

const float kEdge = static_cast<float>((1 << 23) - 1) / 512.0f;

const ChangeCase kChanges[] = {
    {"unchanged", At({1, 2, 3}, 10), At({1, 2, 3}, 10), 1},
    {"a step along x and z with a turn", At({10, 1, 0}, 0), At({9.99f, 1, 0.5f}, 2.9f), 7},
    {"across the position's range", At({-kEdge, 0, kEdge}, 0), At({kEdge, 0, -kEdge}, 0), 12},
    {"the rotation's largest part changes", At({0, 0, 0}, 80), At({0, 0, 0}, 100), 9},
    {"a teleport wraps the counter", At({0, 0, 0}, 0, 31), At({50, 0, 0}, 0, 0), 6},
    {"velocities", Moving(At({0, 0, 0}, 0), {1, 0, 0}), Moving(At({0.1f, 0, 0}, 0), {1.2f, -3, 0}), 12},
    {"look angles across north", Looking(At({0, 0, 0}, 0), 359.0f, -80), Looking(At({0, 0, 0}, 0), 1.0f, 80), 8},
};

INSTANTIATE_TEST_SUITE_P(Table, PoseChangeTest, ::testing::ValuesIn(kChanges),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(PoseChangeRulesTest, NoChangeCrossesLayoutsAndForgedOnesAreRefused) {
    const auto plain = Encode(At({1, 2, 3}, 0));
    const auto moving = Encode(Moving(At({1, 2, 3}, 0), {1, 0, 0}));
    std::vector<uint8_t> change;
    Writer w(change);
    EXPECT_FALSE(WritePoseChange(w, plain, moving)) << "velocities appear: the pose goes whole";
    EXPECT_TRUE(change.empty());

    std::vector<uint8_t> out;
    auto read = [&](std::vector<uint8_t> bytes, std::span<const uint8_t> baseline) {
        Reader r(bytes);
        return ReadPoseChange(r, r.VarU(), baseline, out);
    };
    // A mask naming fields the layout lacks (velocities of a plain pose).
    EXPECT_FALSE(read({0x81, 0x02, 0x02}, plain));
    // A difference wider than its field (the rotation's largest part, 2 bits).
    EXPECT_FALSE(read({0x81, 0x01, 0x08}, plain));
    // Flags that would switch velocities on.
    EXPECT_FALSE(read({0x41, 0x02}, plain));
    // Cut short.
    EXPECT_FALSE(read({0x02}, plain));
}

}  // namespace
