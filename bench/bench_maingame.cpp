// A full frame of the endless game with a 100-fruit pile (and a 200-fruit one), headless: the
// window, physics with the pile in contact, the fruits' own components, input routing. Goals: a
// median of at most 10 us and a 99th percentile of at most 30 us with 100 fruits; 200 fruits at
// most twice the 100-fruit median (nothing in a frame walks more than the fruits).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/app/Platform.h"
#include "engine/app/Runtime.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/io/DataDir.h"
#include "engine/io/Resources.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Screen.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiComponents.h"
#include "game/core/AppInit.h"
#include "game/core/GameComponents.h"
#include "game/data/ExcelDataMgr.h"
#include "game/data/GlobalDataManager.h"
#include "game/play/Panel_MainGame.h"
#include "game/play/Watermelon.h"
#include "game/ui/UIManager.h"

namespace {
constexpr float kFrame = 1.f / 70;

// The resource root is $POMELADE_ASSETS_DIR, or the build's "assets" folder above this program.
std::filesystem::path AssetsDir() {
    // A set variable wins at once, with no check that the folder exists.
    if (const char* dir = std::getenv("POMELADE_ASSETS_DIR")) return dir;
    // With an error code passed in, exists() answers false on a file system error instead of
    // throwing, so the climb goes on to the next parent.
    std::error_code ec;
    for (std::filesystem::path dir = eng::ExecutableDir(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
        if (std::filesystem::exists(dir / "assets" / "UIPrefabs" / "Common" / "Watermelon.json", ec)) return dir / "assets";
    // Last resort, resolved against the working directory.
    return "assets";
}

// Counts direct children only, and leaves out fruits already marked for destruction even though
// they are still in the list.
int PileCount(Panel_MainGame& game) {
    int n = 0;
    for (eng::GameObject* child : game.tra_wm->Children())
        if (child->GetComponent<Watermelon>() && !child->IsDestroying()) ++n;
    return n;
}

int AwakeCount(Panel_MainGame& game) {
    int n = 0;
    for (eng::GameObject* child : game.tra_wm->Children())
        if (const auto* rb = child->GetComponent<eng::Rigidbody2D>()) n += rb->IsAwake();
    return n;
}

void BM_MainGameFrame(benchmark::State& state) {
    const int pileSize = static_cast<int>(state.range(0));
    eng::Log::SetEnabled(false);
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("pomelade-bench-maingame-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data);
    {
        eng::Resources::SetRoot(AssetsDir());
        ExcelDataMgr::SetResourceRoot(AssetsDir());
        eng::DataDir::SetOverride(data);
        eng::Random::Seed(5);
        eng::RegisterUiComponents();
        eng::RegisterPhysicsComponents();
        RegisterGameComponents();
        AppInit::firstWindow = [](UIManager& ui) { ui.ShowWindow<Panel_MainGame>(nullptr); };
        eng::Screen::SetSize(750, 1334);
        auto runtime = std::make_unique<eng::Runtime>();
        eng::EventSystem events;
        runtime->AddSystem(&events);
        std::unique_ptr<eng::PhysicsWorld> world = eng::PhysicsWorld::Create(*runtime);
        eng::Audio::Open(true);
        AppInit* init = runtime->GetScene().CreateGameObject("AppInit")->AddComponent<AppInit>();
        GlobalDataManager& gdm = GlobalDataManager::Instance();
        for (int i = 0; i < 300 && !(init->IsStartupDone() && gdm.mainGame); ++i) runtime->Frame(kFrame);
        Panel_MainGame* game = gdm.mainGame.Get();
        if (!game) {
            state.SkipWithError("the main game did not open");
            runtime->RemoveSystem(&events);
            return;
        }
        // The pile stands taller than a real game allows: the losing line goes out of the way,
        // and merging is off so that the count stays as asked.
        if (eng::GameObject* line = game->Collider_lose.Get()) line->transform().SetLocalPosition({0, 5000, 0});
        for (int wave = 0; PileCount(*game) < pileSize && wave < 4 * pileSize / 10; ++wave) {
            for (int i = 0; i < 10 && PileCount(*game) < pileSize; ++i) {
                Watermelon* wm = Watermelon::InstantiateFromTemplate(game->tra_wm.Get());
                wm->Init();
                wm->SetWatermelon(1 + (i + wave) % 2, true);
                wm->isCollider = false;
                wm->transform().SetLocalPosition({-270.f + 60.f * static_cast<float>(i), 250.f, 0});
                wm->gameObject().SetLayer(Watermelon::kPileLayer);
            }
            for (int f = 0; f < 35; ++f) runtime->Frame(kFrame);
        }
        // Settled: asleep (Box2D's own test), or as near as 30 s of frames bring it.
        for (int f = 0; f < 140 || (f < 2100 && AwakeCount(*game) > 0); ++f) runtime->Frame(kFrame);

        std::vector<double> us;
        int awake = 0;  // fruits awake, summed over the frames (state.PauseTiming around the count)
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            runtime->Frame(kFrame);
            us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
            state.PauseTiming();
            awake += AwakeCount(*game);
            state.ResumeTiming();
        }
        state.counters["awake_mean"] = us.empty() ? 0 : static_cast<double>(awake) / static_cast<double>(us.size());
        std::sort(us.begin(), us.end());
        if (!us.empty()) {
            state.counters["median_us"] = us[us.size() / 2];
            state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
            state.counters["max_us"] = us.back();
        }
        state.counters["fruits"] = PileCount(*game);
        float top = -1e9f, bottom = 1e9f;
        for (eng::GameObject* child : game->tra_wm->Children()) {
            top = std::max(top, child->transform().localPosition().y);
            bottom = std::min(bottom, child->transform().localPosition().y);
        }
        state.counters["pile_top"] = top;  // the pile's own units, a check that it stands in the box
        state.counters["pile_bottom"] = bottom;
        runtime->RemoveSystem(&events);
        world.reset();
        runtime.reset();
    }
    std::filesystem::remove_all(data);
}
BENCHMARK(BM_MainGameFrame)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond)->Iterations(3000);
}  // namespace

BENCHMARK_MAIN();
