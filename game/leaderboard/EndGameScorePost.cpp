/*
 * Posts a finished game's score and then refreshes the boards. The outcome travels through a task
 * source that is completed in the post's continuation, or at once when the stored user ID or name
 * is empty.
 */
#include "game/leaderboard/EndGameScorePost.h"

#include <string>

#include "engine/core/Log.h"
#include "game/data/GlobalDataManager.h"
#include "game/leaderboard/RankManager.h"
#include "game/leaderboard/VantryRankHelper.h"
#include "game/localization/LocalizationMgr.h"

namespace {
constexpr const char* kTag = "EndGameScorePost";

// Refreshes an existing manager, or creates one if a scene is active. Doing both would fetch the
// boards twice.
void ReacquireBoards() {
    if (RankManager* manager = RankManager::InstanceNotAutoCreate()) {
        manager->Reacquire();
        return;
    }
    // A manager made now fetches the boards in its own initialisation.
    if (eng::Scene::Active()) RankManager::Instance();
}
}  // namespace

eng::Task<bool> StartEndGameScorePost(int32_t score) {
    if (!eng::Scene::Active()) {
        // This path leaves the boards alone and returns a task that is already complete.
        eng::Log::Error(kTag, "no scene is running: the score is not posted");
        return eng::Task<bool>::FromResult(false);
    }
    GlobalDataManager& data = GlobalDataManager::Instance();
    const std::string userId = data.UserID();
    const std::string userName = data.UserName();
    eng::TaskSource<bool> done;
    if (userId.empty() || userName.empty()) {
        ReacquireBoards();
        done.SetResult(false);
        return done.GetTask();
    }
    const std::string country = VantryRankHelper::CountryForLanguage(LocalizationMgr::DeviceLanguage());
    // The continuation holds copies of its values, because it may run after this function has
    // returned.
    VantryRankHelper::PostRankData(userId, userName, score, country)
        .Then([done, userId, userName, score, country](const bool& posted) mutable {
            if (posted) {
                eng::Log::Info(kTag, "分数发送成功");
                eng::Log::Info(kTag, userId);
                eng::Log::Info(kTag, userName);
                eng::Log::Info(kTag, std::to_string(score));
                eng::Log::Info(kTag, country);
            }
            ReacquireBoards();
            done.SetResult(posted);
        });
    return done.GetTask();
}
