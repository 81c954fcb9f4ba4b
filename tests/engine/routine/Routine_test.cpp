/*
 * Drives coroutines, cross-thread tasks and the main-thread action queue one frame at a time and
 * checks what has run after each step. A fixture holds a runtime, its scene and one component that
 * owns the routines; a test starts a routine, steps frames of a chosen length, then reads flags or
 * the shared log. Starting a routine runs its code up to the first wait, so results can be there
 * before a frame is run. Worker threads only hand in results and actions, and the frame call on
 * the test's own thread is what delivers them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/Runtime.h"
#include "engine/core/GameObject.h"
#include "engine/routine/Dispatcher.h"
#include "engine/routine/Task.h"

using namespace eng;

namespace {
struct Host : Component {};

struct RoutineTest : ::testing::Test {
    Runtime runtime;
    Scene& scene = runtime.GetScene();
    Host* host = scene.CreateGameObject("host")->AddComponent<Host>();
    std::vector<std::string> log;
    void Frame(float dt = 1.f / 70.f) { runtime.Frame(dt); }
    // Counts frames until the condition holds, testing it after each one, so a condition that is
    // true beforehand still gives 1. Gives -1 when the limit runs out.
    int FramesUntil(const std::function<bool()>& done, int limit = 1000) {
        for (int i = 1; i <= limit; ++i) {
            Frame();
            if (done()) return i;
        }
        return -1;
    }
};

Routine Steps(std::vector<std::string>& log) {
    log.push_back("begin");
    co_await NextFrame();
    log.push_back("frame");
    co_await WaitForSeconds(0.05f);
    log.push_back("seconds");
    co_await WaitForEndOfFrame();
    log.push_back("end");
}
}  // namespace

TEST_F(RoutineTest, FirstStepRunsAtOnceAndWaitsResumeInOrder) {
    StartCoroutine(host, Steps(log));
    EXPECT_EQ(log, (std::vector<std::string>{"begin"}));
    // Ends the NextFrame wait and begins the 0.05 s one, so the count below starts from nothing:
    // three frames make about 0.043 s, four about 0.057 s.
    Frame();
    EXPECT_EQ(log.back(), "frame");
    // 0.05 s at 1/70 s a frame: due on the fourth frame after the wait began, and the
    // end-of-frame wait that follows ends in that same frame.
    EXPECT_EQ(FramesUntil([&] { return log.size() >= 3; }), 4);
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "frame", "seconds", "end"}));
    EXPECT_EQ(runtime.Routines().Count(), 0u);
}

TEST_F(RoutineTest, ShortWaitsLastAtLeastOneFrame) {
    bool done = false;
    auto r = [](bool& d, float s) -> Routine { co_await WaitForSeconds(s); d = true; };
    // Zero, negative and very short waits must still suspend: the flag stays false when the start
    // call returns and turns true one frame later.
    for (float s : {0.f, -1.f, 0.01f}) {
        done = false;
        StartCoroutine(host, r(done, s));
        EXPECT_FALSE(done) << s;
        Frame(0.5f);
        EXPECT_TRUE(done) << s;
    }
}

TEST_F(RoutineTest, RealtimeWaitIgnoresTimeScale) {
    bool scaled = false, real = false;
    auto a = [](bool& d) -> Routine { co_await WaitForSeconds(0.1f); d = true; };
    auto b = [](bool& d) -> Routine { co_await WaitForSecondsRealtime(0.1f); d = true; };
    StartCoroutine(host, a(scaled));
    StartCoroutine(host, b(real));
    // The scale is set through a static call, not on this fixture's runtime, so it is put back at
    // the end. Twenty frames make about 0.29 s unscaled, well past 0.1 s, while scaled time stands
    // still.
    Time::SetTimeScale(0);
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_TRUE(real);
    EXPECT_FALSE(scaled);
    Time::SetTimeScale(1);
}

TEST_F(RoutineTest, RoutineEndsWithItsOwner) {
    // Lives in the coroutine frame, so its destructor shows that the frame was really freed and
    // not just left suspended.
    struct Guard {
        bool* flag;
        ~Guard() { *flag = true; }
    };
    bool frameFreed = false, resumed = false;
    auto r = [](bool& freed, bool& res) -> Routine {
        Guard g{&freed};
        co_await WaitForSeconds(100);
        res = true;
    };
    // Destroy at end of frame, deactivation, and immediate destruction all end the routine.
    for (int mode = 0; mode < 3; ++mode) {
        frameFreed = resumed = false;
        Host* owner = scene.CreateGameObject("owner")->AddComponent<Host>();
        StartCoroutine(owner, r(frameFreed, resumed));
        EXPECT_EQ(owner->m_RunningRoutines, 1);
        if (mode == 0) scene.Destroy(&owner->gameObject());
        if (mode == 1) owner->gameObject().SetActive(false);
        if (mode == 2) scene.DestroyImmediate(&owner->gameObject());
        Frame();
        EXPECT_TRUE(frameFreed) << mode;
        EXPECT_FALSE(resumed) << mode;
        // Only deactivation leaves the owner alive to be read here; in the other two modes the
        // component has been destroyed by now.
        if (mode == 1) {
            EXPECT_EQ(owner->m_RunningRoutines, 0);
            scene.DestroyImmediate(&owner->gameObject());
        }
    }
    EXPECT_EQ(runtime.Routines().Count(), 0u);
}

TEST_F(RoutineTest, StartOnInactiveObjectIsRefused) {
    Host* owner = scene.CreateGameObject("off")->AddComponent<Host>();
    owner->gameObject().SetActive(false);
    auto r = []() -> Routine { co_await NextFrame(); };
    EXPECT_FALSE(StartCoroutine(owner, r()));
}

TEST_F(RoutineTest, StopByHandleAndFromInside) {
    int ticks = 0;
    auto loop = [](int& t) -> Routine {
        for (;;) { ++t; co_await NextFrame(); }
    };
    RoutineHandle h = StartCoroutine(host, loop(ticks));
    Frame();
    Frame();
    StopCoroutine(h);
    Frame();
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(runtime.Routines().IsRunning(h));

    RoutineHandle self;
    auto stopper = [](RoutineHandle& me, int& t) -> Routine {
        // Waits first because `me` is filled only when StartCoroutine returns, which is after the
        // routine's first step has run.
        co_await NextFrame();
        ++t;
        StopCoroutine(me);
        co_await NextFrame();
        ++t;  // never reached
    };
    ticks = 0;
    self = StartCoroutine(host, stopper(self, ticks));
    Frame();
    Frame();
    EXPECT_EQ(ticks, 1);
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndInsideTheParent) {
    auto child = [](std::vector<std::string>& l) -> Routine {
        l.push_back("child-begin");
        co_await NextFrame();
        l.push_back("child-end");
    };
    auto parent = [child](std::vector<std::string>& l) -> Routine {
        l.push_back("parent-begin");
        // The child's first step runs inside this expression, and its end resumes the parent in
        // the same frame, so one frame logs both endings.
        co_await child(l);
        l.push_back("parent-end");
    };
    StartCoroutine(host, parent(log));
    EXPECT_EQ(log, (std::vector<std::string>{"parent-begin", "child-begin"}));
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"parent-begin", "child-begin", "child-end", "parent-end"}));
}

TEST_F(RoutineTest, WaitUntilAndTaskFromAnotherThread) {
    bool flag = false, passed = false;
    auto until = [](bool& f, bool& p) -> Routine { co_await WaitUntil([&f] { return f; }); p = true; };
    StartCoroutine(host, until(flag, passed));
    Frame();
    EXPECT_FALSE(passed);
    flag = true;
    Frame();
    EXPECT_TRUE(passed);

    TaskSource<int> source;
    Task<int> task = source.GetTask();
    int awaited = 0, continued = 0;
    std::thread::id continuationThread;
    auto waiter = [](Task<int> t, int& out) -> Routine { out = co_await t; };
    StartCoroutine(host, waiter(task, awaited));
    task.Then([&](const int& v) { continued = v; continuationThread = std::this_thread::get_id(); });
    std::thread worker([&] { source.SetResult(42); });
    // Joined before the checks, so the result is certainly set and a continuation run on the
    // worker would already show as 42.
    worker.join();
    EXPECT_FALSE(source.SetResult(7));  // only the first result counts
    EXPECT_EQ(continued, 0);            // continuations wait for the main thread's dispatch
    Frame();
    EXPECT_EQ(awaited, 42);
    EXPECT_EQ(continued, 42);
    EXPECT_EQ(continuationThread, std::this_thread::get_id());
}

TEST(Dispatcher, RunsQueuedActionsInOrderOncePerFrame) {
    Runtime runtime;
    std::vector<int> order;
    std::vector<std::thread> threads;
    std::atomic<int> count{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) MainThreadDispatcher::Enqueue([&] { ++count; });
        });
    // All 400 actions, 100 from each of four threads, are queued before the frame starts, so the
    // count must be complete after one frame.
    for (auto& t : threads) t.join();
    MainThreadDispatcher::Enqueue([&] {
        order.push_back(1);
        MainThreadDispatcher::Enqueue([&] { order.push_back(3); });  // waits for the next frame
    });
    MainThreadDispatcher::Enqueue([&] { order.push_back(2); });
    runtime.Frame(1.f / 70.f);
    EXPECT_EQ(count.load(), 400);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    runtime.Frame(1.f / 70.f);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}
