#pragma once

// Seeded game randomness (PCG32, XSH-RR) with range mappings of our own, so
// a seed gives the same numbers with any standard library. Not for secrets:
// use SecureRandomBytes / SecureRandomUInt32 for those.

#include <cstddef>
#include <cstdint>
#include <span>

namespace plat {

class Random {
public:
    static constexpr std::uint64_t kDefaultStream = 0xda3e39cb94b95bdbull >> 1;

    explicit Random(std::uint64_t seed = 0, std::uint64_t stream = kDefaultStream) { Seed(seed, stream); }

    void Seed(std::uint64_t seed, std::uint64_t stream = kDefaultStream);

    std::uint32_t NextUInt32();
    // Uniform in [lo, hi], both ends included; lo when hi <= lo.
    std::int32_t RangeInt(std::int32_t lo, std::int32_t hi);
    // Uniform in [lo, hi], both ends included (either order).
    float RangeFloat(float lo, float hi);
    // Uniform in [0, 1], both ends included.
    float Value01();

private:
    std::uint64_t state_ = 0;
    std::uint64_t inc_ = 1;
};

// Fills `out` from the kernel's generator (getrandom). False if the kernel
// could not supply the bytes.
bool SecureRandomBytes(std::span<std::byte> out);
// A uniformly random 32-bit value from the kernel's generator. Aborts the
// process if the kernel cannot supply one: a weak secret is never returned.
std::uint32_t SecureRandomUInt32();
// Uniform in [lo, hi] from the kernel's generator; lo when hi <= lo.
std::int32_t SecureRandomRangeInt(std::int32_t lo, std::int32_t hi);

}  // namespace plat
