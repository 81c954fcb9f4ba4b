// The providers of our own: the reward break drawn by the game, and none at all.
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "game/ads/Panel_RewardBreak.h"
#include "game/ads/RewardedVideoProvider.h"
#include "game/core/Settings.h"
#include "game/ui/UIManager.h"

namespace {
constexpr const char* kTag = "RewardedVideo";

/// No video is ever ready: every request is answered "none" and the tip window says so.
class NoVideoProvider final : public RewardedVideoProvider {
public:
    void SetSdkKey(const std::string&) override {}
    void InitializeSdk(std::function<void()> initialized) override {
        if (initialized) initialized();
    }
    void SetListener(IRewardedVideoListener*) override {}
    void LoadRewardedAd(const std::string&) override {}
    [[nodiscard]] bool IsRewardedAdReady(const std::string&) const override { return false; }
    void ShowRewardedAd(const std::string&) override {}
};

/// The reward break: a full-window pause of our own with a countdown. It "loads" after a short
/// delay and goes through every notification a network would send. The setting
/// "rewarded_video_fail" ("load" or "display") makes it fail on purpose.
class RewardBreakProvider final : public RewardedVideoProvider {
public:
    static constexpr float kLoadSeconds = 0.8f;  ///< real seconds a load takes
    static constexpr int kLoadError = 2, kDisplayError = 3;

    explicit RewardBreakProvider(std::string fail) : m_Fail(std::move(fail)) {}

    void SetSdkKey(const std::string&) override {}
    void InitializeSdk(std::function<void()> initialized) override {
        Later(0.f, [initialized = std::move(initialized)] {
            if (initialized) initialized();
        });
    }
    void SetListener(IRewardedVideoListener* listener) override { m_Listener = listener; }

    void LoadRewardedAd(const std::string& unit) override {
        if (m_Ready || m_Loading) return;
        m_Loading = true;
        Later(kLoadSeconds, [this, unit] {
            m_Loading = false;
            if (m_Fail == "load") {
                if (m_Listener) m_Listener->OnRewardedAdFailedEvent(unit, kLoadError);
                return;
            }
            m_Ready = true;
            if (m_Listener) m_Listener->OnRewardedAdLoadedEvent(unit);
        });
    }

    [[nodiscard]] bool IsRewardedAdReady(const std::string&) const override { return m_Ready; }

    void ShowRewardedAd(const std::string& unit) override {
        const bool ready = m_Ready;
        m_Ready = false;  // a break is used up by showing it, whatever happens next
        Panel_RewardBreak* window = nullptr;
        if (ready && m_Fail != "display") window = UIManager::Instance().ShowWindow<Panel_RewardBreak>(false, nullptr);
        if (!window) {
            Later(0.f, [this, unit] {
                if (m_Listener) m_Listener->OnRewardedAdFailedToDisplayEvent(unit, kDisplayError);
            });
            return;
        }
        const std::weak_ptr<bool> alive = m_Alive;
        auto send = [this, alive, unit](auto event) {
            return [this, alive, unit, event] {
                if (!alive.expired() && m_Listener) event(*m_Listener, unit);
            };
        };
        Panel_RewardBreak::Callbacks cb;
        cb.displayed = send([](IRewardedVideoListener& l, const std::string& u) { l.OnRewardedAdDisplayedEvent(u); });
        cb.clicked = send([](IRewardedVideoListener& l, const std::string& u) { l.OnRewardedAdClickedEvent(u); });
        cb.rewarded = send([](IRewardedVideoListener& l, const std::string& u) {
            l.OnRewardedAdReceivedRewardEvent(u, "break", 1);
        });
        cb.closed = send([](IRewardedVideoListener& l, const std::string& u) { l.OnRewardedAdDismissedEvent(u); });
        window->Begin(std::move(cb));
    }

private:
    /// Runs `fn` after `seconds` of real time (at the earliest in the next frame), unless this
    /// provider is gone by then.
    void Later(float seconds, std::function<void()> fn) {
        const std::weak_ptr<bool> alive = m_Alive;
        eng::Tweens::DelayedCall(seconds, [alive, fn = std::move(fn)] {
            if (!alive.expired()) fn();
        }, true);
    }

    std::string m_Fail;
    IRewardedVideoListener* m_Listener = nullptr;
    bool m_Ready = false;
    bool m_Loading = false;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};
}  // namespace

std::unique_ptr<RewardedVideoProvider> MakeRewardedVideoProvider(const std::string& name) {
    if (name == "instant") return nullptr;
    if (name == "off") return std::make_unique<NoVideoProvider>();
    if (!name.empty() && name != "break")
        eng::Log::Warning(kTag, "unknown rewarded_video \"" + name + "\" (break, instant, off); the reward break is used");
    const std::string fail = Settings::Get("rewarded_video_fail");
    if (!fail.empty() && fail != "load" && fail != "display")
        eng::Log::Warning(kTag, "unknown rewarded_video_fail \"" + fail + "\" (load, display); the break works");
    return std::make_unique<RewardBreakProvider>(fail);
}
