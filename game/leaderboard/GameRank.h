#pragma once
// The view model of one board page, built by the screens from a world board or a personal list.
#include <string>
#include <vector>

#include "protocol/RankRecords.h"

namespace GameRank {

/// One page: a title and its rows; row i shows data[i].Username and scores[i].
struct RankData {
    std::string name;                       ///< the page title, already localized
    std::vector<std::string> scores;        ///< the score of each row, row 1 first
    std::vector<UserCommonRankData> data;   ///< the entry of each row, same order
    /// For a world page without rows, why it has none (loading, no scores yet, the service cannot
    /// be reached), localized; shown in place of the first row. Empty for pages with rows.
    std::string status;

    /// An empty page.
    RankData() = default;
    /// The given rows as they are.
    RankData(std::string name, std::vector<std::string> scores, std::vector<UserCommonRankData> data);
    /// A personal page: one row per score, each with `userName` and no other field.
    RankData(std::string name, std::vector<std::string> scores, const std::string& userName);
    /// A world page: each entry of the board in order, with its Day_Score / Month_Score / History_Score.
    RankData(std::string name, const ServerAllRankData_Daily& board);
    RankData(std::string name, const ServerAllRankData_Month& board);
    RankData(std::string name, const ServerAllRankData_HistoryBest& board);
};

}  // namespace GameRank
