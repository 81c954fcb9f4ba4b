/*
 * Builds leaderboard pages from the device's record and from fetched world boards, and writes
 * pages into rows. StartRankFill puts the pages into a carousel, the world ones first as loading
 * placeholders, and then lets RefreshWorldPages replace those. A board travels from RankManager
 * through Deliver and WorldBoard, which settle its title and status, to a callback that stores it
 * by period number. This relies on each period's enum value being the index of its world page, and
 * on answers being dropped once the carousel has begun another fill.
 */
#include "game/leaderboard/RankCarouselFill.h"

#include <memory>
#include <optional>
#include <string>

#include "engine/core/Object.h"
#include "engine/routine/Task.h"
#include "game/data/GlobalDataManager.h"
#include "game/leaderboard/PlayerDataManager.h"
#include "game/leaderboard/RankManager.h"
#include "game/leaderboard/RankText.h"
#include "game/leaderboard/Rank_DragModel.h"
#include "game/leaderboard/VantryRankHelper.h"
#include "game/localization/LocalizationMgr.h"

namespace {

// The keys are readable English, so RankTitle can show the key itself when there is no
// translation. All leaves the switch for the return below, as would a value outside the enum.
const char* TitleKey(RankPeriod period, bool world) {
    switch (period) {
    case RankPeriod::Day: return world ? "Today's Global Ranking" : "Today's Personal Ranking";
    case RankPeriod::Month: return world ? "Month's Global Ranking" : "Month's Personal Ranking";
    case RankPeriod::All: break;
    }
    return world ? "All Time Global Ranking" : "All Time Personal Ranking";
}

// The alive check comes directly before onBoard, so the receiver may use what alive vouches for
// without testing it again, as RefreshWorldPages does with its handle. An empty optional becomes
// nullptr, so a failed fetch is delivered too, as the unreachable page.
template <class Board>
void Deliver(eng::Task<std::optional<Board>> task, RankPeriod period, std::function<bool()> alive,
             std::function<void(RankPeriod, GameRank::RankData)> onBoard) {
    task.Then([period, alive = std::move(alive), onBoard = std::move(onBoard)](const std::optional<Board>& board) {
        if (!alive()) return;
        onBoard(period, WorldBoard(period, board ? &*board : nullptr));
    });
}

std::string Localized(const char* key) { return LocalizationMgr::GetString(key).value_or(key); }

/// A world page the service answered: when it has no rows, it says so.
GameRank::RankData Answered(RankPeriod period, GameRank::RankData page) {
    // Only Day speaks of today; Month and All share the other text.
    if (page.data.empty()) page.status = Localized(period == RankPeriod::Day ? kNoScoresTodayKey : kNoScoresYetKey);
    return page;
}

}  // namespace

std::string RankTitle(RankPeriod period, bool world) {
    const char* key = TitleKey(period, world);
    return LocalizationMgr::GetString(key).value_or(key);
}

GameRank::RankData EmptyWorldBoard(RankPeriod period) {
    GameRank::RankData page;
    page.name = RankTitle(period, true);
    page.status = Localized(kLoadingBoardKey);
    return page;
}

// A dynamic_cast gives null for nullptr as well as for a record of another kind, so both leave the
// switch for the unreachable page. A board is thus not shown under another period's title.
GameRank::RankData WorldBoard(RankPeriod period, const ServerRankData* board) {
    const std::string title = RankTitle(period, true);
    switch (period) {
    case RankPeriod::Day:
        if (const auto* b = dynamic_cast<const ServerAllRankData_Daily*>(board)) return Answered(period, GameRank::RankData(title, *b));
        break;
    case RankPeriod::Month:
        if (const auto* b = dynamic_cast<const ServerAllRankData_Month*>(board)) return Answered(period, GameRank::RankData(title, *b));
        break;
    case RankPeriod::All:
        if (const auto* b = dynamic_cast<const ServerAllRankData_HistoryBest*>(board)) return Answered(period, GameRank::RankData(title, *b));
        break;
    }
    // The loading page already has the right title and no rows; without the new status it would
    // seem to be still waiting.
    GameRank::RankData page = EmptyWorldBoard(period);
    page.status = Localized(kUnreachableBoardKey);
    return page;
}

GameRank::RankData PersonalBoard(RankPeriod period) {
    const PlayerData& record = PlayerDataManager::Instance().playerData();
    // The reference binds to the stored list itself, so choosing a list copies nothing.
    const std::vector<std::string>& list = period == RankPeriod::Day     ? record.rankData_Daily_Personal
                                           : period == RankPeriod::Month ? record.rankData_Month_Personal
                                                                         : record.rankData_All_Personal;
    return GameRank::RankData(RankTitle(period, false), list, GlobalDataManager::Instance().UserName());
}

ServerUserRankData OwnWorldRanks() {
    const eng::Task<RankRecord> task = VantryRankHelper::GetUserRankData(GlobalDataManager::Instance().UserID());
    // Only an answer that is already there counts: the rows never wait for this one.
    if (task.IsDone()) {
        // The ranks are copied out while the task still holds the record. An empty result, another
        // kind of record or one without Rank falls through to the default record.
        if (const auto* own = dynamic_cast<const PersonalAllRankData*>(task.Result().get()); own && own->Rank)
            return *own->Rank;
    }
    return {};
}

// The reference points into own, so own must outlive it; StartRankFill keeps the record in a local
// throughout its loop.
const std::string& OwnRank(const ServerUserRankData& own, RankPeriod period) {
    return period == RankPeriod::Day ? own.RankDay : period == RankPeriod::Month ? own.RankMonth : own.RankHistory;
}

const std::string& OwnScore(const ServerUserRankData& own, RankPeriod period) {
    return period == RankPeriod::Day ? own.Day_Score : period == RankPeriod::Month ? own.Month_Score : own.History_Score;
}

// Each Deliver call gets its own copies of both callbacks. They can run after this function has
// returned, so they must hold what they use by value or by handle.
void FetchWorldBoards(std::function<bool()> alive, std::function<void(RankPeriod, GameRank::RankData)> onBoard) {
    RankManager& ranks = RankManager::Instance();
    Deliver(ranks.GetRankData_daily_allServer(), RankPeriod::Day, alive, onBoard);
    Deliver(ranks.GetRankData_month_allServer(), RankPeriod::Month, alive, onBoard);
    Deliver(ranks.GetRankData_history_allServer(), RankPeriod::All, alive, onBoard);
}

// A row needs both a name and a score: with 5 names and 3 scores, rows 0 to 2 are filled and the
// rest show the placeholders. Rows past the board's end are rewritten too, so nothing of the
// previous page stays behind.
void FillRankRows(const std::vector<eng::Handle<RankText>>& rows, const GameRank::RankData& board) {
    const bool saysWhy = board.data.empty() && !board.status.empty();
    for (size_t i = 0; i < rows.size(); ++i) {
        RankText* row = rows[i].Get();
        if (!row) continue;
        if (i < board.scores.size() && i < board.data.size())
            row->SetRow(board.data[i].Username, board.scores[i]);
        else if (i == 0 && saysWhy)
            row->SetStatus(board.status);
        else
            row->SetRow(Rank_DragModel::kEmptyName, Rank_DragModel::kEmptyScore);
    }
}

// The position in the list is the place, so a match at index 2 gives rank "3". The whole board is
// searched, not just the entries that have a row on screen. An empty id is refused first, since it
// would match an entry whose UserID is empty.
std::optional<OwnPlace> FindOwnPlace(const GameRank::RankData& board, const std::string& userId) {
    if (userId.empty()) return std::nullopt;
    for (size_t i = 0; i < board.data.size() && i < board.scores.size(); ++i)
        if (board.data[i].UserID == userId) return OwnPlace{std::to_string(i + 1), board.scores[i]};
    return std::nullopt;
}

// The fill id is captured now and compared when an answer arrives: if fill 3 asked and BeginFill
// has since made it 4, the board is dropped instead of landing in the newer pages.
void RefreshWorldPages(Rank_DragModel& carousel) {
    const int fill = carousel.FillId();
    const std::string userId = GlobalDataManager::Instance().UserID();
    eng::Handle<Rank_DragModel> target(&carousel);
    FetchWorldBoards([target, fill] { return target && target->FillId() == fill; },
                     [target, userId](RankPeriod period, GameRank::RankData board) {
                         const int page = static_cast<int>(period);
                         // The search must come before the move on the next line, which hands the
                         // board's rows away.
                         const std::optional<OwnPlace> own = FindOwnPlace(board, userId);
                         target->SetPageBoard(page, std::move(board));
                         // Without a match the own row keeps the values it already had.
                         if (own) target->SetPageOwnRow(page, own->rank, own->score);
                     });
}

// The order matters: BeginFill clears the old pages and changes the id, the world pages go in
// first so that Day, Month and All get indexes 0, 1 and 2, and the fetch starts last, when those
// pages exist to receive even a cached board.
void StartRankFill(Rank_DragModel& carousel) {
    carousel.BeginFill();
    GlobalDataManager& data = GlobalDataManager::Instance();
    const std::string name = data.UserName();
    const ServerUserRankData own = OwnWorldRanks();
    for (RankPeriod period : kRankPeriods)
        carousel.AddData(EmptyWorldBoard(period), OwnRank(own, period), name, OwnScore(own, period));
    const std::string last = std::to_string(data.last_Score());
    // These become pages 3 to 5; their own row has no place and shows the last game's score.
    for (RankPeriod period : kRankPeriods) carousel.AddData(PersonalBoard(period), "", name, last);
    RefreshWorldPages(carousel);
}
