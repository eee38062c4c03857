/*
 * Runs the same small simulation several times and compares a hash of the final state. Random
 * movement, spawned objects, fixed steps and a queued key tap all feed into it, so a hidden source
 * of variation is likely to show up as a different hash.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/World.h"

using namespace plat;

namespace {

// Wanders by random steps each frame and spawns a child now and then.
struct Wanderer : Component {
    void OnUpdate() override {
        // All wanderers draw from the world's one generator, so a change in update order also
        // changes their paths.
        Random& r = GetWorld().GetRandom();
        Vector3 p = GetTransform().Position();
        p.x += r.RangeFloat(-1, 1) * GetWorld().GetTime().DeltaTime();
        p.z += r.RangeFloat(-1, 1) * GetWorld().GetTime().DeltaTime();
        GetTransform().SetPosition(p);
        if (r.RangeInt(0, 99) == 0) GetWorld().CreateGameObject("crumb", &GetTransform());
    }
    void OnFixedStep() override { GetTransform().Rotate(Vector3::Up(), 3.0f); }
};

// Hashes raw bytes in visiting order, so the smallest float difference or a swapped pair of
// objects alters the result.
uint64_t Digest(World& world) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* data, size_t n) {
        auto* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    world.ForEachObject(
        [&](GameObject& o) {
            Vector3 p = o.transform.Position();
            Quaternion q = o.transform.Rotation();
            mix(&p, sizeof p);
            mix(&q, sizeof q);
            mix(o.Name().data(), o.Name().size());
            return true;
        },
        true);
    return h;
}

uint64_t RunScripted(uint64_t seed) {
    WorldOptions o;
    o.contentDir = CONTENT_DIR;
    o.seed = seed;
    World world(o);
    world.MakeCurrent();
    for (int i = 0; i < 20; ++i) world.CreateGameObject("w")->AddComponent<Wanderer>();
    world.GetInput().QueueTap(KeyCode::Space);
    world.Step(300);
    return Digest(world);
}

TEST(DeterminismTest, SameSeedAndInputsGiveTheSameFrames) {
    EXPECT_EQ(RunScripted(7), RunScripted(7));
    // Shows that the digest reacts to the seed, without which the equality above would prove
    // little.
    EXPECT_NE(RunScripted(7), RunScripted(8));
}

}  // namespace
