#pragma once
// Delayed actions, run as routines on the controller's own object.
#include <functional>

#include "game/core/SceneSingleton.h"

class CoroutineController : public SceneSingleton<CoroutineController> {
public:
    using Action = std::function<void()>;

    /// Calls `action` after `delay` seconds of game time (negative counts as 0; never at once).
    void DelayDoAction(float delay, Action action) { DelayDoAction(delay, false, std::move(action)); }
    /// Same, in real time when `realtime` is true.
    void DelayDoAction(float delay, bool realtime, Action action);
    /// Calls `action` after `frame` frames (to the end of the frame each time when `EndOfFrame`);
    /// with `frame` 0 or less at once.
    void DelayFrameDoAction(int frame, Action action) { DelayFrameDoAction(frame, false, std::move(action)); }
    void DelayFrameDoAction(int frame, bool EndOfFrame, Action action);

protected:
    void OnInit() override;
};
