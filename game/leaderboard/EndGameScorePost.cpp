/*
 * Posts the final score of an endless game, then has the world boards fetched again. Both public
 * functions share one path: read the stored identity, post the score, send the replay proof if one
 * applies, start the refetch, then complete `posted`. The work goes on in callbacks after the call
 * has returned, so they capture copies of the two task sources and of the strings.
 */
#include "game/leaderboard/EndGameScorePost.h"

#include <string>

#include "engine/core/Log.h"
#include "game/data/GlobalDataManager.h"
#include "game/leaderboard/RankManager.h"
#include "game/leaderboard/VantryRankHelper.h"
#include "game/localization/LocalizationMgr.h"
#include "game/core/Launcher.h"
#include "game/play/Replay.h"

namespace {
constexpr const char* kTag = "EndGameScorePost";

// With no scene, or when a newly made manager has no valid fetch to follow, this gives a finished
// false, not an invalid task, so the callers can still chain on it.
eng::Task<bool> ReacquireBoards() {
    if (RankManager* manager = RankManager::InstanceNotAutoCreate()) return manager->Reacquire();
    // A manager made now fetches the boards in its own initialisation: follow that one.
    if (eng::Scene::Active()) {
        const eng::Task<bool>& first = RankManager::Instance().LatestReacquire();
        if (first.Valid()) return first;
    }
    return eng::Task<bool>::FromResult(false);
}
}  // namespace

eng::Task<bool> StartEndGameScorePost(int32_t score) { return StartEndGamePost(score).posted; }

EndGamePost StartEndGamePost(int32_t score) {
    if (!eng::Scene::Active()) {
        eng::Log::Error(kTag, "no scene is running: the score is not posted");
        return {eng::Task<bool>::FromResult(false), eng::Task<bool>::FromResult(false)};
    }
    GlobalDataManager& data = GlobalDataManager::Instance();
    const std::string userId = data.UserID();
    const std::string userName = data.UserName();
    eng::TaskSource<bool> done;
    eng::TaskSource<bool> boards;
    // Without an identity nothing is posted and `posted` is false at once, but the boards are
    // still refetched and `boards` follows that fetch.
    if (userId.empty() || userName.empty()) {
        ReacquireBoards().Then([boards](const bool& in) mutable { boards.SetResult(in); });
        done.SetResult(false);
        return {done.GetTask(), boards.GetTask()};
    }
    const std::string country = VantryRankHelper::CountryForLanguage(LocalizationMgr::DeviceLanguage());
    VantryRankHelper::PostRankData(userId, userName, score, country)
        .Then([done, boards, userId, userName, score, country](const bool& posted) mutable {
            if (posted) {
                // The score goes first, then its proof: the service checks the replay against it
                // (this computer's own boards check nothing).
                const bool ownBoards = VantryRankHelper::rankUrl().find(kLocalRankHost) != std::string::npos;
                // The last recorded game need not be the one posted: with a score of 120 and a
                // recording that ended at 95, no replay is sent.
                if (const auto& game = replay::Recorder::Instance().LastFinished(); game && game->score == score && !ownBoards)
                    VantryRankHelper::PostReplay(userId, replay::Write(*game));
                eng::Log::Info(kTag, "分数发送成功");
                eng::Log::Info(kTag, userId);
                eng::Log::Info(kTag, userName);
                eng::Log::Info(kTag, std::to_string(score));
                eng::Log::Info(kTag, country);
            }
            // Runs after a failed post too, and before `done` is set, so whoever waits on `posted`
            // finds the refetch already started.
            ReacquireBoards().Then([boards](const bool& in) mutable { boards.SetResult(in); });
            done.SetResult(posted);
        });
    return {done.GetTask(), boards.GetTask()};
}
