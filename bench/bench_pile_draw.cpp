// The page benchmark's scene on the desktop: a full frame of the endless game with a 100-fruit
// pile, drawn with the software renderer at the page's size (450 x 800), so `make bench-web` can
// set the browser's frames per second beside this frame time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/pile/PileScene.h"
#include "engine/app/Platform.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/EventSystem.h"

namespace {
// Builds the pile scene on a temporary data folder, attaches an event system and a render system
// to its runtime, then times each Frame call on its own. The library reports averages, so the
// single samples are kept and sorted for the median and the 99th percentile. Both systems live on
// the stack, so they are detached before the world and the runtime are released; the data folder
// is removed last.
std::filesystem::path AssetsDir() {
    if (const char* dir = std::getenv("POMELADE_ASSETS_DIR")) return dir;
    std::error_code ec;
    // Climbs from the program's folder until a parent holds the known prefab, so a program in
    // build/bench finds build/assets. The overload with an error code keeps an unreadable folder
    // from throwing.
    for (std::filesystem::path dir = eng::ExecutableDir(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
        if (std::filesystem::exists(dir / "assets" / "UIPrefabs" / "Common" / "Watermelon.json", ec)) return dir / "assets";
    return "assets";
}

void BM_PileFrameDrawn(benchmark::State& state) {
    eng::Log::SetEnabled(false);
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("pomelade-bench-pile-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data);
    {
        pile::Scene s = pile::Build(AssetsDir(), data, 450, 800);
        if (!s.game) {
            state.SkipWithError("the main game did not open");
            return;
        }
        auto renderer = eng::Renderer::CreateOffscreen(450, 800);
        eng::EventSystem events;
        eng::RenderSystem render(*renderer);
        s.runtime->AddSystem(&events);
        s.runtime->AddSystem(&render);
        std::vector<double> us;
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            s.runtime->Frame(pile::kFrame);
            us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
        std::sort(us.begin(), us.end());
        if (!us.empty()) {
            // With 600 samples the median is element 300 of the sorted list and the 99th
            // percentile element 594.
            state.counters["median_us"] = us[us.size() / 2];
            state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
        }
        state.counters["fruits"] = pile::Count(*s.game);
        s.runtime->RemoveSystem(&render);
        s.runtime->RemoveSystem(&events);
        s.world.reset();
        s.runtime.reset();
    }
    std::filesystem::remove_all(data);
}
BENCHMARK(BM_PileFrameDrawn)->Unit(benchmark::kMicrosecond)->Iterations(600);
}  // namespace

BENCHMARK_MAIN();
