#include "game/ads/WMSDKManager.h"

#include <string>

#include "engine/core/Log.h"

bool WMSDKManager::ShowRewardAd(const std::function<void()>& succeeful_callback, std::string_view prop,
                                const std::function<void()>& failed_reward_call_back) {
    (void)failed_reward_call_back;
    if (!_canVideo) {
        if (succeeful_callback) succeeful_callback();
        return true;
    }
    // Switched on without a video network behind it: no video can come.
    eng::Log::Info("WMSDKManager", "no rewarded video is available for " + std::string(prop));
    return false;
}
