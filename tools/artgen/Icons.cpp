// pomelade_icongen: draws the application icon at the sizes desktops look for.
//   pomelade_icongen <out-dir>
// Writes <out-dir>/<N>x<N>/pomelade.png for N in 16, 24, 32, 48, 64, 128, 256 and 512.
#include "tools/artgen/Fruits.h"
#include "tools/artgen/Paint.h"

#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};

// A warm rounded tile with the watermelon on it, a little larger than the tile's inner square so it
// reads at 16 px.
void paintIcon(cairo_t* cr, int side) {
    const double s = side;
    const double r = 0.22 * s, inset = side <= 24 ? 0 : 0.04 * s;
    cairo_new_path(cr);
    const double x0 = inset, y0 = inset, x1 = s - inset, y1 = s - inset;
    cairo_arc(cr, x1 - r, y0 + r, r, -artgen::kPi / 2, 0);
    cairo_arc(cr, x1 - r, y1 - r, r, 0, artgen::kPi / 2);
    cairo_arc(cr, x0 + r, y1 - r, r, artgen::kPi / 2, artgen::kPi);
    cairo_arc(cr, x0 + r, y0 + r, r, artgen::kPi, 3 * artgen::kPi / 2);
    cairo_close_path(cr);
    cairo_pattern_t* bg = cairo_pattern_create_linear(0, 0, 0, s);
    artgen::addStop(bg, 0, artgen::hex(0xFFF4D6));
    artgen::addStop(bg, 1, artgen::hex(0xFFC98A));
    cairo_set_source(cr, bg);
    cairo_fill(cr);
    cairo_pattern_destroy(bg);

    const double fruit = side <= 24 ? 0.5 * s : 0.4 * s;  // half side of the fruit's square
    cairo_save(cr);
    cairo_translate(cr, s / 2, s / 2 + 0.02 * s);
    cairo_scale(cr, fruit, fruit);
    artgen::paintFruit(cr, 11, artgen::Look::Calm, 1.0 / fruit);
    cairo_restore(cr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <out-dir>\n", argv[0]);
        return 2;
    }
    for (const int side : kSizes) {
        const std::filesystem::path dir = std::filesystem::path(argv[1]) / (std::to_string(side) + "x" + std::to_string(side));
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
        cairo_t* cr = cairo_create(image);
        paintIcon(cr, side);
        cairo_destroy(cr);
        const std::string file = (dir / "pomelade.png").string();
        const cairo_status_t status = cairo_surface_write_to_png(image, file.c_str());
        cairo_surface_destroy(image);
        if (status != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "pomelade_icongen: cannot write %s: %s\n", file.c_str(), cairo_status_to_string(status));
            return 1;
        }
    }
    cairo_debug_reset_static_data();
    return 0;
}
