#include "game/leaderboard/RankManager.h"

#include <utility>

#include "engine/core/Log.h"
#include "game/leaderboard/VantryRankHelper.h"

namespace {

constexpr const char* kTag = "RankManager";

template <class Board>
std::optional<Board> AsBoard(const RankRecord& record) {
    // A null record also fails the cast. The board is copied out, so the result does not depend on
    // the record staying alive.
    if (const auto* board = dynamic_cast<const Board*>(record.get())) return *board;
    return std::nullopt;
}

/// AsBoard for a record nobody else holds: its rows are moved, not copied (a board of tens of
/// thousands of rows is a copy of several milliseconds in the frame, and twice the memory).
template <class Board>
std::optional<Board> TakeBoard(RankRecord record) {
    if (record.use_count() != 1) return AsBoard<Board>(record);
    // Made as a mutable board by the reader; only the pointer to it is const.
    if (auto* board = dynamic_cast<Board*>(const_cast<ServerRankData*>(record.get()))) return std::move(*board);
    return std::nullopt;
}

/// The cached board at once, else a direct fetch of `kind`.
template <class Board>
eng::Task<std::optional<Board>> CachedOrFetch(const std::optional<Board>& cached, RankRequestType kind) {
    if (cached) return eng::Task<std::optional<Board>>::FromResult(cached);
    eng::TaskSource<std::optional<Board>> done;
    // The function returns before the answer comes, so the callback keeps its own copy of the
    // source to complete the returned task.
    VantryRankHelper::GetRankData(kind, "").Then(
        [done](const RankRecord& record) mutable { done.SetResult(AsBoard<Board>(record)); });
    return done.GetTask();
}

}  // namespace

eng::Task<bool> RankManager::Reacquire() {
    eng::TaskSource<bool> done;
    m_Latest = done.GetTask();
    eng::StartCoroutine(this, _Reacquire(done));
    return m_Latest;
}

eng::Routine RankManager::_Reacquire(eng::TaskSource<bool> done) {
    eng::Log::Info(kTag, "开始加载排行榜");
    RankRecord daily = co_await VantryRankHelper::GetRankData(RankRequestType::DailyWithAllServer, "");
    rankData_daily_allServer = TakeBoard<ServerAllRankData_Daily>(std::move(daily));
    RankRecord month = co_await VantryRankHelper::GetRankData(RankRequestType::MonthWithAllServer, "");
    rankData_month_allServer = TakeBoard<ServerAllRankData_Month>(std::move(month));
    RankRecord history = co_await VantryRankHelper::GetRankData(RankRequestType::HistoryBestWithAllServer, "");
    rankData_historybest_allServer = TakeBoard<ServerAllRankData_HistoryBest>(std::move(history));
    eng::Log::Info(kTag, "加载排行榜成功");
    done.SetResult(true);
}

eng::Task<std::optional<ServerAllRankData_Daily>> RankManager::GetRankData_daily_allServer() {
    // While the first refresh is still waiting for this board, the entry is empty and a call here
    // sends a second request.
    return CachedOrFetch(rankData_daily_allServer, RankRequestType::DailyWithAllServer);
}

eng::Task<std::optional<ServerAllRankData_Month>> RankManager::GetRankData_month_allServer() {
    return CachedOrFetch(rankData_month_allServer, RankRequestType::MonthWithAllServer);
}

eng::Task<std::optional<ServerAllRankData_HistoryBest>> RankManager::GetRankData_history_allServer() {
    return CachedOrFetch(rankData_historybest_allServer, RankRequestType::HistoryBestWithAllServer);
}
