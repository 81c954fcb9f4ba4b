#pragma once
// A game controller in the windows: the stick or the d-pad moves a focus between the buttons a
// player could press now, A presses the focused one; X is the knife's key (K), B the back key
// (Escape). While the game field takes play input the focus stands aside.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Button.h"
#include "engine/ui/Input.h"


class PadFocus : public eng::Component {
public:
    static constexpr float kStickPush = 0.5f;    ///< stick deflection that counts as a push
    static constexpr float kRepeatDelay = 0.4f;  ///< seconds before a held direction repeats
    static constexpr float kRepeatEvery = 0.15f;
    static constexpr float kFocusScale = 1.1f;   ///< the focused button's size at the top of its pulse

    /// The button that has the focus, or nullptr.
    [[nodiscard]] eng::Button* focused() const { return m_Focused.Get(); }
    /// The buttons a press could reach now: shown, interactable and topmost at their centre.
    [[nodiscard]] static std::vector<eng::Button*> Reachable();
    /// Of `from`'s neighbours, the nearest in direction `dir` (screen, y up), or nullptr.
    [[nodiscard]] static eng::Button* Neighbour(const std::vector<eng::Button*>& buttons, const eng::Button* from, eng::Vec2 dir);

protected:
    void Update() override;
    void OnDisable() override { Unfocus(); }

private:
    void Route(eng::PadButton button, eng::Key key);
    [[nodiscard]] eng::Vec2 Direction();
    void Focus(eng::Button* button);
    void Unfocus();

    eng::Handle<eng::Button> m_Focused;
    eng::Vec3 m_FocusedScale{1, 1, 1};
    eng::Vec2 m_HeldDir;
    float m_HeldFor = 0, m_NextRepeat = 0, m_Pulse = 0;
    eng::Key m_Released[2] = {eng::Key::Unknown, eng::Key::Unknown};
};
