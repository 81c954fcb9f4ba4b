// ConfigController: the loader routine over real files, and the size table's checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/app/Runtime.h"
#include "engine/io/Resources.h"
#include "game/data/ConfigController.h"
#include "tests/game/data/DataTestFolder.h"

namespace {

// Drives ConfigController's load routine over JSON files and checks what it makes of valid, faulty
// and absent tables. A test writes its files, or points the resource root at the shipped assets,
// then calls RunLoad(), which starts the coroutine and runs frames until the controller reports it
// has finished. The resource root is shared by the whole process, so the fixture swaps it in its
// constructor and puts it back in its destructor. A test that loads twice replaces the runtime in
// between and asks for the controller again.
constexpr float kFrame = 1.f / 70;

class ConfigControllerTest : public ::testing::Test {
protected:
    ConfigControllerTest() : m_OldRoot(eng::Resources::Root()) {
        std::filesystem::create_directories(folder.path / "Config");
        eng::Resources::SetRoot(folder.path);
    }
    // The runtime shuts down first, while the root still points at the test folder. The folder
    // itself goes later, with the members.
    ~ConfigControllerTest() override {
        runtime.reset();
        eng::Resources::SetRoot(m_OldRoot);
    }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(folder.path / "Config" / name, std::ios::trunc) << text;
    }
    void WriteSizes(const std::string& rows) { Write("WatermelonSizeConfig.json", R"({"watermelonSizeDatas":[)" + rows + "]}"); }

    /// Runs ConfigController::Load() to its end; returns the frames it took.
    int RunLoad() {
        ConfigController& c = ConfigController::Instance();
        eng::StartCoroutine(&c, c.Load());
        int frames = 0;
        // The limit of 20 frames turns a load that never ends into a failed check instead of a
        // hang. If the routine finishes inside StartCoroutine, the loop is skipped and the result
        // is 0.
        while (!c.IsLoaded() && frames < 20) {
            runtime->Frame(kFrame);
            ++frames;
        }
        return frames;
    }

    datatest::TempFolder folder;
    std::unique_ptr<eng::Runtime> runtime = std::make_unique<eng::Runtime>();

private:
    std::filesystem::path m_OldRoot;
};

// Levels 11 down to 1 (but `skip`), sizes 10 x level: any order is fine.
std::string AllLevels(int skip = 0) {
    std::string rows;
    for (int level = 11; level >= 1; --level) {
        if (level == skip) continue;
        // The comma depends on what has been written, not on the level, so leaving out level 11
        // does not start the list with one.
        rows += (rows.empty() ? "" : ",") + std::string(R"({"level":)") + std::to_string(level) +
                R"(,"size":)" + std::to_string(level * 10) + "}";
    }
    return rows;
}

}  // namespace

TEST_F(ConfigControllerTest, LoadsTheShippedAssetsWithinTheFrameItStarts) {
    eng::Resources::SetRoot(POMELADE_ASSETS_DIR);
    ConfigController& c = ConfigController::Instance();
    EXPECT_EQ(c.GetWatermelonSizeConfig(), nullptr);
    const int frames = RunLoad();
    ASSERT_TRUE(c.IsLoaded());
    EXPECT_EQ(frames, 0) << "loads that are done at once cost no frame";
    ASSERT_TRUE(c.IsSizeTableReady()) << c.SizeTableError();
    const WatermelonSizeConfig& sizes = *c.watermelonSizeConfig;
    ASSERT_EQ(sizes.watermelonSizeDic.size(), 11u);
    float previous = 0;
    for (int level = 1; level <= 11; ++level) {
        const WatermelonSizeData* row = sizes.Find(level);
        ASSERT_NE(row, nullptr) << level;
        EXPECT_GT(row->size, previous) << "fruits grow with their level";
        previous = row->size;
    }
    EXPECT_LE(previous, 375.f) << "the watermelon fits twice across the 750-wide field";
    ASSERT_NE(c.GetRankTextConfig(), nullptr);
    EXPECT_FALSE(c.GetRankTextConfig()->rankTextDetials.empty());
}

TEST_F(ConfigControllerTest, SizeTableInAnyOrderMapsEveryLevelToItsRow) {
    // The rows run from 11 down to 1, so a lookup by position would show: the first row holds size
    // 110, while Find(1) must give 10.
    WriteSizes(AllLevels());
    Write("RankTextConfig.json",
          R"({"rankTextDetials":[{"sprite":"gold","text_MedalColor":[1,0.5,0,1],"text_PlayerNameColor":[0,0,0]}]})");
    RunLoad();
    ConfigController& c = ConfigController::Instance();
    ASSERT_TRUE(c.IsSizeTableReady()) << c.SizeTableError();
    for (int level = 1; level <= 11; ++level) {
        ASSERT_NE(c.watermelonSizeConfig->Find(level), nullptr);
        EXPECT_FLOAT_EQ(c.watermelonSizeConfig->Find(level)->size, level * 10.f);
    }
    EXPECT_EQ(c.watermelonSizeConfig->watermelonSizeDatas.front().level, 11) << "rows keep file order";
    const RankTextDetial& rank = c.GetRankTextConfig()->rankTextDetials.at(0);
    EXPECT_EQ(rank.sprite, "gold");
    EXPECT_EQ(rank.text_MedalColor, (eng::Color{1, 0.5f, 0, 1}));
    EXPECT_EQ(rank.text_PlayerNameColor, (eng::Color{0, 0, 0, 1}));
    EXPECT_EQ(rank.text_PlayerScoreColor, eng::Color::White());
}

TEST_F(ConfigControllerTest, BadSizeTableGivesAnErrorNamingTheFileAndTheLevel) {
    struct Case {
        std::string rows;
        std::string says;
    };
    // Each case puts one fault into a table that is otherwise whole. The text level "5" is
    // reported as row 12 because rows count from 1 and it follows the 11 good ones. The zero size
    // comes with AllLevels(1), which leaves out level 1, so it does not also make a duplicate.
    const Case cases[] = {
        {AllLevels() + R"(,{"level":4,"size":99})", "level 4 has two rows"},
        {AllLevels(7), "level 7 has no row"},
        {AllLevels() + R"(,{"level":12,"size":99})", "level 12 is not a fruit level"},
        {AllLevels() + R"(,{"level":"5","size":99})", "row 12 needs a whole-number \"level\""},
        {R"({"level":1,"size":0},)" + AllLevels(1), "size must be above 0"},
    };
    for (const Case& c : cases) {
        WriteSizes(c.rows);
        datatest::LogLines log;
        // The old runtime has to go before the new one is built. A plain assignment would
        // construct the second while the first still lived.
        runtime.reset();
        runtime = std::make_unique<eng::Runtime>();
        RunLoad();
        ConfigController& cc = ConfigController::Instance();
        // Loaded means only that the routine has ended; whether the table can be used is told by
        // IsSizeTableReady().
        EXPECT_TRUE(cc.IsLoaded());
        EXPECT_FALSE(cc.IsSizeTableReady()) << c.says;
        const std::string file = (folder.path / "Config" / "WatermelonSizeConfig.json").string();
        EXPECT_NE(cc.SizeTableError().find(file), std::string::npos) << cc.SizeTableError();
        EXPECT_NE(cc.SizeTableError().find(c.says), std::string::npos) << cc.SizeTableError();
        EXPECT_EQ(log.Count(c.says), 1) << c.says;
    }
}

TEST_F(ConfigControllerTest, DuplicateLevelKeepsItsFirstRow) {
    WatermelonSizeConfig table;
    table.sourceFile = "sizes.json";
    for (int level = 1; level <= 11; ++level) table.watermelonSizeDatas.push_back({"", level, level * 1.f});
    table.watermelonSizeDatas.push_back({"", 4, 99.f});
    std::string error;
    EXPECT_FALSE(table.Process(&error));
    EXPECT_EQ(error, "sizes.json: level 4 has two rows; each level must have one");
    // Even after a failed Process the lookup is filled, and the first row for level 4 wins over
    // the later one of size 99.
    EXPECT_FLOAT_EQ(table.Find(4)->size, 4.f);
    // Process starts over each time.
    table.watermelonSizeDatas.pop_back();
    EXPECT_TRUE(table.Process());
    EXPECT_EQ(table.watermelonSizeDic.size(), 11u);
}

TEST_F(ConfigControllerTest, MissingOrBrokenFilesLeaveTheTablesEmpty) {
    // No files at all: the size table is required, the rank styles are not.
    RunLoad();
    ConfigController& c = ConfigController::Instance();
    EXPECT_TRUE(c.IsLoaded());
    EXPECT_EQ(c.watermelonSizeConfig, nullptr);
    EXPECT_EQ(c.rankTextConfig, nullptr);
    EXPECT_NE(c.SizeTableError().find("WatermelonSizeConfig"), std::string::npos);
    EXPECT_NE(c.SizeTableError().find("missing"), std::string::npos);

    runtime.reset();
    runtime = std::make_unique<eng::Runtime>();
    Write("WatermelonSizeConfig.json", "{\"watermelonSizeDatas\": [");
    // One colour component of 2 is enough to leave the whole rank table null, not just that
    // colour.
    Write("RankTextConfig.json", R"({"rankTextDetials":[{"text_MedalColor":[2,0,0,1]}]})");
    RunLoad();
    ConfigController& again = ConfigController::Instance();
    EXPECT_EQ(again.watermelonSizeConfig, nullptr);
    EXPECT_NE(again.SizeTableError().find("not valid JSON"), std::string::npos);
    EXPECT_EQ(again.rankTextConfig, nullptr);
}
