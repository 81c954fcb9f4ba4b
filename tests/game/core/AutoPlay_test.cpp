// The bot run as a script starts it: whole games through the program's own input, and the report.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "game/core/AutoPlay.h"

#include "support/RunGame.h"

namespace fs = std::filesystem;

namespace {
struct AutoPlayRun : ProgramRunTest {};
}  // namespace

TEST_F(AutoPlayRun, PlaysWholeGamesAndTheSameSeedPlaysTheSameGames) {
    const std::string args = "--autoplay 2 --seed 4 --report -";
    const RunResult first = Run(args, "a");  // --headless implied
    ASSERT_EQ(first.status, 0) << first.out;
    const auto report = nlohmann::json::parse(first.out, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << "not only the report on standard output:\n" << first.out;
    ASSERT_EQ(report["games"].size(), 2u) << first.out;
    for (const auto& g : report["games"]) {
        EXPECT_GT(g["score"].get<int>(), 0) << g;
        EXPECT_GT(g["drops"].get<int>(), 0) << g;
        EXPECT_GT(g["merges"].get<int>(), 0) << g;
        EXPECT_GE(g["max_level"].get<int>(), 2) << g;
        EXPECT_GT(g["frames"].get<int>(), 0) << g;
        EXPECT_NEAR(g["game_seconds"].get<double>(), g["frames"].get<int>() * 0.02, 0.5) << g;
        EXPECT_FALSE(g.contains("capped")) << "a game the bot could not lose: " << g;
        EXPECT_EQ(g["knives"].get<int>(), 0) << "no knife without --bot-knife: " << g;
    }
    const auto& t = report["frame_us"];
    EXPECT_GT(t["median"].get<double>(), 0);
    EXPECT_GE(t["p99"].get<double>(), t["median"].get<double>());
    EXPECT_GE(t["max"].get<double>(), t["p99"].get<double>());

    // Again, headless given, into a file: the same games.
    const fs::path file = dir / "report.json";
    const RunResult second = Run("--headless --autoplay 2 --seed 4 --report '" + file.string() + "'", "b");
    ASSERT_EQ(second.status, 0) << second.out;
    EXPECT_TRUE(second.out.empty()) << second.out;
    std::ifstream in(file);
    const auto again = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(again.is_discarded());
    EXPECT_EQ(again["games"], report["games"]);
}

TEST_F(AutoPlayRun, AGameAtTheFrameCapCountsAsEnded) {
    const RunResult r = Run("--autoplay 2 --autoplay-frames 300 --seed 3 --report -", "a");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto report = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << r.out;
    ASSERT_EQ(report["games"].size(), 2u);
    for (const auto& g : report["games"]) {
        EXPECT_TRUE(g.value("capped", false)) << g;
        EXPECT_GE(g["frames"].get<int>(), 300) << g;
        EXPECT_LT(g["frames"].get<int>(), 600) << "the restart through the pause overlay took too long: " << g;
    }
}

TEST_F(AutoPlayRun, BadFlagsAndAnUnwritableReportSayWhy) {
    struct Case {
        std::string args;
        int status;
        std::string says;
    };
    const Case cases[] = {
        {"--autoplay 0", 2, "needs a whole number from 1 to 100000"},
        {"--autoplay two", 2, "needs a whole number"},
        {"--headless --frames 10 --report -", 2, "'--report' needs '--autoplay N'"},
        {"--headless --frames 10 --bot-name Ann", 2, "'--bot-name' needs a name and '--autoplay N'"},
        {"--headless --frames 10 --bot-knife", 2, "'--bot-knife' needs '--autoplay N'"},
        {"--headless --frames 10 --bot-skip-guide", 2, "'--bot-skip-guide' needs '--autoplay N'"},
        {"--autoplay 1 --bot-style lucky", 2, "'--bot-style' needs skilled, blind or column"},
        {"--headless --frames 10 --bot-style blind", 2, "'--bot-style' needs skilled, blind or column and '--autoplay N'"},
        // Checked before the games start.
        {"--autoplay 1 --autoplay-frames 50 --report '" + (dir / "no/such/folder/r.json").string() + "'", 2,
         "cannot write the report"},
        {"--autoplay 1 --autoplay-frames 50 --report '" + dir.string() + "'", 2, "it is a folder"},
        // A device that takes no bytes: found out at the end, and said.
        {"--autoplay 1 --autoplay-frames 50 --report /dev/full", 1, "cannot write the report to '/dev/full'"},
        {"--headless --frames 5 --screenshot /dev/full", 1, "cannot write the screenshot /dev/full"},
    };
    for (const Case& c : cases) {
        const RunResult r = Run(c.args, "d");
        EXPECT_EQ(r.status, c.status) << c.args << ": " << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
    }
}

TEST_F(AutoPlayRun, FruitsDroppedAtOneSpotToppleInsteadOfStandingInAColumn) {
    // Dead-centre stacks of round fruit balanced 12 to 16 high and ended a game in about 22 drops.
    const RunResult run = Run("--autoplay 2 --bot-style column --seed 1 --report -", "c");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto report = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << run.out;
    EXPECT_EQ(report["bot_style"], "column");
    ASSERT_EQ(report["games"].size(), 2u) << run.out;
    for (const auto& g : report["games"]) EXPECT_GE(g["drops"].get<int>(), 40) << g;
}

TEST(AutoPlayTarget, AimsAtAnExposedFruitOfTheSameLevelElseAtTheLowestPoint) {
    using F = AutoPlay::PileFruit;
    // Level 2 at x=100 lies under a level 4 at the same x: not reachable; the level 2 at -200 is.
    const std::vector<F> pile = {{{100, -500}, 40, 2}, {{100, -400}, 60, 4}, {{-200, -500}, 40, 2}, {{250, -300}, 50, 5}};
    EXPECT_NEAR(AutoPlay::ChooseTarget(2, 40, pile, -300, 300), -200, 1);
    // No level 3 anywhere: the lowest landing, which is clear of every fruit (the left edge).
    const float x = AutoPlay::ChooseTarget(3, 45, pile, -300, 300);
    EXPECT_LT(x, -200 - 40 - 45 + 1);
    // Out of reach of the dropper: the closest point it can reach over that fruit.
    EXPECT_NEAR(AutoPlay::ChooseTarget(5, 50, {{{330, -500}, 50, 5}}, -300, 300), 300, 1);
}

TEST_F(AutoPlayRun, WithBotKnifeItCutsThePileWithItsStoredKnife) {
    const RunResult run = Run("--autoplay 2 --seed 1 --bot-knife --report -", "k");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto report = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << run.out;
    ASSERT_EQ(report["games"].size(), 2u) << run.out;
    // A new player holds one knife; the bot spends it once the pile is high and never pays a
    // video for another.
    EXPECT_EQ(report["games"][0]["knives"].get<int>(), 1) << report;
    EXPECT_EQ(report["games"][1]["knives"].get<int>(), 0) << report;
}
