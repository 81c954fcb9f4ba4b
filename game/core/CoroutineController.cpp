/*
 * Waits a given number of seconds or frames in a routine, then calls the stored action; each
 * routine is started on the controller, whose object is kept across scene loads.
 */
#include "game/core/CoroutineController.h"

#include "engine/routine/Routine.h"

namespace {
// Parameters are taken by value because the coroutine's frame keeps them, so the action outlives
// the caller's own copy.
eng::Routine DelayRoutine(float delay, bool realtime, CoroutineController::Action action) {
    if (delay < 0) delay = 0;
    if (realtime)
        co_await eng::WaitForSecondsRealtime(delay);
    else
        co_await eng::WaitForSeconds(delay);
    action();
}

eng::Routine FrameRoutine(int frames, bool endOfFrame, CoroutineController::Action action) {
    for (int i = 0; i < frames; ++i) {
        if (endOfFrame)
            co_await eng::WaitForEndOfFrame();
        else
            co_await eng::NextFrame();
    }
    action();
}
}  // namespace

void CoroutineController::OnInit() { gameObject().MarkDontDestroyOnLoad(); }

void CoroutineController::DelayDoAction(float delay, bool realtime, Action action) {
    // Calling an empty std::function throws, so such an action never starts a routine.
    if (!action) return;
    eng::StartCoroutine(this, DelayRoutine(delay, realtime, std::move(action)));
}

void CoroutineController::DelayFrameDoAction(int frame, bool EndOfFrame, Action action) {
    if (!action) return;
    eng::StartCoroutine(this, FrameRoutine(frame, EndOfFrame, std::move(action)));
}
