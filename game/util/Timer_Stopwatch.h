#pragma once
// A countdown its owner updates once a frame.
#include <functional>

class Timer_Stopwatch {
public:
    explicit Timer_Stopwatch(float seconds) : time(seconds) {}

    /// timer = time, running.
    void Restart() {
        timer = time;
        isRun = true;
    }
    /// Stops; the time left is kept.
    void Stop() { isRun = false; }
    /// One frame: a countdown below 0 finishes (stops, timer 0, onFinish), then the frame's
    /// scaled duration is taken off, so a restart inside onFinish has already lost one frame.
    void Update();

    float time;
    float timer = 0;
    bool isRun = false;
    std::function<void()> onFinish;
};
