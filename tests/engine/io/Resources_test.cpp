/*
 * Checks how resource paths become files under a root folder, and how a TextAsset is read through
 * them. The fixture gives each test its own temporary root and collects the log in lines. Tests
 * write real files, ask Resources for a path without its extension, then compare the result and,
 * for text assets, the log as well.
 */
#include "engine/io/Resources.h"

#include <gtest/gtest.h>

#include "engine/io/ResourceTestRoot.h"

namespace {
using eng::Resources;
using eng::TextAsset;
using ResourcesTest = restest::ResourceRootTest;

TEST_F(ResourcesTest, ResolveFindsTheFirstExtensionThatExists) {
    Write("Config/Levels.txt", "t");
    Write("Config/Levels.json", "j");
    EXPECT_EQ(Resources::Resolve("Config/Levels", {".bytes", ".json", ".txt"}), root / "Config/Levels.json");
    // Both files exist, so the order of the list decides: .txt wins here and .json above, where
    // .bytes has no file.
    EXPECT_EQ(Resources::Resolve("Config/Levels", {".txt", ".json"}), root / "Config/Levels.txt");
    EXPECT_TRUE(Resources::Resolve("Config/Levels", {".png"}).empty());
    // A folder is not a resource.
    EXPECT_TRUE(Resources::Resolve("Config", {""}).empty());
}

TEST_F(ResourcesTest, ResolveRefusesPathsThatLeaveTheRoot) {
    // The file lands beside the root but still in the temporary base folder, so TearDown removes
    // it.
    Write("../outside.txt", "secret");  // a real file just above the root
    Write("Inner/x.txt", "x");
    ASSERT_TRUE(std::filesystem::exists(root / "../outside.txt"));
    const std::string absolute = (root / "Inner/x").string();
    for (const std::string& path : {std::string("../outside"), std::string("Inner/../../outside"),
                                    std::string("./../outside"), std::string("..\\outside"), std::string(".."),
                                    std::string("/etc/passwd"), absolute, std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(Resources::IsSafePath(path));
        EXPECT_TRUE(Resources::Resolve(path, {".txt", ""}).empty());
    }
    // Dots inside a name and a ".." that stays inside are not climbing out of anything.
    EXPECT_EQ(Resources::Resolve("Inner/x", {".txt"}), root / "Inner/x.txt");
    EXPECT_TRUE(Resources::IsSafePath("Inner/..x/a..b"));
}

TEST_F(ResourcesTest, TextAssetReadsTheBytesExactly) {
    // The length is given because the text holds a zero byte: without it the string would end
    // after the a.
    const std::string bytes("a\0b\r\n\xff", 6);
    Write("Data/Table.bytes", bytes);
    Write("Data/Table.txt", "not this one");
    Write("Data/Plain", "bare");
    auto table = Resources::Load<TextAsset>("Data/Table");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->bytes, bytes);
    EXPECT_EQ(table->ResourcePath(), "Data/Table");
    auto plain = Resources::Load<TextAsset>("Data/Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->bytes, "bare");
    EXPECT_TRUE(lines.empty()) << Lines();
}

TEST_F(ResourcesTest, MissingTextAssetGivesNothingAndOneLine) {
    for (const char* path : {"Data/Nope", "../Data/Nope"}) {
        lines.clear();
        EXPECT_EQ(Resources::Load<TextAsset>(path), nullptr);
        ASSERT_EQ(lines.size(), 1u) << Lines();
        EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
    }
    // For an empty path only the null result is checked, not the log.
    EXPECT_EQ(Resources::Load<TextAsset>(""), nullptr);
}

}  // namespace
