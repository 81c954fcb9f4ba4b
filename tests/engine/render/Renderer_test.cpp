#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "../ui/UiTestKit.h"
#include "engine/core/Log.h"
#include "engine/render/Fonts.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/render/Texture.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

using namespace eng;

namespace {
struct Pixel {
    int r, g, b, a;
};

struct RenderTest : uitest::UiTest {
    std::vector<uint8_t> pixels;
    int width = 0;

    // Returns void because ASSERT_NE needs that. A failed assertion ends Draw only; the calling
    // test goes on.
    void Draw(int w, int h) {
        auto r = RenderOffscreen(scene, w, h);
        ASSERT_NE(r, nullptr);
        pixels = r->ReadPixels();
        width = w;
    }
    /// x, y in image pixels, rows from the top (as in the PNG).
    Pixel At(int x, int y) const {
        // Four bytes a pixel, rows without padding: at width 300, (3, 150) starts at byte (150 x
        // 300 + 3) x 4 = 180012. x and y must lie inside the image last drawn.
        const size_t i = (static_cast<size_t>(y) * width + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
    Image* Full(GameObject* parent, Color c) {
        Image* img = MakeImage("full", parent);
        img->transform().StretchToParent();
        img->color = c;
        return img;
    }
};

// Builds a texture by asking colourAt for each pixel, with y counted from the top. Channels must
// lie in 0 to 255, as the casts to bytes would wrap other values.
std::shared_ptr<Texture> Solid(int w, int h, auto&& colourAt) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Pixel p = colourAt(x, y);
            uint8_t* d = &px[(static_cast<size_t>(y) * w + x) * 4];
            d[0] = static_cast<uint8_t>(p.r), d[1] = static_cast<uint8_t>(p.g), d[2] = static_cast<uint8_t>(p.b),
            d[3] = static_cast<uint8_t>(p.a);
        }
    return Texture::FromPixels(w, h, std::move(px));
}
}  // namespace

TEST_F(RenderTest, BlackOverWhiteBlendsByAlphaAndGroupAlpha) {
    struct Case {
        float imageAlpha, groupAlpha;
        int grey;
    };
    // Black at alpha a over white leaves 255 x (1 - a), where a is image alpha times group alpha:
    // 0.6 x 1 gives 102, and 0.6 x 0.5 = 0.3 gives 178.5, within the tolerance of 2.
    const Case cases[] = {{0.6f, 1, 102}, {1, 0.6f, 102}, {0.6f, 0.5f, 178}, {0, 1, 255}, {1, 1, 0}};
    for (const Case& c : cases) {
        GameObject* canvas = MakeCanvas("C", 0);
        Full(canvas, Color::White());
        GameObject* mask = scene.CreateGameObject("mask", canvas);
        mask->transform().StretchToParent();
        mask->AddComponent<CanvasGroup>()->alpha = c.groupAlpha;
        Full(mask, {0, 0, 0, c.imageAlpha});
        Draw(120, 200);
        for (Pixel p : {At(0, 0), At(60, 100), At(119, 199)}) {
            EXPECT_NEAR(p.r, c.grey, 2) << c.imageAlpha << " x " << c.groupAlpha;
            EXPECT_NEAR(p.g, c.grey, 2);
            EXPECT_NEAR(p.b, c.grey, 2);
        }
        scene.DestroyImmediate(canvas);
    }
}

TEST_F(RenderTest, YIsUpRotationIsCounterClockwiseAndRadialFillSweeps) {
    GameObject* canvas = MakeCanvas("C", 0);
    Image* corner = MakeImage("corner", canvas, {40, 40});
    corner->transform().SetAnchorMin({0, 1});
    corner->transform().SetAnchorMax({0, 1});
    corner->transform().SetAnchoredPosition({20, -20});
    corner->color = {1, 0, 0, 1};
    Image* bar = MakeImage("bar", canvas, {300, 16});
    bar->transform().SetLocalRotation(45);
    bar->color = {0, 1, 0, 1};
    Draw(400, 400);
    EXPECT_GT(At(10, 10).r, 250);   // top-left of the picture
    EXPECT_LT(At(10, 390).r, 5);
    // (270, 130) lies 70 right of and 70 above the centre (200, 200), on the bar's diagonal; the
    // bar reaches 150 x cos 45 = 106 each way. A clockwise turn would light (270, 270) instead.
    EXPECT_GT(At(270, 130).g, 250);  // up and right of the centre
    EXPECT_LT(At(270, 270).g, 5);
    scene.DestroyImmediate(canvas);

    struct Case {
        bool clockwise;
        float amount;
        bool upperRight, upperLeft, lowerRight, lowerLeft;
    };
    // Sweeps start at the top. 0.7 clockwise is 252 degrees, past the lower-left diagonal at 225
    // but short of the upper-left one at 315; 0.25 is 90 degrees and fills one quadrant.
    const Case cases[] = {
        {true, 0.25f, true, false, false, false},
        {false, 0.25f, false, true, false, false},
        {true, 0.7f, true, false, true, true},  // top, right, bottom and on into the lower left
        {true, 0, false, false, false, false},
    };
    for (const Case& c : cases) {
        canvas = MakeCanvas("C", 0);
        Image* ring = MakeImage("ring", canvas, {200, 200});
        ring->color = {0, 0, 1, 1};
        ring->type = Image::Type::Filled;
        ring->fillMethod = Image::FillMethod::Radial360;
        ring->fillOrigin = Image::Top;
        ring->fillClockwise = c.clockwise;
        ring->fillAmount = c.amount;
        Draw(400, 400);
        // The ring spans 100 to 300 both ways. The four probes sit on the quadrants' diagonals, 50
        // pixels across and 50 up or down from its centre, away from the sweep's edges.
        EXPECT_EQ(At(250, 150).b > 200, c.upperRight) << c.clockwise << " " << c.amount;
        EXPECT_EQ(At(150, 150).b > 200, c.upperLeft) << c.clockwise << " " << c.amount;
        EXPECT_EQ(At(250, 250).b > 200, c.lowerRight) << c.clockwise << " " << c.amount;
        EXPECT_EQ(At(150, 250).b > 200, c.lowerLeft) << c.clockwise << " " << c.amount;
        scene.DestroyImmediate(canvas);
    }
}

TEST_F(RenderTest, SlicedImageKeepsItsCornersAndSpritesUseTheirRect) {
    // 30 x 30 with 10-pixel borders: top-left red, bottom-left yellow, other border green, middle blue.
    auto tex = Solid(30, 30, [](int x, int y) {
        // The two corner tests must come before the border test, which would match those pixels
        // too.
        if (x < 10 && y < 10) return Pixel{255, 0, 0, 255};
        if (x < 10 && y >= 20) return Pixel{255, 255, 0, 255};
        if (x < 10 || y < 10 || x >= 20 || y >= 20) return Pixel{0, 255, 0, 255};
        return Pixel{0, 0, 255, 255};
    });
    auto sprite = Sprite::FromTexture(tex);
    ASSERT_NE(sprite, nullptr);
    for (float& b : sprite->border) b = 10;
    GameObject* canvas = MakeCanvas("C", 0);
    Image* img = MakeImage("sliced", canvas, {300, 300});
    img->sprite = sprite;
    img->type = Image::Type::Sliced;
    Draw(300, 300);
    EXPECT_EQ(At(3, 3).r, 255);
    EXPECT_EQ(At(3, 3).g, 0);
    EXPECT_EQ(At(3, 296).g, 255);  // bottom-left: yellow
    EXPECT_EQ(At(3, 296).r, 255);
    EXPECT_EQ(At(3, 150).r, 0);    // left edge, stretched
    EXPECT_EQ(At(3, 150).g, 255);
    EXPECT_EQ(At(150, 150).b, 255);

    // A sprite cut from the middle of the texture shows only that part.
    auto middle = std::make_shared<Sprite>(*sprite);
    middle->pixelRect = {10, 10, 10, 10};
    for (float& b : middle->border) b = 0;
    img->sprite = middle;
    img->type = Image::Type::Simple;
    img->SetNativeSize();
    EXPECT_EQ(img->transform().rect().Size(), (Vec2{10, 10}));
    img->transform().SetSizeDelta({300, 300});
    Draw(300, 300);
    // Ten texture pixels over 300 make 30 image pixels each, so probes 3 pixels from the edge show
    // whether green from outside the rect bleeds in.
    EXPECT_EQ(At(3, 3).b, 255);
    EXPECT_EQ(At(296, 296).b, 255);
}

TEST_F(RenderTest, TextsOfEveryScriptDraw) {
    Fonts::SetLanguage("en");  // CJK and Thai then come from the per-glyph fallback
    const char* texts[] = {"Hello", "Привет", "你好世界", "こんにちは", "สวัสดีครับ", "안녕하세요"};
    for (const char* s : texts) {
        // Hangul needs a font outside the required set (fonts-nanum, for example).
        if (std::string_view(s) == "안녕하세요" && !Fonts::CanDraw(s)) {
            std::printf("[ note     ] no Hangul font installed: Korean not checked\n");
            continue;
        }
        // Asked as well as drawn, because placeholder boxes for missing glyphs could light enough
        // pixels to pass the count below.
        EXPECT_TRUE(Fonts::CanDraw(s)) << s;
        GameObject* canvas = MakeCanvas("C", 0);
        Image* box = MakeImage("box", canvas, {300, 80});
        box->color = Color::Clear();
        GameObject* label = scene.CreateGameObject("label", &box->gameObject());
        label->transform().StretchToParent();
        auto* text = label->AddComponent<Text>();
        text->text = s;
        text->fontSize = 40;
        text->alignment = TextAnchor::MiddleCenter;
        Draw(300, 300);
        int lit = 0;
        // The box is 80 high in the middle of 300 rows, so it covers rows 110 to 189.
        for (int y = 110; y < 190; ++y)
            for (int x = 0; x < 300; ++x) lit += At(x, y).r > 128;
        EXPECT_GT(lit, 100) << s;
        scene.DestroyImmediate(canvas);
    }
    EXPECT_FALSE(Fonts::CanDraw("\xF4\x8F\xBF\xBD"));  // U+10FFFD: private use, in no font
}

TEST_F(RenderTest, BadInputIsLoggedOnceAndNeverCrashes) {
    std::vector<std::string> lines;
    const bool wasEnabled = Log::IsEnabled();
    Log::SetEnabled(true);
    // The sink holds a reference to lines, so it has to be removed before this test returns.
    Log::SetSink([&](LogLevel, std::string_view tag, std::string_view msg) {
        lines.push_back(std::string(tag) + ": " + std::string(msg));
    });
    GameObject* canvas = MakeCanvas("C", 0);
    Image* broken = MakeImage("broken", canvas);
    broken->sprite = std::make_shared<Sprite>();  // no texture
    GameObject* label = scene.CreateGameObject("label", canvas);
    label->transform().SetSizeDelta({100, 30});
    auto* text = label->AddComponent<Text>();
    text->text = "one two three four five six seven eight nine ten";
    text->fontSize = 20;
    text->font = "No Such Font Family";
    // The same faults are drawn three times, so a message repeated per frame would be counted
    // three times.
    for (int i = 0; i < 3; ++i) Draw(200, 200);
    // Log settings are global; they are put back before the fatal assertion further down can leave
    // the test early.
    Log::SetSink({});
    Log::SetEnabled(wasEnabled);
    int spriteLines = 0, fitLines = 0;
    for (const auto& l : lines) {
        spriteLines += l.find("no texture") != std::string::npos;
        fitLines += l.find("does not fit") != std::string::npos;
    }
    EXPECT_EQ(spriteLines, 1);
    EXPECT_EQ(fitLines, 1);
    EXPECT_EQ(Renderer::CreateOffscreen(0, 10), nullptr);
    auto r = RenderOffscreen(scene, 10, 10);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->SavePng("/nonexistent-dir/x.png"));
}

TEST_F(RenderTest, AFrameCaptureIsTheNextFrameDrawnOrTheSceneOffscreenWithoutAWindow) {
    GameObject* canvas = MakeCanvas("C", 0);
    Full(canvas, {1, 0, 0, 1});
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("pomelade-capture-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto red = [](const std::filesystem::path& file) {
        auto t = Texture::FromFile(file);
        return t && t->Width() > 0 && t->Pixels()[0] > 230 && t->Pixels()[1] < 25;
    };
    // Declared outside the block because callbacks write to it, including the one that reports
    // failure as the drawing system goes.
    std::vector<bool> done;
    {
        // With a window's drawing system: nothing until it draws; then the frame it drew.
        auto renderer = Renderer::CreateOffscreen(60, 100);
        ASSERT_NE(renderer, nullptr);
        // Declared after renderer, so it is destroyed first and its reference stays valid. It must
        // also leave the runtime before the block ends, as the runtime was given only its address.
        RenderSystem drawing(*renderer);
        runtime.AddSystem(&drawing);
        CaptureFrameToPng(scene, dir / "window.png", [&done](bool ok) { done.push_back(ok); });
        // The request only waits here; the file is written and the callback run during Frame.
        EXPECT_TRUE(done.empty());
        Frame();
        EXPECT_EQ(done, std::vector<bool>{true});
        EXPECT_TRUE(red(dir / "window.png"));
        // One it never draws fails when it goes.
        CaptureFrameToPng(scene, dir / "never.png", [&done](bool ok) { done.push_back(ok); });
        runtime.RemoveSystem(&drawing);
    }
    EXPECT_EQ(done, (std::vector<bool>{true, false}));
    EXPECT_FALSE(std::filesystem::exists(dir / "never.png"));
    // Headless: at once.
    CaptureFrameToPng(scene, dir / "headless.png", [&done](bool ok) { done.push_back(ok); });
    EXPECT_EQ(done.size(), 3u);
    EXPECT_TRUE(done.back());
    EXPECT_TRUE(red(dir / "headless.png"));
    // A folder that is not there: false.
    CaptureFrameToPng(scene, dir / "missing" / "x.png", [&done](bool ok) { done.push_back(ok); });
    EXPECT_FALSE(done.back());
    std::filesystem::remove_all(dir);
}

TEST_F(RenderTest, AWindowsRendererLetsGoOfDecodedPixelsAndOthersReadTheFileAgain) {
    // A red picture on disk, drawn by a renderer that lets go of pixels after the upload (as
    // the window's does), then by an offscreen one (a screenshot), which must still see red.
    std::vector<uint8_t> px(4 * 4 * 4, 0);
    for (size_t p = 0; p < px.size(); p += 4) px[p] = px[p + 3] = 255;
    auto red = Texture::FromPixels(4, 4, px);
    const std::filesystem::path file = std::filesystem::temp_directory_path() / ("pomelade-red-" + std::to_string(getpid()) + ".png");
    ASSERT_TRUE(red->SavePng(file));
    // Loading from disk matters: this texture can drop its pixels because its file can be decoded
    // again.
    auto texture = Texture::FromFile(file);
    ASSERT_NE(texture, nullptr);
    const uint32_t revision = texture->Revision();
    GameObject* canvas = MakeCanvas("C", 0);
    Full(canvas, Color::White())->sprite = Sprite::FromTexture(texture);

    auto window = Renderer::CreateOffscreen(20, 20);
    ASSERT_NE(window, nullptr);
    window->SetReleasePixelsAfterUpload(true);
    // Drawn by hand rather than through Draw, which uses a renderer of its own without the release
    // setting. The canvas is fitted to the image size before it is drawn.
    window->BeginFrame();
    FitRootCanvases(scene, {20, 20});
    DrawCanvases(scene, *window);
    EXPECT_TRUE(texture->PixelsReleased());
    EXPECT_EQ(texture->Width(), 4);
    EXPECT_EQ(texture->Revision(), revision) << "letting go is no change: nothing uploads again";

    // This renderer has not uploaded the texture yet, so it needs the bytes and they are read from
    // the file again. It does not drop them afterwards.
    Draw(20, 20);
    EXPECT_FALSE(texture->PixelsReleased());
    EXPECT_EQ(At(10, 10).r, 255);
    EXPECT_EQ(At(10, 10).g, 0);

    // Pixels made by code have no file to come back from: they stay.
    auto made = Texture::FromPixels(1, 1, {1, 2, 3, 4});
    EXPECT_FALSE(made->ReleasePixels());
    EXPECT_EQ(made->Pixels().size(), 4u);
    std::filesystem::remove(file);
}

TEST_F(RenderTest, TextPixelsAreLetGoTooAndDrawnAgainTheSameInTheirOwnLanguage) {
    Fonts::SetLanguage("en");
    TextStyleDef style;
    style.pixelSize = 24;
    auto block = Fonts::Render("Hello \xF0\x9F\x98\x80", style);  // with an emoji: a colour layer when the font is there
    ASSERT_TRUE(block && block->texture);
    std::vector<std::shared_ptr<Texture>> layers{block->texture};
    if (block->colourTexture) layers.push_back(block->colourTexture);
    std::vector<std::vector<uint8_t>> before;
    for (const auto& t : layers) before.push_back(t->Pixels());

    auto window = Renderer::CreateOffscreen(64, 64);
    ASSERT_NE(window, nullptr);
    window->SetReleasePixelsAfterUpload(true);
    window->BeginFrame();
    const Vec2 corners[4] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
    for (const auto& t : layers) window->DrawQuad(t, corners, Rect{0, 0, 1, 1}, Color::White());
    window->Present();
    Fonts::SetLanguage("ja");  // since changed: the text is still drawn as it was
    for (size_t i = 0; i < layers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(layers[i]->PixelsReleased());
        EXPECT_EQ(layers[i]->Pixels(), before[i]);
    }
    EXPECT_EQ(Fonts::Language(), "ja");
    Fonts::SetLanguage("en");
}

TEST_F(RenderTest, KeptStaticLayersDrawWhatDrawingEverythingDraws) {
    // Under the moving part: a textured, a half-clear and a clipped layer; over it, a static one.
    GameObject* canvas = MakeCanvas("C", 0);
    Image* back = Full(canvas, Color{1, 1, 1, 1});
    back->sprite = Sprite::FromTexture(Solid(16, 16, [](int x, int y) { return Pixel{x * 16, y * 16, 128, 255}; }));
    Full(canvas, Color{0, 0, 1, 0.5f});
    GameObject* masked = scene.CreateGameObject("masked", canvas);
    masked->transform().SetSizeDelta({100, 100});
    masked->AddComponent<RectMask2D>();
    MakeImage("inMask", masked, {300, 40})->color = Color{0, 1, 0, 1};
    Image* mover = MakeImage("mover", canvas, {40, 40});
    mover->color = Color{1, 0, 0, 0.75f};
    MakeImage("over", canvas, {60, 20})->color = Color{1, 1, 0, 1};

    auto kept = Renderer::CreateOffscreen(200, 160);
    auto plain = Renderer::CreateOffscreen(200, 160);
    ASSERT_TRUE(kept && plain);
    kept->SetKeepStaticLayers(true);
    auto frame = [&](Renderer& r) {
        r.BeginFrame(Color{0.2f, 0.2f, 0.2f, 1});
        FitRootCanvases(scene, {200, 160});
        DrawCanvases(scene, r);
        std::vector<uint8_t> px = r.ReadPixels();
        r.Present();
        return px;
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        mover->transform().SetAnchoredPosition({-60.f + 15.f * static_cast<float>(i), 10});
        if (i == 5) back->color = Color{1, 0.5f, 0.5f, 1};  // a change under the kept part
        ASSERT_EQ(frame(*kept), frame(*plain));
        // Kept from the third frame (the part held twice), again two frames after the change.
        EXPECT_EQ(kept->KeptDrawCallCount() > 0, i >= 2 && i != 5 && i != 6);
        EXPECT_EQ(plain->KeptDrawCallCount(), 0);
    }
}

TEST_F(RenderTest, BigPicturesCutForTheSoftwareRasterizerShowNoCracks) {
    // A big panel on a wide atlas is cut into many triangles; at some sizes and places (the
    // window's, not the headless default) cracks opened along the cuts and the black showed through.
    auto tex = Solid(2048, 64, [](int x, int y) {
        const bool border = x < 20 || y < 20 || (x >= 44 && x < 64) || y >= 44;
        return border ? Pixel{0, 255, 0, 255} : Pixel{255, 240, 200, 255};
    });
    auto sprite = Sprite::FromTexture(tex);
    sprite->pixelRect = {0, 0, 64, 64};
    for (float& b : sprite->border) b = 20;
    GameObject* canvas = MakeCanvas("C", 0);
    Full(canvas, Color{0, 0, 0, 1});
    Image* img = MakeImage("panel", canvas, {400, 700});
    img->sprite = sprite;
    img->type = Image::Type::Sliced;
    struct Case {
        float shift, turn;  // a fraction of a pixel; degrees (the cuts then run every way)
    };
    for (const Case c : {Case{0, 0}, Case{0.5f, 0}, Case{0.77f, 0}, Case{0.31f, 0}, Case{0.77f, 17}}) {
        SCOPED_TRACE(testing::Message() << "shift " << c.shift << ", turned " << c.turn);
        img->transform().SetSizeDelta({400.f + c.shift * 3, 700.f + c.shift * 5});
        img->transform().SetAnchoredPosition({c.shift, c.shift * 2});
        img->transform().SetLocalRotation(c.turn);
        Draw(450, 800);
        // Nothing of the black behind shows through the middle of the panel, turned or not.
        int cracks = 0;
        for (int y = 250; y < 550; ++y)
            for (int x = 125; x < 325; ++x)
                if (At(x, y).r < 100 && At(x, y).g < 100) ++cracks;
        EXPECT_EQ(cracks, 0);
    }
}

namespace {
std::filesystem::path TempPng(const std::string& name) {
    return std::filesystem::temp_directory_path() / (name + std::to_string(getpid()) + ".png");
}

/// A picture written as a PNG and read back, as art is: `w` x `h`, left half red, right half
/// green. The file stays when `keepFile` (for a test that lets the pixels go and reads them again).
std::shared_ptr<Texture> HalvesFromFile(int w, int h, const std::string& name, bool keepFile = false) {
    auto made = Solid(w, h, [w](int x, int) { return x < w / 2 ? Pixel{255, 0, 0, 255} : Pixel{0, 255, 0, 255}; });
    if (!made || !made->SavePng(TempPng(name))) return nullptr;
    auto texture = Texture::FromFile(TempPng(name));
    if (!keepFile) std::filesystem::remove(TempPng(name));
    return texture;
}
}  // namespace

TEST_F(RenderTest, PicturesFromFilesAreUploadedAtWhatTheOutputShowsOfThem) {
    // The right half of a large picture fills the output; a small picture from a file and a large
    // one made by code sit in the corners.
    auto art = HalvesFromFile(512, 512, "pomelade-art-");
    auto icon = HalvesFromFile(64, 64, "pomelade-icon-");
    auto made = Solid(512, 512, [](int, int) { return Pixel{255, 255, 0, 255}; });
    ASSERT_TRUE(art && icon && made);
    GameObject* canvas = MakeCanvas("C", 0);
    auto half = Sprite::FromTexture(art);
    half->pixelRect = {256, 0, 256, 512};
    Full(canvas, Color::White())->sprite = half;
    MakeImage("icon", canvas, {40, 40})->sprite = Sprite::FromTexture(icon);
    Image* corner = MakeImage("made", canvas, {40, 40});
    corner->sprite = Sprite::FromTexture(made);
    corner->transform().SetAnchoredPosition({100, 200});

    auto fitted = Renderer::CreateOffscreen(375, 667);
    auto plain = Renderer::CreateOffscreen(375, 667);
    ASSERT_TRUE(fitted && plain);
    fitted->SetFitTexturesToOutput(750, 1334);
    auto frame = [&](Renderer& r) {
        r.BeginFrame();
        FitRootCanvases(scene, {375, 667});
        DrawCanvases(scene, r);
        return r.ReadPixels();
    };
    const std::vector<uint8_t> small = frame(*fitted), full = frame(*plain);
    EXPECT_EQ(fitted->TextureScale(), 0.5f);
    EXPECT_EQ(plain->TextureScale(), 1.f);
    EXPECT_EQ(fitted->UploadedTextureBytes(), size_t{256 * 256 + 64 * 64 + 512 * 512} * 4);
    EXPECT_EQ(plain->UploadedTextureBytes(), size_t{512 * 512 + 64 * 64 + 512 * 512} * 4);
    // The sprite's rectangle maps onto the smaller copy: the same picture, no red from the other half.
    ASSERT_EQ(small.size(), full.size());
    int worst = 0;
    for (size_t i = 0; i < small.size(); ++i) worst = std::max(worst, std::abs(int(small[i]) - int(full[i])));
    EXPECT_LE(worst, 8);
    pixels = small;
    width = 375;
    EXPECT_EQ(At(5, 333).r, 0);
    EXPECT_EQ(At(5, 333).g, 255);
}

TEST_F(RenderTest, TheTextureScaleIsTheLargerSidesShareOfTheArtsSizeRoundedUpToAnEighth) {
    struct Case {
        int w, h;
        float scale;
    };
    for (const Case& c : {Case{375, 667, 0.5f}, Case{450, 800, 0.625f}, Case{750, 1334, 1}, Case{1500, 2668, 1},
                          Case{1280, 720, 1}, Case{300, 1000, 0.75f}, Case{40, 60, 0.125f}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        auto r = Renderer::CreateOffscreen(c.w, c.h);
        ASSERT_NE(r, nullptr);
        r->SetFitTexturesToOutput(750, 1334);
        r->BeginFrame();
        EXPECT_EQ(r->TextureScale(), c.scale);
        r->SetFitTexturesToOutput(0, 0);
        EXPECT_EQ(r->TextureScale(), 1.f);
    }
}

TEST_F(RenderTest, AWindowMakesItsPicturesAgainOnceANewSizeHolds) {
    // SDL's display-less video driver, which SDL takes only when it is asked for by name.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    const int started = SDL_VideoInit("dummy");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
    ASSERT_EQ(started, 0) << SDL_GetError();
    SDL_Window* sdlWindow = SDL_CreateWindow("t", 0, 0, 750, 1334, SDL_WINDOW_RESIZABLE);
    ASSERT_NE(sdlWindow, nullptr) << SDL_GetError();
    {
        auto window = Renderer::CreateForWindow(sdlWindow, false);
        ASSERT_NE(window, nullptr);
        window->SetReleasePixelsAfterUpload(true);
        window->SetFitTexturesToOutput(750, 1334);
        auto art = HalvesFromFile(512, 512, "pomelade-resized-", true);
        ASSERT_NE(art, nullptr);
        GameObject* canvas = MakeCanvas("C", 0);
        Full(canvas, Color::White())->sprite = Sprite::FromTexture(art);
        auto frame = [&] {
            window->BeginFrame();
            FitRootCanvases(scene, {static_cast<float>(window->OutputWidth()), static_cast<float>(window->OutputHeight())});
            DrawCanvases(scene, *window);
            window->Present();
        };
        frame();
        EXPECT_EQ(window->UploadedTextureBytes(), size_t{512 * 512 * 4});
        // Dragged smaller: nothing is made again while the size keeps changing, nor at once after.
        for (int w : {700, 600, 500, 375}) {
            SDL_SetWindowSize(sdlWindow, w, w * 1334 / 750);
            frame();
        }
        EXPECT_EQ(window->OutputWidth(), 375);
        EXPECT_EQ(window->TextureScale(), 1.f);
        for (int i = 0; i < 20; ++i) frame();
        EXPECT_EQ(window->TextureScale(), 0.5f);
        EXPECT_EQ(window->UploadedTextureBytes(), size_t{256 * 256 * 4}) << "read from the file again, at half size";
    }
    SDL_DestroyWindow(sdlWindow);
    SDL_VideoQuit();
    std::filesystem::remove(TempPng("pomelade-resized-"));
}

TEST(RendererChoice, OpenGlDrawnByTheProcessorIsToldFromAGraphicsChip) {
    struct Case {
        const char* glRenderer;
        bool onTheProcessor;
    };
    for (const Case& c : {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true}, Case{"softpipe", true},
                          Case{"Mesa X11 Software Rasterizer", true}, Case{"GDI Generic", true},
                          Case{"D3D12 (Microsoft Basic Render Driver)", true}, Case{"Apple Software Renderer", true},
                          Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
                          Case{"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
                          Case{"SVGA3D; build: RELEASE;  LLVM;", false}, Case{"", false}}) {
        SCOPED_TRACE(c.glRenderer);
        EXPECT_EQ(Renderer::IsSoftwareOpenGl(c.glRenderer), c.onTheProcessor);
    }
}

TEST_F(RenderTest, AStretchedBackdropIsDrawnWholeAndInOrder) {
    // A 32 x 400 vertical ramp stretched past every edge of the output, as the game's backdrop is
    // (the software renderer draws it in bands): no row is left out, none out of order.
    auto ramp = Solid(32, 400, [](int, int y) { return Pixel{y * 255 / 399, 40, 255 - y * 255 / 399, 255}; });
    GameObject* canvas = MakeCanvas("C", 0);
    Image* back = MakeImage("back", canvas, {0, 0});
    back->transform().StretchToParent();
    back->transform().SetSizeDelta({16, 16});
    back->sprite = Sprite::FromTexture(ramp);
    for (const auto& [w, h] : {std::pair{750, 1334}, std::pair{450, 800}, std::pair{333, 1001}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Draw(w, h);
        int last = -1;
        for (int y = 0; y < h; ++y) {
            const Pixel p = At(w / 2, y);
            ASSERT_EQ(p.g, 40) << "row " << y << " not drawn";
            ASSERT_GE(p.r, last) << "row " << y;
            last = p.r;
            ASSERT_EQ(At(0, y).r, p.r);
            ASSERT_EQ(At(w - 1, y).r, p.r);
        }
        EXPECT_GT(last, 240);
    }
}
