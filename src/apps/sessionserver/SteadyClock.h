#pragma once
// The server's monotonic clock, as whole milliseconds or microseconds.
#include <chrono>
#include <cstdint>

namespace sessionserver {

inline int64_t SteadyUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline int64_t SteadyMs() { return SteadyUs() / 1000; }

}  // namespace sessionserver
