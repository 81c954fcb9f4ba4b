// Images drawn offscreen: a big nine-slice image samples only its own sprite, with its borders
// scaled by the multiplier and the canvas, however large the atlas it comes from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "UiTestKit.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/render/Texture.h"

using namespace eng;

namespace {
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << c.r << "," << c.g << "," << c.b; }
};
constexpr Rgb kMagenta{255, 0, 255}, kGreen{0, 255, 0}, kBlue{0, 0, 255};

/// A 160 x 160 panel with 40-pixel green borders round a blue middle, far into a 2048 x 2048
/// magenta atlas (as big as the game's interface atlas): a piece sampling outside the panel shows magenta.
std::shared_ptr<Sprite> PanelInBigAtlas() {
    constexpr int kSize = 2048, kX = 1880, kY = 1880, kW = 160, kBorder = 40;
    std::vector<uint8_t> px(static_cast<size_t>(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int sx = x - kX, sy = y - kY;
            Rgb c = kMagenta;
            if (sx >= 0 && sy >= 0 && sx < kW && sy < kW) {
                const bool border = sx < kBorder || sy < kBorder || sx >= kW - kBorder || sy >= kW - kBorder;
                c = border ? kGreen : kBlue;
            }
            uint8_t* d = &px[(static_cast<size_t>(y) * kSize + x) * 4];
            d[0] = static_cast<uint8_t>(c.r), d[1] = static_cast<uint8_t>(c.g), d[2] = static_cast<uint8_t>(c.b), d[3] = 255;
        }
    auto sprite = Sprite::FromTexture(Texture::FromPixels(kSize, kSize, std::move(px)), 2);
    sprite->name = "panel";
    sprite->pixelRect = {kX, kY, kW, kW};
    for (float& b : sprite->border) b = kBorder;
    return sprite;
}

using ImageDraw = uitest::UiTest;
}  // namespace

TEST_F(ImageDraw, LargeSlicedImageDrawsOnlyItsSpriteWithScaledBorders) {
    const auto sprite = PanelInBigAtlas();
    struct Case {
        float canvasScale, multiplier;
    };
    // 0.05: borders of 400 units each, wider than half the image, shrink to meet in the middle.
    const Case cases[] = {{1, 1}, {1, 2.5f}, {0.6f, 2.5f}, {1.37f, 2.5f}, {1.37f, 6}, {1, 0.05f}};
    constexpr float kW = 690, kH = 942;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "canvas scale " << c.canvasScale << ", multiplier " << c.multiplier);
        GameObject* canvas = scene.CreateGameObject("C");
        canvas->AddComponent<Canvas>();
        auto* scaler = canvas->AddComponent<CanvasScaler>();
        scaler->uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
        scaler->scaleFactor = c.canvasScale;
        Image* img = MakeImage("panel", canvas, {kW, kH});
        img->sprite = sprite;
        img->type = Image::Type::Sliced;
        img->pixelsPerUnitMultiplier = c.multiplier;
        const int w = static_cast<int>(750 * c.canvasScale), h = static_cast<int>(1000 * c.canvasScale);
        auto renderer = RenderOffscreen(scene, w, h);
        ASSERT_NE(renderer, nullptr);
        const std::vector<uint8_t> px = renderer->ReadPixels();
        auto at = [&](int x, int y) {
            const size_t i = (static_cast<size_t>(y) * w + x) * 4;
            return Rgb{px[i], px[i + 1], px[i + 2]};
        };
        const int left = static_cast<int>(w * 0.5f - kW * 0.5f * c.canvasScale) + 1;
        const int right = static_cast<int>(w * 0.5f + kW * 0.5f * c.canvasScale) - 1;
        const int top = static_cast<int>(h * 0.5f - kH * 0.5f * c.canvasScale) + 1;
        const int bottom = static_cast<int>(h * 0.5f + kH * 0.5f * c.canvasScale) - 1;
        int foreign = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) foreign += !(at(x, y) == kGreen || at(x, y) == kBlue);
        EXPECT_EQ(foreign, 0) << "pixels inside the panel that are not the panel's";

        // The left border: 40 pixels at 2 pixels a unit, over the multiplier, capped at half the width.
        const float border = std::min(40.f / (2 * c.multiplier), kW * 0.5f) * c.canvasScale;
        const int mid = h / 2, edge = static_cast<int>(w * 0.5f - kW * 0.5f * c.canvasScale + border);
        EXPECT_EQ(at(edge - 2, mid), kGreen);
        if (border + 2 < kW * 0.5f * c.canvasScale) {
            EXPECT_EQ(at(edge + 2, mid), kBlue);
        }
        scene.DestroyImmediate(canvas);
    }
}
