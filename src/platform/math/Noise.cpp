/*
 * Produces repeatable 2-D gradient noise from a permutation table built at compile time. A sample
 * finds its lattice cell, hashes the four corners through the table, takes each corner's gradient
 * dot product with the offset to the sample, and blends the four with smoothed weights. The table
 * is constant, so calls share no changing state.
 */
#include "platform/math/Noise.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace plat {

namespace {

// A fixed shuffle of 0..255, doubled so lookups need no wrap.
struct Permutation {
    // The largest lookup is p[xi + 1] + yi + 1, at most 255 + 255 + 1 = 511, the last element.
    std::array<std::uint8_t, 512> p{};

    constexpr Permutation() {
        std::array<std::uint8_t, 256> base{};
        for (int i = 0; i < 256; ++i) base[i] = static_cast<std::uint8_t>(i);
        std::uint64_t state = 0x9E3779B97F4A7C15ull;
        for (int i = 255; i > 0; --i) {
            // splitmix64 step
            state += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = state;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            z ^= z >> 31;
            // Picks from the positions not yet fixed, 0 to i, so the swaps keep base a
            // permutation.
            const int j = static_cast<int>(z % static_cast<std::uint64_t>(i + 1));
            const std::uint8_t t = base[i];
            base[i] = base[j];
            base[j] = t;
        }
        for (int i = 0; i < 512; ++i) p[i] = base[i & 255];
    }
};

constexpr Permutation kPerm{};

// Slope is zero at 0 and 1, so neighbouring cells join without a crease.
double Fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

// Dot product with one of eight unit-length gradient directions.
double Grad(std::uint8_t hash, double x, double y) {
    constexpr double kDiag = 0.70710678118654752;
    switch (hash & 7) {
        case 0: return x;
        case 1: return -x;
        case 2: return y;
        case 3: return -y;
        case 4: return (x + y) * kDiag;
        case 5: return (x - y) * kDiag;
        case 6: return (-x + y) * kDiag;
        default: return (-x - y) * kDiag;
    }
}

int LatticeIndex(double floored) {
    double r = std::fmod(floored, 256.0);
    // fmod keeps the sign of its input: -1 becomes 255. Reducing before the int cast keeps huge
    // coordinates in range.
    if (r < 0.0) r += 256.0;
    return static_cast<int>(r) & 255;
}

}  // namespace

float PerlinNoise(float xIn, float yIn) {
    if (!std::isfinite(xIn) || !std::isfinite(yIn)) return 0.5f;
    const double x = xIn;
    const double y = yIn;
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int xi = LatticeIndex(fx);
    const int yi = LatticeIndex(fy);
    const double dx = x - fx;
    const double dy = y - fy;
    const double u = Fade(dx);
    const double v = Fade(dy);

    const auto& p = kPerm.p;
    const std::uint8_t aa = p[p[xi] + yi];
    const std::uint8_t ab = p[p[xi] + yi + 1];
    const std::uint8_t ba = p[p[xi + 1] + yi];
    const std::uint8_t bb = p[p[xi + 1] + yi + 1];

    const double x1 = Grad(aa, dx, dy) + (Grad(ba, dx - 1.0, dy) - Grad(aa, dx, dy)) * u;
    const double x2 = Grad(ab, dx, dy - 1.0) + (Grad(bb, dx - 1.0, dy - 1.0) - Grad(ab, dx, dy - 1.0)) * u;
    const double n = x1 + (x2 - x1) * v;  // within about [-0.71, 0.71]

    // Scales roughly ±0.71 to ±0.5 around the midpoint; the clamps catch rounding.
    double r = 0.5 + n * 0.70710678118654752;
    if (r < 0.0) r = 0.0;
    if (r > 1.0) r = 1.0;
    return static_cast<float>(r);
}

}  // namespace plat

