#pragma once
// Sprites and sprite atlases: a PNG with a JSON table of named rectangles.
//
// "Atlas/Name" is the pair Atlas/Name.png and Atlas/Name.json:
//   {"texture": "Name.png", "pixelsPerUnit": 2,
//    "sprites": [{"name": "1_1", "x": 0, "y": 0, "w": 130, "h": 130, "pivot": [0.5, 0.5]}, ...]}
// x, y, w, h are pixels of the PNG with y from the top (ints or floats); a sprite's native size
// in canvas units is its pixel size divided by pixelsPerUnit (optional, default 1). "pivot"
// (default [0.5, 0.5]) and "border": [left, bottom, right, top] in pixels (nine-slice, default
// none) are optional. "texture" is a file beside the table. Every rect must lie inside the
// texture; sprite names are unique.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/io/Resources.h"
#include "engine/render/Texture.h"

namespace eng {

class Sprite {
public:
    std::string name;
    std::shared_ptr<Texture> texture;  ///< shared by every sprite of an atlas
    Rect pixelRect;                    ///< x, y from the top-left of the texture, pixels
    Vec2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 1;
    /// Nine-slice borders in pixels (left, bottom, right, top); all 0 for a plain sprite.
    float border[4] = {0, 0, 0, 0};
    [[nodiscard]] Vec2 NativeSize() const { return {pixelRect.width / pixelsPerUnit, pixelRect.height / pixelsPerUnit}; }
    /// A sprite covering a whole texture.
    static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> texture, float pixelsPerUnit = 1);
};

class SpriteAtlas : public Asset {
public:
    /// Loads "<path>.json" and its texture; nullptr (one log line naming the file) when bad.
    static std::shared_ptr<SpriteAtlas> LoadResource(std::string_view resourcePath);
    /// Parses an atlas table; `textureDir` is where the texture file named in it lives.
    static std::shared_ptr<SpriteAtlas> FromJson(std::string_view jsonText, const std::string& sourceName,
                                                 const std::filesystem::path& textureDir);

    /// The named sprite, or nullptr.
    [[nodiscard]] std::shared_ptr<Sprite> GetSprite(std::string_view name) const;
    [[nodiscard]] size_t SpriteCount() const { return m_Sprites.size(); }
    [[nodiscard]] std::vector<std::string> SpriteNames() const;

private:
    std::map<std::string, std::shared_ptr<Sprite>, std::less<>> m_Sprites;
};

/// A single sprite resource: "<path>.png" as one sprite, or "Atlas/Name:sprite" inside an atlas.
/// Atlases and pictures loaded this way are kept for the run (until the runtime shuts down), so
/// many images of one atlas decode it once. nullptr (one log line) when missing or bad.
std::shared_ptr<Sprite> LoadSpriteResource(std::string_view resourcePath);

}  // namespace eng
