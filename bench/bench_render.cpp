// Drawing a full screen of interface offscreen with the software renderer: 500 images and 100
// texts on a 750 x 1334 canvas, the reference resolution of the game's screens.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/Runtime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasWalk.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace {
// Builds one fixed scene and times drawing it in two ways: through an offscreen renderer, with
// steady or changing texts, and through a painter that discards its input. The scene's constructor
// runs a single runtime frame; after that the timed loops only change texts and draw, so runtime
// updates are not in the figures. Root canvases are fitted once before each loop. Comparing the
// results separates the cost of changing texts and of pixels from the walk over the canvases.
constexpr int kWidth = 750, kHeight = 1334;

/// A 256 x 256 texture cut into 16 sprites of 64 x 64, each a disc of its own colour.
std::vector<std::shared_ptr<eng::Sprite>> MakeSprites() {
    std::vector<uint8_t> px(256 * 256 * 4);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // Cells are numbered row by row: the pixel at x 70, y 130 lies in column 1 of row 2,
            // so in cell 9, coloured 157, 119, 153. The last cell, 15, gives 235, 65, 195, so no
            // channel leaves the byte range.
            const int cell = (y / 64) * 4 + x / 64;
            const int dx = x % 64 - 32, dy = y % 64 - 32;
            uint8_t* p = &px[(static_cast<size_t>(y) * 256 + x) * 4];
            p[0] = static_cast<uint8_t>(40 + cell * 13);
            p[1] = static_cast<uint8_t>(200 - cell * 9);
            p[2] = static_cast<uint8_t>(90 + cell * 7);
            // The strict test makes offsets of 30 and more transparent, so a disc never touches
            // its cell's border and neighbouring sprites stay apart in the shared texture.
            p[3] = dx * dx + dy * dy < 30 * 30 ? 255 : 0;
        }
    auto texture = eng::Texture::FromPixels(256, 256, std::move(px));
    std::vector<std::shared_ptr<eng::Sprite>> sprites;
    for (int i = 0; i < 16; ++i) {
        auto s = std::make_shared<eng::Sprite>();
        s->texture = texture;
        // Same numbering as the cells above: sprite 6 starts at x 128, y 64.
        s->pixelRect = {static_cast<float>(i % 4 * 64), static_cast<float>(i / 4 * 64), 64, 64};
        sprites.push_back(s);
    }
    return sprites;
}

// The text pointers are borrowed from the scene inside runtime, so they may be used only while
// this object lives.
struct ScreenScene {
    eng::Runtime runtime;
    std::vector<eng::Text*> texts;

    ScreenScene() {
        eng::Screen::SetSize(kWidth, kHeight);
        // A fixed seed repeats the same layout for each benchmark; another random call in the
        // loops below would shift the values drawn after it.
        eng::Random::Seed(7);
        eng::Scene& scene = runtime.GetScene();
        eng::GameObject* canvas = scene.CreateGameObject("Canvas");
        canvas->AddComponent<eng::Canvas>();
        canvas->AddComponent<eng::CanvasScaler>();
        const auto sprites = MakeSprites();
        for (int i = 0; i < 500; ++i) {
            eng::GameObject* go = scene.CreateGameObject("img", canvas);
            const float size = eng::Random::Range(40.f, 130.f);
            go->transform().SetSizeDelta({size, size});
            // A braced list is evaluated left to right, so x takes its random number before y.
            go->transform().SetAnchoredPosition({eng::Random::Range(-360.f, 360.f), eng::Random::Range(-650.f, 650.f)});
            if (i % 5 == 0) go->transform().SetLocalRotation(eng::Random::Range(0.f, 360.f));
            auto* img = go->AddComponent<eng::Image>();
            img->sprite = sprites[static_cast<size_t>(i) % sprites.size()];
            img->color.a = i % 3 == 0 ? 0.7f : 1.f;
        }
        const char* words[] = {"Score", "Level", "Best", "Coins", "Уровень", "关卡", "ステージ", "ด่าน"};
        for (int i = 0; i < 100; ++i) {
            eng::GameObject* go = scene.CreateGameObject("txt", canvas);
            go->transform().SetSizeDelta({260, 50});
            go->transform().SetAnchoredPosition({eng::Random::Range(-240.f, 240.f), eng::Random::Range(-640.f, 640.f)});
            auto* t = go->AddComponent<eng::Text>();
            t->text = std::string(words[i % 8]) + " " + std::to_string(i * 137);
            // Sizes cycle through 24, 28, 32 and 36.
            t->fontSize = 24 + i % 4 * 4;
            t->alignment = eng::TextAnchor::MiddleCenter;
            texts.push_back(t);
        }
        runtime.Frame(1.f / 70.f);
    }
};

void DrawFrames(benchmark::State& state, bool changeTexts) {
    ScreenScene s;
    auto renderer = eng::Renderer::CreateOffscreen(kWidth, kHeight);
    if (!renderer) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    eng::Scene& scene = s.runtime.GetScene();
    eng::FitRootCanvases(scene, {kWidth, kHeight});
    // Counts label writes, not frames: the first pass writes 1 to 10 and the second 11 to 20, so a
    // changed label gets a new string each time.
    int frame = 0;
    for (auto _ : state) {
        if (changeTexts)  // a tenth of the labels count up every frame, as scores do
            for (size_t i = 0; i < s.texts.size(); i += 10) s.texts[i]->text = "Score " + std::to_string(++frame);
        renderer->BeginFrame();
        eng::DrawCanvases(scene, *renderer);
        renderer->Present();
    }
    // A rate counter divides by the benchmark's measured time, which is wall time where
    // UseRealTime is set and CPU time otherwise.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws"] = renderer->DrawCallCount();
}

/// Counts what it is handed and draws nothing: the cost of the canvas walk and the meshes alone.
struct NullPainter : eng::Painter {
    int calls = 0;
    void DrawMesh(const std::shared_ptr<eng::Texture>&, std::span<const eng::DrawVertex>, std::span<const int>) override {
        ++calls;
    }
    void DrawQuad(const std::shared_ptr<eng::Texture>&, const eng::Vec2*, eng::Rect, eng::Color) override { ++calls; }
    void SetClip(std::optional<eng::Rect>) override {}
};

void BM_CanvasWalkWithoutPixels(benchmark::State& state) {
    ScreenScene s;
    eng::Scene& scene = s.runtime.GetScene();
    eng::FitRootCanvases(scene, {kWidth, kHeight});
    NullPainter painter;
    for (auto _ : state) eng::DrawCanvases(scene, painter);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Screen500Images100Texts(benchmark::State& state) { DrawFrames(state, false); }
void BM_Screen500Images100TextsTenChanging(benchmark::State& state) { DrawFrames(state, true); }
}  // namespace

BENCHMARK(BM_Screen500Images100Texts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Screen500Images100TextsTenChanging)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasWalkWithoutPixels)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
