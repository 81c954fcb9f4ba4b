// The interface art shares the fruits' look: dark warm outlines, soft gradients, a glossy highlight
// at the upper left, kawaii faces where a thing may have one. Most pieces are "stickers": a shape
// (a union of filled and stroked paths) painted as a blurred shadow, a dark edge, an optional light
// rim and the fill, each grown from the same shape, so letters and icons get one clean contour.
#include "tools/artgen/UiArt.h"

#include "tools/artgen/Fruits.h"
#include "tools/artgen/Paint.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace artgen {
namespace {

using PathFn = std::function<void(cairo_t*)>;

const Rgb kInk = hex(0x4A2418);     // outlines of letters and panels: the fruits' warm dark
const Rgb kShadow = hex(0x5A2A10);  // drop shadows, warm rather than grey

// ---- canvases and masks ----

struct Canvas {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    double scale = 1;  // pixels per unit
    double ox = 0, oy = 0;  // where the drawing's origin sits, units
    int pw = 0, ph = 0;
};

// A w x h canvas; the drawing's own coordinates start at (ox, oy) of it.
Canvas begin(double w, double h, int ppu, double ox = 0, double oy = 0) {
    Canvas cv;
    cv.pw = int(std::lround(w * ppu));
    cv.ph = int(std::lround(h * ppu));
    cv.scale = ppu;
    cv.ox = ox;
    cv.oy = oy;
    cv.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cv.pw, cv.ph);
    cv.cr = cairo_create(cv.surface);
    cairo_scale(cv.cr, ppu, ppu);
    cairo_translate(cv.cr, ox, oy);
    cairo_set_antialias(cv.cr, CAIRO_ANTIALIAS_BEST);
    return cv;
}

struct Border {
    double l = 0, b = 0, r = 0, t = 0;  // units
};

// Ends the drawing. Unless the sprite is meant to fill its rect, a lit edge pixel means a part was cut off.
Sprite finish(Canvas& cv, const std::string& name, Border border = {}, bool fillsRect = false) {
    cairo_destroy(cv.cr);
    cairo_surface_flush(cv.surface);
    if (!fillsRect) {
        const unsigned char* px = cairo_image_surface_get_data(cv.surface);
        const int stride = cairo_image_surface_get_stride(cv.surface);
        auto lit = [&](int x, int y) {
            std::uint32_t argb;
            std::memcpy(&argb, px + y * stride + x * 4, 4);
            return (argb >> 24) != 0;
        };
        for (int x = 0; x < cv.pw; ++x) {
            for (int y = 0; y < cv.ph; ++y) {
                if ((x == 0 || y == 0 || x == cv.pw - 1 || y == cv.ph - 1) && lit(x, y)) {
                    cairo_surface_destroy(cv.surface);
                    throw std::runtime_error("sprite " + name + " touches its edge at " + std::to_string(x) + "," +
                                             std::to_string(y));
                }
            }
        }
    }
    Sprite s{name, cv.surface};
    const double k = cv.scale;
    s.border[0] = int(std::lround(border.l * k));
    s.border[1] = int(std::lround(border.b * k));
    s.border[2] = int(std::lround(border.r * k));
    s.border[3] = int(std::lround(border.t * k));
    s.extrude = fillsRect;
    return s;
}

// A coverage mask the size of the canvas, drawn with the canvas's own units.
class Mask {
public:
    explicit Mask(const Canvas& cv) : m_Surface(cairo_image_surface_create(CAIRO_FORMAT_A8, cv.pw, cv.ph)) {}
    ~Mask() { cairo_surface_destroy(m_Surface); }
    Mask(const Mask&) = delete;
    Mask& operator=(const Mask&) = delete;

    cairo_surface_t* surface() const { return m_Surface; }
    int width() const { return cairo_image_surface_get_width(m_Surface); }
    int height() const { return cairo_image_surface_get_height(m_Surface); }

    // Three box passes each way: close to a Gaussian of about `radius` pixels.
    void blur(double radius) {
        const int r = std::max(1, int(std::lround(radius / 1.7)));
        cairo_surface_flush(m_Surface);
        unsigned char* px = cairo_image_surface_get_data(m_Surface);
        const int stride = cairo_image_surface_get_stride(m_Surface);
        const int w = width(), h = height();
        std::vector<int> line(std::max(w, h));
        auto pass = [&](int count, int len, auto at) {
            for (int i = 0; i < count; ++i) {
                for (int j = 0; j < len; ++j) line[j] = at(i, j);
                long sum = 0;
                for (int j = -r; j <= r; ++j) sum += (j >= 0 && j < len) ? line[j] : 0;
                for (int j = 0; j < len; ++j) {
                    at(i, j) = static_cast<unsigned char>(sum / (2 * r + 1));
                    const int out = j - r, in = j + r + 1;
                    sum += (in < len ? line[in] : 0) - (out >= 0 ? line[out] : 0);
                }
            }
        };
        for (int k = 0; k < 3; ++k) {
            pass(h, w, [&](int y, int x) -> unsigned char& { return px[y * stride + x]; });
            pass(w, h, [&](int x, int y) -> unsigned char& { return px[y * stride + x]; });
        }
        cairo_surface_mark_dirty(m_Surface);
    }

private:
    cairo_surface_t* m_Surface;
};

cairo_t* maskContext(const Canvas& cv, const Mask& m) {
    cairo_t* mc = cairo_create(m.surface());
    cairo_scale(mc, cv.scale, cv.scale);
    cairo_translate(mc, cv.ox, cv.oy);
    cairo_set_antialias(mc, CAIRO_ANTIALIAS_BEST);
    cairo_set_source_rgba(mc, 0, 0, 0, 1);
    return mc;
}

// Paints the source set on the canvas through the mask, moved by (dx, dy) units.
void paintThrough(const Canvas& cv, const Mask& m, double dx = 0, double dy = 0) {
    cairo_save(cv.cr);
    cairo_identity_matrix(cv.cr);
    cairo_mask_surface(cv.cr, m.surface(), dx * cv.scale, dy * cv.scale);
    cairo_restore(cv.cr);
}

void paintColour(const Canvas& cv, const Mask& m, Rgb c, double alpha, double dx = 0, double dy = 0) {
    setColour(cv.cr, c, alpha);
    paintThrough(cv, m, dx, dy);
}

// The pattern is read in the canvas's units; it is released here.
void paintPattern(const Canvas& cv, const Mask& m, cairo_pattern_t* p) {
    cairo_set_source(cv.cr, p);
    paintThrough(cv, m);
    cairo_pattern_destroy(p);
}

cairo_pattern_t* vertical(double y0, double y1, std::initializer_list<std::pair<double, Rgb>> stops) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    for (const auto& [at, c] : stops) addStop(p, at, c);
    return p;
}

// ---- shapes ----

struct Part {
    PathFn path;
    double stroke = 0;     // 0 fills the path; otherwise strokes it this wide (units) with round ends
    bool evenOdd = false;  // holes for filled paths
    bool erase = false;    // a stroked cut through what came before (its width shrinks as the shape grows)
};
using Shape = std::vector<Part>;

// Draws the shape grown by `grow` units all round.
void drawShape(cairo_t* mc, const Shape& shape, double grow) {
    cairo_set_line_join(mc, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(mc, CAIRO_LINE_CAP_ROUND);
    for (const Part& part : shape) {
        cairo_new_path(mc);
        part.path(mc);
        cairo_set_fill_rule(mc, part.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        if (part.erase) {
            const double w = part.stroke - 2 * grow;
            if (w > 0) {
                cairo_set_operator(mc, CAIRO_OPERATOR_CLEAR);
                cairo_set_line_width(mc, w);
                cairo_stroke(mc);
                cairo_set_operator(mc, CAIRO_OPERATOR_OVER);
            }
            cairo_new_path(mc);
            continue;
        }
        if (part.stroke > 0) {
            cairo_set_line_width(mc, part.stroke + 2 * grow);
            cairo_stroke(mc);
        } else if (grow > 0) {
            cairo_fill_preserve(mc);
            cairo_set_line_width(mc, 2 * grow);
            cairo_stroke(mc);
        } else {
            cairo_fill(mc);
        }
    }
}

void shapeMask(const Canvas& cv, Mask& m, const Shape& shape, double grow) {
    cairo_t* mc = maskContext(cv, m);
    drawShape(mc, shape, grow);
    cairo_destroy(mc);
}

struct Sticker {
    double edge = 3.5;  // dark outline, units
    Rgb edgeColour = kInk;
    double edgeAlpha = 1;
    double rim = 0;  // a band between the fill and the dark edge
    Rgb rimColour{1, 1, 1};
    double shadowDy = 4, shadowBlur = 3, shadowAlpha = 0.3;
};

// Shadow, dark edge and rim of the shape; the fill comes on top with paintFill.
void paintBase(const Canvas& cv, const Shape& shape, const Sticker& st) {
    const double outer = st.edge + st.rim;
    if (st.shadowAlpha > 0) {
        Mask m(cv);
        shapeMask(cv, m, shape, outer);
        m.blur(st.shadowBlur * cv.scale);
        paintColour(cv, m, kShadow, st.shadowAlpha, 0, st.shadowDy);
    }
    if (st.edge > 0) {
        Mask m(cv);
        shapeMask(cv, m, shape, outer);
        paintColour(cv, m, st.edgeColour, st.edgeAlpha);
    }
    if (st.rim > 0) {
        Mask m(cv);
        shapeMask(cv, m, shape, st.rim);
        paintColour(cv, m, st.rimColour, 1);
    }
}

void paintFill(const Canvas& cv, const Shape& shape, cairo_pattern_t* fill) {
    Mask m(cv);
    shapeMask(cv, m, shape, 0);
    paintPattern(cv, m, fill);
}

// A white sheen over the top of the shape, fading out between y0 and y1.
void paintSheen(const Canvas& cv, const Shape& shape, double y0, double y1, double alpha) {
    Mask m(cv);
    shapeMask(cv, m, shape, 0);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
    paintPattern(cv, m, p);
}

void paintSticker(const Canvas& cv, const Shape& shape, cairo_pattern_t* fill, const Sticker& st) {
    paintBase(cv, shape, st);
    paintFill(cv, shape, fill);
}

void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 1.5 * kPi);
    cairo_close_path(cr);
}

PathFn rectPath(double x, double y, double w, double h, double r) {
    return [=](cairo_t* cr) { roundRect(cr, x, y, w, h, r); };
}

PathFn circlePath(double x, double y, double r) {
    return [=](cairo_t* cr) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y, r, 0, 2 * kPi);
        cairo_close_path(cr);
    };
}

PathFn polyPath(std::vector<Point> pts) {
    return [pts](cairo_t* cr) {
        cairo_new_sub_path(cr);
        for (std::size_t i = 0; i < pts.size(); ++i) {
            if (i == 0) cairo_move_to(cr, pts[i].x, pts[i].y);
            else cairo_line_to(cr, pts[i].x, pts[i].y);
        }
        cairo_close_path(cr);
    };
}

PathFn linePath(Point a, Point b) {
    return [=](cairo_t* cr) {
        cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, b.x, b.y);
    };
}

// The glossy spot of the fruits: a soft tilted oval and a small sharp dot beside it.
void glossSpot(cairo_t* cr, double x, double y, double r, double alpha = 0.85) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, -0.7);
    cairo_scale(cr, 1.0, 0.55);
    cairo_pattern_t* hi = cairo_pattern_create_radial(0, 0, 0, 0, 0, r);
    cairo_pattern_add_color_stop_rgba(hi, 0, 1, 1, 1, alpha);
    cairo_pattern_add_color_stop_rgba(hi, 0.55, 1, 1, 1, alpha * 0.6);
    cairo_pattern_add_color_stop_rgba(hi, 1, 1, 1, 1, 0);
    cairo_set_source(cr, hi);
    cairo_arc(cr, 0, 0, r, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(hi);
    cairo_restore(cr);
}

const Rgb kFaceInk = hex(0x2B1A1E);

// A small face centred at (x, y), `s` units across the eyes. Awake: round shiny eyes and a smile;
// asleep: closed arcs and a small mouth.
void face(cairo_t* cr, double x, double y, double s, bool awake) {
    const double dx = 0.36 * s;
    blush(cr, x - 0.62 * s, y + 0.18 * s, 0.16 * s, 0.65);
    blush(cr, x + 0.62 * s, y + 0.18 * s, 0.16 * s, 0.65);
    setColour(cr, kFaceInk);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 0.075 * s);
    for (int side : {-1, 1}) {
        const double ex = x + side * dx;
        if (awake) {
            cairo_new_path(cr);
            ellipsePath(cr, ex, y, 0.1 * s, 0.13 * s);
            setColour(cr, kFaceInk);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_arc(cr, ex - 0.03 * s, y - 0.05 * s, 0.043 * s, 0, 2 * kPi);
            cairo_fill(cr);
        } else {
            cairo_new_path(cr);
            cairo_arc(cr, ex, y - 0.04 * s, 0.1 * s, 0.15 * kPi, 0.85 * kPi);
            setColour(cr, kFaceInk);
            cairo_stroke(cr);
        }
    }
    cairo_new_path(cr);
    setColour(cr, kFaceInk);
    if (awake) {
        cairo_arc(cr, x, y + 0.1 * s, 0.12 * s, 0.2 * kPi, 0.8 * kPi);
    } else {
        cairo_arc(cr, x, y + 0.2 * s, 0.06 * s, 1.15 * kPi, 1.85 * kPi);
    }
    cairo_stroke(cr);
}

// A fruit of the game drawn as a disc of radius r centred at (x, y), turned by `angle` radians.
void fruitAt(const Canvas& cv, int level, double x, double y, double r, double angle = 0) {
    cairo_save(cv.cr);
    cairo_translate(cv.cr, x, y);
    cairo_rotate(cv.cr, angle);
    cairo_scale(cv.cr, r, r);
    paintFruit(cv.cr, level, Look::Calm, 1.0 / (r * cv.scale));
    cairo_restore(cv.cr);
}

// A four-pointed sparkle.
PathFn sparklePath(double x, double y, double r) {
    return [=](cairo_t* cr) {
        cairo_new_sub_path(cr);
        cairo_move_to(cr, x, y - r);
        cairo_curve_to(cr, x + 0.12 * r, y - 0.12 * r, x + 0.12 * r, y - 0.12 * r, x + r, y);
        cairo_curve_to(cr, x + 0.12 * r, y + 0.12 * r, x + 0.12 * r, y + 0.12 * r, x, y + r);
        cairo_curve_to(cr, x - 0.12 * r, y + 0.12 * r, x - 0.12 * r, y + 0.12 * r, x - r, y);
        cairo_curve_to(cr, x - 0.12 * r, y - 0.12 * r, x - 0.12 * r, y - 0.12 * r, x, y - r);
        cairo_close_path(cr);
    };
}

// ---- panels and plates ----

// The window panel: cream inside an orange rim and a dark edge, on a soft shadow. The leaderboard
// window's period backgrounds are the same panel in their own colours.
struct PanelColours {
    const char* name;
    Rgb rim, rimLight, rimMid, rimDeep, fillTop, fillBottom;
};

const PanelColours kPanels[] = {
    {"panel", hex(0xFFB04A), hex(0xFFD27A), hex(0xFFAE45), hex(0xF28A25), hex(0xFFFDF6), hex(0xFFEFD8)},
    {"panel_day", hex(0xFFB04A), hex(0xFFD27A), hex(0xFFAE45), hex(0xF28A25), hex(0xFFFDF6), hex(0xFFEFD8)},
    {"panel_month", hex(0x5DB8F5), hex(0x9ADAFF), hex(0x4FAEF0), hex(0x2C86D6), hex(0xF8FCFF), hex(0xE2F1FD)},
    {"panel_all", hex(0xF2788F), hex(0xFFB0BF), hex(0xF27189), hex(0xD44A66), hex(0xFFF9FA), hex(0xFDE6EA)},
};

Sprite panel(int ppu, const PanelColours& c) {
    const double W = 220, H = 220;
    Canvas cv = begin(W, H, ppu);
    const double m = 26;  // rim, edge and shadow room
    const Shape body{{rectPath(m, m - 4, W - 2 * m, H - 2 * m - 6, 34)}};
    Sticker st;
    st.edge = 4;
    st.rim = 9;
    st.rimColour = c.rim;
    st.shadowDy = 8;
    st.shadowBlur = 6;
    st.shadowAlpha = 0.32;
    paintBase(cv, body, st);
    // The rim gets its own light-to-deep fall, drawn over the flat rim colour.
    {
        Mask rim(cv);
        shapeMask(cv, rim, body, st.rim);
        paintPattern(cv, rim, vertical(m - 15, H - m + 3, {{0, c.rimLight}, {0.5, c.rimMid}, {1, c.rimDeep}}));
    }
    paintFill(cv, body, vertical(m, H - m, {{0, c.fillTop}, {1, c.fillBottom}}));
    // A light bevel just inside the top edge.
    cairo_t* cr = cv.cr;
    roundRect(cr, m + 4, m - 2, W - 2 * m - 8, H - 2 * m - 8, 30);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    return finish(cv, c.name, {70, 76, 70, 66});
}

// The ribbon that carries a window's title, with folded tails at both ends.
Sprite ribbon(int ppu) {
    const double W = 420, H = 130;
    Canvas cv = begin(W, H, ppu);
    Sticker st;
    st.edge = 4;
    st.shadowDy = 5;
    st.shadowBlur = 3;
    // Tails, lower and darker, behind the band.
    const Shape tails{{polyPath({{24, 50}, {84, 44}, {84, 100}, {24, 104}, {44, 77}}), 8},
                      {polyPath({{W - 24, 50}, {W - 84, 44}, {W - 84, 100}, {W - 24, 104}, {W - 44, 77}}), 8}};
    paintSticker(cv, tails, vertical(44, 104, {{0, hex(0xF07A1C)}, {1, hex(0xC9560C)}}), st);
    const Shape band{{rectPath(60, 20, W - 120, 72, 20)}};
    paintSticker(cv, band, vertical(20, 92, {{0, hex(0xFFC75A)}, {0.55, hex(0xFF9B2E)}, {1, hex(0xF27F1D)}}), st);
    paintSheen(cv, Shape{{rectPath(68, 25, W - 136, 30, 14)}}, 25, 55, 0.45);
    return finish(cv, "ribbon", {120, 0, 120, 0});
}

// A soft recessed plate for rows inside a panel.
Sprite row(int ppu) {
    const double W = 120, H = 100;
    Canvas cv = begin(W, H, ppu);
    const Shape body{{rectPath(6, 6, W - 12, H - 12, 28)}};
    Sticker st;
    st.edge = 2.5;
    st.edgeColour = hex(0xE9B98A);
    st.shadowAlpha = 0;
    paintSticker(cv, body, vertical(6, H - 6, {{0, hex(0xFFE6C7)}, {1, hex(0xFFF1DD)}}), st);
    // The recess: a shade under the top edge.
    Mask m(cv);
    shapeMask(cv, m, body, 0);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 6, 0, 22);
    cairo_pattern_add_color_stop_rgba(p, 0, 0.55, 0.3, 0.1, 0.16);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.55, 0.3, 0.1, 0);
    paintPattern(cv, m, p);
    return finish(cv, "row", {40, 40, 40, 40});
}

// The pill behind the best score and the progress.
Sprite plate(int ppu) {
    const double W = 170, H = 100;
    Canvas cv = begin(W, H, ppu);
    const Shape body{{rectPath(20, 14, W - 40, 64, 32)}};
    Sticker st;
    st.edge = 3.5;
    st.rim = 4;
    st.rimColour = hex(0xFFD9A0);
    st.shadowDy = 5;
    paintSticker(cv, body, vertical(14, 78, {{0, hex(0xFFFFFF)}, {1, hex(0xFFF1DC)}}), st);
    return finish(cv, "plate", {56, 54, 56, 46});
}

// The ring round the button that has the keyboard or controller focus: a white band on a dark
// edge, so it shows on light and dark backgrounds alike. Sliced, to fit any button.
Sprite focusRing(int ppu) {
    const double W = 120, H = 120, m = 9, r = 34;
    Canvas cv = begin(W, H, ppu);
    cairo_t* cr = cv.cr;
    roundRect(cr, m, m, W - 2 * m, H - 2 * m, r);
    cairo_set_source_rgba(cr, 0.23, 0.1, 0.05, 0.9);
    cairo_set_line_width(cr, 15);
    cairo_stroke_preserve(cr);
    cairo_set_source_rgba(cr, 1, 0.93, 0.45, 1);
    cairo_set_line_width(cr, 9);
    cairo_stroke(cr);
    return finish(cv, "focus_ring", {44, 44, 44, 44});
}

// ---- buttons ----

struct ButtonColours {
    const char* name;
    Rgb top, bottom, lip, edge;
};

const ButtonColours kButtons[] = {
    {"orange", hex(0xFFCB5C), hex(0xFF8A1C), hex(0xD65F0E), hex(0x74300E)},
    {"green", hex(0xB2EC66), hex(0x4DBB2A), hex(0x2E8E1D), hex(0x1D5512)},
    {"blue", hex(0x8AD8FF), hex(0x2F97EC), hex(0x1E6CBD), hex(0x143F74)},
    {"pink", hex(0xFFA3B6), hex(0xF2506F), hex(0xC23253), hex(0x6C162E)},
    {"grey", hex(0xD9D2CB), hex(0xA0968D), hex(0x7B7168), hex(0x4A423C)},  // off and secondary
};

// A candy button: the face over a darker lip, a dark edge round both, a sheen and a gloss dot.
void candy(const Canvas& cv, const ButtonColours& c, const PathFn& face, const PathFn& whole, double top, double faceBottom,
           const PathFn& sheen, Point spot, double spotR) {
    Sticker st;
    st.edge = 4;
    st.edgeColour = c.edge;
    st.shadowDy = 6;
    st.shadowBlur = 4;
    st.shadowAlpha = 0.3;
    paintBase(cv, Shape{{whole}}, st);
    paintFill(cv, Shape{{whole}}, vertical(top, faceBottom + 14, {{0, shade(c.lip, 0.1)}, {1, deepen(c.lip, 0.4)}}));
    paintFill(cv, Shape{{face}}, vertical(top, faceBottom, {{0, c.top}, {0.55, mix(c.top, c.bottom, 0.7)}, {1, c.bottom}}));
    paintSheen(cv, Shape{{sheen}}, top + 3, top + (faceBottom - top) * 0.5, 0.55);
    glossSpot(cv.cr, spot.x, spot.y, spotR, 0.9);
}

Sprite wideButton(int ppu, const ButtonColours& c) {
    const double W = 240, H = 150;
    Canvas cv = begin(W, H, ppu);
    const double x = 14, y = 10, w = W - 28, faceH = 104, lip = 14, r = 46;
    candy(cv, c, rectPath(x, y, w, faceH, r), rectPath(x, y, w, faceH + lip, r), y, y + faceH,
          rectPath(x + 14, y + 7, w - 28, 40, 22), {x + 34, y + 22}, 13);
    return finish(cv, std::string("btn_") + c.name, {66, 80, 66, 58});
}

Sprite roundButton(int ppu, const ButtonColours& c) {
    const double S = 152;
    Canvas cv = begin(S, S, ppu);
    const double cx = S / 2, r = 54, cy = 68, lip = 10;
    const PathFn whole = [=](cairo_t* cr) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, cy, r, kPi, 2 * kPi);
        cairo_arc(cr, cx, cy + lip, r, 0, kPi);
        cairo_close_path(cr);
    };
    candy(cv, c, circlePath(cx, cy, r), whole, cy - r, cy + r,
          [=](cairo_t* cr) { ellipsePath(cr, cx, cy - 0.5 * r, 0.72 * r, 0.4 * r); }, {cx - 0.5 * r, cy - 0.5 * r},
          0.2 * r);
    return finish(cv, std::string("btn_round_") + c.name);
}

// ---- icons ----

// White icons with a soft dark edge, for coloured buttons and badges. Coordinates in a 100-unit box.
Sticker iconSticker() {
    Sticker st;
    st.edge = 3.5;
    st.edgeColour = hex(0x3A1A08);
    st.edgeAlpha = 0.3;
    st.shadowDy = 4;
    st.shadowBlur = 2.5;
    st.shadowAlpha = 0.28;
    return st;
}

cairo_pattern_t* iconWhite() { return vertical(14, 88, {{0, hex(0xFFFFFF)}, {0.7, hex(0xFFFDF8)}, {1, hex(0xF1E6DA)}}); }

// The red bar that crosses out an icon, with a white rim.
void paintSlash(const Canvas& cv) {
    Sticker st;
    st.edge = 2.5;
    st.edgeColour = hex(0x6C162E);
    st.rim = 3.5;
    st.shadowDy = 3;
    st.shadowAlpha = 0.25;
    const Shape bar{{linePath({22, 20}, {80, 82}), 11}};
    paintSticker(cv, bar, vertical(20, 82, {{0, hex(0xFF7387)}, {1, hex(0xE8304F)}}), st);
}

// The cut the slash sits in, so the icon stays readable under it.
Part slashGap() { return {linePath({22, 20}, {80, 82}), 24, false, true}; }

// Icons are drawn in a 100-unit box on a slightly larger canvas that holds the edge and shadow.
constexpr double kIconSide = 112, kIconX = 6, kIconY = 4;

Sprite icon(int ppu, const std::string& name, Shape shape, bool slashed = false) {
    Canvas cv = begin(kIconSide, kIconSide, ppu, kIconX, kIconY);
    if (slashed) shape.push_back(slashGap());
    paintSticker(cv, shape, iconWhite(), iconSticker());
    if (slashed) paintSlash(cv);
    return finish(cv, name);
}

Shape playShape() {
    const PathFn tri = polyPath({{37, 25}, {37, 75}, {79, 50}});
    return {{tri}, {tri, 12}};
}

Shape gearShape() {
    const PathFn gear = [](cairo_t* cr) {
        closedCurve(cr, [](double t) {
            const double tooth = 0.5 + 0.5 * std::tanh(3.2 * std::cos(8 * t));
            const double r = 29 + 10 * tooth;
            return Point{50 + r * std::sin(t), 50 - r * std::cos(t)};
        }, 720);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 50, 50, 12, 0, 2 * kPi);
        cairo_close_path(cr);
    };
    return {{gear, 0, true}};
}

Shape noteShape() {
    const PathFn heads = [](cairo_t* cr) {
        ellipsePath(cr, 33, 72, 12.5, 9.5, -0.38);
        ellipsePath(cr, 69, 64, 12.5, 9.5, -0.38);
    };
    const PathFn beam = polyPath({{40, 22}, {80, 13}, {80, 28}, {40, 37}});
    return {{heads}, {linePath({42, 70}, {42, 28}), 7}, {linePath({78, 62}, {78, 20}), 7}, {beam}, {beam, 4}};
}

Shape speakerShape(bool waves) {
    const PathFn body = polyPath({{16, 39}, {32, 39}, {52, 21}, {52, 79}, {32, 61}, {16, 61}});
    Shape s{{body}, {body, 7}};
    if (waves) {
        s.push_back({[](cairo_t* cr) { cairo_arc(cr, 56, 50, 14, -0.95, 0.95); }, 7});
        s.push_back({[](cairo_t* cr) { cairo_arc(cr, 56, 50, 28, -0.9, 0.9); }, 7});
    }
    return s;
}

Shape closeShape() { return {{linePath({29, 29}, {71, 71}), 17}, {linePath({71, 29}, {29, 71}), 17}}; }

Shape pauseShape() { return {{linePath({37, 28}, {37, 72}), 16}, {linePath({63, 28}, {63, 72}), 16}}; }

Shape restartShape() {
    const double cx = 50, cy = 53, r = 25, a1 = 1.38 * kPi;
    const Point end{cx + r * std::cos(a1), cy + r * std::sin(a1)};
    const Point tangent{-std::sin(a1), std::cos(a1)};  // direction of travel, clockwise on screen
    const Point normal{std::cos(a1), std::sin(a1)};
    const double len = 20, half = 14;
    const PathFn head = polyPath({{end.x + tangent.x * len, end.y + tangent.y * len},
                                  {end.x + normal.x * half, end.y + normal.y * half},
                                  {end.x - normal.x * half, end.y - normal.y * half}});
    return {{[=](cairo_t* cr) { cairo_arc(cr, cx, cy, r, -0.32 * kPi, a1); }, 11}, {head}, {head, 5}};
}

Shape homeShape() {
    const PathFn roof = polyPath({{50, 17}, {86, 50}, {14, 50}});
    return {{roof}, {roof, 8}, {rectPath(25, 44, 50, 40, 6)}, {linePath({50, 66}, {50, 96}), 15, false, true}};
}

Shape trophyShape() {
    const PathFn cup = [](cairo_t* cr) {
        cairo_move_to(cr, 27, 18);
        cairo_line_to(cr, 73, 18);
        cairo_curve_to(cr, 73, 46, 64, 60, 50, 61);
        cairo_curve_to(cr, 36, 60, 27, 46, 27, 18);
        cairo_close_path(cr);
    };
    return {{cup},
            {cup, 4},
            {[](cairo_t* cr) { cairo_arc(cr, 27, 33, 11, 0.5 * kPi, 1.5 * kPi); }, 6},
            {[](cairo_t* cr) { cairo_arc(cr, 73, 33, 11, -0.5 * kPi, 0.5 * kPi); }, 6},
            {rectPath(44, 58, 12, 16, 2)},
            {rectPath(31, 72, 38, 12, 5)}};
}

Shape mapShape() {
    const PathFn sheet = polyPath({{15, 27}, {36, 18}, {64, 27}, {85, 18}, {85, 73}, {64, 82}, {36, 73}, {15, 82}});
    // A pin in the middle panel: a drop with a hole, set off from the sheet by a gap.
    const PathFn pin = [](cairo_t* cr) {
        cairo_new_sub_path(cr);
        cairo_move_to(cr, 50, 64);
        cairo_curve_to(cr, 45, 56, 40, 50, 40, 43);
        cairo_arc(cr, 50, 43, 10, kPi, 2 * kPi);
        cairo_curve_to(cr, 60, 50, 55, 56, 50, 64);
        cairo_close_path(cr);
    };
    return {{sheet},
            {sheet, 5},
            {linePath({36, 28}, {36, 64}), 4.5, false, true},
            {linePath({64, 37}, {64, 73}), 4.5, false, true},
            {pin, 8, false, true},
            {pin},
            {linePath({50, 43}, {50, 43}), 11, false, true}};
}

Shape knifeShape() {
    auto rotated = [](PathFn inner) {
        return [inner](cairo_t* cr) {
            cairo_save(cr);
            cairo_translate(cr, 50, 52);
            cairo_rotate(cr, -kPi / 4);
            inner(cr);
            cairo_restore(cr);
        };
    };
    const PathFn blade = rotated([](cairo_t* cr) {
        cairo_new_sub_path(cr);
        cairo_move_to(cr, -8, -12);
        cairo_line_to(cr, 30, -12);
        cairo_curve_to(cr, 40, -12, 46, -6, 46, 0);
        cairo_curve_to(cr, 30, 7, 10, 10, -8, 10);
        cairo_close_path(cr);
    });
    const PathFn handle = rotated([](cairo_t* cr) { roundRect(cr, -46, -10, 34, 20, 9); });
    const PathFn bolster = rotated([](cairo_t* cr) {
        cairo_move_to(cr, -10, -16);
        cairo_line_to(cr, -10, 16);
    });
    const PathFn rivets = rotated([](cairo_t* cr) {
        cairo_move_to(cr, -36, 0);
        cairo_line_to(cr, -36, 0);
        cairo_move_to(cr, -23, 0);
        cairo_line_to(cr, -23, 0);
    });
    return {{blade}, {blade, 3}, {handle}, {bolster, 11, false, true}, {rivets, 12, false, true}};
}

Shape videoShape() {
    const PathFn lens = polyPath({{62, 43}, {85, 31}, {85, 69}, {62, 57}});
    return {{rectPath(13, 31, 52, 38, 10)}, {lens}, {lens, 6}, {linePath({39, 50}, {39, 50}), 12, false, true}};
}

// The same trophy in gold, for the best-score plate.
Sprite goldTrophy(int ppu) {
    Canvas cv = begin(kIconSide, kIconSide, ppu, kIconX, kIconY);
    Sticker st;
    st.edge = 3.5;
    st.edgeColour = hex(0x7A4505);
    st.shadowDy = 3;
    st.shadowAlpha = 0.25;
    const Shape s = trophyShape();
    paintSticker(cv, s, vertical(18, 84, {{0, hex(0xFFF08A)}, {0.45, hex(0xFFCB2E)}, {1, hex(0xE68A00)}}), st);
    paintSheen(cv, Shape{{rectPath(31, 21, 20, 30, 8)}}, 20, 52, 0.7);
    cairo_t* cr = cv.cr;
    setColour(cr, hex(0xB86B00), 0.9);
    cairo_set_line_width(cr, 2.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // A star stamped on the cup.
    cairo_new_path(cr);
    for (int i = 0; i < 10; ++i) {
        const double a = -kPi / 2 + i * kPi / 5, r = i % 2 ? 4.5 : 10;
        const double x = 50 + r * std::cos(a), y = 37 + r * std::sin(a);
        if (i == 0) cairo_move_to(cr, x, y);
        else cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    setColour(cr, hex(0xFFF6C8));
    cairo_fill_preserve(cr);
    setColour(cr, hex(0xC27800));
    cairo_set_line_width(cr, 1.8);
    cairo_stroke(cr);
    return finish(cv, "trophy_gold");
}

// ---- the switch pair ----

Sprite switchSprite(int ppu, bool on) {
    const double W = 170, H = 100;
    Canvas cv = begin(W, H, ppu);
    const double x = 12, y = 12, w = W - 24, h = 68, r = h / 2;
    Sticker st;
    st.edge = 3.5;
    st.edgeColour = on ? hex(0x1D5512) : hex(0x5E544C);
    st.shadowDy = 4;
    st.shadowBlur = 3;
    const Shape track{{rectPath(x, y, w, h, r)}};
    paintSticker(cv, track,
                 on ? vertical(y, y + h, {{0, hex(0x5CC234)}, {1, hex(0x9BE35E)}})
                    : vertical(y, y + h, {{0, hex(0xB8AEA6)}, {1, hex(0xDCD5CF)}}),
                 st);
    // The recess of the track.
    {
        Mask m(cv);
        shapeMask(cv, m, track, 0);
        cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + 18);
        cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0.2);
        cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
        paintPattern(cv, m, p);
    }
    // The knob, awake on the right when on, asleep on the left when off.
    const double kr = 29, kx = on ? x + w - r : x + r, ky = y + r;
    Sticker knob;
    knob.edge = 3;
    knob.edgeColour = st.edgeColour;
    knob.shadowDy = 3;
    knob.shadowBlur = 2.5;
    knob.shadowAlpha = 0.35;
    paintSticker(cv, Shape{{circlePath(kx, ky, kr)}}, vertical(ky - kr, ky + kr, {{0, hex(0xFFFFFF)}, {1, hex(0xF2E8DC)}}),
                 knob);
    glossSpot(cv.cr, kx - 0.45 * kr, ky - 0.5 * kr, 0.3 * kr, 0.9);
    face(cv.cr, kx, ky + 2, 0.95 * kr, on);
    return finish(cv, on ? "switch_on" : "switch_off");
}

// ---- backgrounds ----

// The welcome screen's sky: cream at the top, peach below. Thin, stretched over the screen.
Sprite background(int ppu) {
    const double W = 32, H = 400;
    Canvas cv = begin(W, H, ppu);
    cairo_set_source(cv.cr, vertical(0, H,
                                     {{0, hex(0xFFF6DC)},
                                      {0.45, hex(0xFFE6C2)},
                                      {0.8, hex(0xFFD3B4)},
                                      {1, hex(0xFFC4AE)}}));
    cairo_paint(cv.cr);
    cairo_pattern_destroy(cairo_get_source(cv.cr));
    return finish(cv, "bg_welcome", {}, true);
}

// Soft sun rays, to turn slowly behind the logo.
Sprite rays(int ppu) {
    const double S = 360, c = S / 2;
    Canvas cv = begin(S, S, ppu);
    cairo_t* cr = cv.cr;
    const int n = 14;
    cairo_new_path(cr);
    for (int i = 0; i < n; ++i) {
        const double a0 = 2 * kPi * i / n, a1 = a0 + kPi / n * 0.9;
        cairo_move_to(cr, c, c);
        cairo_arc(cr, c, c, c - 4, a0, a1);
        cairo_close_path(cr);
    }
    cairo_pattern_t* p = cairo_pattern_create_radial(c, c, 0, c, c, c - 4);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.7);
    cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 1, 1, 0.35);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    return finish(cv, "bg_rays");
}

// A soft light bubble for decoration.
Sprite bubble(int ppu) {
    const double S = 100, c = S / 2;
    Canvas cv = begin(S, S, ppu);
    cairo_t* cr = cv.cr;
    cairo_pattern_t* p = cairo_pattern_create_radial(c, c, 0, c, c, c - 3);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.32);
    cairo_pattern_add_color_stop_rgba(p, 0.78, 1, 1, 1, 0.45);
    cairo_pattern_add_color_stop_rgba(p, 0.92, 1, 1, 1, 0.75);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, c, c, c - 3, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    glossSpot(cr, c - 18, c - 20, 14, 0.8);
    return finish(cv, "bubble");
}

// ---- logos ----

struct FontPick {
    std::string family;
    bool bold = true;
};

// The first family of `preferred` that is installed and covers `utf8`; else the best match
// fontconfig offers for the language when it covers the text; else nothing.
FontPick pickFont(const char* utf8, const char* lang, std::initializer_list<const char*> preferred) {
    std::vector<FcChar32> chars;
    for (const FcChar8* p = reinterpret_cast<const FcChar8*>(utf8); *p;) {
        FcChar32 c;
        const int n = FcUtf8ToUcs4(p, &c, int(std::strlen(reinterpret_cast<const char*>(p))));
        if (n <= 0) break;
        chars.push_back(c);
        p += n;
    }
    auto tryFamily = [&](const char* family, FontPick& out) {
        FcPattern* pat = FcPatternCreate();
        if (family) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
        FcPatternAddInteger(pat, FC_WEIGHT, FC_WEIGHT_BOLD);
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult res;
        FcPattern* match = FcFontMatch(nullptr, pat, &res);
        FcPatternDestroy(pat);
        if (!match) return false;
        bool ok = false;
        FcChar8* got = nullptr;
        FcCharSet* cs = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &got) == FcResultMatch &&
            FcPatternGetCharSet(match, FC_CHARSET, 0, &cs) == FcResultMatch &&
            (!family || FcStrCmpIgnoreCase(got, reinterpret_cast<const FcChar8*>(family)) == 0)) {
            ok = std::all_of(chars.begin(), chars.end(), [cs](FcChar32 c) { return FcCharSetHasChar(cs, c); });
            if (ok) {
                out.family = reinterpret_cast<const char*>(got);
                int weight = 0;
                out.bold = FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) != FcResultMatch || weight < FC_WEIGHT_BOLD;
            }
        }
        FcPatternDestroy(match);
        return ok;
    };
    FontPick pick;
    for (const char* family : preferred) {
        if (tryFamily(family, pick)) return pick;
    }
    if (tryFamily(nullptr, pick)) return pick;
    return {};
}

struct Letter {
    std::string text;
    Rgb light, deep;
    double dy = 0, angle = 0;  // a little bounce for each letter
};

// Letters as a sticker word: one shared white rim and dark edge, then each letter's own gradient,
// sheen and sparkle. `gapAt` leaves room for a fruit in place of that letter (-1: none); its
// centre and radius come back in `fruit`. Returns the word's bounds (x0, y0, x1, y1).
struct Word {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Point fruit{};
    double fruitR = 0;
};

Word paintWord(const Canvas& cv, const FontPick& font, const std::vector<Letter>& letters, double size, double cx,
               double baseline, double maxWidth, int gapAt, double tracking) {
    cairo_t* cr = cv.cr;
    cairo_select_font_face(cr, font.family.c_str(), CAIRO_FONT_SLANT_NORMAL,
                           font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // Shrink to fit the width.
    auto measure = [&](double s, std::vector<double>& advances, std::vector<cairo_text_extents_t>& ext) {
        cairo_set_font_size(cr, s);
        double total = 0;
        advances.clear();
        ext.clear();
        for (const Letter& l : letters) {
            cairo_text_extents_t e;
            cairo_text_extents(cr, l.text.c_str(), &e);
            ext.push_back(e);
            advances.push_back(e.width + tracking * s);
            total += e.width + tracking * s;
        }
        return total - tracking * s;
    };
    std::vector<double> adv;
    std::vector<cairo_text_extents_t> ext;
    double total = measure(size, adv, ext);
    if (total > maxWidth) {
        size *= maxWidth / total;
        total = measure(size, adv, ext);
    }
    cairo_font_face_t* face = cairo_get_font_face(cr);
    cairo_font_face_reference(face);

    Word word;
    Shape all;
    std::vector<Shape> each(letters.size());
    double x = cx - total / 2;
    word.x0 = x;
    word.x1 = x + total;
    word.y0 = baseline;
    word.y1 = baseline;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const Letter& l = letters[i];
        const cairo_text_extents_t e = ext[i];
        const double gx = x - e.x_bearing;  // the glyph's left edge at x
        const double midX = x + e.width / 2, midY = baseline + l.dy + e.y_bearing + e.height / 2;
        word.y0 = std::min(word.y0, baseline + l.dy + e.y_bearing);
        word.y1 = std::max(word.y1, baseline + l.dy + e.y_bearing + e.height);
        if (int(i) == gapAt) {
            word.fruit = {midX, midY};
            word.fruitR = 0.56 * std::max(e.width, e.height);
            all.push_back({circlePath(midX, midY, word.fruitR)});
        } else {
            const std::string text = l.text;
            const double fontSize = size, dy = l.dy, angle = l.angle;
            const PathFn path = [=](cairo_t* c) {
                cairo_save(c);
                cairo_set_font_face(c, face);
                cairo_set_font_size(c, fontSize);
                cairo_translate(c, midX, midY);
                cairo_rotate(c, angle);
                cairo_translate(c, -midX, -midY);
                cairo_move_to(c, gx, baseline + dy);
                cairo_text_path(c, text.c_str());
                cairo_restore(c);
            };
            // A stroke of the glyph's own outline makes the letters chunkier than the font.
            all.push_back({path});
            all.push_back({path, 0.028 * size});
            each[i].push_back({path});
            each[i].push_back({path, 0.028 * size});
        }
        x += adv[i];
    }
    Sticker st;
    st.rim = 0.06 * size;
    st.edge = 0.035 * size;
    st.shadowDy = 0.05 * size;
    st.shadowBlur = 0.03 * size;
    st.shadowAlpha = 0.35;
    paintBase(cv, all, st);
    for (std::size_t i = 0; i < letters.size(); ++i) {
        if (each[i].empty()) continue;
        const Letter& l = letters[i];
        const double top = baseline + l.dy + ext[i].y_bearing, bottom = top + ext[i].height;
        paintFill(cv, each[i], vertical(top, bottom, {{0, l.light}, {1, l.deep}}));
        paintSheen(cv, each[i], top, top + 0.48 * (bottom - top), 0.5);
    }
    cairo_font_face_destroy(face);
    return word;
}

const Letter kPalette[] = {
    {"", hex(0xFF8A8A), hex(0xE0253F)},  // cherry red
    {"", hex(0xFFD56B), hex(0xFF8A1C)},  // orange
    {"", hex(0xB5EE6A), hex(0x3FAA28)},  // green
    {"", hex(0xFFEE7A), hex(0xFFB020)},  // yellow
    {"", hex(0xFFB0D6), hex(0xF0478F)},  // pink
    {"", hex(0xD2A8FF), hex(0x8A4BE0)},  // grape
    {"", hex(0x8EE0FF), hex(0x2C95E6)},  // sky
};

std::vector<Letter> colourful(const std::vector<std::string>& glyphs, const std::vector<int>& colours, double bounce) {
    std::vector<Letter> out;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        Letter l = kPalette[colours[i % colours.size()]];
        l.text = glyphs[i];
        l.dy = (i % 2 ? 1 : -1) * bounce;
        l.angle = (i % 2 ? 0.05 : -0.05);
        out.push_back(l);
    }
    return out;
}

void sparkles(const Canvas& cv, std::initializer_list<std::pair<Point, double>> at) {
    Sticker st;
    st.edge = 2;
    st.edgeColour = hex(0xE08A00);
    st.shadowAlpha = 0;
    for (const auto& [p, r] : at) {
        paintSticker(cv, Shape{{sparklePath(p.x, p.y, r)}},
                     vertical(p.y - r, p.y + r, {{0, hex(0xFFFBE0)}, {0.5, hex(0xFFE45C)}, {1, hex(0xFFC21A)}}), st);
    }
}

const std::initializer_list<const char*> kLatinFonts = {"NanumSquareRound", "Nunito", "Fredoka", "Varela Round",
                                                        "Comfortaa", "DejaVu Sans"};

// The English logo: "Pomelade" in fruit colours, the "o" an orange with a face, a cherry and a
// strawberry playing round the word.
Sprite logoEnglish(int ppu) {
    const double W = 700, H = 330;
    Canvas cv = begin(W, H, ppu);
    const FontPick font = pickFont("Pomelade", "en", kLatinFonts);
    const std::vector<Letter> letters =
        colourful({"P", "o", "m", "e", "l", "a", "d", "e"}, {0, 1, 2, 3, 4, 5, 1, 6}, 7);
    const Word w = paintWord(cv, font, letters, 170, W / 2, 262, W - 80, 1, 0.02);
    fruitAt(cv, 4, w.fruit.x, w.fruit.y + 4, w.fruitR * 0.98, 0.1);
    fruitAt(cv, 2, w.x0 + 36, w.y0 - 14, 46, -0.35);
    fruitAt(cv, 1, w.x1 - 40, w.y0 - 24, 40, 0.3);
    sparkles(cv, {{{w.x0 + 100, w.y0 - 40}, 13}, {{W / 2 + 60, w.y0 - 34}, 9}, {{w.x1 - 110, w.y0 - 56}, 11}});
    return finish(cv, "logo_en");
}

// The Japanese logo: the same fruits over "ポメラード"; where no font covers the kana, a distinct
// English variant (the word on a watermelon-green band under a row of fruits).
Sprite logoJapanese(int ppu) {
    const double W = 700, H = 330;
    Canvas cv = begin(W, H, ppu);
    const char* kana = "ポメラード";
    const FontPick font = pickFont(kana, "ja", {"M PLUS Rounded 1c", "Rounded M+ 1c", "Kosugi Maru", "Noto Sans CJK JP",
                                                "Noto Sans JP", "IPAGothic", "TakaoGothic", "Droid Sans Fallback"});
    if (!font.family.empty()) {
        const std::vector<Letter> letters = colourful({"ポ", "メ", "ラ", "ー", "ド"}, {0, 2, 3, 1, 4}, 6);
        const Word w = paintWord(cv, font, letters, 132, W / 2, 268, W - 80, -1, 0.04);
        fruitAt(cv, 4, w.x0 - 4, w.y0 - 10, 40, -0.2);
        fruitAt(cv, 2, W / 2 - 4, w.y0 - 40, 44, 0.1);
        fruitAt(cv, 1, w.x1 + 2, w.y0 - 14, 38, 0.3);
        sparkles(cv, {{{w.x0 + 70, w.y0 - 46}, 12}, {{W / 2 + 90, w.y0 - 50}, 10}, {{w.x1 - 70, w.y1 + 14}, 9}});
        return finish(cv, "logo_jp");
    }
    // Variant without kana: a row of fruits above the word.
    const std::vector<Letter> letters =
        colourful({"P", "O", "M", "E", "L", "A", "D", "E"}, {0, 1, 2, 3, 4, 5, 1, 6}, 5);
    const Word w = paintWord(cv, pickFont("POMELADE", "en", kLatinFonts), letters, 120, W / 2, 290, W - 80, -1, 0.02);
    const int row[] = {1, 2, 4, 11, 6, 8, 3};
    for (int i = 0; i < 7; ++i) {
        const double r = row[i] == 11 ? 62 : 40;
        fruitAt(cv, row[i], W / 2 + (i - 3) * 86, w.y0 - r - 4 + (row[i] == 11 ? 10 : 0), r, (i - 3) * 0.08);
    }
    return finish(cv, "logo_jp");
}

}  // namespace

// ---- the board carousel ----

// The page dots: a glossy orange one for the page shown, a soft sunken one for the others.
Sprite pageDot(int ppu, bool on) {
    const double S = 40, c = S / 2;
    Canvas cv = begin(S, S, ppu);
    Sticker st;
    st.edge = on ? 3 : 2.5;
    st.edgeColour = on ? hex(0x74300E) : hex(0xC99A6E);
    st.shadowDy = on ? 2.5 : 0;
    st.shadowBlur = 1.5;
    st.shadowAlpha = on ? 0.3 : 0;
    const Shape dot{{circlePath(c, c - 1, 12)}};
    if (on) {
        paintSticker(cv, dot, vertical(c - 13, c + 11, {{0, hex(0xFFCB5C)}, {1, hex(0xFF8A1C)}}), st);
        glossSpot(cv.cr, c - 4.5, c - 6, 3.2, 0.9);
    } else {
        paintSticker(cv, dot, vertical(c - 13, c + 11, {{0, hex(0xF0D2B0)}, {1, hex(0xFBE6CE)}}), st);
    }
    return finish(cv, on ? "dot_on" : "dot_off");
}

// Chevrons for the carousel's arrow buttons.
Shape chevronShape(bool left) {
    const double tip = left ? 34 : 66, back = left ? 62 : 38;
    return {{linePath({back, 24}, {tip, 50}), 17}, {linePath({tip, 50}, {back, 76}), 17}};
}

// A round medal on two ribbon tails, for the first three places of a board.
Sprite medal(int ppu, const char* name, Rgb light, Rgb deep, Rgb edge, Rgb tail) {
    Canvas cv = begin(100, 108, ppu);
    Sticker st;
    st.edge = 3.5;
    st.edgeColour = edge;
    st.shadowDy = 3;
    st.shadowBlur = 2;
    st.shadowAlpha = 0.25;
    const Shape tails{{polyPath({{30, 52}, {46, 60}, {38, 92}, {30, 85}, {22, 89}})},
                      {polyPath({{70, 52}, {54, 60}, {62, 92}, {70, 85}, {78, 89}})}};
    paintSticker(cv, tails, vertical(52, 92, {{0, tail}, {1, deepen(tail, 0.3)}}), st);
    const Shape disc{{circlePath(50, 42, 32)}};
    st.rim = 3;
    st.rimColour = mix(light, hex(0xFFFFFF), 0.5);
    paintSticker(cv, disc, vertical(10, 74, {{0, light}, {0.55, mix(light, deep, 0.6)}, {1, deep}}), st);
    // An inner ring stamped into the disc; the place number is a label drawn over it.
    cairo_t* cr = cv.cr;
    cairo_arc(cr, 50, 42, 24, 0, 2 * kPi);
    setColour(cr, deep, 0.55);
    cairo_set_line_width(cr, 2.2);
    cairo_stroke(cr);
    glossSpot(cr, 36, 26, 6, 0.85);
    return finish(cv, name);
}

std::vector<Sprite> paintInterface(int ppu) {
    std::vector<Sprite> out;
    for (const PanelColours& c : kPanels) out.push_back(panel(ppu, c));
    out.push_back(ribbon(ppu));
    out.push_back(row(ppu));
    out.push_back(plate(ppu));
    out.push_back(focusRing(ppu));
    for (const ButtonColours& c : kButtons) {
        out.push_back(wideButton(ppu, c));
        out.push_back(roundButton(ppu, c));
    }
    out.push_back(icon(ppu, "icon_play", playShape()));
    out.push_back(icon(ppu, "icon_settings", gearShape()));
    out.push_back(icon(ppu, "icon_music_on", noteShape()));
    out.push_back(icon(ppu, "icon_music_off", noteShape(), true));
    out.push_back(icon(ppu, "icon_sound_on", speakerShape(true)));
    out.push_back(icon(ppu, "icon_sound_off", speakerShape(false), true));
    out.push_back(icon(ppu, "icon_close", closeShape()));
    out.push_back(icon(ppu, "icon_pause", pauseShape()));
    out.push_back(icon(ppu, "icon_restart", restartShape()));
    out.push_back(icon(ppu, "icon_home", homeShape()));
    out.push_back(icon(ppu, "icon_rank", trophyShape()));
    out.push_back(icon(ppu, "icon_map", mapShape()));
    out.push_back(icon(ppu, "icon_knife", knifeShape()));
    out.push_back(icon(ppu, "icon_video", videoShape()));
    out.push_back(goldTrophy(ppu));
    out.push_back(switchSprite(ppu, true));
    out.push_back(switchSprite(ppu, false));
    out.push_back(background(ppu));
    out.push_back(rays(ppu));
    out.push_back(bubble(ppu));
    out.push_back(logoEnglish(ppu));
    out.push_back(logoJapanese(ppu));
    out.push_back(pageDot(ppu, true));
    out.push_back(pageDot(ppu, false));
    out.push_back(icon(ppu, "icon_arrow_left", chevronShape(true)));
    out.push_back(icon(ppu, "icon_arrow_right", chevronShape(false)));
    out.push_back(medal(ppu, "medal_gold", hex(0xFFF08A), hex(0xE68A00), hex(0x7A4505), hex(0xF2506F)));
    out.push_back(medal(ppu, "medal_silver", hex(0xFFFFFF), hex(0xA9B4C2), hex(0x4A5260), hex(0x2F97EC)));
    out.push_back(medal(ppu, "medal_bronze", hex(0xFFD2A6), hex(0xC06A2B), hex(0x5E2C0C), hex(0x4DBB2A)));
    return out;
}

}  // namespace artgen
