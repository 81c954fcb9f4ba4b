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
    EXPECT_FALSE(texture->SetPixels(2, 2, {1, 2, 3, 4}));
    EXPECT_EQ(texture->Revision(), second);
    EXPECT_EQ(texture->Pixels(), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(lines.size(), 1u) << Lines();
}

TEST_F(TextureTest, BadInputGivesNothingAndOneLineNamingTheFile) {
    Write("Pics/Garbage.png", "this is not a png");
    Write("Pics/Truncated.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    for (const char* path : {"Pics/Missing", "Pics/Garbage", "Pics/Truncated", "../Pics/Garbage"}) {
        SCOPED_TRACE(path);
        lines.clear();
        EXPECT_EQ(eng::Resources::Load<Texture>(path), nullptr);
        ASSERT_EQ(lines.size(), 1u) << Lines();
        EXPECT_NE(lines[0].find(std::string(path).substr(std::string(path).rfind('/') + 1)), std::string::npos) << lines[0];
    }
    lines.clear();
    EXPECT_EQ(Texture::FromPixels(0, 4, {}), nullptr);
    EXPECT_EQ(Texture::FromPixels(2, 2, std::vector<uint8_t>(15)), nullptr);
    EXPECT_EQ(lines.size(), 2u) << Lines();

    lines.clear();
    EXPECT_FALSE(Texture::FromPixels(1, 1, {0, 0, 0, 0})->SavePng(root / "NoSuchFolder/x.png"));
    ASSERT_EQ(lines.size(), 1u) << Lines();
    EXPECT_NE(lines[0].find("NoSuchFolder/x.png"), std::string::npos) << lines[0];
}

}  // namespace
