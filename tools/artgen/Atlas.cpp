#include "tools/artgen/Atlas.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>
#include <stdexcept>

namespace artgen {
namespace {

int aligned(int v) { return (v + kAlign - 1) / kAlign * kAlign; }

// Halves a premultiplied ARGB32 sheet of even size: each pixel the mean of a 2 x 2 block.
cairo_surface_t* halve(cairo_surface_t* sheet) {
    const int w = cairo_image_surface_get_width(sheet) / 2, h = cairo_image_surface_get_height(sheet) / 2;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(sheet);
    const unsigned char* src = cairo_image_surface_get_data(sheet);
    unsigned char* dst = cairo_image_surface_get_data(out);
    const int srcStride = cairo_image_surface_get_stride(sheet), dstStride = cairo_image_surface_get_stride(out);
    for (int y = 0; y < h; ++y) {
        const unsigned char* r0 = src + (2 * y) * srcStride;
        const unsigned char* r1 = r0 + srcStride;
        unsigned char* d = dst + y * dstStride;
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 4; ++c) {
                const int sum = r0[8 * x + c] + r0[8 * x + 4 + c] + r1[8 * x + c] + r1[8 * x + 4 + c];
                d[4 * x + c] = static_cast<unsigned char>((sum + 2) / 4);
            }
        }
    }
    cairo_surface_mark_dirty(out);
    return out;
}

// Writes a premultiplied ARGB32 surface as a straight RGBA PNG. Every row is filtered with "up",
// the cheapest filter to undo: the game decodes these at start-up, and the adaptive choice
// (mostly Paeth) took half again as long to decode for files only a little smaller.
void writePng(cairo_surface_t* sheet, const std::filesystem::path& file) {
    cairo_surface_flush(sheet);
    const int w = cairo_image_surface_get_width(sheet), h = cairo_image_surface_get_height(sheet);
    const int stride = cairo_image_surface_get_stride(sheet);
    const unsigned char* data = cairo_image_surface_get_data(sheet);
    std::vector<unsigned char> rgba(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint32_t argb;
            std::memcpy(&argb, data + y * stride + x * 4, 4);
            const unsigned a = argb >> 24;
            unsigned char* out = &rgba[(std::size_t(y) * w + x) * 4];
            auto straight = [a](unsigned c) { return a == 0 ? 0u : (c * 255 + a / 2) / a; };
            out[0] = static_cast<unsigned char>(straight((argb >> 16) & 0xff));
            out[1] = static_cast<unsigned char>(straight((argb >> 8) & 0xff));
            out[2] = static_cast<unsigned char>(straight(argb & 0xff));
            out[3] = static_cast<unsigned char>(a);
        }
    }
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) {
        throw std::runtime_error("cannot write " + file.string());
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows(static_cast<std::size_t>(h));
    volatile bool ok = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_compression_level(png, 9);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
        png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        png_write_info(png, info);
        for (int y = 0; y < h; ++y) {
            rows[std::size_t(y)] = &rgba[std::size_t(y) * w * 4];
        }
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

// Places the sprites in rows of at most width pixels; returns the height used, or -1 if one is too wide.
// Sprites are drawn at up to kAlign times the stored scale: the gaps are that much wider as drawn.
constexpr int kDrawnPadding = kPadding * kAlign;

int shelfPack(std::vector<Sprite>& sprites, const std::vector<std::size_t>& order, int width) {
    int x = kDrawnPadding, y = kDrawnPadding, rowHeight = 0;
    for (std::size_t i : order) {
        Sprite& s = sprites[i];
        if (s.w() + 2 * kDrawnPadding > width) {
            return -1;
        }
        if (x + s.w() + kDrawnPadding > width) {
            y += rowHeight + kDrawnPadding;
            x = kDrawnPadding;
            rowHeight = 0;
        }
        s.x = x;
        s.y = y;
        x += aligned(s.w()) + kDrawnPadding;
        rowHeight = std::max(rowHeight, aligned(s.h()));
    }
    return y + rowHeight + kDrawnPadding;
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
    // Drawn finer than stored: halve the sheet. Drawn at or below the stored density (the level
    // map, the container shapes): keep it as drawn.
    const bool halveSheet = pixelsPerUnit == kStoredPixelsPerUnit * kAlign;
    if (!(pixelsPerUnit > 0) || (!halveSheet && pixelsPerUnit > kStoredPixelsPerUnit)) {
        throw std::runtime_error("atlas " + name + ": sprites drawn at " + std::to_string(pixelsPerUnit) +
                                 " pixels a unit cannot be stored at " + std::to_string(kStoredPixelsPerUnit));
    }
    const int shrink = halveSheet ? kAlign : 1;
    const double storedPixelsPerUnit = halveSheet ? double(kStoredPixelsPerUnit) : pixelsPerUnit;
    const nlohmann::ordered_json storedDensity = storedPixelsPerUnit == std::floor(storedPixelsPerUnit)
                                                     ? nlohmann::ordered_json(int(storedPixelsPerUnit))
                                                     : nlohmann::ordered_json(storedPixelsPerUnit);
    auto stored = [shrink](int v) { return (v + shrink - 1) / shrink; };
    std::filesystem::create_directories(dir);
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, packing.width, packing.height);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    nlohmann::ordered_json table;
    table["texture"] = name + ".png";
    table["pixelsPerUnit"] = storedDensity;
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
        // Packed on even pixels, so a shrunk rect starts on a whole pixel; an odd size takes in
        // half a pixel of the clear gutter.
        nlohmann::ordered_json entry = {{"name", s.name}, {"x", s.x / shrink}, {"y", s.y / shrink},
                                        {"w", stored(s.w())}, {"h", stored(s.h())}, {"pivot", {0.5, 0.5}}};
        if (s.border[0] || s.border[1] || s.border[2] || s.border[3]) {
            nlohmann::ordered_json border = nlohmann::ordered_json::array();
            for (int b : s.border) {
                if (b % shrink == 0) border.push_back(b / shrink);
                else border.push_back(double(b) / shrink);
            }
            entry["border"] = border;
        }
        table["sprites"].push_back(entry);
    }
    cairo_destroy(cr);
    if (shrink == kAlign) {
        cairo_surface_t* small = halve(sheet);
        cairo_surface_destroy(sheet);
        sheet = small;
    }
    writePng(sheet, dir / (name + ".png"));
    cairo_surface_destroy(sheet);
    // One sprite a line: short enough to read, easy to diff.
    std::ofstream out(dir / (name + ".json"));
    out << "{\n \"texture\": " << table["texture"].dump() << ",\n \"pixelsPerUnit\": " << storedDensity.dump()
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
