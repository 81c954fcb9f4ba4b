/*
 * Advances a clock frame by frame and forwards the static accessors to the current clock, or to a
 * fallback while none is set. The deltas are fixed when a frame begins, so a scale or hold changed
 * later in it affects game time from the next frame.
 */
#include "engine/core/Time.h"

namespace eng {
namespace {
Clock g_fallback;
Clock* g_current = nullptr;
}  // namespace

void Clock::BeginFrame(float realSeconds) {
    if (realSeconds < 0) realSeconds = 0;
    unscaledDeltaTime = realSeconds;
    unscaledTime += realSeconds;
    // Only game time is capped: with the default maximum, a 0.5 s frame at scale 2 adds 0.5 to
    // unscaledTime but about 0.667 to time.
    const float counted = realSeconds > maximumDeltaTime ? maximumDeltaTime : realSeconds;
    frameHeld = Held();
    deltaTime = frameHeld ? 0.f : counted * timeScale;
    time += deltaTime;
    ++frameCount;
}

Clock& Time::Current() { return g_current ? *g_current : g_fallback; }
// Stores just the pointer, so the clock must stay alive while it is current.
void Time::SetCurrent(Clock* clock) { g_current = clock; }

float Time::deltaTime() { return Current().deltaTime; }
float Time::unscaledDeltaTime() { return Current().unscaledDeltaTime; }
float Time::time() { return static_cast<float>(Current().time); }
float Time::unscaledTime() { return static_cast<float>(Current().unscaledTime); }
float Time::realtimeSinceStartup() { return static_cast<float>(Current().unscaledTime); }
float Time::timeScale() { return Current().timeScale; }
void Time::SetTimeScale(float scale) { Current().timeScale = scale < 0 ? 0 : scale; }
void Time::AddHold() { ++Current().holds; }
void Time::ReleaseHold() {
    if (Current().holds > 0) --Current().holds;
}
bool Time::held() { return Current().Held(); }
float Time::fixedDeltaTime() { return Current().fixedDeltaTime; }
int Time::frameCount() { return Current().frameCount; }
int Time::targetFrameRate() { return Current().targetFrameRate; }
void Time::SetTargetFrameRate(int fps) { Current().targetFrameRate = fps; }

}  // namespace eng
