#pragma once
// The reward break: the game's own stand-in for a rewarded video. A full-window card with a
// countdown; game time stands still while it shows and it takes every tap. Waiting the countdown
// out earns the reward, closing before that earns nothing.
#include <functional>
#include <string_view>
#include <vector>

#include "game/ui/BaseWindow.h"

namespace eng {
class Image;
class Text;
}  // namespace eng

class Panel_RewardBreak : public BaseWindow {
public:
    static constexpr const char* kPrefabPath = "UIPrefabs/Ads/Panel_RewardBreak";
    static constexpr float kSeconds = 5.f;        ///< real seconds to wait for the reward
    static constexpr float kLinger = 0.8f;        ///< the "earned" card stays this long, then closes

    /// What the break reports, in this order: displayed, (clicked...), rewarded, closed.
    struct Callbacks {
        std::function<void()> displayed, clicked, rewarded, closed;
    };

    /// The names the window looks up in its template.
    static const std::vector<std::string_view>& LookedUpNames();

    /// Starts the break: holds game time and begins the countdown. Once per window.
    void Begin(Callbacks callbacks);
    /// Ends the break (the close button, the back key, or the end of the linger).
    void CloseBreak();
    [[nodiscard]] bool Running() const { return m_Running; }
    [[nodiscard]] bool Rewarded() const { return m_Rewarded; }
    [[nodiscard]] float SecondsLeft() const { return m_Left; }

    void OnInitProperty(UIWindowProperty& property) override;
    void OnInit() override;
    void OnClickCollider(eng::GameObject* button, const std::vector<std::any>& args) override;
    void OnAndroidBackDown() override { CloseBreak(); }

protected:
    void OnUpdate() override;
    void OnDestroyWindow() override;

private:
    void ShowCount();
    void Animate(float realDelta);

    Callbacks m_Callbacks;
    bool m_Running = false, m_Rewarded = false, m_Holding = false, m_Closed = false;
    float m_Left = kSeconds;
    float m_Linger = 0;
    float m_Clock = 0;  ///< real seconds since Begin, for the animation
    eng::Handle<eng::GameObject> tra_card, tra_orbit, img_rays;
    eng::Text* txt_count = nullptr;
    eng::Text* txt_hint = nullptr;
    eng::Image* img_ring = nullptr;
};
