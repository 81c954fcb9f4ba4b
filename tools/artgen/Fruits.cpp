// Every fruit is built the same way: a body outline (used for the skin, the cut face and the clip of
// all markings), a face spot, and a few parts on top (stems, leaves, crowns). Neighbouring levels
// differ in lightness, silhouette and marking, not only in hue, so they read apart for every player.
#include "tools/artgen/Fruits.h"

#include "tools/artgen/Paint.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace artgen {
namespace {

using PathFn = std::function<void(cairo_t*)>;

// Sizes shared by the painters, worked out once per sprite by makeCtx. The drawing space is a
// square from -1 to 1 on both axes, with y growing downwards, and fruit shapes are given as
// fractions of R.
struct Ctx {
    cairo_t* cr;
    double px;  // one pixel in user units
    double lw;  // outline width
    double R;   // body radius: the outline's outer edge then sits just inside the square
};

// Works inwards from the square's edge. For a 120 px sprite a pixel is 2/120 = 0.0167 units, so lw
// is 2.5 * 0.0167 + 0.016 = 0.058 (about 3.5 px), the margin is one pixel and R is about 0.926. R
// + lw + margin always adds up to 1, so a change to the outline width moves the body and not the
// outer edge.
Ctx makeCtx(cairo_t* cr, double pixel) {
    Ctx c{cr, pixel, 0, 0};
    // Thicker (relatively) on small sprites so a cherry keeps a visible edge; ~3.5 px at 120 px, ~8 px at 700 px.
    c.lw = 2.5 * pixel + 0.016;
    // One clear pixel at least; the fixed 0.012 takes over once a pixel is smaller than that,
    // which is above roughly 167 px a side.
    const double margin = std::max(pixel, 0.012);
    c.R = 1.0 - margin - c.lw;
    return c;
}

// Brings an angle into -kPi to kPi by whole turns, so it suits angles that are only a few turns
// out.
double wrapAngle(double t) {
    while (t > kPi) t -= 2 * kPi;
    while (t < -kPi) t += 2 * kPi;
    return t;
}

// A smooth bell round angle 0: 1 at the centre, about 0.37 at width to either side and 0.02 at
// twice the width. The wrapping makes t = 0.1 and t = 2 * kPi - 0.1 give the same value, so an
// outline that uses it at the top closes without a step. Callers shift t to move the bell: bump(t
// - kPi, w) sits at the bottom. width must not be 0.
double bump(double t, double width) {
    const double a = wrapAngle(t) / width;
    return std::exp(-a * a);
}

// Sets a floor in pixels under a size in user units, so fine detail survives on small sprites. At
// 0.0167 units a pixel, a dot of radius 0.01 with a floor of 1.5 pixels becomes 0.025.
double atLeast(const Ctx& c, double v, double pixels) { return std::max(v, pixels * c.px); }

// The mouth of a calm face. Look::Ouch paints its own round mouth and ignores this choice.
enum class Mouth { Smile, Cat, Open };

// Where a fruit wears its face: at is the point midway between the eyes, and the mouth hangs below
// it. scale spreads the layout, while scale and features together set the size of the eyes and
// mouth, so features can grow without pushing the eyes apart.
struct FaceSpot {
    Point at;
    double scale;
    Mouth mouth = Mouth::Smile;
    bool rim = false;  // light edge round the features, for dark or busy skins
    double features = 1.0;  // eyes and mouth grow by this on the smallest fruits, so they read at a glance
};

// A body that can be painted, clipped and inset. body only adds to the current path: it neither
// clears the path nor paints, so callers start a new path first where leftovers could matter. It
// is called several times for one fruit and is copied into other closures, so it must capture its
// data by value.
struct Shape {
    PathFn body;
    Point centre;
    double radius;  // the body's rough radius, for gradients and insets
};

// ---- shared painting steps ----

void fillRadial(cairo_t* cr, Point c, double r, Rgb light, Rgb base, Rgb dark) {
    // The small inner circle sits up and to the left of the centre, which puts the light there.
    // The outer circle reaches 1.08 r, so the full dark tone falls just beyond the rough radius.
    // The path to fill must already be current, and the fill uses it up.
    cairo_pattern_t* p = cairo_pattern_create_radial(c.x - 0.35 * r, c.y - 0.42 * r, 0.02 * r, c.x, c.y, 1.08 * r);
    addStop(p, 0.0, light);
    addStop(p, 0.5, base);
    addStop(p, 1.0, dark);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    // The context keeps its own reference to the source, so the pattern can be released here.
    cairo_pattern_destroy(p);
}

// Dark outline first, twice as wide as shown, then the fill on top: the inner half of the stroke is
// covered, so unions of circles (grapes, the dekopon's knob) get one clean outer edge.
void outlineAndFill(const Ctx& c, const Shape& s, Rgb base, Rgb outline) {
    cairo_t* cr = c.cr;
    // Drops any path left by an earlier step, which would otherwise be stroked along with the
    // outline.
    cairo_new_path(cr);
    s.body(cr);
    setColour(cr, outline);
    cairo_set_line_width(cr, 2 * c.lw);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    // The stroke used up the path, so the body is traced again for the fill.
    s.body(cr);
    fillRadial(cr, s.centre, s.radius, shade(base, 0.42), base, deepen(base, 0.55));
}

// Limits painting to the body until endClip. The two must be paired: between them, colours, line
// settings and transforms may change freely, because the restore in endClip puts them back. Paint
// that fills the whole context, such as a cheek or a glow, relies on this to stay on the fruit.
void beginClip(const Ctx& c, const Shape& s) {
    cairo_save(c.cr);
    cairo_new_path(c.cr);
    s.body(c.cr);
    cairo_clip(c.cr);
}

// Lifts the clip together with every state change made since beginClip. The current path isn't
// part of the saved state, so a path still open at this point stays open.
void endClip(const Ctx& c) { cairo_restore(c.cr); }

// Edge darkening and the glossy highlight; strength scales the highlight (cut faces are less shiny).
void paintGloss(const Ctx& c, const Shape& s, double strength, Rgb base) {
    cairo_t* cr = c.cr;
    const Point o = s.centre;
    const double r = s.radius;
    beginClip(c, s);
    // The shade is clear inside the inner circle and reaches 0.3 at the outer one. As the inner
    // circle is raised by 0.1 r, the shade starts 0.52 r below the centre but 0.72 r above it, so
    // the underside comes out darker. strength has no part in it.
    cairo_pattern_t* rim = cairo_pattern_create_radial(o.x, o.y - 0.1 * r, 0.62 * r, o.x, o.y, 1.08 * r);
    const Rgb edge = deepen(base, 1.0);
    addStop(rim, 0, edge, 0);
    addStop(rim, 1, edge, 0.3);
    cairo_set_source(cr, rim);
    cairo_paint(cr);
    cairo_pattern_destroy(rim);

    // Bounce light near the bottom edge gives the body some volume.
    cairo_pattern_t* bounce = cairo_pattern_create_radial(o.x + 0.25 * r, o.y + 0.95 * r, 0, o.x + 0.25 * r,
                                                          o.y + 0.95 * r, 0.5 * r);
    // White at the middle fading to nothing, so the glow has no visible edge where its radius
    // ends.
    cairo_pattern_add_color_stop_rgba(bounce, 0, 1, 1, 1, 0.16 * strength);
    cairo_pattern_add_color_stop_rgba(bounce, 1, 1, 1, 1, 0);
    cairo_set_source(cr, bounce);
    cairo_paint(cr);
    cairo_pattern_destroy(bounce);

    // The main highlight: a soft tilted oval at the upper left, and a small sharp dot beside it.
    cairo_save(cr);
    cairo_translate(cr, o.x - 0.45 * r, o.y - 0.5 * r);
    cairo_rotate(cr, -0.7);
    // Squashes the circle below into an oval. The gradient becomes the source while this transform
    // is in force, so it is squashed in step with the shape and fades out exactly at its edge.
    cairo_scale(cr, 1.0, 0.5);
    cairo_pattern_t* hi = cairo_pattern_create_radial(0, 0, 0, 0, 0, 0.3 * r);
    cairo_pattern_add_color_stop_rgba(hi, 0, 1, 1, 1, 0.85 * strength);
    cairo_pattern_add_color_stop_rgba(hi, 0.55, 1, 1, 1, 0.55 * strength);
    cairo_pattern_add_color_stop_rgba(hi, 1, 1, 1, 1, 0);
    cairo_set_source(cr, hi);
    cairo_arc(cr, 0, 0, 0.3 * r, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(hi);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.8 * strength);
    // The floor of 1.5 pixels keeps the sharp dot visible on the smallest sprites.
    cairo_arc(cr, o.x - 0.2 * r, o.y - 0.74 * r, atLeast(c, 0.04 * r, 1.5), 0, 2 * kPi);
    cairo_fill(cr);
    endClip(c);
}

// Strokes the current path and uses it up. The width is in user units under the transform in force
// at the call. Colour, width, caps and joins stay set afterwards, so later strokes shouldn't count
// on earlier settings.
void strokeLine(const Ctx& c, double width, Rgb colour, double alpha = 1.0) {
    setColour(c.cr, colour, alpha);
    cairo_set_line_width(c.cr, width);
    cairo_set_line_cap(c.cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(c.cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(c.cr);
}

// A stem as a thick stroke with a darker edge. path is called twice.
void paintStem(const Ctx& c, const PathFn& path, double width, Rgb colour) {
    // Each stroke uses up the path, so path is called again before the next one and must only
    // trace, not paint. The wide dark stroke goes first; the body colour on top leaves 0.6 lw of
    // it showing on either side as the edge.
    cairo_new_path(c.cr);
    path(c.cr);
    strokeLine(c, width + 1.2 * c.lw, shade(colour, -0.5));
    path(c.cr);
    strokeLine(c, width, colour);
    path(c.cr);
    cairo_save(c.cr);
    cairo_translate(c.cr, -0.22 * width, -0.1 * width);
    strokeLine(c, width * 0.3, shade(colour, 0.35), 0.8);
    cairo_restore(c.cr);
}

// Base and tip must be different points, because the midrib below divides by the distance between
// them. bend is a fraction of the leaf's length, and its sign picks the side the leaf curves to,
// so mirrored leaves are given opposite signs.
void paintLeaf(const Ctx& c, Point base, Point tip, double width, double bend, Rgb colour) {
    cairo_t* cr = c.cr;
    cairo_new_path(cr);
    leafPath(cr, base, tip, width, bend);
    cairo_pattern_t* p = cairo_pattern_create_linear(base.x, base.y, tip.x, tip.y);
    addStop(p, 0, shade(colour, -0.15));
    addStop(p, 0.6, colour);
    addStop(p, 1, shade(colour, 0.2));
    cairo_set_source(cr, p);
    // Keeps the path so that the same outline can be stroked below.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    setColour(cr, shade(colour, -0.55));
    cairo_set_line_width(cr, 0.75 * c.lw);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    // Midrib, following the leaf's bend.
    const double dx = tip.x - base.x, dy = tip.y - base.y;
    const double len = std::hypot(dx, dy);
    // The unit normal of the line from base to tip. For a leaf pointing right it is (0, 1), which
    // is downwards in the image, so a positive bend pushes the midrib down by bend * len.
    const double nx = -dy / len, ny = dx / len;
    // The rib runs from 10% to 85% of the length, so its round ends stay inside the leaf.
    cairo_move_to(cr, base.x + dx * 0.1, base.y + dy * 0.1);
    cairo_curve_to(cr, base.x + dx * 0.4 + nx * bend * len, base.y + dy * 0.4 + ny * bend * len,
                   base.x + dx * 0.7 + nx * bend * len, base.y + dy * 0.7 + ny * bend * len, base.x + dx * 0.85,
                   base.y + dy * 0.85);
    strokeLine(c, atLeast(c, 0.35 * c.lw, 1.0), shade(colour, 0.45), 0.85);
}

// ---- faces ----

void blush(const Ctx& c, Point at, double rx, double alpha) { artgen::blush(c.cr, at.x, at.y, rx, alpha); }

const Rgb kInk = hex(0x2B1A1E);
const Rgb kRim = hex(0xFFF7EA);

// Strokes the current path as a face line, with the light edge first when the face asks for it.
void inkStroke(const Ctx& c, const FaceSpot& f, double width) {
    if (f.rim) {
        // The light stroke would use up the path, so a copy is kept and put back for the ink. The
        // edge adds at least 2 pixels to the width, one on either side of the line.
        cairo_path_t* path = cairo_copy_path(c.cr);
        strokeLine(c, width + atLeast(c, 0.05 * f.scale, 2.0), kRim, 0.95);
        cairo_append_path(c.cr, path);
        cairo_path_destroy(path);
    }
    strokeLine(c, width, kInk);
}

// As inkStroke, but for filled features. The light stroke is centred on the outline and the ink
// then covers its inner half, so only half its width shows.
void inkFill(const Ctx& c, const FaceSpot& f) {
    if (f.rim) {
        cairo_path_t* path = cairo_copy_path(c.cr);
        setColour(c.cr, kRim, 0.95);
        cairo_set_line_width(c.cr, atLeast(c, 0.05 * f.scale, 2.0));
        cairo_stroke(c.cr);
        cairo_append_path(c.cr, path);
        cairo_path_destroy(path);
    }
    setColour(c.cr, kInk);
    cairo_fill(c.cr);
}

// at is the centre of the round lower part, and the tip stands 0.14 * s above it. The curves are
// traced down the right side and back up the left.
void sweatDrop(const Ctx& c, Point at, double s) {
    cairo_t* cr = c.cr;
    const double r = 0.07 * s;
    cairo_new_path(cr);
    cairo_move_to(cr, at.x, at.y - 0.14 * s);
    cairo_curve_to(cr, at.x + 0.02 * s, at.y - 0.08 * s, at.x + r, at.y - 0.05 * s, at.x + r, at.y);
    // With y growing downwards, angles 0 to kPi run from the right through the bottom to the left.
    cairo_arc(cr, at.x, at.y, r, 0, kPi);
    cairo_curve_to(cr, at.x - r, at.y - 0.05 * s, at.x - 0.02 * s, at.y - 0.08 * s, at.x, at.y - 0.14 * s);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.60, 0.85, 1.0);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.20, 0.50, 0.78);
    cairo_set_line_width(cr, atLeast(c, 0.022 * s, 1.5));
    cairo_stroke(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    ellipsePath(cr, at.x - 0.025 * s, at.y - 0.01 * s, 0.015 * s, 0.028 * s, 0.3);
    cairo_fill(cr);
}

// Paints blush, eyes and mouth over the finished skin. Any look other than Ouch gets the calm
// face; Look::Cut doesn't come this far, because each fruit returns after its cut face. For the
// cherry, s is 0.76 R and u is 1.35 * 0.76 * 1.3 = 1.33 R, so the eyes sit 0.25 R from the middle
// and are 0.096 R in half-width.
void paintFace(const Ctx& c, Look look, const FaceSpot& f) {
    cairo_t* cr = c.cr;
    const double s = f.scale;     // layout: where the features sit
    const double u = 1.35 * s * f.features;  // feature size: big eyes read as cute at small sizes
    const double x = f.at.x, y = f.at.y;
    const double eyeDx = 0.33 * s;
    const double line = atLeast(c, 0.036 * u, 2.0);
    const bool ouch = look == Look::Ouch;

    // The cheeks lie outside the eyes, 0.56 s from the middle against 0.33 s, and glow more
    // strongly when hurt.
    blush(c, {x - 0.56 * s, y + 0.16 * s}, 0.13 * u, ouch ? 0.8 : 0.6);
    blush(c, {x + 0.56 * s, y + 0.16 * s}, 0.13 * u, ouch ? 0.8 : 0.6);

    if (!ouch) {
        for (int side : {-1, 1}) {
            const double ex = x + side * eyeDx;
            cairo_new_path(cr);
            ellipsePath(cr, ex, y, 0.072 * u, 0.094 * u);
            inkFill(c, f);
            cairo_set_source_rgb(cr, 1, 1, 1);
            // Both eyes have the large glint at the upper left and the small one at the lower
            // right. The glints aren't mirrored, as the light comes from one side.
            cairo_arc(cr, ex - 0.022 * u, y - 0.036 * u, 0.031 * u, 0, 2 * kPi);
            cairo_fill(cr);
            cairo_arc(cr, ex + 0.024 * u, y + 0.03 * u, 0.014 * u, 0, 2 * kPi);
            cairo_fill(cr);
        }
        const double my = y + 0.1 * u;
        cairo_new_path(cr);
        switch (f.mouth) {
            case Mouth::Smile:
                // About 40 to 140 degrees, which is the lower part of the circle because y grows
                // downwards.
                cairo_arc(cr, x, my - 0.04 * u, 0.085 * u, 0.22 * kPi, 0.78 * kPi);
                inkStroke(c, f, line);
                break;
            case Mouth::Cat:
                cairo_arc(cr, x - 0.048 * u, my, 0.048 * u, 0.05 * kPi, 0.95 * kPi);
                // Without a new sub-path, cairo would join the end of the first arc to the start
                // of the second with a line.
                cairo_new_sub_path(cr);
                cairo_arc(cr, x + 0.048 * u, my, 0.048 * u, 0.05 * kPi, 0.95 * kPi);
                inkStroke(c, f, line);
                break;
            case Mouth::Open: {
                const double mr = 0.08 * u;
                // Traced twice, once for the dark fill and once as the clip for the tongue, since
                // the fill uses up the path.
                auto mouth = [&] {
                    cairo_move_to(cr, x - mr, my - 0.01 * u);
                    cairo_arc(cr, x, my - 0.01 * u, mr, 0, kPi);
                    cairo_close_path(cr);
                };
                mouth();
                inkFill(c, f);
                cairo_save(cr);
                mouth();
                cairo_clip(cr);
                cairo_set_source_rgb(cr, 1.0, 0.45, 0.52);
                // The tongue hangs over the lip and the clip trims it: it spans my + 0.035 u to my
                // + 0.115 u, but the mouth ends at my + 0.07 u.
                ellipsePath(cr, x, my + 0.075 * u, 0.055 * u, 0.04 * u);
                cairo_fill(cr);
                cairo_restore(cr);
                break;
            }
        }
        return;
    }

    // Ouch: squeezed > < eyes, a small round open mouth and a sweat drop.
    for (int side : {-1, 1}) {
        const double ex = x + side * eyeDx;
        const double back = -side * 0.07 * u;  // the open side of the chevron faces outwards
        cairo_new_path(cr);
        cairo_move_to(cr, ex + back, y - 0.075 * u);
        cairo_line_to(cr, ex - back * 0.85, y);
        cairo_line_to(cr, ex + back, y + 0.075 * u);
        inkStroke(c, f, atLeast(c, 0.042 * u, 2.0));
    }
    const double my = y + 0.15 * u;
    // The same two steps as the calm open mouth: fill in ink, then clip to the same ellipse so the
    // tongue is cut off at the lower lip.
    auto mouth = [&] { ellipsePath(cr, x, my, 0.058 * u, 0.072 * u); };
    cairo_new_path(cr);
    mouth();
    inkFill(c, f);
    cairo_save(cr);
    mouth();
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 1.0, 0.45, 0.52);
    ellipsePath(cr, x, my + 0.06 * u, 0.045 * u, 0.035 * u);
    cairo_fill(cr);
    cairo_restore(cr);
    // The drop sits beyond the right eye and above it. Its size follows the layout scale s and not
    // features, so enlarged eyes don't enlarge it.
    sweatDrop(c, {x + 0.62 * s, y - 0.34 * s}, 1.6 * s);
}

// ---- cut faces ----

// The body path shrunk towards its centre: k = 1 is the body itself.
PathFn inset(const Shape& s, double k) {
    // The closure holds its own copy of the shape, so it outlives the caller's. The points are
    // fixed under the scaled transform as they are traced, and the restore leaves them in place; a
    // stroke made afterwards keeps its normal width. k must not be 0, as cairo can't invert such a
    // transform.
    return [s, k](cairo_t* cr) {
        cairo_save(cr);
        cairo_translate(cr, s.centre.x, s.centre.y);
        cairo_scale(cr, k, k);
        cairo_translate(cr, -s.centre.x, -s.centre.y);
        s.body(cr);
        cairo_restore(cr);
    };
}

// The radius shrinks with the path, so gradients and glosses based on it still fit the smaller
// body.
Shape insetShape(const Shape& s, double k) { return {inset(s, k), s.centre, s.radius * k}; }

// Skin all round, then the flesh inside it. Returns the flesh, for clipping the details.
Shape cutBase(const Ctx& c, const Shape& s, Rgb skin, double band, Rgb fleshEdge, Rgb fleshMiddle) {
    // The outline is stroked at double width and then half covered by the skin, as in
    // outlineAndFill. Details go on after this call and cutSheen comes last, so that it lies over
    // them.
    cairo_t* cr = c.cr;
    cairo_new_path(cr);
    s.body(cr);
    setColour(cr, shade(skin, -0.5));
    cairo_set_line_width(cr, 2 * c.lw);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    s.body(cr);
    setColour(cr, skin);
    cairo_fill(cr);
    // Turns the band's width into a scale: a band of 0.07 R on a radius of 0.93 R gives about
    // 0.925. Since the whole outline is scaled about its centre, the skin is thinner wherever the
    // outline is closer to the centre. band must stay below the radius.
    const Shape flesh = insetShape(s, 1.0 - band / s.radius);
    cairo_new_path(cr);
    flesh.body(cr);
    cairo_pattern_t* p = cairo_pattern_create_radial(flesh.centre.x, flesh.centre.y, 0, flesh.centre.x,
                                                     flesh.centre.y, flesh.radius);
    addStop(p, 0, fleshMiddle);
    addStop(p, 0.55, mix(fleshMiddle, fleshEdge, 0.35));
    addStop(p, 1, fleshEdge);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    return flesh;
}

// A wet sheen on the cut face.
void cutSheen(const Ctx& c, const Shape& flesh) {
    cairo_t* cr = c.cr;
    beginClip(c, flesh);
    const Point o = flesh.centre;
    const double r = flesh.radius;
    // A diagonal from upper left to lower right: white fades out before the middle, then a faint
    // dark tone builds up towards the far corner.
    cairo_pattern_t* p = cairo_pattern_create_linear(o.x - r, o.y - r, o.x + r, o.y + r);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.28);
    cairo_pattern_add_color_stop_rgba(p, 0.45, 1, 1, 1, 0.0);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.12);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    endClip(c);
}

// A seed of length len centred on at, blunt at one end and pointed at the other. At angle 0 the
// point faces down, and positive angles turn it clockwise on the image. For seeds in a ring, with
// ang measured clockwise from the top, ang + kPi makes the point face away from the centre.
void seed(const Ctx& c, Point at, double len, double angle, Rgb colour) {
    cairo_t* cr = c.cr;
    cairo_save(cr);
    cairo_translate(cr, at.x, at.y);
    cairo_rotate(cr, angle);
    cairo_new_path(cr);
    // A teardrop pointing along +y after rotation.
    cairo_move_to(cr, 0, -0.5 * len);
    cairo_curve_to(cr, 0.42 * len, -0.45 * len, 0.32 * len, 0.25 * len, 0, 0.5 * len);
    cairo_curve_to(cr, -0.32 * len, 0.25 * len, -0.42 * len, -0.45 * len, 0, -0.5 * len);
    cairo_close_path(cr);
    setColour(cr, colour);
    cairo_fill_preserve(cr);
    setColour(cr, shade(colour, -0.45));
    // Drawn inside the rotation only, with no scaling, so the pixel floor still holds.
    cairo_set_line_width(cr, atLeast(c, 0.08 * len, 0.8));
    cairo_stroke(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
    ellipsePath(cr, -0.08 * len, -0.15 * len, 0.07 * len, 0.14 * len);
    cairo_fill(cr);
    cairo_restore(cr);
}

// ---- the fruits ----

// 1: cherry. A pair: a big glossy one in front with the face, its twin peeking out behind, two stems
// meeting at a leaf. The bumpy pair outline tells it from every round fruit.
void cherry(const Ctx& c, Look look) {
    cairo_t* cr = c.cr;
    const double R = c.R;
    // Builds one cherry as a near circle whose top dips by 8%. Angle 0 is the top and angles grow
    // clockwise, a convention the other outlines here share. o and r are captured by value at both
    // levels, because the returned Shape outlives this call.
    auto ball = [](Point o, double r) {
        return Shape{[o, r](cairo_t* g) {
                         closedCurve(g, [o, r](double t) {
                             const double rr = r * (1.0 - 0.08 * bump(t, 0.38));
                             return Point{o.x + rr * std::sin(t), o.y - 0.97 * rr * std::cos(t)};
                         });
                     },
                     o, r};
    };
    const Rgb base = hex(0xA8102E);
    if (look == Look::Cut) {
        // The cut face is a single cherry at the full radius R; the twin, the stems and the leaf
        // are left out.
        const double cy = 0.03 * R;
        const Shape s = ball({0, cy}, R);
        const Shape flesh = cutBase(c, s, hex(0x7A0A24), 0.09 * R, hex(0xA3102E), hex(0xE0445E));
        // The stone, pale and slightly off centre.
        cairo_new_path(cr);
        ellipsePath(cr, 0, cy + 0.02 * R, 0.3 * R, 0.34 * R);
        setColour(cr, hex(0xF3DDB0));
        cairo_fill_preserve(cr);
        setColour(cr, hex(0x9C6B3C));
        cairo_set_line_width(cr, c.lw * 0.7);
        cairo_stroke(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
        ellipsePath(cr, -0.09 * R, cy - 0.1 * R, 0.07 * R, 0.1 * R, 0.4);
        cairo_fill(cr);
        cutSheen(c, flesh);
        return;
    }
    const Shape back = ball({-0.46 * R, -0.1 * R}, 0.5 * R);
    // The pair together fills the square: the twin reaches -0.96 R on the left, and the front one
    // reaches 0.98 R on the right and about 0.96 R at the bottom. Moving or enlarging either one
    // can push it past R.
    const Shape front = ball({0.14 * R, 0.15 * R}, 0.84 * R);
    const double stemW = atLeast(c, 0.06, 2.5);
    // Places the joint so the stem's round cap, with its dark edge, stops one pixel inside the
    // margin. The terms are the top margin, half the full stem width of stemW + 1.2 lw, and that
    // spare pixel.
    const Point joint{0.02 * R, -(1.0 - std::max(c.px, 0.012)) + (stemW + 1.2 * c.lw) / 2 + c.px};
    // The twin's stem goes behind both cherries, the front one's over the twin.
    paintStem(c,
              [&](cairo_t* g) {
                  cairo_move_to(g, -0.46 * R, -0.52 * R);
                  cairo_curve_to(g, -0.4 * R, -0.75 * R, -0.2 * R, joint.y + 0.05 * R, joint.x, joint.y);
              },
              stemW, hex(0x7A9A2E));
    const Rgb twin = shade(base, -0.25);
    outlineAndFill(c, back, twin, shade(twin, -0.6));
    paintGloss(c, back, 0.7, twin);
    outlineAndFill(c, front, base, shade(base, -0.6));
    paintGloss(c, front, 1.0, base);
    paintFace(c, look, {{0.14 * R, 0.28 * R}, 0.76 * R, Mouth::Smile, true, 1.3});
    paintStem(c,
              [&](cairo_t* g) {
                  // Starts in the front cherry's dip and ends at the same joint as the twin's
                  // stem. The leaf is painted last and covers the spot where the two meet.
                  cairo_move_to(g, 0.14 * R, -0.62 * R);
                  cairo_curve_to(g, 0.16 * R, -0.75 * R, 0.08 * R, joint.y + 0.04 * R, joint.x, joint.y);
              },
              stemW, hex(0x7A9A2E));
    paintLeaf(c, {joint.x + 0.02 * R, joint.y + 0.02}, {0.72 * R, -0.62 * R}, 0.26 * R, 0.1, hex(0x58B84F));
}

// 2: strawberry. Lighter coral red, wide shoulders narrowing to a soft point, yellow seeds, a leafy star on top.
void strawberry(const Ctx& c, Look look) {
    cairo_t* cr = c.cr;
    const double R = c.R;
    // Starts from a unit circle and reshapes it. The narrowing grows from 0 at the top to 28% at
    // the bottom: halfway down, 0.5 to the power 2.2 is 0.22, so the width is still 94%. After the
    // shift by 0.03 the body spans -0.87 R to R, which leaves room above for the calyx and stem.
    auto outline = [R](double t) {
        const double x0 = std::sin(t), y0 = -std::cos(t);
        const double y = y0 < 0 ? y0 * 0.9 : y0 * 0.97;
        const double x = x0 * (1.0 - 0.28 * std::pow((y0 + 1.0) / 2.0, 2.2));
        return Point{R * x, R * (y + 0.03)};
    };
    Shape s{[outline](cairo_t* g) { closedCurve(g, outline); }, {0, 0.02 * R}, R};
    const Rgb base = hex(0xFF5A6A);
    if (look == Look::Cut) {
        const Shape flesh = cutBase(c, s, hex(0xE8263E), 0.07 * R, hex(0xF04B5E), hex(0xFFC2C9));
        beginClip(c, flesh);
        // Pale core with fibres running out to the skin.
        for (int i = 0; i < 14; ++i) {
            const double a = 2 * kPi * i / 14;
            // The fibres start inside the area of the pale core, which is painted next and hides
            // their inner ends.
            cairo_move_to(cr, 0.18 * R * std::sin(a), 0.05 * R - 0.3 * R * std::cos(a));
            cairo_line_to(cr, 0.85 * R * std::sin(a), 0.05 * R - 0.85 * R * std::cos(a));
            strokeLine(c, atLeast(c, 0.02 * R, 1.0), hex(0xFFF0F0), 0.55);
        }
        cairo_new_path(cr);
        ellipsePath(cr, 0, 0.05 * R, 0.2 * R, 0.42 * R);
        cairo_set_source_rgba(cr, 1, 0.96, 0.96, 0.85);
        cairo_fill(cr);
        // Seeds sit in the skin, seen as dots round the rim.
        for (int i = 0; i < 26; ++i) {
            const Point p = outline(2 * kPi * (i + 0.5) / 26);
            // Scaled by 0.93, the dots lie almost on the edge of the flesh, whose scale is also
            // 0.93, so the clip cuts off about the outer half of each.
            cairo_arc(cr, p.x * 0.93, p.y * 0.93 + 0.003, atLeast(c, 0.022 * R, 1.2), 0, 2 * kPi);
            cairo_set_source_rgb(cr, 1.0, 0.86, 0.45);
            cairo_fill(cr);
        }
        endClip(c);
        cutSheen(c, flesh);
        return;
    }
    outlineAndFill(c, s, base, shade(base, -0.58));
    // Set up before the seeds, because they have to leave this area free.
    const FaceSpot face{{0, 0.06 * R}, 0.82 * R, Mouth::Open, false, 1.25};
    beginClip(c, s);
    cairo_new_path(cr);
    // Loads the body as the current path for cairo_in_fill below, which tests a point against that
    // path and not against the clip.
    s.body(cr);
    for (int row = 0; row < 12; ++row) {
        const double y = -0.6 * R + row * 0.145 * R;
        for (int col = -7; col <= 7; ++col) {
            // Odd rows shift by half a column, which staggers the seeds. The grid is wider than
            // the fruit, 7 * 0.17 R = 1.19 R to each side, and the test below drops what falls
            // outside.
            const double x = (col + (row % 2 ? 0.5 : 0.0)) * 0.17 * R;
            const double fx = (x - face.at.x) / (0.62 * R), fy = (y - face.at.y - 0.05 * R) / (0.3 * R);
            // Skips seeds within an ellipse round the face, 0.62 R by 0.3 R in half-axes, and
            // seeds centred off the body.
            if (fx * fx + fy * fy < 1.0 || !cairo_in_fill(cr, x, y)) {
                continue;
            }
            // The height of a sphere over this point: 1 in the middle and less towards the rim,
            // where seeds shrink as if seen at a slant. The floor of 0.15 keeps the root's
            // argument positive and the seeds from vanishing; the shortest is 0.075 R * 0.755 =
            // 0.057 R.
            const double depth = std::sqrt(std::max(0.15, 1.0 - (x * x + y * y) / (R * R)));
            const double len = 0.075 * R * (0.6 + 0.4 * depth);
            cairo_save(cr);
            cairo_new_path(cr);
            ellipsePath(cr, x, y + 0.01 * R, len * 0.42, len * 0.62, -x * 0.6);
            setColour(cr, hex(0xB5122B), 0.45);
            cairo_fill(cr);
            ellipsePath(cr, x, y, len * 0.3, len * 0.5, -x * 0.6);
            setColour(cr, hex(0xFFE27A));
            cairo_fill(cr);
            cairo_restore(cr);
            // Painting a seed replaced the body path, so it is loaded again. Without this,
            // cairo_in_fill would test an empty path and no further seed would be drawn.
            cairo_new_path(cr);
            s.body(cr);
        }
    }
    cairo_new_path(cr);
    endClip(c);
    paintGloss(c, s, 0.9, base);
    paintFace(c, look, face);
    // Calyx: a flat star of pointed leaves lying on the shoulders.
    const Point hub{0, -0.8 * R};
    const Rgb leaf = hex(0x3DAA4F);
    // Degrees, clockwise from the right since y grows downwards: 200 and -20 point out and
    // slightly up, 90 straight down. Each entry pairs with the length at the same index, and the
    // loop count must match both arrays. Short front leaves come last so that they lie on top.
    const double angles[] = {200, -20, 160, 20, 125, 55, 90};
    const double lengths[] = {0.46, 0.46, 0.4, 0.4, 0.3, 0.3, 0.25};
    for (int i = 0; i < 7; ++i) {
        const double a = angles[i] * kPi / 180;
        // The vertical reach is cut to 0.7, which lays the star flat on the shoulders.
        const Point tip{hub.x + std::cos(a) * lengths[i] * R, hub.y + std::sin(a) * lengths[i] * R * 0.7};
        paintLeaf(c, hub, tip, 0.17 * R, i % 2 ? 0.08 : -0.08, i >= 4 ? shade(leaf, 0.08) : leaf);
    }
    paintStem(c,
              [R](cairo_t* g) {
                  cairo_move_to(g, 0, -0.8 * R);
                  cairo_curve_to(g, 0, -0.88 * R, 0.03 * R, -0.93 * R, 0.08 * R, -0.95 * R);
              },
              atLeast(c, 0.07 * R, 3.0), hex(0x4C8A2E));
}

// 3: grape. A dark purple bunch: a scalloped ring of berries round one big berry that wears the face.
struct Berry {
    Point at;
    double r;
};

// Eleven small berries in a ring and one big one in the middle. The ring's centres are at 0.765 R,
// so the berries just touch radius R. Neighbours are 0.43 R apart but 0.47 R wide, so the ring has
// no gaps, and the big berry at 0.62 R overlaps their inner edge at 0.53 R.
std::vector<Berry> grapeBerries(double R) {
    std::vector<Berry> out;
    const int n = 11;
    const double rb = 0.235 * R;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * (i + 0.5) / n;
        out.push_back({{(R - rb) * std::sin(a), -(R - rb) * std::cos(a)}, rb});
    }
    // Upper berries first so lower ones overlap them, as in a hanging bunch.
    std::sort(out.begin(), out.end(), [](const Berry& a, const Berry& b) { return a.at.y < b.at.y; });
    // Added after the sort so that it is painted last, over the ring. grape also finds it by its
    // place at the end of the list.
    out.push_back({{0, 0.0}, 0.62 * R});
    return out;
}

void grape(const Ctx& c, Look look) {
    cairo_t* cr = c.cr;
    const double R = c.R;
    const std::vector<Berry> berries = grapeBerries(R);
    Shape s{[berries](cairo_t* g) {
                for (const Berry& b : berries) {
                    // Keeps the circles from being joined by lines. Under cairo's default winding
                    // rule, overlapping circles traced the same way fill and clip as one united
                    // shape.
                    cairo_new_sub_path(g);
                    cairo_arc(g, b.at.x, b.at.y, b.r, 0, 2 * kPi);
                    cairo_close_path(g);
                }
            },
            {0, 0}, R};
    const Rgb base = hex(0x7442B8);
    const Rgb outline = shade(base, -0.62);
    // The whole bunch is outlined before any berry is painted, so the berries cover the inner half
    // of the stroke and only the outer contour keeps the full width.
    cairo_new_path(cr);
    s.body(cr);
    setColour(cr, outline);
    cairo_set_line_width(cr, 2 * c.lw);
    cairo_stroke(cr);
    for (std::size_t i = 0; i < berries.size(); ++i) {
        const Berry& b = berries[i];
        // Each berry gets a Shape of its own, so that the gradient, the inset and the sheen centre
        // on it and not on the bunch.
        const Shape one{[b](cairo_t* g) { cairo_arc(g, b.at.x, b.at.y, b.r, 0, 2 * kPi); }, b.at, b.r};
        if (look == Look::Cut) {
            cairo_new_path(cr);
            one.body(cr);
            setColour(cr, hex(0x5A2E91));
            cairo_fill_preserve(cr);
            setColour(cr, outline);
            cairo_set_line_width(cr, atLeast(c, 0.5 * c.lw, 1.0));
            cairo_stroke(cr);
            const Shape flesh = insetShape(one, 0.8);
            cairo_new_path(cr);
            flesh.body(cr);
            fillRadial(cr, flesh.centre, flesh.radius, hex(0xF2FFD2), hex(0xCFEA98), hex(0xA9D06E));
            // Only the big middle berry shows seeds, with their points splayed apart at the
            // bottom.
            if (i + 1 == berries.size()) {
                seed(c, {-0.12 * R, 0.05 * R}, 0.22 * R, 0.5, hex(0x9A6A3A));
                seed(c, {0.12 * R, 0.05 * R}, 0.22 * R, -0.5, hex(0x9A6A3A));
            }
            cutSheen(c, flesh);
            continue;
        }
        // Three tones taken in painting order, so the ring doesn't look flat.
        const Rgb tone = shade(base, (i % 3 == 0) ? -0.08 : (i % 3 == 1 ? 0.0 : 0.06));
        cairo_new_path(cr);
        one.body(cr);
        fillRadial(cr, b.at, b.r, shade(tone, 0.45), tone, shade(tone, -0.3));
        cairo_new_path(cr);
        one.body(cr);
        setColour(cr, outline, 0.85);
        cairo_set_line_width(cr, atLeast(c, 0.45 * c.lw, 1.0));
        cairo_stroke(cr);
        // The big berry is left out here, as paintGloss gives it its highlight below.
        if (i + 1 < berries.size()) {
            cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
            ellipsePath(cr, b.at.x - 0.35 * b.r, b.at.y - 0.4 * b.r, 0.22 * b.r, 0.14 * b.r, -0.7);
            cairo_fill(cr);
        }
    }
    if (look == Look::Cut) {
        return;
    }
    // Clips to the whole bunch but uses the big berry's radius, so the highlight lands on the
    // berry with the face. Beyond about 0.67 R the gradient holds its last stop, so the outer
    // berries are shaded evenly.
    paintGloss(c, {s.body, {0, 0}, 0.62 * R}, 0.9, base);
    paintFace(c, look, {{0, 0.02 * R}, 0.76 * R, Mouth::Cat, true, 1.2});
    paintStem(c,
              [R](cairo_t* g) {
                  cairo_move_to(g, 0, -0.74 * R);
                  cairo_curve_to(g, 0.0, -0.82 * R, -0.02 * R, -0.87 * R, 0.04 * R, -0.91 * R);
              },
              atLeast(c, 0.07 * R, 3.0), hex(0x8A6A3A));
    paintLeaf(c, {0.04 * R, -0.84 * R}, {0.62 * R, -0.64 * R}, 0.3 * R, -0.1, hex(0x6CBF45));
}

// 4: dekopon. Bright light orange with the knob on top, pitted peel and a small leaf.
void dekopon(const Ctx& c, Look look) {
    cairo_t* cr = c.cr;
    const double R = c.R;
    // The body spans -0.84 R to R, and the knob at -0.75 R with radius 0.25 R rises to -R, so the
    // two together fill the full height. The knob reaches down to -0.5 R, well inside the body,
    // which lets the fills merge.
    const Point mid{0, 0.08 * R};
    const double r = 0.92 * R;
    const Point knob{0, -0.75 * R};
    const double kr = 0.25 * R;
    Shape s{[=](cairo_t* g) {
                cairo_new_sub_path(g);
                cairo_arc(g, mid.x, mid.y, r, 0, 2 * kPi);
                cairo_close_path(g);
                cairo_new_sub_path(g);
                cairo_arc(g, knob.x, knob.y, kr, 0, 2 * kPi);
                cairo_close_path(g);
            },
            mid, r};
    const Rgb base = hex(0xFFAA2C);
    if (look == Look::Cut) {
        const Shape pith = cutBase(c, s, hex(0xF28A0C), 0.05 * R, hex(0xFFF4DC), hex(0xFFF4DC));
        // The fruit segments follow the round body alone, while the pith from cutBase includes the
        // knob.
        const Shape flesh{[=](cairo_t* g) { cairo_arc(g, mid.x, mid.y, r * 0.86, 0, 2 * kPi); }, mid, r * 0.86};
        cairo_new_path(cr);
        flesh.body(cr);
        setColour(cr, hex(0xFFF1D6));
        cairo_fill(cr);
        const int n = 11;
        for (int i = 0; i < n; ++i) {
            const double a0 = 2 * kPi * i / n, a1 = 2 * kPi * (i + 1) / n;
            const double gap = 0.035;
            cairo_new_path(cr);
            // Each wedge is the inner arc one way and the outer arc back, with cairo adding the
            // sides. The angular gap is 2.2 times wider at the centre, because the same angle
            // covers far less distance there and the walls between segments would close up.
            cairo_arc(cr, mid.x, mid.y, 0.11 * R, a0 + gap * 2.2, a1 - gap * 2.2);
            cairo_arc_negative(cr, mid.x, mid.y, r * 0.8, a1 - gap, a0 + gap);
            cairo_close_path(cr);
            cairo_pattern_t* p = cairo_pattern_create_radial(mid.x, mid.y, 0.1 * R, mid.x, mid.y, r * 0.8);
            addStop(p, 0, hex(0xFFD27A));
            addStop(p, 1, hex(0xFFA42C));
            cairo_set_source(cr, p);
            cairo_fill(cr);
            cairo_pattern_destroy(p);
            // A few juice cells in each segment.
            for (int k = 0; k < 3; ++k) {
                // The cells step outwards at 30%, 50% and 70% of the segment's angle, each longer
                // along the radius than across it.
                const double aa = a0 + (a1 - a0) * (0.3 + 0.2 * k);
                const double rr = r * (0.35 + 0.15 * k);
                ellipsePath(cr, mid.x + rr * std::cos(aa), mid.y + rr * std::sin(aa), 0.05 * R, 0.018 * R, aa);
                cairo_set_source_rgba(cr, 1, 1, 0.9, 0.45);
                cairo_fill(cr);
            }
        }
        cutSheen(c, pith);
        return;
    }
    outlineAndFill(c, s, base, shade(base, -0.55));
    // The fold where the knob meets the body.
    cairo_new_path(cr);
    cairo_move_to(cr, -0.23 * R, -0.66 * R);
    cairo_curve_to(cr, -0.12 * R, -0.59 * R, 0.12 * R, -0.59 * R, 0.23 * R, -0.66 * R);
    strokeLine(c, atLeast(c, 0.6 * c.lw, 1.2), shade(base, -0.35), 0.6);
    beginClip(c, s);
    Rng rng(4);
    for (int i = 0; i < 200; ++i) {
        // The square root spreads the pits evenly over the disc; a plain random radius would crowd
        // them in the middle. The body's circle bounds them, so the knob only gets pits where it
        // overlaps the body.
        const double a = rng.range(0, 2 * kPi), d = std::sqrt(rng.next()) * r;
        const double x = mid.x + d * std::cos(a), y = mid.y + d * std::sin(a);
        cairo_arc(cr, x, y, atLeast(c, rng.range(0.01, 0.018) * R, 0.7), 0, 2 * kPi);
        setColour(cr, i % 2 ? shade(base, -0.2) : shade(base, 0.55), 0.3);
        cairo_fill(cr);
    }
    endClip(c);
    paintGloss(c, s, 0.9, base);
    paintFace(c, look, {{0, 0.16 * R}, 0.84 * R, Mouth::Smile, false, 1.1});
    paintStem(c,
              [R](cairo_t* g) {
                  cairo_move_to(g, 0, -0.86 * R);
                  cairo_line_to(g, 0.02 * R, -0.91 * R);
              },
              atLeast(c, 0.06 * R, 2.5), hex(0x6E8B2F));
    paintLeaf(c, {0.02 * R, -0.89 * R}, {0.5 * R, -0.8 * R}, 0.22 * R, -0.1, hex(0x49A84A));
}

// 5: persimmon. Deeper red-orange, a squarish squat body, a dark four-leaf calyx with a square stalk.
void persimmon(const Ctx& c, Look look) {
    cairo_t* cr = c.cr;
    const double R = c.R;
    // Half-width, half-height, centre and exponent of a superellipse. An exponent of 2 would give
    // a plain ellipse, and larger ones push the corners out: at 45 degrees the factor is 0.80 here
    // against 0.71. The body spans -0.6 R to 0.88 R, leaving the space above for the calyx.
    const double a = R, b = 0.74 * R, cy = 0.14 * R, n = 3.1;
    auto outline = [=](double t) {
        const double st = std::sin(t), ct = std::cos(t);
        // The sign is put back outside the power, because std::pow of a negative number with a
        // fractional exponent gives NaN.
        const double x = a * (st < 0 ? -1 : 1) * std::pow(std::abs(st), 2.0 / n);
        const double y = -b * (ct < 0 ? -1 : 1) * std::pow(std::abs(ct), 2.0 / n);
        return Point{x, cy + y};
    };
    Shape s{[outline](cairo_t* g) { closedCurve(g, outline); }, {0, cy}, 0.93 * R};
    const Rgb base = hex(0xF5722A);
    if (look == Look::Cut) {
        const Shape flesh = cutBase(c, s, hex(0xD9480E), 0.07 * R, hex(0xF27A2A), hex(0xFFB066));
        // The pale eight-pointed star of the core, with a few flat seeds.
        const Point o{0, cy};
        cairo_new_path(cr);
        // Sixteen corners alternate between 0.42 R and 0.1 R, which makes eight points, the first
        // at the top.
        for (int i = 0; i < 16; ++i) {
            const double ang = 2 * kPi * i / 16;
            const double rr = (i % 2 ? 0.1 : 0.42) * R;
            const double x = o.x + rr * std::sin(ang), y = o.y - rr * std::cos(ang);
            i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
        }
        cairo_close_path(cr);
        setColour(cr, hex(0xFFE0A6), 0.75);
        cairo_fill(cr);
        for (int i = 0; i < 4; ++i) {
            const double ang = 2 * kPi * (i + 0.5) / 4;
            seed(c, {o.x + 0.26 * R * std::sin(ang), o.y - 0.26 * R * std::cos(ang)}, 0.16 * R, -ang + kPi,
                 hex(0x7A4A22));
        }
        cutSheen(c, flesh);
        return;
    }
    outlineAndFill(c, s, base, shade(base, -0.58));
    // Faint lobes down the front.
    for (int side : {-1, 1}) {
        // Painted without a clip: the curves keep well inside the body, whose half-width is R.
        cairo_new_path(cr);
        cairo_move_to(cr, side * 0.3 * R, -0.62 * R);
        cairo_curve_to(cr, side * 0.5 * R, -0.2 * R, side * 0.5 * R, 0.45 * R, side * 0.3 * R, 0.85 * R);
        strokeLine(c, atLeast(c, 0.05 * R, 1.5), shade(base, 0.4), 0.22);
    }
    paintGloss(c, s, 0.95, base);
    paintFace(c, look, {{0, 0.2 * R}, 0.86 * R, Mouth::Open});
    const Rgb calyx = hex(0x3F6E25);
    // Just below the top edge of the body, at -0.58 R, so the leaves grow out of the skin with no
    // gap.
    const double y0 = cy - b + 0.02 * R;
    // Painted from back to front: the dark upright leaf, the two wide ones, then the two lighter
    // short ones that hang over the front. The stalk follows and covers the point where they meet.
    paintLeaf(c, {0, y0 - 0.02 * R}, {0.0, -0.93 * R}, 0.24 * R, 0, shade(calyx, -0.1));
    paintLeaf(c, {-0.04 * R, y0}, {-0.6 * R, -0.66 * R}, 0.3 * R, 0.12, calyx);
    paintLeaf(c, {0.04 * R, y0}, {0.6 * R, -0.66 * R}, 0.3 * R, -0.12, calyx);
    paintLeaf(c, {-0.02 * R, y0 + 0.02 * R}, {-0.3 * R, -0.47 * R}, 0.26 * R, 0.05, shade(calyx, 0.1));
    paintLeaf(c, {0.02 * R, y0 + 0.02 * R}, {0.3 * R, -0.47 * R}, 0.26 * R, -0.05, shade(calyx, 0.1));
    // Stalk: a short squarish nub.
    cairo_new_path(cr);
    const double w = 0.14 * R, h = 0.13 * R;
    cairo_rectangle(cr, -w / 2, y0 - h * 0.9, w, h);
    setColour(cr, hex(0x7A5530));
    cairo_fill_preserve(cr);
    setColour(cr, hex(0x3E2914));
    cairo_set_line_width(cr, 0.7 * c.lw);
    cairo_stroke(cr);
}

// 6: apple. Dark crimson with a deep top dimple, faint streaks and lenticels, a brown stem and a leaf.
void apple(const Ctx& c, Look look) {
    cairo_t* cr = c.cr;
    const double R = c.R;
    // A circle with a 14% dimple at the top and a 5% one at the bottom. The cosine term shifts
    // width upwards, making the shoulders broader than the base. The dimple's floor is at 0.03 R -
    // 0.95 * 0.86 R = -0.79 R, which is where the stem is rooted, so a change to the dimple has to
    // move the stem as well.
    auto outline = [R](double t) {
        const double r = R * (1.0 - 0.14 * bump(t, 0.32) - 0.05 * bump(t - kPi, 0.3));
        const double x = 0.95 * r * std::sin(t) * (1.0 + 0.07 * std::cos(t));
        return Point{x, 0.03 * R - 0.95 * r * std::cos(t)};
    };
    Shape s{[outline](cairo_t* g) { closedCurve(g, outline); }, {0, 0.03 * R}, R};
    const Rgb base = hex(0xB8162A);
    if (look == Look::Cut) {
        const Shape flesh = cutBase(c, s, hex(0xC41E28), 0.055 * R, hex(0xFFF0C8), hex(0xFFFBEA));
        // The core: a pale five-pointed star with dark seeds.
        const Point o{0, 0.05 * R};
        cairo_new_path(cr);
        // Ten corners alternate between two radii and make five points. The seeds below use the
        // same five directions, so each lies in one arm of the star.
        for (int i = 0; i < 10; ++i) {
            const double ang = 2 * kPi * i / 10;
            const double rr = (i % 2 ? 0.12 : 0.3) * R;
            const double x = o.x + rr * std::sin(ang), y = o.y - rr * std::cos(ang);
            i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
        }
        cairo_close_path(cr);
        setColour(cr, hex(0xE9E2A8));
        cairo_fill_preserve(cr);
        setColour(cr, hex(0xC9B66A));
        cairo_set_line_width(cr, atLeast(c, 0.4 * c.lw, 1.0));
        cairo_stroke(cr);
        for (int i = 0; i < 5; ++i) {
            const double ang = 2 * kPi * i / 5;
            seed(c, {o.x + 0.18 * R * std::sin(ang), o.y - 0.18 * R * std::cos(ang)}, 0.14 * R, ang + kPi,
                 hex(0x5A3416));
        }
        // The core's outer ring of veins.
        cairo_new_path(cr);
        ellipsePath(cr, o.x, o.y, 0.52 * R, 0.48 * R);
        strokeLine(c, atLeast(c, 0.3 * c.lw, 1.0), hex(0xE2D08E), 0.8);
        cutSheen(c, flesh);
        return;
    }
    outlineAndFill(c, s, base, shade(base, -0.6));
    beginClip(c, s);
    // A sun-yellow cheek low on one side, the apple's two-tone look.
    cairo_pattern_t* cheek = cairo_pattern_create_radial(0.5 * R, 0.45 * R, 0, 0.5 * R, 0.45 * R, 0.75 * R);
    cairo_pattern_add_color_stop_rgba(cheek, 0, 1.0, 0.8, 0.3, 0.8);
    cairo_pattern_add_color_stop_rgba(cheek, 0.5, 1.0, 0.7, 0.25, 0.45);
    cairo_pattern_add_color_stop_rgba(cheek, 1, 1.0, 0.72, 0.25, 0);
    cairo_set_source(cr, cheek);
    cairo_paint(cr);
    cairo_pattern_destroy(cheek);
    // The streaks are lines of longitude on a sphere seen from the front, so they bow outwards
    // towards the sides. Longitudes run from -1.28 to 1.44, within a quarter turn of the middle,
    // so none falls on the hidden half.
    for (int i = -4; i <= 4; ++i) {
        const double lon = i * 0.34 + 0.08;
        cairo_new_path(cr);
        for (int k = 0; k <= 20; ++k) {
            const double lat = -1.25 + 2.5 * k / 20;
            const double x = R * std::sin(lon) * std::cos(lat), y = 0.03 * R + R * std::sin(lat) * 0.95;
            k == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
        }
        strokeLine(c, atLeast(c, 0.025 * R, 1.0), shade(base, -0.35), 0.25);
    }
    Rng rng(6);
    for (int i = 0; i < 45; ++i) {
        const double x = rng.range(-0.9, 0.9) * R, y = rng.range(-0.8, 0.9) * R;
        const double fx = x / (0.6 * R), fy = (y - 0.15 * R) / (0.35 * R);
        // Leaves the face area free. A skipped spot also skips the radius draw below, so changing
        // this ellipse shifts the random sequence and moves the later spots too.
        if (fx * fx + fy * fy < 1) continue;
        cairo_arc(cr, x, y, atLeast(c, rng.range(0.008, 0.016) * R, 0.7), 0, 2 * kPi);
        setColour(cr, hex(0xFFD98A), 0.55);
        cairo_fill(cr);
    }
    endClip(c);
    paintGloss(c, s, 1.0, base);
    paintFace(c, look, {{0, 0.12 * R}, 0.9 * R, Mouth::Cat, true});
    paintStem(c,
              [R](cairo_t* g) {
                  cairo_move_to(g, 0, -0.78 * R);
                  cairo_curve_to(g, 0.0, -0.88 * R, 0.02 * R, -0.94 * R, 0.09 * R, -0.97 * R);
              },
              atLeast(c, 0.065 * R, 3.0), hex(0x7A4E2A));
    paintLeaf(c, {0.05 * R, -0.86 * R}, {0.62 * R, -0.74 * R}, 0.34 * R, -0.16, hex(0x5CB247));
}

// 7: pear. The lightest fruit: pale yellow-green, a narrow neck over a round bottom, brown freckles.
void pear(const Ctx& c, Look look) {
    cairo_t* cr = c.cr;
    const double R = c.R;
    // Only the upper half is narrowed, since neck is 0 from the middle down. Halfway up, 0.5 to
    // the power 1.25 is 0.42, so the width drops to 78% of the circle's; the join at the middle
    // stays smooth because the narrowing starts from 0. The top stops at -0.94 R to leave room for
    // the stem.
    auto outline = [R](double t) {
        const double x0 = std::sin(t), y0 = -std::cos(t);
        const double neck = std::max(0.0, -y0);
        const double x = x0 * (1.0 - 0.52 * std::pow(neck, 1.25));
        const double y = y0 < 0 ? y0 * 0.94 : y0;
        return Point{R * x, R * y};
    };
    // The centre is set low, in the round belly, so the gradients and the gloss sit there and not
    // at the neck.
    Shape s{[outline](cairo_t* g) { closedCurve(g, outline); }, {0, 0.12 * R}, 0.95 * R};
    const Rgb base = hex(0xD8E46A);
    if (look == Look::Cut) {
        const Shape flesh = cutBase(c, s, hex(0xB9C94A), 0.055 * R, hex(0xFFF8D8), hex(0xFFFDF2));
        // The core: a long seed chamber, a line of grit up to the stem.
        cairo_new_path(cr);
        // This line runs down into the seed chamber, which is painted afterwards and covers its
        // lower end.
        cairo_move_to(cr, 0, -0.86 * R);
        cairo_curve_to(cr, 0.01 * R, -0.5 * R, -0.01 * R, -0.2 * R, 0, 0.1 * R);
        strokeLine(c, atLeast(c, 0.035 * R, 1.0), hex(0xEDE3B0), 0.9);
        cairo_new_path(cr);
        ellipsePath(cr, 0, 0.3 * R, 0.24 * R, 0.34 * R);
        setColour(cr, hex(0xF1E9BC));
        cairo_fill_preserve(cr);
        setColour(cr, hex(0xD8C98A));
        cairo_set_line_width(cr, atLeast(c, 0.35 * c.lw, 1.0));
        cairo_stroke(cr);
        seed(c, {-0.08 * R, 0.3 * R}, 0.18 * R, 0.25, hex(0x4E2E16));
        seed(c, {0.08 * R, 0.3 * R}, 0.18 * R, -0.25, hex(0x4E2E16));
        cutSheen(c, flesh);
        return;
    }
    outlineAndFill(c, s, base, hex(0x7D8B2A));
    beginClip(c, s);
    // A warm cheek on one side.
    cairo_pattern_t* warm = cairo_pattern_create_radial(0.55 * R, 0.1 * R, 0, 0.55 * R, 0.1 * R, 0.6 * R);
    cairo_pattern_add_color_stop_rgba(warm, 0, 1.0, 0.75, 0.3, 0.28);
    cairo_pattern_add_color_stop_rgba(warm, 1, 1.0, 0.75, 0.3, 0);
    cairo_set_source(cr, warm);
    cairo_paint(cr);
    cairo_pattern_destroy(warm);
    Rng rng(7);
    for (int i = 0; i < 60; ++i) {
        const double x = rng.range(-0.95, 0.95) * R, y = rng.range(-0.9, 0.95) * R;
        const double fx = x / (0.6 * R), fy = (y - 0.3 * R) / (0.35 * R);
        // Keeps freckles off the face. As on the apple, a skipped one draws no radius, so this
        // ellipse also affects where later freckles land.
        if (fx * fx + fy * fy < 1) continue;
        cairo_arc(cr, x, y, atLeast(c, rng.range(0.01, 0.02) * R, 0.8), 0, 2 * kPi);
        setColour(cr, hex(0x9A7A2E), 0.5);
        cairo_fill(cr);
    }
    endClip(c);
    paintGloss(c, s, 0.9, base);
    paintFace(c, look, {{0, 0.26 * R}, 0.84 * R, Mouth::Smile});
    paintStem(c,
              [R](cairo_t* g) {
                  cairo_move_to(g, 0, -0.84 * R);
                  cairo_curve_to(g, 0.0, -0.92 * R, 0.06 * R, -0.97 * R, 0.16 * R, -0.98 * R);
              },
              atLeast(c, 0.06 * R, 3.0), hex(0x7A5A32));
    paintLeaf(c, {-0.01 * R, -0.9 * R}, {-0.44 * R, -0.84 * R}, 0.22 * R, 0.15, hex(0x5DAE3E));
}

// 8: peach. Mid-light pink fading to cream, a pointed top, the seam down one side, a pair of leaves.
void peach(const Ctx& c, Look look) {
    cairo_t* cr = c.cr;
    const double R = c.R;
    // The radius is 0.86 R plus local bells: 0.14 at the tip, two dips of 0.04 about 32 degrees to
    // either side, and a broad 0.06 at the bottom. The tip therefore reaches 0.06 R - 0.98 R =
    // -0.92 R, the base about 0.96 R and the sides about 0.9 R.
    auto outline = [R](double t) {
        // A peach leans to a pointed top with a shallow dip either side of the tip.
        const double r = R * (0.86 + 0.14 * bump(t, 0.2) - 0.04 * bump(t - 0.55, 0.2) - 0.04 * bump(t + 0.55, 0.2) +
                              0.06 * bump(t - kPi, 0.9));
        return Point{1.04 * r * std::sin(t), 0.06 * R - 0.98 * r * std::cos(t)};
    };
    Shape s{[outline](cairo_t* g) { closedCurve(g, outline); }, {0, 0.03 * R}, 0.97 * R};
    const Rgb base = hex(0xEE6A82);
    if (look == Look::Cut) {
        const Shape flesh = cutBase(c, s, hex(0xE9607A), 0.05 * R, hex(0xFFC66E), hex(0xFFD98F));
        const Point o{0, 0.06 * R};
        // Red blush of flesh around the stone.
        cairo_pattern_t* p = cairo_pattern_create_radial(o.x, o.y, 0.25 * R, o.x, o.y, 0.6 * R);
        cairo_pattern_add_color_stop_rgba(p, 0, 0.92, 0.35, 0.3, 0.85);
        cairo_pattern_add_color_stop_rgba(p, 1, 0.92, 0.35, 0.3, 0.0);
        cairo_set_source(cr, p);
        ellipsePath(cr, o.x, o.y, 0.6 * R, 0.66 * R);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        cairo_new_path(cr);
        ellipsePath(cr, o.x, o.y, 0.3 * R, 0.38 * R);
        // The same ellipse as the path just traced, kept as a Shape for the clip and the final
        // outline. The path itself is filled by fillRadial below.
        const Shape stone{[o, R](cairo_t* g) { ellipsePath(g, o.x, o.y, 0.3 * R, 0.38 * R); }, o, 0.34 * R};
        fillRadial(cr, o, 0.34 * R, hex(0xB97A50), hex(0x8E4E2C), hex(0x5E2E16));
        beginClip(c, stone);
        Rng rng(8);
        // Nine wavy grooves from 0.34 R above the stone's centre to 0.34 R below it. Their ends go
        // past the oval, and the clip trims them.
        for (int i = 0; i < 9; ++i) {
            const double y = o.y - 0.34 * R + i * 0.085 * R;
            cairo_move_to(cr, o.x - 0.3 * R, y + rng.range(-0.02, 0.02) * R);
            cairo_curve_to(cr, o.x - 0.1 * R, y - 0.05 * R, o.x + 0.1 * R, y + 0.05 * R, o.x + 0.3 * R,
                           y + rng.range(-0.02, 0.02) * R);
            strokeLine(c, atLeast(c, 0.018 * R, 1.0), hex(0x4A220E), 0.6);
        }
        endClip(c);
        // The outline comes after the clip is lifted, as otherwise its outer half would be cut
        // away; it also tidies the ends of the grooves.
        cairo_new_path(cr);
        stone.body(cr);
        strokeLine(c, 0.6 * c.lw, hex(0x4A220E));
        cutSheen(c, flesh);
        return;
    }
    outlineAndFill(c, s, base, shade(base, -0.58));
    beginClip(c, s);
    // Two glazes over the base colour: cream from the lower right and rose from the upper left.
    // Both fade to alpha 0, so the plain skin colour shows between them.
    cairo_pattern_t* cream = cairo_pattern_create_radial(0.45 * R, 0.65 * R, 0, 0.45 * R, 0.65 * R, 0.95 * R);
    cairo_pattern_add_color_stop_rgba(cream, 0, 1.0, 0.85, 0.6, 0.75);
    cairo_pattern_add_color_stop_rgba(cream, 1, 1.0, 0.85, 0.6, 0);
    cairo_set_source(cr, cream);
    cairo_paint(cr);
    cairo_pattern_destroy(cream);
    cairo_pattern_t* rose = cairo_pattern_create_radial(-0.45 * R, -0.4 * R, 0, -0.45 * R, -0.4 * R, 0.7 * R);
    cairo_pattern_add_color_stop_rgba(rose, 0, 0.86, 0.18, 0.32, 0.35);
    cairo_pattern_add_color_stop_rgba(rose, 1, 0.86, 0.18, 0.32, 0);
    cairo_set_source(cr, rose);
    cairo_paint(cr);
    cairo_pattern_destroy(rose);
    // The seam.
    cairo_new_path(cr);
    // The seam is a dark line with a thinner light one just to its right, which reads as a groove.
    // The dark one starts close to the tip, where the clip trims whatever passes the outline.
    cairo_move_to(cr, 0.0, -0.94 * R);
    cairo_curve_to(cr, -0.32 * R, -0.8 * R, -0.56 * R, -0.4 * R, -0.6 * R, 0.05 * R);
    strokeLine(c, atLeast(c, 0.9 * c.lw, 1.5), shade(base, -0.4), 0.7);
    cairo_new_path(cr);
    cairo_move_to(cr, 0.05 * R, -0.9 * R);
    cairo_curve_to(cr, -0.24 * R, -0.76 * R, -0.47 * R, -0.4 * R, -0.5 * R, 0.0);
    strokeLine(c, atLeast(c, 0.6 * c.lw, 1.0), shade(base, 0.5), 0.6);
    endClip(c);
    paintGloss(c, s, 0.7, base);
    paintFace(c, look, {{0.05 * R, 0.14 * R}, 0.86 * R, Mouth::Cat});
    paintStem(c,
              [R](cairo_t* g) {
                  cairo_move_to(g, 0.0, -0.86 * R);
                  cairo_line_to(g, 0.02 * R, -0.95 * R);
              },
              atLeast(c, 0.06 * R, 2.5), hex(0x7A5432));
    paintLeaf(c, {0.0, -0.88 * R}, {-0.5 * R, -0.76 * R}, 0.26 * R, -0.1, hex(0x4FA84A));
    paintLeaf(c, {0.03 * R, -0.88 * R}, {0.58 * R, -0.66 * R}, 0.3 * R, 0.1, hex(0x5DBB55));
}

// 9: pineapple. Golden yellow, an oval body with diamond scales, a tall spiky green crown.
void pineappleCrown(const Ctx& c) {
    const double R = c.R;
    // Below the body's top edge, which is at 0.26 R - 0.72 R = -0.46 R. The body is painted after
    // the crown and hides the roots of the leaves.
    const Point base{0, -0.38 * R};
    struct Blade {
        double angle, length, width;
        bool front;
    };
    // Angles are degrees from straight up, positive to the right. The order is the painting order:
    // the darker rear blades first, then the lighter front ones. The middle blade is the tallest,
    // with its tip at -0.98 R.
    const Blade blades[] = {{-38, 0.44, 0.17, false}, {38, 0.44, 0.17, false}, {-16, 0.58, 0.18, false},
                            {16, 0.58, 0.18, false},  {-64, 0.36, 0.16, true}, {64, 0.36, 0.16, true},
                            {0, 0.6, 0.19, true}};
    for (const Blade& b : blades) {
        const double a = b.angle * kPi / 180;
        const Point tip{base.x + std::sin(a) * b.length * R, base.y - std::cos(a) * b.length * R};
        // The bend changes sign with the side, so the left and right blades mirror each other.
        paintLeaf(c, {base.x + std::sin(a) * 0.05 * R, base.y}, tip, b.width * R, b.angle > 0 ? -0.06 : 0.06,
                  b.front ? hex(0x47A64C) : hex(0x2F7F37));
    }
}

void pineapple(const Ctx& c, Look look) {
    cairo_t* cr = c.cr;
    const double R = c.R;
    const double a = 0.88 * R, b = 0.72 * R, cy = 0.26 * R, n = 2.3;
    // The same superellipse as the persimmon's, but with an exponent of 2.3 it stays closer to an
    // oval.
    auto outline = [=](double t) {
        const double st = std::sin(t), ct = std::cos(t);
        return Point{a * (st < 0 ? -1 : 1) * std::pow(std::abs(st), 2.0 / n),
                     cy - b * (ct < 0 ? -1 : 1) * std::pow(std::abs(ct), 2.0 / n)};
    };
    Shape s{[outline](cairo_t* g) { closedCurve(g, outline); }, {0, cy}, 0.8 * R};
    const Rgb base = hex(0xFFD03A);
    // Painted before the look is chosen, so the cut face has the crown too, and before the body,
    // which has to cover its base.
    pineappleCrown(c);
    if (look == Look::Cut) {
        const Shape flesh = cutBase(c, s, hex(0xC98A1E), 0.07 * R, hex(0xFFD94A), hex(0xFFEB85));
        beginClip(c, flesh);
        const Point o{0, cy};
        for (int i = 0; i < 24; ++i) {
            const double ang = 2 * kPi * i / 24;
            cairo_move_to(cr, o.x + 0.2 * R * std::cos(ang), o.y + 0.17 * R * std::sin(ang));
            cairo_line_to(cr, o.x + 0.9 * R * std::cos(ang), o.y + 0.75 * R * std::sin(ang));
            strokeLine(c, atLeast(c, 0.015 * R, 0.8), hex(0xF2B82A), 0.55);
        }
        // Eyes just under the skin.
        for (int i = 0; i < 22; ++i) {
            const double ang = 2 * kPi * (i + 0.5) / 22;
            const Point p = outline(ang);
            // Moved in to 0.9 of the outline, the eyes lie just inside the flesh, whose edge is at
            // 1 - 0.07 / 0.8 = 0.91.
            cairo_arc(cr, o.x + (p.x - o.x) * 0.9, o.y + (p.y - o.y) * 0.9, atLeast(c, 0.022 * R, 1.0), 0, 2 * kPi);
            setColour(cr, hex(0xA86A14), 0.8);
            cairo_fill(cr);
        }
        cairo_new_path(cr);
        ellipsePath(cr, o.x, o.y, 0.2 * R, 0.17 * R);
        setColour(cr, hex(0xFFF6C4));
        cairo_fill(cr);
        endClip(c);
        cutSheen(c, flesh);
        return;
    }
    outlineAndFill(c, s, base, hex(0x95570F));
    beginClip(c, s);
    // Diamond scales: two sets of diagonals, each diamond with a dark eye and a light lip.
    const double step = 0.2 * R;
    const Rgb lineColour = hex(0xD08A1E);
    for (int i = -12; i <= 12; ++i) {
        for (int dir : {-1, 1}) {
            cairo_move_to(cr, i * step - 1.2 * R * dir * 0.8, cy - 1.2 * R);
            cairo_line_to(cr, i * step + 1.2 * R * dir * 0.8, cy + 1.2 * R);
        }
    }
    // All diagonals form one path and are stroked together, so the half-clear colour doesn't
    // double up where they cross.
    strokeLine(c, atLeast(c, 0.02 * R, 1.0), lineColour, 0.65);
    for (int i = -12; i <= 12; ++i) {
        for (int j = -8; j <= 8; ++j) {
            // Diamond centres sit halfway between crossing lines.
            const double x = (i + (j % 2 ? 0.5 : 0.0)) * step;
            const double y = cy + j * step / 1.6;
            const double fx = x / (0.58 * R), fy = (y - 0.4 * R) / (0.3 * R);
            // Keeps the eyes off the face; the grid lines do run under it.
            if (fx * fx + fy * fy < 1) continue;
            cairo_arc(cr, x, y + 0.01 * R, atLeast(c, 0.026 * R, 1.0), 0, 2 * kPi);
            setColour(cr, hex(0x8A4D0C), 0.75);
            cairo_fill(cr);
            cairo_arc(cr, x - 0.01 * R, y - 0.005 * R, atLeast(c, 0.01 * R, 0.6), 0, 2 * kPi);
            setColour(cr, hex(0xFFF1B0), 0.8);
            cairo_fill(cr);
        }
    }
    endClip(c);
    paintGloss(c, s, 0.85, base);
    paintFace(c, look, {{0, 0.32 * R}, 0.76 * R, Mouth::Open, true});
}

// 10: melon. Mid green with a cream net all over and the T-shaped stalk.
void melon(const Ctx& c, Look look) {
    cairo_t* cr = c.cr;
    const double R = c.R;
    Shape s{[R](cairo_t* g) { cairo_arc(g, 0, 0, R, 0, 2 * kPi); }, {0, 0}, R};
    const Rgb base = hex(0x4E8A32);
    if (look == Look::Cut) {
        const Shape flesh = cutBase(c, s, hex(0x4E8A32), 0.05 * R, hex(0xBFE27E), hex(0xE8F6BD));
        // Light rind band just inside the skin.
        cairo_new_path(cr);
        cairo_arc(cr, 0, 0, 0.88 * R, 0, 2 * kPi);
        strokeLine(c, 0.06 * R, hex(0xD9EE9E), 0.7);
        // The seed cavity: soft orange-cream pulp with a ring of seeds.
        cairo_new_path(cr);
        ellipsePath(cr, 0, 0.02 * R, 0.42 * R, 0.42 * R);
        fillRadial(cr, {0, 0.02 * R}, 0.42 * R, hex(0xFFF3C9), hex(0xF9DE93), hex(0xEBC36E));
        for (int i = 0; i < 12; ++i) {
            const double ang = 2 * kPi * i / 12;
            seed(c, {0.27 * R * std::sin(ang), 0.02 * R - 0.27 * R * std::cos(ang)}, 0.12 * R, ang + kPi,
                 hex(0xFFF6DE));
        }
        cutSheen(c, flesh);
        return;
    }
    outlineAndFill(c, s, base, shade(base, -0.6));
    beginClip(c, s);
    // The net, laid out on the visible half of a sphere so its cells shrink towards the rim.
    Rng rng(10);
    const int nLat = 13, nLon = 15;
    // One row of nLon points per latitude, stored end to end, so the point below index k is k +
    // nLon.
    std::vector<Point> grid(nLat * nLon);
    for (int i = 0; i < nLat; ++i) {
        for (int j = 0; j < nLon; ++j) {
            // The shifts stay under half a cell, 0.25 here and 0.3 for the longitude, so
            // neighbouring points can't swap places and the net doesn't fold over itself.
            const double lat = (-0.5 + (i + rng.range(-0.25, 0.25)) / (nLat - 1)) * kPi * 0.98;
            const double lon = (-0.5 + (j + rng.range(-0.3, 0.3)) / (nLon - 1)) * kPi * 0.98;
            grid[i * nLon + j] = {R * std::cos(lat) * std::sin(lon), R * std::sin(lat)};
        }
    }
    const double w = atLeast(c, 0.018 * R, 1.3);
    // Adds one slightly bent strand to the path, using the shifted midpoint as both control
    // points. It takes two random draws per call, so the order of calls decides the shape of the
    // net.
    auto segment = [&](Point p, Point q) {
        const Point m{(p.x + q.x) / 2 + rng.range(-0.02, 0.02) * R, (p.y + q.y) / 2 + rng.range(-0.02, 0.02) * R};
        cairo_move_to(cr, p.x, p.y);
        cairo_curve_to(cr, m.x, m.y, m.x, m.y, q.x, q.y);
    };
    // The net is traced twice because a stroke uses up the path: first for a wide dark line, then
    // for the narrower cream one on top.
    for (int pass = 0; pass < 2; ++pass) {
        Rng again(11);  // the same wobble in both passes
        rng = again;
        for (int i = 0; i < nLat; ++i) {
            for (int j = 0; j < nLon; ++j) {
                const Point p = grid[i * nLon + j];
                if (j + 1 < nLon) segment(p, grid[i * nLon + j + 1]);
                if (i + 1 < nLat) segment(p, grid[(i + 1) * nLon + j]);
                // About a third of the cells get a diagonal. The choice draws from the same
                // sequence as the bends, so both passes must visit the cells in the same order, or
                // the two nets would part.
                if (i + 1 < nLat && j + 1 < nLon && rng.next() < 0.35) segment(p, grid[(i + 1) * nLon + j + 1]);
            }
        }
        if (pass == 0) {
            cairo_save(cr);
            cairo_translate(cr, 0.4 * w, 0.6 * w);
            strokeLine(c, w * 1.5, shade(base, -0.45), 0.35);
            cairo_restore(cr);
        } else {
            strokeLine(c, w, hex(0xEEF0CF), 0.9);
        }
    }
    endClip(c);
    paintGloss(c, s, 0.85, base);
    paintFace(c, look, {{0, 0.12 * R}, 0.88 * R, Mouth::Smile, true});
    const Rgb stalk = hex(0x8E9C45);
    const double sw = atLeast(c, 0.06 * R, 3.0);
    paintStem(c,
              [R](cairo_t* g) {
                  cairo_move_to(g, 0, -0.86 * R);
                  cairo_line_to(g, 0, -0.93 * R);
              },
              sw, stalk);
    // The crossbar comes second, so it lies over the end of the upright and hides its cap.
    paintStem(c,
              [R](cairo_t* g) {
                  cairo_move_to(g, -0.15 * R, -0.94 * R);
                  cairo_line_to(g, 0.15 * R, -0.94 * R);
              },
              sw * 0.9, stalk);
}

// 11: watermelon. The biggest and darkest: green with near-black zigzag stripes, a curly stalk.
void watermelon(const Ctx& c, Look look) {
    cairo_t* cr = c.cr;
    const double R = c.R;
    Shape s{[R](cairo_t* g) { cairo_arc(g, 0, 0, R, 0, 2 * kPi); }, {0, 0}, R};
    const Rgb base = hex(0x46A046);
    if (look == Look::Cut) {
        const Shape flesh = cutBase(c, s, hex(0x2E7D32), 0.07 * R, hex(0xF04A55), hex(0xFF6B6F));
        // A white band between rind and red flesh.
        cairo_new_path(cr);
        // The bands are measured from the flesh's edge at 0.93 R: the white one covers 0.875 R to
        // 0.935 R, just overlapping the rind, and the pink one softens its inner edge at 0.86 R to
        // 0.88 R.
        cairo_arc(cr, 0, 0, flesh.radius - 0.025 * R, 0, 2 * kPi);
        strokeLine(c, 0.06 * R, hex(0xF4F9E6));
        cairo_new_path(cr);
        cairo_arc(cr, 0, 0, flesh.radius - 0.06 * R, 0, 2 * kPi);
        strokeLine(c, 0.02 * R, hex(0xFFB0B0), 0.8);
        // Thirteen seeds in the outer ring and eight in the inner one, which is also turned by
        // half a step.
        for (int ring = 0; ring < 2; ++ring) {
            const int n = ring ? 8 : 13;
            const double rr = (ring ? 0.3 : 0.58) * R;
            for (int i = 0; i < n; ++i) {
                const double ang = 2 * kPi * (i + 0.5 * ring) / n;
                seed(c, {rr * std::sin(ang), -rr * std::cos(ang)}, 0.11 * R, ang + kPi, hex(0x2A1B14));
            }
        }
        cutSheen(c, flesh);
        return;
    }
    outlineAndFill(c, s, base, hex(0x123F16));
    beginClip(c, s);
    const Rgb stripe = hex(0x1C5A22);
    const int steps = 26;
    // Each stripe is a closed band between two longitudes of a sphere seen from the front, so
    // stripes narrow towards the poles and the sides. Nine stripes lie 0.37 radians apart.
    for (int k = -4; k <= 4; ++k) {
        const double lon = k * kPi / 8.4 + 0.1;
        const double half = 0.12;
        cairo_new_path(cr);
        for (int i = 0; i <= steps; ++i) {
            const double lat = -kPi / 2 + kPi * i / steps;
            // Odd and even steps shift the edge by 0.05 or -0.02, which makes the zigzag. The
            // right edge below moves by the same 0.07 in step, so the stripe keeps a width of 0.21
            // radians. The clamp matters for the last stripe, centred at 1.6: past a quarter turn
            // the sine falls again and would fold the stripe back onto the visible side.
            const double l = std::clamp(lon - half + (i % 2 ? 0.05 : -0.02), -kPi / 2, kPi / 2);
            const double x = R * std::cos(lat) * std::sin(l), y = R * std::sin(lat);
            i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
        }
        // Back up the other edge, from bottom to top, so that the path goes round the stripe
        // without crossing itself.
        for (int i = steps; i >= 0; --i) {
            const double lat = -kPi / 2 + kPi * i / steps;
            const double l = std::clamp(lon + half + (i % 2 ? 0.02 : -0.05), -kPi / 2, kPi / 2);
            cairo_line_to(cr, R * std::cos(lat) * std::sin(l), R * std::sin(lat));
        }
        cairo_close_path(cr);
        setColour(cr, stripe);
        cairo_fill(cr);
    }
    endClip(c);
    paintGloss(c, s, 0.85, base);
    paintFace(c, look, {{0, 0.1 * R}, 0.9 * R, Mouth::Open, true});
    paintStem(c,
              [R](cairo_t* g) {
                  cairo_move_to(g, 0, -0.88 * R);
                  cairo_curve_to(g, 0.0, -0.97 * R, 0.1 * R, -0.99 * R, 0.14 * R, -0.93 * R);
                  cairo_curve_to(g, 0.17 * R, -0.88 * R, 0.11 * R, -0.85 * R, 0.09 * R, -0.89 * R);
              },
              atLeast(c, 0.05 * R, 2.5), hex(0x6C8F2E));
}

}  // namespace

// Expects cr to have its origin at the sprite's centre, with the square from -1 to 1 filling it;
// pixel is the size of one device pixel in those units. A level outside 1 to 11 paints nothing.
// The caller's transform, clip and colours come back unchanged, but its current path doesn't
// survive, since the painters start paths of their own.
void paintFruit(cairo_t* cr, int level, Look look, double pixel) {
    const Ctx c = makeCtx(cr, pixel);
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
    switch (level) {
        case 1: cherry(c, look); break;
        case 2: strawberry(c, look); break;
        case 3: grape(c, look); break;
        case 4: dekopon(c, look); break;
        case 5: persimmon(c, look); break;
        case 6: apple(c, look); break;
        case 7: pear(c, look); break;
        case 8: peach(c, look); break;
        case 9: pineapple(c, look); break;
        case 10: melon(c, look); break;
        case 11: watermelon(c, look); break;
        default: break;
    }
    cairo_restore(cr);
}

// Paints a gold ring, a cream plate and the calm fruit on top, in the same square and units as
// paintFruit. The ring and the plate each stroke their circle first and keep the path, so the fill
// covers the inner half of the line.
void paintGoalBadge(cairo_t* cr, int level, double pixel) {
    const Ctx c = makeCtx(cr, pixel);
    const double R = c.R;
    cairo_save(cr);
    // Gold ring.
    cairo_arc(cr, 0, 0, R, 0, 2 * kPi);
    setColour(cr, hex(0x9A5A00));
    cairo_set_line_width(cr, 2 * c.lw);
    cairo_stroke_preserve(cr);
    cairo_pattern_t* gold = cairo_pattern_create_linear(-R, -R, R, R);
    addStop(gold, 0, hex(0xFFF0A0));
    addStop(gold, 0.45, hex(0xFFC933));
    addStop(gold, 1, hex(0xE08A00));
    cairo_set_source(cr, gold);
    cairo_fill(cr);
    cairo_pattern_destroy(gold);
    // Inner plate, a soft cream dish with a shadow under the ring's inner lip.
    const double inner = 0.82 * R;
    cairo_arc(cr, 0, 0, inner, 0, 2 * kPi);
    setColour(cr, hex(0xB06A00));
    cairo_set_line_width(cr, 0.8 * c.lw);
    cairo_stroke_preserve(cr);
    cairo_pattern_t* plate = cairo_pattern_create_radial(0, -0.2 * R, 0.05 * R, 0, 0, inner);
    addStop(plate, 0, hex(0xFFFDF4));
    addStop(plate, 0.8, hex(0xFFF1D2));
    addStop(plate, 1, hex(0xF2D9A6));
    cairo_set_source(cr, plate);
    cairo_fill(cr);
    cairo_pattern_destroy(plate);
    // Little studs round the ring.
    for (int i = 0; i < 12; ++i) {
        const double a = 2 * kPi * i / 12;
        cairo_arc(cr, 0.91 * R * std::sin(a), -0.91 * R * std::cos(a), atLeast(c, 0.028 * R, 1.2), 0, 2 * kPi);
        cairo_set_source_rgba(cr, 1, 1, 0.9, 0.85);
        cairo_fill(cr);
    }
    cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
    // The upper left of the ring, since y grows downwards and 1.5 * kPi is the top.
    cairo_arc(cr, 0, 0, 0.91 * R, 1.15 * kPi, 1.45 * kPi);
    cairo_set_line_width(cr, 0.05 * R);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    // The fruit, small inside.
    const double k = 0.7;
    cairo_scale(cr, k, k);
    // At 0.7 scale a device pixel covers more user units, so the size is divided by k: 0.01
    // becomes 0.0143. Line widths and pixel floors then suit the size at which the fruit is really
    // shown. It reaches just under 0.7 from the centre.
    paintFruit(cr, level, Look::Calm, pixel / k);
    cairo_restore(cr);
}

}  // namespace artgen
