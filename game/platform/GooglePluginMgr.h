#pragma once
// Reports the player's endless scores to the platform's games service: signs in at start-up and
// forwards every best and last score the store writes to one leaderboard.
#include <cstdint>
#include <memory>
#include <string>

#include "game/core/SceneSingleton.h"
#include "game/data/Event.h"
#include "game/platform/GamesService.h"

class GooglePluginMgr : public SceneSingleton<GooglePluginMgr> {
public:
    /// Prefs key of the best score that could not be reported yet (before sign-in has succeeded).
    static constexpr const char* kPendingScoreKey = "gamesServicePendingScore";

    std::string leaderboardID;  ///< the leaderboard that receives the scores (setting "leaderboardID")
    bool isLogin = false;       ///< whether sign-in has succeeded during this run

    /// Asks the games service to sign the player in. Success logs "google登陆成功" and reports the
    /// score kept while signed out; failure logs "google登陆失败:" and the status name.
    void Login();
    /// The store wrote a best or last score.
    void OnUpdateScore(int score) { SaveScore(score); }
    /// Reports `number` to leaderboardID when signed in ("分数上传成功:" / "分数上传失败:" and the
    /// number once the service answers). Signed out it logs "未登陆" and keeps the best such score
    /// in the store for the next successful sign-in. Without a leaderboardID nothing is reported.
    void SaveScore(int32_t number);
    /// Opens the service's own leaderboard screen when signed in; logs "未登陆" otherwise.
    void ShowLeaderboardUI();

    /// The provider in use (chosen by the setting "games_service", "local" when unset).
    [[nodiscard]] IGamesService* Service() const { return m_Service.get(); }
    /// Replaces the provider (tests).
    void SetService(std::unique_ptr<IGamesService> service) { m_Service = std::move(service); }

protected:
    /// Hooks OnUpdateScore to the store's score notification; reads the settings.
    void OnInit() override;
    void OnDestroy() override;

private:
    std::unique_ptr<IGamesService> m_Service;
    EventToken m_ScoreSubscription = 0;
};
