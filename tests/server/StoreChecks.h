#pragma once
// What every store must do, checked the same way on SQLite and on PostgreSQL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/RankStore.h"

namespace storetest {

inline rankd::ScorePost Post(std::string user, std::string name, int64_t score, std::string country, int32_t day,
                             int32_t month, int64_t at) {
    return {std::move(user), std::move(name), std::move(country), score, day, month, at};
}

/// "user:score" of each place, best first.
inline std::vector<std::string> Board(rankd::RankStore& store, rankd::Period period, int32_t key,
                                      const std::string& country = "", int limit = 500) {
    std::vector<rankd::BoardEntry> entries;
    std::string error;
    EXPECT_TRUE(store.Top({period, key, country}, limit, entries, error)) << error;
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.userId + ":" + std::to_string(e.score));
    return out;
}

/// Posts over two days of one month and checks every board. Day keys 10 and 11, month key 5.
inline void CheckBestsAndBoards(rankd::RankStore& store) {
    using rankd::Period;
    std::string error;
    for (const auto& p : {Post("ann", "Ann", 100, "English", 10, 5, 1), Post("ann", "Annie", 80, "English", 10, 5, 2),
                          Post("bo", "Bo", 100, "French", 10, 5, 3), Post("cy", "Cy", 300, "French", 11, 5, 4),
                          Post("ann", "Ann", 90, "English", 11, 5, 5)})
        ASSERT_TRUE(store.Record(p, error)) << error;

    struct Case {
        Period period;
        int32_t key;
        std::string country;
        int limit;
        std::vector<std::string> board;
    };
    const Case cases[] = {
        // The best of the day stays; equal scores: the earlier post first.
        {Period::Day, 10, "", 500, {"ann:100", "bo:100"}},
        {Period::Day, 11, "", 500, {"cy:300", "ann:90"}},
        {Period::Month, 5, "", 500, {"cy:300", "ann:100", "bo:100"}},
        {Period::All, 0, "", 500, {"cy:300", "ann:100", "bo:100"}},
        {Period::All, 0, "", 2, {"cy:300", "ann:100"}},
        {Period::Day, 10, "French", 500, {"bo:100"}},
        {Period::Month, 5, "French", 500, {"cy:300", "bo:100"}},
        {Period::Month, 5, "German", 500, {}},
        {Period::Month, 6, "", 500, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Board(store, c.period, c.key, c.country, c.limit), c.board)
            << rankd::PeriodName(c.period) << " " << c.key << " " << c.country << " limit " << c.limit;

    // The name and country follow the latest post, even one that did not beat the best.
    std::vector<rankd::BoardEntry> day10;
    ASSERT_TRUE(store.Top({Period::Day, 10, ""}, 1, day10, error)) << error;
    ASSERT_EQ(day10.size(), 1u);
    EXPECT_EQ(day10[0], (rankd::BoardEntry{"ann", "Annie", "English", 100, 1}));

    // How a score stands among a period's bests: players, and those below it.
    struct Standing {
        Period period;
        int32_t key;
        int64_t score, below, players;
    };
    for (const Standing& c : {Standing{Period::All, 0, 100, 0, 3}, Standing{Period::All, 0, 101, 2, 3},
                              Standing{Period::All, 0, 301, 3, 3}, Standing{Period::Day, 11, 91, 1, 2},
                              Standing{Period::Month, 6, 50, 0, 0}}) {
        int64_t below = -1, players = -1;
        ASSERT_TRUE(store.Standing(c.period, c.key, c.score, below, players, error)) << error;
        EXPECT_EQ(below, c.below) << rankd::PeriodName(c.period) << " " << c.score;
        EXPECT_EQ(players, c.players) << rankd::PeriodName(c.period) << " " << c.score;
    }
}

/// "user:score" of each place of a verified world board, best first.
inline std::vector<std::string> VerifiedBoard(rankd::RankStore& store, rankd::Period period, int32_t key, int limit = 500) {
    std::vector<rankd::BoardEntry> entries;
    std::string error;
    EXPECT_TRUE(store.TopVerified(period, key, limit, entries, error)) << error;
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.userId + ":" + std::to_string(e.score));
    return out;
}

/// Verified bests on a fresh store: only a posted best becomes one, a later unverified best does
/// not push it off, and the board is read from the verified ones (not cut from the top places).
/// Day keys 30 and 31, month key 8.
inline void CheckVerifiedBoards(rankd::RankStore& store) {
    using rankd::Period;
    std::string error;
    for (const auto& p : {Post("ann", "Ann", 100, "English", 30, 8, 1), Post("bo", "Bo", 200, "French", 30, 8, 2),
                          Post("cy", "Cy", 300, "French", 30, 8, 3), Post("dee", "Dee", 400, "German", 30, 8, 4)})
        ASSERT_TRUE(store.Record(p, error)) << error;
    struct Verify {
        std::string user;
        int64_t score;
        int boards;  // the periods where it was the player's best
    };
    for (const Verify& v : {Verify{"ann", 100, 3}, Verify{"bo", 50, 0}, Verify{"nobody", 100, 0}}) {
        int boards = -1;
        ASSERT_TRUE(store.MarkVerified(v.user, v.score, boards, error)) << error;
        EXPECT_EQ(boards, v.boards) << v.user << " " << v.score;
    }
    // Three unverified scores above it, a board of one place: the verified one still shows.
    EXPECT_EQ(VerifiedBoard(store, Period::All, 0, 1), std::vector<std::string>{"ann:100"});
    // A higher best posted later, not verified: the verified best stays on the verified boards.
    ASSERT_TRUE(store.Record(Post("ann", "Ann", 900, "English", 31, 8, 5), error)) << error;
    int boards = -1;
    ASSERT_TRUE(store.MarkVerified("cy", 300, boards, error)) << error;
    EXPECT_EQ(VerifiedBoard(store, Period::Month, 8), (std::vector<std::string>{"cy:300", "ann:100"}));
    EXPECT_EQ(VerifiedBoard(store, Period::Day, 30), (std::vector<std::string>{"cy:300", "ann:100"}));
    EXPECT_TRUE(VerifiedBoard(store, Period::Day, 31).empty());
    EXPECT_EQ(Board(store, Period::All, 0, "", 1), std::vector<std::string>{"ann:900"});
    // Verified again once its replay comes: the higher one replaces it.
    ASSERT_TRUE(store.MarkVerified("ann", 900, boards, error)) << error;
    EXPECT_EQ(boards, 3);  // the new day's, the month's and all time's
    EXPECT_EQ(VerifiedBoard(store, Period::All, 0), (std::vector<std::string>{"ann:900", "cy:300"}));
    EXPECT_EQ(VerifiedBoard(store, Period::Day, 30), (std::vector<std::string>{"cy:300", "ann:100"}));
}

}  // namespace storetest
