// The bot in check-point mode, run as the program: levels one after another, the report per level.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "support/RunGame.h"

namespace {
struct CheckPointRun : ProgramRunTest {};

// The report goes to standard output and is parsed from there. expected follows the rule the bot
// should keep: a win, a loss and a win from level 1 would have to report levels 1, 2 and 2. The
// second run repeats the arguments, seed included, and its list of games must be identical.
TEST_F(CheckPointRun, TheBotGoesOnAfterAWinRetriesAfterALossAndPlaysTheSameTwice) {
    const std::string args = "--checkpoint 1 --autoplay 5 --seed 1 --report -";
    const RunResult first = Run(args, "a");
    ASSERT_EQ(first.status, 0) << first.out;
    // With exceptions off, bad JSON gives a discarded value, so the test can fail with the
    // program's output in the message.
    const auto report = nlohmann::json::parse(first.out, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << first.out;
    ASSERT_EQ(report["games"].size(), 5u);
    int expected = 1, wins = 0;
    for (const auto& g : report["games"]) {
        EXPECT_EQ(g["mode"], "checkpoint") << g;
        EXPECT_EQ(g["level"].get<int>(), expected) << "not the level after a win or the same after a loss: " << g;
        ASSERT_TRUE(g["result"] == "win" || g["result"] == "lose") << g;
        EXPECT_GE(g["steps_left"].get<int>(), 0) << g;
        const bool won = g["result"] == "win";
        wins += won;
        if (won) {
            ++expected;
        } else {
            EXPECT_EQ(g["steps_left"].get<int>(), 0) << "a game lost with drops in hand: " << g;
        }
    }
    // Without a win the step to the next level would go untested.
    EXPECT_GE(wins, 1);
    const RunResult second = Run(args, "b");
    ASSERT_EQ(second.status, 0) << second.out;
    EXPECT_EQ(nlohmann::json::parse(second.out, nullptr, false)["games"], report["games"]);
}

// The cap of 150 frames cuts both games short. Such a game is reported as lost though drops
// remain, the one kind of loss where steps_left is above 0, and the capped flag marks it. Level 3
// twice shows that it counts as a loss for the choice of level.
TEST_F(CheckPointRun, AGameStoppedAtTheFrameCapIsALossAndTheSameLevelIsPlayedAgain) {
    const RunResult r = Run("--checkpoint 3 --autoplay 2 --autoplay-frames 150 --seed 1 --report -", "a");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto report = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << r.out;
    ASSERT_EQ(report["games"].size(), 2u);
    for (const auto& g : report["games"]) {
        EXPECT_EQ(g["level"].get<int>(), 3) << g;
        EXPECT_EQ(g["result"], "lose") << g;
        // An absent flag reads as false and fails the check.
        EXPECT_TRUE(g.value("capped", false)) << g;
        EXPECT_GT(g["steps_left"].get<int>(), 0) << g;
    }
}

TEST_F(CheckPointRun, ACheckPointOutsideTheLevelTableExits2NamingTheRange) {
    // 0 and 301 lie just outside the two ends of the range.
    for (const char* bad : {"0", "301", "999"}) {
        const RunResult r = Run(std::string("--headless --frames 5 --checkpoint ") + bad, "d");
        EXPECT_EQ(r.status, 2) << bad << ": " << r.out;
        EXPECT_NE(r.out.find("--checkpoint' needs a check point from 1 to 300"), std::string::npos) << r.out;
        // One newline means the message is a single line and nothing else was printed.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
    // For a negative number or a word the test asks only for status 2 and a mention of the option,
    // not for the range.
    for (const char* bad : {"-3", "x"}) {
        const RunResult r = Run(std::string("--headless --frames 5 --checkpoint ") + bad, "e");
        EXPECT_EQ(r.status, 2) << bad << ": " << r.out;
        EXPECT_NE(r.out.find("checkpoint"), std::string::npos) << r.out;
    }
}
}  // namespace
