/*
 * Runs the decoration's bob in a real runtime and compares its world position, frame by frame,
 * with y = start y + scale * sin(speed * t + offset), where t is real time since start-up. The
 * fixture makes a decoration whose fields a test sets before the first frame, because that frame
 * already applies the random variation. The loading test needs no scene object: it reads settings
 * from JSON into a bare component and catches the log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/Runtime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/io/Template.h"
#include "game/play/BubbleAnimation.h"

namespace {

struct Bubble : ::testing::Test {
    // `scene` is a reference into `runtime`, so `runtime` must be declared first.
    eng::Runtime runtime;
    eng::Scene& scene = runtime.GetScene();
    void Frame() { runtime.Frame(1.f / 70.f); }

    /// A decoration at world (40, 100, 3) under a moved parent.
    BubbleAnimation* Make() {
        eng::GameObject* parent = scene.CreateGameObject("holder");
        parent->transform().SetLocalPosition({-60, 200, 1});
        eng::GameObject* go = scene.CreateGameObject("bubble", parent);
        // The parent stands at (-60, 200, 1), so the local position becomes (100, -100, 2). A bob
        // that mixed local and world heights would miss y = 100.
        go->transform().SetPosition({40, 100, 3});
        return go->AddComponent<BubbleAnimation>();
    }
};

}  // namespace

TEST_F(Bubble, FollowsTheSineOfRealTimeAndKeepsXAndZ) {
    const struct {
        float speed, scale, offset;
    } cases[] = {{1, 0.05f, 0}, {3, 20, 0.5f}, {-2, 8, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " scale " << c.scale << " offset " << c.offset);
        BubbleAnimation* b = Make();
        b->speed = c.speed, b->scale = c.scale, b->offset = c.offset, b->random = 0;
        // Game time is frozen: the bob runs on real time all the same.
        eng::Time::SetTimeScale(0);
        for (int i = 0; i < 40; ++i) {
            Frame();
            const eng::Vec3 p = b->transform().position();
            const float t = eng::Time::realtimeSinceStartup();
            EXPECT_NEAR(p.y, 100 + c.scale * std::sin(c.speed * t + c.offset), 1e-3f);
            EXPECT_NEAR(p.x, 40, 1e-3f);
            EXPECT_NEAR(p.z, 3, 1e-4f);
        }
        eng::Time::SetTimeScale(1);
        EXPECT_EQ(b->oriPosition, (eng::Vec3{40, 100, 3}));
        scene.DestroyImmediate(b->gameObject().GetParent());
    }
}

TEST_F(Bubble, EachDecorationVariesItsSpeedAndHeightWithinRandom) {
    eng::Random::Seed(11);
    std::vector<float> speeds;
    for (int i = 0; i < 20; ++i) {
        BubbleAnimation* b = Make();
        b->random = 0.4f;
        Frame();
        // With random 0.4 the speed may lie from 0.6 to 1.4 and the scale from 0.01 to 0.09: the
        // height varies by a tenth of `random`.
        EXPECT_LE(std::fabs(b->speed - 1), 0.4f + 1e-5f);
        EXPECT_LE(std::fabs(b->scale - 0.05f), 0.04f + 1e-5f);
        speeds.push_back(b->speed);
    }
    EXPECT_NE(speeds.front(), speeds.back());
}

TEST_F(Bubble, LoadsItsSettingsAndLogsABadOne) {
    std::vector<std::string> lines;
    eng::Log::SetEnabled(true);
    eng::Log::SetSink([&](eng::LogLevel, std::string_view, std::string_view m) { lines.emplace_back(m); });
    eng::TemplateContext ctx;
    ctx.m_Path = "UIPrefabs/Test";
    BubbleAnimation b;
    b.Load(nlohmann::json::parse(R"({"type": "BubbleAnimation", "speed": 2.5, "scale": 12, "offset": 1,
                                     "random": "much"})"),
           ctx);
    eng::Log::SetSink({});
    EXPECT_FLOAT_EQ(b.speed, 2.5f);
    EXPECT_FLOAT_EQ(b.scale, 12);
    EXPECT_FLOAT_EQ(b.offset, 1);
    // Text in place of a number leaves the field at its default of 0.1, and the other fields still
    // load.
    EXPECT_FLOAT_EQ(b.random, 0.1f);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"random\""), std::string::npos) << lines[0];
}
