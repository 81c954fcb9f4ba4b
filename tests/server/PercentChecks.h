#pragma once
// The share of players a score beats, asked of a service that holds 100 players with known bests:
// player i (0 to 99) has the best 10 * (i + 1); the first ten posted a lower score before it, and
// player 0 a lower one after it too, so only bests count.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/leaderboard/VantryRankHelper.h"

namespace percenttest {

/// The score posts, in the order they are sent.
inline std::vector<std::string> PostBodies() {
    std::vector<std::string> bodies;
    auto post = [&](int player, int score) {
        bodies.push_back(VantryRankHelper::PostBody("player-" + std::to_string(player), "P" + std::to_string(player),
                                                    score, "English"));
    };
    for (int i = 0; i < 100; ++i) {
        if (i < 10) post(i, 3 * (i + 1));
        post(i, 10 * (i + 1));
    }
    post(0, 1);
    return bodies;
}

struct Case {
    int score;
    const char* percent;
};
inline constexpr Case kCases[] = {
    {0, "0"},       // below all
    {10, "0"},      // equal to the lowest best: not beaten
    {11, "1"},
    {505, "50"},    // in the middle
    {500, "49"},    // equal to a best
    {1000, "99"},   // equal to the highest best
    {1001, "100"},  // above all
};

/// Asks every case through `ask` (the percentage, or nothing) and checks the answers.
inline void CheckPercents(const std::function<std::optional<std::string>(int score)>& ask) {
    for (const Case& c : kCases) EXPECT_EQ(ask(c.score), std::optional<std::string>(c.percent)) << "score " << c.score;
}

}  // namespace percenttest
