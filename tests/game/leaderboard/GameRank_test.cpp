// The board page view model: its constructors from personal lists and world boards.
#include <gtest/gtest.h>

#include "game/leaderboard/GameRank.h"

namespace {

// Builds board pages from personal score lists and from the three kinds of world board, and checks
// the two parallel lists they hold: scores, and the user data of the same rows. A personal page
// has one name for all its rows and leaves the other user fields empty.
TEST(GameRankRankData, PersonalPageGivesEveryRowTheName) {
    const GameRank::RankData page("Mine", {"30", "20", "10"}, std::string("Zoë"));
    EXPECT_EQ(page.name, "Mine");
    EXPECT_EQ(page.scores, (std::vector<std::string>{"30", "20", "10"}));
    ASSERT_EQ(page.data.size(), 3u);
    for (const UserCommonRankData& row : page.data) EXPECT_EQ(row, (UserCommonRankData{"", "Zoë", ""}));
    EXPECT_TRUE(GameRank::RankData("Empty", std::vector<std::string>{}, std::string("x")).data.empty());
}

// Each board type keeps its score in a member of its own, yet all end up in scores.
TEST(GameRankRankData, WorldPagesTakeEachBoardsScoreInOrder) {
    ServerAllRankData_Daily daily;
    daily.Rank = {{{"1", "A", "English"}, "300"}, {{"2", "B", "Thai"}, "100"}};
    const GameRank::RankData d("Today", daily);
    EXPECT_EQ(d.scores, (std::vector<std::string>{"300", "100"}));
    EXPECT_EQ(d.data, (std::vector<UserCommonRankData>{{"1", "A", "English"}, {"2", "B", "Thai"}}));

    ServerAllRankData_Month month;
    month.Rank = {{{"3", "C", ""}, "900"}};
    EXPECT_EQ(GameRank::RankData("Month", month).scores, std::vector<std::string>{"900"});

    ServerAllRankData_HistoryBest history;
    // The blank second row must stay as an empty score, so that both lists keep the same length.
    history.Rank = {{{"4", "D", ""}, "5000"}, {{}, ""}};
    const GameRank::RankData h("All", history);
    EXPECT_EQ(h.scores, (std::vector<std::string>{"5000", ""}));
    EXPECT_EQ(h.data[0].Username, "D");

    const GameRank::RankData empty("None", ServerAllRankData_Daily{});
    EXPECT_TRUE(empty.scores.empty());
    EXPECT_TRUE(empty.data.empty());
}

}  // namespace
