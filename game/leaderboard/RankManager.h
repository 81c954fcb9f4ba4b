#pragma once
// Keeps the last fetched copy of the three world boards (today, this month, all time), in memory
// only, and fetches them again at start-up and after every endless game.
#include <optional>

#include "engine/routine/Routine.h"
#include "engine/routine/Task.h"
#include "game/core/SceneSingleton.h"
#include "protocol/RankRecords.h"

class RankManager : public SceneSingleton<RankManager> {
public:
    // The cache: each is empty at start and after a failed fetch. Screens read them through the
    // getters below.
    std::optional<ServerAllRankData_Daily> rankData_daily_allServer;
    std::optional<ServerAllRankData_Month> rankData_month_allServer;
    std::optional<ServerAllRankData_HistoryBest> rankData_historybest_allServer;

    /// Starts fetching today's, this month's and the all-time world board, one request after the
    /// other; each result (or empty, for a failure) replaces its cache entry as it comes. Returns at
    /// once; the task completes (true) once all three are in. The fetch ends with this manager (the
    /// task then never completes).
    eng::Task<bool> Reacquire();
    /// The task of the latest Reacquire (that of OnInit for a manager made just now).
    [[nodiscard]] const eng::Task<bool>& LatestReacquire() const { return m_Latest; }

    /// The cached board, at once; without one, a direct fetch (whose result is not cached), nothing
    /// when it fails.
    eng::Task<std::optional<ServerAllRankData_Daily>> GetRankData_daily_allServer();
    eng::Task<std::optional<ServerAllRankData_Month>> GetRankData_month_allServer();
    eng::Task<std::optional<ServerAllRankData_HistoryBest>> GetRankData_history_allServer();

protected:
    /// Starts the first fetch.
    void OnInit() override { Reacquire(); }

private:
    eng::Routine _Reacquire(eng::TaskSource<bool> done);
    eng::Task<bool> m_Latest;
};
