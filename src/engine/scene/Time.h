#pragma once
#include <cstdint>

namespace quokka::engine {

// The frame clock, advanced by Engine::Frame: nothing here reads the wall clock
// except RealtimeSinceStartup.
class Time {
public:
    // Scaled seconds of this frame (capped at MaximumDeltaTime).
    static float DeltaTime();
    static float UnscaledDeltaTime();
    // Scaled and unscaled seconds since the engine started.
    static double SinceStart();
    static double UnscaledSinceStart();
    static int64_t FrameCount();
    static float TimeScale();
    static void SetTimeScale(float scale);
    static float FixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    static float MaximumDeltaTime();
    static void SetMaximumDeltaTime(float seconds);
    // Wall-clock seconds since the process started.
    static double RealtimeSinceStartup();
};

} // namespace quokka::engine
