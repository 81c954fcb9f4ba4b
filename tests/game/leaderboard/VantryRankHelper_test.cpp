// The leaderboard client against a real server on 127.0.0.1: the bytes of every request, the
// answers the service can give (and the ones it must not), no server, no address, and the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "protocol/RankRecords.h"
#include "game/leaderboard/VantryRankHelper.h"
#include "tests/game/leaderboard/RankTestFixture.h"

namespace {

// Calls the static functions of VantryRankHelper, the ones that only build text directly and the
// ones that keep an address or send a request on the RankTest fixture. The tests that send share
// one path: start a loopback server, set its answers, point the helper at its address, run the
// returned task with Wait, then compare the result, the recorded requests and the caught log
// lines. The address and the HTTP settings are static state, so they are set before the request
// they should govern. A failed call yields only nullptr, false or an empty optional, so the log
// checks are what tell one cause from another.
class VantryRankHelperTest : public ranktest::RankTest {};

// Accented letters, a quote, a backslash, a line break and an emoji.
const std::string kHardName = "Zo\xC3\xAB \"Q\" \\ \xC3\x89l\xC3\xA9na\nline2 \xF0\x9F\x98\x80";
// A raw string, so each backslash here is a byte of the body. The emoji, U+1F600, lies above
// U+FFFF and goes out as a surrogate pair: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits give
// D83D and lower ten DE00.
const std::string kHardNameOnTheWire = R"(Zo\u00EB \"Q\" \\ \u00C9l\u00E9na\nline2 \uD83D\uDE00)";

// Whole strings are compared, so key order, the absence of spaces and the unquoted score are all
// part of what is checked.
TEST(VantryRankHelper, BodiesAreExact) {
    EXPECT_EQ(VantryRankHelper::PostBody("u-1", "Bob", 100, "English"),
              R"({"UserID":"u-1","Username":"Bob","Score":100,"Country":"English"})");
    // An empty id or country is sent as an empty string; its key is not left out.
    EXPECT_EQ(VantryRankHelper::PostBody("", kHardName, 0, ""),
              R"({"UserID":"","Username":")" + kHardNameOnTheWire + R"(","Score":0,"Country":""})");
    EXPECT_EQ(VantryRankHelper::PostBody("i", "n", 2147483647, "c"),
              R"({"UserID":"i","Username":"n","Score":2147483647,"Country":"c"})");
    // Written as a subtraction because 2147483648 does not fit in an int, so the plain negative
    // literal would have a wider type.
    EXPECT_EQ(VantryRankHelper::PostBody("i", "n", -2147483647 - 1, "c"),
              R"({"UserID":"i","Username":"n","Score":-2147483648,"Country":"c"})");

    // The literal is split because a hex escape takes every hex digit that follows: without the
    // break, the "a" of "ais" would become part of \xA7.
    const std::string country = "Fran\xC3\xA7" "ais";
    // The index is the numeric value of the RankRequestType. Only kinds 1 and 2 carry the country;
    // the others leave it out although it is passed to them too.
    const std::vector<std::string> bodies = {
        R"({"RankID":0})", R"({"Country":"Fran\u00E7ais","RankID":1})", R"({"Country":"Fran\u00E7ais","RankID":2})",
        R"({"RankID":3})", R"({"RankID":4})", R"({"RankID":5})",
    };
    for (int kind = 0; kind < 6; ++kind)
        EXPECT_EQ(VantryRankHelper::RankRequestBody(static_cast<RankRequestType>(kind), country), bodies[kind]);
}

TEST(VantryRankHelper, CountryIsTheLanguageWithEveryChineseAsChinese) {
    // "CHINESE" shows that the match ignores case. Names without Chinese in them pass through
    // unchanged, and an empty language becomes "Unknown".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ChineseTraditional", "Chinese"}, {"ChineseSimplified", "Chinese"}, {"Chinese", "Chinese"},
        {"CHINESE", "Chinese"},            {"French", "French"},             {"SerboCroatian", "SerboCroatian"},
        {"Unknown", "Unknown"},            {"", "Unknown"},
    };
    for (const auto& [language, country] : cases) EXPECT_EQ(VantryRankHelper::CountryForLanguage(language), country);
}

// The steps build on each other: each check of rankUrl() depends on the host and override left by
// the calls before it, so they can't be reordered freely.
TEST_F(VantryRankHelperTest, AddressComesFromTheHostOrTheOverride) {
    EXPECT_EQ(VantryRankHelper::rankUrl(), "");
    EXPECT_TRUE(VantryRankHelper::SetHost("rank.example.com"));
    EXPECT_EQ(VantryRankHelper::rankUrl(), "https://rank.example.com/tavrin-waterrank-user02");
    EXPECT_TRUE(VantryRankHelper::SetHost("rank.example.com:8443"));
    EXPECT_EQ(VantryRankHelper::rankUrl(), "https://rank.example.com:8443/tavrin-waterrank-user02");
    // From here on the override wins over the host set above, and it is used as given, scheme
    // included.
    EXPECT_TRUE(VantryRankHelper::SetRankUrl("http://127.0.0.1:9/tavrin-waterrank-user02"));
    EXPECT_EQ(VantryRankHelper::rankUrl(), "http://127.0.0.1:9/tavrin-waterrank-user02");

    // Anything that would change more than the host is refused.
    for (const char* bad : {"evil.example/x?", "a b", "user@host", "host:0", "host:99999", ".", "x..y"})
        EXPECT_FALSE(VantryRankHelper::SetHost(bad)) << bad;
    for (const char* bad : {"ftp://x/y", "127.0.0.1:9/p", "http://x/a b"})
        EXPECT_FALSE(VantryRankHelper::SetRankUrl(bad)) << bad;
    // The refused calls left the accepted override in place.
    EXPECT_EQ(VantryRankHelper::rankUrl(), "http://127.0.0.1:9/tavrin-waterrank-user02");
    // Takes the override away, so the host decides again. A refused SetHost does not fall back to
    // the good host given earlier.
    EXPECT_TRUE(VantryRankHelper::SetRankUrl(""));
    EXPECT_EQ(VantryRankHelper::rankUrl(), "");  // the last host given was refused

    // A host is set first so that the check after Relaunch() shows it being dropped, not merely
    // that none was there.
    VantryRankHelper::SetHost("rank.example.com");
    Relaunch();
    EXPECT_EQ(VantryRankHelper::rankUrl(), "");
}

TEST_F(VantryRankHelperTest, ABaseAddressGetsTheServicePath) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"http://127.0.0.1:9", "http://127.0.0.1:9/tavrin-waterrank-user02"},
        {"https://rank.example.com/", "https://rank.example.com/tavrin-waterrank-user02"},
        {"http://h:8080?debug=1", "http://h:8080/tavrin-waterrank-user02?debug=1"},
        {"http://h/tavrin-waterrank-user02", "http://h/tavrin-waterrank-user02"},
        {"http://h/other/path", "http://h/other/path"},
    };
    for (const auto& [given, used] : cases) {
        ASSERT_TRUE(VantryRankHelper::SetRankUrl(given)) << given;
        EXPECT_EQ(VantryRankHelper::rankUrl(), used) << given;
    }

    // The same rule seen from the other end: the path the server records is the one really
    // requested.
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    server.Answer({200, "{}"});
    ASSERT_TRUE(VantryRankHelper::SetRankUrl(server.Url("")));
    EXPECT_NE(Wait(VantryRankHelper::GetRankData(RankRequestType::DailyWithAllServer, "")), nullptr);
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].path, "/tavrin-waterrank-user02");
}

TEST(VantryRankHelper, LoggedAnswersAreOneEscapedLineOfBoundedLength) {
    // The limit of 8 counts bytes of the original text, not of the escaped line: the second text
    // is exactly 8 bytes long and is logged whole, though its escapes make it longer. In the last
    // one the cut at 8 would fall between the two bytes of the accented letter, so it moves back
    // to 7.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{\"a\":1}", "{\"a\":1}"},
        {"a\nb\r\tc\x01\x7F", "a\\nb\\r\\tc\\x01\\x7F"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},            // letters outside ASCII stay
        {std::string(10, 'x'), "xxxxxxxx... (10 bytes in all)"},
        {"abcdefg\xC3\xA9", "abcdefg... (9 bytes in all)"},      // never half a letter
    };
    for (const auto& [text, logged] : cases) EXPECT_EQ(VantryRankHelper::LogText(text, 8), logged);
    // Without a second argument the limit is kLoggedAnswerBytes. The text is all one-byte letters,
    // so the cut falls exactly on it and the size can be computed.
    EXPECT_EQ(VantryRankHelper::LogText(std::string(100000, 'y')).size(),
              VantryRankHelper::kLoggedAnswerBytes + std::string("... (100000 bytes in all)").size());
}

TEST_F(VantryRankHelperTest, AnOverSizeAnswerFailsWithoutClaimingItsStatus) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    // Leading spaces are legal in JSON, so this answer would be a good board if it were read. Only
    // its size, over 5000 bytes against the limit of 1000 below, makes it fail.
    server.Answer({200, std::string(5000, ' ') + ranktest::kDailyAnswer});
    VantryRankHelper::SetRankUrl(server.Url());
    eng::HttpSettings settings;
    settings.maxResponseBytes = 1000;
    eng::HttpClient::SetSettings(settings);
    EXPECT_EQ(Wait(VantryRankHelper::GetRankData(RankRequestType::DailyWithAllServer, "")), nullptr);
    // The code logged is 0, the same as for no answer at all, although the server did send 200;
    // the next check makes sure the 200 appears nowhere.
    EXPECT_EQ(log.Count("请求排行榜类型:DailyWithAllServer-->接口返回了错误码:0"), 1);
    EXPECT_EQ(log.Count("错误码:200"), 0);
    EXPECT_EQ(log.Count("larger than 1000 bytes"), 1);
    EXPECT_FALSE(Wait(VantryRankHelper::PostRankData("id", "n", 1, "English")));
    EXPECT_EQ(log.Count("请求发送分数接口返回了错误码:0"), 1);
}

TEST_F(VantryRankHelperTest, BigBoardsAreReadInFullAndTheirLogLineIsCut) {
    // 5000 rows with line breaks between them: well above the size read off the main thread.
    std::string answer = "{\"Rank\":[\n";
    // The scores fall by one per row, so the last row, i = 4999, has 100000 - 4999 = 95001, the
    // value checked below.
    for (int i = 0; i < 5000; ++i)
        answer += std::string(i ? ",\n" : "") + R"({"UserID":"u","Username":"P)" + std::to_string(i) +
                  R"(","Country":"English","Month_Score":")" + std::to_string(100000 - i) + R"("})";
    answer += "]}";
    // Guards the test itself: with a smaller answer the checks below could pass without reaching
    // the background parse.
    ASSERT_GT(answer.size(), VantryRankHelper::kBackgroundParseBytes);
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    // The index i counts requests from 0. Dropping the last two characters, "]}", leaves the array
    // and the object open. The answer is captured by reference, which holds because it is declared
    // before the server and so outlives it.
    server.Respond([&](const looptest::RecordedRequest&, size_t i) {
        // The second answer is the same board cut off: not JSON any more.
        return looptest::CannedAnswer{200, i == 0 ? answer : answer.substr(0, answer.size() - 2)};
    });
    VantryRankHelper::SetRankUrl(server.Url());

    const RankRecord record = Wait(VantryRankHelper::GetRankData(RankRequestType::MonthWithAllServer, ""));
    // The record comes back as a pointer to a common base, so the cast also checks that the kind
    // asked for produced its own type.
    const auto* board = dynamic_cast<const ServerAllRankData_Month*>(record.get());
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(board->Rank.size(), 5000u);
    EXPECT_EQ(board->Rank[4999].Username, "P4999");
    EXPECT_EQ(board->Rank[4999].Month_Score, "95001");
    const std::string cut = "... (" + std::to_string(answer.size()) + " bytes in all)";
    ASSERT_EQ(log.Count(cut), 1);
    // The 200 bytes of slack cover the text in front of the answer and the note of its full size
    // after the cut.
    for (const std::string& line : log.lines) {
        EXPECT_EQ(line.find('\n'), std::string::npos);
        EXPECT_LT(line.size(), VantryRankHelper::kLoggedAnswerBytes + 200);
    }
    EXPECT_EQ(log.Count("结果成功：{\"Rank\":[\\n{"), 1);

    // Emptied so that the count below sees only the second request.
    log.lines.clear();
    EXPECT_EQ(Wait(VantryRankHelper::GetRankData(RankRequestType::MonthWithAllServer, "")), nullptr);
    EXPECT_EQ(log.Count("parse error"), 1);
}

TEST_F(VantryRankHelperTest, ScorePostSendsExactlyTheBodyAndTheOneHeader) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    // The body is not JSON on purpose: a score post is judged by its status alone.
    server.Answer({200, "ignored"});
    VantryRankHelper::SetRankUrl(server.Url());

    EXPECT_TRUE(Wait(VantryRankHelper::PostRankData("0f1e-id", kHardName, 4321, "French")));

    ASSERT_EQ(server.RequestCount(), 1u);
    const looptest::RecordedRequest sent = server.Requests()[0];
    const std::string body = R"({"UserID":"0f1e-id","Username":")" + kHardNameOnTheWire + R"(","Score":4321,"Country":"French"})";
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/tavrin-waterrank-user02");
    EXPECT_EQ(sent.body, body);
    // With everything else escaped, the body is printable ASCII, so it has as many bytes as
    // characters.
    EXPECT_TRUE(std::all_of(sent.body.begin(), sent.body.end(), [](char c) { return c >= 32 && c <= 126; }));
    // The count rules out any header beyond the three checked next.
    ASSERT_EQ(sent.headers.size(), 3u);
    EXPECT_EQ(sent.Header("Content-Type"), "application/json;charset=utf-8");
    EXPECT_EQ(sent.Header("Content-Length"), std::to_string(body.size()));
    EXPECT_EQ(sent.Header("Host"), "127.0.0.1:" + std::to_string(server.Port()));

    EXPECT_EQ(log.Count("VantryRankHelper: 当前请求地址" + server.Url()), 1);
    EXPECT_EQ(log.Count("VantryRankHelper: 查看spellJson:" + body), 1);
    EXPECT_EQ(log.Count("错误码"), 0);
}

TEST_F(VantryRankHelperTest, ScorePostFailsForErrorsAndNoAnswer) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    server.Respond([](const looptest::RecordedRequest&, size_t i) {
        return looptest::CannedAnswer{i == 0 ? 500 : 404, "{\"error\":1}"};
    });
    VantryRankHelper::SetRankUrl(server.Url());
    EXPECT_FALSE(Wait(VantryRankHelper::PostRankData("id", "n", 1, "English")));
    EXPECT_EQ(log.Count("请求发送分数接口返回了错误码:500"), 1);
    EXPECT_FALSE(Wait(VantryRankHelper::PostRankData("id", "n", 1, "English")));
    EXPECT_EQ(log.Count("请求发送分数接口返回了错误码:404"), 1);

    // Nothing listens on this port, so the connection fails and no status exists; that is logged
    // as 0. The request count at the end shows that this post did not reach the first server.
    VantryRankHelper::SetRankUrl("http://127.0.0.1:" + std::to_string(looptest::ClosedLoopbackPort()) + "/p");
    EXPECT_FALSE(Wait(VantryRankHelper::PostRankData("id", "n", 1, "English")));
    EXPECT_EQ(log.Count("请求发送分数接口返回了错误码:0"), 1);
    EXPECT_EQ(server.RequestCount(), 2u);
}

TEST_F(VantryRankHelperTest, WithoutAnAddressEveryCallFailsAtOnce) {
    const eng::Task<bool> post = VantryRankHelper::PostRankData("id", "n", 1, "English");
    const eng::Task<RankRecord> board = VantryRankHelper::GetRankData(RankRequestType::DailyWithAllServer, "");
    Frames(3);  // the failure needs no network, only the frames that carry the continuations
    // Both tasks must be done before Result() is read, so these checks stop the test if they are
    // not.
    ASSERT_TRUE(post.IsDone());
    ASSERT_TRUE(board.IsDone());
    EXPECT_FALSE(post.Result());
    EXPECT_EQ(board.Result(), nullptr);
    EXPECT_EQ(log.Count("请求发送分数接口返回了错误码:0"), 1);
    EXPECT_EQ(log.Count("请求排行榜类型:DailyWithAllServer-->接口返回了错误码:0"), 1);
    // Nothing was left running in the client either.
    EXPECT_EQ(eng::HttpClient::InFlightCount(), 0u);
}

TEST_F(VantryRankHelperTest, BoardAnswersMapOrRejectAsAWhole) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        int delayMs;
        bool record;         // a board comes back
        size_t entries;      // ... with this many entries
        std::string logged;  // a line that must be in the log
    };
    // The order matters, because the server answers request i with case i. One wrongly typed field
    // rejects the whole board, while unknown keys and missing fields are accepted: the second row
    // of "extra keys everywhere" has only a score and still counts as an entry.
    const std::vector<Case> cases = {
        {"success", 200, ranktest::kDailyAnswer, 0, true, 2,
         "请求排行榜类型:DailyWithAllServer结果成功：" + ranktest::kDailyAnswer},
        {"server error", 500, "{\"Rank\":[]}", 0, false, 0, "请求排行榜类型:DailyWithAllServer-->接口返回了错误码:500"},
        {"invalid JSON", 200, "<html>busy</html>", 0, false, 0, "parse error"},
        {"numbers for scores", 200, R"({"Rank":[{"UserID":"a","Username":"A","Country":"x","Day_Score":100}]})", 0,
         false, 0, "Rank[0].Day_Score"},
        {"extra keys everywhere", 200,
         R"({"Total":2,"Rank":[{"UserID":"a","Username":"A","Country":"x","Day_Score":"9","Level":[1,{}]},)"
         R"({"Extra":null,"Day_Score":"8"}],"Meta":{"v":1}})",
         0, true, 2, "结果成功："},
        {"empty object", 200, "{}", 0, true, 0, "结果成功：{}"},
        {"slow answer", 200, ranktest::kDailyAnswer, 3000, false, 0,
         "请求排行榜类型:DailyWithAllServer-->接口返回了错误码:0"},
    };
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    // Indexing by request number relies on one request per case; a repeated request would shift
    // the later answers and run past the end of the list.
    server.Respond([&](const looptest::RecordedRequest&, size_t i) {
        return looptest::CannedAnswer{cases[i].status, cases[i].body, cases[i].delayMs};
    });
    VantryRankHelper::SetRankUrl(server.Url());
    eng::HttpSettings settings;
    // Well below the 3000 ms of the slow answer, so that case ends by timeout, while the others
    // answer without delay.
    settings.totalTimeoutMs = 400;
    eng::HttpClient::SetSettings(settings);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so the count of 1 below belongs to this case alone.
        log.lines.clear();
        const RankRecord record = Wait(VantryRankHelper::GetRankData(RankRequestType::DailyWithAllServer, ""));
        EXPECT_EQ(record != nullptr, c.record);
        // A cast of nullptr gives nullptr, so the rejected cases reach the else branch too; it
        // fails only where a board was expected.
        if (const auto* board = dynamic_cast<const ServerAllRankData_Daily*>(record.get()))
            EXPECT_EQ(board->Rank.size(), c.entries);
        else
            EXPECT_FALSE(c.record) << "the record is not a ServerAllRankData_Daily";
        EXPECT_EQ(log.Count(c.logged), 1) << "no line with: " << c.logged;
    }
    EXPECT_EQ(server.RequestCount(), cases.size());
}

TEST_F(VantryRankHelperTest, APercentageComesOnlyAsADecimalStringUpTo100InTime) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        int delayMs;
        std::optional<std::string> percent;
    };
    // The accepted text comes back as it was sent, not as a number. "1e2" is refused although it
    // equals 100, because only plain decimal notation counts.
    const std::vector<Case> cases = {
        {"answered", 200, R"({"Percent":"51.23"})", 0, "51.23"},
        {"all beaten, extra keys", 200, R"({"Percent":"100","Players":7})", 0, "100"},
        {"a service that does not know the request", 400, R"({"error":"\"RankID\" must be 0 to 5"})", 0, std::nullopt},
        {"a number, not a string", 200, R"({"Percent":51})", 0, std::nullopt},
        {"over 100", 200, R"({"Percent":"100.5"})", 0, std::nullopt},
        {"negative", 200, R"({"Percent":"-1"})", 0, std::nullopt},
        {"not a number", 200, R"({"Percent":"1e2"})", 0, std::nullopt},
        {"text around it", 200, R"({"Percent":"51%"})", 0, std::nullopt},
        {"missing", 200, "{}", 0, std::nullopt},
        {"not JSON", 200, "<html>", 0, std::nullopt},
        {"too late", 200, R"({"Percent":"5"})", 3000, std::nullopt},
    };
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    server.Respond([&](const looptest::RecordedRequest&, size_t i) {
        return looptest::CannedAnswer{cases[i].status, cases[i].body, cases[i].delayMs};
    });
    VantryRankHelper::SetRankUrl(server.Url());
    eng::HttpSettings settings;
    settings.totalTimeoutMs = 400;
    eng::HttpClient::SetSettings(settings);
    for (const Case& c : cases) EXPECT_EQ(Wait(VantryRankHelper::GetPercent(2923)), c.percent) << c.name;
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), cases.size());
    // The percentage is asked for at the same address as the boards, with RankID 6, one past the
    // last board kind, and the score as a number.
    EXPECT_EQ(requests[0].body, R"({"RankID":6,"Score":2923})");
}

TEST_F(VantryRankHelperTest, EveryKindSendsItsBodyAndGetsItsRecord) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    // An empty object is enough for each kind to yield a record, so what differs between the
    // records below is only their type.
    server.Answer({200, "{}"});
    VantryRankHelper::SetRankUrl(server.Url());
    std::vector<RankRecord> records;
    for (int kind = 0; kind < 6; ++kind)
        records.push_back(Wait(VantryRankHelper::GetRankData(static_cast<RankRequestType>(kind), "English")));

    // The position in the list is the kind requested, so these casts fix which record type belongs
    // to which number.
    EXPECT_NE(dynamic_cast<const PersonalAllRankData*>(records[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<const ServerCountryRankData_Daily*>(records[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<const ServerCountryRankData_Month*>(records[2].get()), nullptr);
    EXPECT_NE(dynamic_cast<const ServerAllRankData_Daily*>(records[3].get()), nullptr);
    EXPECT_NE(dynamic_cast<const ServerAllRankData_Month*>(records[4].get()), nullptr);
    EXPECT_NE(dynamic_cast<const ServerAllRankData_HistoryBest*>(records[5].get()), nullptr);
    std::vector<std::string> bodies;
    for (const auto& r : server.Requests()) bodies.push_back(r.body);
    EXPECT_EQ(bodies, (std::vector<std::string>{R"({"RankID":0})", R"({"Country":"English","RankID":1})",
                                                R"({"Country":"English","RankID":2})", R"({"RankID":3})",
                                                R"({"RankID":4})", R"({"RankID":5})"}));

    // A kind outside the service's list is refused without a request.
    EXPECT_EQ(Wait(VantryRankHelper::GetRankData(static_cast<RankRequestType>(9), "")), nullptr);
    EXPECT_EQ(server.RequestCount(), 6u);
}

TEST_F(VantryRankHelperTest, OwnRanksAreNeverFetched) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    VantryRankHelper::SetRankUrl(server.Url());
    // Done as soon as it returns, with no frame run, unlike the calls without an address, which
    // need a few frames to finish.
    const eng::Task<RankRecord> task = VantryRankHelper::GetUserRankData("some-id");
    ASSERT_TRUE(task.IsDone());
    EXPECT_EQ(task.Result(), nullptr);
    // Gives a request started by mistake some frames in which to reach the server before the count
    // is read.
    Frames(5);
    EXPECT_EQ(server.RequestCount(), 0u);
}

}  // namespace
