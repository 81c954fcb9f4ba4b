// The end-of-game score post: what goes out, the country rule, and the boards fetched afterwards in
// every outcome.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/data/GlobalDataManager.h"
#include "game/leaderboard/EndGameScorePost.h"
#include "game/leaderboard/RankManager.h"
#include "game/localization/LocalizationMgr.h"
#include "tests/game/leaderboard/RankTestFixture.h"

namespace {

// Plays the end of a game against a loopback HTTP server that records what it receives.
// StartEndGameScorePost returns a task; Wait runs it to its result, and RunUntil then keeps going
// until the log shows that the round of board requests is over. Only after that are the request
// bodies and log lines complete enough to compare. The expected order is the score first, then the
// boards with RankID 3, 4 and 5, and the boards follow even when the score was refused or not
// sent.
class EndGameScorePostTest : public ranktest::RankTest {};

std::vector<std::string> Bodies(const looptest::LoopbackHttpServer& server) {
    std::vector<std::string> bodies;
    for (const auto& r : server.Requests()) bodies.push_back(r.body);
    return bodies;
}

TEST_F(EndGameScorePostTest, EndGamePostSendsTheScoreThenFetchesTheBoards) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    server.Respond([](const looptest::RecordedRequest& r, size_t) { return ranktest::BoardsByKind(r); });
    VantryRankHelper::SetRankUrl(server.Url());
    // ChineseTraditional has to go out as the country "Chinese", in the body as well as in the
    // log.
    ASSERT_TRUE(LocalizationMgr::SetDeviceLanguageOverride("ChineseTraditional"));
    GlobalDataManager::Instance().UserName("Zo\xC3\xAB");
    const std::string id = GlobalDataManager::Instance().UserID();

    EXPECT_TRUE(Wait(StartEndGameScorePost(1234)));
    ASSERT_TRUE(RunUntil([&] { return log.Count("加载排行榜成功") == 1; }));

    const std::string post = R"({"UserID":")" + id + R"(","Username":"Zo\u00EB","Score":1234,"Country":"Chinese"})";
    EXPECT_EQ(Bodies(server), (std::vector<std::string>{post, R"({"RankID":3})",
                                                        R"({"RankID":4})", R"({"RankID":5})"}));
    // The success line, then the four values on lines of their own.
    const auto at = std::find(log.lines.begin(), log.lines.end(), "EndGameScorePost: 分数发送成功");
    ASSERT_NE(at, log.lines.end());
    // Guards the range below: at + 5 is valid only if the success line and four more are there.
    ASSERT_GE(log.lines.end() - at, 5);
    EXPECT_EQ(std::vector<std::string>(at + 1, at + 5),
              (std::vector<std::string>{"EndGameScorePost: " + id, "EndGameScorePost: Zo\xC3\xAB",
                                        "EndGameScorePost: 1234", "EndGameScorePost: Chinese"}));
    ASSERT_TRUE(RankManager::Instance().rankData_month_allServer.has_value());
}

TEST_F(EndGameScorePostTest, EndGameBoardsAreFetchedAfterEveryOutcomeOfThePost) {
    struct Case {
        const char* name;
        bool hasName;
        int postStatus;
        bool posted;
        size_t requests;
    };
    // Four requests are the post and three boards. Without a name no post goes out, which leaves
    // three and a false result.
    const std::vector<Case> cases = {
        {"taken", true, 200, true, 4},
        {"server error", true, 500, false, 4},
        {"no name yet", false, 200, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Relaunch();
        // Log counts add up over a whole test, so the lines of the previous case must go before
        // the waits for 1 and 2 below.
        log.lines.clear();
        looptest::LoopbackHttpServer server;
        ASSERT_TRUE(server.Running());
        server.Respond([&](const looptest::RecordedRequest& r, size_t) {
            // The bodies of board requests hold just a RankID, so the "Score" member tells the
            // post apart.
            if (r.body.find("\"Score\"") != std::string::npos) return looptest::CannedAnswer{c.postStatus, ""};
            return ranktest::BoardsByKind(r);
        });
        VantryRankHelper::SetRankUrl(server.Url());
        GlobalDataManager::Instance().UserName(c.hasName ? "Ann" : "");
        // The game made the manager at start-up; its first round is done before the game ends.
        RankManager::Instance();
        ASSERT_TRUE(RunUntil([&] { return log.Count("加载排行榜成功") == 1; }));
        // Taken once the first round is over, so its requests stay out of the difference checked
        // below.
        const size_t before = server.RequestCount();

        EXPECT_EQ(Wait(StartEndGameScorePost(77)), c.posted);
        ASSERT_TRUE(RunUntil([&] { return log.Count("加载排行榜成功") == 2; }));
        const std::vector<std::string> bodies = Bodies(server);
        ASSERT_EQ(bodies.size() - before, c.requests);
        EXPECT_EQ(std::vector<std::string>(bodies.end() - 3, bodies.end()),
                  (std::vector<std::string>{R"({"RankID":3})", R"({"RankID":4})", R"({"RankID":5})"}));
        EXPECT_EQ(log.Count("分数发送成功"), c.posted ? 1 : 0);
        EXPECT_EQ(log.Count("请求发送分数接口返回了错误码:500"), c.postStatus == 500 ? 1 : 0);
    }
}

TEST_F(EndGameScorePostTest, EndGamePostWithNothingListeningDoesNotHoldTheGame) {
    VantryRankHelper::SetRankUrl("http://127.0.0.1:" + std::to_string(looptest::ClosedLoopbackPort()) +
                                 "/tavrin-waterrank-user02");
    GlobalDataManager::Instance().UserName("Ann");
    const eng::Task<bool> task = StartEndGameScorePost(5);
    EXPECT_FALSE(task.IsDone());  // it returned at once, before any answer
    EXPECT_FALSE(Wait(task));
    // The line appears although all three fetches fail here, so it marks the end of a round, not
    // its success. Error code 0 stands for no HTTP answer at all.
    ASSERT_TRUE(RunUntil([&] { return log.Count("加载排行榜成功") == 1; }));
    EXPECT_EQ(log.Count("请求发送分数接口返回了错误码:0"), 1);
    EXPECT_EQ(log.Count("-->接口返回了错误码:0"), 3);
}

}  // namespace
