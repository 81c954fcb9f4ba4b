/*
 * Passes scores from the store's update event to a games service and bridges the time before
 * sign-in with one preference entry. OnInit picks the provider and subscribes. Login sets isLogin,
 * which SaveScore and ShowLeaderboardUI check before they touch the service. A score that arrives
 * signed out is parked under kPendingScoreKey, and the Login callback sends it through SaveScore
 * again.
 */
#include "game/platform/GooglePluginMgr.h"

#include <string>

#include "engine/core/Log.h"
#include "game/core/Settings.h"
#include "game/data/PlayerPrefs.h"
#include "game/data/UpdataManager.h"

namespace {
constexpr const char* kTag = "GooglePluginMgr";
}  // namespace

void GooglePluginMgr::OnInit() {
    leaderboardID = Settings::Get("leaderboardID");
    const std::string provider = Settings::Get("games_service");
    m_Service = MakeGamesService(provider.empty() ? "local" : provider);
    m_ScoreSubscription = GameResponse::OnUpdateScore.Subscribe([this](int score) { OnUpdateScore(score); });
}

void GooglePluginMgr::OnDestroy() {
    // The subscribed lambda holds a raw this, so it has to be removed before the manager goes
    // away.
    GameResponse::OnUpdateScore.Unsubscribe(m_ScoreSubscription);
    m_ScoreSubscription = 0;
    SceneSingleton<GooglePluginMgr>::OnDestroy();
}

void GooglePluginMgr::Login() {
    if (!m_Service) return;
    // The answer may arrive after the manager is destroyed, so the callback holds a handle and
    // checks it first.
    eng::Handle<GooglePluginMgr> self(this);
    m_Service->Authenticate([self](SignInStatus status) {
        GooglePluginMgr* manager = self.Get();
        if (!manager) return;
        if (status != SignInStatus::Success) {
            eng::Log::Info(kTag, std::string("google登陆失败:") + ToString(status));
            return;
        }
        // Must be set before the pending score is sent, or SaveScore would park it again.
        manager->isLogin = true;
        eng::Log::Info(kTag, "google登陆成功");
        if (PlayerPrefs::HasKey(kPendingScoreKey)) {
            const int pending = PlayerPrefs::GetInt(kPendingScoreKey);
            PlayerPrefs::DeleteKey(kPendingScoreKey);
            manager->SaveScore(pending);
        }
    });
}

void GooglePluginMgr::SaveScore(int32_t number) {
    if (leaderboardID.empty()) {
        eng::Log::Warning(kTag, eng::StrFormat("no leaderboard is set (setting \"leaderboardID\"); the score {0} is not "
                                               "reported",
                                               number));
        return;
    }
    // Signed out, scores of 120, 90 and 150 leave 120, 120 and then 150 in the entry.
    if (!isLogin || !m_Service) {
        eng::Log::Info(kTag, "未登陆");
        // Kept for the next sign-in that succeeds, in this run or a later one; only the best counts.
        if (!PlayerPrefs::HasKey(kPendingScoreKey) || PlayerPrefs::GetInt(kPendingScoreKey) < number)
            PlayerPrefs::SetInt(kPendingScoreKey, number);
        return;
    }
    m_Service->ReportScore(number, leaderboardID, [number](bool sent) {
        eng::Log::Info(kTag, (sent ? "分数上传成功:" : "分数上传失败:") + std::to_string(number));
    });
}

void GooglePluginMgr::ShowLeaderboardUI() {
    if (!isLogin || !m_Service) {
        eng::Log::Info(kTag, "未登陆");
        return;
    }
    m_Service->ShowLeaderboardUI(leaderboardID);
}
