// Hint pictures in the interface's look: warm dark outlines, soft fills, a gloss at the upper left.
#include "tools/artgen/GuideArt.h"

#include "tools/artgen/Fruits.h"
#include "tools/artgen/Paint.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace artgen {
namespace {

const Rgb kInk = hex(0x4A2418);
const Rgb kCap = hex(0xFFF7EC);
const Rgb kCapSide = hex(0xE3C9AE);
const Rgb kArrow = hex(0xFF8A1C);
const Rgb kSkin = hex(0xFFD9B8);

// Carries one picture from begin to finish. pw and ph are pixels, kept for the border test. finish
// destroys cr and passes surface on, so nothing may draw through a Board afterwards.
struct Board {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    int pw = 0, ph = 0;
};

// Opens a transparent sheet of w x h units with y down and the origin at the top left. The scale
// by ppu lets every painter below work in units: at ppu 2 a 600 x 220 hint becomes 1200 x 440
// pixels. The round joins and caps set here hold for all strokes of the picture.
Board begin(double w, double h, int ppu) {
    Board b;
    b.pw = int(std::lround(w * ppu));
    b.ph = int(std::lround(h * ppu));
    b.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b.pw, b.ph);
    b.cr = cairo_create(b.surface);
    cairo_scale(b.cr, ppu, ppu);
    cairo_set_antialias(b.cr, CAIRO_ANTIALIAS_BEST);
    cairo_set_line_join(b.cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(b.cr, CAIRO_LINE_CAP_ROUND);
    return b;
}

// Ends the drawing and hands the surface over inside the Sprite. It throws if any border pixel has
// some alpha, so even a faint shadow must stay inside the picture.
Sprite finish(Board& b, const std::string& name) {
    // The context goes first and the flush follows, so that all drawing has reached memory before
    // the raw pixels are read.
    cairo_destroy(b.cr);
    cairo_surface_flush(b.surface);
    const unsigned char* px = cairo_image_surface_get_data(b.surface);
    // Cairo may pad its rows, so rows are stepped by stride and not by pw * 4.
    const int stride = cairo_image_surface_get_stride(b.surface);
    for (int x = 0; x < b.pw; ++x)
        for (int y : {0, b.ph - 1}) {
            std::uint32_t argb;
            // An ARGB32 pixel is a 32-bit word in the machine's own byte order, so read as a whole
            // its top eight bits are the alpha on any platform. The memcpy avoids an aliased
            // pointer cast.
            std::memcpy(&argb, px + y * stride + x * 4, 4);
            if ((argb >> 24) != 0) throw std::runtime_error("sprite " + name + " touches its edge");
        }
    for (int y = 0; y < b.ph; ++y)
        for (int x : {0, b.pw - 1}) {
            std::uint32_t argb;
            std::memcpy(&argb, px + y * stride + x * 4, 4);
            if ((argb >> 24) != 0) throw std::runtime_error("sprite " + name + " touches its edge");
        }
    return {name, b.surface};
}

// Adds a closed path and paints nothing. The arcs supply the corners and Cairo joins them with the
// straight sides. r must not exceed half the shorter side; at exactly half, as with the 22 wide
// finger and r 11, the ends become semicircles.
void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// Fill, then the dark outline over it.
void inked(cairo_t* cr, Rgb fill, double line) {
    setColour(cr, fill);
    // The path is kept for the outline, and the final stroke clears it, so the next shape starts
    // with an empty path. The outline is centred on the path, so half of it lies outside the
    // shape.
    cairo_fill_preserve(cr);
    setColour(cr, kInk);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
}

// A keyboard key seen from the front: a lighter top face on a darker body.
void keycap(cairo_t* cr, double x, double y, double w, double h) {
    roundRect(cr, x + 2, y + 6, w, h, 12);
    setColour(cr, hex(0x5A2A10), 0.25);
    cairo_fill(cr);
    roundRect(cr, x, y, w, h, 12);
    inked(cr, kCapSide, 4);
    // The top face is inset 7 at the sides, 5 above and 12 below, which leaves more of the body
    // showing under it. A 96 x 96 key gets an 82 x 79 face.
    roundRect(cr, x + 7, y + 5, w - 14, h - 17, 9);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
    addStop(p, 0, hex(0xFFFFFF));
    addStop(p, 1, kCap);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// A fat arrow from (x0, y) to (x1, y), or vertical when `vertical`.
void arrow(cairo_t* cr, double x0, double y0, double x1, double y1, double width, Rgb colour) {
    // The two ends must differ, because len is a divisor. Any direction works, since every corner
    // is built from the unit direction u and its normal n.
    const double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    const double ux = dx / len, uy = dy / len, nx = -uy, ny = ux;
    // width is half the span of the head. For width 16 the head is 32 across and 30.4 long and the
    // shaft 16 thick, so an arrow from x 100 to 30 starts its head at 60.4.
    const double head = width * 1.9, shaft = width * 0.5;
    const double bx = x1 - ux * head, by = y1 - uy * head;
    cairo_move_to(cr, x0 + nx * shaft, y0 + ny * shaft);
    cairo_line_to(cr, bx + nx * shaft, by + ny * shaft);
    cairo_line_to(cr, bx + nx * width, by + ny * width);
    cairo_line_to(cr, x1, y1);
    cairo_line_to(cr, bx - nx * width, by - ny * width);
    cairo_line_to(cr, bx - nx * shaft, by - ny * shaft);
    cairo_line_to(cr, x0 - nx * shaft, y0 - ny * shaft);
    cairo_close_path(cr);
    inked(cr, colour, 3.5);
}

// A pointing hand, finger up, its fingertip at (x, y).
void hand(cairo_t* cr, double x, double y, double s) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, s, s);
    // Index finger, then the fist under it.
    roundRect(cr, -11, 0, 22, 62, 11);
    // Dividing by s cancels the scale, so the outline stays 4 units wide at every hand size.
    inked(cr, kSkin, 4 / s);
    roundRect(cr, -30, 40, 62, 58, 20);
    inked(cr, kSkin, 4 / s);
    // The finger is filled again without an outline, down to y 50, to wipe out the fist's top line
    // at y 40, which would otherwise cut across it.
    roundRect(cr, -11, 0, 22, 50, 11);
    setColour(cr, kSkin);
    cairo_fill(cr);
    // Knuckle lines and a nail.
    setColour(cr, kInk, 0.6);
    cairo_set_line_width(cr, 3 / s);
    for (double kx : {-2.0, 13.0}) {
        cairo_move_to(cr, kx, 58);
        cairo_line_to(cr, kx, 72);
        cairo_stroke(cr);
    }
    ellipsePath(cr, 0, 9, 6, 5);
    setColour(cr, hex(0xFFF2E6));
    cairo_fill(cr);
    cairo_restore(cr);
}

// A left- or right-pointing triangle glyph on a key.
void keyArrow(cairo_t* cr, double cx, double cy, bool left) {
    // d mirrors the triangle about cx. For a left arrow at 418 the tip lies at 404 and the base at
    // 428.
    const double d = left ? -1 : 1;
    cairo_move_to(cr, cx + 14 * d, cy);
    cairo_line_to(cr, cx - 10 * d, cy - 14);
    cairo_line_to(cr, cx - 10 * d, cy + 14);
    cairo_close_path(cr);
    inked(cr, kArrow, 3);
}

// The word-free "or" between two halves: three dots.
void orDots(cairo_t* cr, double cx, double cy) {
    for (int i = -1; i <= 1; ++i) {
        cairo_arc(cr, cx, cy + i * 22, 6, 0, 2 * kPi);
        setColour(cr, kInk, 0.55);
        cairo_fill(cr);
    }
}

// r is half the side of the fruit's square. One device pixel is 1 / (r * ppu) in the scaled space,
// so r 40 at ppu 2 gives 0.0125. This holds only while the sheet's own scale is the sole one in
// force.
void fruit(cairo_t* cr, int level, double cx, double cy, double r, int ppu) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, r, r);
    paintFruit(cr, level, Look::Calm, 1.0 / (r * ppu));
    cairo_restore(cr);
}

// The fist ends 98 units below the fingertip, so a tip at 110 puts the hand's lower outline at 210
// of 220, clear of the border finish tests. The key glyphs sit at the keys' middles, 370 + 48 and
// 482 + 48.
Sprite hintSteer(int ppu) {
    Board b = begin(600, 220, ppu);
    cairo_t* cr = b.cr;
    // Left: a fruit over a finger that drags it sideways.
    fruit(cr, 2, 150, 58, 40, ppu);
    arrow(cr, 100, 118, 30, 118, 16, kArrow);
    arrow(cr, 200, 118, 270, 118, 16, kArrow);
    hand(cr, 150, 110, 1.0);
    orDots(cr, 320, 110);
    // Right: the two arrow keys.
    keycap(cr, 370, 70, 96, 96);
    keyArrow(cr, 418, 112, true);
    keycap(cr, 482, 70, 96, 96);
    keyArrow(cr, 530, 112, false);
    return finish(b, "hint_steer");
}

Sprite hintDrop(int ppu) {
    Board b = begin(600, 220, ppu);
    cairo_t* cr = b.cr;
    // Left: the finger lifted off (rings where it was), the fruit falling.
    for (double r : {18.0, 30.0}) {
        cairo_arc(cr, 80, 150, r, 0, 2 * kPi);
        // The outer ring is fainter, so the pair reads as a ripple fading outwards.
        setColour(cr, kArrow, r < 20 ? 0.9 : 0.5);
        cairo_set_line_width(cr, 5);
        cairo_stroke(cr);
    }
    // At scale 0.9 the hand ends near y 116, just above the outer ring's top edge at 117.5. Moving
    // or enlarging either makes them collide.
    hand(cr, 80, 26, 0.9);
    fruit(cr, 2, 220, 50, 38, ppu);
    arrow(cr, 220, 96, 220, 190, 16, kArrow);
    orDots(cr, 320, 110);
    // Right: the space bar with its symbol.
    keycap(cr, 360, 70, 220, 96);
    // The path is left open, so the stroke draws a tray with two short sides and no top.
    cairo_move_to(cr, 420, 98);
    cairo_line_to(cr, 420, 124);
    cairo_line_to(cr, 520, 124);
    cairo_line_to(cr, 520, 98);
    setColour(cr, kArrow);
    cairo_set_line_width(cr, 9);
    cairo_stroke(cr);
    return finish(b, "hint_drop");
}

Sprite star(int ppu, bool on) {
    Board b = begin(100, 100, ppu);
    cairo_t* cr = b.cr;
    // Ten corners 36 degrees apart alternate between the outer and inner radius, starting straight
    // up. A star reaches less far below its centre than above it, hence the centre at y 53: the
    // corners span 9 to about 88.6.
    for (int i = 0; i < 10; ++i) {
        const double a = -kPi / 2 + i * kPi / 5;
        const double r = i % 2 == 0 ? 44 : 20;
        const double x = 50 + r * std::cos(a), y = 53 + r * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 10, 0, 95);
    if (on) {
        addStop(p, 0, hex(0xFFF08A));
        addStop(p, 0.6, hex(0xFFC21C));
        addStop(p, 1, hex(0xF08C00));
    } else {
        addStop(p, 0, hex(0xF3E6D8));
        addStop(p, 1, hex(0xD9C4AE));
    }
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    // The context holds its own reference to the pattern, so this only drops ours.
    cairo_pattern_destroy(p);
    setColour(cr, on ? hex(0x7A4505) : hex(0xA88B70));
    cairo_set_line_width(cr, 4.5);
    cairo_stroke(cr);
    if (on) {
        ellipsePath(cr, 40, 36, 7, 4.5, -0.5);
        setColour(cr, hex(0xFFFFFF), 0.8);
        cairo_fill(cr);
    }
    return finish(b, on ? "star_on" : "star_off");
}

// White glyphs with the dark outline, for the round buttons.
void glyph(cairo_t* cr, double line) {
    // A wide dark stroke lies under a narrower white one, leaving 3.5 units of ink on each side.
    // The caller sets the path first, and the last stroke uses it up.
    cairo_set_line_width(cr, line + 7);
    setColour(cr, kInk);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, line);
    setColour(cr, hex(0xFFFFFF));
    cairo_stroke(cr);
}

Sprite iconShare(int ppu) {
    Board b = begin(100, 100, ppu);
    cairo_t* cr = b.cr;
    const Point a{30, 50}, t{70, 28}, d{70, 72};
    // Both arms form one path bending at a, so the ink has no seam there. The discs come
    // afterwards and cover the line ends and the bend.
    cairo_move_to(cr, t.x, t.y);
    cairo_line_to(cr, a.x, a.y);
    cairo_line_to(cr, d.x, d.y);
    glyph(cr, 8);
    for (const Point& p : {a, t, d}) {
        cairo_arc(cr, p.x, p.y, 12, 0, 2 * kPi);
        inked(cr, hex(0xFFFFFF), 4);
    }
    return finish(b, "icon_share");
}

Sprite iconMail(int ppu) {
    Board b = begin(100, 100, ppu);
    cairo_t* cr = b.cr;
    roundRect(cr, 16, 26, 68, 50, 8);
    inked(cr, hex(0xFFFFFF), 4.5);
    cairo_move_to(cr, 20, 32);
    cairo_line_to(cr, 50, 55);
    cairo_line_to(cr, 80, 32);
    setColour(cr, kInk);
    cairo_set_line_width(cr, 4.5);
    cairo_stroke(cr);
    return finish(b, "icon_mail");
}

Sprite iconStar(int ppu) {
    Board b = begin(100, 100, ppu);
    cairo_t* cr = b.cr;
    // The same construction as star with smaller radii and a plain white fill, so the top corner
    // lies at y 15.
    for (int i = 0; i < 10; ++i) {
        const double a = -kPi / 2 + i * kPi / 5;
        const double r = i % 2 == 0 ? 38 : 17;
        const double x = 50 + r * std::cos(a), y = 53 + r * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    inked(cr, hex(0xFFFFFF), 4.5);
    return finish(b, "icon_star");
}

}  // namespace

// The surfaces pass to the caller inside the sprites, and none is destroyed here. A sprite that
// fails the border test ends the whole call with an exception.
std::vector<Sprite> paintGuide(int ppu) {
    std::vector<Sprite> out;
    out.push_back(hintSteer(ppu));
    out.push_back(hintDrop(ppu));
    out.push_back(star(ppu, true));
    out.push_back(star(ppu, false));
    out.push_back(iconShare(ppu));
    out.push_back(iconMail(ppu));
    out.push_back(iconStar(ppu));
    return out;
}

}  // namespace artgen
