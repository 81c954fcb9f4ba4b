// PlayerDataManager over a real prefs file with a clock the tests set: loading, saving, the resets
// at 15:00 UTC (day and month) and the per-frame cycle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/PlayerPrefs.h"
#include "game/leaderboard/PlayerDataManager.h"
#include "tests/game/leaderboard/RankTestFixture.h"

namespace {

using namespace std::chrono;
using Scores = std::vector<std::string>;

// Drives PlayerDataManager with a clock the tests move by hand and checks its score lists, its
// reset instants and the stored "playerData" record. A test sets now, runs frames so that the
// per-frame check sees the new time, and then looks at the data in memory. SaveScore is what
// writes the record, so a reset alone changes memory and not the store. Relaunch stands for a
// restart: the next use of the manager reads the store again, and the clock has to be set again
// too.
system_clock::time_point At(int y, unsigned m, unsigned d, int h, int min = 0, int s = 0) {
    return sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min} + seconds{s};
}

class PlayerDataManagerTest : public ranktest::RankTest {
protected:
    PlayerDataManagerTest() { UseClock(); }
    // The lambda reads now at each call, so assigning to now is enough to move the clock. Tests
    // call this again after Relaunch and before the manager is next used.
    void UseClock() {
        PlayerDataManager::SetClock([this] { return now; });
    }
    static PlayerDataManager& Pdm() { return PlayerDataManager::Instance(); }
    static PlayerData& Data() { return PlayerDataManager::Instance().playerData(); }

    // Five hours before the daily reset of the same day, a distance several tests count on.
    system_clock::time_point now = At(2024, 3, 10, 10);
};

TEST_F(PlayerDataManagerTest, ReadsTheStoreOnFirstUseAndSaveScoreWritesIt) {
    PlayerPrefs::SetString("playerData",
        R"({"nextRefeshRankTime_Daily_Personal_UTC":"03/10/2024 15:00:00",)"
        R"("nextRefeshRankTime_Month_Personal_UTC":"04/01/2024 15:00:00",)"
        R"("rankData_Daily_Personal":["100"],"rankData_Month_Personal":["100"],"rankData_All_Personal":["250","100"]})");
    EXPECT_EQ(Data().rankData_All_Personal, (Scores{"250", "100"}));
    Pdm().SaveScore(80);
    EXPECT_EQ(PlayerPrefs::GetString("playerData"),
              R"({"nextRefeshRankTime_Daily_Personal_UTC":"03/10/2024 15:00:00",)"
              R"("nextRefeshRankTime_Month_Personal_UTC":"04/01/2024 15:00:00",)"
              R"("rankData_Daily_Personal":["100","80"],"rankData_Month_Personal":["100","80"],)"
              R"("rankData_All_Personal":["250","100","80"]})");

    // Kept in memory: a change behind the manager's back is not seen in this run...
    PlayerPrefs::SetString("playerData", "{}");
    EXPECT_EQ(Data().rankData_All_Personal.size(), 3u);
    Pdm().SaveScore(1);
    Relaunch();
    UseClock();
    // ...and the next run reads what the last save wrote.
    EXPECT_EQ(Data().rankData_All_Personal, (Scores{"250", "100", "80", "1"}));
    EXPECT_EQ(log.Count("PlayerDataManager"), 0);
}

TEST_F(PlayerDataManagerTest, AnUnreadableValueIsLoggedSetAsideAndStartsAfresh) {
    // Two kinds of damage: a list with one bad element, which keeps its good "300", and a string
    // where a list belongs, which becomes an empty list. The untouched text is kept under
    // "playerData.damaged".
    const std::string damaged = R"({"rankData_All_Personal":["300",{"x":1}],"rankData_Daily_Personal":"oops"})";
    PlayerPrefs::SetString("playerData", damaged);
    EXPECT_EQ(Data().rankData_All_Personal, Scores{"300"});
    EXPECT_TRUE(Data().rankData_Daily_Personal.empty());
    EXPECT_EQ(log.Count("could not be read"), 1);
    EXPECT_EQ(PlayerPrefs::GetString("playerData.damaged"), damaged);

    Pdm().SaveScore(5);
    // The record saved next must read back without a problem, so the damage is reported once and
    // not carried on.
    const PlayerDataRead stored = PlayerDataFromJson(PlayerPrefs::GetString("playerData"));
    EXPECT_EQ(stored.problem, "");
    EXPECT_EQ(stored.data.rankData_All_Personal, (Scores{"300", "5"}));
    EXPECT_EQ(stored.data.rankData_Daily_Personal, Scores{"5"});
}

TEST_F(PlayerDataManagerTest, NegativeScoresAreRefused) {
    Pdm().SaveScore(-3);
    EXPECT_TRUE(Data().rankData_All_Personal.empty());
    // No key at all means the score was refused before anything was written, not saved and then
    // removed.
    EXPECT_FALSE(PlayerPrefs::HasKey("playerData"));
    EXPECT_EQ(log.Count("never negative"), 1);
}

TEST_F(PlayerDataManagerTest, FirstCheckSetsTheNextResetInstants) {
    struct Case {
        system_clock::time_point now;
        std::string daily;
        std::string month;
    };
    // Each instant is the next 15:00 UTC still ahead, of any day or of the first of a month. On
    // January 31 at 20:00 the day's reset is over, so the next is February 1, which is the month's
    // reset as well. On March 1 at 14:59:59 both are one second away.
    const std::vector<Case> cases = {
        {At(2024, 3, 10, 10), "03/10/2024 15:00:00", "04/01/2024 15:00:00"},
        {At(2024, 3, 10, 16), "03/11/2024 15:00:00", "04/01/2024 15:00:00"},
        {At(2024, 3, 1, 14, 59, 59), "03/01/2024 15:00:00", "03/01/2024 15:00:00"},
        {At(2024, 3, 1, 15), "03/02/2024 15:00:00", "04/01/2024 15:00:00"},  // 15:00 itself is not ahead
        {At(2024, 3, 1, 15) + milliseconds(1), "03/02/2024 15:00:00", "04/01/2024 15:00:00"},
        {At(2024, 1, 31, 20), "02/01/2024 15:00:00", "02/01/2024 15:00:00"},
        {At(2024, 2, 29, 16), "03/01/2024 15:00:00", "03/01/2024 15:00:00"},
        {At(2024, 12, 31, 23, 59, 59), "01/01/2025 15:00:00", "01/01/2025 15:00:00"},
        {At(2024, 12, 1, 9), "12/01/2024 15:00:00", "12/01/2024 15:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.daily + " / " + c.month);
        // Starts from an empty record, whose instants are not set yet. The "7" in each list then
        // shows what the first check clears: day and month, but not the list of all games.
        Pdm().playerData(PlayerData{});
        Data().rankData_Daily_Personal = {"7"};
        Data().rankData_Month_Personal = {"7"};
        Data().rankData_All_Personal = {"7"};
        now = c.now;
        Pdm().RefershTime();
        EXPECT_EQ(FormatRankDateTime(Data().nextRefeshRankTime_Daily_Personal_UTC), c.daily);
        EXPECT_EQ(FormatRankDateTime(Data().nextRefeshRankTime_Month_Personal_UTC), c.month);
        EXPECT_TRUE(Data().rankData_Daily_Personal.empty());
        EXPECT_TRUE(Data().rankData_Month_Personal.empty());
        EXPECT_EQ(Data().rankData_All_Personal, Scores{"7"});
    }
}

TEST_F(PlayerDataManagerTest, TheDayTurnsAtFifteenHundredUtc) {
    Pdm();
    Frames(1);  // first check
    Pdm().SaveScore(100);
    const std::string savedBefore = PlayerPrefs::GetString("playerData");

    // A list is cleared only once the clock is past its instant, so at exactly 15:00:00 the score
    // is still there; one second later it is gone.
    for (auto t : {At(2024, 3, 10, 14, 59, 59), At(2024, 3, 10, 15)}) {
        now = t;
        Frames(1);
        EXPECT_EQ(Data().rankData_Daily_Personal, Scores{"100"});
    }
    now = At(2024, 3, 10, 15, 0, 1);
    Frames(1);
    EXPECT_TRUE(Data().rankData_Daily_Personal.empty());
    EXPECT_EQ(Data().rankData_Month_Personal, Scores{"100"});
    EXPECT_EQ(FormatRankDateTime(Data().nextRefeshRankTime_Daily_Personal_UTC), "03/11/2024 15:00:00");
    EXPECT_EQ(PlayerPrefs::GetString("playerData"), savedBefore);  // a reset alone is not stored

    // A restart before the next game redoes the same reset from the stored record.
    Relaunch();
    UseClock();
    Pdm();
    Frames(1);
    EXPECT_TRUE(Data().rankData_Daily_Personal.empty());
    EXPECT_EQ(FormatRankDateTime(Data().nextRefeshRankTime_Daily_Personal_UTC), "03/11/2024 15:00:00");

    // This save also stores the moved instant, so a later start has no reset of March 10 left to
    // redo.
    Pdm().SaveScore(50);  // the first score of the new day
    EXPECT_EQ(Data().rankData_Daily_Personal, Scores{"50"});
    EXPECT_EQ(Data().rankData_Month_Personal, (Scores{"100", "50"}));
    EXPECT_NE(PlayerPrefs::GetString("playerData").find(R"("nextRefeshRankTime_Daily_Personal_UTC":"03/11/2024 15:00:00")"),
              std::string::npos);
}

TEST_F(PlayerDataManagerTest, TheMonthTurnsAtFifteenHundredUtcOnTheFirst) {
    // One hour before a daily reset and a day and an hour before the monthly one, so the two can
    // be seen to happen apart.
    now = At(2024, 1, 31, 14);
    Pdm();
    Frames(1);
    Pdm().SaveScore(40);
    now = At(2024, 2, 1, 14, 59, 59);  // the daily reset of Jan 31 15:00 has happened, the month not yet
    Frames(1);
    EXPECT_TRUE(Data().rankData_Daily_Personal.empty());
    EXPECT_EQ(Data().rankData_Month_Personal, Scores{"40"});
    // Both instants were February 1 at 15:00, so one check moves both: the day to February 2, the
    // month to March 1.
    now = At(2024, 2, 1, 15, 0, 1);
    Frames(1);
    EXPECT_TRUE(Data().rankData_Month_Personal.empty());
    EXPECT_EQ(Data().rankData_All_Personal, Scores{"40"});
    EXPECT_EQ(FormatRankDateTime(Data().nextRefeshRankTime_Month_Personal_UTC), "03/01/2024 15:00:00");
    EXPECT_EQ(FormatRankDateTime(Data().nextRefeshRankTime_Daily_Personal_UTC), "02/02/2024 15:00:00");
}

// The next daily reset is at most 24 hours away and the next monthly one at most a month. A stored
// instant further ahead comes from a wrong clock, and waiting for it would keep old scores on the
// list far too long. Such an instant is computed again and its list cleared, each of the two
// judged by itself.
TEST_F(PlayerDataManagerTest, AResetInstantFarAheadFromAClockSetAheadIsComputedAgain) {
    struct Case {
        system_clock::time_point clockWasAt;  // when the games of the stored lists were played
        bool dayRedone, monthRedone;
    };
    const Case cases[] = {
        {At(2024, 3, 10, 12), false, false},   // later today, before the reset: both instants are right
        {At(2024, 3, 10, 16), true, false},    // after today's reset: the daily instant is 29 h ahead
        {At(2024, 5, 2, 9), true, true},       // in May: both far ahead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FormatRankDateTime(floor<seconds>(c.clockWasAt)));
        Relaunch();
        // Must come before the manager is first used in this run, because that is when the record
        // is read.
        PlayerPrefs::DeleteKey("playerData");
        now = c.clockWasAt;
        UseClock();
        Pdm();
        Frames(1);
        // Saving a score is what puts the instants of the wrong clock into the store; the check in
        // the frame before it changes memory alone.
        Pdm().SaveScore(100);
        // The clock is put right again, and the game started anew.
        Relaunch();
        now = At(2024, 3, 10, 10);
        UseClock();
        Pdm();
        Frames(1);
        EXPECT_EQ(Data().rankData_Daily_Personal.empty(), c.dayRedone);
        EXPECT_EQ(Data().rankData_Month_Personal.empty(), c.monthRedone);
        EXPECT_EQ(FormatRankDateTime(Data().nextRefeshRankTime_Daily_Personal_UTC), "03/10/2024 15:00:00");
        EXPECT_EQ(FormatRankDateTime(Data().nextRefeshRankTime_Month_Personal_UTC), "04/01/2024 15:00:00");
        EXPECT_EQ(Data().rankData_All_Personal, Scores{"100"});
        // From then on the lists work: today's game stays until today's reset.
        Pdm().SaveScore(60);
        // One minute before the corrected reset, so an instant that was still wrong or moved too
        // early would show here.
        now = At(2024, 3, 10, 14, 59);
        Frames(1);
        EXPECT_FALSE(Data().rankData_Daily_Personal.empty());
    }
}

TEST_F(PlayerDataManagerTest, EachFrameChecksThenNotifiesWithTheRemainingTimes) {
    int raised = 0;
    bool neverNegative = true;
    Pdm().onRefreshTime.Subscribe([&] {
        ++raised;
        // Asked from inside the notification, where an instant not yet moved would give a negative
        // time.
        neverNegative = neverNegative && Pdm().GetRefeshRankRemainingTime_Daily() >= system_clock::duration::zero() &&
                        Pdm().GetRefeshRankRemainingTime_Month() >= system_clock::duration::zero();
    });
    Frames(1);
    EXPECT_EQ(Pdm().GetRefeshRankRemainingTime_Daily(), hours(5));
    EXPECT_EQ(Pdm().GetRefeshRankRemainingTime_Month(), At(2024, 4, 1, 15) - now);
    // One second past the reset, the old instant would leave -1 s. The check moves it to the next
    // day first, which leaves 24 hours less one second. With the frame before, these two make
    // three notifications.
    now = At(2024, 3, 10, 15, 0, 1);  // past the instant: the check in the same frame moves it first
    Frames(2);
    EXPECT_EQ(raised, 3);
    EXPECT_TRUE(neverNegative);
    EXPECT_EQ(Pdm().GetRefeshRankRemainingTime_Daily(), hours(24) - seconds(1));
}

}  // namespace
