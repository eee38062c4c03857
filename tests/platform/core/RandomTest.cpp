/*
 * Checks the seeded generator and the kernel-backed random functions. The seeded tests build a
 * `Random` from a fixed seed, so each run sees the same draws and the statistical bounds don't
 * fail by chance. They pin exact sequences first, then test the range mappings: both ends
 * reachable, an awkward span unbiased, equal or reversed bounds accepted. The secure functions
 * take no seed, so only success, difference and range are checked there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "platform/core/Random.h"

using namespace plat;

TEST(RandomTest, MatchesPcg32ReferenceAndIsReproducible) {
    // Published output of PCG32 (XSH-RR) seeded with state 42, sequence 54.
    Random rng(42, 54);
    const std::uint32_t expected[] = {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u,
                                      0x83d2f293u, 0xbfa4784bu, 0xcbed606eu};
    for (std::uint32_t e : expected) EXPECT_EQ(rng.NextUInt32(), e);

    // Same seed, same mapped values; Seed() restarts the sequence.
    Random a(7), b(7), c(8);
    std::array<std::int32_t, 32> first{};
    bool differs = false;
    for (auto& v : first) {
        v = a.RangeInt(0, 1000);
        EXPECT_EQ(v, b.RangeInt(0, 1000));
        differs |= v != c.RangeInt(0, 1000);
    }
    EXPECT_TRUE(differs);
    a.Seed(7);
    for (std::int32_t v : first) EXPECT_EQ(a.RangeInt(0, 1000), v);

    // The range mappings are our own: pin them so a seed keeps giving the
    // same game.
    Random fixed(1);
    // Both tables come from one generator, ints first: the floats depend on how many draws the
    // eight RangeInt calls used up, so neither the order nor the count can change without new
    // values.
    const std::int32_t ints[] = {97, 65, 35, 12, 86, 23, 12, 91};
    for (std::int32_t e : ints) EXPECT_EQ(fixed.RangeInt(0, 99), e);
    const float floats[] = {-0.717327118f, -0.0869651437f, -0.971451998f, -0.58134675f};
    for (float e : floats) EXPECT_EQ(fixed.RangeFloat(-1.0f, 1.0f), e);
}

TEST(RandomTest, RangeIntCoversBothEndsAndStaysInRange) {
    Random rng(123);
    struct Case {
        std::int32_t lo, hi;
    };
    for (const Case c : {Case{20, 69}, Case{0, 3}, Case{-5, 5}, Case{0, 1}}) {
        std::array<int, 64> seen{};
        for (int i = 0; i < 5000; ++i) {
            const std::int32_t v = rng.RangeInt(c.lo, c.hi);
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
            // Shifts the range to start at 0, so -5 in -5..5 counts in slot 0. The widest case,
            // 20..69, has 50 values and fits the 64 slots.
            ++seen[static_cast<std::size_t>(v - c.lo)];
        }
        for (std::int32_t v = c.lo; v <= c.hi; ++v)
            EXPECT_GT(seen[static_cast<std::size_t>(v - c.lo)], 0) << v << " never drawn in " << c.lo << ".." << c.hi;
    }
    EXPECT_EQ(rng.RangeInt(5, 5), 5);
    // With the upper bound below the lower one the first argument comes back, not a value between
    // them.
    EXPECT_EQ(rng.RangeInt(5, 1), 5);
    // The full int32 span works without overflow.
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    bool negative = false, positive = false;
    for (int i = 0; i < 64; ++i) {
        const std::int32_t v = rng.RangeInt(kMin, kMax);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative && positive);
}

TEST(RandomTest, RangeIntIsUnbiasedOnAnAwkwardSpan) {
    // Over a span of 1.5 * 2^30 values a plain modulo of 32-bit draws would
    // put 3/4 of the results below 2^30 instead of 2/3.
    Random rng(99);
    const std::int32_t hi = static_cast<std::int32_t>(3ll << 29) - 1;
    const int n = 30000;
    int below = 0;
    for (int i = 0; i < n; ++i) below += rng.RangeInt(0, hi) < (1 << 30) ? 1 : 0;
    // Expected are 20000, give or take 300; the 3/4 of a plain modulo would give about 22500 and
    // fail.
    EXPECT_NEAR(below, 2 * n / 3, n / 100);
}

TEST(RandomTest, FloatsIncludeBothEnds) {
    Random rng(5);
    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i < 20000; ++i) {
        const float u = rng.Value01();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
        const float r = rng.RangeFloat(-2.0f, 3.0f);
        ASSERT_GE(r, -2.0f);
        ASSERT_LE(r, 3.0f);
        lo = std::min(lo, u);
        hi = std::max(hi, u);
    }
    EXPECT_LT(lo, 0.001f);
    EXPECT_GT(hi, 0.999f);
    EXPECT_EQ(rng.RangeFloat(4.0f, 4.0f), 4.0f);
    // Reversed float bounds only have to give something between the two; no exact value is pinned.
    const float swapped = rng.RangeFloat(3.0f, -2.0f);
    EXPECT_TRUE(swapped >= -2.0f && swapped <= 3.0f);
}

TEST(SecureRandomTest, FillsFromTheKernel) {
    std::array<std::byte, 64> a{}, b{};
    ASSERT_TRUE(SecureRandomBytes(a));
    ASSERT_TRUE(SecureRandomBytes(b));
    // Both buffers start zeroed, so calls that returned true without writing would leave them
    // equal. Two random 64-byte fills match with a chance of 2^-512.
    EXPECT_NE(a, b);
    EXPECT_TRUE(SecureRandomBytes(std::span<std::byte>{}));
    for (int i = 0; i < 100; ++i) {
        const std::int32_t v = SecureRandomRangeInt(0, 9);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 9);
    }
}
