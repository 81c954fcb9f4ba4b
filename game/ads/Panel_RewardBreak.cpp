/*
 * Runs a timed break on the real clock while game time is held. Begin stores the callbacks, takes
 * the hold and resets the countdown; until then OnUpdate does nothing. Each update animates the
 * card and counts down, reports the reward once at zero, then lingers briefly before CloseBreak.
 * The hold is released by CloseBreak or by OnDestroyWindow, whichever comes first, with m_Holding
 * keeping the two from releasing it twice.
 */
#include "game/ads/Panel_RewardBreak.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/localization/LocalizationMgr.h"
#include "game/ui/UIManager.h"

namespace {
constexpr const char* kTag = "Panel_RewardBreak";
constexpr float kOrbitRadius = 190.f;
constexpr float kPopIn = 0.35f;  // real seconds of the card's pop-in
}  // namespace

const std::vector<std::string_view>& Panel_RewardBreak::LookedUpNames() {
    static const std::vector<std::string_view> names = {"tra_card", "tra_orbit", "img_rays", "img_ring",
                                                         "txt_count", "txt_hint", "btn_close", "btn_card"};
    return names;
}

void Panel_RewardBreak::OnInitProperty(UIWindowProperty& property) { property.windowType = UIWindowType::Top; }

void Panel_RewardBreak::OnInit() {
    if (m_PanelCanvas) m_PanelCanvas->sortingLayerName = "pop";
    const eng::GameObject& root = gameObject();
    tra_card = root.FindDeep("tra_card");
    tra_orbit = root.FindDeep("tra_orbit");
    img_rays = root.FindDeep("img_rays");
    if (eng::GameObject* ring = root.FindDeep("img_ring")) img_ring = ring->GetComponent<eng::Image>();
    if (eng::GameObject* t = root.FindDeep("txt_count")) txt_count = t->GetComponent<eng::Text>();
    if (eng::GameObject* t = root.FindDeep("txt_hint")) txt_hint = t->GetComponent<eng::Text>();
    if (!tra_card || !txt_count) eng::Log::Warning(kTag, "the template lacks \"tra_card\" or \"txt_count\"");
}

void Panel_RewardBreak::Begin(Callbacks callbacks) {
    // m_Closed is never reset, so a window that has ended its break can't start another.
    if (m_Running || m_Closed) return;
    m_Callbacks = std::move(callbacks);
    m_Running = true;
    m_Left = kSeconds;
    m_Clock = 0;
    // The pile, the offers' countdowns and every game-time routine wait for the break.
    eng::Time::AddHold();
    m_Holding = true;
    // Scale zero matches the first value of the pop-in curve, so the card doesn't flash at full
    // size before the first update.
    if (eng::GameObject* card = tra_card.Get()) card->transform().SetLocalScale({0, 0, 1});
    ShowCount();
    if (m_Callbacks.displayed) m_Callbacks.displayed();
}

void Panel_RewardBreak::ShowCount() {
    // Rounding up shows 5 at the start and 1 until the very end. The small subtraction absorbs
    // float error: 4.00005 left shows 4, not 5.
    if (txt_count) txt_count->text = m_Rewarded ? "✓" : std::to_string(static_cast<int>(std::ceil(m_Left - 1e-4f)));
    if (img_ring) img_ring->fillAmount = m_Rewarded ? 1.f : m_Left / kSeconds;
    if (txt_hint) {
        const char* key = m_Rewarded ? "Reward earned!" : "Your reward is on its way";
        // The English text is itself the lookup key, so a missing translation still shows readable
        // words.
        txt_hint->text = LocalizationMgr::GetString(key).value_or(key);
    }
}

void Panel_RewardBreak::OnUpdate() {
    if (!m_Running) return;
    const float dt = eng::Time::unscaledDeltaTime();
    m_Clock += dt;
    Animate(dt);
    if (!m_Rewarded) {
        m_Left -= dt;
        if (m_Left <= 0) {
            // A long frame can overshoot zero; clamping keeps SecondsLeft from going negative.
            m_Left = 0;
            m_Rewarded = true;
            ShowCount();
            if (m_Callbacks.rewarded) m_Callbacks.rewarded();
            // The linger starts counting on the next update, and nothing here touches members
            // after the callback, which might close the window.
            return;
        }
        ShowCount();
        return;
    }
    m_Linger += dt;
    if (m_Linger >= kLinger) CloseBreak();
}

void Panel_RewardBreak::Animate(float) {
    // Game time stands still here, so everything moves on the real clock.
    if (eng::GameObject* card = tra_card.Get()) {
        // An out-back ease: a little overshoot, then the card settles.
        const float u = std::min(1.f, m_Clock / kPopIn) - 1.f;
        constexpr float c1 = 1.70158f, c3 = c1 + 1.f;
        // With u running from -1 to 0, s starts at 1 - 2.70158 + 1.70158 = 0, peaks near 1.1 at u
        // = -0.42 (about 0.2 s in) and ends at exactly 1.
        const float s = 1.f + c3 * u * u * u + c1 * u * u;
        card->transform().SetLocalScale({s, s, 1});
    }
    if (eng::GameObject* rays = img_rays.Get()) rays->transform().SetLocalRotation(m_Clock * 20.f);
    if (eng::GameObject* orbit = tra_orbit.Get()) {
        const auto children = orbit->Children();
        const float n = static_cast<float>(children.size());
        for (size_t i = 0; i < children.size(); ++i) {
            // Children are spread evenly round the circle: with four, each sits a quarter turn
            // after the last. At 0.9 radians a second a full turn takes about 7 seconds.
            const float a = m_Clock * 0.9f + 6.2831853f * static_cast<float>(i) / std::max(1.f, n);
            const float bob = 10.f * std::sin(m_Clock * 3.f + static_cast<float>(i));
            children[i]->transform().SetLocalPosition({kOrbitRadius * std::cos(a), kOrbitRadius * std::sin(a) + bob, 0});
        }
    }
}

void Panel_RewardBreak::CloseBreak() {
    if (m_Closed || !m_Running) return;
    // The flags change before any outside call, so a nested CloseBreak returns at the check above.
    m_Closed = true;
    m_Running = false;
    if (m_Holding) {
        m_Holding = false;
        eng::Time::ReleaseHold();
    }
    // The callback is moved to a local because destroying the window may end this object's life;
    // no member is used after that.
    auto closed = std::move(m_Callbacks.closed);
    m_Callbacks = {};
    UIManager& ui = UIManager::Instance();
    ui.HideWindow(this, false, nullptr);
    ui.DestroyWindow(this);
    if (closed) closed();
}

void Panel_RewardBreak::OnClickCollider(eng::GameObject* button, const std::vector<std::any>&) {
    if (!button || !m_Running) return;
    const std::string& name = button->GetName();
    if (name == "btn_close") {
        CloseBreak();
    } else if (name == "btn_card") {
        // A click leaves the countdown running and can be reported more than once.
        if (m_Callbacks.clicked) m_Callbacks.clicked();
    }
}

void Panel_RewardBreak::OnDestroyWindow() {
    // Torn down with the scene while it showed: the clock must not stay held.
    if (m_Holding) {
        m_Holding = false;
        eng::Time::ReleaseHold();
    }
}
