/*
 * Counts a running timer down by frame time and reports its end on the update after it drops below
 * zero.
 */
#include "game/util/Timer_Stopwatch.h"

#include "engine/core/Time.h"

void Timer_Stopwatch::Update() {
    if (!isRun) return;
    if (timer < 0) {
        isRun = false;
        timer = 0;
        if (onFinish) onFinish();
    }
    timer -= eng::Time::deltaTime();
}
