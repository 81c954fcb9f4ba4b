// The generated atlases, as the engine will load them: sprite tables, rects, sizes and pixels.
#include <cairo.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Checks the fruit and goal atlases in the asset folder, then the program that draws them.
// Atlas::load reads a sprite table and the size of the PNG it names, and the layout tests work on
// those rects alone. Tests that need colour or alpha also decode the image through Pixels and
// index it with the same rects. The last fixture runs the generator on size tables written to a
// temporary folder and reads a successful result back through Atlas::load. Loading problems are
// thrown as exceptions, which GoogleTest reports as a failure of the running test.
const fs::path kAssets = POMELADE_ASSETS_DIR;
constexpr int kLevels = 11;
// Smallest gap in pixels between two sprite rects. It has to hold along one axis only, since
// sprites side by side may share rows.
constexpr int kPadding = 2;

// A missing file gets its own message with the path, because parsing an unopened stream would only
// report a syntax error. Malformed JSON throws from parse itself.
json readJson(const fs::path& path) {
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("cannot open " + path.string());
    }
    return json::parse(in);
}

struct PngSize {
    int w = 0, h = 0;
};

// Width and height from the IHDR chunk, which must follow the signature.
PngSize readPngSize(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // 24 bytes reach exactly to the end of the height: 8 of signature, 4 of chunk length, 4 of
    // chunk type, then 4 each for width and height.
    std::array<unsigned char, 24> b{};
    in.read(reinterpret_cast<char*>(b.data()), b.size());
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // A file shorter than 24 bytes leaves the stream in a failed state, so the first test covers
    // truncated files before the zero-filled rest of the buffer is looked at.
    if (!in || !std::equal(signature, signature + 8, b.begin()) || std::string(b.begin() + 12, b.begin() + 16) != "IHDR") {
        throw std::runtime_error(path.string() + " is not a PNG");
    }
    // PNG stores its integers with the high byte first, whatever the machine: the bytes 0, 0, 8, 0
    // give 8 << 8 = 2048.
    auto be32 = [&](int at) { return int(b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]); };
    return {be32(16), be32(20)};
}

// A sprite's place in the texture, in pixels from the top left corner. The right and bottom edges
// are exclusive: x = 10 with w = 5 covers columns 10 to 14.
struct Rect {
    std::string name;
    int x, y, w, h;
};

struct Atlas {
    fs::path dir;
    json doc;
    PngSize png;
    std::vector<Rect> rects;

    // The texture name in the JSON is taken relative to dir. A missing key throws through at(),
    // but rects are not compared with the PNG's size here; the layout test does that.
    static Atlas load(const fs::path& dir, const std::string& name) {
        Atlas a{dir, readJson(dir / (name + ".json")), {}, {}};
        a.png = readPngSize(dir / a.doc.at("texture").get<std::string>());
        for (const auto& s : a.doc.at("sprites")) {
            a.rects.push_back({s.at("name"), s.at("x"), s.at("y"), s.at("w"), s.at("h")});
        }
        return a;
    }
    int ppu() const { return doc.at("pixelsPerUnit").get<int>(); }
    // Returns the first sprite of that name, as a reference into rects, so it is valid only while
    // this Atlas lives and rects is unchanged. An unknown name throws instead of giving an empty
    // rect.
    const Rect& rect(const std::string& name) const {
        for (const Rect& r : rects) {
            if (r.name == name) return r;
        }
        throw std::runtime_error("no sprite " + name);
    }
};

// The texture's pixels through Cairo; cairo keeps them premultiplied, the alpha is as stored.
class Pixels {
public:
    explicit Pixels(const fs::path& png) : surface_(cairo_image_surface_create_from_png(png.c_str())) {
        // Cairo reports a failed load through the status of the surface it returns, not through a
        // null pointer, so the status has to be checked before the data is used.
        if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
            throw std::runtime_error("cannot decode " + png.string());
        }
        data_ = cairo_image_surface_get_data(surface_);
        stride_ = cairo_image_surface_get_stride(surface_);
        w_ = cairo_image_surface_get_width(surface_);
        h_ = cairo_image_surface_get_height(surface_);
    }
    ~Pixels() { cairo_surface_destroy(surface_); }
    // The destructor releases the surface, so a copy would release the same one twice.
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;

    // Rows are stride_ bytes apart, which may be more than 4 * width. Each pixel is one
    // native-endian word with alpha in the top byte, then red, green and blue. Coordinates are not
    // checked: callers stay within a rect or ask inside() first.
    std::uint32_t argb(int x, int y) const { return *reinterpret_cast<const std::uint32_t*>(data_ + y * stride_ + x * 4); }
    int alpha(int x, int y) const { return int(argb(x, y) >> 24); }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }

    // Alpha-weighted mean straight colour of a sprite, each channel in 0..1: the premultiplied sums over
    // the alpha sum.
    std::array<double, 3> meanColour(const Rect& r) const {
        // The 0..255 scale cancels in the division: a lone half-clear red pixel stored as red 128,
        // alpha 128 gives 128 / 128 = 1.0, full red. The sprite needs at least one pixel that is
        // not fully clear, or the weight is zero.
        double sum[3] = {0, 0, 0}, weight = 0;
        for (int y = r.y; y < r.y + r.h; ++y) {
            for (int x = r.x; x < r.x + r.w; ++x) {
                const std::uint32_t p = argb(x, y);
                sum[0] += (p >> 16) & 0xFF;
                sum[1] += (p >> 8) & 0xFF;
                sum[2] += p & 0xFF;
                weight += p >> 24;
            }
        }
        return {sum[0] / weight, sum[1] / weight, sum[2] / weight};
    }

    // Share of pixels that differ noticeably between two sprites of the same size.
    double differingShare(const Rect& a, const Rect& b) const {
        int differing = 0;
        for (int y = 0; y < a.h; ++y) {
            for (int x = 0; x < a.w; ++x) {
                const std::uint32_t p = argb(a.x + x, a.y + y), q = argb(b.x + x, b.y + y);
                for (int shift = 0; shift < 32; shift += 8) {
                    // One channel more than 24 steps apart is enough, alpha included, and the
                    // break keeps a pixel from being counted again for its other channels. A
                    // difference of exactly 24 does not count.
                    if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > 24) {
                        ++differing;
                        break;
                    }
                }
            }
        }
        return double(differing) / (a.w * a.h);
    }

private:
    cairo_surface_t* surface_;
    unsigned char* data_ = nullptr;
    int stride_ = 0, w_ = 0, h_ = 0;
};

std::vector<std::string> fruitNames() {
    std::vector<std::string> out;
    for (int l = 1; l <= kLevels; ++l) {
        for (const char* suffix : {"_1", "_2", "_h"}) {
            out.push_back(std::to_string(l) + suffix);
        }
    }
    return out;
}

std::vector<std::string> goalNames() {
    std::vector<std::string> out;
    for (int l = 1; l <= kLevels; ++l) {
        out.push_back("c-" + std::to_string(l));
        out.push_back(std::to_string(l));
    }
    return out;
}

// Maps level to size. A repeated level overwrites the earlier row, so eleven rows with one repeat
// give ten entries, which the entry count in the size test catches.
std::map<int, double> sizeTable() {
    std::map<int, double> out;
    const json doc = readJson(kAssets / "Config" / "WatermelonSizeConfig.json");
    for (const auto& row : doc.at("watermelonSizeDatas")) {
        out[row.at("level").get<int>()] = row.at("size").get<double>();
    }
    return out;
}

// ---- both atlases ----

struct AtlasCase {
    // Stem of both the JSON and the PNG file. It also ends the test's name, so it may hold only
    // characters GoogleTest accepts there.
    std::string name;
    std::vector<std::string> sprites;
};

class AtlasLayout : public ::testing::TestWithParam<AtlasCase> {
protected:
    Atlas atlas = Atlas::load(kAssets / "Atlas", GetParam().name);
};

TEST_P(AtlasLayout, HoldsExactlyTheSpritesTheGameLooksUp) {
    EXPECT_EQ(atlas.doc.at("texture"), GetParam().name + ".png");
    EXPECT_GT(atlas.ppu(), 0);
    // A multiset ignores the order of the table but still shows a sprite listed twice, which a
    // plain set would hide.
    std::multiset<std::string> names;
    for (const Rect& r : atlas.rects) {
        names.insert(r.name);
    }
    const std::multiset<std::string> expected(GetParam().sprites.begin(), GetParam().sprites.end());
    EXPECT_EQ(names, expected);
    for (const auto& s : atlas.doc.at("sprites")) {
        EXPECT_EQ(s.at("pivot"), json::array({0.5, 0.5})) << s.at("name");
    }
}

TEST_P(AtlasLayout, RectsLieInsideThePngAndKeepTheirPadding) {
    EXPECT_LE(atlas.png.w, 4096);
    for (const Rect& r : atlas.rects) {
        SCOPED_TRACE(r.name);
        EXPECT_GT(r.w, 0);
        EXPECT_GT(r.h, 0);
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.w, atlas.png.w);
        EXPECT_LE(r.y + r.h, atlas.png.h);
    }
    for (std::size_t i = 0; i < atlas.rects.size(); ++i) {
        for (std::size_t j = i + 1; j < atlas.rects.size(); ++j) {
            const Rect& a = atlas.rects[i];
            const Rect& b = atlas.rects[j];
            // Two rects are apart when either axis alone separates them by the padding. With a at
            // x = 0 and w = 100, b may start at x = 102; at 101 it passes only if the rows are far
            // enough apart.
            const bool apart = a.x + a.w + kPadding <= b.x || b.x + b.w + kPadding <= a.x ||
                               a.y + a.h + kPadding <= b.y || b.y + b.h + kPadding <= a.y;
            EXPECT_TRUE(apart) << a.name << " and " << b.name << " overlap or touch";
        }
    }
}

TEST_P(AtlasLayout, SpritesAreRoundSolidShapesOnClearGround) {
    const Pixels px(atlas.dir / atlas.doc.at("texture").get<std::string>());
    for (const Rect& r : atlas.rects) {
        SCOPED_TRACE(r.name);
        // A round fruit leaves its corners empty; check a 3x3 block in each.
        int cornerAlpha = 0;
        for (int dy = 0; dy < 3; ++dy) {
            for (int dx = 0; dx < 3; ++dx) {
                cornerAlpha = std::max({cornerAlpha, px.alpha(r.x + dx, r.y + dy), px.alpha(r.x + r.w - 1 - dx, r.y + dy),
                                        px.alpha(r.x + dx, r.y + r.h - 1 - dy),
                                        px.alpha(r.x + r.w - 1 - dx, r.y + r.h - 1 - dy)});
            }
        }
        EXPECT_EQ(cornerAlpha, 0);
        EXPECT_EQ(px.alpha(r.x + r.w / 2, r.y + r.h / 2), 255);
        // Nothing spills into the gutter round the rect, where filtering would pick it up.
        int gutterAlpha = 0;
        // This range runs one pixel past both sides, so the rows above and below include the
        // gutter's corners; the next loop then needs only the two side columns. inside() skips
        // gutter pixels that fall off the texture when a sprite lies at its edge.
        for (int x = r.x - 1; x <= r.x + r.w; ++x) {
            for (int y : {r.y - 1, r.y + r.h}) {
                if (px.inside(x, y)) gutterAlpha = std::max(gutterAlpha, px.alpha(x, y));
            }
        }
        for (int y = r.y; y < r.y + r.h; ++y) {
            for (int x : {r.x - 1, r.x + r.w}) {
                if (px.inside(x, y)) gutterAlpha = std::max(gutterAlpha, px.alpha(x, y));
            }
        }
        EXPECT_EQ(gutterAlpha, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Generated, AtlasLayout,
                         ::testing::Values(AtlasCase{"Watermelon", fruitNames()}, AtlasCase{"Target", goalNames()}),
                         [](const auto& param) { return param.param.name; });

// ---- the fruit atlas ----

class WatermelonAtlas : public ::testing::Test {
protected:
    Atlas atlas = Atlas::load(kAssets / "Atlas", "Watermelon");
};

TEST_F(WatermelonAtlas, FruitSpritesAreAsLargeAsTheSizeTableSays) {
    const auto sizes = sizeTable();
    ASSERT_EQ(sizes.size(), std::size_t(kLevels));
    for (const auto& [level, size] : sizes) {
        for (const char* suffix : {"_1", "_2", "_h"}) {
            const Rect& r = atlas.rect(std::to_string(level) + suffix);
            SCOPED_TRACE(r.name);
            EXPECT_EQ(r.w, r.h);
            // Rects are in pixels and the table in units, so the width is divided by the pixels
            // per unit. At 2 pixels per unit, a 512 pixel sprite is 256 units and suits sizes from
            // 255 to 257.
            EXPECT_NEAR(double(r.w) / atlas.ppu(), size, 1.0);
        }
    }
}

// CIE L* of a straight sRGB colour.
double lightness(const std::array<double, 3>& c) {
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    // The weights add up to 1, so white has y = 1 and L* = 116 - 16 = 100. Channels must be made
    // linear before weighting, as sRGB values are not proportional to light.
    const double y = 0.2126 * linear(c[0]) + 0.7152 * linear(c[1]) + 0.0722 * linear(c[2]);
    return y > 0.008856 ? 116 * std::cbrt(y) - 16 : 903.3 * y;
}

TEST_F(WatermelonAtlas, NeighbouringFruitsAndEachFruitsLooksDiffer) {
    const Pixels px(atlas.dir / "Watermelon.png");
    // Neighbours must part by lightness, not hue alone, so red-green colour blind players tell them apart too.
    for (int level = 1; level < kLevels; ++level) {
        const double a = lightness(px.meanColour(atlas.rect(std::to_string(level) + "_1")));
        const double b = lightness(px.meanColour(atlas.rect(std::to_string(level + 1) + "_1")));
        EXPECT_GT(std::abs(a - b), 8.0) << "fruits " << level << " and " << level + 1 << ": L* " << a << " vs " << b;
    }
    for (int level = 1; level <= kLevels; ++level) {
        const std::string l = std::to_string(level);
        const Rect& calm = atlas.rect(l + "_1");
        // The bumped face changes only the face; the cut changes most of the fruit.
        EXPECT_GT(px.differingShare(calm, atlas.rect(l + "_2")), 0.01) << l;
        EXPECT_GT(px.differingShare(calm, atlas.rect(l + "_h")), 0.3) << l;
    }
}

// ---- the generator itself ----

class ArtGenerator : public ::testing::Test {
protected:
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folders.
    fs::path dir = fs::temp_directory_path() /
                   ("pomelade-artgen-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());

    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    int run(const std::string& table) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the generator opens it.
        std::ofstream(dir / "sizes.json") << table;
        const std::string cmd = std::string("'") + POMELADE_ARTGEN + "' '" + (dir / "sizes.json").string() + "' '" +
                                (dir / "out").string() + "' 2>/dev/null";
        const int status = std::system(cmd.c_str());
        // std::system returns a wait status, not the exit code. A generator ended by a signal has
        // no exit code and yields -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Writes the rows just as given, without checking levels or sizes, so that the refusal test
    // can build broken tables with it.
    static std::string table(const std::vector<std::pair<int, double>>& rows) {
        json doc;
        doc["watermelonSizeDatas"] = json::array();
        for (const auto& [level, size] : rows) {
            doc["watermelonSizeDatas"].push_back({{"level", level}, {"size", size}});
        }
        return doc.dump();
    }
};

TEST_F(ArtGenerator, DrawsEachFruitAtTheSizeItIsGiven) {
    std::vector<std::pair<int, double>> rows;
    for (int level = kLevels; level >= 1; --level) {  // row order must not matter
        rows.push_back({level, 20.0 + 7 * level});
    }
    ASSERT_EQ(run(table(rows)), 0);
    const Atlas atlas = Atlas::load(dir / "out", "Watermelon");
    for (const auto& [level, size] : rows) {
        const Rect& r = atlas.rect(std::to_string(level) + "_h");
        // Sizes run from 27 for level 1 to 97 for level 11 and are whole numbers, so the width can
        // be compared exactly, without the tolerance used for the shipped atlas.
        EXPECT_EQ(r.w, int(size * atlas.ppu())) << level;
    }
}

TEST_F(ArtGenerator, RefusesBrokenSizeTables) {
    // A valid table to start from. Each case built from it changes a single row, which ties the
    // refusal to that change.
    std::vector<std::pair<int, double>> full;
    for (int level = 1; level <= kLevels; ++level) {
        full.push_back({level, 30});
    }
    // index counts from 0, so index 10 is the row of level 11. Putting {3, 30} there keeps eleven
    // rows but repeats level 3 and loses level 11, which a check of the row count alone would not
    // notice.
    auto with = [&](int index, std::pair<int, double> row) {
        auto rows = full;
        rows[index] = row;
        return table(rows);
    };
    auto without = [&](int index) {
        auto rows = full;
        rows.erase(rows.begin() + index);
        return table(rows);
    };
    const std::pair<const char*, std::string> cases[] = {
        {"a level missing", without(10)},
        {"a level twice", with(10, {3, 30})},
        {"level 0", with(0, {0, 30})},
        {"level 12", with(10, {12, 30})},
        {"size 0", with(4, {5, 0})},
        {"not JSON", "{\"watermelonSizeDatas\": ["},
        {"no table member", "{\"sizes\": []}"},
    };
    for (const auto& [label, text] : cases) {
        EXPECT_NE(run(text), 0) << label;
        // A refusal must also leave no sprite table behind. The output folder is not emptied
        // between cases, so a table written by one case would fail this check in the later ones
        // too.
        EXPECT_FALSE(fs::exists(dir / "out" / "Watermelon.json")) << label;
    }
}

}  // namespace
