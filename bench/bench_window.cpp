// Frames per second of the real window: an endless game in progress at 750 x 1334 (40 fruits
// in the box, bursts of particles going off), drawn and presented with vsync off, once with SDL's
// software renderer and once with its OpenGL one (Mesa's llvmpipe here), side by side. The whole
// frame is timed: input, physics, updates, drawing and presenting. Resident memory of the process
// (current and peak) is reported with the game in progress.
//
// Needs a display: without DISPLAY, an Xvfb of its own is started for the run (and stopped).
// Goals: the software renderer draws 120 fps at the reference size; the peak resident memory
// stays within 80 MB.
#include <benchmark/benchmark.h>

#include <SDL.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/OwnDisplay.h"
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
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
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
// The step handed to every Frame call. Game time advances by this much however long the frame
// really takes, so a fast and a slow renderer play through the same steps.
constexpr float kFrame = 1.f / 70;
constexpr int kWidth = 750, kHeight = 1334;
constexpr int kFruits = 40;

// The environment variable wins. Otherwise the search climbs from the program's folder and looks
// for one known prefab, so that a folder merely called assets is not taken by mistake. The error
// code overload keeps an unreadable folder from throwing. The last resort is relative to the
// working directory.
std::filesystem::path AssetsDir() {
    if (const char* dir = std::getenv("POMELADE_ASSETS_DIR")) return dir;
    std::error_code ec;
    for (std::filesystem::path dir = eng::ExecutableDir(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
        if (std::filesystem::exists(dir / "assets" / "UIPrefabs" / "Common" / "Watermelon.json", ec)) return dir / "assets";
    return "assets";
}

/// "VmRSS" or "VmHWM" of this process, MiB.
double ResidentMiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string key;
    double kib = 0;
    while (in >> key) {
        // Keys in the file end in a colon. For other keys the rest of the line is thrown away,
        // with key reused as scratch space.
        if (key == std::string(field) + ":") {
            in >> kib;
            return kib / 1024;
        }
        std::getline(in, key);
    }
    return 0;
}

// Counts direct children only, and leaves out fruits already marked for destruction, which can
// still be in the child list.
int PileCount(Panel_MainGame& game) {
    int n = 0;
    for (eng::GameObject* child : game.tra_wm->Children())
        if (child->GetComponent<Watermelon>() && !child->IsDestroying()) ++n;
    return n;
}

// Sets up the whole game on a real window, fills the box, times the frames and takes everything
// down again, so that the next driver starts afresh in the same process.
void BM_WindowFrame(benchmark::State& state, const char* driver) {
    eng::Log::SetEnabled(false);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError((std::string("no display: ") + SDL_GetError()).c_str());
        return;
    }
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, 0);
    std::unique_ptr<eng::Renderer> renderer = window ? eng::Renderer::CreateForWindow(window, false) : nullptr;
    SDL_RendererInfo info{};
    // The hint is only a preference, and SDL may fall back to another driver. Comparing the name
    // keeps the figures of one renderer from being reported under the other's label.
    if (!renderer || SDL_GetRendererInfo(SDL_GetRenderer(window), &info) != 0 || std::string(info.name) != driver) {
        state.SkipWithError((std::string("no ") + driver + " renderer: " + SDL_GetError()).c_str());
        // The renderer belongs to the window, so it has to go first, and the video subsystem last.
        renderer.reset();
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    renderer->SetReleasePixelsAfterUpload(true);
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("pomelade-bench-window-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data);
    {
        // Roots, data folder, seed, component types and first window are all global state, set
        // before the runtime and AppInit exist. The fixed seed starts both drivers from the same
        // random state.
        eng::Resources::SetRoot(AssetsDir());
        ExcelDataMgr::SetResourceRoot(AssetsDir());
        eng::DataDir::SetOverride(data);
        eng::Random::Seed(5);
        eng::RegisterUiComponents();
        eng::RegisterPhysicsComponents();
        RegisterGameComponents();
        AppInit::firstWindow = [](UIManager& ui) { ui.ShowWindow<Panel_MainGame>(nullptr); };
        eng::Screen::SetSize(renderer->OutputWidth(), renderer->OutputHeight());
        auto runtime = std::make_unique<eng::Runtime>();
        eng::EventSystem events;
        eng::RenderSystem render(*renderer);
        runtime->AddSystem(&events);
        runtime->AddSystem(&render);
        std::unique_ptr<eng::PhysicsWorld> world = eng::PhysicsWorld::Create(*runtime);
        eng::Audio::Open(true);
        AppInit* init = runtime->GetScene().CreateGameObject("AppInit")->AddComponent<AppInit>();
        GlobalDataManager& gdm = GlobalDataManager::Instance();
        // Runs frames until start-up is done and the main game is registered, but no more than
        // 300, about 4.3 seconds of game time. The null check below handles the case where it
        // never opened.
        for (int i = 0; i < 300 && !(init->IsStartupDone() && gdm.mainGame); ++i) runtime->Frame(kFrame);
        Panel_MainGame* game = gdm.mainGame.Get();
        if (!game) {
            state.SkipWithError("the main game did not open");
        } else {
            // Small fruits of alternating levels that do not merge, dropped in waves.
            if (eng::GameObject* line = game->Collider_lose.Get()) line->transform().SetLocalPosition({0, 5000, 0});
            // The count is taken again before each fruit, because merges can lower it. Without
            // merges five waves of eight reach 40; the limit of 20 waves ends the loop if they
            // never do.
            for (int wave = 0; PileCount(*game) < kFruits && wave < 20; ++wave) {
                for (int i = 0; i < 8 && PileCount(*game) < kFruits; ++i) {
                    Watermelon* wm = Watermelon::InstantiateFromTemplate(game->tra_wm.Get());
                    wm->Init();
                    // Wave 0 gets levels 1, 2, 3, 4, 1, 2, 3, 4 and wave 1 starts at 2, so
                    // neighbours in a row always differ.
                    wm->SetWatermelon(1 + (i + wave) % 4, true);
                    wm->isCollider = false;
                    // Eight columns, from x = -240 to x = 236, all at the same height.
                    wm->transform().SetLocalPosition({-240.f + 68.f * static_cast<float>(i), 250.f, 0});
                    wm->gameObject().SetLayer(Watermelon::kPileLayer);
                }
                // About 0.43 seconds of game time for the wave to fall clear before the next one
                // appears in the same place.
                for (int f = 0; f < 30; ++f) runtime->Frame(kFrame);
            }
            std::vector<double> us;
            int frame = 0;
            for (auto _ : state) {
                // A burst every half second, so some are always flying.
                if (frame++ % 35 == 0) game->AddParticleByPosAndLevel({-150.f + 20.f * static_cast<float>(frame % 15), 0}, 1 + frame % 11);
                // Taken after the burst is requested, so that call itself is not timed, only the
                // frames that follow. As frame is already incremented, the first burst is at x =
                // -130 with level 2.
                const auto t0 = std::chrono::steady_clock::now();
                runtime->Frame(kFrame);
                us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
            }
            std::sort(us.begin(), us.end());
            if (!us.empty()) {
                const double median = us[us.size() / 2];
                state.counters["median_us"] = median;
                state.counters["fps"] = 1e6 / median;
                // With 700 samples this is index 693 of the sorted times; the min keeps the index
                // within the vector.
                state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
            }
            state.counters["fruits"] = PileCount(*game);
            state.counters["draw_calls"] = renderer->DrawCallCount();
            state.counters["kept_draw_calls"] = renderer->KeptDrawCallCount();
            state.counters["rss_MiB"] = ResidentMiB("VmRSS");
            // The kernel keeps this peak for the life of the process, so the second driver's
            // figure also covers the first driver's run.
            state.counters["peak_MiB"] = ResidentMiB("VmHWM");
        }
        // The systems are locals that the runtime only points to, so they are taken out while all
        // are alive. The physics world was created from the runtime and goes before it.
        runtime->RemoveSystem(&render);
        runtime->RemoveSystem(&events);
        world.reset();
        runtime.reset();
    }
    // Safe only after the block above has closed, since the render system there holds a reference
    // to this renderer.
    renderer.reset();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::filesystem::remove_all(data);
}
// 700 frames are 10 seconds of game time, with 20 bursts.
BENCHMARK_CAPTURE(BM_WindowFrame, software, "software")->Unit(benchmark::kMicrosecond)->Iterations(700);
BENCHMARK_CAPTURE(BM_WindowFrame, opengl, "opengl")->Unit(benchmark::kMicrosecond)->Iterations(700);
}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Blocks of this size and more are mapped separately and return to the system when freed,
    // which affects the resident sizes reported. Setting it also stops glibc from raising the
    // threshold by itself.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);  // as the program does (app/main.cpp)
#endif
    // Made before any benchmark initialises SDL video, and kept until main returns.
    OwnDisplay display;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
