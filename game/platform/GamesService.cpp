/*
 * Chooses a games service by name and implements both providers. The local one accepts each
 * sign-in, keeps best scores in PlayerPrefs and opens Panel_Rank; the off one answers with
 * Disabled or false. Both send their answers through Later, so a callback runs after the call has
 * returned and has to own whatever it uses.
 */
#include "game/platform/GamesService.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/core/Log.h"
#include "engine/routine/Dispatcher.h"
#include "game/data/PlayerPrefs.h"
#include "game/ui/UIManager.h"
#include "game/ui/leaderboard/Panel_Rank.h"

namespace {
constexpr const char* kTag = "GamesService";

/// Answers come in the next frame, never from inside the call.
template <class Fn>
void Later(Fn fn) {
    eng::MainThreadDispatcher::Enqueue(std::move(fn));
}
}  // namespace

const char* ToString(SignInStatus status) {
    switch (status) {
    case SignInStatus::Success: return "Success";
    case SignInStatus::Canceled: return "Canceled";
    case SignInStatus::InternalError: return "InternalError";
    case SignInStatus::Disabled: break;
    }
    // Reached by Disabled and also by any value outside the enum, so the result is never null.
    return "Disabled";
}

// An unknown name still gives a usable object, so callers need no null check.
std::unique_ptr<IGamesService> MakeGamesService(std::string_view provider) {
    if (provider == "local") return std::make_unique<LocalGamesService>();
    if (provider != "off")
        eng::Log::Warning(kTag, eng::StrFormat("unknown games service \"{0}\" (local or off); it is off",
                                               std::string(provider)));
    return std::make_unique<OffGamesService>();
}

std::string LocalGamesService::BestScoreKey(const std::string& leaderboardId) {
    return "gamesServiceBest." + leaderboardId;
}

void LocalGamesService::Authenticate(std::function<void(SignInStatus)> done) {
    Later([done = std::move(done)] {
        if (done) done(SignInStatus::Success);
    });
}

void LocalGamesService::ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) {
    // The store keeps 32-bit values; the game's scores are 32-bit anyway.
    const int value = static_cast<int>(std::clamp<int64_t>(score, 0, std::numeric_limits<int>::max()));
    // The value is clamped first: -5 is kept as 0, and 3000000000 as 2147483647.
    const std::string key = BestScoreKey(leaderboardId);
    // Stays true when a score of 50 meets a best of 80, since nothing needs writing; it turns
    // false only when SetInt reports failure. HasKey lets a first score of 0 be stored.
    bool kept = true;
    // A leaderboard keeps each player's best; a lower score is taken and changes nothing.
    if (!PlayerPrefs::HasKey(key) || PlayerPrefs::GetInt(key) < value) kept = PlayerPrefs::SetInt(key, value);
    Later([done = std::move(done), kept] {
        if (done) done(kept);
    });
}

bool LocalGamesService::ShowLeaderboardUI(const std::string&) {
    // The identifier is ignored: the same window opens for each leaderboard.
    return UIManager::Instance().ShowWindow<Panel_Rank>(nullptr) != nullptr;
}

void OffGamesService::Authenticate(std::function<void(SignInStatus)> done) {
    Later([done = std::move(done)] {
        if (done) done(SignInStatus::Disabled);
    });
}

void OffGamesService::ReportScore(int64_t, const std::string&, std::function<void(bool)> done) {
    Later([done = std::move(done)] {
        if (done) done(false);
    });
}
