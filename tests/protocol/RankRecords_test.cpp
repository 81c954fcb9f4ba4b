// The mapping of board answers onto their records, without a network.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/RankRecords.h"

namespace {

// Casts the base pointer down with dynamic_cast, so the result is null both when the parser
// returned no record and when it built a record of another type; one ASSERT_NE therefore checks
// success and kind together. The pointer is borrowed, so the shared_ptr passed in has to outlive
// it.
template <class Record>
const Record* As(const std::shared_ptr<ServerRankData>& record) {
    return dynamic_cast<const Record*>(record.get());
}

TEST(RankRecords, EveryKindFillsItsFields) {
    std::string error;
    const auto month = ParseRankResponse(RankRequestType::MonthWithCountry,
        R"({"Rank":[{"UserID":"u","Username":"N","Country":"Thai","Month_Score":"77"}]})", error);
    ASSERT_NE(As<ServerCountryRankData_Month>(month), nullptr) << error;
    // `m` refers into the record that `month` owns. at(0) throws on an empty board, which gtest
    // reports as a failure, where [0] would read past the end.
    const OneUserScoreData_Month& m = As<ServerCountryRankData_Month>(month)->Rank.at(0);
    EXPECT_EQ(m.UserID, "u");
    EXPECT_EQ(m.Username, "N");
    EXPECT_EQ(m.Country, "Thai");
    EXPECT_EQ(m.Month_Score, "77");

    const auto history = ParseRankResponse(RankRequestType::HistoryBestWithAllServer,
        R"({"Rank":[{"History_Score":"1"},{"History_Score":"2","Username":"\u00E9\uD83D\uDE00"}]})", error);
    ASSERT_NE(As<ServerAllRankData_HistoryBest>(history), nullptr) << error;
    EXPECT_EQ(As<ServerAllRankData_HistoryBest>(history)->Rank.at(0).History_Score, "1");
    EXPECT_EQ(As<ServerAllRankData_HistoryBest>(history)->Rank.at(1).Username, "\xC3\xA9\xF0\x9F\x98\x80");

    // Ten different values, one for each key, so two keys mapped to each other's fields would
    // break the comparison with the aggregate below, which fills the fields in the order they are
    // declared.
    const auto own = ParseRankResponse(RankRequestType::PersonalRank,
        R"({"Rank":{"UserID":"1","Username":"2","Country":"3","RankHistory":"4","RankDay":"5","RankMonth":"6",)"
        R"("History_Score":"7","Month_Score":"8","Day_Score":"9","Score":"10"}})", error);
    ASSERT_NE(As<PersonalAllRankData>(own), nullptr) << error;
    ASSERT_TRUE(As<PersonalAllRankData>(own)->Rank.has_value());
    EXPECT_EQ(*As<PersonalAllRankData>(own)->Rank,
              (ServerUserRankData{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
}

TEST(RankRecords, LenientWhereTheRulesAllow) {
    std::string error;
    // null fields and a null entry stay empty in place; wrong-case keys and other kinds' scores are extra keys.
    const auto board = ParseRankResponse(RankRequestType::DailyWithAllServer,
        R"({"Rank":[{"UserID":null,"username":"x","Month_Score":5,"Day_Score":"3"},null,)"
        R"({"Day_Score":"1","Nested":{"Deep":[1,2,{"x":true}]}}],"rank":7})", error);
    const auto* daily = As<ServerAllRankData_Daily>(board);
    ASSERT_NE(daily, nullptr) << error;
    // Fatal, because the rows below are read with [], which does not check its index.
    ASSERT_EQ(daily->Rank.size(), 3u);
    // UserID is null, "username" does not match because of its case, and Country is absent, so the
    // three shared fields are empty. Month_Score holds a number here, yet causes no refusal
    // because a daily row does not read that key.
    EXPECT_EQ(daily->Rank[0], (OneUserScoreData_Daily{{"", "", ""}, "3"}));
    // The null entry keeps its place as an empty row; dropping it would move the third row up to
    // index 1.
    EXPECT_EQ(daily->Rank[1], OneUserScoreData_Daily{});
    EXPECT_EQ(daily->Rank[2].Day_Score, "1");

    // Four ways to have no rows: no key, null, an empty array, and only an unknown key. Each gives
    // a record with an empty board, not a refusal.
    for (const char* empty : {"{}", R"({"Rank":null})", R"({"Rank":[]})", R"({"Other":[1]})"}) {
        const auto r = ParseRankResponse(RankRequestType::DailyWithAllServer, empty, error);
        ASSERT_NE(As<ServerAllRankData_Daily>(r), nullptr) << empty << ": " << error;
        EXPECT_TRUE(As<ServerAllRankData_Daily>(r)->Rank.empty());
    }
    // A null personal rank is still a valid answer: the record exists and its optional is empty,
    // whereas a refusal would return a null pointer.
    const auto none = ParseRankResponse(RankRequestType::PersonalRank, R"({"Rank":null})", error);
    ASSERT_NE(As<PersonalAllRankData>(none), nullptr) << error;
    EXPECT_FALSE(As<PersonalAllRankData>(none)->Rank.has_value());
}

// Boards are read row by row while they are parsed; a "Rank" given twice reads as in a whole tree:
// the last one wins, whatever each is.
TEST(RankRecords, ARankGivenTwiceIsReadAsTheLastOne) {
    // In the first case the two rows of the first array must be dropped, leaving 1 and not 3. In
    // the fourth the later object causes a refusal even though a good array came before it. In the
    // last, "Total" is another key, so the number inside it is not checked.
    const struct {
        const char* text;
        int rows;  // -1: refused
    } cases[] = {
        {R"({"Rank":[{"Day_Score":"1"},{"Day_Score":"2"}],"Rank":[{"Day_Score":"3"}]})", 1},
        {R"({"Rank":[{"Day_Score":"1"}],"Rank":null})", 0},
        {R"({"Rank":null,"Rank":[{"Day_Score":"1"},null]})", 2},
        {R"({"Rank":[{"Day_Score":"1"}],"Rank":{"Day_Score":"1"}})", -1},
        {R"({"Rank":[{"Day_Score":"1"}],"Total":[{"Day_Score":2}]})", 1},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto record = ParseRankResponse(RankRequestType::DailyWithAllServer, c.text, error);
        const auto* board = As<ServerAllRankData_Daily>(record);
        if (c.rows < 0) {
            EXPECT_EQ(board, nullptr) << c.text;
            EXPECT_NE(error.find("at 'Rank': an array was expected"), std::string::npos) << error;
            continue;
        }
        ASSERT_NE(board, nullptr) << c.text << ": " << error;
        EXPECT_EQ(board->Rank.size(), static_cast<size_t>(c.rows)) << c.text;
    }
}

TEST(RankRecords, AnythingElseRejectsTheWholeAnswer) {
    struct Case {
        RankRequestType kind;
        std::string text;
        std::string reason;  // part of the message
    };
    const auto daily = RankRequestType::DailyWithAllServer;
    // The reasons name the JSON type that was found and the path to it, with indexes counted from
    // 0: the 5 after one good row is reported at 'Rank[1]'. The final case pairs a kind outside
    // the known ones with "{}", a text the other kinds accept, so the kind alone causes the
    // refusal.
    const std::vector<Case> cases = {
        {daily, "", "parse error"},
        {daily, R"({"Rank":[)", "parse error"},
        {daily, R"({"Rank":[]} trailing)", "parse error"},
        {daily, "[]", "array at the top level"},
        {daily, "null", "null at the top level"},
        {daily, "\"text\"", "string at the top level"},
        {daily, R"({"Rank":"none"})", "string at 'Rank'"},
        {daily, R"({"Rank":{}})", "object at 'Rank'"},
        {daily, R"({"Rank":[{"Day_Score":"1"},5]})", "number at 'Rank[1]'"},
        {daily, R"({"Rank":[{"Day_Score":100}]})", "number at 'Rank[0].Day_Score'"},
        {daily, R"({"Rank":[{"Username":true}]})", "boolean at 'Rank[0].Username'"},
        {daily, R"({"Rank":[{"Country":["English"]}]})", "array at 'Rank[0].Country'"},
        {daily, R"({"Rank":[{"UserID":{}}]})", "object at 'Rank[0].UserID'"},
        {daily, "{\"Rank\":[{\"Username\":\"\xFF\"}]}", "parse error"},  // not UTF-8
        {RankRequestType::MonthWithAllServer, R"({"Rank":[{"Month_Score":2.5}]})", "Rank[0].Month_Score"},
        {RankRequestType::PersonalRank, R"({"Rank":[]})", "array at 'Rank'"},
        {RankRequestType::PersonalRank, R"({"Rank":{"RankDay":0}})", "number at 'Rank.RankDay'"},
        {static_cast<RankRequestType>(6), "{}", "no record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        // Good rows ahead of a bad one must not survive: the result is null, not a partly filled
        // board.
        EXPECT_EQ(ParseRankResponse(c.kind, c.text, error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(RankRecords, KindNames) {
    EXPECT_EQ(ToString(RankRequestType::PersonalRank), "PersonalRank");
    EXPECT_EQ(ToString(RankRequestType::HistoryBestWithAllServer), "HistoryBestWithAllServer");
    // A value without a name falls back to the type name with the number in brackets, so even an
    // invalid kind can be printed.
    EXPECT_EQ(ToString(static_cast<RankRequestType>(-1)), "RankRequestType(-1)");
}

}  // namespace
