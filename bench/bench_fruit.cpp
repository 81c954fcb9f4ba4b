// A settled pile of real fruits (the fruit template: image, body, collider, Watermelon with its
// face timer) in a 700-wide container: the full engine frame against a bare Box2D world holding
// the same bodies, stepped the same way (one 0.02 s step, the engine's iterations). The goal is
// engine / raw <= 1.5.
//
// Three figures per pile:
//   BM_FruitPileEngine  Runtime::Frame(0.02): one fixed step with the bridge's sync and write-back,
//                       the contact notifications, every fruit's Update, routines, tweens, clean-up.
//   BM_FruitPileNative  the engine's own b2World after the same settling, stepped bare (no
//                       listener, no filter, no runtime): the same bodies in the same state.
//   BM_FruitPileRaw     a b2World built by hand with the same walls and fruits (radius, mass,
//                       friction and bounciness of the fruit materials, angular drag of the
//                       template), settled the same way.
// Arguments: fruits, sleeping allowed. The fruits do not merge here (isCollider off), so the pile
// keeps its count; contacts still reach their handlers.
//
// The resource root is $POMELADE_ASSETS_DIR, or the build's "assets" folder above this program.
#include <benchmark/benchmark.h>

#include "bench/RatioReporter.h"
#include <box2d/box2d.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Platform.h"
#include "engine/app/Runtime.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/DataDir.h"
#include "engine/io/Resources.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsMaterial2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/UiComponents.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameComponents.h"
#include "game/data/ConfigController.h"
#include "game/data/ExcelDataMgr.h"
#include "game/play/Watermelon.h"

namespace {

namespace fs = std::filesystem;

constexpr float kDt = 0.02f;
constexpr int kSettleSteps = 750;      // 15 s
constexpr int kMaxSettleSteps = 3000;  // a pile that may sleep settles until it does, or 60 s
constexpr float kWidth = 700, kWallHeight = 3000;

fs::path AssetsDir() {
    if (const char* dir = std::getenv("POMELADE_ASSETS_DIR")) return dir;
    std::error_code ec;
    for (fs::path dir = eng::ExecutableDir(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
        if (fs::exists(dir / "assets" / "UIPrefabs" / "Common" / "Watermelon.json", ec)) return dir / "assets";
    return "assets";
}

/// A data folder for the run's prefs store, removed at exit.
const fs::path& DataFolder() {
    static const fs::path path = [] {
        std::string pattern = (fs::temp_directory_path() / "pomelade-bench-fruit-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return fs::temp_directory_path();
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(DataFolder(), ec);
        });
        return fs::path(pattern);
    }();
    return path;
}

/// The i-th fruit of a pile: levels 1 to 5 (1 to 3 for the big pile, so that it fits), dropped
/// from a staggered grid.
struct Fruit {
    float x, y;
    int level;
};

std::vector<Fruit> Pile(int count) {
    const int levels = count > 100 ? 3 : 5;
    std::vector<Fruit> out;
    const int perRow = 6;
    for (int i = 0; i < count; ++i) {
        const int row = i / perRow, col = i % perRow;
        out.push_back({-280.f + 112.f * static_cast<float>(col) + (row % 2 ? 20.f : 0.f),
                       80.f + 130.f * static_cast<float>(row), 1 + (i * 7 + i / 3) % levels});
    }
    return out;
}

struct Wall {
    const char* name;
    float x, y, w, h;
};
const Wall kWalls[] = {{"coll_buttom", 0, -20, kWidth + 80, 40},
                       {"wall_left", -kWidth / 2 - 20, kWallHeight / 2, 40, kWallHeight},
                       {"wall_right", kWidth / 2 + 20, kWallHeight / 2, 40, kWallHeight}};

// --- the engine -------------------------------------------------------------------------------

struct EnginePile {
    std::unique_ptr<eng::Runtime> runtime;
    std::unique_ptr<eng::PhysicsWorld> world;
    std::vector<Watermelon*> fruits;
    bool ok = false;

    EnginePile(int count, bool sleep) {
        const fs::path assets = AssetsDir();
        eng::Resources::SetRoot(assets);
        ExcelDataMgr::SetResourceRoot(assets);
        runtime = std::make_unique<eng::Runtime>();
        eng::DataDir::SetOverride(DataFolder());
        eng::Audio::Open(true);
        eng::RegisterUiComponents();
        RegisterGameComponents();
        eng::PhysicsWorldDef def;
        def.allowSleeping = sleep;
        world = eng::PhysicsWorld::Create(*runtime, def);

        eng::Scene& scene = runtime->GetScene();
        auto* config = scene.CreateGameObject("ConfigController")->AddComponent<ConfigController>();
        eng::StartCoroutine(config, config->Load());
        for (int i = 0; i < 20 && !config->IsLoaded(); ++i) runtime->Frame(kDt);
        if (!config->IsSizeTableReady()) {
            std::fprintf(stderr, "bench_fruit: no size table under %s (set POMELADE_ASSETS_DIR)\n", assets.string().c_str());
            return;
        }
        SoundManager::Instance();

        // The play field sits a few interface levels down, as in the main game window.
        eng::GameObject* parent = nullptr;
        for (const char* name : {"UI Root", "Canvas", "Panel_MainGame", "tra_wm"}) {
            parent = scene.CreateGameObject(name, parent);
            parent->transform().SetSizeDelta({750, 1334});
        }
        parent->transform().SetLocalPosition({0, -500, 0});
        for (const Wall& w : kWalls) {
            eng::GameObject* go = scene.CreateGameObject(w.name, parent);
            go->transform().SetLocalPosition({w.x, w.y, 0});
            go->AddComponent<eng::BoxCollider2D>()->SetSize({w.w, w.h});
        }
        for (const Fruit& f : Pile(count)) {
            Watermelon* wm = Watermelon::InstantiateFromTemplate(parent);
            if (!wm) return;
            wm->Init();
            wm->SetWatermelon(f.level, true);
            wm->isCollider = false;
            wm->transform().SetLocalPosition({f.x, f.y, 0});
            wm->rigidbody()->SetGravityScale(wm->gravity);
            fruits.push_back(wm);
        }
        for (int i = 0; i < kSettleSteps || (sleep && i < kMaxSettleSteps && Awake() > 0); ++i) runtime->Frame(kDt);
        ok = true;
    }
    ~EnginePile() {
        world.reset();
        runtime.reset();
        ExcelDataMgr::SetResourceRoot({});
    }
    [[nodiscard]] int Awake() const {
        int n = 0;
        for (const auto* wm : fruits) n += wm->rigidbody()->IsAwake();
        return n;
    }
};

// --- bare Box2D --------------------------------------------------------------------------------

/// What the raw world needs of the fruits, read from the real resources once.
struct FruitLook {
    float size[12] = {};
    std::shared_ptr<eng::PhysicsMaterial2D> material[12];
    float angularDrag = 0;
    float gravity = 0.98f;
    float massPerLevel = 2;
};

const FruitLook& Look() {
    static const FruitLook look = [] {
        FruitLook l;
        EnginePile probe(0, true);
        Watermelon* wm = Watermelon::InstantiateFromTemplate(nullptr);
        if (!wm) return l;
        wm->Init();
        for (int level = 1; level <= 11; ++level) {
            wm->SetWatermelon(level, true);
            l.size[level] = wm->rectTransform->rect().width;
            l.material[level] = wm->_collider->sharedMaterial();
        }
        l.angularDrag = wm->rigidbody()->angularDrag();
        l.gravity = wm->gravity;
        l.massPerLevel = wm->mess_Mul;
        return l;
    }();
    return look;
}

struct RawPile {
    b2World world{b2Vec2(0, -9.81f)};
    std::vector<b2Body*> bodies;

    RawPile(int count, bool sleep) {
        const FruitLook& look = Look();
        world.SetAllowSleeping(sleep);
        const float k = 0.01f, offsetY = -5.f;  // the engine's pile: tra_wm at y -500
        for (const Wall& w : kWalls) {
            b2BodyDef def;
            def.position.Set(w.x * k, w.y * k + offsetY);
            b2Body* body = world.CreateBody(&def);
            b2PolygonShape box;
            box.SetAsBox(w.w * k / 2, w.h * k / 2);
            b2FixtureDef fd;
            fd.shape = &box;
            fd.friction = eng::PhysicsMaterial2D::kDefaultFriction;
            body->CreateFixture(&fd);
        }
        for (const Fruit& f : Pile(count)) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(f.x * k, f.y * k + offsetY);
            def.gravityScale = look.gravity;
            def.angularDamping = look.angularDrag;
            b2Body* body = world.CreateBody(&def);
            b2CircleShape circle;
            circle.m_radius = look.size[f.level] / Watermelon::kRadiusDivisor * k;
            b2FixtureDef fd;
            fd.shape = &circle;
            fd.density = look.massPerLevel * static_cast<float>(f.level) / (b2_pi * circle.m_radius * circle.m_radius);
            if (const auto& m = look.material[f.level]) {
                fd.friction = m->friction;
                fd.restitution = m->bounciness;
            }
            body->CreateFixture(&fd);
            bodies.push_back(body);
        }
        for (int i = 0; i < kSettleSteps || (sleep && i < kMaxSettleSteps && Awake() > 0); ++i) Step();
    }
    void Step() {
        const eng::PhysicsWorldDef def;
        world.Step(kDt, def.velocityIterations, def.positionIterations);
    }
    [[nodiscard]] int Awake() const {
        int n = 0;
        for (const auto* b : bodies) n += b->IsAwake();
        return n;
    }
};

void BM_FruitPileEngine(benchmark::State& state) {
    eng::Log::SetEnabled(false);
    EnginePile pile(static_cast<int>(state.range(0)), state.range(1) != 0);
    if (!pile.ok) return state.SkipWithError("the pile could not be built");
    for (auto _ : state) pile.runtime->Frame(kDt);  // exactly one fixed step per frame
    state.counters["awake"] = pile.Awake();
    state.counters["contacts"] = static_cast<double>(pile.world->TouchingContactCount());
}

void BM_FruitPileNative(benchmark::State& state) {
    eng::Log::SetEnabled(false);
    EnginePile pile(static_cast<int>(state.range(0)), state.range(1) != 0);
    if (!pile.ok) return state.SkipWithError("the pile could not be built");
    b2World& world = pile.world->NativeWorld();
    world.SetContactListener(nullptr);
    b2ContactFilter everything;
    world.SetContactFilter(&everything);
    const eng::PhysicsWorldDef def;
    for (auto _ : state) world.Step(kDt, def.velocityIterations, def.positionIterations);
    state.counters["awake"] = pile.Awake();
    state.counters["contacts"] = static_cast<double>(pile.world->TouchingContactCount());
    world.SetContactFilter(nullptr);
}

void BM_FruitPileRaw(benchmark::State& state) {
    eng::Log::SetEnabled(false);
    Look();
    RawPile pile(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) pile.Step();
    state.counters["awake"] = pile.Awake();
    int touching = 0;
    for (const b2Contact* c = pile.world.GetContactList(); c; c = c->GetNext()) touching += c->IsTouching();
    state.counters["contacts"] = touching;
}

BENCHMARK(BM_FruitPileEngine)->Args({100, 1})->Args({200, 1})->Args({100, 0})->Args({200, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FruitPileNative)->Args({100, 1})->Args({200, 1})->Args({100, 0})->Args({200, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FruitPileRaw)->Args({100, 1})->Args({200, 1})->Args({100, 0})->Args({200, 0})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter("BM_FruitPileEngine", "BM_FruitPileNative", "BM_FruitPileRaw");
    return reporter.RunAll(argc, argv);
}
