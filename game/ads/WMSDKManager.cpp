#include "game/ads/WMSDKManager.h"
#include "game/services/WatermelonEvent.h"

#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "game/core/Settings.h"

namespace {
constexpr const char* kTag = "WMSDKManager";
}  // namespace

void WMSDKManager::OnInit() {
    m_Provider = providerFactory ? providerFactory() : MakeRewardedVideoProvider(Settings::Get("rewarded_video"));
    _canVideo = m_Provider != nullptr;
    appKey = Settings::Get("ad_app_key");
    _rewardAdAID = Settings::Get("ad_reward_unit");
    if (!m_Provider) {
        eng::Log::Info(kTag, "rewarded videos are off: every request is granted at once");
        return;
    }
    m_Provider->SetSdkKey(appKey);
    eng::Handle<WMSDKManager> self(this);
    m_Provider->InitializeSdk([self] {
        if (WMSDKManager* m = self.Get()) m->OnSdkInitializedEvent();
    });
}

void WMSDKManager::OnDestroy() {
    if (m_Provider) m_Provider->SetListener(nullptr);
    SceneSingleton<WMSDKManager>::OnDestroy();
}

void WMSDKManager::OnSdkInitializedEvent() {
    _init = true;
    InitializeRewardAds();
    if (_canVideo) LoadRewardedAd();
}

void WMSDKManager::InitializeRewardAds() {
    if (m_Provider) m_Provider->SetListener(this);
}

void WMSDKManager::LoadRewardedAd() {
    if (!m_Provider || !_init || !_canVideo) return;
    m_Provider->LoadRewardedAd(_rewardAdAID);
}

eng::Routine WMSDKManager::ReLoadRewardAd(float seconds) {
    // Real time: a paused game still gets its next video ready.
    co_await eng::WaitForSecondsRealtime(seconds);
    LoadRewardedAd();
}

void WMSDKManager::Release() {
    if (!_FailRewardCallBack) return;
    auto release = std::move(_FailRewardCallBack);
    _FailRewardCallBack = nullptr;
    release();
}

bool WMSDKManager::ShowRewardAd(const std::function<void()>& succeeful_callback, std::string_view prop,
                                const std::function<void()>& failed_reward_call_back) {
    const std::string placement(prop);
    WatermelonEvent::VideoTrigger();
    if (!_canVideo) {
        if (succeeful_callback) succeeful_callback();
        return true;
    }
    if (!_init || !m_Provider) {
        eng::Log::Error(kTag, "广告SDK未初始化! (the advertising SDK is not initialised)");
        return false;
    }
    if (isPlayVideo) {
        // One video at a time: the one on screen keeps its request.
        eng::Log::Warning(kTag, "a video is on screen already; " + placement + " gets none");
        return false;
    }
    if (!m_Provider->IsRewardedAdReady(_rewardAdAID)) {
        eng::Log::Error(kTag, "奖励广告未初始化!");
        WatermelonEvent::ClickVideoFail(placement);
        return false;
    }
    eng::Log::Info(kTag, "视频广告播放成功");
    // A new request: whatever the last one left behind can no longer be paid.
    _SuccesfulRewardAD = succeeful_callback;
    _FailRewardCallBack = failed_reward_call_back;
    m_Paid = false;
    m_Displayed = false;
    _prop = placement;
    isPlayVideo = true;
    WatermelonEvent::ImpVideo(placement);
    m_Provider->ShowRewardedAd(_rewardAdAID);
    return true;
}

void WMSDKManager::OnRewardedAdLoadedEvent(const std::string&) {}

void WMSDKManager::OnRewardedAdFailedEvent(const std::string& unit, int errorCode) {
    eng::Log::Warning(kTag, eng::StrFormat("the rewarded unit {0} did not load (error {1}); trying again in {2} s", unit,
                                           errorCode, waitSecond));
    // Only a request still waiting for its video is released; one that was shown is done with.
    if (!m_Displayed) Release();
    eng::StartCoroutine(this, ReLoadRewardAd(waitSecond));
}

void WMSDKManager::OnRewardedAdFailedToDisplayEvent(const std::string& unit, int errorCode) {
    eng::Log::Warning(kTag, eng::StrFormat("the rewarded unit {0} could not be shown (error {1})", unit, errorCode));
    LoadRewardedAd();
    // A video that never showed pays nothing, now or later.
    _SuccesfulRewardAD = nullptr;
    isPlayVideo = false;
    Release();
}

void WMSDKManager::OnRewardedAdDisplayedEvent(const std::string&) {
    m_Displayed = true;
    Release();
}

void WMSDKManager::OnRewardedAdClickedEvent(const std::string&) { WatermelonEvent::ClickVideo(_prop); }

void WMSDKManager::OnRewardedAdReceivedRewardEvent(const std::string&, const std::string&, int) {
    isPlayVideo = false;
    if (m_Paid || !_SuccesfulRewardAD) {
        eng::Log::Warning(kTag, "a reward came with no request waiting for it; nothing is granted");
        return;
    }
    m_Paid = true;
    auto reward = _SuccesfulRewardAD;  // the callback may ask for the next video
    reward();
}

void WMSDKManager::OnRewardedAdDismissedEvent(const std::string&) {
    LoadRewardedAd();
    isPlayVideo = false;
    // The request stays until the next show: a network that reports the reward after the close
    // still pays the video that earned it.
    Release();
}
