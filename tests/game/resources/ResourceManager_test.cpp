/*
 * Checks that resources are cached by path, that a failed load is tried again, and that a
 * destroyed entry is replaced by a fresh read. Two tests write small text files under a temporary
 * root; the third reads the built assets. Each sets the resource root before it creates its
 * Runtime, and the Runtime is gone before the old root returns. Exact load counts tell a cache hit
 * from a disk read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/app/Runtime.h"
#include "engine/io/Resources.h"
#include "engine/render/SpriteAtlas.h"
#include "game/resources/ResourceManager.h"
#include "game/resources/SpTools.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {
struct ResourceFixture : ::testing::Test {
    // Process id and test name keep runs side by side out of each other's folder.
    fs::path root = fs::temp_directory_path() / ("pomelade-res-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Read while the fixture is constructed, so before SetUp changes the root.
    fs::path oldRoot = Resources::Root();
    void SetUp() override {
        fs::create_directories(root / "Config");
        Resources::SetRoot(root);
    }
    void TearDown() override {
        Resources::SetRoot(oldRoot);
        fs::remove_all(root);
    }
    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the next Load.
        std::ofstream(root / rel, std::ios::binary) << text;
    }
};
}  // namespace

TEST_F(ResourceFixture, SecondLoadComesFromTheCacheAndAFailureIsRetried) {
    Runtime runtime;
    auto& rm = ResourceManager::Instance();
    EXPECT_EQ(rm.Load<TextAsset>("Config/notes"), nullptr);  // missing: nothing cached
    Write("Config/notes.txt", "hello");
    auto first = rm.Load<TextAsset>("Config/notes");  // the retry finds it now
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->bytes, "hello");
    // With the file gone, another disk read could not return the text.
    fs::remove(root / "Config/notes.txt");
    EXPECT_EQ(rm.Load<TextAsset>("Config/notes"), first);  // same object, the file is not read again
    // The failed first try counts too: one miss plus one successful read makes 2.
    EXPECT_EQ(rm.LoadsFromDisk(), 2);
    EXPECT_EQ(rm.Load<TextAsset>(""), nullptr);
    EXPECT_EQ(rm.Load<SpriteAtlas>("Config/notes"), nullptr);  // cached, but of another kind
    EXPECT_EQ(rm.LoadsFromDisk(), 2);
}

TEST_F(ResourceFixture, DestroyedEntryIsDroppedAndLoadedAgain) {
    Runtime runtime;
    Write("Config/notes.txt", "v1");
    auto& rm = ResourceManager::Instance();
    auto first = rm.Load<TextAsset>("Config/notes");
    first->Destroy();
    // The new text makes a stale cached copy show up as "v1".
    Write("Config/notes.txt", "v2");
    auto second = rm.Load<TextAsset>("Config/notes");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->bytes, "v2");
}

TEST(SpTools, FruitSpritesComeFromTheBuiltAtlas) {
    const fs::path oldRoot = Resources::Root();
    Resources::SetRoot(POMELADE_ASSETS_DIR);
    {
        Runtime runtime;
        for (int level = 1; level <= 11; ++level)
            for (const char* face : {"1", "2"})
                EXPECT_NE(SpTools::GetWatermelonSprite(std::to_string(level), face), nullptr) << level << "_" << face;
        EXPECT_EQ(SpTools::GetWatermelonSprite("12", "1"), nullptr);
        // The templates' images name the same atlas: one decoded picture for both.
        EXPECT_EQ(eng::LoadSpriteResource("Atlas/Watermelon:3_1"), SpTools::GetWatermelonSprite("3", "1"));
        // Taken after 22 face lookups, the absent level 12 and the template path.
        const int loads = ResourceManager::Instance().LoadsFromDisk();
        EXPECT_EQ(loads, 1);  // the atlas is read once
        EXPECT_EQ(SpTools::GetSprite("", "Watermelon"), nullptr);
        EXPECT_EQ(SpTools::GetSprite("1_1", ""), nullptr);
        EXPECT_EQ(SpTools::GetSprite("1_1", "NoSuchAtlas"), nullptr);
        EXPECT_EQ(ResourceManager::Instance().LoadsFromDisk(), loads + 1);  // only the missing atlas was tried
    }
    // The checks above are all EXPECT, so a failed one still gets here; an ASSERT would return
    // early and leave the root changed for later tests.
    Resources::SetRoot(oldRoot);
}
