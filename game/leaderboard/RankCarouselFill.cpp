#include "game/leaderboard/RankCarouselFill.h"

#include <memory>
#include <optional>
#include <string>

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "engine/routine/Task.h"
#include "game/data/GlobalDataManager.h"
#include "game/leaderboard/GameRank.h"
#include "game/leaderboard/PlayerDataManager.h"
#include "game/leaderboard/RankManager.h"
#include "game/leaderboard/Rank_DragModel.h"
#include "game/leaderboard/VantryRankHelper.h"
#include "game/localization/LocalizationMgr.h"

namespace {

std::string Title(const char* key) { return LocalizationMgr::GetString(key).value_or(key); }

eng::Routine RankFill(eng::Handle<Rank_DragModel> carousel) {
    if (Rank_DragModel* c = carousel.Get()) c->CleanData();
    else co_return;

    GlobalDataManager& data = GlobalDataManager::Instance();
    // The service has no request for one player's own ranks, so this stays empty; it is asked all
    // the same so that a service that learns it fills the own row.
    eng::Task<RankRecord> ownTask = VantryRankHelper::GetUserRankData(data.UserID());
    const RankRecord own = co_await ownTask;
    ServerUserRankData mine;
    if (const auto* personal = dynamic_cast<const PersonalAllRankData*>(own.get()); personal && personal->Rank)
        mine = *personal->Rank;
    if (!carousel) co_return;

    RankManager& ranks = RankManager::Instance();
    auto dailyTask = ranks.GetRankData_daily_allServer();
    const auto daily = co_await dailyTask;
    if (Rank_DragModel* c = carousel.Get())
        c->AddData(GameRank::RankData(Title("Today's Global Ranking"), daily.value_or(ServerAllRankData_Daily{})),
                   mine.RankDay, data.UserName(), mine.Day_Score);
    else
        co_return;

    auto monthTask = ranks.GetRankData_month_allServer();
    const auto month = co_await monthTask;
    if (Rank_DragModel* c = carousel.Get())
        c->AddData(GameRank::RankData(Title("Month's Global Ranking"), month.value_or(ServerAllRankData_Month{})),
                   mine.RankMonth, data.UserName(), mine.Month_Score);
    else
        co_return;

    auto historyTask = ranks.GetRankData_history_allServer();
    const auto history = co_await historyTask;
    Rank_DragModel* c = carousel.Get();
    if (!c) co_return;
    c->AddData(GameRank::RankData(Title("All Time Global Ranking"), history.value_or(ServerAllRankData_HistoryBest{})),
               mine.RankHistory, data.UserName(), mine.History_Score);

    const PlayerData& personal = PlayerDataManager::Instance().playerData();
    const std::string name = data.UserName();
    const std::string last = std::to_string(data.last_Score());
    c->AddData(GameRank::RankData(Title("Today's Personal Ranking"), personal.rankData_Daily_Personal, name), "", name, last);
    c->AddData(GameRank::RankData(Title("Month's Personal Ranking"), personal.rankData_Month_Personal, name), "", name, last);
    c->AddData(GameRank::RankData(Title("All Time Personal Ranking"), personal.rankData_All_Personal, name), "", name, last);
}

}  // namespace

void StartRankFill(Rank_DragModel& carousel) {
    // Not owned by the carousel: it may sit in an inactive part of a window, where a routine could
    // not start; the handle ends the fill when the carousel goes.
    eng::StartCoroutine(nullptr, RankFill(eng::Handle<Rank_DragModel>(&carousel)));
}
