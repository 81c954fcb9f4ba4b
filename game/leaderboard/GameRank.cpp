/*
 * Builds board pages from ready rows, a personal score list or a world board. Each constructor
 * that makes its own rows keeps `scores` and `data` equal in length and order, because one row
 * index is used for both.
 */
#include "game/leaderboard/GameRank.h"

#include <utility>

namespace GameRank {

RankData::RankData(std::string boardName, std::vector<std::string> boardScores, std::vector<UserCommonRankData> rows)
    : name(std::move(boardName)), scores(std::move(boardScores)), data(std::move(rows)) {}

RankData::RankData(std::string boardName, std::vector<std::string> boardScores, const std::string& userName)
    : name(std::move(boardName)), scores(std::move(boardScores)) {
    // One default entry per score: three scores give three rows with the same name.
    data.resize(scores.size());
    for (UserCommonRankData& row : data) row.Username = userName;
}

RankData::RankData(std::string boardName, const ServerAllRankData_Daily& board) : name(std::move(boardName)) {
    for (const OneUserScoreData_Daily& entry : board.Rank) {
        // `data` holds only the common fields, so the board's own score is copied into `scores`.
        // An empty board gives no rows and leaves `status` empty.
        scores.push_back(entry.Day_Score);
        data.push_back(entry);
    }
}

RankData::RankData(std::string boardName, const ServerAllRankData_Month& board) : name(std::move(boardName)) {
    for (const OneUserScoreData_Month& entry : board.Rank) {
        scores.push_back(entry.Month_Score);
        data.push_back(entry);
    }
}

RankData::RankData(std::string boardName, const ServerAllRankData_HistoryBest& board) : name(std::move(boardName)) {
    for (const OneUserScoreData_HistoryBest& entry : board.Rank) {
        scores.push_back(entry.History_Score);
        data.push_back(entry);
    }
}

}  // namespace GameRank
