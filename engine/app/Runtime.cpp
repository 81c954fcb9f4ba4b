/*
 * Drives the game loop, turning real time into logic and drawing. Frame runs one logic pass of
 * whatever length it is given, while Advance banks real time and spends it in fixed ticks before
 * drawing once. Both go through RunLogic, EndLogic and RunDraw, which share the clock's
 * accumulators and the list of systems. MakeCurrent points the global accessors at this runtime
 * before each logic or draw pass, so several runtimes can take turns.
 */
#include "engine/app/Runtime.h"

#include <algorithm>

#include "engine/core/Lifetime.h"
#include "engine/routine/Dispatcher.h"
#include "engine/tween/Tween.h"

namespace eng {
namespace {
Runtime* g_current = nullptr;
constexpr int kMaxFixedStepsPerFrame = 20;  // above the 1/3 s a frame may count
constexpr int kMaxTicksPerFrame = 17;       // 1/3 s of ticks, and one for rounding
}  // namespace

Runtime* Runtime::Current() { return g_current; }

Runtime::Runtime() : m_Tweens(std::make_unique<TweenManager>()), m_Scene(std::make_unique<Scene>()) {
    m_Scene->SetRoutineScheduler(&m_Routines);
    MakeCurrent();
}

Runtime::~Runtime() {
    // Teardown code that uses the global accessors must reach this runtime, even if another was
    // current.
    MakeCurrent();
    // The scene goes first: OnDestroy hooks may still stop routines and kill tweens.
    m_Scene.reset();
    m_Routines.StopAll();
    m_Tweens->KillAll();
    Lifetime::RunShutdownHooks();
    MainThreadDispatcher::Clear();
    // The accessors must not keep pointing at members that are about to be destroyed.
    if (g_current == this) {
        g_current = nullptr;
        Scene::SetActive(nullptr);
        Time::SetCurrent(nullptr);
        RoutineScheduler::SetCurrent(nullptr);
        TweenManager::SetCurrent(nullptr);
    }
}

void Runtime::MakeCurrent() {
    g_current = this;
    Scene::SetActive(m_Scene.get());
    Time::SetCurrent(&m_Clock);
    RoutineScheduler::SetCurrent(&m_Routines);
    TweenManager::SetCurrent(m_Tweens.get());
}

void Runtime::AddSystem(System* system) {
    if (system && std::find(m_Systems.begin(), m_Systems.end(), system) == m_Systems.end())
        m_Systems.push_back(system);
}

// A walk in progress uses its own copy of the list, so a system removed during it may still be
// called and must outlive that walk.
void Runtime::RemoveSystem(System* system) {
    m_Systems.erase(std::remove(m_Systems.begin(), m_Systems.end(), system), m_Systems.end());
}

void Runtime::Frame(float realSeconds) {
    RunLogic(realSeconds);
    // Drawing comes before EndLogic here, whereas Advance ends every tick before its single draw.
    RunDraw(m_Clock.fixedAccumulator);
    EndLogic();
}

void Runtime::Advance(float realSeconds) {
    MakeCurrent();
    for (System* s : std::vector<System*>(m_Systems)) s->BeginShellFrame();
    // Written as a negation so that NaN, like a negative time, counts as zero.
    if (!(realSeconds > 0)) realSeconds = 0;
    const double rate = std::clamp(static_cast<double>(m_Clock.tickRate), 0.0, 64.0);
    m_Clock.tickAccumulator += std::min(realSeconds, m_Clock.maximumDeltaTime) * rate;
    // The cap grows with the rate but never drops below 17: rate 2 allows 34 ticks, rate 0.5 still
    // 17.
    const int maxTicks = std::max(kMaxTicksPerFrame, static_cast<int>(kMaxTicksPerFrame * rate));
    int ticks = 0;
    // The tolerance keeps a frame of exactly one tick from slipping on rounding.
    while (m_Clock.tickAccumulator + 1e-7 >= kTickSeconds && ticks < maxTicks) {
        RunLogic(kTickSeconds);
        EndLogic();
        m_Clock.tickAccumulator = std::max(0.0, m_Clock.tickAccumulator - kTickSeconds);
        ++ticks;
    }
    // At the cap, a backlog of more than one tick is dropped rather than carried into later
    // frames.
    if (ticks == maxTicks && m_Clock.tickAccumulator > kTickSeconds) m_Clock.tickAccumulator = 0;
    // Unticked time becomes game time: 0.01 s at time scale 0.5 draws 0.005 s ahead, and a held
    // clock adds nothing.
    const double pending = m_Clock.Held() ? 0.0 : m_Clock.tickAccumulator * m_Clock.timeScale;
    RunDraw(m_Clock.fixedAccumulator + pending);
}

void Runtime::RunLogic(float seconds) {
    MakeCurrent();
    m_Clock.BeginFrame(seconds);
    // Systems may remove themselves during a step: walk a copy.
    const std::vector<System*> systems = m_Systems;

    m_Clock.inInput = true;
    for (System* s : systems) s->Input();
    m_Clock.inInput = false;

    // The remainder carries over: a delta of 0.05 s with 0.02 s steps runs two and leaves 0.01 s.
    m_Clock.fixedAccumulator += m_Clock.deltaTime;
    const float step = m_Clock.fixedDeltaTime;
    int steps = 0;
    // A small tolerance keeps a 0.02 s step from slipping a frame on rounding.
    while (step > 0 && m_Clock.fixedAccumulator + 1e-7 >= step && steps < kMaxFixedStepsPerFrame) {
        for (System* s : systems) s->FixedStep(step);
        m_Clock.fixedAccumulator = std::max(0.0, m_Clock.fixedAccumulator - step);
        ++steps;
    }
    if (steps == kMaxFixedStepsPerFrame && m_Clock.fixedAccumulator > step) m_Clock.fixedAccumulator = 0;

    MainThreadDispatcher::RunPending();
    m_Scene->RunStarts();
    m_Scene->RunUpdates();

    m_Routines.Tick();
    m_Tweens->Update(m_Clock.deltaTime, m_Clock.unscaledDeltaTime);
    for (System* s : systems) s->Animate();

    m_Scene->RunLateUpdates();
}

void Runtime::EndLogic() {
    const std::vector<System*> systems = m_Systems;
    m_Routines.TickEndOfFrame();
    for (System* s : systems) s->EndFrame();
    m_Scene->FlushDestroyed();
}

void Runtime::RunDraw(double ahead) {
    MakeCurrent();
    m_Clock.drawAhead = ahead;
    const std::vector<System*> systems = m_Systems;
    // Asked once, so BeforeDraw and AfterDraw stay paired even if an answer changes while drawing.
    const bool drawn = std::any_of(systems.begin(), systems.end(), [](const System* s) { return s->DrawsFrame(); });
    if (drawn)
        for (System* s : systems) s->BeforeDraw();
    for (System* s : systems) s->Draw();
    if (drawn)
        for (System* s : systems) s->AfterDraw();
}

}  // namespace eng
