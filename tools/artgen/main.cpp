// pomelade_artgen: draws the fruit, goal and interface atlases at build time.
//   pomelade_artgen <WatermelonSizeConfig.json> <out-dir>
// Writes <out-dir>/Watermelon.{png,json}, <out-dir>/Target.{png,json}, <out-dir>/UI.{png,json}, <out-dir>/Guide.{png,json} and <out-dir>/Effects.{png,json}.
//   pomelade_artgen --checkpoints <shape-template-dir> <out-dir>
// Writes the container shape pictures <out-dir>/Shape1..8.{png,json} and the level map <out-dir>/Map.{png,json}.
#include "tools/artgen/Atlas.h"
#include "tools/artgen/Effects.h"
#include "tools/artgen/Fruits.h"
#include "tools/artgen/GuideArt.h"
#include "tools/artgen/Knife.h"
#include "tools/artgen/MapArt.h"
#include "tools/artgen/UiArt.h"

#include <fontconfig/fontconfig.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

namespace {

// Used both to size the pictures in render() and as the scale handed to writeAtlas(), so the two
// stay in step. Changing it alters pixel sizes, not canvas sizes.
constexpr int kPixelsPerUnit = 2;
constexpr double kBadgeUnits = 120;
constexpr double kIconUnits = 90;

// level -> size in canvas units, checked: every level 1..11 exactly once.
std::map<int, double> readSizes(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("cannot open " + path);
    }
    const nlohmann::json doc = nlohmann::json::parse(in);
    std::map<int, double> sizes;
    for (const auto& row : doc.at("watermelonSizeDatas")) {
        const int level = row.at("level").get<int>();
        const double size = row.at("size").get<double>();
        // emplace() reports false for a level already in the map, which catches repeats. Distinct
        // levels within range and the count check below together prove that none is missing.
        if (level < 1 || level > artgen::kFruitLevels || size <= 0 || !sizes.emplace(level, size).second) {
            throw std::runtime_error(path + ": bad or repeated row for level " + std::to_string(level));
        }
    }
    if (sizes.size() != artgen::kFruitLevels) {
        throw std::runtime_error(path + ": expected " + std::to_string(artgen::kFruitLevels) + " levels");
    }
    return sizes;
}

// Gives paint a square with the origin at its centre and edges at -1 and 1, so drawings need not
// know their size. The second argument is one pixel in those units: 90 units make 180 pixels, the
// scale is 90 and a pixel is 2/180, about 0.011. The caller owns the returned image.
template <typename Paint>
artgen::Sprite render(const std::string& name, double units, Paint paint) {
    const int side = int(std::lround(units * kPixelsPerUnit));
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(image);
    cairo_translate(cr, side / 2.0, side / 2.0);
    cairo_scale(cr, side / 2.0, side / 2.0);
    paint(cr, 2.0 / side);
    cairo_destroy(cr);
    // Cairo may hold drawing back, so the flush has to come before the pixels are read directly.
    cairo_surface_flush(image);
    // Every drawing must stay inside its square: a lit border pixel means a part was cut off.
    const unsigned char* px = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    // Walks the four borders at once, meeting each corner twice. ARGB32 pixels are native-endian
    // 32-bit words, so the shift finds alpha whatever the byte order; the stride, not side * 4,
    // gives the row step.
    for (int i = 0; i < side; ++i) {
        for (const auto& [x, y] : {std::pair{i, 0}, std::pair{i, side - 1}, std::pair{0, i}, std::pair{side - 1, i}}) {
            std::uint32_t argb;
            std::memcpy(&argb, px + y * stride + x * 4, 4);
            if ((argb >> 24) != 0) {
                // The image is not yet in a Sprite that release() could reach, so it is freed here
                // before throwing.
                cairo_surface_destroy(image);
                throw std::runtime_error("sprite " + name + " touches its edge at " + std::to_string(x) + "," +
                                         std::to_string(y));
            }
        }
    }
    return {name, image};
}

// Leaves the sprites holding dead pointers, so call it once per list, after writeAtlas() has used
// the images.
void release(std::vector<artgen::Sprite>& sprites) {
    for (auto& s : sprites) {
        cairo_surface_destroy(s.image);
    }
}

}  // namespace

int checkPointArt(const std::filesystem::path& shapes, const std::filesystem::path& out) {
    try {
        for (int k = 1; k <= 8; ++k) {
            std::vector<artgen::Sprite> one{artgen::paintShape(shapes / ("tra_cpShape" + std::to_string(k) + ".json"))};
            artgen::writeAtlas(out, "Shape" + std::to_string(k), one, artgen::pack(one), artgen::kShapePixelsPerUnit);
            release(one);
        }
        std::vector<artgen::Sprite> map = artgen::paintMap(1);
        artgen::writeAtlas(out, "Map", map, artgen::pack(map), 1);
        release(map);
        // Cairo allows this only once none of its objects are alive, so it follows the last
        // release().
        cairo_debug_reset_static_data();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pomelade_artgen: %s\n", e.what());
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    // Tested before the count check, since argc is 4 in this form and would otherwise end in the
    // usage message.
    if (argc == 4 && std::strcmp(argv[1], "--checkpoints") == 0) return checkPointArt(argv[2], argv[3]);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <WatermelonSizeConfig.json> <out-dir>\n", argv[0]);
        return 2;
    }
    try {
        const auto sizes = readSizes(argv[1]);
        const std::filesystem::path out = argv[2];
        using artgen::Look;

        std::vector<artgen::Sprite> fruits;
        // The map iterates in ascending level, so the sprite order does not depend on the order of
        // rows in the JSON. Level 3 yields 3_1, 3_2 and 3_h, all at the same size.
        for (const auto& [level, size] : sizes) {
            const std::string l = std::to_string(level);
            const std::pair<const char*, Look> looks[] = {{"_1", Look::Calm}, {"_2", Look::Ouch}, {"_h", Look::Cut}};
            for (const auto& [suffix, look] : looks) {
                fruits.push_back(render(l + suffix, size, [level, look](cairo_t* cr, double px) {
                    artgen::paintFruit(cr, level, look, px);
                }));
            }
        }
        artgen::writeAtlas(out, "Watermelon", fruits, artgen::pack(fruits), kPixelsPerUnit);
        release(fruits);

        std::vector<artgen::Sprite> goals;
        // Two sprites per level at fixed sizes, whatever the config says: for level 3, c-3 is 240
        // pixels wide and 3 is 180.
        for (int level = 1; level <= artgen::kFruitLevels; ++level) {
            const std::string l = std::to_string(level);
            goals.push_back(render("c-" + l, kBadgeUnits,
                                   [level](cairo_t* cr, double px) { artgen::paintGoalBadge(cr, level, px); }));
            goals.push_back(render(l, kIconUnits, [level](cairo_t* cr, double px) {
                artgen::paintFruit(cr, level, Look::Calm, px);
            }));
        }
        artgen::writeAtlas(out, "Target", goals, artgen::pack(goals), kPixelsPerUnit);
        release(goals);

        std::vector<artgen::Sprite> ui = artgen::paintInterface(kPixelsPerUnit);
        artgen::writeAtlas(out, "UI", ui, artgen::pack(ui), kPixelsPerUnit);
        release(ui);

        std::vector<artgen::Sprite> guide = artgen::paintGuide(kPixelsPerUnit);
        artgen::writeAtlas(out, "Guide", guide, artgen::pack(guide), kPixelsPerUnit);
        release(guide);

        std::vector<artgen::Sprite> effects = artgen::paintEffects();
        // The knife joins the same list so that one pack() lays it out with the effects and one
        // release() frees it.
        effects.push_back(artgen::paintKnife(kPixelsPerUnit));
        artgen::writeAtlas(out, "Effects", effects, artgen::pack(effects), kPixelsPerUnit);
        release(effects);
        // The logos' lettering leaves font caches behind; free them so leak checks stay quiet.
        cairo_debug_reset_static_data();
        // Cairo's font caches hold fontconfig objects, so fontconfig is shut down after cairo has
        // dropped them.
        FcFini();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pomelade_artgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
