// RankManager against a real server on 127.0.0.1: the start-up fetch, one request after the other,
// failures emptying their entry, the getters, and two fetches in flight at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/leaderboard/RankManager.h"
#include "tests/game/leaderboard/RankTestFixture.h"

namespace {

// Adds nothing to the shared fixture; it gives these tests their own suite name.
class RankManagerTest : public ranktest::RankTest {};

// Keeps the order in which the server recorded the requests, so comparing with kThreeBoards checks
// the sequence as well as the content.
std::vector<std::string> Bodies(const looptest::LoopbackHttpServer& server) {
    std::vector<std::string> bodies;
    for (const auto& r : server.Requests()) bodies.push_back(r.body);
    return bodies;
}

// The request bodies of one full round, in order: today's board, the month's, then all time.
const std::vector<std::string> kThreeBoards = {R"({"RankID":3})", R"({"RankID":4})", R"({"RankID":5})"};

TEST_F(RankManagerTest, StartUpFetchesTheThreeBoardsOneAfterTheOther) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    server.Respond([](const looptest::RecordedRequest& r, size_t i) {
        looptest::CannedAnswer a = ranktest::BoardsByKind(r);
        // Only the first answer is held back. That opens a gap in which a second request sent too
        // early would be seen.
        if (i == 0) a.delayMs = 300;
        return a;
    });
    VantryRankHelper::SetRankUrl(server.Url());

    // The first call to Instance() creates the manager and starts the fetch at once, as the log
    // line shows before any frame has run. The address therefore has to be set beforehand.
    RankManager& manager = RankManager::Instance();
    EXPECT_EQ(log.Count("RankManager: 开始加载排行榜"), 1);
    ASSERT_TRUE(RunUntil([&] { return server.RequestCount() == 1; }));
    // Half of the 300 ms delay: today's answer can't be in yet, so a count of one means the next
    // request is waiting for it.
    looptest::RunFramesFor(*runtime, 150);
    EXPECT_EQ(server.RequestCount(), 1u);  // the month board waits for today's
    ASSERT_TRUE(RunUntil([&] { return log.Count("RankManager: 加载排行榜成功") == 1; }));

    EXPECT_EQ(Bodies(server), kThreeBoards);
    ASSERT_TRUE(manager.rankData_daily_allServer.has_value());
    ASSERT_EQ(manager.rankData_daily_allServer->Rank.size(), 2u);
    EXPECT_EQ(manager.rankData_daily_allServer->Rank[1].Username, "Bo");
    ASSERT_TRUE(manager.rankData_month_allServer.has_value());
    EXPECT_EQ(manager.rankData_month_allServer->Rank.at(0).Month_Score, "900");
    ASSERT_TRUE(manager.rankData_historybest_allServer.has_value());
    EXPECT_EQ(manager.rankData_historybest_allServer->Rank.at(0).History_Score, "5000");
}

TEST_F(RankManagerTest, AFailedFetchEmptiesOnlyItsOwnEntry) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    // Captured by reference, so the same server can answer the first round in full and fail the
    // month in the second.
    bool failMonth = false;
    server.Respond([&](const looptest::RecordedRequest& r, size_t) {
        if (failMonth && r.body == R"({"RankID":4})") return looptest::CannedAnswer{500, ""};
        return ranktest::BoardsByKind(r);
    });
    VantryRankHelper::SetRankUrl(server.Url());
    RankManager& manager = RankManager::Instance();
    ASSERT_TRUE(RunUntil([&] { return log.Count("加载排行榜成功") == 1; }));
    ASSERT_TRUE(manager.rankData_month_allServer.has_value());

    failMonth = true;
    manager.Reacquire();
    // The closing log line counts finished rounds, not successful boards: it appears again
    // although the month failed.
    ASSERT_TRUE(RunUntil([&] { return log.Count("加载排行榜成功") == 2; }));
    EXPECT_TRUE(manager.rankData_daily_allServer.has_value());
    // The earlier month board is dropped rather than kept as stale data. The all-time board,
    // fetched after the failure, is still there, so one failure doesn't end the round.
    EXPECT_FALSE(manager.rankData_month_allServer.has_value());
    EXPECT_TRUE(manager.rankData_historybest_allServer.has_value());
    // Two rounds of three; the failed request isn't repeated.
    EXPECT_EQ(server.RequestCount(), 6u);
}

TEST_F(RankManagerTest, GettersGiveTheCacheElseFetchWithoutCaching) {
    // No network at start-up: every entry stays empty, and the manager still finishes its round.
    VantryRankHelper::SetRankUrl("http://127.0.0.1:" + std::to_string(looptest::ClosedLoopbackPort()) + "/p");
    RankManager& manager = RankManager::Instance();
    ASSERT_TRUE(RunUntil([&] { return log.Count("加载排行榜成功") == 1; }));
    EXPECT_FALSE(manager.rankData_daily_allServer || manager.rankData_month_allServer ||
                 manager.rankData_historybest_allServer);
    // With an empty cache the getter makes its own request, which fails on the closed port and
    // ends without a value.
    EXPECT_FALSE(Wait(manager.GetRankData_month_allServer()).has_value());

    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    server.Respond([](const looptest::RecordedRequest& r, size_t) { return ranktest::BoardsByKind(r); });
    VantryRankHelper::SetRankUrl(server.Url());
    const auto direct = Wait(manager.GetRankData_history_allServer());
    ASSERT_TRUE(direct.has_value());
    EXPECT_EQ(direct->Rank.at(0).Username, "Cy");
    // The fetched board goes to the caller only. The entry stays empty, and the single request
    // below shows that the getter asked for just the board it needed.
    EXPECT_FALSE(manager.rankData_historybest_allServer.has_value());
    EXPECT_EQ(Bodies(server), std::vector<std::string>{R"({"RankID":5})"});

    manager.Reacquire();
    ASSERT_TRUE(RunUntil([&] { return log.Count("加载排行榜成功") == 2; }));
    const auto cached = manager.GetRankData_daily_allServer();
    // Served from the cache, the task is done on return and its result can be read without running
    // a frame.
    ASSERT_TRUE(cached.IsDone());
    ASSERT_TRUE(cached.Result().has_value());
    EXPECT_EQ(cached.Result()->Rank.size(), 2u);
    EXPECT_TRUE(manager.GetRankData_month_allServer().IsDone());
    EXPECT_TRUE(manager.GetRankData_history_allServer().IsDone());
    // One direct fetch plus a round of three; the three getter calls above added none.
    EXPECT_EQ(server.RequestCount(), 4u);
}

TEST_F(RankManagerTest, TwoFetchesInFlightLeaveTheLaterFinishedBoard) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    server.Respond([](const looptest::RecordedRequest& r, size_t i) {
        looptest::CannedAnswer a = ranktest::BoardsByKind(r);
        // The first run's board of today is answered last.
        if (i == 0) a = {200, R"({"Rank":[{"Username":"late","Day_Score":"1"}]})", 400};
        // The second request is today's board of the second run and is answered at once, so it is
        // stored while the first run still waits out its 400 ms.
        if (i == 1) a = {200, R"({"Rank":[{"Username":"early","Day_Score":"2"}]})"};
        return a;
    });
    VantryRankHelper::SetRankUrl(server.Url());
    RankManager& manager = RankManager::Instance();
    // The first request must have reached the server before Reacquire starts the second run;
    // otherwise index 0 might not belong to the first one.
    ASSERT_TRUE(RunUntil([&] { return server.RequestCount() == 1; }));
    manager.Reacquire();
    ASSERT_TRUE(RunUntil([&] { return log.Count("加载排行榜成功") == 2; }));
    EXPECT_EQ(server.RequestCount(), 6u);
    ASSERT_TRUE(manager.rankData_daily_allServer.has_value());
    // Each run stores its board when the answer comes, so the last to finish wins, even though it
    // started first.
    EXPECT_EQ(manager.rankData_daily_allServer->Rank.at(0).Username, "late");
}

TEST_F(RankManagerTest, AFetchEndsWithItsManager) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    // The 200 ms delay leaves time to destroy the manager while its first request is still open.
    server.Answer({200, "{}", 200});
    VantryRankHelper::SetRankUrl(server.Url());
    RankManager::Instance();
    ASSERT_TRUE(RunUntil([&] { return server.RequestCount() == 1; }));
    runtime->GetScene().DestroyImmediate(&RankManager::Instance().gameObject());
    // Asked without creating: Instance() could bring up a new manager here, whose own fetch would
    // spoil the counts below.
    EXPECT_EQ(RankManager::InstanceNotAutoCreate(), nullptr);
    // Twice the answer's delay, so the answer has come and gone. The count stays at one because
    // the month request would have been the manager's next step.
    looptest::RunFramesFor(*runtime, 400);
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(log.Count("加载排行榜成功"), 0);
}

}  // namespace
