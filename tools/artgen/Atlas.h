// Packs rendered sprites into one texture and writes it as <Name>.png plus <Name>.json.
#pragma once

#include <cairo.h>

#include <filesystem>
#include <string>
#include <vector>

namespace artgen {

struct Sprite {
    std::string name;
    cairo_surface_t* image = nullptr;  // owned; ARGB32
    int x = 0, y = 0;                  // set by pack()
    int border[4] = {0, 0, 0, 0};      // nine-slice left, bottom, right, top in pixels; all 0 for none
    bool extrude = false;              // edge pixels repeated into the gutter: for sprites that fill
                                       // their rect and are stretched, so filtering keeps the edge solid
    int w() const { return cairo_image_surface_get_width(image); }
    int h() const { return cairo_image_surface_get_height(image); }
};

struct Packing {
    int width = 0, height = 0;
};

constexpr int kPadding = 2;     // transparent pixels between sprites and round the edge, as stored

// Atlases are stored at this many pixels per canvas unit: the reference canvas (750 x 1334 units)
// comes out 1:1 and smaller windows scale down. Painters draw at the finer scale they are written
// for; writeAtlas shrinks the packed sheet to this, so every atlas, whoever adds it, costs a quarter
// of the pixels to decode and keep. Sprites are packed on even pixels so the rects stay whole.
constexpr int kStoredPixelsPerUnit = 1;
constexpr int kAlign = 2;
constexpr int kMaxWidth = 4096;

// Shelf packing, tallest first; tries a few widths and keeps the smallest texture.
// Throws std::runtime_error when a sprite cannot fit in kMaxWidth.
Packing pack(std::vector<Sprite>& sprites);

// Writes the texture and its sprite table. Sprites keep their order in the table. Sprites drawn at
// `pixelsPerUnit` (kAlign times kStoredPixelsPerUnit) are stored at kStoredPixelsPerUnit (the sheet
// shrunk by a box filter); sprites drawn at kStoredPixelsPerUnit or coarser are stored as drawn. Any
// other scale throws std::runtime_error.
void writeAtlas(const std::filesystem::path& dir, const std::string& name, const std::vector<Sprite>& sprites,
                const Packing& packing, double pixelsPerUnit);

}  // namespace artgen
