#pragma once
// The main loop's frame: one object that owns the scene, the clock, routines and tweens and runs
// them in frame order. Both shells (SDL window, headless) drive the same Runtime.
#include <memory>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/routine/Routine.h"

namespace eng {

class TweenManager;

/// A part of the engine that takes part in the frame (input, physics, drawing, audio). Owned by
/// whoever adds it; it must be removed before it is destroyed.
class System {
public:
    virtual ~System() = default;
    /// Once a shell frame (Runtime::Advance), before its ticks: controls that work whether or not
    /// a tick runs (a replay's pause and speed).
    virtual void BeginShellFrame() {}
    virtual void Input() {}                 ///< step 1: events, pointer routing
    virtual void FixedStep(float dt) { (void)dt; }  ///< step 2: once per fixed step (seconds)
    virtual void Animate() {}              ///< step 4, after tweens
    /// True for a system that draws the frame in `Draw`. Only frames that are drawn get the
    /// `BeforeDraw` and `AfterDraw` calls, so a headless run pays nothing for them.
    [[nodiscard]] virtual bool DrawsFrame() const { return false; }
    virtual void BeforeDraw() {}           ///< step 5, after LateUpdate, before any system's Draw
    virtual void Draw() {}                 ///< step 5, after LateUpdate
    virtual void AfterDraw() {}            ///< step 5, after every system's Draw
    virtual void EndFrame() {}             ///< step 6, after the end-of-frame routines
};

class Runtime {
public:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    /// The runtime whose frame is running (the last one created), or nullptr.
    [[nodiscard]] static Runtime* Current();

    /// Runs one frame that took `realSeconds` of real time:
    /// 1 input, 2 fixed steps (physics and its notifications), 3 dispatcher queue, Start, Update,
    /// 4 routines, tweens, 5 LateUpdate, drawing (between BeforeDraw and AfterDraw when a system
    /// draws), 6 end-of-frame routines, destroyed objects go.
    void Frame(float realSeconds);

    /// Seconds of game logic in one tick: the shells' frames run whole ticks of this length, one
    /// physics step each, so a game plays the same whatever the frame times.
    static constexpr float kTickSeconds = 0.02f;
    /// Lets `realSeconds` of real time pass as the shells do: the logic of `Frame` runs once per
    /// whole tick that has built up (20 at most: a frame counts at most 1/3 s), each with a tick's
    /// time (steps 1 to 6 but the drawing), then the frame is drawn once, bodies shown as far along
    /// as the time not yet ticked.
    void Advance(float realSeconds);

    [[nodiscard]] Scene& GetScene() { return *m_Scene; }
    [[nodiscard]] Clock& GetClock() { return m_Clock; }
    [[nodiscard]] RoutineScheduler& Routines() { return m_Routines; }
    [[nodiscard]] TweenManager& Tweens() { return *m_Tweens; }

    /// Systems run in the order they were added.
    void AddSystem(System* system);
    void RemoveSystem(System* system);

    /// Asks the shell to stop after the current frame.
    void RequestQuit(int exitCode = 0) { m_QuitRequested = true; m_ExitCode = exitCode; }
    [[nodiscard]] bool QuitRequested() const { return m_QuitRequested; }
    [[nodiscard]] int ExitCode() const { return m_ExitCode; }

private:
    void MakeCurrent();
    /// Steps 1 to 4 and LateUpdate of a frame of `seconds`.
    void RunLogic(float seconds);
    /// Step 6.
    void EndLogic();
    /// Step 5; `ahead` is the game time not yet stepped by physics, in seconds.
    void RunDraw(double ahead);

    Clock m_Clock;
    RoutineScheduler m_Routines;
    std::unique_ptr<TweenManager> m_Tweens;
    std::unique_ptr<Scene> m_Scene;
    std::vector<System*> m_Systems;
    bool m_QuitRequested = false;
    int m_ExitCode = 0;
};

}  // namespace eng
