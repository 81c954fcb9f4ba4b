#include "tools/artgen/Atlas.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <stdexcept>

namespace artgen {
namespace {

// Places the sprites in rows of at most width pixels; returns the height used, or -1 if one is too wide.
int shelfPack(std::vector<Sprite>& sprites, const std::vector<std::size_t>& order, int width) {
    int x = kPadding, y = kPadding, rowHeight = 0;
    for (std::size_t i : order) {
        Sprite& s = sprites[i];
        if (s.w() + 2 * kPadding > width) {
            return -1;
        }
        if (x + s.w() + kPadding > width) {
            y += rowHeight + kPadding;
            x = kPadding;
            rowHeight = 0;
        }
        s.x = x;
        s.y = y;
        x += s.w() + kPadding;
        rowHeight = std::max(rowHeight, s.h());
    }
    return y + rowHeight + kPadding;
}

}  // namespace

Packing pack(std::vector<Sprite>& sprites) {
    std::vector<std::size_t> order(sprites.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return sprites[a].h() > sprites[b].h(); });
    Packing best;
    long bestArea = -1;
    for (int width = 256; width <= kMaxWidth; width += 128) {
        const int height = shelfPack(sprites, order, width);
        if (height < 0) {
            continue;
        }
        // Prefer the smaller texture; among near ties, the squarer one.
        const long area = long(width) * height + long(std::abs(width - height)) * 64;
        if (bestArea < 0 || area < bestArea) {
            bestArea = area;
            best = {width, height};
        }
    }
    if (bestArea < 0) {
        throw std::runtime_error("a sprite is wider than the widest atlas");
    }
    shelfPack(sprites, order, best.width);
    return best;
}

void writeAtlas(const std::filesystem::path& dir, const std::string& name, const std::vector<Sprite>& sprites,
                const Packing& packing, double pixelsPerUnit) {
    std::filesystem::create_directories(dir);
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, packing.width, packing.height);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    nlohmann::ordered_json table;
    table["texture"] = name + ".png";
    table["pixelsPerUnit"] = pixelsPerUnit;
    table["sprites"] = nlohmann::ordered_json::array();
    for (const Sprite& s : sprites) {
        if (s.extrude) {
            // Stretch the sprite over its rect plus one pixel all round; the inside is drawn again below.
            cairo_save(cr);
            cairo_rectangle(cr, s.x - 1, s.y - 1, s.w() + 2, s.h() + 2);
            cairo_clip(cr);
            cairo_translate(cr, s.x - 1, s.y - 1);
            cairo_scale(cr, (s.w() + 2.0) / s.w(), (s.h() + 2.0) / s.h());
            cairo_set_source_surface(cr, s.image, 0, 0);
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
            cairo_paint(cr);
            cairo_restore(cr);
        }
        cairo_set_source_surface(cr, s.image, s.x, s.y);
        cairo_rectangle(cr, s.x, s.y, s.w(), s.h());
        cairo_fill(cr);
        nlohmann::ordered_json entry = {{"name", s.name}, {"x", s.x}, {"y", s.y}, {"w", s.w()}, {"h", s.h()}, {"pivot", {0.5, 0.5}}};
        if (s.border[0] || s.border[1] || s.border[2] || s.border[3]) {
            entry["border"] = {s.border[0], s.border[1], s.border[2], s.border[3]};
        }
        table["sprites"].push_back(entry);
    }
    cairo_destroy(cr);
    // Cairo keeps premultiplied pixels; its PNG writer stores them straight, as the engine expects.
    const std::filesystem::path png = dir / (name + ".png");
    const cairo_status_t status = cairo_surface_write_to_png(sheet, png.c_str());
    cairo_surface_destroy(sheet);
    if (status != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error("cannot write " + png.string() + ": " + cairo_status_to_string(status));
    }
    // One sprite a line: short enough to read, easy to diff.
    std::ofstream out(dir / (name + ".json"));
    out << "{\n \"texture\": " << table["texture"].dump() << ",\n \"pixelsPerUnit\": " << pixelsPerUnit
        << ",\n \"sprites\": [\n";
    const auto& list = table["sprites"];
    for (std::size_t i = 0; i < list.size(); ++i) {
        out << "  " << list[i].dump() << (i + 1 < list.size() ? ",\n" : "\n");
    }
    out << " ]\n}\n";
    if (!out) {
        throw std::runtime_error("cannot write " + (dir / (name + ".json")).string());
    }
}

}  // namespace artgen
