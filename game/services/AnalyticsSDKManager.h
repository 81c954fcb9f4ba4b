#pragma once
// Starts the analytics service and the social SDK, converts event parameters to the service's
// typed parameters, and holds the events that arrive before the analytics service is ready.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "game/core/Singleton.h"
#include "game/services/AnalyticsTypes.h"

/// One event waiting for the analytics service, with its own copy of the parameters.
struct AnalyticsEvent {
    std::string m_eventName;
    AnalyticsParams m_eventDict;
    bool m_sentToSocial = false;  ///< the social SDK had it already when it was sent
};

class AnalyticsSDKManager : public Singleton<AnalyticsSDKManager> {
public:
    struct Services {
        std::unique_ptr<IAnalyticsService> analytics;
        std::unique_ptr<ISocialSdk> social;
    };
    /// Where OnInit gets its services (tests put their own in). Unset: the recording services over
    /// the recorder the settings ask for. Cleared when the runtime shuts down.
    static void SetServiceFactory(std::function<Services()> factory);

    /// Most events held while the analytics service is not ready; the oldest go first beyond it.
    static constexpr std::size_t kMaxHeldEvents = 500;

    /// Sends `eventName` with `dict` (may be null) to the analytics service, or holds it until the
    /// service is ready, and to the social SDK when that is ready. `is_social_standard`: the
    /// social SDK only.
    void SendEvent(const std::string& eventName, const AnalyticsParams* dict, bool is_social_standard);
    /// Sends the held events to the analytics service, in the order they came, and forgets them.
    void CallInitializedMethods();

    /// The analytics service's typed parameters for `dict`, in its order.
    static std::vector<AnalyticsParameter> ConvertParameters(const AnalyticsParams& dict);

    [[nodiscard]] bool IsAnalyticsInited() const { return _isAnalyticsInited; }
    [[nodiscard]] bool IsSocialInited() const { return _isSocialInited; }
    [[nodiscard]] std::size_t HeldCount() const;

protected:
    void OnInit() override;

private:
    void _OnDependencies(bool available, const std::string& status);
    void _Send(const std::string& eventName, const AnalyticsParams& dict, bool toAnalytics, bool toSocial, bool* reachedSocial);

    bool _isAnalyticsInited = false;
    bool _isSocialInited = false;
    std::unique_ptr<IAnalyticsService> _analytics;
    std::unique_ptr<ISocialSdk> _social;
    std::vector<AnalyticsEvent> eventCache;
    mutable std::recursive_mutex _cacheLock;
    bool _reportedDrop = false;
};
