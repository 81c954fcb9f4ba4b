// A settled pile of fruit-sized circles in a 700-wide container: the full engine frame (runtime,
// physics system, bodies writing their transforms) against a bare Box2D world holding the same
// bodies, stepped the same way (0.02 s, the world's iterations). The goal is engine / raw <= 1.10,
// asleep and awake.
// "Native" is the engine's own b2World, after the same settling, stepped bare: the same bodies in
// the same state; "raw" a world built by hand alike.
//
// Also BM_PileCalm: how quickly and how quietly a pile of 100 settles for a few solver settings,
// the measurement behind the iterations the physics world uses.
#include <benchmark/benchmark.h>

#include "bench/RatioReporter.h"
#include <box2d/box2d.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Runtime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

namespace {

constexpr float kDt = 0.02f;
constexpr int kSettleSteps = 750;      // 15 s
constexpr int kMaxSettleSteps = 3000;  // a pile that may sleep settles until it does, or 60 s
constexpr float kWidth = 700, kWallHeight = 3000;
const eng::PhysicsWorldDef kIterations;  // the piles step with the world's own iterations

/// The i-th fruit of a pile: levels 1 to 5 (1 to 3 for the big pile), radius size / 2.04,
/// mass 2 kg per level, dropped from a staggered grid. Variants shift the grid and the levels.
struct Fruit {
    float x, y, radius, mass;
};

std::vector<Fruit> Pile(int count, int variant = 0) {
    static const float kSizes[] = {60, 72, 86, 102, 122};
    const int levels = count > 100 ? 3 : 5;
    std::vector<Fruit> out;
    const int perRow = 6;
    for (int i = 0; i < count; ++i) {
        const int level = 1 + (i * 7 + i / 3 + variant) % levels;
        const float r = kSizes[level - 1] / 2.04f;
        const int row = i / perRow, col = i % perRow;
        const float shift = static_cast<float>((variant * 13 + row * 7) % 23);
        out.push_back({-280.f + 112.f * static_cast<float>(col) + (row % 2 ? 20.f : 0.f) + shift,
                       80.f + 130.f * static_cast<float>(row), r, 2.f * static_cast<float>(level)});
    }
    return out;
}

struct Wall {
    float x, y, w, h;
};
const Wall kWalls[] = {{0, -20, kWidth + 80, 40}, {-kWidth / 2 - 20, kWallHeight / 2, 40, kWallHeight},
                       {kWidth / 2 + 20, kWallHeight / 2, 40, kWallHeight}};

// --- the engine -------------------------------------------------------------------------------

struct EnginePile {
    eng::Runtime runtime;
    std::unique_ptr<eng::PhysicsWorld> world;
    std::vector<eng::Rigidbody2D*> bodies;

    EnginePile(int count, bool sleep, int velocityIterations, int positionIterations) {
        eng::PhysicsWorldDef def;
        def.allowSleeping = sleep;
        def.velocityIterations = velocityIterations;
        def.positionIterations = positionIterations;
        world = eng::PhysicsWorld::Create(runtime, def);
        eng::Scene& scene = runtime.GetScene();
        // The play field sits a few interface levels down, as in the game's main window.
        eng::GameObject* parent = nullptr;
        for (const char* name : {"UI Root", "Canvas", "Panel_MainGame", "tra_wm"}) {
            parent = scene.CreateGameObject(name, parent);
            parent->transform().SetSizeDelta({750, 1334});
        }
        parent->transform().SetLocalPosition({0, -500, 0});
        for (const Wall& w : kWalls) {
            eng::GameObject* go = scene.CreateGameObject("wall", parent);
            go->transform().SetLocalPosition({w.x, w.y, 0});
            go->AddComponent<eng::BoxCollider2D>()->SetSize({w.w, w.h});
        }
        for (const Fruit& f : Pile(count)) {
            eng::GameObject* go = scene.CreateGameObject("fruit", parent);
            go->transform().SetSizeDelta({f.radius * 2.04f, f.radius * 2.04f});
            go->transform().SetLocalPosition({f.x, f.y, 0});
            scene.CreateGameObject("tra_effect", go)->SetActive(false);  // fruits have children
            auto* rb = go->AddComponent<eng::Rigidbody2D>();
            rb->SetMass(f.mass);
            rb->SetGravityScale(0.98f);
            go->AddComponent<eng::CircleCollider2D>()->SetRadius(f.radius);
            bodies.push_back(rb);
        }
        for (int i = 0; i < kSettleSteps || (sleep && i < kMaxSettleSteps && Awake() > 0); ++i) runtime.Frame(kDt);
    }
    [[nodiscard]] int Awake() const {
        int n = 0;
        for (const auto* rb : bodies) n += rb->IsAwake();
        return n;
    }
};

// --- bare Box2D --------------------------------------------------------------------------------

struct RawPile {
    b2World world{b2Vec2(0, -9.81f)};
    std::vector<b2Body*> bodies;
    int velocityIterations, positionIterations;

    RawPile(int count, bool sleep, int vi, int pi, int settleSteps = kSettleSteps, int variant = 0)
        : velocityIterations(vi), positionIterations(pi) {
        world.SetAllowSleeping(sleep);
        const float k = 0.01f, offsetY = -5.f;  // same place as the engine's pile: tra_wm at y -500
        for (const Wall& w : kWalls) {
            b2BodyDef def;
            def.position.Set(w.x * k, w.y * k + offsetY);
            b2Body* body = world.CreateBody(&def);
            b2PolygonShape box;
            box.SetAsBox(w.w * k / 2, w.h * k / 2);
            b2FixtureDef fd;
            fd.shape = &box;
            fd.friction = 0.4f;  // the engine's default material
            body->CreateFixture(&fd);
        }
        for (const Fruit& f : Pile(count, variant)) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(f.x * k, f.y * k + offsetY);
            def.gravityScale = 0.98f;
            def.angularDamping = 0.05f;
            b2Body* body = world.CreateBody(&def);
            b2CircleShape circle;
            circle.m_radius = f.radius * k;
            b2FixtureDef fd;
            fd.shape = &circle;
            fd.density = f.mass / (b2_pi * circle.m_radius * circle.m_radius);
            fd.friction = 0.4f;
            body->CreateFixture(&fd);
            bodies.push_back(body);
        }
        for (int i = 0; i < settleSteps || (sleep && settleSteps > 0 && i < kMaxSettleSteps && Awake() > 0); ++i)
            Step();
    }
    void Step() { world.Step(kDt, velocityIterations, positionIterations); }
    [[nodiscard]] int Awake() const {
        int n = 0;
        for (const auto* b : bodies) n += b->IsAwake();
        return n;
    }
};

void BM_EnginePile(benchmark::State& state) {
    eng::Log::SetEnabled(false);
    EnginePile pile(static_cast<int>(state.range(0)), state.range(1) != 0, kIterations.velocityIterations,
                    kIterations.positionIterations);
    for (auto _ : state) pile.runtime.Frame(kDt);  // exactly one fixed step per frame
    state.counters["awake"] = pile.Awake();
    state.counters["contacts"] = static_cast<double>(pile.world->TouchingContactCount());
}

/// The engine's own b2World after the same settling, without the engine around it (no listener,
/// no filter, no runtime): the same bodies in the same state, stepped bare.
void BM_NativePile(benchmark::State& state) {
    eng::Log::SetEnabled(false);
    EnginePile pile(static_cast<int>(state.range(0)), state.range(1) != 0, kIterations.velocityIterations,
                    kIterations.positionIterations);
    b2World& world = pile.world->NativeWorld();
    world.SetContactListener(nullptr);
    b2ContactFilter everything;  // the layer matrix lets every pair collide here
    world.SetContactFilter(&everything);
    for (auto _ : state) world.Step(kDt, kIterations.velocityIterations, kIterations.positionIterations);
    state.counters["awake"] = pile.Awake();
    state.counters["contacts"] = static_cast<double>(pile.world->TouchingContactCount());
    world.SetContactFilter(nullptr);
}

/// A Box2D world built by hand with the same walls and fruits, settled the same way.
void BM_RawPile(benchmark::State& state) {
    RawPile pile(static_cast<int>(state.range(0)), state.range(1) != 0, kIterations.velocityIterations,
                 kIterations.positionIterations);
    for (auto _ : state) pile.Step();
    state.counters["awake"] = pile.Awake();
    int touching = 0;
    for (const b2Contact* c = pile.world.GetContactList(); c; c = c->GetNext()) touching += c->IsTouching();
    state.counters["contacts"] = touching;
}

// Arguments: fruits, sleeping allowed.
BENCHMARK(BM_EnginePile)->Args({100, 1})->Args({200, 1})->Args({400, 1})->Args({100, 0})->Args({200, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NativePile)->Args({100, 1})->Args({200, 1})->Args({400, 1})->Args({100, 0})->Args({200, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawPile)->Args({100, 1})->Args({200, 1})->Args({400, 1})->Args({100, 0})->Args({200, 0})->Unit(benchmark::kMicrosecond);

/// Piles of 100 dropped at once (five layouts), for the velocity/position iterations given as
/// the arguments: "settle_s" is the mean time from the drop until every fruit sleeps (60 when it
/// never does), "settle90_s" until 90 of them do, "jitter_mm_s" the mean speed of the fruits of a
/// pile that may not sleep, over the second after 15 s of settling, "settle_cpu_ms" the processor
/// time of all the steps from the drop until the pile sleeps. The time is one step of a pile that
/// may not sleep, after 15 s.
void BM_PileCalm(benchmark::State& state) {
    const int vi = static_cast<int>(state.range(0)), pi = static_cast<int>(state.range(1));
    constexpr int kLayouts = 5;
    double speed = 0, settle = 0, settle90 = 0, settleCpu = 0;
    for (int v = 0; v < kLayouts; ++v) {
        RawPile awake(100, false, vi, pi, kSettleSteps, v);
        for (int i = 0; i < 50; ++i) {
            awake.Step();
            for (const b2Body* b : awake.bodies) speed += b->GetLinearVelocity().Length();
        }
        RawPile fresh(100, true, vi, pi, 0, v);
        int all = kMaxSettleSteps, most = kMaxSettleSteps;
        for (int i = 1; i <= kMaxSettleSteps; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            fresh.Step();
            settleCpu += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            const int awakeCount = fresh.Awake();
            if (awakeCount <= 10 && most == kMaxSettleSteps) most = i;
            if (awakeCount == 0) {
                all = i;
                break;
            }
        }
        settle += all * kDt;
        settle90 += most * kDt;
    }
    RawPile timed(100, false, vi, pi);
    for (auto _ : state) timed.Step();
    state.counters["jitter_mm_s"] = speed / (kLayouts * 50.0 * 100.0) * 1000.0;
    state.counters["settle_s"] = settle / kLayouts;
    state.counters["settle90_s"] = settle90 / kLayouts;
    state.counters["settle_cpu_ms"] = settleCpu / kLayouts;
}
BENCHMARK(BM_PileCalm)->Args({8, 3})->Args({10, 4})->Args({12, 6})->Args({8, 6})->Args({8, 8})->Args({12, 8})->Args({16, 8})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter("BM_EnginePile", "BM_NativePile", "BM_RawPile");
    return reporter.RunAll(argc, argv);
}
