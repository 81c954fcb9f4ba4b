// Can every player tell a fruit from the ones one or two levels away? Each fruit of the shipped atlas is
// scaled to the same size and seen with normal vision and with the three common colour-vision
// deficiencies (Machado, Oliveira and Fernandes 2009, severity 1, applied in linear RGB). Two fruits
// pass when their mean colours differ by a clear CIEDE2000 margin in every view, or when their
// silhouettes differ on their own (intersection over union of the alpha masks). The contact sheet of the
// four views goes to <build>/screenshots/fruit-vision.png.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Measures how well fruits up to two levels apart can be told apart, by colour and by outline.
// loadFruit scales a sprite to a common square and keeps linear colour and alpha per pixel.
// meanLab reduces those pixels to one Lab colour per view, deltaE2000 measures the distance
// between two such colours, and iou compares the alpha masks. The smallest distance over all views
// and the overlap decide each pair. A second test holds the distance formula to known values,
// since the threshold means nothing without it.
constexpr int kLevels = 11;
constexpr int kSide = 128;  // every fruit is compared at this size, whatever its size in the game

// A pair is told apart when its mean colours are this far apart in every view: ΔE00 of 10 is a
// difference seen at a glance between two flat patches (2.3 is the just noticeable one)...
constexpr double kMinDeltaE = 10.0;
// ... or when this little of their silhouettes overlaps (round fruits of the same outline reach 0.95).
constexpr double kMaxIoU = 0.86;

using Mat3 = std::array<std::array<double, 3>, 3>;

// The matrix works on linear RGB, so colours must be through toLinear first. The name labels the
// contact sheet and the failure messages.
struct View {
    const char* name;
    Mat3 m;
};

// Each matrix row adds up to 1 within rounding, for instance 0.152286 + 1.052583 - 0.204868, so
// greys look the same in every view.
const std::array<View, 4> kViews = {{
    {"normal", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {"protanopia", {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia", {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia", {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}},
}};

double toLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double toSrgb(double c) {
    // Keeps the result in 0..1, so that the contact sheet can round it to a byte without spilling
    // into the next channel.
    c = std::clamp(c, 0.0, 1.0);
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

using Rgb = std::array<double, 3>;  // linear RGB, 0..1

Rgb apply(const Mat3& m, const Rgb& c) {
    Rgb out{};
    // The matrices have negative entries and entries above 1, so results can leave the range: full
    // red under tritanopia gives 1.2555 and -0.0784, held to 1 and 0.
    for (int i = 0; i < 3; ++i) out[i] = std::clamp(m[i][0] * c[0] + m[i][1] * c[1] + m[i][2] * c[2], 0.0, 1.0);
    return out;
}

struct Lab {
    double L, a, b;
};

Lab toLab(const Rgb& c) {
    const double x = 0.4124564 * c[0] + 0.3575761 * c[1] + 0.1804375 * c[2];
    const double y = 0.2126729 * c[0] + 0.7151522 * c[1] + 0.0721750 * c[2];
    const double z = 0.0193339 * c[0] + 0.1191920 * c[1] + 0.9503041 * c[2];
    // The two branches meet at t = 216/24389, where both give 6/29, so there is no jump between
    // dark and light colours.
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    // Divides by the white point, which is what the matrix rows add up to. White therefore comes
    // out at L 100 with a and b practically 0.
    const double fx = f(x / 0.95047), fy = f(y), fz = f(z / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// CIEDE2000 (Sharma, Wu and Dalal 2005), kL = kC = kH = 1.
double deltaE2000(const Lab& p, const Lab& q) {
    constexpr double kPi = std::numbers::pi;
    auto deg = [&](double r) { return r * 180 / kPi; };
    auto rad = [&](double d) { return d * kPi / 180; };
    const double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b), cm = (c1 + c2) / 2;
    // Stretches the a axis for colours near grey: g is 0.5 at zero chroma and falls towards 0 as
    // chroma grows.
    const double g = 0.5 * (1 - std::sqrt(std::pow(cm, 7) / (std::pow(cm, 7) + std::pow(25.0, 7))));
    const double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
    const double C1 = std::hypot(a1, p.b), C2 = std::hypot(a2, q.b);
    auto hue = [&](double b, double a) {
        if (a == 0 && b == 0) return 0.0;
        const double h = deg(std::atan2(b, a));
        // atan2 gives -180 to 180 degrees; the mean hue below expects 0 to 360.
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
    const double dL = q.L - p.L, dC = C2 - C1;
    double dh = 0;
    // A grey has no hue, so if either colour is one the hue difference stays 0.
    if (C1 * C2 != 0) {
        dh = h2 - h1;
        // Takes the short way round the circle: from 350 to 10 degrees is -340 at first and
        // becomes 20.
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
    }
    // Keeps the sign of dh, which matters in the product with dC in the last term of the result.
    const double dH = 2 * std::sqrt(C1 * C2) * std::sin(rad(dh / 2));
    const double Lm = (p.L + q.L) / 2, Cm = (C1 + C2) / 2;
    // With a grey in the pair its hue is 0, so the plain sum is already the hue of the other
    // colour.
    double hm = h1 + h2;
    if (C1 * C2 != 0) {
        // Hues more than 180 apart are averaged across 0: 350 and 10 give 0, and 20 and 300 give
        // 340, not 160.
        if (std::abs(h1 - h2) <= 180) hm = (h1 + h2) / 2;
        else hm = (h1 + h2 < 360) ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos(rad(hm - 30)) + 0.24 * std::cos(rad(2 * hm)) +
                     0.32 * std::cos(rad(3 * hm + 6)) - 0.20 * std::cos(rad(4 * hm - 63));
    // Peaks at 30 degrees for a mean hue of 275, in the blues, and fades quickly on both sides. It
    // drives rt, which ties the chroma and hue differences together there.
    const double dTheta = 30 * std::exp(-std::pow((hm - 275) / 25, 2));
    const double rc = 2 * std::sqrt(std::pow(Cm, 7) / (std::pow(Cm, 7) + std::pow(25.0, 7)));
    // Is 1 at a mean lightness of 50 and grows towards both ends, so the same lightness step
    // counts for less among very dark or very light colours.
    const double sl = 1 + 0.015 * std::pow(Lm - 50, 2) / std::sqrt(20 + std::pow(Lm - 50, 2));
    const double sc = 1 + 0.045 * Cm, sh = 1 + 0.015 * Cm * t;
    const double rt = -std::sin(rad(2 * dTheta)) * rc;
    return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) + rt * (dC / sc) * (dH / sh));
}

// One fruit at kSide × kSide: straight linear colour and alpha per pixel.
struct Fruit {
    // Row by row, with pixel (i, j) at j * kSide + i; alpha uses the same index.
    std::vector<Rgb> colour;
    std::vector<double> alpha;
};

// Borrows the atlas surface and copies the pixels out of its own, so the caller may destroy the
// atlas once all fruits are loaded.
Fruit loadFruit(cairo_surface_t* atlas, const nlohmann::json& sprite) {
    const int x = sprite.at("x"), y = sprite.at("y"), w = sprite.at("w"), h = sprite.at("h");
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    cairo_t* cr = cairo_create(s);
    // Fits the longer side and keeps the proportions: a 64 by 32 sprite is doubled to 128 by 64,
    // and the rest of the square stays clear.
    const double k = double(kSide) / std::max(w, h);
    cairo_scale(cr, k, k);
    // Set after the scale, so the offset is in atlas pixels and brings the sprite's corner to the
    // origin. The rectangle then keeps neighbouring sprites out.
    cairo_set_source_surface(cr, atlas, -x, -y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_destroy(cr);
    // Cairo may still hold back drawing; it has to be finished before the pixels are read
    // directly.
    cairo_surface_flush(s);
    Fruit f;
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int j = 0; j < kSide; ++j) {
        for (int i = 0; i < kSide; ++i) {
            const std::uint32_t p = *reinterpret_cast<const std::uint32_t*>(data + j * stride + i * 4);
            const double a = (p >> 24) / 255.0;
            Rgb c{};
            // Clear pixels stay black, which avoids dividing by zero and does no harm, as they
            // weigh nothing in the mean.
            if (a > 0) {
                // Alpha is divided out before toLinear because the curve applies to straight
                // colour: red 64 at alpha 128 is 0.5, and then about 0.214 linear.
                c = {toLinear(((p >> 16) & 0xFF) / 255.0 / a), toLinear(((p >> 8) & 0xFF) / 255.0 / a),
                     toLinear((p & 0xFF) / 255.0 / a)};
            }
            f.colour.push_back(c);
            f.alpha.push_back(a);
        }
    }
    cairo_surface_destroy(s);
    return f;
}

Lab meanLab(const Fruit& f, const Mat3& m) {
    Rgb sum{};
    double weight = 0;
    for (size_t i = 0; i < f.alpha.size(); ++i) {
        // The view is applied to each pixel and not to the mean, because the clamping in apply
        // makes the two differ for strong colours.
        const Rgb c = apply(m, f.colour[i]);
        for (int k = 0; k < 3; ++k) sum[k] += c[k] * f.alpha[i];
        weight += f.alpha[i];
    }
    // The fruit must have some visible pixel, or the weight is zero.
    for (double& v : sum) v /= weight;
    return toLab(sum);
}

double iou(const Fruit& a, const Fruit& b) {
    int both = 0, either = 0;
    for (size_t i = 0; i < a.alpha.size(); ++i) {
        // A pixel belongs to the silhouette from half coverage on, so faint edge pixels do not
        // count.
        const bool p = a.alpha[i] >= 0.5, q = b.alpha[i] >= 0.5;
        both += p && q;
        either += p || q;
    }
    // With 9000 pixels in both masks and 12000 in either, the overlap is 0.75. Two empty masks
    // count as the same shape.
    return either ? double(both) / either : 1.0;
}

// Four rows (the views) of the eleven fruits on a light card.
void writeContactSheet(const std::vector<Fruit>& fruits, const fs::path& file) {
    constexpr int kCell = kSide + 12, kLabel = 130;
    const int w = kLabel + kLevels * kCell, h = int(kViews.size()) * kCell;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.96, 0.94, 0.9);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.2, 0.15, 0.15);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 16);
    for (size_t v = 0; v < kViews.size(); ++v) {
        cairo_move_to(cr, 10, v * kCell + kCell / 2.0 + 5);
        cairo_show_text(cr, kViews[v].name);
    }
    cairo_destroy(cr);
    cairo_surface_flush(sheet);
    unsigned char* data = cairo_image_surface_get_data(sheet);
    const int stride = cairo_image_surface_get_stride(sheet);
    for (size_t v = 0; v < kViews.size(); ++v) {
        for (int level = 0; level < kLevels; ++level) {
            const Fruit& f = fruits[level];
            const int ox = kLabel + level * kCell + 6, oy = int(v) * kCell + 6;
            for (int j = 0; j < kSide; ++j) {
                for (int i = 0; i < kSide; ++i) {
                    const double a = f.alpha[j * kSide + i];
                    if (a <= 0) continue;
                    auto* px = reinterpret_cast<std::uint32_t*>(data + (oy + j) * stride + (ox + i) * 4);
                    const Rgb bg{toLinear(((*px >> 16) & 0xFF) / 255.0), toLinear(((*px >> 8) & 0xFF) / 255.0),
                                 toLinear((*px & 0xFF) / 255.0)};
                    const Rgb c = apply(kViews[v].m, f.colour[j * kSide + i]);
                    std::uint32_t out = 0xFF000000u;
                    for (int k = 0; k < 3; ++k) {
                        const double s = toSrgb(c[k] * a + bg[k] * (1 - a));
                        out |= std::uint32_t(std::lround(s * 255)) << (16 - 8 * k);
                    }
                    *px = out;
                }
            }
        }
    }
    cairo_surface_mark_dirty(sheet);
    fs::create_directories(file.parent_path());
    cairo_surface_write_to_png(sheet, file.c_str());
    cairo_surface_destroy(sheet);
    // The labels' font stays in cairo's and fontconfig's caches until the process ends; let both
    // go, so LeakSanitizer sees nothing left.
    cairo_debug_reset_static_data();
    FcFini();
}

TEST(FruitVision, NeighbouringFruitsAreToldApartInEveryView) {
    const fs::path dir = fs::path(POMELADE_ASSETS_DIR) / "Atlas";
    std::ifstream in(dir / "Watermelon.json");
    ASSERT_TRUE(in) << "no fruit atlas in " << dir;
    const nlohmann::json doc = nlohmann::json::parse(in);
    cairo_surface_t* atlas = cairo_image_surface_create_from_png((dir / doc.at("texture").get<std::string>()).c_str());
    ASSERT_EQ(cairo_surface_status(atlas), CAIRO_STATUS_SUCCESS);

    std::vector<Fruit> fruits;
    for (int level = 1; level <= kLevels; ++level) {
        const std::string name = std::to_string(level) + "_1";
        const auto sprite = std::find_if(doc.at("sprites").begin(), doc.at("sprites").end(),
                                         [&](const nlohmann::json& s) { return s.at("name") == name; });
        ASSERT_NE(sprite, doc.at("sprites").end()) << name;
        fruits.push_back(loadFruit(atlas, *sprite));
    }
    cairo_surface_destroy(atlas);
    // Written before the pairs are judged, so the sheet is there to look at when one of them
    // fails.
    writeContactSheet(fruits, fs::path(POMELADE_BINARY_DIR) / "screenshots" / "fruit-vision.png");

    for (int a = 0; a < kLevels; ++a) {
        // Indices count from 0, and the last fruits have fewer partners above them: ten pairs one
        // level apart and nine two levels apart.
        for (int b = a + 1; b <= std::min(a + 2, kLevels - 1); ++b) {
            const double overlap = iou(fruits[a], fruits[b]);
            double worst = 1e9;
            const char* worstView = "";
            for (const View& v : kViews) {
                const double d = deltaE2000(meanLab(fruits[a], v.m), meanLab(fruits[b], v.m));
                // The weakest view decides, so a pair far apart in normal vision still needs its
                // distance in the other three.
                if (d < worst) worst = d, worstView = v.name;
            }
            // Goes into gtest's report under keys such as pair_1_2, which shows the margins of
            // passing pairs too.
            RecordProperty("pair_" + std::to_string(a + 1) + "_" + std::to_string(b + 1),
                           std::to_string(worst) + " " + worstView + " iou " + std::to_string(overlap));
            EXPECT_TRUE(worst >= kMinDeltaE || overlap <= kMaxIoU)
                << "levels " << a + 1 << " and " << b + 1 << ": mean colours only ΔE00 " << worst << " apart ("
                << worstView << ") and silhouettes overlap " << overlap;
        }
    }
}

TEST(FruitVision, ColourDifferenceMatchesPublishedPairs) {
    // Two pairs of Sharma, Wu and Dalal's test data: the formula above is the one the threshold assumes.
    EXPECT_NEAR(deltaE2000({50, 2.6772, -79.7751}, {50, 0, -82.7485}), 2.0425, 1e-4);
    // The hues are 0 and about 332 degrees, so this pair also takes the paths that wrap around the
    // circle: the difference becomes about -28 and the mean about 346.
    EXPECT_NEAR(deltaE2000({50, 2.5, 0}, {73, 25, -18}), 27.1492, 1e-4);
}

}  // namespace
