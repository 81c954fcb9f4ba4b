// The personal record's stored form, its date-time text, the tolerant reader and the list update.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/leaderboard/PlayerData.h"

namespace {

using namespace std::chrono;
using Scores = std::vector<std::string>;

// Built from calendar arithmetic rather than by the parser under test, so an error in
// FormatRankDateTime or ParseRankDateTime can't hide in the expected value. Left-out time parts
// mean midnight.
RankUtcTime At(int y, unsigned m, unsigned d, int h, int min = 0, int s = 0) {
    return sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min} + seconds{s};
}

TEST(PlayerData, StoredFormIsExact) {
    // A record with nothing in it still writes all five keys: both dates as the initial refresh
    // time and each list as []. The comparison is on text, so key order, spacing and the spelling
    // of the keys are all part of the stored form.
    EXPECT_EQ(PlayerDataToJson(PlayerData{}),
              R"({"nextRefeshRankTime_Daily_Personal_UTC":"01/01/1980 00:00:00",)"
              R"("nextRefeshRankTime_Month_Personal_UTC":"01/01/1980 00:00:00",)"
              R"("rankData_Daily_Personal":[],"rankData_Month_Personal":[],"rankData_All_Personal":[]})");

    PlayerData d;
    d.nextRefeshRankTime_Daily_Personal_UTC = At(2024, 7, 15, 15);
    d.nextRefeshRankTime_Month_Personal_UTC = At(2024, 8, 1, 15);
    d.rankData_Daily_Personal = {"100", "80"};
    d.rankData_Month_Personal = {"100", "80"};
    d.rankData_All_Personal = {"250", "100", "80"};
    const std::string text = PlayerDataToJson(d);
    // Scores are written as quoted strings, not as JSON numbers, and no blank follows a comma or
    // colon. The adjacent raw strings join into one line.
    EXPECT_EQ(text, R"({"nextRefeshRankTime_Daily_Personal_UTC":"07/15/2024 15:00:00",)"
                    R"("nextRefeshRankTime_Month_Personal_UTC":"08/01/2024 15:00:00",)"
                    R"("rankData_Daily_Personal":["100","80"],"rankData_Month_Personal":["100","80"],)"
                    R"("rankData_All_Personal":["250","100","80"]})");
    // The writer's own output must read back without a complaint, so the empty problem matters as
    // much as the equal data.
    const PlayerDataRead back = PlayerDataFromJson(text);
    EXPECT_EQ(back.data, d);
    EXPECT_EQ(back.problem, "");
}

TEST(PlayerData, DateTimeTextIsMonthDayYearAndTwentyFourHours) {
    EXPECT_EQ(FormatRankDateTime(kInitialRefreshTime), "01/01/1980 00:00:00");
    EXPECT_EQ(FormatRankDateTime(At(2031, 12, 9, 23, 5, 7)), "12/09/2031 23:05:07");
    EXPECT_EQ(ParseRankDateTime("02/29/2024 23:59:59"), At(2024, 2, 29, 23, 59, 59));
    // A year below 1000 needs its leading zeros, and a time far before 1970 is still a valid
    // value.
    EXPECT_EQ(ParseRankDateTime("01/01/0001 15:00:00"), At(1, 1, 1, 15));
    // The shape is strict: two digits for each field but the year, no sign, no suffix, no 12-hour
    // clock. The calendar is checked too: 02/29/2023 has the right shape but is refused, while the
    // same day in 2024 is accepted above. Hour 24 and second 60 are out of range.
    for (const char* bad : {"", "1/1/1980 00:00:00", "02/30/2024 00:00:00", "02/29/2023 00:00:00",
                            "13/01/2024 00:00:00", "00/01/2024 00:00:00", "01/01/2024 24:00:00",
                            "01/01/2024 00:60:00", "01/01/2024 00:00:60", "01/01/2024T00:00:00",
                            "01-01-2024 00:00:00", "01/01/2024 00:00:00Z", "+1/01/2024 00:00:00",
                            "01/01/2024 3:00:00 PM", "2024-01-01 00:00:00"})
        EXPECT_FALSE(ParseRankDateTime(bad).has_value()) << bad;
}

TEST(PlayerData, ReaderKeepsWhatItCanAndSaysWhatItCouldNot) {
    struct Case {
        std::string text;
        Scores all;        // rankData_All_Personal read back
        // Only whether something was reported is compared; the wording is printed when the check
        // fails.
        bool problem;
    };
    // Empty text, an absent list and a null list count as nothing stored, not as damage, and an
    // unknown key is skipped. Good entries are sorted by value whatever their stored order. In the
    // mixed list only "5" and "2147483647" survive: the bare number, the word, the negative, the
    // leading zeros, the value one above the int range and the null are dropped. Twelve good
    // entries are cut to the ten highest, which is also reported.
    const std::vector<Case> cases = {
        {"", {}, false},
        {"{}", {}, false},
        {R"({"rankData_All_Personal":["5","500","50"],"future":{"x":1}})", {"500", "50", "5"}, false},
        {R"({"rankData_All_Personal":null})", {}, false},
        {"not json", {}, true},
        {"[\"100\"]", {}, true},
        {"\"text\"", {}, true},
        {R"({"rankData_All_Personal":"100"})", {}, true},
        {R"({"rankData_All_Personal":["5",5,"x","-1","007","2147483648","2147483647",null]})",
         {"2147483647", "5"}, true},
        {R"({"rankData_All_Personal":["1","2","3","4","5","6","7","8","9","10","11","12"]})",
         {"12", "11", "10", "9", "8", "7", "6", "5", "4", "3"}, true},
        {R"({"nextRefeshRankTime_Daily_Personal_UTC":"soon","rankData_All_Personal":["9"]})", {"9"}, true},
        {R"({"nextRefeshRankTime_Month_Personal_UTC":12,"rankData_All_Personal":["9"]})", {"9"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const PlayerDataRead read = PlayerDataFromJson(c.text);
        EXPECT_EQ(read.data.rankData_All_Personal, c.all);
        EXPECT_EQ(!read.problem.empty(), c.problem) << read.problem;
        // Nothing unreadable leaks into the dates either.
        EXPECT_EQ(read.data.nextRefeshRankTime_Daily_Personal_UTC, kInitialRefreshTime);
    }
    // Each date falls back alone: the unreadable month becomes the initial time while the good
    // daily date stays, and the problem names the key at fault.
    const PlayerDataRead badMonth = PlayerDataFromJson(
        R"({"nextRefeshRankTime_Daily_Personal_UTC":"03/11/2024 15:00:00","nextRefeshRankTime_Month_Personal_UTC":"x"})");
    EXPECT_EQ(badMonth.data.nextRefeshRankTime_Daily_Personal_UTC, At(2024, 3, 11, 15));
    EXPECT_EQ(badMonth.data.nextRefeshRankTime_Month_Personal_UTC, kInitialRefreshTime);
    EXPECT_NE(badMonth.problem.find("nextRefeshRankTime_Month_Personal_UTC"), std::string::npos);
}

TEST(PlayerData, ListUpdateKeepsTheTenHighestHighestFirst) {
    Scores eleven;
    // Rising scores make each new one go to the front; the eleventh, 110, pushes the 10 off the
    // end.
    for (int s = 10; s <= 110; s += 10) UpdateScoreList(eleven, s);
    EXPECT_EQ(eleven, (Scores{"110", "100", "90", "80", "70", "60", "50", "40", "30", "20"}));

    const Scores full = {"100", "90", "80", "70", "60", "50", "40", "30", "20", "10"};
    struct Case {
        Scores before;
        int score;
        Scores after;
    };
    // A full list changes only for a score above its last entry: 85 lands between 90 and 80 and
    // the 10 drops out, while 5 leaves no trace. Equal scores are kept side by side, and 0 is a
    // score like any other.
    const std::vector<Case> cases = {
        {full, 10, full},
        {full, 5, full},
        {full, 85, {"100", "90", "85", "80", "70", "60", "50", "40", "30", "20"}},
        {full, 1000, {"1000", "100", "90", "80", "70", "60", "50", "40", "30", "20"}},
        {{}, 0, {"0"}},
        {{"50"}, 50, {"50", "50"}},
        {{"9"}, 10, {"10", "9"}},  // by value, not by text
        {{"3", "1"}, 2, {"3", "2", "1"}},
    };
    for (const Case& c : cases) {
        // UpdateScoreList changes the list in place, so it works on a copy of the row.
        Scores list = c.before;
        UpdateScoreList(list, c.score);
        EXPECT_EQ(list, c.after) << "adding " << c.score;
    }
}

}  // namespace
