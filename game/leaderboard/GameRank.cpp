/*
 * Fills a board page from ready rows, a personal score list or a world board, keeping scores and
 * entries the same length and in the same order.
 */
#include "game/leaderboard/GameRank.h"

#include <utility>

namespace GameRank {

RankData::RankData(std::string name, std::vector<std::string> scores, std::vector<UserCommonRankData> data)
    : name(std::move(name)), scores(std::move(scores)), data(std::move(data)) {}

RankData::RankData(std::string name, std::vector<std::string> scores, const std::string& userName)
    : name(std::move(name)), scores(std::move(scores)) {
    // The parameter `scores` was moved from above and hides the member, so the size has to come
    // from `this->scores`.
    data.resize(this->scores.size());
    for (UserCommonRankData& row : data) row.Username = userName;
}

RankData::RankData(std::string name, const ServerAllRankData_Daily& board) : name(std::move(name)) {
    for (const OneUserScoreData_Daily& entry : board.Rank) {
        // The entry is stored as a UserCommonRankData, so its score goes into the separate list.
        // The month and history constructors follow the same pattern.
        scores.push_back(entry.Day_Score);
        data.push_back(entry);
    }
}

RankData::RankData(std::string name, const ServerAllRankData_Month& board) : name(std::move(name)) {
    for (const OneUserScoreData_Month& entry : board.Rank) {
        scores.push_back(entry.Month_Score);
        data.push_back(entry);
    }
}

RankData::RankData(std::string name, const ServerAllRankData_HistoryBest& board) : name(std::move(name)) {
    for (const OneUserScoreData_HistoryBest& entry : board.Rank) {
        scores.push_back(entry.History_Score);
        data.push_back(entry);
    }
}

}  // namespace GameRank
