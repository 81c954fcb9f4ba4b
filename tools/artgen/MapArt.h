// The check points' art: the container shapes (one small atlas each, "Shape1".."Shape8", so a level
// loads only its own) and the level map's pieces (the atlas "Map").
#pragma once

#include "tools/artgen/Atlas.h"

#include <filesystem>
#include <vector>

namespace artgen {

// Canvas units per pixel of a shape picture: the pictures are large and plain, so they are drawn
// at half the interface's resolution to keep their textures small.
constexpr double kShapePixelsPerUnit = 0.5;

// The picture of the container shape in `templateFile` (a layout template with the outlines
// "coll_left", "coll_buttom", "coll_right" and the picture's box "img_shape"), named "shape".
// Throws std::runtime_error for a template that lacks any of them.
Sprite paintShape(const std::filesystem::path& templateFile);

// Slot, marks, hand, path stones and scenery of the level map, at `pixelsPerUnit`.
std::vector<Sprite> paintMap(int pixelsPerUnit);

}  // namespace artgen
