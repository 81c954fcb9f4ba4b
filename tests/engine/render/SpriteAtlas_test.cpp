/*
 * Checks how sprite atlases are loaded, shared and rejected, using a real PNG and JSON table on
 * disk. The fixture writes both into its resource root before each of its tests; the tests then
 * load by extensionless path, either as an atlas or as a single sprite through "atlas:sprite".
 * Pointer comparisons show when two routes yield the same object. The log lines gathered in
 * `lines` show that good loads stay silent and failed ones report once. The last test leaves the
 * fixture aside and reads built assets, so it switches the global resource root itself.
 */
#include "engine/render/SpriteAtlas.h"

#include <gtest/gtest.h>

#include "engine/io/ResourceTestRoot.h"

namespace {
using eng::LoadSpriteResource;
using eng::Resources;
using eng::SpriteAtlas;

// A tiny 8x4 atlas written into the test's resource root: "a" is the left half, "b" the right
// half with a pivot and nine-slice borders.
class AtlasTest : public restest::ResourceRootTest {
protected:
    // The base set-up runs first because `root` is used right after it. A failed ASSERT here also
    // keeps the test body from running, so no test works on a half-written atlas.
    void SetUp() override {
        restest::ResourceRootTest::SetUp();
        std::vector<uint8_t> pixels(8 * 4 * 4);
        // 8 * 4 pixels of 4 bytes make 128 bytes, so the cast never wraps and each byte holds its
        // own index. A test can then predict any byte from its position.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i);
        auto texture = eng::Texture::FromPixels(8, 4, pixels);
        ASSERT_NE(texture, nullptr);
        std::filesystem::create_directories(root / "Atlas");
        ASSERT_TRUE(texture->SavePng(root / "Atlas/Tiny.png"));
        Write("Atlas/Tiny.json", R"({"texture": "Tiny.png", "pixelsPerUnit": 2,
            "sprites": [{"name": "a", "x": 0, "y": 0, "w": 4, "h": 4},
                        {"name": "b", "x": 4.0, "y": 1, "w": 4, "h": 3, "pivot": [0, 1], "border": [1, 1, 2, 0]}]})");
    }
};

TEST_F(AtlasTest, LoadsNamedSpritesOverOneTexture) {
    auto atlas = Resources::Load<SpriteAtlas>("Atlas/Tiny");
    ASSERT_NE(atlas, nullptr) << Lines();
    EXPECT_EQ(atlas->SpriteNames(), (std::vector<std::string>{"a", "b"}));
    auto a = atlas->GetSprite("a");
    auto b = atlas->GetSprite("b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(atlas->GetSprite("c"), nullptr);

    EXPECT_EQ(a->texture, b->texture);
    ASSERT_NE(a->texture, nullptr);
    EXPECT_EQ(a->texture->Width(), 8);
    // Index 67 is the alpha byte of pixel 16, and the fixture stored 67 there, so this value must
    // survive both the PNG save and the load.
    EXPECT_EQ(a->texture->Pixels()[4 * 4 * 4 + 3], 4 * 4 * 4 + 3);  // row 1 starts where row 0 ends
    // The table gives "a" no pivot, so this is the default, the centre.
    EXPECT_EQ(a->pivot, (eng::Vec2{0.5f, 0.5f}));
    // 4 pixels at 2 pixels per unit give 2 units each way.
    EXPECT_EQ(a->NativeSize(), (eng::Vec2{2, 2}));
    EXPECT_EQ(b->pixelRect.x, 4);
    EXPECT_EQ(b->pixelRect.y, 1);
    EXPECT_EQ(b->pixelRect.height, 3);
    EXPECT_EQ(b->pivot, (eng::Vec2{0, 1}));
    EXPECT_EQ(b->border[0], 1);
    EXPECT_EQ(b->border[2], 2);
    EXPECT_EQ(b->border[3], 0);
    EXPECT_TRUE(lines.empty()) << Lines();
}

TEST_F(AtlasTest, SpriteResourceNamesAnAtlasSpriteOrAWholePicture) {
    auto b = LoadSpriteResource("Atlas/Tiny:b");
    ASSERT_NE(b, nullptr) << Lines();
    EXPECT_EQ(b->name, "b");
    // Images of one atlas share it: the second look-up decodes nothing new.
    EXPECT_EQ(LoadSpriteResource("Atlas/Tiny:b"), b);
    EXPECT_EQ(LoadSpriteResource("Atlas/Tiny:a")->texture, b->texture);

    // Without a colon the path means the picture itself, even though a table of the same name lies
    // beside it. The sprite is named after the file and covers all 8x4 pixels.
    auto whole = LoadSpriteResource("Atlas/Tiny");
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->name, "Tiny");
    EXPECT_EQ(whole->pixelRect.width, 8);
    EXPECT_EQ(whole->pixelRect.height, 4);
    EXPECT_TRUE(lines.empty()) << Lines();

    for (const char* path : {"Atlas/Tiny:nope", "Atlas/Nope:a", "Atlas/Tiny:", "Atlas/NoPicture"}) {
        SCOPED_TRACE(path);
        // Emptied for each path, so the count below belongs to this failure alone.
        lines.clear();
        EXPECT_EQ(LoadSpriteResource(path), nullptr);
        EXPECT_EQ(lines.size(), 1u) << Lines();
    }
}

// The template images' cache and a plain load (the game's resource cache) hold one atlas, so its
// picture is decoded and uploaded once; a table changed on disk, or a destroyed atlas, is read anew.
TEST_F(AtlasTest, EveryRouteToOneAtlasFileSharesItUntilTheFileChanges) {
    auto viaImage = LoadSpriteResource("Atlas/Tiny:a");
    auto direct = Resources::Load<SpriteAtlas>("Atlas/Tiny");
    ASSERT_TRUE(viaImage && direct) << Lines();
    EXPECT_EQ(direct->GetSprite("a"), viaImage);
    EXPECT_EQ(Resources::Load<SpriteAtlas>("Atlas/Tiny"), direct);

    // The new table shares no sprite name with the old one, so the look-ups below tell which table
    // was read.
    Write("Atlas/Tiny.json", R"({"texture": "Tiny.png", "sprites": [{"name": "c", "x": 0, "y": 0, "w": 8, "h": 4}]})");
    auto changed = Resources::Load<SpriteAtlas>("Atlas/Tiny");
    ASSERT_NE(changed, nullptr) << Lines();
    EXPECT_NE(changed, direct);
    EXPECT_NE(changed->GetSprite("c"), nullptr);
    EXPECT_EQ(changed->GetSprite("a"), nullptr);

    // The file stays as it is here, so only the destroyed state can make the next load build a new
    // atlas.
    changed->Destroy();
    auto again = Resources::Load<SpriteAtlas>("Atlas/Tiny");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, changed);
    EXPECT_FALSE(again->IsDestroyed());
}

TEST_F(AtlasTest, BadAtlasGivesNothingAndOneLineNamingTheFileAndTheProblem) {
    struct Case {
        const char* what;
        const char* json;  // nullptr: no table at all
        // Text that must occur in the single logged line.
        const char* expect;
    };
    // The size cases fail by small margins: x 6 plus width 4 reaches 10 in a picture 8 wide, and
    // borders of 1 and 2 need 3 pixels of a sprite 2 wide.
    const Case cases[] = {
        {"missing table", nullptr, "no file"},
        {"invalid JSON", R"({"texture": "Tiny.png", "sprites": [)", "invalid JSON"},
        {"not an object", R"([1, 2])", "not a JSON object"},
        {"no sprites", R"({"texture": "Tiny.png"})", "'sprites'"},
        {"no texture member", R"({"sprites": []})", "'texture'"},
        {"sprite without w", R"({"texture": "Tiny.png", "sprites": [{"name": "a", "x": 0, "y": 0, "h": 1}]})", "'w'"},
        {"number too large", R"({"texture": "Tiny.png", "sprites": [{"name": "a", "x": 1e300, "y": 0, "w": 1, "h": 1}]})",
         "'x'"},
        {"rect out of bounds", R"({"texture": "Tiny.png", "sprites": [{"name": "a", "x": 6, "y": 0, "w": 4, "h": 4}]})",
         "outside"},
        {"negative rect", R"({"texture": "Tiny.png", "sprites": [{"name": "a", "x": -1, "y": 0, "w": 1, "h": 1}]})",
         "outside"},
        {"missing texture", R"({"texture": "Gone.png", "sprites": []})", "Gone.png"},
        {"texture outside", R"({"texture": "../Atlas/Tiny.png", "sprites": []})", "../Atlas/Tiny.png"},
        {"border too wide", R"({"texture": "Tiny.png", "sprites": [{"name": "a", "x": 0, "y": 0, "w": 2, "h": 2,
                                "border": [1, 0, 2, 0]}]})", "border"},
        {"duplicate name", R"({"texture": "Tiny.png", "sprites": [{"name": "a", "x": 0, "y": 0, "w": 1, "h": 1},
                               {"name": "a", "x": 1, "y": 0, "w": 1, "h": 1}]})", "twice"},
        {"bad pixelsPerUnit", R"({"texture": "Tiny.png", "pixelsPerUnit": 0, "sprites": []})", "pixelsPerUnit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the table left by the previous case, so a null `json` really means no file.
        std::filesystem::remove(root / "Atlas/Bad.json");
        if (c.json) Write("Atlas/Bad.json", c.json);
        lines.clear();
        EXPECT_EQ(Resources::Load<SpriteAtlas>("Atlas/Bad"), nullptr);
        // Must be an ASSERT, since `lines[0]` is read next.
        ASSERT_EQ(lines.size(), 1u) << Lines();
        EXPECT_NE(lines[0].find("Atlas/Bad"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.expect), std::string::npos) << lines[0];
    }
}

// The generator's atlases in the built resource root go through the same loader.
TEST(AtlasGenerated, GameAtlasesLoadFromTheBuiltResourceRoot) {
    const std::filesystem::path saved = Resources::Root();
    Resources::SetRoot(POMELADE_ASSETS_DIR);
    auto fruits = Resources::Load<SpriteAtlas>("Atlas/Watermelon");
    auto target = Resources::Load<SpriteAtlas>("Atlas/Target");
    // The root is put back before any ASSERT, because a failing one returns at once and would
    // leave later tests with the wrong root.
    Resources::SetRoot(saved);
    ASSERT_NE(fruits, nullptr);
    ASSERT_NE(target, nullptr);
    EXPECT_GT(target->SpriteCount(), 0u);
    for (const char* name : {"1_1", "1_2", "11_1", "11_2"}) {
        auto sprite = fruits->GetSprite(name);
        ASSERT_NE(sprite, nullptr) << name;
        EXPECT_GT(sprite->NativeSize().x, 0);
    }
}

}  // namespace
