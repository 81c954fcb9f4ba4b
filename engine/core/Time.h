#pragma once
// Frame time: deltas, scaled and real time since start, frame count, time scale, fixed step.

namespace eng {

/// The runtime's clock. Real time is the sum of the frames' real durations, so a headless run
/// with a fixed frame time repeats exactly.
struct Clock {
    float deltaTime = 0;            ///< scaled duration of this frame, seconds
    float unscaledDeltaTime = 0;    ///< real duration of this frame, seconds
    double time = 0;                ///< scaled time since start, seconds
    double unscaledTime = 0;        ///< real time since start, seconds
    float timeScale = 1;            ///< 0 pauses game time (routines on real time go on)
    float fixedDeltaTime = 0.02f;   ///< physics step, seconds
    float maximumDeltaTime = 1.f / 3.f;  ///< a longer frame is counted as this long
    int frameCount = 0;             ///< frames begun since start
    int targetFrameRate = -1;       ///< requested frames per second; -1 is the platform default
    int holds = 0;                  ///< while above 0, game time stands still whatever the scale
    double fixedAccumulator = 0;    ///< game time not yet stepped by the fixed steps
    double tickAccumulator = 0;     ///< real time not yet run as ticks (Runtime::Advance)
    double drawAhead = 0;           ///< game time the drawn frame lies past the last fixed step
    float tickRate = 1;             ///< ticks run this many times as fast as real time (0: none run)
    int forcedHold = -1;            ///< 0 or 1: the clock is held (or not) whatever `holds` says
    bool frameHeld = false;         ///< this frame's game time stood still
    bool inInput = false;           ///< the systems' Input step (step 1) is running

    /// Starts a frame that took `realSeconds` of real time.
    void BeginFrame(float realSeconds);
    /// Game time stands still: a hold in force, or one forced (a replay plays its holds back).
    [[nodiscard]] bool Held() const { return forcedHold >= 0 ? forcedHold > 0 : holds > 0; }
};

/// Read access to the running runtime's clock, in the words game code uses.
class Time {
public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static float time();
    static float unscaledTime();
    static float realtimeSinceStartup();
    static float timeScale();
    static void SetTimeScale(float scale);
    /// Holds game time (a pause, a full-window break) until the matching `ReleaseHold`. Holds
    /// nest and leave the time scale alone; real-time routines and real-time tweens go on.
    static void AddHold();
    /// Ends one `AddHold`; an extra release is ignored.
    static void ReleaseHold();
    /// True while any hold is in force.
    [[nodiscard]] static bool held();
    static float fixedDeltaTime();
    static int frameCount();
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    /// The clock the above read; a default clock when no runtime runs.
    static Clock& Current();
    static void SetCurrent(Clock* clock);
};

}  // namespace eng
