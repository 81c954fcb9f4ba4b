/*
 * Checks that textures hold straight RGBA bytes, rows from the top, whether they come from memory,
 * from a PNG on disk or from a prefetch. The tests write files below the fixture's resource root
 * and load them by a path without extension. Failure shows as null or false plus one log line,
 * which the fixture gathers in lines. A revision number tells changed pixels from unchanged ones.
 */
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include "engine/io/ResourceTestRoot.h"

namespace {
using eng::Texture;
using TextureTest = restest::ResourceRootTest;

// 3x2, rows from the top; includes a fully transparent pixel with colour and a half-transparent one,
// which must come back straight (not premultiplied).
const std::vector<uint8_t> kPixels = {
    255, 0,   0,   255, /**/ 0,  255, 0,  255, /**/ 0,   0,   255, 255,
    10,  20,  30,  0,   /**/ 200, 100, 50, 128, /**/ 255, 255, 255, 255,
};

TEST_F(TextureTest, PngRoundTripKeepsStraightRgbaRowsFromTheTop) {
    auto texture = Texture::FromPixels(3, 2, kPixels);
    ASSERT_NE(texture, nullptr);
    std::filesystem::create_directories(root / "Pics");
    ASSERT_TRUE(texture->SavePng(root / "Pics/Small.png"));

    auto loaded = eng::Resources::Load<Texture>("Pics/Small");
    ASSERT_NE(loaded, nullptr) << Lines();
    EXPECT_EQ(loaded->Width(), 3);
    EXPECT_EQ(loaded->Height(), 2);
    // PNG is lossless, so the bytes must match exactly. Premultiplying on the way would turn 10,
    // 20, 30 at alpha 0 into zeros, which nothing could restore.
    EXPECT_EQ(loaded->Pixels(), kPixels);
    EXPECT_EQ(loaded->ResourcePath(), "Pics/Small");
    EXPECT_TRUE(lines.empty()) << Lines();
}

TEST_F(TextureTest, SetPixelsBumpsTheRevisionAndRefusesABadSize) {
    auto texture = Texture::FromPixels(3, 2, kPixels);
    ASSERT_NE(texture, nullptr);
    const uint32_t first = texture->Revision();
    EXPECT_TRUE(texture->SetPixels(1, 1, {1, 2, 3, 4}));
    EXPECT_GT(texture->Revision(), first);
    EXPECT_EQ(texture->Width(), 1);

    const uint32_t second = texture->Revision();
    // 2 x 2 needs 16 bytes, so the call with 4 is refused: it logs one line and leaves size,
    // pixels and revision as the last accepted call set them.
    EXPECT_FALSE(texture->SetPixels(2, 2, {1, 2, 3, 4}));
    EXPECT_EQ(texture->Revision(), second);
    EXPECT_EQ(texture->Pixels(), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(lines.size(), 1u) << Lines();
}

TEST_F(TextureTest, BadInputGivesNothingAndOneLineNamingTheFile) {
    Write("Pics/Garbage.png", "this is not a png");
    // The length 16 is given because the text holds zero bytes, and a plain C string would end at
    // the first. The file stops right after the header chunk's type: 8 bytes of signature, 4 of
    // length, 4 of type.
    Write("Pics/Truncated.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    for (const char* path : {"Pics/Missing", "Pics/Garbage", "Pics/Truncated", "../Pics/Garbage"}) {
        SCOPED_TRACE(path);
        lines.clear();
        EXPECT_EQ(eng::Resources::Load<Texture>(path), nullptr);
        ASSERT_EQ(lines.size(), 1u) << Lines();
        // Looks for the part after the last slash, such as Garbage for ../Pics/Garbage.
        EXPECT_NE(lines[0].find(std::string(path).substr(std::string(path).rfind('/') + 1)), std::string::npos) << lines[0];
    }
    lines.clear();
    EXPECT_EQ(Texture::FromPixels(0, 4, {}), nullptr);
    // One byte short of 2 x 2 x 4 = 16.
    EXPECT_EQ(Texture::FromPixels(2, 2, std::vector<uint8_t>(15)), nullptr);
    EXPECT_EQ(lines.size(), 2u) << Lines();

    lines.clear();
    // SavePng does not create the missing folder; it returns false and names the path.
    EXPECT_FALSE(Texture::FromPixels(1, 1, {0, 0, 0, 0})->SavePng(root / "NoSuchFolder/x.png"));
    ASSERT_EQ(lines.size(), 1u) << Lines();
    EXPECT_NE(lines[0].find("NoSuchFolder/x.png"), std::string::npos) << lines[0];
}

TEST_F(TextureTest, EveryKindOfPngComesBackAsStraightRgba) {
    // Two pixels each, written by hand: what artists' tools save besides plain RGBA.
    struct Case {
        const char* name;
        std::string file;
        std::vector<uint8_t> rgba;
    };
    // Lengths are spelled out because the bytes contain zeros. The expected values show the rules:
    // grey is copied to red, green and blue, missing alpha becomes 255, 16-bit channels come down
    // to 8, and palette indices are replaced by their colours.
    const Case cases[] = {
        {"Grey",
         std::string("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01\x08\x00\x00\x00\x00\xd1\x49\x20\x56\x00\x00\x00\x0b\x49\x44\x41\x54\x78\x9c\x63\x60\x38\x01\x00\x00\xcb\x00\xc9\x69\xc8\xc3\x6c\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82", 68),
         {0, 0, 0, 255, /**/ 200, 200, 200, 255}},
        {"GreyAlpha",
         std::string("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01\x08\x04\x00\x00\x00\x5e\x2b\xb7\x01\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\x30\x6a\xf8\xcf\x00\x00\x04\x4b\x01\xb2\x7a\x5f\xa1\xbf\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82", 70),
         {50, 50, 50, 128, /**/ 255, 255, 255, 0}},
        {"Rgb16",
         std::string("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01\x10\x02\x00\x00\x00\x2b\xd0\x34\x9e\x00\x00\x00\x14\x49\x44\x41\x54\x78\x9c\x63\x10\x32\xf9\xcf\xc0\xd0\xf0\x1f\x48\xd4\xff\x07\x00\x1d\x89\x05\x42\x81\xc8\x2a\x77\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82", 77),
         {0x12, 0xff, 0x00, 255, /**/ 0xff, 0x00, 0x7f, 255}},
        {"Palette",  // 2-bit indices 1, 0; entry 0 is red at alpha 64 through tRNS
         std::string("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01\x02\x03\x00\x00\x00\x89\x4c\x97\x19\x00\x00\x00\x06\x50\x4c\x54\x45\xff\x00\x00\x00\xff\x00\xd2\x87\xef\x71\x00\x00\x00\x01\x74\x52\x4e\x53\x40\x36\x3a\x99\xf6\x00\x00\x00\x0a\x49\x44\x41\x54\x78\x9c\x63\x70\x00\x00\x00\x42\x00\x41\x29\x37\xf4\xef\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82", 98),
         {0, 255, 0, 255, /**/ 255, 0, 0, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(std::string("Pics/") + c.name + ".png", c.file);
        auto texture = eng::Resources::Load<Texture>(std::string("Pics/") + c.name);
        ASSERT_NE(texture, nullptr) << Lines();
        EXPECT_EQ(texture->Width(), 2);
        EXPECT_EQ(texture->Height(), 1);
        EXPECT_EQ(texture->Pixels(), c.rgba);
    }
    // A flipped bit inside the image data is caught by the chunk's checksum.
    std::string damaged = cases[0].file;
    // The signature takes 8 bytes, the header chunk 25 and the next chunk's length and type 8, so
    // its data starts at 41 and byte 44 is inside it. XOR with 0x10 flips a single bit.
    damaged[44] = static_cast<char>(damaged[44] ^ 0x10);
    Write("Pics/Damaged.png", damaged);
    lines.clear();
    EXPECT_EQ(eng::Resources::Load<Texture>("Pics/Damaged"), nullptr);
    ASSERT_EQ(lines.size(), 1u) << Lines();
    EXPECT_NE(lines[0].find("Damaged"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("cannot decode"), std::string::npos) << lines[0];
}

TEST_F(TextureTest, PrefetchedPicturesLoadAsIfReadThenAndBadOnesStillSaySo) {
    auto texture = Texture::FromPixels(3, 2, kPixels);
    std::filesystem::create_directories(root / "Pics");
    ASSERT_TRUE(texture->SavePng(root / "Pics/Early.png"));
    Write("Pics/Broken.png", "this is not a png");
    ASSERT_TRUE(texture->SavePng(root / "Pics/Unused.png"));
    // Spelled another way than the loader will: the same file all the same.
    Texture::Prefetch({root / "Pics/../Pics/Early.png", root / "Pics/Broken.png", root / "Pics/Unused.png"});

    auto early = eng::Resources::Load<Texture>("Pics/Early");
    ASSERT_NE(early, nullptr) << Lines();
    EXPECT_EQ(early->Pixels(), kPixels);
    // Cleared just before the load, so the one line counted below comes from the load and not from
    // Prefetch.
    lines.clear();
    EXPECT_EQ(eng::Resources::Load<Texture>("Pics/Broken"), nullptr);
    ASSERT_EQ(lines.size(), 1u) << Lines();
    EXPECT_NE(lines[0].find("Broken"), std::string::npos) << lines[0];
    // Pics/Unused is never asked for: it goes when the runtime shuts down.
}

}  // namespace
