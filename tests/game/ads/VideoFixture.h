#pragma once
// The main game booted with a rewarded-video provider that only records what it is asked; the
// test plays the network's part by calling the manager's notification handlers.
#include <memory>
#include <string>
#include <vector>

#include "game/ads/Panel_NoADTip.h"
#include "game/ads/WMSDKManager.h"
#include "tests/game/play/MainGameFixture.h"

namespace videotest {

class RecordingVideoProvider final : public RewardedVideoProvider {
public:
    std::vector<std::string> calls;  ///< "key", "init", "load", "show", in order
    bool ready = true;               ///< what IsRewardedAdReady answers
    IRewardedVideoListener* listener = nullptr;

    void SetSdkKey(const std::string&) override { calls.push_back("key"); }
    /// False: the network never reports that it is ready.
    static inline bool initAtOnce = true;
    void InitializeSdk(std::function<void()> initialized) override {
        calls.push_back("init");
        if (initialized && initAtOnce) initialized();
    }
    void SetListener(IRewardedVideoListener* l) override { listener = l; }
    void LoadRewardedAd(const std::string&) override { calls.push_back("load"); }
    [[nodiscard]] bool IsRewardedAdReady(const std::string&) const override { return ready; }
    void ShowRewardedAd(const std::string&) override { calls.push_back("show"); }
    [[nodiscard]] int Count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }
};

/// `Provider` says which provider the game starts with: the recording one, or none ("instant").
class VideoGame : public maingame_test::MainGame {
protected:
    virtual bool UseRecorder() const { return true; }
    void SetUp() override {
        WMSDKManager::providerFactory = [this]() -> std::unique_ptr<RewardedVideoProvider> {
            if (!UseRecorder()) return nullptr;
            auto p = std::make_unique<RecordingVideoProvider>();
            provider = p.get();
            return p;
        };
        MainGame::SetUp();
    }
    void TearDown() override {
        MainGame::TearDown();
        WMSDKManager::providerFactory = nullptr;
        RecordingVideoProvider::initAtOnce = true;
    }
    static WMSDKManager& Ads() { return WMSDKManager::Instance(); }
    // The network's side of a video.
    static void Displayed() { Ads().OnRewardedAdDisplayedEvent("unit"); }
    static void DisplayFailed() { Ads().OnRewardedAdFailedToDisplayEvent("unit", 3); }
    static void Rewarded() { Ads().OnRewardedAdReceivedRewardEvent("unit", "coins", 1); }
    static void Hidden() { Ads().OnRewardedAdDismissedEvent("unit"); }
    static void LoadFailed() { Ads().OnRewardedAdFailedEvent("unit", 2); }
    /// A whole video watched to its reward.
    static void WatchVideo() {
        Displayed();
        Rewarded();
        Hidden();
    }
    [[nodiscard]] static bool TipShown() { return UIManager::Instance().IsWindowShown<Panel_NoADTip>(); }

    RecordingVideoProvider* provider = nullptr;
};

}  // namespace videotest
