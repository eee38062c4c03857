/*
 * Turns uneven frame time into fixed ticks: BeginFrame adds the time, the caller repeats BeginTick
 * until it returns false, and EndFrame discards whole ticks still owed.
 */
#include "platform/net/TickScheduler.h"

#include <algorithm>
#include <cmath>

namespace plat::net {

void TickScheduler::SetRate(int ticksPerSecond) {
    rate = std::clamp(ticksPerSecond, 1, 1000);
    tickUs = std::max<int64_t>(1, std::llround(1e6 / rate));
}

void TickScheduler::BeginFrame(int64_t frameUs) {
    accumulatorUs += frameUs;
    ranThisFrame = 0;
}

bool TickScheduler::BeginTick() {
    if (accumulatorUs < tickUs || ranThisFrame >= kMaxTicksPerFrame) return false;
    accumulatorUs -= tickUs;
    ++ranThisFrame;
    input.Clear();
    inputValid = false;
    return true;
}

void TickScheduler::EndFrame() {
    // With 16667 us ticks, 40000 us left over becomes 6666.
    if (accumulatorUs >= tickUs) accumulatorUs %= tickUs;  // the rest is dropped
    inputValid = false;
}

}  // namespace plat::net
