/*
 * Checks small game helpers by their visible results: a state machine, a countdown, an object
 * pool, JSON conversion of records, and attaching components on demand. Tests that need a clock or
 * game objects create a Runtime first, so it outlives the helpers declared after it. Log messages
 * count as part of the behaviour and are gathered by a local capture object. The pool and
 * component tests share one small component type.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/Runtime.h"
#include "engine/core/Log.h"
#include "engine/io/ComponentRegistry.h"
#include "game/util/GObjPool_WithOutlist.h"
#include "game/util/JsonHelper.h"
#include "game/util/LiteFSM.h"
#include "game/util/Timer_Stopwatch.h"
#include "game/util/UIExtension.h"

using namespace eng;

namespace {
// Collects the message text of each log call and drops level and tag. The sink holds `this`, so it
// must not outlive the object. The destructor clears the sink without restoring an earlier one, so
// only one capture should exist at a time.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        Log::SetEnabled(true);
        Log::SetSink([this](LogLevel, std::string_view, std::string_view m) { lines.emplace_back(m); });
    }
    ~LogCapture() { Log::SetSink(nullptr); }
};

enum class Face { None, Calm, Bumped };
}  // namespace

TEST(LiteFSM, EnterActionsRunOnEveryChangeAndDuplicatesKeepTheFirst) {
    LogCapture logs;
    LiteFSM<Face> fsm;
    fsm.ChangeState(Face::Calm);
    EXPECT_EQ(logs.lines, (std::vector<std::string>{"LiteFSM未初始化"}));
    fsm.Init();
    std::vector<std::string> entered;
    fsm.AddState(Face::Calm, [&] { entered.push_back("calm"); });
    fsm.AddState(Face::Calm, [&] { entered.push_back("second"); });
    fsm.AddState(Face::Bumped, [&] { entered.push_back("bumped"); });
    fsm.ChangeState(Face::Calm);
    fsm.ChangeState(Face::Calm);  // the same state again runs its action again
    EXPECT_EQ(fsm.nowState, Face::Calm);
    fsm.ChangeState(Face::None);  // no entry: logged, nothing changes
    EXPECT_EQ(fsm.nowState, Face::Calm);
    // A removed state behaves like one that was never added: the change is logged and no action
    // runs.
    fsm.RemoveState(Face::Bumped);
    fsm.ChangeState(Face::Bumped);
    EXPECT_EQ(entered, (std::vector<std::string>{"calm", "calm"}));
    // In order: the change before Init, the second Calm, the change to None, and the change to the
    // removed Bumped.
    EXPECT_EQ(logs.lines, (std::vector<std::string>{"LiteFSM未初始化", "stateName is already exist",
                                                    "stateName is not exist", "stateName is not exist"}));
}

TEST(Timer_Stopwatch, FinishesOnTheUpdateAfterTheTimerWentBelowZero) {
    Runtime runtime;
    // With the limit at 1 s, the 0.5 s frame is not cut short.
    runtime.GetClock().maximumDeltaTime = 1;
    runtime.Frame(0.5f);  // every Update below reads a 0.5 s frame
    Timer_Stopwatch sw(2);
    // `update` lives outside the loop so that the callback can read the current pass. Passes count
    // from 1, which leaves 0 to mean "not finished".
    int finishedOn = 0, update = 0;
    sw.onFinish = [&] { finishedOn = update; };
    sw.Restart();
    // The limit of 8 ends the loop even if the timer never finishes.
    for (update = 1; update <= 8 && !finishedOn; ++update) sw.Update();
    EXPECT_EQ(finishedOn, 6);  // timer 2, 1.5, 1, 0.5, 0, -0.5 at the start of the updates
    EXPECT_FALSE(sw.isRun);
    EXPECT_FLOAT_EQ(sw.timer, -0.5f);  // cleared to 0, then the frame was still taken off
    sw.Update();
    EXPECT_FLOAT_EQ(sw.timer, -0.5f);  // stopped: nothing moves

    // A restart inside onFinish has already lost one frame.
    Timer_Stopwatch again(1);
    again.onFinish = [&] { again.Restart(); };
    again.Restart();
    for (int i = 0; i < 4; ++i) again.Update();  // 1, 0.5, 0, -0.5 -> finish and restart
    EXPECT_TRUE(again.isRun);
    // The fourth update restarts at 1 and then still takes off its 0.5 s.
    EXPECT_FLOAT_EQ(again.timer, 0.5f);
}

namespace {
// `inits` counts Init calls, and `value` shows whether a copy took over the source's fields.
struct PoolItem : Component, IObjInit {
    int inits = 0;
    int value = 0;
    void Init() override { ++inits; }
};
}  // namespace

TEST(GObjPool_WithOutlist, HandsOutCopiesAndReturnsThemAsAStack) {
    ComponentRegistry::Register<PoolItem>("PoolItem");
    Runtime runtime;
    Scene& scene = runtime.GetScene();
    GameObject* parent = scene.CreateGameObject("list");
    GameObject* other = scene.CreateGameObject("elsewhere");
    PoolItem* source = scene.CreateGameObject("item")->AddComponent<PoolItem>();
    source->value = 7;

    GObjPool_WithOutlist<PoolItem> pool(parent, source, 2);
    ASSERT_NE(pool.GetPrototype(), nullptr);
    EXPECT_EQ(pool.GetPrototype()->gameObject().GetName(), "itemprototype");
    EXPECT_FALSE(pool.GetPrototype()->gameObject().activeSelf());
    // The prototype and the two copies made in advance; the source itself stays outside the
    // parent.
    EXPECT_EQ(parent->ChildCount(), 3u);

    PoolItem* a = pool.GetObj();
    PoolItem* b = pool.GetObj();
    PoolItem* c = pool.GetObj();  // the pool is empty now: a new copy, with Init
    EXPECT_EQ(a->value, 7);
    // Copies made in advance are handed out without an Init call; only the one made on demand gets
    // it.
    EXPECT_EQ(a->inits + b->inits, 0);
    EXPECT_EQ(c->inits, 1);
    EXPECT_TRUE(c->gameObject().activeSelf());
    EXPECT_EQ(pool.GetOutlist(), (std::vector<PoolItem*>{a, b, c}));

    b->gameObject().SetParent(other);
    pool.RecycleObj(b);
    EXPECT_EQ(b->gameObject().GetParent(), parent);
    EXPECT_FALSE(b->gameObject().activeSelf());
    pool.RecycleObj(b);                      // already idle: nothing changes
    pool.RecycleObj(pool.GetPrototype());    // the prototype is never pooled
    EXPECT_EQ(pool.IdleCount(), 1u);

    // The idle stack holds b; c and then a go on top, so the next three requests give a, c, b.
    pool.RecycleOutlist();  // recycles c then a
    EXPECT_TRUE(pool.GetOutlist().empty());
    // Handed out again in the reverse of their recycling order.
    EXPECT_EQ(pool.GetObj(), a);
    EXPECT_EQ(pool.GetObj(), c);
    EXPECT_EQ(pool.GetObj(), b);
}

namespace {
struct Record {
    int level = 0;
    std::string name;
    std::vector<int> goals;
};
// The members are written in the order listed here, and the exact text compared below depends on
// it.
JSON_RECORD(Record, level, name, goals)
}  // namespace

TEST(JsonHelper, RoundTripsRecordsAndGivesNothingForBadInput) {
    Record r{3, "Pomelo \"π\"", {1, 2}};
    auto text = JsonHelper::ToJson(&r, 0);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, R"({"level":3,"name":"Pomelo \"π\"","goals":[1,2]})");
    auto back = JsonHelper::ToObject<Record>(*text, 0);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, r.name);
    EXPECT_EQ(back->goals, r.goals);
    EXPECT_EQ(JsonHelper::ToObject<Record>(R"({"level":5})")->name, "");  // missing members keep defaults

    LogCapture logs;
    EXPECT_FALSE(JsonHelper::ToObject<Record>(""));
    EXPECT_TRUE(logs.lines.empty());  // an empty text is simply nothing
    // The second argument must be 0 in these calls; with 1, both directions give nothing even for
    // good input.
    EXPECT_FALSE(JsonHelper::ToObject<Record>(*text, 1));
    EXPECT_FALSE(JsonHelper::ToJson(&r, 1));
    EXPECT_FALSE(JsonHelper::ToJson<Record>(nullptr, 0));
    EXPECT_FALSE(JsonHelper::ToObject<Record>("{\"level\":"));
    EXPECT_FALSE(JsonHelper::ToObject<Record>(R"({"level":"three"})"));
    // Five calls above give nothing, but only two lines are logged. The count is checked, not
    // which calls wrote them.
    EXPECT_EQ(logs.lines.size(), 2u);
}

TEST(UIExtension, GetOrAddComponentAttachesOnlyWhenMissing) {
    Runtime runtime;
    GameObject* go = runtime.GetScene().CreateGameObject("x");
    PoolItem* first = UIExtension::GetOrAddComponent<PoolItem>(go);
    // Passing the component instead of its object must find the same instance, so the object still
    // has one component.
    EXPECT_EQ(UIExtension::GetOrAddComponent<PoolItem>(first), first);
    EXPECT_EQ(go->Components().size(), 1u);
}
