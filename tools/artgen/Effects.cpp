// Particle sprites. They are drawn white (with light and shade as alpha and grey) so a burst can
// tint them to any fruit's juice.
#include "tools/artgen/Effects.h"

#include "tools/artgen/Paint.h"

#include <cmath>
#include <functional>
#include <string>

namespace artgen {
namespace {

Sprite square(const std::string& name, int side, const std::function<void(cairo_t*)>& paint) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(image);
    // Unit square [-1, 1] with a one-pixel margin, so nothing touches the edge.
    cairo_translate(cr, side / 2.0, side / 2.0);
    cairo_scale(cr, side / 2.0 - 1, side / 2.0 - 1);
    paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image);
    return {name, image};
}

// A round drop: solid body, a slightly darker rim for volume, a bright gloss up-left.
void drop(cairo_t* cr) {
    cairo_pattern_t* body = cairo_pattern_create_radial(-0.2, 0.25, 0.1, 0, 0, 0.95);
    cairo_pattern_add_color_stop_rgba(body, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(body, 0.7, 0.88, 0.88, 0.88, 1);
    cairo_pattern_add_color_stop_rgba(body, 0.86, 0.74, 0.74, 0.74, 0.95);
    // A soft rim: the sprite is drawn far larger than its pixels, so a hard edge would show steps.
    cairo_pattern_add_color_stop_rgba(body, 1, 0.7, 0.7, 0.7, 0);
    cairo_arc(cr, 0, 0, 0.95, 0, 2 * kPi);
    cairo_set_source(cr, body);
    cairo_fill(cr);
    cairo_pattern_destroy(body);
    // Gloss (y grows downwards in the image).
    cairo_save(cr);
    cairo_translate(cr, -0.32, -0.36);
    cairo_scale(cr, 0.26, 0.18);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
}

// Four long points and a soft halo: the twinkle of a fresh cut.
void spark(cairo_t* cr) {
    cairo_pattern_t* glow = cairo_pattern_create_radial(0, 0, 0, 0, 0, 0.7);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 0.8);
    cairo_pattern_add_color_stop_rgba(glow, 0.35, 1, 1, 1, 0.25);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
    cairo_arc(cr, 0, 0, 0.7, 0, 2 * kPi);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    constexpr int kPoints = 4;
    for (int i = 0; i < 2 * kPoints; ++i) {
        const double a = kPi * i / kPoints - kPi / 2;
        const double r = i % 2 == 0 ? 0.98 : 0.16;
        const double x = r * std::cos(a), y = r * std::sin(a);
        i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
}

// A wobbly soft splat of flesh: a lumpy disc with a soft edge.
void pulp(cairo_t* cr) {
    Rng rng(7);
    double bumps[7];
    for (double& b : bumps) b = rng.range(0.82, 1.0);
    closedCurve(cr, [&](double t) {
        const double k = t / (2 * kPi) * 7;
        const int i = int(k) % 7;
        const double f = k - std::floor(k), s = f * f * (3 - 2 * f);
        const double r = 0.9 * (bumps[i] + (bumps[(i + 1) % 7] - bumps[i]) * s);
        return Point{r * std::sin(t), -r * std::cos(t)};
    });
    cairo_pattern_t* fill = cairo_pattern_create_radial(0, 0, 0, 0, 0, 0.92);
    cairo_pattern_add_color_stop_rgba(fill, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(fill, 0.6, 0.94, 0.94, 0.94, 0.9);
    cairo_pattern_add_color_stop_rgba(fill, 1, 0.85, 0.85, 0.85, 0.15);
    cairo_set_source(cr, fill);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);
}

}  // namespace

std::vector<Sprite> paintEffects() {
    std::vector<Sprite> out;
    out.push_back(square("drop", 64, drop));
    out.push_back(square("spark", 64, spark));
    out.push_back(square("pulp", 48, pulp));
    return out;
}

}  // namespace artgen
