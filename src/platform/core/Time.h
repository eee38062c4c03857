#pragma once
// The world's clocks, in integer microseconds so that repeated additions of
// frame times can never change how many fixed steps a run takes.
#include <cstdint>

namespace plat {

class Time {
public:
    // Seconds.
    float DeltaTime() const { return static_cast<float>((inFixedStep ? fixedDeltaUs : deltaUs) * 1e-6); }
    float FixedDeltaTime() const { return static_cast<float>(fixedDeltaUs * 1e-6); }
    float UnscaledDeltaTime() const { return static_cast<float>(unscaledDeltaUs * 1e-6); }
    double TimeSeconds() const { return timeUs * 1e-6; }
    double TimeSinceLevelLoad() const { return (timeUs - levelLoadUs) * 1e-6; }
    double RealtimeSinceStartup() const { return unscaledTimeUs * 1e-6; }
    float TimeScale() const { return timeScale; }
    void SetTimeScale(float s) { timeScale = s < 0 ? 0 : s; }
    float MaxDeltaTime() const { return static_cast<float>(maxDeltaUs * 1e-6); }
    uint64_t FrameCount() const { return frameCount; }
    bool InFixedStep() const { return inFixedStep; }

    // Microseconds, for schedulers.
    int64_t TimeUs() const { return timeUs; }
    int64_t UnscaledTimeUs() const { return unscaledTimeUs; }
    int64_t FixedDeltaUs() const { return fixedDeltaUs; }
    int64_t DeltaUs() const { return deltaUs; }

    // Wall-clock calendar time of the run (injected in tests).
    int64_t UnixTimeUs() const { return clockStartUnixUs + unscaledTimeUs; }
    int TimeZoneOffsetMinutes() const { return timeZoneOffsetMinutes; }

private:
    friend class World;
    friend class SceneManager;  // restarts the level clock
    int64_t deltaUs = 0;
    int64_t unscaledDeltaUs = 0;
    int64_t fixedDeltaUs = 20000;
    int64_t maxDeltaUs = 333333;
    int64_t timeUs = 0;
    int64_t unscaledTimeUs = 0;
    int64_t levelLoadUs = 0;
    int64_t fixedAccumulatorUs = 0;
    int64_t clockStartUnixUs = 0;
    int timeZoneOffsetMinutes = 0;
    float timeScale = 1;
    uint64_t frameCount = 0;
    bool inFixedStep = false;
};

}  // namespace plat
