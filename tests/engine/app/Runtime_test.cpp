#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/CommandLine.h"
#include "engine/app/Runtime.h"
#include "engine/core/GameObject.h"
#include "engine/routine/Dispatcher.h"

using namespace eng;

namespace {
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
    runtime.Frame(0.02f);  // Start and the first Update
    StartCoroutine(beh, NextAndEnd());  // waits for the next frame
    g_order.clear();
    MainThreadDispatcher::Enqueue([] { g_order.push_back("dispatch"); });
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
    for (int i = 0; i < 70; ++i) runtime.Frame(1.f / 70);  // one second
    EXPECT_EQ(counter.steps, 50);
    Time::SetTimeScale(0);
    for (int i = 0; i < 70; ++i) runtime.Frame(1.f / 70);
    EXPECT_EQ(counter.steps, 50);  // paused: no physics
    Time::SetTimeScale(1);
    runtime.Frame(5.f);  // a long stall counts as a third of a second at most
    EXPECT_EQ(counter.steps, 50 + 16);
    // Two nested holds (a pause under a break): time stands until both are released.
    Time::AddHold();
    Time::AddHold();
    Time::ReleaseHold();
    for (int i = 0; i < 70; ++i) runtime.Frame(1.f / 70);
    EXPECT_EQ(counter.steps, 66);
    Time::ReleaseHold();
    Time::ReleaseHold();  // one too many: ignored
    EXPECT_FALSE(Time::held());
    for (int i = 0; i < 70; ++i) runtime.Frame(1.f / 70);
    EXPECT_EQ(counter.steps, 116);
    EXPECT_EQ(runtime.GetClock().frameCount, 281);
    runtime.RemoveSystem(&counter);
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
