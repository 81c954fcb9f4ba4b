#pragma once
// Two tuning values of the game published to the remote-configuration service: the wait before
// the next fruit and the weights of the fruit levels. The defaults are registered, the remote
// values fetched and activated; the getters read what is active. Play itself keeps the local
// values of GlobalDataManager (wmCD and EvaluateRand), so a seeded run plays the same whatever
// the service holds.
#include <functional>
#include <memory>
#include <string>

#include "engine/routine/Task.h"
#include "game/services/RemoteConfig.h"

class SDK_Remote {
public:
    SDK_Remote() = delete;

    static constexpr const char* generation_speed = "generation_speed";
    static constexpr const char* fruit_probability = "fruit_probability";
    /// What GetGenerationSpeed returns when the service cannot answer: the local default.
    static constexpr float kFallbackGenerationSpeed = 0.2f;

    /// Runs when a fetch has been handled, with true when it succeeded. Optional.
    static inline std::function<void(bool)> m_OnDataLoaded;

    /// The service SDK_Remote talks to. Unset: HttpRemoteConfig at the "remote_config_url" setting,
    /// made at the first use. Dropped when the runtime shuts down.
    static void SetService(std::unique_ptr<IRemoteConfigService> service);
    [[nodiscard]] static IRemoteConfigService& Service();

    /// Registers the defaults (GlobalDataManager's wmCD and EvaluateRand) and starts a fetch.
    static void InitializeRemote(std::function<void(bool)> onDataLoaded);
    /// Starts a fetch with a cache expiry of 0; FetchComplete handles its end on the main thread.
    static eng::Task<FetchOutcome> FetchDataAsync();
    /// Logs how the fetch ended, activates what a successful one fetched, calls m_OnDataLoaded.
    static void FetchComplete(const FetchOutcome& fetchTask);

    [[nodiscard]] static float GetGenerationSpeed();
    [[nodiscard]] static std::string GetFruitProbability();

    /// The weights joined by "," with nothing else ("9,8,7,6,5,0,0,0,0,0,0").
    [[nodiscard]] static std::string JoinWeights(const std::vector<int>& weights);
};
