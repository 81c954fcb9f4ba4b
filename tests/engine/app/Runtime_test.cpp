#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/CommandLine.h"
#include "engine/app/Runtime.h"
#include "engine/core/GameObject.h"
#include "engine/routine/Dispatcher.h"

using namespace eng;

namespace {
// Outlives a single test, so it has to be cleared before the frame being measured.
std::vector<std::string> g_order;

struct Recorder : System {
    void Input() override { g_order.push_back("input"); }
    void FixedStep(float) override { g_order.push_back("fixed"); }
    void Animate() override { g_order.push_back("animate"); }
    void Draw() override { g_order.push_back("draw"); }
    void EndFrame() override { g_order.push_back("endframe"); }
};

struct Beh : Component {
    void Start() override { g_order.push_back("start"); }
    void Update() override { g_order.push_back("update"); }
    void LateUpdate() override { g_order.push_back("late"); }
    void OnDestroy() override { g_order.push_back("destroyed"); }
};

// Resumes twice within the measured frame: after the updates and before Animate, then after Draw
// and before EndFrame.
Routine NextAndEnd() {
    co_await NextFrame();
    g_order.push_back("routine");
    co_await WaitForEndOfFrame();
    g_order.push_back("endofframe-routine");
}
}  // namespace

TEST(RuntimeFrame, RunsEveryStepInFrameOrder) {
    Runtime runtime;
    Recorder recorder;
    runtime.AddSystem(&recorder);
    Beh* beh = runtime.GetScene().CreateGameObject("b")->AddComponent<Beh>();
    // Gets Start out of the way, which is why "start" is missing from the expected list.
    runtime.Frame(0.02f);  // Start and the first Update
    StartCoroutine(beh, NextAndEnd());  // waits for the next frame
    g_order.clear();
    MainThreadDispatcher::Enqueue([] { g_order.push_back("dispatch"); });
    // Destruction waits for the end of the frame: the component still gets its Update and
    // LateUpdate, and "destroyed" comes last.
    runtime.GetScene().Destroy(&beh->gameObject());
    runtime.Frame(0.02f);
    EXPECT_EQ(g_order, (std::vector<std::string>{"input", "fixed", "dispatch", "update", "routine", "animate", "late",
                                                 "draw", "endofframe-routine", "endframe", "destroyed"}));
    runtime.RemoveSystem(&recorder);
}

TEST(RuntimeFrame, FixedStepsFollowGameTime) {
    Runtime runtime;
    struct Counter : System {
        int steps = 0;
        void FixedStep(float dt) override { EXPECT_FLOAT_EQ(dt, 0.02f); ++steps; }
    } counter;
    runtime.AddSystem(&counter);
    // One second at 0.02 s a step makes 50 steps. A frame of 1/70 s is shorter than a step, so
    // some frames run none and the remainder has to carry over.
    for (int i = 0; i < 70; ++i) runtime.Frame(1.f / 70);  // one second
    EXPECT_EQ(counter.steps, 50);
    Time::SetTimeScale(0);
    for (int i = 0; i < 70; ++i) runtime.Frame(1.f / 70);
    EXPECT_EQ(counter.steps, 50);  // paused: no physics
    Time::SetTimeScale(1);
    runtime.Frame(5.f);  // a long stall counts as a third of a second at most
    // A third of a second holds 16 whole steps of 0.02 s, with about two thirds of a step left
    // over.
    EXPECT_EQ(counter.steps, 50 + 16);
    // Two nested holds (a pause under a break): time stands until both are released.
    Time::AddHold();
    Time::AddHold();
    Time::ReleaseHold();
    for (int i = 0; i < 70; ++i) runtime.Frame(1.f / 70);
    // One of the two holds is still in force, so the count stays at 50 + 16.
    EXPECT_EQ(counter.steps, 66);
    Time::ReleaseHold();
    Time::ReleaseHold();  // one too many: ignored
    EXPECT_FALSE(Time::held());
    for (int i = 0; i < 70; ++i) runtime.Frame(1.f / 70);
    // 66 and another 50; the remainder from the stall is still too small to add a step.
    EXPECT_EQ(counter.steps, 116);
    // 4 * 70 + 1: frames are counted while time stands still, too.
    EXPECT_EQ(runtime.GetClock().frameCount, 281);
    runtime.RemoveSystem(&counter);
}

// The shells' frames: whatever the frame times, the logic runs in whole ticks, so a run that
// saw the same real time has run the same ticks with the same clock.
TEST(RuntimeAdvance, TicksDoNotDependOnFrameTimes) {
    struct Run {
        std::vector<double> updateTimes;
        int draws = 0;
        std::vector<double> drawAhead;
    };
    struct Sampler : Component {
        std::vector<double>* times = nullptr;
        void Update() override { times->push_back(Time::Current().time); }
    };
    struct Drawer : System {
        Run* run = nullptr;
        Runtime* rt = nullptr;
        void Draw() override {
            ++run->draws;
            run->drawAhead.push_back(rt->GetClock().drawAhead);
        }
    };
    auto play = [](const std::vector<float>& frames) {
        Run run;
        Runtime runtime;
        Drawer drawer;
        drawer.run = &run;
        drawer.rt = &runtime;
        runtime.AddSystem(&drawer);
        runtime.GetScene().CreateGameObject("s")->AddComponent<Sampler>()->times = &run.updateTimes;
        for (float f : frames) runtime.Advance(f);
        runtime.RemoveSystem(&drawer);
        return run;
    };
    // One second each way: steady ticks, jittery frames, and frames shorter than a tick.
    const Run steady = play(std::vector<float>(50, Runtime::kTickSeconds));
    std::vector<float> jitter;
    for (int i = 0; i < 40; ++i) jitter.push_back(i % 2 ? 0.013f : 0.037f);  // 40 x 0.025 s
    const Run jittery = play(jitter);
    const Run fast = play(std::vector<float>(125, 0.008f));
    ASSERT_EQ(steady.updateTimes.size(), 50u);
    // The first tick's Start comes before its Update, so the updates are the ticks themselves.
    EXPECT_EQ(jittery.updateTimes, steady.updateTimes);
    EXPECT_EQ(fast.updateTimes.size(), 50u);
    EXPECT_EQ(fast.updateTimes, std::vector<double>(steady.updateTimes.begin(), steady.updateTimes.begin() + 50));
    // Every frame is drawn once, ticks or not, and shows how far into the next tick it lies.
    EXPECT_EQ(fast.draws, 125);
    EXPECT_NEAR(fast.drawAhead[0], 0.008, 1e-6);  // no tick yet
    EXPECT_NEAR(fast.drawAhead[2], 0.004, 1e-6);  // 0.024 s: one tick and 0.004 s
    for (double a : jittery.drawAhead) {
        EXPECT_GE(a, 0);
        EXPECT_LT(a, Runtime::kTickSeconds + 1e-6);
    }
}

TEST(RuntimeAdvance, ALongStallRunsAThirdOfASecondAndPausesDrawNothingAhead) {
    Runtime runtime;
    int updates = 0;
    struct Counter : Component {
        int* n = nullptr;
        void Update() override { ++*n; }
    };
    runtime.GetScene().CreateGameObject("c")->AddComponent<Counter>()->n = &updates;
    runtime.Advance(5.f);
    EXPECT_EQ(updates, 16);  // 1/3 s of ticks
    Time::AddHold();
    runtime.Advance(0.03f);  // with the stall's rest, two ticks on a held clock; nothing drawn ahead
    EXPECT_EQ(updates, 18);
    EXPECT_EQ(runtime.GetClock().drawAhead, 0);
    Time::ReleaseHold();
}

// A replay being watched: its speed sets how many ticks a frame runs (0: none, the frame still
// drawn), and its recorded pauses hold game time whatever the game's own holds say.
TEST(RuntimeAdvance, TickRateAndForcedHoldsSteerTheTicks) {
    Runtime runtime;
    int updates = 0, draws = 0;
    std::vector<float> deltas;
    struct Counter : Component {
        int* n = nullptr;
        std::vector<float>* d = nullptr;
        void Update() override {
            ++*n;
            d->push_back(Time::deltaTime());
        }
    };
    struct Drawer : System {
        int* n = nullptr;
        void Draw() override { ++*n; }
    } drawer;
    drawer.n = &draws;
    runtime.AddSystem(&drawer);
    auto* c = runtime.GetScene().CreateGameObject("c")->AddComponent<Counter>();
    c->n = &updates;
    c->d = &deltas;
    Clock& clock = runtime.GetClock();
    struct Case {
        float rate;
        int frames;
        int ticks;
    };
    for (const Case& k : {Case{0, 10, 0}, Case{4, 5, 20}, Case{0.25f, 8, 2}, Case{1, 3, 3}}) {
        clock.tickRate = k.rate;
        updates = 0;
        draws = 0;
        clock.tickAccumulator = 0;
        for (int i = 0; i < k.frames; ++i) runtime.Advance(Runtime::kTickSeconds);
        EXPECT_EQ(updates, k.ticks) << "rate " << k.rate;
        EXPECT_EQ(draws, k.frames) << "rate " << k.rate;
    }
    clock.tickRate = 1;
    deltas.clear();
    Time::AddHold();
    clock.forcedHold = 0;  // the game holds, the recording did not
    runtime.Advance(Runtime::kTickSeconds);
    clock.forcedHold = 1;
    Time::ReleaseHold();  // the game lets go, the recording held
    runtime.Advance(Runtime::kTickSeconds);
    EXPECT_TRUE(Time::held());
    clock.forcedHold = -1;
    runtime.Advance(Runtime::kTickSeconds);
    EXPECT_EQ(deltas, (std::vector<float>{Runtime::kTickSeconds, 0.f, Runtime::kTickSeconds}));
    runtime.RemoveSystem(&drawer);
}

TEST(CommandLine, ParsesFlagsAndRejectsUnknownOnes) {
    const std::vector<FlagDef> flags = {{"headless", "", "no window", 'H'}, {"frames", "N", "frames", 'n'}};
    struct Case {
        std::vector<const char*> argv;
        bool ok;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"p", "--headless", "--frames", "10"}, true, ""},
        {{"p", "--frames=3"}, true, ""},
        {{"p", "--bogus"}, false, "unknown flag '--bogus'"},
        {{"p", "--frames"}, false, "flag '--frames' needs a value N"},
        {{"p", "stray"}, false, "unexpected argument 'stray'"},
        {{"p", "--headless=1"}, false, "flag '--headless' takes no value"},
        {{"p", "-H", "-n", "4"}, true, ""},
        {{"p", "-n"}, false, "flag '--frames' needs a value N"},
        {{"p", "-x"}, false, "unknown flag '-x'"},
        {{"p", "-Hn"}, false, "unexpected argument '-Hn'"},
        {{"p", "-"}, false, "unexpected argument '-'"},
    };
    for (const auto& c : cases) {
        CommandLine cli(flags);
        EXPECT_EQ(cli.Parse(static_cast<int>(c.argv.size()), c.argv.data()), c.ok) << c.argv.back();
        EXPECT_EQ(cli.Error(), c.error);
    }
    CommandLine cli(flags);
    const char* argv[] = {"p", "--frames", "ten"};
    ASSERT_TRUE(cli.Parse(3, argv));
    EXPECT_FALSE(cli.Integer("frames"));
    EXPECT_NE(cli.Help("pomelade", "x").find("  -n, --frames N"), std::string::npos);
    const char* letters[] = {"p", "-H", "-n", "7"};
    ASSERT_TRUE(cli.Parse(4, letters));
    EXPECT_TRUE(cli.Has("headless"));
    EXPECT_EQ(cli.Integer("frames"), 7);
}
