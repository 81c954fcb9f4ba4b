#pragma once
// The platform's games service, as the game sees it: a player sign-in with a status, score reports
// to a leaderboard by identifier, and the service's own leaderboard screen. Providers:
//   "local"  the device's own account, always signed in; each leaderboard's best score is kept in
//            the prefs store, and its leaderboard screen is the game's leaderboard window;
//   "off"    no service: sign-in fails (status "Disabled"), nothing is reported or shown.
// Every answer comes later, on the main thread, as a platform's would.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

/// The outcome of a sign-in.
enum class SignInStatus { Success, Canceled, InternalError, Disabled };
/// "Success", "Canceled", "InternalError", "Disabled".
[[nodiscard]] const char* ToString(SignInStatus status);

class IGamesService {
public:
    virtual ~IGamesService() = default;
    /// The provider's name, as the setting spells it.
    [[nodiscard]] virtual std::string Name() const = 0;
    /// Asks the service to sign the player in; `done` gets the status.
    virtual void Authenticate(std::function<void(SignInStatus)> done) = 0;
    /// Reports `score` to the leaderboard `leaderboardId`; `done` gets whether the service took it.
    virtual void ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) = 0;
    /// Opens the service's own leaderboard screen; false when it has none to open.
    virtual bool ShowLeaderboardUI(const std::string& leaderboardId) = 0;
};

/// The provider named `provider` ("local", "off"); any other name is logged and gives "off".
[[nodiscard]] std::unique_ptr<IGamesService> MakeGamesService(std::string_view provider);

/// The "local" provider.
class LocalGamesService : public IGamesService {
public:
    /// The prefs key that keeps the best score reported to `leaderboardId`.
    [[nodiscard]] static std::string BestScoreKey(const std::string& leaderboardId);

    [[nodiscard]] std::string Name() const override { return "local"; }
    void Authenticate(std::function<void(SignInStatus)> done) override;
    void ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) override;
    bool ShowLeaderboardUI(const std::string& leaderboardId) override;
};

/// The "off" provider.
class OffGamesService : public IGamesService {
public:
    [[nodiscard]] std::string Name() const override { return "off"; }
    void Authenticate(std::function<void(SignInStatus)> done) override;
    void ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) override;
    bool ShowLeaderboardUI(const std::string&) override { return false; }
};
