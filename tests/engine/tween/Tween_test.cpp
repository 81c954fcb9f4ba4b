/*
 * Steps a runtime by fixed frame lengths and checks tweens and sequences: the values they write,
 * the frame they end on and the order of their callbacks. Easing curves are tested on their own as
 * plain functions; the rest goes through the handle returned when a tween is made, which sets
 * options, ends the tween or tells whether it still runs. Many tests use quarter-second frames
 * with linear easing, so the value after each frame is easy to work out. Callbacks write to
 * counters or a shared log, which tells completion, a kill and the loss of a target apart.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/app/Runtime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/tween/Tween.h"

using namespace eng;

namespace {

/// An interface element stand-in: a component with an opacity and a colour.
struct Tinted : Component, IAlphaTarget, IColorTarget {
    // One colour backs both interfaces: a fade changes only its `a` channel, while a colour tween
    // also carries the opacity, as the half-transparent blue below shows.
    Color color = Color::White();
    float GetAlpha() const override { return color.a; }
    void SetAlpha(float a) override { color.a = a; }
    Color GetColor() const override { return color; }
    void SetColor(Color c) override { color = c; }
};

// Implements neither target interface, so fades and colour tweens on it must be refused.
struct Plain : Component {};

// Collects log lines while it lives. The sink holds a pointer to this object, so the destructor
// must take it out again, and the object must not be copied, nor overlap with a second one, since
// either destructor clears the one global sink.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        Log::SetSink([this](LogLevel, std::string_view tag, std::string_view message) {
            lines.push_back(std::string(tag) + ": " + std::string(message));
        });
    }
    ~LogCapture() { Log::SetSink({}); }
    [[nodiscard]] bool Has(std::string_view fragment) const {
        for (const auto& l : lines)
            if (l.find(fragment) != std::string::npos) return true;
        return false;
    }
};

struct TweenTest : ::testing::Test {
    Runtime runtime;
    Scene& scene = runtime.GetScene();
    TweenManager& tweens = runtime.Tweens();
    GameObject* go = scene.CreateGameObject("go");
    std::vector<std::string> log;

    // Quarter seconds are exact in binary, so values at known times compare exactly.
    void Frame(float dt = 0.25f) { runtime.Frame(dt); }
    void Frames(int n, float dt = 0.25f) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    [[nodiscard]] Vec3 Pos(const GameObject* o = nullptr) const { return (o ? o : go)->transform().localPosition(); }
    std::function<void()> Note(std::string what) {
        return [this, what] { log.push_back(what); };
    }
    // The tween keeps references to the float, so the variable must outlive it or the tween must
    // be ended first. From 0 to 8 in 1 s, each quarter-second frame adds 2.
    static TweenHandle Value(float& v, float end, float duration) {
        return Tweens::To([&v] { return v; }, [&v](float x) { v = x; }, end, duration).SetEase(Ease::Linear);
    }
};

// ---- easing ----------------------------------------------------------------------------------

struct EaseFamily {
    Ease in, out, inOut;
};
// Groups the three forms of each curve so the loop below can compare them with each other. A curve
// missing from here gets no symmetry check; Linear has no such forms and is added in the loop.
constexpr EaseFamily kFamilies[] = {
    {Ease::InSine, Ease::OutSine, Ease::InOutSine},       {Ease::InQuad, Ease::OutQuad, Ease::InOutQuad},
    {Ease::InCubic, Ease::OutCubic, Ease::InOutCubic},    {Ease::InQuart, Ease::OutQuart, Ease::InOutQuart},
    {Ease::InQuint, Ease::OutQuint, Ease::InOutQuint},    {Ease::InExpo, Ease::OutExpo, Ease::InOutExpo},
    {Ease::InCirc, Ease::OutCirc, Ease::InOutCirc},       {Ease::InBack, Ease::OutBack, Ease::InOutBack},
    {Ease::InElastic, Ease::OutElastic, Ease::InOutElastic}, {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce},
};

struct SequenceTest : TweenTest {};

// a: 0 -> 4 over [0, 1], then on to 8 over [1, 1.5]; b: 0 -> 2 over [0, 0.5]; callbacks at 0.75,
// 1 and 2 (after a pause).
SequenceHandle BuildTimeline(float& a, float& b, const std::function<std::function<void()>(std::string)>& note) {
    auto value = [](float& v, float end, float duration) {
        return Tweens::To([&v] { return v; }, [&v](float x) { v = x; }, end, duration).SetEase(Ease::Linear);
    };
    // Append and AppendInterval push the end of the timeline out, Join starts alongside the tween
    // just appended, and InsertCallback counts from the start. So the end goes to 1, 1.5, then 2,
    // and the last callback sits there although no tween reaches that far.
    return Tweens::Sequence()
        .Append(value(a, 4, 1.f).OnComplete(note("a done")))
        .Join(value(b, 2, 0.5f).OnComplete(note("b done")))
        .InsertCallback(0.75f, note("at 0.75"))
        .AppendCallback(note("at 1"))
        .Append(value(a, 8, 0.5f).OnComplete(note("a2 done")))
        .AppendInterval(0.5f)
        .AppendCallback(note("at 2"))
        .OnComplete(note("sequence done"));
}

}  // namespace

TEST(Ease, EveryCurveStartsAndEndsExactlyAndMirrorsItsCounterpart) {
    for (const EaseFamily& f : kFamilies) {
        for (Ease e : {Ease::Linear, f.in, f.out, f.inOut}) {
            SCOPED_TRACE(static_cast<int>(e));
            EXPECT_EQ(Evaluate(e, 0.f), 0.f);
            EXPECT_EQ(Evaluate(e, 1.f), 1.f);
            // Progress outside the range is clamped. NaN counts as finished, so a broken fraction
            // gives the end value and does not spread into what a tween writes.
            EXPECT_EQ(Evaluate(e, -0.5f), 0.f);
            EXPECT_EQ(Evaluate(e, 3.f), 1.f);
            EXPECT_EQ(Evaluate(e, std::nanf("")), 1.f);
        }
        // Out is In turned about the middle point; InOut is symmetric about it.
        for (int i = 1; i < 20; ++i) {
            // The ends were compared exactly above, so only the inner points are taken. For the
            // quadratic pair at 0.25, Out gives 1 - 0.75 * 0.75 = 0.4375, and 1 - In(0.75) = 1 -
            // 0.5625 is the same.
            const float t = static_cast<float>(i) / 20.f;
            SCOPED_TRACE(static_cast<int>(f.in) * 100 + i);
            EXPECT_NEAR(Evaluate(f.out, t), 1.f - Evaluate(f.in, 1.f - t), 1e-5f);
            EXPECT_NEAR(Evaluate(f.inOut, t), 1.f - Evaluate(f.inOut, 1.f - t), 1e-5f);
        }
        // Tells In from Out: the mirror checks above would still pass with the two swapped, since
        // the relation holds both ways.
        EXPECT_LT(Evaluate(f.in, 0.5f), 0.5f);
        EXPECT_GT(Evaluate(f.out, 0.5f), 0.5f);
        EXPECT_NEAR(Evaluate(f.inOut, 0.5f), 0.5f, 1e-6f);
    }
}

TEST(Ease, KnownPointsAndTheBackOvershoot) {
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
    struct Point {
        Ease ease;
        float t, expected;
    };
    // The values follow from the formulas: InOutQuad doubles 0.25 squared to 0.125, OutSine at a
    // third is the sine of 30 degrees, InExpo at the middle is 2 to the power -5, and OutBounce
    // reaches 1 at its first touch, 1/2.75.
    const Point points[] = {
        {Ease::Linear, 0.3f, 0.3f},    {Ease::InQuad, 0.5f, 0.25f},  {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::InCubic, 0.5f, 0.125f}, {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::OutSine, 1.f / 3.f, 0.5f}, {Ease::InExpo, 0.5f, 1.f / 32.f}, {Ease::OutBounce, 1.f / 2.75f, 1.f},
        {Ease::InOutCubic, 0.75f, 0.9375f},
    };
    for (const Point& p : points) EXPECT_NEAR(Evaluate(p.ease, p.t), p.expected, 1e-5f) << static_cast<int>(p.ease);

    // The standard overshoot of 1.70158 goes 10 % past the end (and before the start for InBack).
    float top = 0, bottom = 1;
    for (int i = 0; i <= 1000; ++i) {
        top = std::max(top, Evaluate(Ease::OutBack, static_cast<float>(i) / 1000.f));
        bottom = std::min(bottom, Evaluate(Ease::InBack, static_cast<float>(i) / 1000.f));
    }
    EXPECT_NEAR(top, 1.1f, 1e-3f);
    EXPECT_NEAR(bottom, -0.1f, 1e-3f);
}

// ---- single tweens ---------------------------------------------------------------------------

TEST_F(TweenTest, StartsAfterItsDelayFromTheValueThenAndLandsExactly) {
    int completed = 0;
    const TweenHandle move = Tweens::LocalMove(go, {100, 0}, 1.f).SetEase(Ease::Linear).SetDelay(0.5f).OnComplete([&] {
        ++completed;
    });
    Frame();
    // Moved during the delay: nothing is written yet and the start value is read when it ends.
    go->transform().SetLocalPosition({20, 0, 0});
    // The delay of 0.5 s is used up exactly here, with no time left to play, so the tween reads 20
    // as its start and still shows 20. The remaining 80 units take four frames, 20 each.
    Frame();
    EXPECT_EQ(Pos().x, 20);
    for (float expected : {40.f, 60.f, 80.f}) {
        Frame();
        EXPECT_FLOAT_EQ(Pos().x, expected);
    }
    EXPECT_TRUE(move.IsActive());
    EXPECT_EQ(completed, 0);
    Frame();
    EXPECT_EQ(Pos().x, 100);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(move.IsActive());
    Frames(3);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(tweens.Count(), 0u);
}

TEST_F(TweenTest, DurationsOfWholeFramesEndOnTheirLastFrame) {
    // 1/70 s frames do not add up exactly in floats; a 0.2 s tween still ends on frame 14.
    struct Case {
        float delay, duration;
        int frames;
    };
    // Delay plus duration, times 70, gives the frame: 0.1 + 0.1 s is 14 frames, 0.5 + 0.3 s is 56.
    // The same span is built twice, as a delayed tween and as an interval followed by a tween in a
    // sequence, and both must end together.
    for (const Case& c : {Case{0, 0.2f, 14}, Case{0.1f, 0.1f, 14}, Case{0, 1.f, 70}, Case{0.5f, 0.3f, 56}}) {
        SCOPED_TRACE(c.frames);
        int tweenDone = 0, callbackAt = 0, frame = 0;
        Tweens::Scale(go, 2.f, c.duration).SetDelay(c.delay).OnComplete([&] { tweenDone = frame; });
        Tweens::Sequence().AppendInterval(c.delay).Append(Tweens::RotateZ(go, 5, c.duration)).AppendCallback([&] {
            callbackAt = frame;
        });
        // `frame` is the counter the callbacks copy, so it must be the loop variable itself. Two
        // extra frames let a late ending record its own wrong number rather than stay at 0.
        for (frame = 1; frame <= c.frames + 2; ++frame) runtime.Frame(1.f / 70.f);
        EXPECT_EQ(tweenDone, c.frames);
        EXPECT_EQ(callbackAt, c.frames);
    }
}

TEST_F(TweenTest, OutBackOvershootsThenSettlesOnExactlyTheEnd) {
    go->transform().SetLocalScale({0, 0, 0});
    bool done = false;
    Tweens::Scale(go, 1.f, 0.5f).SetEase(Ease::OutBack).OnComplete([&] { done = true; });
    float top = 0;
    // Half a second is 35 frames, so 40 leave room to finish. The peak of 1.1 may fall between
    // frames, hence the loose bounds on `top`.
    for (int i = 0; i < 40 && !done; ++i) {
        runtime.Frame(1.f / 70.f);
        top = std::max(top, go->transform().localScale().x);
    }
    EXPECT_TRUE(done);
    EXPECT_GT(top, 1.08f);
    EXPECT_LT(top, 1.11f);
    EXPECT_EQ(go->transform().localScale(), Vec3::One());
}

TEST_F(TweenTest, LoopsRestartOrYoyoAndEndOnTheirLastLoop) {
    struct Case {
        int loops;
        LoopType type;
        std::vector<float> perQuarterSecond;  // the last one is where it completes
    };
    // Where one Restart loop passes into the next the value is already back at 0, so 8 shows only
    // in the last frame. With Yoyo every second loop runs back, so two loops finish at 0 and three
    // at 8.
    const Case cases[] = {
        {2, LoopType::Restart, {2, 4, 6, 0, 2, 4, 6, 8}},
        {2, LoopType::Yoyo, {2, 4, 6, 8, 6, 4, 2, 0}},
        {3, LoopType::Yoyo, {2, 4, 6, 8, 6, 4, 2, 0, 2, 4, 6, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loops * 10 + static_cast<int>(c.type));
        float v = 0;
        int completed = 0;
        Value(v, 8, 1.f).SetLoops(c.loops, c.type).OnComplete([&] { ++completed; });
        for (size_t i = 0; i < c.perQuarterSecond.size(); ++i) {
            Frame();
            EXPECT_EQ(v, c.perQuarterSecond[i]) << "frame " << i + 1;
            EXPECT_EQ(completed, i + 1 == c.perQuarterSecond.size() ? 1 : 0) << "frame " << i + 1;
        }
        Frame();
        EXPECT_EQ(completed, 1);
    }

    // Endless: still going after many loops; Complete ends it at the end of the loop it is in.
    float v = 0;
    int completed = 0;
    const TweenHandle endless = Value(v, 8, 1.f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { ++completed; });
    // An endless tween has no total length, which Duration reports as -1. The 41 frames below are
    // ten whole loops and one frame; the eleventh loop runs forwards, so the value is 2 and
    // Complete lands on 8.
    EXPECT_EQ(endless.Duration(), -1.f);
    Frames(41);
    EXPECT_TRUE(endless.IsActive());
    EXPECT_EQ(v, 2);
    endless.Complete();
    EXPECT_EQ(v, 8);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(endless.IsActive());
}

TEST_F(TweenTest, RelativeFromOneAxisWorldRotationAndColourTweens) {
    go->transform().SetLocalPosition({5, 0, 0});
    Tweens::LocalMove(go, {10, 0}, 0.5f).SetRelative().SetEase(Ease::Linear);
    // From jumps to the given value at once and plays back to the value the object had.
    go->transform().SetLocalScale({2, 2, 1});
    Tweens::Scale(go, 0.f, 0.5f).From().SetEase(Ease::Linear);
    EXPECT_EQ(go->transform().localScale().x, 0);
    // Literal turns through the full 360 degrees and keeps 360 as the result; taking the shorter
    // way would give no turn at all.
    Tweens::RotateZ(go, 360, 0.5f, RotateMode::Literal).SetEase(Ease::Linear);
    // The shorter way round from 0 to -300 degrees is +60; a one-axis move leaves the other axes.
    GameObject* half = scene.CreateGameObject("half");
    Tweens::RotateZ(half, -300, 0.5f).SetEase(Ease::Linear);
    Tweens::LocalMoveY(half, 30, 0.5f).SetEase(Ease::Linear);

    GameObject* parent = scene.CreateGameObject("parent");
    parent->transform().SetLocalPosition({100, 50, 0});
    // The child sits at local zero, so it starts at world (100, 50). Move takes a world target,
    // and the local position it leaves is (150, 50) less the parent's (100, 50).
    GameObject* child = scene.CreateGameObject("child", parent);
    Tweens::Move(child, {150, 50}, 0.5f);

    auto* tint = go->AddComponent<Tinted>();
    const Color blue{0, 0, 1, 0.5f};
    Tweens::ColorTo(tint, blue, 0.5f);

    Frame();
    EXPECT_FLOAT_EQ(Pos().x, 10);
    EXPECT_FLOAT_EQ(go->transform().localScale().x, 1);
    EXPECT_FLOAT_EQ(go->transform().localRotation(), 180);
    EXPECT_FLOAT_EQ(half->transform().localRotation(), 30);
    EXPECT_FLOAT_EQ(Pos(half).y, 15);
    // Changes x in the middle of the y tween: the 7 must survive the next write, which a tween
    // that stored the whole vector would undo.
    half->transform().SetLocalPosition({7, Pos(half).y, 0});
    Frame();
    EXPECT_EQ(half->transform().localRotation(), 60);
    EXPECT_EQ(Pos(half), (Vec3{7, 30, 0}));
    EXPECT_EQ(Pos().x, 15);
    EXPECT_EQ(go->transform().localScale(), (Vec3{2, 2, 1}));
    EXPECT_EQ(go->transform().localRotation(), 360);
    EXPECT_EQ(Pos(child), (Vec3{50, 0, 0}));
    EXPECT_EQ(child->transform().position(), (Vec3{150, 50, 0}));
    EXPECT_EQ(tint->color, blue);
}

TEST_F(TweenTest, TimeScaleZeroFreezesScaledTweensButNotUnscaledOnes) {
    float scaled = 0, real = 0;
    Value(scaled, 1, 1.f);
    Value(real, 1, 1.f).SetUpdate(true);
    Tweens::DelayedCall(0.5f, Note("scaled call"));
    Tweens::DelayedCall(0.5f, Note("real call"), true);
    Time::SetTimeScale(0);
    Frames(4);
    EXPECT_EQ(scaled, 0);
    EXPECT_EQ(real, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"real call"}));
    Time::SetTimeScale(1);
    Frames(4);
    EXPECT_EQ(scaled, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"real call", "scaled call"}));
}

// ---- sequences -------------------------------------------------------------------------------

TEST_F(SequenceTest, PlaysAppendJoinInsertAndCallbacksInTimelineOrder) {
    float a = 0, b = 0;
    const SequenceHandle seq = BuildTimeline(a, b, [this](std::string s) { return Note(std::move(s)); });
    EXPECT_EQ(seq.Duration(), 2.f);
    EXPECT_EQ(tweens.Count(), 1u);  // the children run only as part of it
    struct Step {
        float a, b;
        std::vector<std::string> newEntries;
    };
    const Step steps[] = {
        {1, 1, {}},
        {2, 2, {"b done"}},
        {3, 2, {"at 0.75"}},
        // The second tween on `a` starts where the first one ended.
        {4, 2, {"a done", "at 1"}},
        {6, 2, {}},
        {8, 2, {"a2 done"}},
        {8, 2, {}},
        {8, 2, {"at 2", "sequence done"}},
    };
    // Marks how much of the log earlier steps have accounted for, so each step is compared with
    // its own new entries and an extra or early callback fails at the frame it occurred.
    size_t seen = 0;
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i + 1);
        Frame();
        EXPECT_EQ(a, steps[i].a);
        EXPECT_EQ(b, steps[i].b);
        const std::vector<std::string> fresh(log.begin() + static_cast<long>(seen), log.end());
        EXPECT_EQ(fresh, steps[i].newEntries);
        seen = log.size();
    }
    EXPECT_FALSE(seq.IsActive());

    // Completed in one go, the same things happen in the same order.
    log.clear();
    // The getters read these variables when the tweens start, so they must be back at 0 before the
    // same timeline is built and completed without a single frame.
    a = b = 0;
    BuildTimeline(a, b, [this](std::string s) { return Note(std::move(s)); }).Complete();
    EXPECT_EQ(log, (std::vector<std::string>{"b done", "at 0.75", "a done", "at 1", "a2 done", "at 2", "sequence done"}));
    EXPECT_EQ(a, 8);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(tweens.Count(), 0u);

    // At one instant a tween that ends there comes first, even when it was added later.
    float c = 0, cSeen = -1;
    // Both fall due at 0.5 s. Seeing 3 in the callback means the tween wrote its end value first;
    // the initial -1 would show that the callback did not run.
    Tweens::Sequence().InsertCallback(0.5f, [&] { cSeen = c; }).Insert(0, Value(c, 3, 0.5f));
    Frames(2);
    EXPECT_EQ(cSeen, 3);
}

TEST_F(SequenceTest, LoopsRewindOrPlayBackwards) {
    struct Check {
        int frame;
        float v;
        int atStart, atEnd;
    };
    struct Case {
        LoopType type;
        int loops;
        std::vector<Check> checks;
        int lastFrame;
    };
    // Each loop is 1 s, four frames. In frame 4 Restart runs the end callback, rewinds to 0 and
    // runs the start callback again, giving 2 and 1. Yoyo only turns there, giving 1 and 1, and
    // meets the start callback again in frame 8.
    const Case cases[] = {
        // Restart: back to the start at each loop's end, and the callbacks run again.
        {LoopType::Restart, 2, {{1, 1, 1, 0}, {4, 0, 2, 1}, {5, 1, 2, 1}, {8, 4, 2, 2}}, 8},
        // Yoyo: a callback at a turning point runs once as the playhead turns there.
        {LoopType::Yoyo, 3, {{1, 1, 1, 0}, {4, 4, 1, 1}, {5, 3, 1, 1}, {8, 0, 2, 1}, {9, 1, 2, 1}, {12, 4, 2, 2}}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        float v = 0;
        int atStart = 0, atEnd = 0, completed = 0;
        const SequenceHandle seq = Tweens::Sequence()
                                       .AppendCallback([&] { ++atStart; })
                                       .Append(Value(v, 4, 1.f))
                                       .AppendCallback([&] { ++atEnd; })
                                       .SetLoops(c.loops, c.type)
                                       .OnComplete([&] { ++completed; });
        int frame = 0;
        for (const Check& check : c.checks) {
            // `frame` carries over from check to check, so the checks must be listed in rising
            // frame order.
            while (frame < check.frame) {
                Frame();
                ++frame;
            }
            SCOPED_TRACE(frame);
            EXPECT_EQ(v, check.v);
            EXPECT_EQ(atStart, check.atStart);
            EXPECT_EQ(atEnd, check.atEnd);
            EXPECT_EQ(completed, frame == c.lastFrame ? 1 : 0);
        }
        EXPECT_FALSE(seq.IsActive());
    }
}

// ---- ending tweens ---------------------------------------------------------------------------

TEST_F(TweenTest, KillByIdOrTargetSkipsOnCompleteAndFreezesTheValue) {
    GameObject* other = scene.CreateGameObject("other");
    auto* tint = go->AddComponent<Tinted>();
    int completes = 0, kills = 0;
    auto counted = [&](auto handle) { return handle.OnComplete([&] { ++completes; }).OnKill([&] { ++kills; }); };
    float linked = 0, kept = 0;

    counted(Tweens::LocalMove(other, {10, 0}, 1.f).SetEase(Ease::Linear).SetId("move"));
    counted(Tweens::Scale(other, 2.f, 1.f).SetId(7));
    counted(Tweens::Fade(tint, 0.f, 1.f));                        // a component of go
    counted(Value(linked, 1, 1.f).SetTarget(tint));                // linked to that component
    Value(kept, 1, 1.f).SetId("kept");
    Frame();
    const TweenHandle spin = Tweens::RotateZ(go, 90, 1.f);
    counted(Tweens::Sequence().Append(spin));  // holds a tween of go; made in this step

    EXPECT_TRUE(tweens.IsTweening("move"));
    EXPECT_TRUE(tweens.IsTweening(7));
    EXPECT_TRUE(tweens.IsTweening(go));
    // The three are the fade, the linked value and the sequence; the spin inside it is not counted
    // by itself. Naming the transform reaches everything tied to its object, components included,
    // so asking again with the object finds nothing.
    EXPECT_EQ(tweens.Kill(go->transform()), 3);
    EXPECT_EQ(tweens.Kill(go), 0);
    EXPECT_EQ(tweens.Kill("move"), 1);
    EXPECT_EQ(tweens.Kill(7), 1);
    EXPECT_FALSE(tweens.IsTweening("move"));
    EXPECT_FALSE(tweens.IsTweening(7));
    EXPECT_FALSE(tweens.IsTweening(go));
    EXPECT_FALSE(tweens.IsTweening(other));
    EXPECT_EQ(kills, 5);
    EXPECT_EQ(completes, 0);

    const Vec3 frozen = Pos(other);
    const float alpha = tint->color.a;
    Frames(4);
    EXPECT_EQ(Pos(other), frozen);
    EXPECT_EQ(tint->color.a, alpha);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(kept, 1);  // the one not asked for ran on

    // Killing with `complete`, or completing, lands on the end and calls OnComplete first.
    float v = 0, w = 0;
    Value(v, 3, 1.f).SetId("c").OnComplete(Note("complete")).OnKill(Note("kill"));
    Value(w, 5, 1.f).SetId(9);
    EXPECT_EQ(tweens.Kill("c", true), 1);
    EXPECT_EQ(tweens.Complete(9), 1);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"complete", "kill"}));
}

TEST_F(TweenTest, ATweenWhoseTargetIsDestroyedEndsQuietly) {
    struct Case {
        const char* name;
        bool immediate;
        bool componentOnly;
    };
    const Case cases[] = {
        {"Destroy object", false, false},
        {"DestroyImmediate object", true, false},
        {"Destroy component", false, true},
        {"DestroyImmediate component", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* target = scene.CreateGameObject("target");
        auto* tint = target->AddComponent<Tinted>();
        int callbacks = 0;
        auto counted = [&](auto handle) { return handle.OnComplete([&] { ++callbacks; }).OnKill([&] { ++callbacks; }); };
        float linked = 0;
        // Ten seconds is far longer than the seven frames run here, so a tween found inactive was
        // ended by the destruction and not by time.
        const TweenHandle move = counted(Tweens::LocalMove(target, {10, 0}, 10.f));
        const TweenHandle waiting = counted(Tweens::Scale(target, 2.f, 10.f).SetDelay(5));
        const TweenHandle fade = counted(Tweens::Fade(tint, 0.f, 10.f));
        const TweenHandle value = counted(Value(linked, 1, 10.f).SetTarget(tint));
        // The sequence is given no target of its own; losing the target of the tween inside it
        // must end the whole sequence.
        const SequenceHandle seq =
            counted(Tweens::Sequence().Append(Tweens::Fade(tint, 0.5f, 10.f)).AppendCallback([&] { ++callbacks; }));
        Frame();

        if (c.componentOnly)
            c.immediate ? DestroyImmediate(tint) : Destroy(tint);
        else
            c.immediate ? DestroyImmediate(target) : Destroy(target);
        Frame();
        // Read only now because Destroy takes effect at the end of the frame, and the linked tween
        // may still write until then.
        const float last = linked;
        Frames(5);

        EXPECT_FALSE(fade.IsActive());
        EXPECT_FALSE(value.IsActive());
        EXPECT_FALSE(seq.IsActive());
        EXPECT_EQ(move.IsActive(), c.componentOnly);
        EXPECT_EQ(waiting.IsActive(), c.componentOnly);
        EXPECT_EQ(tweens.IsTweening(target), c.componentOnly);
        EXPECT_EQ(linked, last);
        EXPECT_EQ(callbacks, 0);
        // `move` and `waiting` survive the component-only cases and hold references to
        // `callbacks`, so they must end before this pass does.
        tweens.KillAll();
        if (c.componentOnly) DestroyImmediate(target);
    }

    // One tween's callback removes the object of a tween walked after it in the same frame.
    GameObject* victim = scene.CreateGameObject("victim");
    float v = 0;
    Value(v, 1, 0.25f).OnComplete([&] { DestroyImmediate(victim); });
    // Made after the tween that destroys its object, so it is still to be stepped when the object
    // goes. It must be skipped and already be out of the count when this frame returns.
    const TweenHandle doomed = Tweens::LocalMove(victim, {10, 0}, 1.f).OnComplete(Note("doomed"));
    Frame();
    EXPECT_FALSE(doomed.IsActive());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(tweens.Count(), 0u);
}

// ---- callbacks -------------------------------------------------------------------------------

TEST_F(TweenTest, CallbacksMayStartNewTweens) {
    Tweens::LocalMove(go, {10, 0}, 0.25f).SetEase(Ease::Linear).OnComplete([&] {
        // OnKill also runs when a tween ends by completing: nothing kills this one, yet the scale
        // tween is made from it in the third frame and ends in the fourth.
        Tweens::LocalMove(go, {10, 20}, 0.5f).SetEase(Ease::Linear).OnKill([&] {
            Tweens::Scale(go, 3.f, 0.25f).SetId("last");
        });
    });
    Frame();
    // A tween made during the frame's tween step starts on the next frame, from the end above.
    EXPECT_EQ(Pos(), (Vec3{10, 0, 0}));
    Frame();
    EXPECT_EQ(Pos(), (Vec3{10, 10, 0}));
    Frame();
    EXPECT_EQ(Pos(), (Vec3{10, 20, 0}));
    EXPECT_TRUE(tweens.IsTweening("last"));
    Frame();
    EXPECT_EQ(go->transform().localScale().x, 3);
    EXPECT_EQ(tweens.Count(), 0u);
}

TEST_F(TweenTest, CallbacksMayKillOrCompleteTheirOwnTween) {
    // A sequence callback that kills its sequence: what follows never runs.
    SequenceHandle killer;
    // Declared apart from its assignment because the callback refers to it; the callback runs only
    // in a frame, after the handle has been stored.
    killer = Tweens::Sequence()
                 .AppendCallback(Note("first"))
                 .AppendInterval(0.25f)
                 .AppendCallback([&] {
                     log.push_back("kill");
                     killer.Kill();
                 })
                 .AppendCallback(Note("after the kill"))
                 .OnComplete(Note("complete"))
                 .OnKill(Note("killed"));
    Frames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "kill", "killed"}));

    // One that completes it: the rest of the timeline runs at once, in order.
    log.clear();
    float v = 0;
    SequenceHandle completer;
    // Completing from inside a callback carries on after that callback rather than at the start,
    // so `complete now` is logged once and the tween still gets to write 5.
    completer = Tweens::Sequence()
                    .AppendCallback([&] {
                        log.push_back("complete now");
                        completer.Complete();
                    })
                    .Append(Value(v, 5, 1.f))
                    .AppendCallback(Note("at the end"))
                    .OnComplete(Note("complete"));
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"complete now", "at the end", "complete"}));
    EXPECT_EQ(v, 5);
    EXPECT_FALSE(completer.IsActive());

    // A tween that kills itself and everything else from its OnComplete.
    log.clear();
    TweenHandle self;
    float w = 0, x = 0;
    self = Value(w, 1, 0.25f).OnComplete([&] {
        // The tween is already ending here, so killing it again must neither fire anything more
        // nor upset the frame's walk over the tweens.
        self.Kill();
        tweens.KillAll();
        log.push_back("done");
    });
    const TweenHandle bystander = Value(x, 1, 1.f).OnComplete(Note("bystander"));
    Frames(5);
    EXPECT_EQ(log, (std::vector<std::string>{"done"}));
    EXPECT_FALSE(bystander.IsActive());
    EXPECT_EQ(tweens.Count(), 0u);
}

// ---- handles and bad input -------------------------------------------------------------------

TEST_F(TweenTest, HandlesOfEndedTweensStayInactiveWhenTheirSlotIsReused) {
    float a = 0, b = 0;
    const TweenHandle first = Value(a, 1, 0.25f);
    Frame();
    const TweenHandle second = Value(b, 1, 1.f);
    // Asserted because the test proves nothing unless the slot is shared. With equal indices, the
    // stale handle must be told apart by more than its index, or the SetId and Kill below would
    // hit `second`.
    ASSERT_EQ(first.Ref().index, second.Ref().index);
    EXPECT_FALSE(first.IsActive());
    first.SetId("stale").Kill();
    EXPECT_TRUE(second.IsActive());
    EXPECT_FALSE(tweens.IsTweening("stale"));
    const TweenHandle empty;
    empty.SetEase(Ease::InBack).Kill();
    EXPECT_FALSE(empty.IsActive());
}

TEST(TweenHandle, StaysInactiveAcrossRuntimesAndShutdownCallsNoCallback) {
    TweenHandle old;
    int callbacks = 0;
    float v = 0;
    {
        Runtime first;
        old = Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.f, 5.f)
                  .OnComplete([&] { ++callbacks; })
                  .OnKill([&] { ++callbacks; });
        first.Frame(0.25f);
    }
    EXPECT_EQ(callbacks, 0);
    Runtime second;
    float w = 0;
    const TweenHandle fresh = Tweens::To([&] { return w; }, [&](float x) { w = x; }, 1.f, 5.f);
    // A new runtime hands out the same slot again, so the old handle has to be recognised as stale
    // across runtimes, not just within one.
    ASSERT_EQ(old.Ref().index, fresh.Ref().index);
    EXPECT_FALSE(old.IsActive());
    old.Kill();
    EXPECT_TRUE(fresh.IsActive());
}

TEST_F(TweenTest, BadInputIsLoggedAndHarmless) {
    auto* plain = go->AddComponent<Plain>();
    float v = 0;
    struct Case {
        const char* fragment;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"needs a target object", [] { EXPECT_FALSE(Tweens::LocalMove(nullptr, {1, 1}, 1.f).IsActive()); }},
        {"does not implement IAlphaTarget", [&] { EXPECT_FALSE(Tweens::Fade(plain, 0.f, 1.f).IsActive()); }},
        {"does not implement IColorTarget", [&] { EXPECT_FALSE(Tweens::ColorTo(plain, {}, 1.f).IsActive()); }},
        {"needs both a getter and a setter",
         [] { EXPECT_FALSE(Tweens::To(std::function<float()>{}, [](float) {}, 1.f, 1.f).IsActive()); }},
        {"duration must be 0 or more", [&] { Value(v, 7, -1.f); }},
        {"cannot hold another sequence", [] { Tweens::Sequence().Append(TweenHandle(Tweens::Sequence().Ref())); }},
        {"SetDelay ignored: the tween is inside a sequence",
         [&] {
             const TweenHandle child = Tweens::Scale(go, 2.f, 1.f);
             Tweens::Sequence().Append(child);
             child.SetDelay(1);
         }},
        {"kill the sequence",
         [&] {
             const TweenHandle child = Tweens::RotateZ(go, 5, 1.f);
             Tweens::Sequence().Append(child);
             // The kill is refused with a message and the child stays active; it can be ended only
             // through its sequence.
             child.Kill();
             EXPECT_TRUE(child.IsActive());
         }},
        {"SetTarget ignored", [&] { Tweens::LocalMove(go, {1, 1}, 1.f).SetTarget(plain); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fragment);
        // One per case, so a message from an earlier case cannot satisfy this one, and its sink is
        // gone before the next is installed.
        LogCapture capture;
        c.act();
        EXPECT_TRUE(capture.Has(c.fragment));
    }
    Frame();
    EXPECT_EQ(v, 7);  // a negative duration lands on the end in the first frame

    // Too late: a playing tween cannot join a sequence, a playing sequence takes nothing more.
    LogCapture capture;
    const TweenHandle playing = Tweens::Scale(go, 2.f, 1.f);
    const SequenceHandle seq = Tweens::Sequence().AppendInterval(1);
    Frame();
    Tweens::Sequence().Append(playing);
    seq.AppendCallback(Note("never"));
    EXPECT_TRUE(capture.Has("already playing"));
    EXPECT_TRUE(capture.Has("cannot be changed once it has begun"));
    EXPECT_FALSE(playing.IsNested());
    // With the earlier frame this makes 1.25 s, past the end of the sequence, so a callback that
    // had been accepted would have been logged.
    Frames(4);
    EXPECT_TRUE(log.empty());
}
