/*
 * Draws random numbers from two sources, the repeatable state of a Random object and the kernel's
 * getrandom. Both hand 32-bit draws to the same MapRange as a callable, so integer ranges follow
 * the same rules. Each draw advances a Random, so its results depend on the seed, the stream and
 * the order of calls, and an integer range may use up more than one draw.
 */
#include "platform/core/Random.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace plat {

namespace {

// Unbiased map of 32-bit draws onto [lo, hi] by rejection of the short tail.
template <typename Next>
std::int32_t MapRange(std::int32_t lo, std::int32_t hi, Next next) {
    if (hi <= lo) return lo;
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
    // The full int32 range has a span of 2^32, which does not fit in 32 bits; here each draw is
    // already a valid offset from lo.
    if (span > 0xFFFFFFFFull) return static_cast<std::int32_t>(static_cast<std::int64_t>(lo) + next());
    const std::uint32_t span32 = static_cast<std::uint32_t>(span);
    // 2^32 mod span: draws below this would favour the low values.
    const std::uint32_t threshold = static_cast<std::uint32_t>(-span32) % span32;
    for (;;) {
        const std::uint32_t r = next();
        // For 1 to 6 the span is 6 and the threshold 4, so draws 0 to 3 are thrown away; a draw of
        // 10 gives 1 + 10 % 6 = 5.
        if (r >= threshold) return static_cast<std::int32_t>(static_cast<std::int64_t>(lo) + r % span32);
    }
}

}  // namespace

void Random::Seed(std::uint64_t seed, std::uint64_t stream) {
    state_ = 0;
    // The increment must be odd for the generator to run through all 2^64 states. The shift drops
    // the top bit of the stream number.
    inc_ = (stream << 1) | 1u;
    NextUInt32();
    // The seed goes in between two steps, so that both stream and seed are mixed into the state
    // before the first number is handed out.
    state_ += seed;
    NextUInt32();
}

std::uint32_t Random::NextUInt32() {
    const std::uint64_t old = state_;
    state_ = old * 6364136223846793005ull + inc_;
    const std::uint32_t xorshifted = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
    const std::uint32_t rot = static_cast<std::uint32_t>(old >> 59);
    // The mask turns a shift by 32, undefined when rot is 0, into a shift by 0.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

std::int32_t Random::RangeInt(std::int32_t lo, std::int32_t hi) {
    return MapRange(lo, hi, [this] { return NextUInt32(); });
}

float Random::Value01() {
    // 24 bits: every step is distinct as a float, and both 0 and 1 occur.
    return static_cast<float>(static_cast<double>(NextUInt32() >> 8) / 16777215.0);
}

float Random::RangeFloat(float lo, float hi) {
    const double u = Value01();
    // Returns the upper end exactly instead of trusting the rounding of the sum below.
    if (u >= 1.0) return hi;
    const double v = static_cast<double>(lo) + (static_cast<double>(hi) - lo) * u;
    const double a = std::min<double>(lo, hi);
    const double b = std::max<double>(lo, hi);
    return static_cast<float>(std::clamp(v, a, b));
}

bool SecureRandomBytes(std::span<std::byte> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
        if (n < 0) {
            // A signal interrupted the call, so try again. A short read is no error either: the
            // loop asks for the remaining bytes.
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::uint32_t SecureRandomUInt32() {
    std::byte bytes[4];
    if (!SecureRandomBytes(bytes)) std::abort();
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::int32_t SecureRandomRangeInt(std::int32_t lo, std::int32_t hi) {
    return MapRange(lo, hi, [] { return SecureRandomUInt32(); });
}

}  // namespace plat
