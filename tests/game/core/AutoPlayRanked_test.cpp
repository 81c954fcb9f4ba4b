// The bot against a leaderboard service on the loopback: it names itself when asked, each lost
// game posts its score, and the boards are fetched again after every post; with nothing listening
// the same games are played without waiting.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "support/LoopbackHttpServer.h"
#include "support/RunGame.h"

namespace fs = std::filesystem;

namespace {

struct AutoPlayRanked : ProgramRunTest {
    static std::vector<int> Scores(const RunResult& r) {
        std::vector<int> out;
        // The report comes after any warning line (a service out of reach says so).
        const size_t start = r.out.rfind('{', 0) == 0 ? 0 : r.out.find("\n{") + 1;  // npos + 1: from the start
        const auto report = nlohmann::json::parse(r.out.substr(start), nullptr, false);
        if (report.is_discarded()) return out;
        for (const auto& g : report["games"]) out.push_back(g["score"].get<int>());
        return out;
    }
};

TEST_F(AutoPlayRanked, EachLostGamePostsItsScoreThenFetchesTheThreeBoards) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    server.Respond([](const looptest::RecordedRequest& request, size_t) -> looptest::CannedAnswer {
        if (request.body.find("\"RankID\"") != std::string::npos)
            return {200, R"({"Rank":[{"UserID":"a1","Username":"Ann","Country":"English","Day_Score":"300"}]})"};
        return {200, "{}"};
    });
    const RunResult r =
        Run("--autoplay 2 --seed 4 --bot-name 'Zoë \"Z\"' --report - --rank-url " + server.Url(), "served");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<int> scores = Scores(r);
    ASSERT_EQ(scores.size(), 2u) << r.out;

    const std::vector<looptest::RecordedRequest> requests = server.Requests();
    std::vector<size_t> posts;
    for (size_t i = 0; i < requests.size(); ++i)
        if (requests[i].body.find("\"Score\"") != std::string::npos) posts.push_back(i);
    ASSERT_EQ(posts.size(), 2u);
    for (size_t g = 0; g < posts.size(); ++g) {
        const looptest::RecordedRequest& post = requests[posts[g]];
        EXPECT_EQ(post.path, "/tavrin-waterrank-user02");
        // Members in order, compact, the name escaped as typed.
        const auto body = nlohmann::ordered_json::parse(post.body, nullptr, false);
        ASSERT_FALSE(body.is_discarded()) << post.body;
        std::vector<std::string> keys;
        for (const auto& item : body.items()) keys.push_back(item.key());
        EXPECT_EQ(keys, (std::vector<std::string>{"UserID", "Username", "Score", "Country"}));
        EXPECT_EQ(body["Username"], "Zoë \"Z\"");
        EXPECT_NE(post.body.find(R"("Username":"Zo\u00EB \"Z\"")"), std::string::npos) << post.body;
        EXPECT_EQ(body["Score"], scores[g]);
        EXPECT_EQ(body["UserID"].get<std::string>().size(), 36u);
        ASSERT_GE(requests.size(), posts[g] + 4);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(requests[posts[g] + 1 + k].body, "{\"RankID\":" + std::to_string(3 + k) + "}")
                << "request " << posts[g] + 1 + k << " after post " << g;
    }

    // Nothing listening: the same games, and no waiting on the network.
    const RunResult closed = Run("--autoplay 2 --seed 4 --report - --rank-url http://127.0.0.1:" +
                                     std::to_string(looptest::ClosedLoopbackPort()) + "/tavrin-waterrank-user02",
                                 "closed");
    ASSERT_EQ(closed.status, 0) << closed.out;
    EXPECT_EQ(Scores(closed), scores);
}

}  // namespace
