#include "engine/render/Resample.h"

#include <gtest/gtest.h>

namespace {
using eng::ScaleRgbaDown;
using Px = std::vector<uint8_t>;

Px Fill(size_t pixels, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    Px px;
    for (size_t i = 0; i < pixels; ++i) px.insert(px.end(), {r, g, b, a});
    return px;
}

TEST(ScaleRgbaDown, EachPixelIsTheAreaItCoversWeightedByAlpha) {
    struct Case {
        const char* what;
        int w, h, dw, dh;
        Px in, out;
    };
    const Case cases[] = {
        {"one colour stays itself", 4, 2, 2, 1, Fill(8, 10, 20, 30, 40), Fill(2, 10, 20, 30, 40)},
        {"halves average", 2, 1, 1, 1, {0, 0, 0, 255, 200, 100, 50, 255}, {100, 50, 25, 255}},
        // Output pixel 0 covers source 0 and half of 1; pixel 1 the other half of 1 and 2.
        {"fractional coverage", 3, 1, 2, 1, {0, 0, 0, 255, 90, 90, 90, 255, 180, 180, 180, 255},
         {30, 30, 30, 255, 150, 150, 150, 255}},
        // A clear pixel (black, as encoders leave them) does not darken the edge beside it.
        {"clear pixels lend no colour", 2, 1, 1, 1, {255, 0, 0, 255, 0, 0, 0, 0}, {255, 0, 0, 128}},
        {"all clear", 2, 2, 1, 1, Px(16, 0), Px(4, 0)},
        {"rows too", 1, 2, 1, 1, {0, 0, 0, 255, 0, 0, 0, 0}, {0, 0, 0, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ScaleRgbaDown(c.in, c.w, c.h, c.dw, c.dh), c.out);
    }
}

TEST(ScaleRgbaDown, SizesItCannotMakeGiveNothing) {
    const Px four(4 * 4 * 4, 7);
    EXPECT_TRUE(ScaleRgbaDown(four, 4, 4, 0, 2).empty());
    EXPECT_TRUE(ScaleRgbaDown(four, 4, 4, 5, 2).empty());  // larger, not smaller
    EXPECT_TRUE(ScaleRgbaDown(Px(8, 0), 4, 4, 2, 2).empty());  // fewer pixels than the size says
    EXPECT_EQ(ScaleRgbaDown(four, 4, 4, 4, 4), four);
}
}  // namespace
