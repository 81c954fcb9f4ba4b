// Small drawing helpers shared by the fruit painters: colours, shapes, soft fills.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <numbers>

namespace artgen {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

constexpr Rgb hex(std::uint32_t v) {
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

Rgb mix(Rgb a, Rgb b, double t);
// k > 0 moves towards white, k < 0 towards black; |k| = 1 reaches it.
Rgb shade(Rgb c, double k);

// A shadow tone: darker and more saturated, so shading stays colourful instead of going grey.
Rgb deepen(Rgb c, double amount);

void setColour(cairo_t* cr, Rgb c, double alpha = 1.0);
void addStop(cairo_pattern_t* p, double offset, Rgb c, double alpha = 1.0);

struct Point {
    double x = 0, y = 0;
};

// A closed outline sampled from t in [0, 2pi): t = 0 is the top, t = pi the bottom.
void closedCurve(cairo_t* cr, const std::function<Point(double t)>& at, int samples = 360);
void ellipsePath(cairo_t* cr, double cx, double cy, double rx, double ry, double rotation = 0);
// Almond leaf from base to tip; width is the widest point across.
void leafPath(cairo_t* cr, Point base, Point tip, double width, double bend = 0);

// A soft pink cheek: a flattened radial fade of radius rx at (x, y).
void blush(cairo_t* cr, double x, double y, double rx, double alpha);

// Deterministic per-fruit noise, the same on every compiler and library.
class Rng {
public:
    explicit Rng(std::uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    double next() {  // in [0, 1)
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return (state_ & 0xFFFFFF) / double(0x1000000);
    }
    double range(double lo, double hi) { return lo + (hi - lo) * next(); }

private:
    std::uint32_t state_;
};

constexpr double kPi = std::numbers::pi;

}  // namespace artgen
