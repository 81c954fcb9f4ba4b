// Twenty fruit bursts alive at once, as after a cascade of merges: the per-frame cost of moving
// the particles and building their meshes, then of drawing them with the software renderer.
// The resource root is $POMELADE_ASSETS_DIR, or the build's "assets" folder above this program.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Platform.h"
#include "engine/app/Runtime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/io/Resources.h"
#include "engine/io/Template.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasWalk.h"
#include "engine/ui/UiComponents.h"

namespace {
namespace fs = std::filesystem;
constexpr int kWidth = 750, kHeight = 1334;
constexpr int kBursts = 20;

fs::path AssetsDir() {
    if (const char* dir = std::getenv("POMELADE_ASSETS_DIR")) return dir;
    std::error_code ec;
    for (fs::path dir = eng::ExecutableDir(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
        if (fs::exists(dir / "assets" / "Art" / "eff" / "Particle_011.json", ec)) return dir / "assets";
    return "assets";
}

/// Counts what it is handed and draws nothing.
struct NullPainter : eng::Painter {
    long vertices = 0;
    void DrawMesh(const std::shared_ptr<eng::Texture>&, std::span<const eng::DrawVertex> v, std::span<const int>) override {
        vertices += static_cast<long>(v.size());
    }
    void SetClip(std::optional<eng::Rect>) override {}
};

struct BurstScene {
    eng::Runtime runtime;
    std::vector<eng::GameObject*> bursts;
    bool ok = false;

    BurstScene() {
        eng::Log::SetEnabled(false);
        eng::Screen::SetSize(kWidth, kHeight);
        eng::RegisterUiComponents();
        eng::Resources::SetRoot(AssetsDir());
        eng::Scene& scene = runtime.GetScene();
        eng::GameObject* canvas = scene.CreateGameObject("Canvas");
        canvas->AddComponent<eng::Canvas>();
        canvas->AddComponent<eng::CanvasScaler>();
        eng::GameObject* holder = scene.CreateGameObject("tra_part", canvas);
        holder->transform().StretchToParent();
        // A cascade: mostly middle fruits, a few big ones, spread over the container.
        for (int i = 0; i < kBursts; ++i) {
            const int level = 3 + (i * 7) % 9;
            const auto tmpl = eng::Template::LoadResource("Art/eff/Particle_0" + std::to_string(level));
            if (!tmpl) {
                std::fprintf(stderr, "bench_particles: no burst templates under %s (set POMELADE_ASSETS_DIR)\n",
                             AssetsDir().string().c_str());
                return;
            }
            eng::GameObject* b = eng::Instantiate(*tmpl, holder);
            b->transform().SetLocalPosition({-300.f + 30.f * i, -400.f + 37.f * (i % 9), 0});
            bursts.push_back(b);
        }
        eng::FitRootCanvases(scene, {kWidth, kHeight});
        ok = true;
        // Stagger the bursts' ages, as merges of a cascade come one after another.
        for (int f = 0; f < 40; ++f) Step(f % 2 == 0 ? f / 2 : -1);
    }

    /// One frame; `replay` (an index, or -1) starts that burst over, and any finished burst restarts.
    void Step(int replay) {
        for (int i = 0; i < kBursts; ++i) {
            auto* root = bursts[static_cast<size_t>(i)]->GetComponent<eng::ParticleSystem>();
            if (i == replay || root->isStopped()) root->Play();
        }
        runtime.Frame(1.f / 70.f);
    }

    [[nodiscard]] size_t Alive() const {
        size_t n = 0;
        for (auto* b : bursts)
            for (auto* ps : b->GetComponentsInChildren<eng::ParticleSystem>()) n += ps->particles().size();
        return n;
    }
};

void BM_Particles20BurstsUpdateAndMesh(benchmark::State& state) {
    BurstScene s;
    if (!s.ok) return state.SkipWithError("no burst templates");
    NullPainter painter;
    size_t alive = 0;
    for (auto _ : state) {
        s.Step(-1);
        eng::DrawCanvases(s.runtime.GetScene(), painter);
        alive += s.Alive();
    }
    state.counters["particles"] = static_cast<double>(alive) / static_cast<double>(state.iterations());
    state.counters["vertices/frame"] = static_cast<double>(painter.vertices) / static_cast<double>(state.iterations());
}

void BM_Particles20BurstsSoftwareDraw(benchmark::State& state) {
    BurstScene s;
    if (!s.ok) return state.SkipWithError("no burst templates");
    auto renderer = eng::Renderer::CreateOffscreen(kWidth, kHeight);
    if (!renderer) return state.SkipWithError("no offscreen renderer");
    for (auto _ : state) {
        s.Step(-1);
        renderer->BeginFrame();
        eng::DrawCanvases(s.runtime.GetScene(), *renderer);
        renderer->Present();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws"] = renderer->DrawCallCount();
}
}  // namespace

BENCHMARK(BM_Particles20BurstsUpdateAndMesh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Particles20BurstsSoftwareDraw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
