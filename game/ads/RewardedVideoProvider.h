#pragma once
// The rewarded-video side of an advertising network, as WMSDKManager uses it. A provider tells
// its listener what happened, always on the main thread, never from inside the call that caused it
// unless it says so (the recording provider of the tests does as the test asks).
#include <functional>
#include <memory>
#include <string>

/// What a provider reports about the rewarded unit. Names follow the network's notifications.
class IRewardedVideoListener {
public:
    virtual ~IRewardedVideoListener() = default;
    virtual void OnRewardedAdLoadedEvent(const std::string& unit) = 0;
    virtual void OnRewardedAdFailedEvent(const std::string& unit, int errorCode) = 0;
    virtual void OnRewardedAdFailedToDisplayEvent(const std::string& unit, int errorCode) = 0;
    virtual void OnRewardedAdDisplayedEvent(const std::string& unit) = 0;
    virtual void OnRewardedAdClickedEvent(const std::string& unit) = 0;
    /// The video was closed (after its reward, or before it).
    virtual void OnRewardedAdDismissedEvent(const std::string& unit) = 0;
    virtual void OnRewardedAdReceivedRewardEvent(const std::string& unit, const std::string& label, int amount) = 0;
};

class RewardedVideoProvider {
public:
    virtual ~RewardedVideoProvider() = default;
    virtual void SetSdkKey(const std::string& key) = 0;
    /// Starts the network; `initialized` runs once it is ready (no unit list is needed).
    virtual void InitializeSdk(std::function<void()> initialized) = 0;
    /// Where the seven notifications go; the listener outlives the provider's use of it.
    virtual void SetListener(IRewardedVideoListener* listener) = 0;
    virtual void LoadRewardedAd(const std::string& unit) = 0;
    [[nodiscard]] virtual bool IsRewardedAdReady(const std::string& unit) const = 0;
    /// Shows the loaded unit (no placement name, no custom data).
    virtual void ShowRewardedAd(const std::string& unit) = 0;
};

/// The provider the setting "rewarded_video" names: "break" (the default), "off"; nullptr for
/// "instant" (rewards without a video). An unknown name is logged and the default used.
std::unique_ptr<RewardedVideoProvider> MakeRewardedVideoProvider(const std::string& name);
