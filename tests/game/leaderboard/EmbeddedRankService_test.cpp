// The boards of this computer: with no service set, the game's own client reaches the service
// code in-process over ranks.sqlite3 in the data folder, so earlier games show on the world boards
// (after a restart too); a damaged file is set aside and a fresh one started.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

TEST_F(EmbeddedRanks, ADamagedFileIsSetAsideAndAFreshOneStarted) {
    const fs::path file = folder.path / EmbeddedRankService::kFileName;
    std::ofstream(file) << std::string(8192, '#');
    EmbeddedRankService ranks;
    std::string error;
    ASSERT_TRUE(Start(ranks, error)) << error;
    EXPECT_EQ(log.Count("is kept as"), 1);
    int aside = 0;
    for (const auto& entry : fs::directory_iterator(folder.path))
        if (entry.path().filename().string().rfind("ranks.sqlite3.damaged-", 0) == 0) {
            ++aside;
            EXPECT_EQ(fs::file_size(entry.path()), 8192u);
        }
    EXPECT_EQ(aside, 1);
    const auto board = Wait(VantryRankHelper::GetRankData(RankRequestType::HistoryBestWithAllServer, ""));
    EXPECT_TRUE(board);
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
