#pragma once
// Filling boards, for the lose window's carousel and the leaderboard window alike: the three
// personal lists come from the device at once; the three world boards (from the rank cache, else
// from the service) are asked for together and each fills its page in place when it arrives, so
// a slow or silent service never holds up what the device already knows.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "game/leaderboard/GameRank.h"
#include "protocol/RankRecords.h"

class Rank_DragModel;
class RankText;

/// The three periods of the boards.
enum class RankPeriod { Day = 0, Month = 1, All = 2 };
inline constexpr RankPeriod kRankPeriods[] = {RankPeriod::Day, RankPeriod::Month, RankPeriod::All};

/// What a world page without rows says in its first row.
inline constexpr const char* kLoadingBoardKey = "Loading the world boards…";
inline constexpr const char* kNoScoresTodayKey = "No scores yet today — be the first!";
inline constexpr const char* kNoScoresYetKey = "No scores yet — be the first!";
inline constexpr const char* kUnreachableBoardKey = "The world boards cannot be reached";

/// The localized title of the world (`world`) or personal page of `period`.
[[nodiscard]] std::string RankTitle(RankPeriod period, bool world);
/// The world page of `period` with its title and no rows: what shows until the board arrives
/// (its status says it is loading).
[[nodiscard]] GameRank::RankData EmptyWorldBoard(RankPeriod period);
/// The world page of `period` built from `board` (a record of the period's kind; anything else,
/// or nullptr, gives the empty page saying the boards cannot be reached). A board without rows
/// says there are no scores yet.
[[nodiscard]] GameRank::RankData WorldBoard(RankPeriod period, const ServerRankData* board);
/// The personal page of `period`: the stored list with the stored name on every row.
[[nodiscard]] GameRank::RankData PersonalBoard(RankPeriod period);
/// The player's own world places and scores. The service has no request for them, so this is
/// the empty record; it is asked all the same so that a service that learns it fills the own row.
[[nodiscard]] ServerUserRankData OwnWorldRanks();
/// The own place and score of `period` in `own`.
[[nodiscard]] const std::string& OwnRank(const ServerUserRankData& own, RankPeriod period);
[[nodiscard]] const std::string& OwnScore(const ServerUserRankData& own, RankPeriod period);

/// The place (from 1) and score of the player `userId` on `board`, when it is on it.
struct OwnPlace {
    std::string rank;
    std::string score;
};
[[nodiscard]] std::optional<OwnPlace> FindOwnPlace(const GameRank::RankData& board, const std::string& userId);

/// Asks for the three world boards at once (none waits for another) and calls `onBoard` on the
/// main thread for each, in the order they arrive, with its page (the empty page when it can't be
/// had). Nothing is called once `alive` returns false. Returns at once.
void FetchWorldBoards(std::function<bool()> alive, std::function<void(RankPeriod, GameRank::RankData)> onBoard);

/// Writes `board` into `rows`: row i shows entry i's name and score i while the board has both,
/// "---------" and "0" after that; a page without rows shows its status in the first row instead.
/// Missing rows are skipped.
void FillRankRows(const std::vector<eng::Handle<RankText>>& rows, const GameRank::RankData& board);

/// Gives `carousel` its six pages at once: today's, this month's and the all-time world board
/// (each empty until its board arrives, then filled in place), then today's, this month's and the
/// all-time personal list. A world board that holds the player gives the own row its place and
/// score. A later fill of the same carousel replaces this one; the fill stops quietly when the
/// carousel is destroyed. Returns at once.
void StartRankFill(Rank_DragModel& carousel);
/// Fetches the three world boards again into the pages of the latest fill, in place: the page on
/// show stays. Returns at once.
void RefreshWorldPages(Rank_DragModel& carousel);
