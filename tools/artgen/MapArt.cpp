// Container shape pictures and the level map's pieces. Same look as the interface: warm dark
// outlines, soft vertical gradients, a light highlight at the upper left.
#include "tools/artgen/MapArt.h"

#include "tools/artgen/Paint.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace artgen {
namespace {

// The dark under-layer of the pieces below. Most are painted by filling an enlarged shape in this
// colour and the true shape over it.
const Rgb kInk = hex(0x4A2418);

// With y up, y0 is the bottom edge and y1 the top.
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // canvas units, y up
};

// A canvas for a picture of `w` x `h` units at `ppu`, drawing in units with y up and the origin
// at the picture's centre.
struct Picture {
    // cr lives until finish, which destroys it and passes surface on to the Sprite. pw and ph are
    // pixels.
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    int pw = 0, ph = 0;
};

// Each side is at least one pixel, so a tiny scale still gives a valid surface.
Picture begin(double w, double h, double ppu) {
    Picture p;
    p.pw = std::max(1, int(std::lround(w * ppu)));
    p.ph = std::max(1, int(std::lround(h * ppu)));
    p.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.pw, p.ph);
    p.cr = cairo_create(p.surface);
    cairo_translate(p.cr, p.pw / 2.0, p.ph / 2.0);
    // The scale comes from the rounded pixel size, so w units fill the surface exactly: 45 units
    // at 0.5 give 23 pixels and a scale of 23 / 45. The minus turns y upwards, which also makes
    // growing arc angles run counterclockwise on screen, so 0 to kPi is an upper half circle.
    cairo_scale(p.cr, double(p.pw) / w, -double(p.ph) / h);
    cairo_set_antialias(p.cr, CAIRO_ANTIALIAS_BEST);
    return p;
}

// Releases the context, flushes so the raw pixels are current, and tests the top and bottom rows
// for any alpha before handing the surface over.
Sprite finish(Picture& p, const std::string& name) {
    cairo_destroy(p.cr);
    cairo_surface_flush(p.surface);
    const unsigned char* px = cairo_image_surface_get_data(p.surface);
    const int stride = cairo_image_surface_get_stride(p.surface);
    for (int x = 0; x < p.pw; ++x) {
        for (int y : {0, p.ph - 1}) {
            std::uint32_t argb;
            std::memcpy(&argb, px + y * stride + x * 4, 4);
            if ((argb >> 24) != 0) {
                // No Sprite will own the surface once this throws, so it is released here.
                cairo_surface_destroy(p.surface);
                throw std::runtime_error("sprite " + name + " touches its edge");
            }
        }
    }
    return {name, p.surface};
}

// Sets the source for the next fill or stroke. Stop 0 lies at yTop, the larger value because y
// points up. The gradient is fixed in the user space in force at this call, so a rotation or shift
// must be set before it.
void vertical(cairo_t* cr, double yTop, double yBottom, std::initializer_list<std::pair<double, Rgb>> stops,
              double alpha = 1) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, yTop, 0, yBottom);
    for (const auto& [at, c] : stops) addStop(g, at, c, alpha);
    cairo_set_source(cr, g);
    // The context keeps its own reference, so the source stays usable after this.
    cairo_pattern_destroy(g);
}

// A sticker disc: shadow, dark edge, gradient fill, gloss.
void disc(cairo_t* cr, double x, double y, double r, Rgb light, Rgb deep, double edge = 5) {
    // With y up, -5 moves the shadow down. It is as large as the dark disc, so it shows only as a
    // crescent at the lower right.
    cairo_arc(cr, x + 2, y - 5, r + edge, 0, 2 * kPi);
    setColour(cr, hex(0x5A2A10), 0.28);
    cairo_fill(cr);
    // There is no stroke: the dark disc is larger by edge, and the gradient disc over it leaves a
    // ring that wide.
    cairo_arc(cr, x, y, r + edge, 0, 2 * kPi);
    setColour(cr, kInk);
    cairo_fill(cr);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    vertical(cr, y + r, y - r, {{0, light}, {1, deep}});
    cairo_fill(cr);
    ellipsePath(cr, x - 0.35 * r, y + 0.45 * r, 0.32 * r, 0.18 * r, -0.5);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
    cairo_fill(cr);
}

// ---- container shapes ----

std::vector<Point> pointsOf(const nlohmann::json& node, double ox, double oy) {
    // Gathers the points of every EdgeCollider2D component in file order, moved by the node's
    // position into the coordinates of the node's parent. A node without such a component gives an
    // empty list, while a collider without points throws.
    std::vector<Point> out;
    for (const auto& c : node.value("components", nlohmann::json::array())) {
        if (c.value("type", "") != "EdgeCollider2D") continue;
        for (const auto& p : c.at("points")) out.push_back({p.at(0).get<double>() + ox, p.at(1).get<double>() + oy});
    }
    return out;
}

}  // namespace

// Builds one open line from the template's three colliders and paints the container along it. The
// lists must run end to end, left wall, floor, right wall, because they are joined as they stand.
// An unreadable file, bad JSON or missing parts throw before any surface exists.
Sprite paintShape(const std::filesystem::path& templateFile) {
    std::ifstream in(templateFile);
    if (!in) throw std::runtime_error("cannot open " + templateFile.string());
    const nlohmann::json doc = nlohmann::json::parse(in);
    // Points into doc, so doc has to stay alive and unchanged while it is used.
    const nlohmann::json* picture = nullptr;
    std::vector<Point> left, floor, right;
    // Every child needs a rect, even one that is not used here. If a name occurs twice, the later
    // child wins.
    for (const auto& child : doc.at("children")) {
        const std::string name = child.value("name", "");
        const auto pos = child.at("rect").value("pos", nlohmann::json::array({0, 0}));
        const double ox = pos.at(0).get<double>(), oy = pos.at(1).get<double>();
        if (name == "img_shape") picture = &child;
        if (name == "coll_left") left = pointsOf(child, ox, oy);
        if (name == "coll_buttom") floor = pointsOf(child, ox, oy);
        if (name == "coll_right") right = pointsOf(child, ox, oy);
    }
    // Two points are the least that make a line, and the test also keeps the begin() + 1 below
    // valid.
    if (!picture || left.size() < 2 || floor.size() < 2 || right.size() < 2)
        throw std::runtime_error(templateFile.string() + ": needs img_shape and the outlines coll_left, coll_buttom, coll_right");
    const auto& rect = picture->at("rect");
    const double w = rect.at("size").at(0), h = rect.at("size").at(1);
    const double cx = rect.at("pos").at(0), cy = rect.at("pos").at(1);
    // pos is taken as the picture's centre: cx 0 and w 400 give x from -200 to 200.
    const Box box{cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
    // The dark wall is 22 wide with round caps, so it rises 11 above the rim. The 18 units leave 7
    // free, which keeps the top row empty for finish.
    const double rim = box.y1 - 18;  // the outline is cut just below the top of the picture

    std::vector<Point> outline = left;
    // The first point of each following list is dropped as a repeat of the last one before it.
    // Lists of 3, 2 and 3 points give 3 + 1 + 2 = 6.
    outline.insert(outline.end(), floor.begin() + 1, floor.end());
    outline.insert(outline.end(), right.begin() + 1, right.end());
    // Higher points are lowered to the rim with their x unchanged; no crossing point is computed.
    // With the rim at 282, a point at y 300 moves to 282.
    for (Point& p : outline) p.y = std::min(p.y, rim);

    Picture pic = begin(w, h, kShapePixelsPerUnit);
    cairo_t* cr = pic.cr;
    // Moves the origin from the picture's centre to the template's, so outline points can be used
    // directly.
    cairo_translate(cr, -cx, -cy);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Lays the outline down again for each layer, since every fill or stroke uses up the path.
    // Only the fill closes it; a closed stroke would draw a wall across the open top.
    auto trace = [&](double dx, double dy, bool close) {
        cairo_new_path(cr);
        for (size_t i = 0; i < outline.size(); ++i) {
            if (i == 0)
                cairo_move_to(cr, outline[i].x + dx, outline[i].y + dy);
            else
                cairo_line_to(cr, outline[i].x + dx, outline[i].y + dy);
        }
        if (close) cairo_close_path(cr);
    };
    // The inside: the endless container's soft cream, a little deeper towards the floor.
    trace(0, 0, true);
    // The fill is translucent, so what lies behind the container shows through. It reaches the
    // middle of the wall, where the strokes cover its edge.
    vertical(cr, rim, box.y0, {{0, hex(0xFFFCF4)}, {1, hex(0xFFEBD2)}}, 0.55);
    cairo_fill(cr);
    // The wall: a soft shadow, the dark edge, the orange rim and a light line along its inside.
    trace(3, -7, false);
    setColour(cr, hex(0x5A2A10), 0.25);
    cairo_set_line_width(cr, 24);
    cairo_stroke(cr);
    trace(0, 0, false);
    setColour(cr, kInk);
    // The orange stroke over this one is 13 wide, so 4.5 units of ink remain on each side.
    cairo_set_line_width(cr, 22);
    cairo_stroke(cr);
    trace(0, 0, false);
    vertical(cr, rim, box.y0, {{0, hex(0xFFD27A)}, {0.5, hex(0xFFAE45)}, {1, hex(0xF28A25)}});
    cairo_set_line_width(cr, 13);
    cairo_stroke(cr);
    // The shift is vertical only, so the light line sits above the middle on the floor and stays
    // centred on upright walls.
    trace(0, 1.5, false);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    return finish(pic, "shape");
}

namespace {

// ---- level map pieces ----

Sprite slot(double ppu, const std::string& name, Rgb light, Rgb deep) {
    // The slot states differ only in colour and name, so one can replace another without moving.
    // The dark disc has radius 60 around y 3 and tops out at 63 of the 68 available.
    Picture p = begin(136, 136, ppu);
    disc(p.cr, 0, 3, 54, light, deep, 6);
    // A lighter inner plate for the number.
    cairo_arc(p.cr, 0, 3, 40, 0, 2 * kPi);
    setColour(p.cr, shade(light, 0.55), 0.55);
    cairo_fill(p.cr);
    return finish(p, name);
}

Sprite glow(double ppu) {
    Picture p = begin(200, 200, ppu);
    // Inside radius 50 the first stop's colour continues, so the centre is filled too. The 0.35
    // stop falls at 50 + 0.35 * 46, about 66, just where the bright ring is drawn.
    cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, 50, 0, 0, 96);
    addStop(g, 0, hex(0xFFF3A0), 0.95);
    addStop(g, 0.35, hex(0xFFD23A), 0.7);
    addStop(g, 1, hex(0xFFB000), 0);
    cairo_set_source(p.cr, g);
    // The circle reaches past radius 96, where the alpha is already zero, so the glow ends without
    // a visible rim.
    cairo_arc(p.cr, 0, 0, 97, 0, 2 * kPi);
    cairo_fill(p.cr);
    cairo_pattern_destroy(g);
    cairo_arc(p.cr, 0, 0, 66, 0, 2 * kPi);
    setColour(p.cr, hex(0xFFF8D0));
    cairo_set_line_width(p.cr, 6);
    cairo_stroke(p.cr);
    return finish(p, "cur");
}

Sprite tick(double ppu) {
    Picture p = begin(80, 80, ppu);
    cairo_t* cr = p.cr;
    // Each stroke uses up the path, so it is rebuilt for the shadow, the ink and the green.
    auto path = [&] {
        cairo_new_path(cr);
        cairo_move_to(cr, -24, 2);
        cairo_line_to(cr, -7, -16);
        cairo_line_to(cr, 25, 20);
    };
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The shift applies to the shadow alone and is undone before the ink.
    cairo_save(cr);
    cairo_translate(cr, 1, -3);
    path();
    setColour(cr, hex(0x5A2A10), 0.3);
    cairo_set_line_width(cr, 22);
    cairo_stroke(cr);
    cairo_restore(cr);
    path();
    setColour(cr, kInk);
    // The green stroke is 12 wide, which leaves an ink border of 4.5.
    cairo_set_line_width(cr, 21);
    cairo_stroke(cr);
    path();
    vertical(cr, 20, -16, {{0, hex(0x9BF06A)}, {1, hex(0x35A824)}});
    cairo_set_line_width(cr, 12);
    cairo_stroke(cr);
    return finish(p, "tick");
}

Sprite lock(double ppu) {
    Picture p = begin(80, 90, ppu);
    cairo_t* cr = p.cr;
    // Shackle.
    cairo_new_path(cr);
    // An upper half circle whose feet end at y 8, the top of the body. The body is painted later
    // and hides the cut ends.
    cairo_arc(cr, 0, 8, 15, 0, kPi);
    setColour(cr, kInk);
    cairo_set_line_width(cr, 14);
    cairo_stroke(cr);
    cairo_new_path(cr);
    cairo_arc(cr, 0, 8, 15, 0, kPi);
    setColour(cr, hex(0xC9CED6));
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
    // Body.
    auto body = [&](double grow) {
        // The corner radius grows with the box, so the corner centres stay put and the dark border
        // is even all round. body(4) is 56 x 46 with radius 12, against 48 x 38 with radius 8.
        const double x = -24 - grow, y = -30 - grow, w = 48 + 2 * grow, h = 38 + 2 * grow, r = 8 + grow;
        cairo_new_path(cr);
        cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
        cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
        cairo_arc(cr, x + r, y + r, r, kPi, 1.5 * kPi);
        cairo_arc(cr, x + w - r, y + r, r, 1.5 * kPi, 2 * kPi);
        cairo_close_path(cr);
    };
    body(4);
    setColour(cr, kInk);
    cairo_fill(cr);
    body(0);
    vertical(cr, 8, -30, {{0, hex(0xFFE37A)}, {1, hex(0xE09A10)}});
    cairo_fill(cr);
    cairo_arc(cr, 0, -9, 5, 0, 2 * kPi);
    setColour(cr, kInk);
    cairo_fill(cr);
    return finish(p, "lock");
}

Sprite hand(double ppu) {
    Picture p = begin(120, 130, ppu);
    cairo_t* cr = p.cr;
    // About 34 degrees counterclockwise. It is set before any path or gradient, so the shading
    // turns with the hand.
    cairo_rotate(cr, 0.6);  // the finger points up and to the left
    auto shape = [&](double g) {
        cairo_new_path(cr);
        // Index finger.
        cairo_arc(cr, 0, 38, 11 + g, 0, kPi);
        cairo_line_to(cr, -11 - g, -4);
        cairo_line_to(cr, 11 + g, -4);
        cairo_close_path(cr);
        // Fist.
        const double x = -20 - g, y = -46 - g, w = 48 + 2 * g, h = 48 + 2 * g, r = 16 + g;
        // Without a new sub-path Cairo would draw a line from the finger to the fist.
        cairo_new_sub_path(cr);
        cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
        cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
        cairo_arc(cr, x + r, y + r, r, kPi, 1.5 * kPi);
        cairo_arc(cr, x + w - r, y + r, r, 1.5 * kPi, 2 * kPi);
        cairo_close_path(cr);
    };
    // Finger and fist overlap between y -4 and 2. Both run the same way round, so the winding rule
    // merges them, where the even-odd rule would leave a hole.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // The enlarged shape is filled as a whole before the light one, so ink appears only around the
    // joined hand and not between finger and fist.
    shape(5);
    setColour(cr, kInk);
    cairo_fill(cr);
    shape(0);
    vertical(cr, 50, -46, {{0, hex(0xFFFFFF)}, {1, hex(0xFFD9C0)}});
    cairo_fill(cr);
    // Knuckle lines.
    setColour(cr, kInk, 0.6);
    cairo_set_line_width(cr, 2.5);
    for (double y : {-16.0, -30.0}) {
        cairo_move_to(cr, 10, y);
        cairo_line_to(cr, 26, y);
    }
    // Both lines are stroked in one go after the loop has collected them.
    cairo_stroke(cr);
    return finish(p, "hand");
}

Sprite stone(double ppu) {
    Picture p = begin(44, 32, ppu);
    // The dark ellipse is larger and lower. Both tops lie at y 10, so ink shows 2 units at the
    // sides and 4 below, as if the stone lay on the ground.
    ellipsePath(p.cr, 0, -1, 17, 11);
    setColour(p.cr, kInk, 0.35);
    cairo_fill(p.cr);
    ellipsePath(p.cr, 0, 1, 15, 9);
    vertical(p.cr, 10, -8, {{0, hex(0xFFF6E2)}, {1, hex(0xE9CFA4)}});
    cairo_fill(p.cr);
    return finish(p, "stone");
}

// Scenery: each a small sticker standing on its lower edge.
Sprite tree(double ppu, const std::string& name, Rgb light, Rgb deep, bool pine, bool snow) {
    Picture p = begin(150, 190, ppu);
    cairo_t* cr = p.cr;
    // Trunk.
    cairo_rectangle(cr, -11, -88, 22, 50);
    setColour(cr, kInk);
    cairo_fill(cr);
    cairo_rectangle(cr, -7, -84, 14, 46);
    setColour(cr, hex(0xA0612D));
    cairo_fill(cr);
    auto crown = [&](double g) {
        cairo_new_path(cr);
        if (pine) {
            for (int i = 0; i < 3; ++i) {
                // Three tiers with bases at -50, -16 and 18 and tips at 12, 46 and 80, each
                // narrower than the one below. Every tier starts beneath the tip of the last, so
                // they read as one tree.
                const double base = -50 + i * 34, half = 62 - i * 14;
                cairo_move_to(cr, -half - g, base - g);
                cairo_line_to(cr, half + g, base - g);
                cairo_line_to(cr, 0, base + 62 + g);
                cairo_close_path(cr);
            }
        } else {
            cairo_arc(cr, 0, 22, 52 + g, 0, 2 * kPi);
            cairo_new_sub_path(cr);
            cairo_arc(cr, -34, -6, 32 + g, 0, 2 * kPi);
            cairo_new_sub_path(cr);
            cairo_arc(cr, 34, -6, 32 + g, 0, 2 * kPi);
        }
    };
    // The crown's pieces overlap and turn the same way, so they fill as one silhouette with no
    // inner lines.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    crown(5);
    setColour(cr, kInk);
    cairo_fill(cr);
    crown(0);
    // One gradient spans the whole crown, so the pieces are not shaded separately.
    vertical(cr, 80, -50, {{0, light}, {1, deep}});
    cairo_fill(cr);
    if (snow) {
        for (int i = 0; i < 3; ++i) {
            // The caps follow the pine tiers, from 38 above the base to the tip. On the lowest
            // tier the pine is 24 to each side at that height and the cap 18, so snow stays inside
            // the green. It suits the pine form only, as paintMap uses it.
            const double base = -50 + i * 34;
            cairo_new_path(cr);
            cairo_move_to(cr, -18 + i * 3, base + 38);
            cairo_line_to(cr, 18 - i * 3, base + 38);
            cairo_line_to(cr, 0, base + 62);
            cairo_close_path(cr);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
            cairo_fill(cr);
        }
    }
    ellipsePath(cr, -20, 50, 16, 9, -0.4);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    cairo_fill(cr);
    return finish(p, name);
}

Sprite bush(double ppu, const std::string& name, Rgb light, Rgb deep, Rgb berries) {
    Picture p = begin(130, 84, ppu);
    cairo_t* cr = p.cr;
    auto shape = [&](double g) {
        cairo_new_path(cr);
        // Three lobes, each started as its own sub-path so that no line connects them. The
        // enlarged middle lobe reaches y 40 of 42, so there is little room to grow at the top.
        cairo_arc(cr, -30, -8, 26 + g, 0, 2 * kPi);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 30, -8, 26 + g, 0, 2 * kPi);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 6, 30 + g, 0, 2 * kPi);
    };
    shape(4);
    setColour(cr, kInk);
    cairo_fill(cr);
    shape(0);
    vertical(cr, 36, -34, {{0, light}, {1, deep}});
    cairo_fill(cr);
    for (const auto& [x, y] : {std::pair{-28.0, -4.0}, std::pair{8.0, 14.0}, std::pair{30.0, -12.0}}) {
        cairo_arc(cr, x, y, 5.5, 0, 2 * kPi);
        setColour(cr, berries);
        cairo_fill(cr);
    }
    return finish(p, name);
}

Sprite rock(double ppu) {
    Picture p = begin(110, 74, ppu);
    cairo_t* cr = p.cr;
    auto shape = [&](double g) {
        cairo_new_path(cr);
        // Two curves meet at the top, and closing the path gives the flat base. g moves the ends
        // and some control points outwards, so the border is only roughly 4 wide along the curves.
        cairo_move_to(cr, -44 - g, -26 - g);
        cairo_curve_to(cr, -48 - g, 6, -18, 30 + g, 8, 26 + g);
        cairo_curve_to(cr, 34, 24 + g, 48 + g, 0, 44 + g, -26 - g);
        cairo_close_path(cr);
    };
    shape(4);
    setColour(cr, kInk);
    cairo_fill(cr);
    shape(0);
    vertical(cr, 28, -26, {{0, hex(0xD9D4CF)}, {1, hex(0x8E8780)}});
    cairo_fill(cr);
    return finish(p, "rock");
}

Sprite flower(double ppu, const std::string& name, Rgb petal) {
    Picture p = begin(60, 80, ppu);
    cairo_t* cr = p.cr;
    cairo_move_to(cr, 0, -36);
    cairo_line_to(cr, 0, 6);
    setColour(cr, hex(0x2F7A1E));
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    // All dark discs come before any petal. In a single loop the ink of one petal would cover the
    // coloured part of its neighbour.
    for (int i = 0; i < 5; ++i) {
        const double a = i * 2 * kPi / 5;
        // Sine for x and cosine for y put the first petal at the top, at (0, 25), with the rest
        // following clockwise 72 degrees apart.
        cairo_arc(cr, 11 * std::sin(a), 14 + 11 * std::cos(a), 9, 0, 2 * kPi);
        setColour(cr, kInk);
        cairo_fill(cr);
    }
    for (int i = 0; i < 5; ++i) {
        const double a = i * 2 * kPi / 5;
        cairo_arc(cr, 11 * std::sin(a), 14 + 11 * std::cos(a), 6.5, 0, 2 * kPi);
        setColour(cr, petal);
        cairo_fill(cr);
    }
    cairo_arc(cr, 0, 14, 6, 0, 2 * kPi);
    setColour(cr, hex(0xFFD23A));
    cairo_fill(cr);
    return finish(p, name);
}

Sprite palm(double ppu) {
    Picture p = begin(170, 200, ppu);
    cairo_t* cr = p.cr;
    cairo_new_path(cr);
    cairo_move_to(cr, -6, -92);
    cairo_curve_to(cr, 0, -40, 6, 0, 22, 50);
    setColour(cr, kInk);
    cairo_set_line_width(cr, 20);
    // One path serves both strokes: 12 of brown over 20 of ink leaves 4 on each side.
    cairo_stroke_preserve(cr);
    setColour(cr, hex(0xB87A3C));
    cairo_set_line_width(cr, 12);
    cairo_stroke(cr);
    for (int i = 0; i < 5; ++i) {
        // The angles run from 18 to 162 degrees in steps of 36, a fan over the upper half. The
        // middle leaf's tip lies at (22, 72), straight above the crown.
        const double a = kPi * (0.1 + 0.2 * i);
        const Point tip{22 + 70 * std::cos(a), 50 + 40 * std::sin(a) - 18};
        leafPath(cr, {22, 52}, tip, 30, 0.3);
        setColour(cr, kInk);
        cairo_set_line_width(cr, 5);
        // The fill comes after the stroke and hides its inner half, leaving 2.5 units of ink
        // outside. Each leaf is finished before the next, so later leaves lie over earlier ones.
        cairo_stroke_preserve(cr);
        vertical(cr, 90, 30, {{0, hex(0x8DE05A)}, {1, hex(0x2F9A2A)}});
        cairo_fill(cr);
    }
    return finish(p, "palm");
}

Sprite shell(double ppu) {
    Picture p = begin(70, 60, ppu);
    cairo_t* cr = p.cr;
    auto fan = [&](double g) {
        cairo_new_path(cr);
        cairo_move_to(cr, 0, -22 - g);
        // The two curves mirror each other, from the hinge at the bottom up to the middle of the
        // top edge and back.
        cairo_curve_to(cr, -40 - g, -10, -24, 26 + g, 0, 22 + g);
        cairo_curve_to(cr, 24, 26 + g, 40 + g, -10, 0, -22 - g);
        cairo_close_path(cr);
    };
    fan(4);
    setColour(cr, kInk);
    cairo_fill(cr);
    fan(0);
    vertical(cr, 22, -22, {{0, hex(0xFFE3E8)}, {1, hex(0xF59AB0)}});
    cairo_fill(cr);
    setColour(cr, kInk, 0.5);
    cairo_set_line_width(cr, 2);
    // The ribs share one path and one stroke. Stroked separately, the half-transparent ink would
    // darken where they meet at the hinge.
    for (double x : {-14.0, 0.0, 14.0}) {
        cairo_move_to(cr, 0, -20);
        cairo_line_to(cr, x, 18);
    }
    cairo_stroke(cr);
    return finish(p, "shell");
}

}  // namespace

// Paints every map piece at the same scale, in this fixed order. Variants such as the autumn tree
// reuse one painter with other colours, so the names must stay distinct. The caller receives the
// surfaces and releases them.
std::vector<Sprite> paintMap(int ppu) {
    const double k = ppu;
    std::vector<Sprite> out;
    out.push_back(slot(k, "slot", hex(0xFFD98A), hex(0xF29A2E)));
    out.push_back(slot(k, "slot_done", hex(0xB6F08A), hex(0x49B83A)));
    out.push_back(slot(k, "slot_locked", hex(0xE4E2DE), hex(0x9C9892)));
    out.push_back(glow(k));
    out.push_back(tick(k));
    out.push_back(lock(k));
    out.push_back(hand(k));
    out.push_back(stone(k));
    out.push_back(tree(k, "tree", hex(0x9BE36A), hex(0x3C9E2E), false, false));
    out.push_back(tree(k, "tree_autumn", hex(0xFFC05A), hex(0xD9621E), false, false));
    out.push_back(tree(k, "pine", hex(0x6CCB6A), hex(0x1F7A3A), true, false));
    out.push_back(tree(k, "pine_snow", hex(0x8FD3B0), hex(0x2A7A66), true, true));
    out.push_back(bush(k, "bush", hex(0x9BE36A), hex(0x3C9E2E), hex(0xF2506F)));
    out.push_back(bush(k, "bush_snow", hex(0xFFFFFF), hex(0xBFD8EE), hex(0x4AA8F0)));
    out.push_back(rock(k));
    out.push_back(flower(k, "flower_pink", hex(0xFF8FB8)));
    out.push_back(flower(k, "flower_blue", hex(0x8FC8FF)));
    out.push_back(palm(k));
    out.push_back(shell(k));
    return out;
}

}  // namespace artgen
