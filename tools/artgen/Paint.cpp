/*
 * Colour arithmetic and cairo path building for the painters. The path functions only append to
 * the context's current path, leaving the fill or stroke to the caller, while blush paints at once
 * and restores the graphics state. Colours are plain doubles from 0 to 1, and shade is built on
 * mix.
 */
#include "tools/artgen/Paint.h"

#include <algorithm>
#include <cmath>

namespace artgen {

// t is not clamped here, so values outside 0 to 1 run past a or b.
Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb shade(Rgb c, double k) {
    k = std::clamp(k, -1.0, 1.0);
    return k >= 0 ? mix(c, {1, 1, 1}, k) : mix(c, {0, 0, 0}, -k);
}

// With amount 1, a channel at 1 becomes 0.62 and one at 0.5 becomes about 0.22, as saturation
// rises from 0.5 to 0.65.
Rgb deepen(Rgb c, double amount) {
    const double hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    // Black has no brightest channel to divide by below.
    if (hi <= 0) {
        return c;
    }
    // Scale the value down and push the channels away from the brightest one (more saturation).
    const double v = hi * (1.0 - 0.38 * amount);
    const double sat = (hi - lo) / hi;
    const double newSat = std::min(1.0, sat + 0.3 * amount * (1.0 - sat));
    auto channel = [&](double x) {
        const double rel = (hi - x) / hi;  // 0 for the brightest channel
        // A grey has no hue to strengthen, so it is only darkened.
        const double scaled = sat > 0 ? rel * newSat / sat : 0;
        return v * (1.0 - std::min(1.0, scaled));
    };
    return {channel(c.r), channel(c.g), channel(c.b)};
}

void setColour(cairo_t* cr, Rgb c, double alpha) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void addStop(cairo_pattern_t* p, double offset, Rgb c, double alpha) {
    cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, alpha);
}

void closedCurve(cairo_t* cr, const std::function<Point(double t)>& at, int samples) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < samples; ++i) {
        // t stops one step short of 2pi, because closing the path draws the last segment.
        const Point p = at(2 * kPi * i / samples);
        if (i == 0) {
            cairo_move_to(cr, p.x, p.y);
        } else {
            cairo_line_to(cr, p.x, p.y);
        }
    }
    cairo_close_path(cr);
}

void ellipsePath(cairo_t* cr, double cx, double cy, double rx, double ry, double rotation) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, rotation);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_close_path(cr);
    // The path survives the restore, so a later stroke keeps an even width instead of being
    // stretched by rx and ry.
    cairo_restore(cr);
}

void leafPath(cairo_t* cr, Point base, Point tip, double width, double bend) {
    const double dx = tip.x - base.x, dy = tip.y - base.y;
    const double len = std::hypot(dx, dy);
    if (len <= 0) {
        return;
    }
    // Normal to the midrib; bend pushes both sides the same way for a curled leaf.
    const double nx = -dy / len, ny = dx / len;
    const double w = width * 0.5 * 1.33;  // a cubic's bulge reaches 3/4 of its control offset
    // Base and tip stay put: with len 40 and bend 0.1 the controls move by 4 and the middle by 3.
    const double bx = nx * bend * len, by = ny * bend * len;
    cairo_new_sub_path(cr);
    cairo_move_to(cr, base.x, base.y);
    cairo_curve_to(cr, base.x + dx * 0.25 + nx * w + bx, base.y + dy * 0.25 + ny * w + by,
                   base.x + dx * 0.75 + nx * w * 0.8 + bx, base.y + dy * 0.75 + ny * w * 0.8 + by, tip.x, tip.y);
    cairo_curve_to(cr, base.x + dx * 0.75 - nx * w * 0.8 + bx, base.y + dy * 0.75 - ny * w * 0.8 + by,
                   base.x + dx * 0.25 - nx * w + bx, base.y + dy * 0.25 - ny * w + by, base.x, base.y);
    cairo_close_path(cr);
}

void blush(cairo_t* cr, double x, double y, double rx, double alpha) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, 1.0, 0.58);
    cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, rx);
    cairo_pattern_add_color_stop_rgba(p, 0, 1.0, 0.36, 0.52, alpha);
    cairo_pattern_add_color_stop_rgba(p, 0.6, 1.0, 0.40, 0.55, alpha * 0.7);
    // Alpha reaches 0 exactly at rx, so the filled arc shows no rim.
    cairo_pattern_add_color_stop_rgba(p, 1, 1.0, 0.45, 0.58, 0);
    cairo_set_source(cr, p);
    // A path left on the context would be filled too, so callers start with an empty one.
    cairo_arc(cr, 0, 0, rx, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
}

}  // namespace artgen
