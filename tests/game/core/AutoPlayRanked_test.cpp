// The bot against a leaderboard service on the loopback: it names itself when asked, each lost
// game posts its score, and the boards and the share of players beaten are fetched after every post; with nothing listening
// the same games are played without waiting.
#include <gtest/gtest.h>

#include <algorithm>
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
    std::vector<size_t> posts, replays;
    for (size_t i = 0; i < requests.size(); ++i) {
        if (requests[i].path == "/replay") replays.push_back(i);
        else if (requests[i].body.find("\"UserID\"") != std::string::npos) posts.push_back(i);
    }
    ASSERT_EQ(posts.size(), 2u);
    // Each score taken is followed by its game's replay, for the same player, with that score.
    ASSERT_EQ(replays.size(), 2u);
    for (size_t g = 0; g < replays.size(); ++g) {
        EXPECT_GT(replays[g], posts[g]);
        const auto replay = nlohmann::json::parse(requests[replays[g]].body, nullptr, false);
        ASSERT_TRUE(replay.is_object()) << requests[replays[g]].body.substr(0, 200);
        EXPECT_EQ(replay["UserID"], nlohmann::json::parse(requests[posts[g]].body)["UserID"]);
        EXPECT_NE(replay["Replay"].get<std::string>().find("\nend "), std::string::npos);
        EXPECT_NE(replay["Replay"].get<std::string>().find(" " + std::to_string(scores[g]) + " "), std::string::npos);
    }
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
        // After the post: the three boards one after the other, and the share of players the score
        // beat (asked beside them, while the lose window is still up: the bot may restart first).
        std::vector<std::string> after;
        const size_t end = g + 1 < posts.size() ? posts[g + 1] : requests.size();
        for (size_t i = posts[g] + 1; i < end; ++i)
            if (requests[i].path != "/replay") after.push_back(requests[i].body);
        const std::string percent = "{\"RankID\":6,\"Score\":" + std::to_string(scores[g]) + "}";
        EXPECT_LE(std::count(after.begin(), after.end(), percent), 1) << "after post " << g;
        std::erase(after, percent);
        EXPECT_EQ(after, (std::vector<std::string>{R"({"RankID":3})", R"({"RankID":4})", R"({"RankID":5})"}))
            << "after post " << g;
    }

    // Nothing listening: the same games, and no waiting on the network.
    const RunResult closed = Run("--autoplay 2 --seed 4 --report - --rank-url http://127.0.0.1:" +
                                     std::to_string(looptest::ClosedLoopbackPort()) + "/tavrin-waterrank-user02",
                                 "closed");
    ASSERT_EQ(closed.status, 0) << closed.out;
    EXPECT_EQ(Scores(closed), scores);
    // Every post and board failed: one line says so for the run.
    EXPECT_EQ(closed.out.rfind("pomelade: the leaderboard service http://127.0.0.1:", 0), 0u) << closed.out;
    EXPECT_EQ(closed.out.find("pomelade:", 1), std::string::npos) << closed.out;
}

}  // namespace
