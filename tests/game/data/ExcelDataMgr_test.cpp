// ExcelDataMgr: loading the file, the start-up result, handing the texts on, the lookups.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <unistd.h>

#include "game/data/ExcelDataMgr.h"
#include "tests/game/data/TableFixtures.h"

using namespace tablefix;

namespace {

// Holds one call of the text callback as owned strings. The callback receives string_views, so the
// copy stays readable after the call has returned. The defaulted == lets a test compare language,
// key and text in one EXPECT_EQ.
struct Added {
    std::string language, key, text;
    bool operator==(const Added&) const = default;
};

// The feed and the resource root are static, so they outlast a single test. The fixture therefore
// sets recording callbacks before each test and takes them away afterwards. It does not reset the
// loaded tables, so a test has to call InitData before it looks at mgr.Config().
class ExcelDataMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The callbacks capture this, so they must not stay registered longer than the fixture
        // object lives.
        ExcelDataMgr::SetLanguageFeed({
            [this](std::string_view language, std::string_view key, std::string_view text) {
                added.push_back({std::string(language), std::string(key), std::string(text)});
            },
            [this](bool isFirst) { checks.push_back(isFirst); },
        });
    }
    void TearDown() override {
        // Replaces the two callbacks while the fixture still exists; a later load would otherwise
        // write into destroyed vectors.
        ExcelDataMgr::SetLanguageFeed({});
        // The missing-file test makes its first load with no root, so a root set by one test must
        // not leak into the next.
        ExcelDataMgr::SetResourceRoot({});
    }

    ExcelDataMgr& mgr = ExcelDataMgr::Instance();
    std::vector<Added> added;
    // One entry per call of the second callback, holding its argument. Comparing with {false}
    // checks both that there was exactly one call and what it was given.
    std::vector<bool> checks;
};

// Returns a new, empty directory. The process id in the name keeps test processes that run at the
// same time apart, and leftovers under the same name are deleted first. The caller removes the
// directory when done.
std::filesystem::path TempDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("pomelade-" + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

TEST_F(ExcelDataMgrTest, LoadsTheShippedFileFromTheResourceRoot) {
    ExcelDataMgr::SetResourceRoot(POMELADE_ASSETS_DIR);
    EXPECT_EQ(ExcelDataMgr::ConfigPath(), std::filesystem::path(POMELADE_ASSETS_DIR) / "Config.bytes");
    const TableLoadResult& result = mgr.InitData();
    ASSERT_TRUE(result.Ok()) << result.message;
    EXPECT_FALSE(result.IsFatal());
    // The returned reference and LoadResult() are the same object, so a caller may drop the return
    // value and ask the manager later.
    EXPECT_EQ(&mgr.LoadResult(), &result);
    EXPECT_EQ(mgr.Config().LevelData.size(), 300u);
    // Check points are numbered from 1 without a gap. The two lookups after the loop probe the
    // numbers just outside, 0 and 301, which must give null.
    for (int32_t n = 1; n <= 300; ++n) {
        const LevelDataDefine* row = mgr.GetLevelInfo(n);
        ASSERT_NE(row, nullptr) << n;
        EXPECT_EQ(row->List, n);
    }
    EXPECT_EQ(mgr.GetLevelInfo(0), nullptr);
    EXPECT_EQ(mgr.GetLevelInfo(301), nullptr);
    // Every text row carries all languages, so each one is handed on in full, then the language is chosen.
    EXPECT_EQ(added.size(), mgr.Config().language.size() * 13);
    EXPECT_EQ(checks, std::vector<bool>{false});
}

// A failed header check stops start-up like a damaged body: English keys and a "level 0" check
// point are no game to play.
TEST_F(ExcelDataMgrTest, AFailedHeaderCheckIsFatalSaysWhyAndFeedsNothing) {
    Table table;
    table.LevelData.push_back(Level(1, 1, "3,2", 1, 20));
    table.language.push_back(Text("Level"));
    // Each spec changes one field of the default header, so only the check of that field can fail.
    TableHeaderSpec wrongVersion;
    wrongVersion.version = 5;
    TableHeaderSpec wrongChecksum;
    // Has the length of an MD5 hex digest, so the comparison of the digest fails and not its size.
    wrongChecksum.checksum = std::string(32, '0');
    const struct {
        TableHeaderSpec header;
        HeaderResult result;
        // The words that the message of the failed load must contain.
        const char* named;
    } cases[] = {{wrongVersion, HeaderResult::WrongVersion, "wrong version"},
                 {wrongChecksum, HeaderResult::WrongChecksum, "wrong checksum"}};
    for (const auto& c : cases) {
        // A good load first puts a level row and texts into the manager. Without it, the checks
        // for empty tables below would also pass if a failed load left the old data standing. It
        // fills both recorders too, so they are cleared before the failing load.
        ASSERT_TRUE(mgr.InitData(FileOf(table)).Ok());
        added.clear();
        checks.clear();

        LogCapture log;
        // The body is the same valid one as in the good load; only the header differs.
        const TableLoadResult& result = mgr.InitData(MakeTableFile(EncodeTableBody(table), c.header));
        EXPECT_EQ(result.status, TableLoadStatus::HeaderFailed);
        EXPECT_EQ(result.header, c.result);
        EXPECT_TRUE(result.IsFatal()) << c.named;
        EXPECT_NE(result.message.find(c.named), std::string::npos) << result.message;
        EXPECT_TRUE(log.Has("combine file crack!"));
        EXPECT_TRUE(mgr.Config().LevelData.empty()) << "the earlier load is gone too";
        EXPECT_EQ(mgr.GetLevelInfo(1), nullptr);
        EXPECT_TRUE(added.empty());
        EXPECT_TRUE(checks.empty()) << "localization is not fed at all";
    }
}

TEST_F(ExcelDataMgrTest, ADamagedBodyIsFatalAndReportsOutOfStructBound) {
    // The damage comes after a complete text row. The row itself decodes, so the empty language
    // table and the silent callbacks below show that nothing read before the damage is kept or
    // handed on.
    TableWriter w;
    w.WriteLanguageRow(Text("Level"));
    w.WriteTag(Table::kLevelRowTag);
    w.WriteInt32(-3);  // a negative record size
    // Created before InitData, so that the lines logged during the load are captured.
    LogCapture log;
    const TableLoadResult& result = mgr.InitData(FileOfBody(w));
    EXPECT_EQ(result.status, TableLoadStatus::OutOfBound);
    EXPECT_TRUE(result.IsFatal());
    EXPECT_EQ(result.message, "Out of struct bound");
    EXPECT_TRUE(log.Has("Out of struct bound"));
    EXPECT_TRUE(mgr.Config().language.empty());
    EXPECT_TRUE(added.empty());
    EXPECT_TRUE(checks.empty());
}

TEST_F(ExcelDataMgrTest, AMissingFileIsFatalWithAClearMessage) {
    {
        const TableLoadResult& result = mgr.InitData();  // no resource root set
        EXPECT_EQ(result.status, TableLoadStatus::FileMissing);
        EXPECT_TRUE(result.IsFatal());
        EXPECT_NE(result.message.find("resource root"), std::string::npos) << result.message;
    }
    // Second way to miss the file: the root exists but holds no Config.bytes. Here the message
    // must give the full path that was tried, not the missing root.
    const auto dir = TempDir("no-config");
    ExcelDataMgr::SetResourceRoot(dir);
    LogCapture log;
    const TableLoadResult& result = mgr.InitData();
    EXPECT_EQ(result.status, TableLoadStatus::FileMissing);
    EXPECT_TRUE(result.IsFatal());
    EXPECT_NE(result.message.find((dir / "Config.bytes").string()), std::string::npos) << result.message;
    EXPECT_TRUE(log.Has("Config.bytes"));
    std::filesystem::remove_all(dir);
}

TEST_F(ExcelDataMgrTest, AnEmptyBodyFeedsNoTextButStillChoosesTheLanguage) {
    // The header is complete and its checksum fits a body of zero bytes, so this is a successful
    // load with no rows, unlike a missing file.
    const TableLoadResult& result = mgr.InitData(MakeTableFile({}));
    EXPECT_TRUE(result.Ok());
    EXPECT_TRUE(mgr.Config().LevelData.empty());
    EXPECT_TRUE(mgr.Config().language.empty());
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(checks, std::vector<bool>{false});
}

TEST_F(ExcelDataMgrTest, TextsAreHandedOnInLanguageOrderAndAnEmptyColumnEndsTheRow) {
    Table table;
    table.language.push_back(Text("Level"));
    languageDefine noChinese = Text("Time Remaining");
    // Only this column is emptied; the later ones keep their texts. One entry for this row
    // therefore proves that the row ends at the gap, and that the gap is not merely skipped.
    noChinese.c_chs.clear();
    table.language.push_back(noChinese);
    table.language.push_back(Text("Get {0} fruits for free"));

    LogCapture log;
    ASSERT_TRUE(mgr.InitData(FileOf(table)).Ok());

    // Row 1 in full, in the order of the language list (Thai comes before Spanish).
    ASSERT_EQ(added.size(), 13u + 1u + 13u);
    for (size_t i = 0; i < 13; ++i) {
        // Each expected text begins with its language name, so a text taken from the wrong column
        // shows up as a mismatch.
        const std::string language(ExcelDataMgr::kLanguageOrder[i]);
        EXPECT_EQ(added[i], (Added{language, "Level", language + ":Level"}));
    }
    EXPECT_EQ(ExcelDataMgr::kLanguageOrder[5], "c_thai");
    EXPECT_EQ(ExcelDataMgr::kLanguageOrder[8], "c_spanish");
    // Row 2 has no Simplified Chinese: English only, with an error line.
    EXPECT_EQ(added[13], (Added{"c_english", "Time Remaining", "c_english:Time Remaining"}));
    EXPECT_TRUE(log.Has("Time Remaining"));
    // Row 3 is whole again.
    EXPECT_EQ(added[14].key, "Get {0} fruits for free");
    EXPECT_EQ(added.back(), (Added{"c_german", "Get {0} fruits for free", "c_german:Get {0} fruits for free"}));
    EXPECT_EQ(checks, std::vector<bool>{false});
}

// ---------------------------------------------------------------------------------------------
// What the shipped tables must hold for the game.

namespace {
// Splits a goal text into (level, count) pairs: "3,2,5,1" gives (3,2) and (5,1). An empty item, as
// in "" or after a trailing comma, makes std::stoi throw and so fails the test.
std::vector<std::pair<int, int>> Goals(const std::string& text) {
    std::vector<int> items;
    size_t start = 0;
    while (start <= text.size()) {
        // At the last item find returns npos, the largest size_t, and min turns it into the end of
        // the text. For "3,2" the items end at 1 and 3; start then becomes 4, which is past the
        // size 3, and the loop stops.
        const size_t comma = std::min(text.find(',', start), text.size());
        items.push_back(std::stoi(text.substr(start, comma - start)));
        start = comma + 1;
    }
    std::vector<std::pair<int, int>> goals;
    for (size_t i = 0; i + 1 < items.size(); i += 2) goals.emplace_back(items[i], items[i + 1]);
    // An odd number of items leaves a level without a count. The pair (-1,-1) makes the caller's
    // check for level >= 2 fail, so the leftover item is not silently lost.
    if (items.size() % 2 != 0) goals.emplace_back(-1, -1);
    return goals;
}
}  // namespace

TEST_F(ExcelDataMgrTest, ShippedLevelsFollowTheCurve) {
    ASSERT_TRUE(mgr.InitData(ReadFile(ShippedConfigPath())).Ok());
    const auto& levels = mgr.Config().LevelData;
    ASSERT_EQ(levels.size(), 300u);

    int blockTop = 0;
    int previousBlockTop = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        const LevelDataDefine& row = levels[i];
        SCOPED_TRACE("check point " + std::to_string(row.List));
        // The blocks of 30 below are closed by List, so they are right only while the rows are
        // complete and in order.
        ASSERT_EQ(row.List, static_cast<int32_t>(i + 1)) << "one row per check point, in order";
        EXPECT_GE(row.Level_map, 1);
        EXPECT_LE(row.Level_map, 8);

        const auto goals = Goals(row.Success_condition);
        ASSERT_FALSE(goals.empty());
        ASSERT_LE(goals.size(), 3u) << "the goal strip holds three entries";
        double mass = 0;  // in level-1 fruits: a level-L fruit is 2^(L-1) of them
        int top = 0;
        for (const auto& [level, count] : goals) {
            ASSERT_GE(level, 2) << "level 1 is never made by a merge";
            ASSERT_LE(level, 10);
            ASSERT_GE(count, 1);
            // For "5,2,7,1" this adds 2 * 16 and 1 * 64, which makes 96.
            mass += count * double(1 << (level - 1));
            top = std::max(top, level);
        }
        // The drawn fruits (levels 1-5 at 9:8:7:6:5) bring 181/35 level-1 fruits per drop at best.
        EXPECT_GE(row.Level_step, mass / (181.0 / 35.0) * 1.3) << row.Success_condition;
        if (row.List <= 10) {
            EXPECT_LE(top, 5);
            EXPECT_LE(row.Level_step, 50);
        }
        // Goal levels rise slowly: the largest of each block of 30 never falls and rises by at most 1.
        blockTop = std::max(blockTop, top);
        if (row.List % 30 == 0) {
            // Zero means that no block is finished yet, so the first block has nothing to be
            // compared with. A finished block has a top of at least 2, because each row has a goal
            // and each goal level is at least 2.
            if (previousBlockTop) {
                EXPECT_GE(blockTop, previousBlockTop);
                EXPECT_LE(blockTop, previousBlockTop + 1);
            }
            previousBlockTop = blockTop;
            blockTop = 0;
        }
    }
}

TEST_F(ExcelDataMgrTest, ShippedTextsCoverEveryKeyTheCodeAsksForInAllLanguages) {
    ASSERT_TRUE(mgr.InitData(ReadFile(ShippedConfigPath())).Ok());
    // The UTF-8 bytes of a no-break space. Keys are compared byte by byte, so a plain space would
    // not find the row. It is joined in as a separate string because "\xa0" written directly
    // before "all" would take the a as another hex digit.
    const std::string nbsp = "\xc2\xa0";
    const std::string keys[] = {
        "Level",
        "Time Remaining",
        "Get {0} fruits for free",
        "Watch a short video for {0} fruits",
        "Today's Personal Ranking",
        "Today's Global Ranking",
        "Month's Personal Ranking",
        "Month's Global Ranking",
        "All Time Personal Ranking",
        "All Time Global Ranking",
        "Defeated" + nbsp + "{0}" + nbsp + "players" + nbsp + "all" + nbsp + "over" + nbsp + "the" + nbsp + "world!",
        "Would you tell us any comments, suggestions or issues you may have?",
        "How do you like our game?",
        "The best popular game-Pomelade,Please download  it:",
    };
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        const auto& rows = mgr.Config().language;
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const languageDefine& r) { return r.ID == key; });
        ASSERT_NE(row, rows.end());
        const bool placeholder = key.find("{0}") != std::string::npos;
        for (std::string_view language : ExcelDataMgr::kLanguageOrder) {
            // Looks the column up by its name. The null check has to stop the test, since the
            // lines below dereference the pointer.
            const std::string* text = row->Find(language);
            ASSERT_NE(text, nullptr);
            EXPECT_FALSE(text->empty()) << language;
            // A translation must keep the placeholder, once; one without a key must not invent one.
            size_t count = 0;
            for (size_t at = text->find("{0}"); at != std::string::npos; at = text->find("{0}", at + 1)) ++count;
            EXPECT_EQ(count, placeholder ? 1u : 0u) << language << ": " << *text;
        }
    }
}
