#pragma once
// Rewarded videos: the player asks for one (a revival, more fruits, a knife) and gets the reward
// once it has been watched. The manager keeps one video loaded through the provider the settings
// choose and turns the provider's notifications into the asker's two callbacks.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/routine/Routine.h"
#include "game/ads/RewardedVideoProvider.h"
#include "game/core/SceneSingleton.h"

class WMSDKManager : public SceneSingleton<WMSDKManager>, public IRewardedVideoListener {
public:
    /// Tests put a provider of their own here before start-up; empty: the setting decides.
    static inline std::function<std::unique_ptr<RewardedVideoProvider>()> providerFactory;

    std::string appKey;         ///< the network's key (setting "ad_app_key")
    std::string _rewardAdAID;   ///< the rewarded unit (setting "ad_reward_unit")
    float waitSecond = 2.f;     ///< real seconds before loading again after a failed load
    bool _init = false;         ///< the network said it is ready
    /// Videos are loaded and shown; off ("instant"), every request is granted at once without one.
    bool _canVideo = false;
    bool isPlayVideo = false;   ///< a video is on screen and has not paid or closed yet
    std::string _prop;          ///< placement of the video shown last

    /// Asks for a rewarded video for the placement `prop` ("prop1" revival, "prop2" knife,
    /// "prop3" steps, "prop5" a knife to keep). `succeeful_callback` runs once when this
    /// request's video has paid; `failed_reward_call_back` releases the asking button (the video
    /// showed or could not show; at most once). True: a video is on its way or the reward was
    /// granted already; false: nothing will come of this request.
    bool ShowRewardAd(const std::function<void()>& succeeful_callback, std::string_view prop,
                      const std::function<void()>& failed_reward_call_back);

    /// Asks the provider to load the unit (when videos are on and the network is ready).
    void LoadRewardedAd();
    [[nodiscard]] RewardedVideoProvider* provider() const { return m_Provider.get(); }

    void OnRewardedAdLoadedEvent(const std::string& unit) override;
    void OnRewardedAdFailedEvent(const std::string& unit, int errorCode) override;
    void OnRewardedAdFailedToDisplayEvent(const std::string& unit, int errorCode) override;
    void OnRewardedAdDisplayedEvent(const std::string& unit) override;
    void OnRewardedAdClickedEvent(const std::string& unit) override;
    void OnRewardedAdDismissedEvent(const std::string& unit) override;
    void OnRewardedAdReceivedRewardEvent(const std::string& unit, const std::string& label, int amount) override;

protected:
    void OnInit() override;
    void OnDestroy() override;

private:
    void OnSdkInitializedEvent();
    void InitializeRewardAds();
    eng::Routine ReLoadRewardAd(float seconds);
    /// Runs and forgets the release callback of the shown request.
    void Release();

    std::unique_ptr<RewardedVideoProvider> m_Provider;
    // The request whose video is on screen, or was shown last: its reward pays it once, also when
    // the network reports it after the close; the next show replaces it.
    std::function<void()> _SuccesfulRewardAD;
    std::function<void()> _FailRewardCallBack;
    bool m_Paid = false;
    bool m_Displayed = false;
};
