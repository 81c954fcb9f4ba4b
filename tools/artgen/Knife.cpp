/*
 * Paints a kitchen knife onto a transparent Cairo surface and returns it as the sprite "knife".
 * paintKnife sizes the surface from the unit constants, scales the context to match, and then
 * works in units from the handle down to the blade. Solid parts are filled with the path kept and
 * then stroked, so an outline lies over its own fill and later parts cover earlier ones where they
 * meet. roundedRect only lays down paths for the handle and bolster.
 */
#include "tools/artgen/Knife.h"

#include <cmath>

namespace artgen {
namespace {

// The new sub-path prevents a line from an earlier point to the first corner. r may be at most
// half the shorter side.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    constexpr double kPi = 3.14159265358979323846;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

}  // namespace

Sprite paintKnife(int pixelsPerUnit) {
    // At 2 pixels per unit the image is 128 x 420.
    const int w = int(std::lround(kKnifeWidthUnits * pixelsPerUnit));
    const int h = int(std::lround(kKnifeHeightUnits * pixelsPerUnit));
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(image);
    // Drawn in a 64 x 210 box (canvas units), y down; a margin keeps every stroke off the edge.
    cairo_scale(cr, double(w) / kKnifeWidthUnits, double(h) / kKnifeHeightUnits);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

    // Handle: warm wood with a darker outline.
    roundedRect(cr, 17, 4, 30, 66, 10);
    // The gradient runs across the handle between its edges at x 17 and 47. The lightest stop
    // falls at x 30.5, which makes the wood look round.
    cairo_pattern_t* wood = cairo_pattern_create_linear(17, 0, 47, 0);
    cairo_pattern_add_color_stop_rgb(wood, 0, 0.62, 0.36, 0.18);
    cairo_pattern_add_color_stop_rgb(wood, 0.45, 0.80, 0.52, 0.28);
    cairo_pattern_add_color_stop_rgb(wood, 1, 0.52, 0.28, 0.13);
    cairo_set_source(cr, wood);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(wood);
    cairo_set_source_rgb(cr, 0.36, 0.19, 0.08);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    for (double y : {22.0, 50.0}) {
        cairo_arc(cr, 32, y, 4, 0, 2 * 3.14159265358979323846);
        cairo_set_source_rgb(cr, 0.93, 0.88, 0.78);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.45, 0.40, 0.33);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }

    // Bolster between handle and blade.
    roundedRect(cr, 12, 68, 40, 10, 4);
    cairo_set_source_rgb(cr, 0.55, 0.58, 0.62);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.30, 0.32, 0.36);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);

    // Blade: a straight back on the right, the edge curving in to the point at the bottom left.
    cairo_move_to(cr, 14, 78);
    cairo_line_to(cr, 50, 78);
    cairo_line_to(cr, 50, 150);
    // The two curves meet in the point at y 205. With the round join the outline ends near 206.3,
    // inside the 210 unit box; a mitred join would reach further.
    cairo_curve_to(cr, 50, 180, 40, 196, 30, 205);
    cairo_curve_to(cr, 20, 190, 14, 170, 14, 150);
    cairo_close_path(cr);
    cairo_pattern_t* steel = cairo_pattern_create_linear(14, 0, 50, 0);
    cairo_pattern_add_color_stop_rgb(steel, 0, 0.97, 0.98, 1.0);
    cairo_pattern_add_color_stop_rgb(steel, 0.35, 0.84, 0.87, 0.91);
    cairo_pattern_add_color_stop_rgb(steel, 1, 0.62, 0.66, 0.72);
    cairo_set_source(cr, steel);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(steel);
    cairo_set_source_rgb(cr, 0.33, 0.36, 0.42);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    // The honed edge catches the light.
    cairo_move_to(cr, 18, 84);
    cairo_line_to(cr, 18, 150);
    cairo_curve_to(cr, 18, 168, 22, 182, 29, 196);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);

    cairo_destroy(cr);
    // Flushed so that the pixels can be read directly. The surface then belongs to the caller.
    cairo_surface_flush(image);
    return {"knife", image};
}

}  // namespace artgen
