#pragma once
// The fixed ticks of a session on one peer: the tick count, the frame time
// gathered toward the next tick, and the local input of the tick that runs.
// A frame runs at most kMaxTicksPerFrame ticks; time beyond one more tick
// is dropped.
#include <cstdint>

#include "platform/net/NetworkInput.h"

namespace plat::net {

class TickScheduler {
public:
    static constexpr int kMaxTicksPerFrame = 5;

    // The session's rate, 1 to 1000 ticks a second.
    void SetRate(int ticksPerSecond);
    int Rate() const { return rate; }
    int64_t TickUs() const { return tickUs; }
    int32_t Tick() const { return tick; }
    // A frame's time in ticks, for the proxies' interpolation.
    double TicksIn(int64_t frameUs) const { return static_cast<double>(frameUs) / static_cast<double>(tickUs); }

    // The session runs from now: no time is owed.
    void Restart() { accumulatorUs = 0; }
    void BeginFrame(int64_t frameUs);
    // Starts the next tick this frame owes, with a cleared input; false
    // when none is left.
    bool BeginTick();
    void EndTick() { ++tick; }
    void EndFrame();

    NetworkInput& Input() { return input; }
    const NetworkInput& Input() const { return input; }
    // The input of the running tick came from this peer's player.
    bool HasInput() const { return inputValid; }
    void SetHasInput(bool has) { inputValid = has; }

private:
    int rate = 60;
    int64_t tickUs = 16667;
    int32_t tick = 0;
    int64_t accumulatorUs = 0;
    int ranThisFrame = 0;
    NetworkInput input;
    bool inputValid = false;
};

}  // namespace plat::net
