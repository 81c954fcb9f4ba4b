/*
 * Plays particle bursts in a scene with one UI canvas and checks what they emit, how they move,
 * how they read their settings and what they paint. The fixture builds the canvas and collects log
 * output. A typical test fills a settings struct, hangs a particle system under the canvas, then
 * steps frames at 70 a second or calls Play to look at particles fresh from emission. Settings
 * read from JSON must report their errors in the collected log. Painting is judged by rendering
 * off screen and counting bright pixels. The last two tests load burst templates from the assets
 * folder, so they depend on its content.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/io/Resources.h"
#include "engine/io/Template.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiTestKit.h"

using namespace eng;

namespace {

/// A canvas with a burst at its centre, and the log lines written during the test.
struct ParticleTest : uitest::UiTest {
    // Each entry is "tag: message", so a test can search for either part. Tests that load several
    // things clear it between rounds.
    std::vector<std::string> lines;
    GameObject* canvas = nullptr;

    void SetUp() override {
        UiTest::SetUp();
        RegisterUiComponents();
        Log::SetEnabled(true);
        // The sink captures this and is set before the canvas is made, so messages logged while
        // building the canvas are kept too.
        Log::SetSink([this](LogLevel, std::string_view tag, std::string_view msg) {
            lines.push_back(std::string(tag) + ": " + std::string(msg));
        });
        canvas = MakeCanvas("Canvas", 0);
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture, so it has to go before the fixture is
        // destroyed, or a later log call would write into a dead vector.
        Log::SetSink({});
        UiTest::TearDown();
    }
    // The settings are assigned after AddComponent, which works because emission waits for Start
    // on the next Frame or for an explicit Play. Without a parent the burst hangs directly under
    // the canvas; passing another burst's object makes a child system.
    ParticleSystem* MakeBurst(const ParticleBurstDef& def, GameObject* parent = nullptr) {
        GameObject* go = scene.CreateGameObject("burst", parent ? parent : canvas);
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->def = def;
        return ps;
    }
    // Converts seconds to whole frames by rounding: 0.2 s gives 14 frames and 1.5 s gives 105. A
    // test that calls Frame first has to count that frame as well.
    void RunSeconds(float seconds) {
        for (long i = 0; i < std::lround(seconds * 70); ++i) Frame();
    }
    // Counts pixels whose red, green and blue add up to more than 30, so a nearly black background
    // does not count: 10 + 10 + 10 is still dark, 11 + 10 + 10 is lit. Without a renderer it
    // returns -1, which fails the checks for exactly 0 as well as those for a minimum.
    int LitPixels(int w, int h) {
        auto renderer = RenderOffscreen(scene, w, h);
        if (!renderer) return -1;
        const std::vector<uint8_t> px = renderer->ReadPixels();
        int lit = 0;
        for (size_t i = 0; i < px.size(); i += 4) lit += px[i] + px[i + 1] + px[i + 2] > 30;
        return lit;
    }
};

// Particles start at rest, so gravity alone moves them and their state can be computed: after t
// seconds the vertical velocity is -1000 * t. Lifetimes between 0.3 and 0.5 s fix when all 30 must
// still be there and when none may be. The fixed seed makes each run draw the same lifetimes.
ParticleBurstDef Falling() {
    ParticleBurstDef def;
    def.burstCount = 30;
    def.speed = {0, 0};
    def.gravity = {0, -1000};
    def.lifetime = {0.3f, 0.5f};
    def.seed = 7;
    return def;
}

}  // namespace

TEST_F(ParticleTest, BurstEmitsAtStartFallsAndStops) {
    ParticleSystem* ps = MakeBurst(Falling());
    EXPECT_FALSE(ps->isStopped()) << "a burst waiting for its Start is not finished";
    Frame();
    ASSERT_EQ(ps->particles().size(), 30u);
    RunSeconds(0.2f);
    // The first Frame emits and already moves the particles by one step, so the 14 frames of
    // RunSeconds make 15 steps: t is about 0.214 s and the expected velocity about -214. That is
    // below the shortest lifetime of 0.3 s, so no particle has died yet.
    const float t = 1.f / 70 * 15;
    for (const auto& p : ps->particles()) {
        EXPECT_NEAR(p.velocity.y, -1000 * t, 1e-2f);
        // Explicit Euler runs slightly ahead of the exact fall 1/2 g t^2.
        EXPECT_NEAR(p.position.y, -0.5f * 1000 * t * t, 12);
        EXPECT_FLOAT_EQ(p.position.x, 0);
    }
    // Brings the total to about 0.56 s or slightly more, past the longest lifetime of 0.5 s.
    RunSeconds(0.35f);
    EXPECT_TRUE(ps->particles().empty());
    EXPECT_TRUE(ps->isStopped());
}

TEST_F(ParticleTest, PausedGameFreezesTheBurst) {
    ParticleSystem* ps = MakeBurst(Falling());
    Frame();
    const float y = ps->particles()[0].position.y;
    // The 70 frames that follow would outlast every lifetime at normal speed, so finding all 30
    // particles shows that ageing stops along with movement. The scale is global and is put back
    // before the checks, because a failing ASSERT leaves the test at once.
    Time::SetTimeScale(0);
    RunSeconds(1);
    Time::SetTimeScale(1);
    ASSERT_EQ(ps->particles().size(), 30u);
    EXPECT_FLOAT_EQ(ps->particles()[0].position.y, y);
}

TEST_F(ParticleTest, DrawsStayInsideTheirRanges) {
    ParticleBurstDef def;
    def.burstCount = 200;
    def.speed = {100, 200};
    def.angle = {30, 60};
    def.lifetime = {0.4f, 0.6f};
    def.startSize = {10, 20};
    def.endSize = {30, 40};
    def.radius = 5;
    def.gravity = {0, 0};
    ParticleSystem* ps = MakeBurst(def);
    // Play emits immediately. No frame runs before the checks, so velocity, position and size are
    // exactly as drawn.
    ps->Play();
    ASSERT_EQ(ps->particles().size(), 200u);
    for (const auto& p : ps->particles()) {
        const float speed = p.velocity.Length();
        // Angles are in degrees, counted from the positive x axis towards positive y. The small
        // margins absorb the rounding of the trip through sine, cosine and atan2.
        const float angle = std::atan2(p.velocity.y, p.velocity.x) * 180 / 3.14159265f;
        EXPECT_TRUE(speed >= 100 - 1e-3f && speed <= 200 + 1e-3f) << speed;
        EXPECT_TRUE(angle >= 30 - 1e-3f && angle <= 60 + 1e-3f) << angle;
        EXPECT_TRUE(p.lifetime >= 0.4f && p.lifetime <= 0.6f) << p.lifetime;
        EXPECT_LE(p.position.Length(), 5 + 1e-3f);
        // One draw places a particle in both size ranges, so a big one stays big.
        EXPECT_NEAR((p.startSize - 10) / 10, (p.endSize - 30) / 10, 1e-4f);
    }
}

TEST_F(ParticleTest, BurstsUseTheirOwnRandomSource) {
    Random::Seed(42);
    // The value expected from the game's generator right after seeding. Seeding again with 42 and
    // playing two bursts must leave that same value next in line; a single draw by a burst would
    // move the sequence on.
    const float first = Random::Value();

    Random::Seed(42);
    ParticleBurstDef def;
    def.burstCount = 50;
    ParticleSystem* a = MakeBurst(def);
    ParticleSystem* b = MakeBurst(def);
    a->Play();
    b->Play();
    EXPECT_EQ(Random::Value(), first) << "a burst drew from the game's random sequence";
    EXPECT_NE(a->particles()[0].velocity, b->particles()[0].velocity) << "unseeded bursts should differ";

    def.seed = 99;
    // The second Play has to replace the earlier particles, not add to them: index 7 would
    // otherwise still be one of the 50 unseeded ones, and the two systems would differ.
    a->def = b->def = def;
    a->Play();
    b->Play();
    EXPECT_EQ(a->particles()[7].velocity, b->particles()[7].velocity);
}

TEST_F(ParticleTest, StopPlayAndChildSystems) {
    ParticleBurstDef quick = Falling(), slow = Falling();
    // The lifetimes are fixed so that after 1 + 14 frames, about 0.21 s, the root's particles are
    // gone while the child's still have more than half their life left.
    quick.lifetime = {0.1f, 0.1f};
    slow.lifetime = {0.5f, 0.5f};
    ParticleSystem* root = MakeBurst(quick);
    ParticleSystem* child = MakeBurst(slow, &root->gameObject());
    root->Play();  // before Start: Start must not emit a second burst
    Frame();
    EXPECT_EQ(root->particles().size(), 30u);
    RunSeconds(0.2f);
    EXPECT_TRUE(root->particles().empty());
    EXPECT_FALSE(root->isStopped()) << "the child's particles are still flying";
    // Stop removes the child's particles at once. The root counts as stopped only when neither it
    // nor its child has anything left, so this call changes the root's answer too.
    child->Stop();
    EXPECT_TRUE(child->isStopped());
    EXPECT_TRUE(root->isStopped());
    // The root plays and stops the whole burst.
    root->Play();
    EXPECT_EQ(child->particles().size(), 30u);
    root->Stop();
    EXPECT_TRUE(child->particles().empty());
    EXPECT_TRUE(root->isStopped());
}

TEST_F(ParticleTest, LoadsSettingsWithDefaults) {
    TemplateContext ctx;
    // Load needs neither a GameObject nor a scene, so the loading tests use systems on the stack.
    ParticleSystem defaults;
    defaults.Load(nlohmann::json::object({{"type", "ParticleSystem"}}), ctx);
    const ParticleBurstDef stock;
    EXPECT_EQ(defaults.def.burstCount, stock.burstCount);
    EXPECT_EQ(defaults.def.gravity, stock.gravity);
    EXPECT_FALSE(defaults.raycastTarget);

    ParticleSystem ps;
    ps.Load(nlohmann::json::parse(R"({"type": "ParticleSystem", "burstCount": 12, "lifetime": 0.7,
        "speed": [10, 20], "gravity": [5, -50], "drag": 2, "stretch": 0.5, "playOnAwake": false, "seed": 3,
        "gradient": ["#FF0000FF", "#00FF00FF", "#0000FF00"]})"),
            ctx);
    EXPECT_EQ(ps.def.burstCount, 12);
    // A single number sets both ends of a range, while a pair such as [10, 20] gives the lower and
    // the upper end.
    EXPECT_FLOAT_EQ(ps.def.lifetime.min, 0.7f);
    EXPECT_FLOAT_EQ(ps.def.lifetime.max, 0.7f);
    EXPECT_FLOAT_EQ(ps.def.speed.max, 20);
    EXPECT_EQ(ps.def.gravity, (Vec2{5, -50}));
    EXPECT_FALSE(ps.def.playOnAwake);
    EXPECT_EQ(ps.def.seed, 3u);
    // The middle key sits halfway through the life.
    const Color mid = ps.ColorAt(0.5f, 0);
    EXPECT_FLOAT_EQ(mid.g, 1);
    EXPECT_FLOAT_EQ(mid.r, 0);
    // Three keys sit at 0, 0.5 and 1. At 0.75 the colour is halfway between the green key with
    // alpha 1 and the blue key with alpha 0, hence 0.5.
    EXPECT_FLOAT_EQ(ps.ColorAt(0.75f, 0).a, 0.5f);
    EXPECT_TRUE(lines.empty());

    // Without a gradient, startColor and endColor serve as its two ends. Colours may be hex text,
    // where the last pair 80 is alpha 128 of 255, or arrays of fractions.
    ParticleSystem twoKeys;
    twoKeys.Load(nlohmann::json::parse(R"({"startColor": "#FF000080", "endColor": [0, 0, 1, 0]})"), ctx);
    EXPECT_FLOAT_EQ(twoKeys.ColorAt(0, 0).a, 128 / 255.f);
    EXPECT_FLOAT_EQ(twoKeys.ColorAt(1, 0).b, 1);
}

TEST_F(ParticleTest, BadSettingsAreLoggedAndKeepTheDefault) {
    const struct {
        const char* json;
        const char* key;
    } cases[] = {
        {R"({"burstCount": "lots"})", "burstCount"},
        {R"({"burstCount": -3})", "burstCount"},
        {R"({"burstCount": 1000000})", "burstCount"},
        {R"({"lifetime": 0})", "lifetime"},
        {R"({"speed": [300, 100]})", "speed"},
        {R"({"startSize": [1, 2, 3]})", "startSize"},
        {R"({"gravity": "down"})", "gravity"},
        {R"({"drag": -1})", "drag"},
        {R"({"gradient": ["#FF0000FF"]})", "gradient"},
        {R"({"gradient": ["#FF0000FF", "blue"]})", "gradient"},
        {R"({"playOnAwake": "yes"})", "playOnAwake"},
        {R"({"seed": -1})", "seed"},
    };
    // Each case spoils one key. Load must then log a line holding both the key and the template's
    // path, and leave the setting at the value of this untouched struct.
    const ParticleBurstDef stock;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        lines.clear();
        TemplateContext ctx;
        ctx.m_Path = "Art/eff/Test";
        ctx.m_NodePath = "Test";
        ParticleSystem ps;
        ps.Load(nlohmann::json::parse(c.json), ctx);
        bool named = false;
        for (const auto& l : lines) named |= l.find(c.key) != std::string::npos && l.find("Art/eff/Test") != std::string::npos;
        EXPECT_TRUE(named) << (lines.empty() ? "nothing logged" : lines.front());
        EXPECT_EQ(ps.def.burstCount, stock.burstCount);
        EXPECT_FLOAT_EQ(ps.def.lifetime.min, stock.lifetime.min);
        EXPECT_FLOAT_EQ(ps.def.speed.min, stock.speed.min);
        EXPECT_EQ(ps.def.gravity, stock.gravity);
        EXPECT_EQ(ps.def.gradient.size(), stock.gradient.size());
        // Plays the settings that survived the bad input on a real scene object, so a default
        // damaged during loading would show up as a wrong particle count.
        ParticleSystem* live = MakeBurst(ps.def);  // still usable
        live->Play();
        EXPECT_EQ(live->particles().size(), static_cast<size_t>(stock.burstCount));
    }
}

TEST_F(ParticleTest, PaintsTintedParticlesOnTheCanvas) {
    ParticleBurstDef def;
    def.burstCount = 40;
    def.speed = {0, 120};
    def.startSize = {30, 30};
    def.endSize = {30, 30};
    def.gravity = {0, 0};
    // Far longer than the 0.3 s simulated, so no particle dies before the pictures are taken.
    // Equal sizes at start and end keep them 30 wide throughout.
    def.lifetime = {5, 5};
    def.gradient = {{1, 0.2f, 0.1f, 1}, {1, 0.2f, 0.1f, 1}};
    ParticleSystem* ps = MakeBurst(def);
    // No frame has run yet, so Start has not emitted anything and the picture must be dark.
    EXPECT_EQ(LitPixels(300, 300), 0);
    RunSeconds(0.3f);
    auto renderer = RenderOffscreen(scene, 750, 1334);
    ASSERT_NE(renderer, nullptr);
    const std::vector<uint8_t> px = renderer->ReadPixels();
    // Index of the first byte of the middle pixel, with four bytes to a pixel: row 667 of 1334,
    // column 375 of 750. Offset 0 is red and offset 2 is blue.
    const size_t centre = (667u * 750u + 375u) * 4;
    EXPECT_GT(px[centre], 200);
    EXPECT_LT(px[centre + 2], 80) << "the particles should be drawn in their red";
    EXPECT_GT(LitPixels(750, 1334), 500);
    // The particles are still alive here, so a dark picture can only come from the component's
    // alpha.
    ps->SetAlpha(0);
    EXPECT_EQ(LitPixels(750, 1334), 0);
}

TEST_F(ParticleTest, EveryFruitBurstTemplateLoadsPlaysAndEnds) {
    const auto savedRoot = Resources::Root();
    Resources::SetRoot(POMELADE_ASSETS_DIR);
    size_t lastCount = 0;
    for (int level = 1; level <= 11; ++level) {
        // The 0 is a fixed part of the name and not padding, so the names run from Particle_01 to
        // Particle_09 and on to Particle_010 and Particle_011.
        const std::string path = "Art/eff/Particle_0" + std::to_string(level);
        SCOPED_TRACE(path);
        lines.clear();
        const auto tmpl = Template::LoadResource(path);
        ASSERT_NE(tmpl, nullptr);
        GameObject* burst = Instantiate(*tmpl, canvas);
        ASSERT_NE(burst, nullptr);
        auto* root = burst->GetComponent<ParticleSystem>();
        ASSERT_NE(root, nullptr) << "the game looks for the particle system on the root";
        EXPECT_EQ(burst->transform().rect().width, 0);
        Frame();
        size_t count = 0;
        for (auto* ps : burst->GetComponentsInChildren<ParticleSystem>()) {
            count += ps->particles().size();
            // Only the child systems must have a sprite; the root may go without one.
            if (ps != root) {
                EXPECT_NE(ps->sprite, nullptr) << ps->gameObject().GetName();
            }
        }
        EXPECT_GT(count, lastCount) << "a bigger fruit should make a bigger burst";
        lastCount = count;
        EXPECT_GT(LitPixels(750, 1334), 1000);
        RunSeconds(1.5f);
        EXPECT_TRUE(root->isStopped());
        // The streamed lines.front() is evaluated only when the check fails, which is when there
        // is a first line to show.
        EXPECT_TRUE(lines.empty()) << lines.front();
        // Removed before the next level, so that the pixel count of each round sees one burst
        // only.
        scene.DestroyImmediate(burst);
    }
    // The resource root is shared by the whole process, and later tests would otherwise keep
    // looking in this assets folder.
    Resources::SetRoot(savedRoot);
}

TEST_F(ParticleTest, FilmStripOfTheFruitBursts) {
    const char* dir = std::getenv("POMELADE_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "set POMELADE_SCREENSHOT_DIR to write the pictures";
    const auto savedRoot = Resources::Root();
    Resources::SetRoot(POMELADE_ASSETS_DIR);
    Image* bg = MakeImage("bg", canvas, {750, 1334});
    bg->sprite = LoadSpriteResource("Atlas/UI:bg_welcome");
    // Levels 1..11 on a grid of 3 x 4 cells, as they would sit in the container.
    for (int level = 1; level <= 11; ++level) {
        const auto tmpl = Template::LoadResource("Art/eff/Particle_0" + std::to_string(level));
        ASSERT_NE(tmpl, nullptr);
        GameObject* burst = Instantiate(*tmpl, canvas);
        const int i = level - 1;
        // Columns lie at x -250, 0 and 250, rows at y 480, 160, -160 and -480. Level 11 has i =
        // 10, so it lands in column 1 of row 3, at (0, -480).
        burst->transform().SetLocalPosition({-250.f + 250.f * (i % 3), 480.f - 320.f * (i / 3), 0});
    }
    int frame = 0;
    // Frame numbers count from the start, not from the last picture. The inner loop runs just the
    // difference, for example 4 more frames between shots 2 and 6.
    for (int shot : {2, 6, 12, 24, 40}) {
        while (frame < shot) Frame(), ++frame;
        auto renderer = RenderOffscreen(scene, 750, 1334);
        ASSERT_NE(renderer, nullptr);
        EXPECT_TRUE(renderer->SavePng(std::filesystem::path(dir) / ("bursts_frame" + std::to_string(shot) + ".png")));
    }
    Resources::SetRoot(savedRoot);
}
