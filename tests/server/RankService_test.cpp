// The service's protocol as the game speaks it, the periods turning at 15:00 UTC, the top-N cut,
// the country boards, every refusal, and the boards kept in memory until a post.
#include <gtest/gtest.h>

#include <thread>

#include "protocol/RankRecords.h"
#include "game/leaderboard/VantryRankHelper.h"
#include "tests/server/ServiceFixture.h"

namespace {

using namespace std::chrono;
using servicetest::ServiceTest;

// Compares whole response bodies, so a change in key order, spacing or in scores being sent as
// strings fails here. The parsing at the end then checks that the client's own reader accepts the
// same bytes.
TEST_F(ServiceTest, AnswersTheBoardsByteForByteAsTheClientReadsThem) {
    Start();
    // The client's own bodies: the name travels as \u escapes.
    ASSERT_EQ(PostBody(VantryRankHelper::PostBody("u-1", "Zoë \"Z\"", 120, "English")).status, 200);
    // Posted second but with the higher score, so its first place on the boards below can only
    // come from sorting by score.
    ASSERT_EQ(PostBody(VantryRankHelper::PostBody("u-2", "Bo", 300, "French")).status, 200);

    // The key of the score depends on the board: Day_Score on 3, Month_Score on 4 and
    // History_Score on 5, while the other three keys stay the same.
    EXPECT_EQ(BoardText(3), R"({"Rank":[{"UserID":"u-2","Username":"Bo","Country":"French","Day_Score":"300"},)"
                            R"({"UserID":"u-1","Username":"Zoë \"Z\"","Country":"English","Day_Score":"120"}]})");
    EXPECT_EQ(BoardText(4), R"({"Rank":[{"UserID":"u-2","Username":"Bo","Country":"French","Month_Score":"300"},)"
                            R"({"UserID":"u-1","Username":"Zoë \"Z\"","Country":"English","Month_Score":"120"}]})");
    // Of the two players only u-2 posted with French, so the country board drops u-1 although both
    // are on the world board.
    EXPECT_EQ(BoardText(1, "French"), R"({"Rank":[{"UserID":"u-2","Username":"Bo","Country":"French","Day_Score":"300"}]})");
    // A country nobody posted from is an empty array with status text intact, whereas board 0
    // below answers with an empty object. The two shapes are not interchangeable for the client.
    EXPECT_EQ(BoardText(2, "German"), R"({"Rank":[]})");
    EXPECT_EQ(BoardText(0), R"({"Rank":{}})");

    // What the client makes of them.
    std::string error;
    auto all = ParseRankResponse(RankRequestType::HistoryBestWithAllServer, BoardText(5), error);
    ASSERT_TRUE(all) << error;
    // The cast is unchecked, so it must name the type that belongs to the request type given to
    // ParseRankResponse above. Changing one without the other would be undefined behaviour.
    const auto& rank = static_cast<const ServerAllRankData_HistoryBest&>(*all).Rank;
    // Fatal on purpose, because the next lines index the second entry.
    ASSERT_EQ(rank.size(), 2u);
    EXPECT_EQ(rank[1].Username, "Zoë \"Z\"");
    EXPECT_EQ(rank[1].History_Score, "120");
    // The empty object of board 0 has to parse as a personal rank without an error.
    EXPECT_TRUE(ParseRankResponse(RankRequestType::PersonalRank, BoardText(0), error)) << error;
}

TEST_F(ServiceTest, BoardsHoldTheTopPlacesOnly) {
    rankd::ServiceDef def;
    def.topPlaces = 3;
    Start(def);
    // Posts 10, 20, 30, 40 and 50 in rising order, so the board is full after the third post and
    // each later one has to push out the lowest place.
    for (int i = 1; i <= 5; ++i) ASSERT_EQ(Score("u" + std::to_string(i), "P", i * 10).status, 200);
    std::string error;
    auto board = ParseRankResponse(RankRequestType::DailyWithAllServer, BoardText(3), error);
    ASSERT_TRUE(board) << error;
    std::vector<std::string> scores;
    // Scores arrive as text, so they are collected and compared as strings. With three places, 20
    // and 10 are gone.
    for (const auto& e : static_cast<const ServerAllRankData_Daily&>(*board).Rank) scores.push_back(e.Day_Score);
    EXPECT_EQ(scores, (std::vector<std::string>{"50", "40", "30"}));
}

TEST_F(ServiceTest, DaysAndMonthsTurnAt15Utc) {
    Start();
    // The service reads its time from this fixture variable, so the test moves the clock by
    // assignment and needs no waiting. This is the last second before a turn.
    now = sys_days{year{2026} / January / 31} + hours{14} + minutes{59} + seconds{59};
    ASSERT_EQ(Score("a", "Ann", 100).status, 200);
    EXPECT_NE(BoardText(3).find("\"100\""), std::string::npos);

    now += seconds{1};  // 15:00:00 on the 31st: a new day, still January's month
    EXPECT_EQ(BoardText(3), R"({"Rank":[]})");
    EXPECT_NE(BoardText(4).find("\"100\""), std::string::npos);
    // Falls in the ranking day that runs from 15:00 on January 31 to 15:00 on February 1.
    ASSERT_EQ(Score("b", "Bo", 50).status, 200);

    // The calendar already says February, but the turn is still a second away: Bo must still be on
    // the daily board and Ann's January score on the monthly one.
    now = sys_days{year{2026} / February / 1} + hours{14} + minutes{59} + seconds{59};
    EXPECT_NE(BoardText(3).find("\"Bo\""), std::string::npos);
    EXPECT_NE(BoardText(4).find("\"Ann\""), std::string::npos);

    now += seconds{1};  // 15:00:00 on the 1st: February begins
    EXPECT_EQ(BoardText(3), R"({"Rank":[]})");
    EXPECT_EQ(BoardText(4), R"({"Rank":[]})");
    // The all-time board has no period, so neither turn may remove Ann from it.
    EXPECT_NE(BoardText(5).find("\"Ann\""), std::string::npos);
}

// Hands each case straight to Handle and expects the given status plus exactly one more log line
// with "refused". Only after all cases is the all-time board checked for stray entries.
TEST_F(ServiceTest, RefusesBadRequestsWithA4xxAndALogLineAndStoresNothing) {
    Start();
    // The valid fields without their braces. Score cases wrap them as "{" + ok + the score + "}",
    // so the score is the only thing that can cause the refusal.
    const std::string ok = R"("UserID":"u","Username":"n","Country":"English")";
    struct Case {
        const char* what;
        std::string method, path, body;
        int status;
    };
    // Each body has one thing wrong, so a case shows which check caught it. The huge score is 2^64
    // - 1, which does not fit a signed 64-bit integer and would become -1 if it were forced into
    // one. A new check belongs here as a new row; the totals below follow from the array's size.
    const Case cases[] = {
        {"GET on the protocol", "GET", rankd::kRankPath, "", 405},
        {"unknown path", "POST", "/other", "{}", 404},
        {"a path that would forge a log line", "GET", "/x\n2026 pomelade-rankd: forged", "", 404},
        {"body over the cap", "POST", rankd::kRankPath, std::string(9000, ' '), 413},
        {"not JSON", "POST", rankd::kRankPath, "Score=5", 400},
        {"not an object", "POST", rankd::kRankPath, "[1,2]", 400},
        {"neither kind", "POST", rankd::kRankPath, "{}", 400},
        {"score as a string", "POST", rankd::kRankPath, "{" + ok + R"(,"Score":"100"})", 400},
        {"score with a fraction", "POST", rankd::kRankPath, "{" + ok + R"(,"Score":1.5})", 400},
        {"negative score", "POST", rankd::kRankPath, "{" + ok + R"(,"Score":-1})", 400},
        {"score over the cap", "POST", rankd::kRankPath, "{" + ok + R"(,"Score":1000001})", 400},
        {"huge score", "POST", rankd::kRankPath, "{" + ok + R"(,"Score":18446744073709551615})", 400},
        {"name missing", "POST", rankd::kRankPath, R"({"UserID":"u","Score":1,"Country":"English"})", 400},
        {"name a number", "POST", rankd::kRankPath, R"({"UserID":"u","Username":7,"Score":1,"Country":"English"})", 400},
        {"name of controls only", "POST", rankd::kRankPath, R"({"UserID":"u","Username":"\u0001\t","Score":1,"Country":"x"})", 400},
        {"name of zero-width characters only", "POST", rankd::kRankPath,
         R"({"UserID":"u","Username":"\u200B\u200D\u2060\uFEFF","Score":1,"Country":"x"})", 400},
        {"name of bidirectional controls only", "POST", rankd::kRankPath,
         R"({"UserID":"u","Username":"\u202E\u2067","Score":1,"Country":"x"})", 400},
        {"user id too long", "POST", rankd::kRankPath,
         R"({"UserID":")" + std::string(65, 'u') + R"(","Username":"n","Score":1,"Country":"x"})", 400},
        {"user id with a control", "POST", rankd::kRankPath, R"({"UserID":"u\n","Username":"n","Score":1,"Country":"x"})", 400},
        {"broken UTF-8", "POST", rankd::kRankPath, "{\"UserID\":\"u\",\"Username\":\"\xff\xfe\",\"Score\":1,\"Country\":\"x\"}", 400},
        {"lone surrogate", "POST", rankd::kRankPath, R"({"UserID":"u","Username":"\uD800","Score":1,"Country":"x"})", 400},
        {"board as a string", "POST", rankd::kRankPath, R"({"RankID":"3"})", 400},
        {"board as a fraction", "POST", rankd::kRankPath, R"({"RankID":3.5})", 400},
        {"unknown board", "POST", rankd::kRankPath, R"({"RankID":7})", 400},
        {"percentage without a score", "POST", rankd::kRankPath, R"({"RankID":6})", 400},
        {"percentage of a score as a string", "POST", rankd::kRankPath, R"({"RankID":6,"Score":"5"})", 400},
        {"percentage of a negative score", "POST", rankd::kRankPath, R"({"RankID":6,"Score":-1})", 400},
        {"percentage of a score over the cap", "POST", rankd::kRankPath, R"({"RankID":6,"Score":1000001})", 400},
        {"negative board", "POST", rankd::kRankPath, R"({"RankID":-1})", 400},
        {"country board without a country", "POST", rankd::kRankPath, R"({"RankID":1})", 400},
        {"country not a string", "POST", rankd::kRankPath, R"({"Country":5,"RankID":2})", 400},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, so the difference after the call is what this one request
        // logged.
        const size_t before = LogCount("refused");
        const rankd::ServiceResponse r = service->Handle({c.method, c.path, c.body, "10.9.8.7"});
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        EXPECT_EQ(LogCount("refused"), before + 1) << c.what;
    }
    // One line per case carries the sender's address, so a refusal logged without it, or logged
    // twice, upsets this total.
    EXPECT_EQ(LogCount("from 10.9.8.7"), std::size(cases));
    // The path with a line break in it must not reach the log raw, where the rest of it would look
    // like an entry of its own.
    EXPECT_EQ(LogCount("\n"), 0u);
    EXPECT_EQ(BoardText(5), R"({"Rank":[]})");
}

// The text is cut, not rounded: 2 of 3 is 66.666..., shown as 66.66, and 99999 of 100000 is
// 99.999, shown as 99.99. So 100 appears only when the two counts are equal, as with 7 of 7. With
// no players the answer is 0, not a division by zero.
TEST(RankPercent, RoundsDownToHundredthsWithoutTrailingZeros) {
    const struct {
        int64_t below, players;
        const char* text;
    } cases[] = {{0, 0, "0"}, {0, 5, "0"}, {1, 3, "33.33"}, {2, 3, "66.66"}, {1, 8, "12.5"},
                 {1, 2, "50"}, {9999, 10000, "99.99"}, {99999, 100000, "99.99"}, {7, 7, "100"}};
    for (const auto& c : cases) EXPECT_EQ(rankd::PercentText(c.below, c.players), c.text) << c.below << "/" << c.players;
}

TEST_F(ServiceTest, NamesAreCutAndStrippedOfControlCharacters) {
    rankd::ServiceDef def;
    // The limit counts characters, not bytes: "ab" and three melons are five characters but 14
    // bytes.
    def.maxNameLength = 5;
    Start(def);
    struct Case {
        std::string sent, kept;
    };
    // The raw literals carry JSON escapes that the service's parser decodes, while the last row's
    // escapes are resolved by the C++ compiler and travel as UTF-8. In the first row the outer
    // spaces, the tab, U+0085 and the null all go, which leaves "Ann".
    const Case cases[] = {
        {R"(  A\tn\u0085n\u0000  )", "Ann"},
        {"Zoëéèàü", "Zoëéè"},
        {"名前はとても長い", "名前はとて"},
        {"ab🍉🍉🍉🍉", "ab🍉🍉🍉"},  // four-byte characters are never split
        {"\u202Eabc\u202C", "abc"},  // bidirectional controls are removed
    };
    int user = 0;
    for (const Case& c : cases) {
        const std::string id = "n" + std::to_string(++user);
        // Scores run 999, 998 and so on, and each case has its own user id, so a case never
        // overwrites another one's name.
        ASSERT_EQ(Score(id, c.sent, 1000 - user).status, 200) << c.sent;
        std::string error;
        auto board = ParseRankResponse(RankRequestType::HistoryBestWithAllServer, BoardText(5), error);
        ASSERT_TRUE(board) << error;
        // Without this flag a player missing from the board would pass unnoticed, as the
        // comparison inside the loop would just not run.
        bool found = false;
        for (const auto& e : static_cast<const ServerAllRankData_HistoryBest&>(*board).Rank)
            if (e.UserID == id) {
                found = true;
                EXPECT_EQ(e.Username, c.kept) << c.sent;
            }
        EXPECT_TRUE(found) << c.sent;
    }
}

TEST_F(ServiceTest, PostsFromOneAddressAreLimited) {
    rankd::ServiceDef def;
    // Sixty a minute refills one post a second, and the burst lets three through at once.
    def.postsPerMinute = 60;
    def.postBurst = 3;
    Start(def);
    // The clock stands still during the loop, so nothing is refilled: three posts use up the burst
    // and the fourth is refused.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Score("a" + std::to_string(i), "A", 1, "English", "1.2.3.4").status, 200);
    EXPECT_EQ(Score("a9", "A", 1, "English", "1.2.3.4").status, 429);
    EXPECT_EQ(LogCount("429"), 1u);
    EXPECT_EQ(Score("b", "B", 1, "English", "5.6.7.8").status, 200);  // another address
    // A refused post must leave no trace on the board.
    EXPECT_EQ(BoardText(3).find("a9"), std::string::npos);
    now += seconds{1};  // one more post a second
    EXPECT_EQ(Score("a9", "A", 1, "English", "1.2.3.4").status, 200);
    // The second that passed earned one post, and a9 has just used it.
    EXPECT_EQ(Score("a10", "A", 1, "English", "1.2.3.4").status, 429);
}

TEST_F(ServiceTest, BoardsComeFromMemoryAndTakeEachPostThere) {
    rankd::ServiceDef def;
    // Zero lifts the limit. The clock never moves in this test, so with a limit on, the many posts
    // below would soon be refused.
    def.postsPerMinute = 0;
    def.topPlaces = 5;
    Start(def);
    BoardText(3);
    BoardText(3);
    BoardText(1, "English");
    BoardText(1, "English");
    // Four requests, two reads: the first request for a board reads the store and the repeat is
    // answered from memory. World and country boards are kept apart.
    EXPECT_EQ(store->reads.load(), 2);

    // The world board takes the post in memory; the country board is read again.
    ASSERT_EQ(Score("a", "Ann", 10).status, 200);
    EXPECT_NE(BoardText(3).find("Ann"), std::string::npos);
    EXPECT_NE(BoardText(1, "English").find("Ann"), std::string::npos);
    // The post cost no read for the world board and one for the country board, so the count goes
    // from 2 to 3.
    EXPECT_EQ(store->reads.load(), 3);

    // What the merge makes of a full board is what the store reads: the same bytes.
    for (const auto& [user, score] : {std::pair{"b", 30}, {"c", 20}, {"d", 5}, {"a", 40}, {"e", 20}, {"c", 25}, {"b", 1},
                                      {"f", 3}, {"g", 25}, {"h", 4}})
        ASSERT_EQ(Score(user, std::string("P") + user, score).status, 200);
    ASSERT_EQ(Score("b", "Bee", 2).status, 200);  // a new name with a lower score
    // Best scores are now a 40, b 30, c 25, g 25 and e 20, with d, f and h below the five places.
    // Neither b's 1 nor its 2 lowers the 30, yet the last post still changes the name to Bee. The
    // posts cover a rise within the board, a tie, an entry that pushes another out and some that
    // miss it.
    const std::string merged = BoardText(3);
    EXPECT_EQ(store->reads.load(), 3);
    servicetest::CountingStore& counting = *store;
    std::vector<rankd::BoardEntry> read;
    std::string error;
    // Asks the store directly, past the service's memory. Its order also decides how c and g, tied
    // at 25, must stand in the merged board.
    ASSERT_TRUE(counting.Top({rankd::Period::Day, rankd::DayKey(now), ""}, 5, read, error)) << error;
    std::string expected = R"({"Rank":[)";
    for (size_t i = 0; i < read.size(); ++i)
        expected += (i ? "," : "") + std::string(R"({"UserID":")") + read[i].userId + R"(","Username":")" +
                    read[i].username + R"(","Country":"English","Day_Score":")" + std::to_string(read[i].score) + "\"}";
    EXPECT_EQ(merged, expected + "]}");
    EXPECT_NE(merged.find(R"("Username":"Bee")"), std::string::npos) << merged;

    // Each player sees their own post on the next board they ask for, however the others interleave.
    std::vector<std::thread> players;
    // The threads count failures here instead of using test assertions, and the total is checked
    // once they have all ended.
    std::atomic<int> misses{0};
    for (int p = 0; p < 4; ++p)
        players.emplace_back([&, p] {
            // Scores climb from 101 to 140, above everything posted before, so the four players
            // fit in the five places and each post improves on the player's last. A missing row
            // therefore means a stale board, not a player who was pushed out.
            for (int i = 1; i <= 40; ++i) {
                const std::string id = "p" + std::to_string(p);
                if (Score(id, "P", 100 + i).status != 200) ++misses;
                // Includes the score just posted, so a board that still shows the player's
                // previous score counts as a miss.
                const std::string expect = R"("UserID":")" + id + R"(","Username":"P","Country":"English","Day_Score":")" +
                                           std::to_string(100 + i) + "\"";
                if (BoardText(3).find(expect) == std::string::npos) ++misses;
            }
        });
    for (auto& t : players) t.join();
    EXPECT_EQ(misses.load(), 0);
}

// The event loop asks memory first: it must never reach the store, and must answer what Handle would.
TEST_F(ServiceTest, AnswersFromMemoryOnlyWhatIsInMemory) {
    rankd::ServiceDef def;
    def.postsPerMinute = 0;
    Start(def);
    auto fromMemory = [&](const std::string& body) { return service->HandleFromMemory({"POST", rankd::kRankPath, body, "10.0.0.1"}); };
    EXPECT_FALSE(fromMemory(R"({"RankID":3})"));  // never read yet
    // Not finding the board in memory must not trigger a read either.
    EXPECT_EQ(store->reads.load(), 0);
    ASSERT_EQ(Score("a", "Ann", 10).status, 200);
    // Goes through the normal path, which reads the board once and leaves it in memory for the
    // quick answer below.
    const std::string board = BoardText(3);
    // Remembered so that the requests declined below can be shown to have cost no read.
    const int reads = store->reads.load();
    const auto quick = fromMemory(R"({"RankID":3})");
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->status, 200);
    EXPECT_EQ(quick->body, board);
    // Needs the store, or is no board request: left to Handle.
    for (const char* body : {R"({"RankID":6,"Score":5})", R"({"Country":"German","RankID":1})",
                             R"({"UserID":"b","Username":"Bo","Score":3,"Country":"English"})", "not json"})
        EXPECT_FALSE(fromMemory(body)) << body;
    EXPECT_EQ(store->reads.load(), reads);
    // The post that was left to Handle must not have been logged on the way, or it would show up
    // twice once Handle takes it.
    EXPECT_EQ(LogCount("Bo"), 0u);
}

TEST_F(ServiceTest, ThePageShowsTheThreeWorldBoardsEscaped) {
    rankd::ServiceDef def;
    // With two rows and three players, Cy's 100 is the score that falls off.
    def.pageRows = 2;
    Start(def);
    ASSERT_EQ(Score("a", "<b>Ann</b>", 300).status, 200);
    ASSERT_EQ(Score("b", "Bo & Co", 200).status, 200);
    ASSERT_EQ(Score("c", "Cy", 100).status, 200);
    // One full day on, the scores belong to yesterday's board, which makes the page show its text
    // for an empty one.
    now += hours{24};  // tomorrow: today's board is empty

    const rankd::ServiceResponse page = service->Handle({"GET", "/", "", "1.1.1.1"});
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    EXPECT_EQ(page.body.find("<b>Ann"), std::string::npos);
    EXPECT_NE(page.body.find("&lt;b&gt;Ann&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(page.body.find("Bo &amp; Co"), std::string::npos);
    // The angle brackets make this match the name as a whole element text, not the two letters
    // somewhere else in the page.
    EXPECT_EQ(page.body.find(">Cy<"), std::string::npos);  // two rows a board
    EXPECT_NE(page.body.find("No scores yet."), std::string::npos);
    EXPECT_EQ(service->Handle({"GET", "/healthz", "", ""}).body, "ok\n");
}

}  // namespace
