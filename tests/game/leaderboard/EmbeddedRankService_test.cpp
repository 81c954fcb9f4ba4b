// The boards of this computer: with no service set, the game's own client reaches the service
// code in-process over ranks.sqlite3 in the data folder, so earlier games show on the world boards
// (after a restart too); a damaged file is set aside and a fresh one started.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <sqlite3.h>

#include "game/data/GlobalDataManager.h"
#include "game/core/Launcher.h"
#include "game/leaderboard/EndGameScorePost.h"
#include "game/leaderboard/RankManager.h"
#include "game/leaderboard/VantryRankHelper.h"
#include "server/EmbeddedRankService.h"
#include "support/RunGame.h"
#include "tests/game/leaderboard/RankTestFixture.h"
#include "tests/server/PercentChecks.h"

namespace fs = std::filesystem;

namespace {

using rankd::EmbeddedRankService;

class EmbeddedRanks : public ranktest::RankTest {
protected:
    /// Starts the boards in the test's folder and points the client at them, as the program does.
    bool Start(EmbeddedRankService& ranks, std::string& error) {
        return ranks.Start(folder.path, kLocalRankHost, error) && VantryRankHelper::SetHost(kLocalRankHost);
    }
};

TEST_F(EmbeddedRanks, EarlierGamesShowOnTheWorldBoardsAcrossRestarts) {
    auto ranks = std::make_unique<EmbeddedRankService>();
    std::string error;
    ASSERT_TRUE(Start(*ranks, error)) << error;
    EXPECT_EQ(VantryRankHelper::rankUrl(), "https://pomelade-rankd.invalid/tavrin-waterrank-user02");
    GlobalDataManager::Instance().UserName("Ann");
    EXPECT_TRUE(Wait(StartEndGameScorePost(420)));
    ASSERT_TRUE(RunUntil([&] { return log.Count("加载排行榜成功") >= 1 && RankManager::Instance().rankData_historybest_allServer &&
                                      !RankManager::Instance().rankData_historybest_allServer->Rank.empty(); }));
    const auto& best = RankManager::Instance().rankData_historybest_allServer->Rank;
    ASSERT_EQ(best.size(), 1u);
    EXPECT_EQ(best[0].Username, "Ann");
    EXPECT_EQ(best[0].History_Score, "420");

    // The runtime goes first (its shutdown stops the requests), then the service.
    runtime.reset();
    ranks.reset();
    StartRun();
    ranks = std::make_unique<EmbeddedRankService>();
    ASSERT_TRUE(Start(*ranks, error)) << error;
    const auto board = Wait(VantryRankHelper::GetRankData(RankRequestType::DailyWithAllServer, ""));
    ASSERT_TRUE(board);
    const auto& today = static_cast<const ServerAllRankData_Daily&>(*board).Rank;
    ASSERT_EQ(today.size(), 1u);
    EXPECT_EQ(today[0].Day_Score, "420");
    runtime.reset();
}

TEST_F(EmbeddedRanks, TellsTheShareOfPlayersAScoreBeatsFromTheirAllTimeBests) {
    EmbeddedRankService ranks;
    std::string error;
    ASSERT_TRUE(Start(ranks, error)) << error;
    for (const std::string& body : percenttest::PostBodies())
        ASSERT_TRUE(Wait(VantryRankHelper::HttpPost(VantryRankHelper::rankUrl(), body)).Succeeded()) << body;
    percenttest::CheckPercents([&](int score) { return Wait(VantryRankHelper::GetPercent(score)); });
    runtime.reset();
}

std::vector<fs::path> SetAside(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("ranks.sqlite3.damaged-", 0) == 0 &&
            entry.path().filename().string().find("-wal") == std::string::npos &&
            entry.path().filename().string().find("-shm") == std::string::npos)
            out.push_back(entry.path());
    return out;
}

// A real board file whose first index page is overwritten: SQLite opens it and answers queries
// that do not touch the index; only the check finds it.
void BreakAnIndex(const fs::path& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    int page = 0, pageSize = 0;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master "
                           "WHERE type = 'index' AND rootpage > 0 LIMIT 1", -1, &statement, nullptr);
    if (sqlite3_step(statement) == SQLITE_ROW) {
        page = sqlite3_column_int(statement, 0);
        pageSize = sqlite3_column_int(statement, 1);
    }
    sqlite3_finalize(statement);
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_GT(page, 1);
    std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekp(static_cast<std::streamoff>(page - 1) * pageSize);
    bytes << std::string(64, '\xee');
}

// Only damage sets the file aside: one line each time, and never over an earlier copy, so three
// damaged starts within a second leave three copies.
TEST_F(EmbeddedRanks, ADamagedFileIsSetAsideWithOneLineNeverOverAnEarlierCopy) {
    const fs::path file = folder.path / EmbeddedRankService::kFileName;
    const auto damage = [&](int kind) {
        switch (kind) {
            case 0: std::ofstream(file, std::ios::trunc) << std::string(8192, '#'); break;
            case 1: {
                auto ranks = std::make_unique<EmbeddedRankService>();
                std::string error;
                ASSERT_TRUE(Start(*ranks, error)) << error;
                GlobalDataManager::Instance().UserName("Ann");
                EXPECT_TRUE(Wait(StartEndGameScorePost(420)));
                runtime.reset();
                ranks.reset();
                StartRun();
                BreakAnIndex(file);
                break;
            }
            case 2:  // a folder where the file belongs
                for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
                fs::create_directory(file);
                break;
        }
    };
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        const size_t before = SetAside(folder.path).size();
        damage(kind);
        const int linesBefore = log.Count("is damaged");
        EmbeddedRankService ranks;
        std::string error;
        ASSERT_TRUE(Start(ranks, error)) << error;
        EXPECT_EQ(log.Count("is damaged"), linesBefore + 1);
        EXPECT_EQ(SetAside(folder.path).size(), before + 1);
        EXPECT_TRUE(fs::is_regular_file(file));
        EXPECT_TRUE(Wait(VantryRankHelper::GetRankData(RankRequestType::HistoryBestWithAllServer, "")));
        runtime.reset();
        StartRun();
    }
}

// A file from a newer game says nothing about damage: it stays, and this run has no boards.
TEST_F(EmbeddedRanks, AFileItCannotUseButIsNotDamagedIsKept) {
    const fs::path file = folder.path / EmbeddedRankService::kFileName;
    {
        EmbeddedRankService ranks;
        std::string error;
        ASSERT_TRUE(Start(ranks, error)) << error;
        runtime.reset();
    }
    StartRun();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE rankd_meta SET value = '999' WHERE key = 'schema_version'", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EmbeddedRankService ranks;
    std::string error;
    EXPECT_FALSE(Start(ranks, error));
    EXPECT_TRUE(SetAside(folder.path).empty());
    EXPECT_EQ(log.Count("is kept as it is"), 1);
    runtime.reset();
}

struct EmbeddedRanksProgram : ProgramRunTest {};

TEST_F(EmbeddedRanksProgram, TheGameWithNoSettingsFetchesItsOwnEarlierScores) {
    const RunResult first = Run("--autoplay 1 --seed 4 --bot-name Ann --report -", "data");  // a game lost, so posted
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_TRUE(fs::exists(dir / "data" / EmbeddedRankService::kFileName));
    // The next start's first fetch, before any game of its own, already has Ann's score.
    const RunResult second = Run("--autoplay 1 --seed 2 --log", "data");
    ASSERT_EQ(second.status, 0) << second.out;
    const size_t fetched = second.out.find("DailyWithAllServer结果成功");
    ASSERT_NE(fetched, std::string::npos) << second.out;
    EXPECT_NE(second.out.substr(fetched, second.out.find('\n', fetched) - fetched).find(R"("Username":"Ann")"),
              std::string::npos)
        << second.out;
}

}  // namespace
