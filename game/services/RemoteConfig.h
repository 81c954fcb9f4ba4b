#pragma once
// The remote-configuration service: defaults, a fetch, activation of what was fetched, values by
// key, and what became of the last fetch.
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/routine/Task.h"

/// A value of the service: a number or a text, readable as either when it can be.
struct RemoteValue {
    std::variant<double, std::string> value;
    /// The number, or an error text when the value does not read as one.
    [[nodiscard]] std::variant<double, std::string> AsDouble() const;
    [[nodiscard]] std::string AsString() const;
};

enum class LastFetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { None, Throttled, Error, NoAddress };

struct RemoteConfigInfo {
    LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::None;
    std::chrono::system_clock::time_point throttledEndTime{};
    std::chrono::system_clock::time_point fetchTime{};  ///< of the last successful fetch; epoch when none
};

/// How the fetch task itself ended.
struct FetchOutcome {
    bool IsCanceled = false;
    bool IsFaulted = false;
    std::string error;
};

class IRemoteConfigService {
public:
    virtual ~IRemoteConfigService() = default;
    virtual void SetDefaults(const std::map<std::string, RemoteValue>& defaults) = 0;
    /// Starts a fetch; a cache younger than `cacheExpiration` is used instead (0: always fetch).
    virtual eng::Task<FetchOutcome> FetchAsync(std::chrono::seconds cacheExpiration) = 0;
    /// Makes the last fetched values the ones the getters read. False when nothing new was fetched.
    virtual bool ActivateFetched() = 0;
    /// The activated value of `key`, else its default; empty when neither exists.
    [[nodiscard]] virtual std::optional<RemoteValue> GetValue(const std::string& key) const = 0;
    [[nodiscard]] virtual RemoteConfigInfo Info() const = 0;
};

/// Our provider: GET of a JSON object from an address over the HTTP client. Each known key is
/// checked before it is kept ("generation_speed" a finite number of seconds in [kMinSpeed,
/// kMaxSpeed], "fruit_probability" eleven non-negative whole weights joined by "," with a positive
/// first one); a value that fails is refused with a log line and the old one stays. Activated
/// values are kept in the prefs store under kStoreKey and are the ones read at the next start.
/// No address: no request; the defaults stand and the status says so. A 429 or 503 answer throttles
/// the fetch for kThrottleSeconds; any other failure is an error.
class HttpRemoteConfig final : public IRemoteConfigService {
public:
    static constexpr const char* kStoreKey = "RemoteConfig";
    static constexpr double kMinSpeed = 0.05;
    static constexpr double kMaxSpeed = 5.0;
    static constexpr int kThrottleSeconds = 60;
    static constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

    explicit HttpRemoteConfig(std::string url);
    ~HttpRemoteConfig() override;

    void SetDefaults(const std::map<std::string, RemoteValue>& defaults) override;
    eng::Task<FetchOutcome> FetchAsync(std::chrono::seconds cacheExpiration) override;
    bool ActivateFetched() override;
    [[nodiscard]] std::optional<RemoteValue> GetValue(const std::string& key) const override;
    [[nodiscard]] RemoteConfigInfo Info() const override;

    /// Checks one value of the answer; the reason in `why` when it is refused.
    static std::optional<RemoteValue> Check(const std::string& key, const nlohmann::json& value, std::string& why);

    struct State;

private:
    std::shared_ptr<State> m_State;
};
