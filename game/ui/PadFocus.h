#pragma once
// Every window by keyboard and game controller: a focus moves between the buttons a player could
// press now (the arrows, Tab and Shift+Tab, the stick or the d-pad) and shows as a ring round the
// button; Return, Space or A presses it. With the ring hidden, Return or Space presses the
// window's first button (Play on the welcome screen). A mouse move or a touch hides the ring, a
// key or the pad shows it again. X is the knife's key (K), B the back key (Escape). While the
// game field takes play input the focus stands aside.
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Button.h"
#include "engine/ui/Input.h"

namespace eng {
class GameObject;
}

/// On a button the focus passes over (a locked slot of the level map): a pointer still presses it.
class NoFocus : public eng::Component {};
/// On the button a window's focus starts on when it is not the one First() would take (the level
/// map's current check point, among slots and the close button).
class FocusFirst : public eng::Component {};

class PadFocus : public eng::Component {
public:
    static constexpr float kStickPush = 0.5f;    ///< stick deflection that counts as a push
    static constexpr float kRepeatDelay = 0.4f;  ///< seconds before a held direction repeats
    static constexpr float kRepeatEvery = 0.15f;
    static constexpr float kFocusScale = 1.1f;   ///< the focused button's size at the top of its pulse
    /// Seconds after play gave way to an overlay (a card, an offer) in which Return, Space and A
    /// press nothing: they were meant as drops. Not after the player paused.
    static constexpr float kAfterPlayGuard = 0.9f;
    static constexpr float kRingMargin = 10;     ///< canvas units between a button's edge and its ring
    static constexpr const char* kRingName = "img_focusRing";

    /// The running focus, or nullptr (a window that scrolls its buttons asks it where the focus is).
    [[nodiscard]] static PadFocus* Current() { return s_Current.Get(); }
    /// The button that has the focus, or nullptr.
    [[nodiscard]] eng::Button* focused() const { return m_Focused.Get(); }
    /// The ring shows round the focused button.
    [[nodiscard]] bool ringShown() const { return m_Focused && m_Active; }
    /// The buttons a press could reach now: shown, interactable and topmost at their centre.
    [[nodiscard]] static std::vector<eng::Button*> Reachable();
    /// Of `from`'s neighbours, the nearest in direction `dir` (screen, y up), or nullptr.
    [[nodiscard]] static eng::Button* Neighbour(const std::vector<eng::Button*>& buttons, const eng::Button* from, eng::Vec2 dir);
    /// The next button in reading order (top to bottom, left to right) after `from`, or before it
    /// with `back`; it wraps round. The first (last) one when `from` is not among them.
    [[nodiscard]] static eng::Button* Next(const std::vector<eng::Button*>& buttons, const eng::Button* from, bool back);
    /// The button a window starts with: one marked FocusFirst, else the highest one down the
    /// middle of the screen (the window's main action), else the one nearest the middle.
    [[nodiscard]] static eng::Button* First(const std::vector<eng::Button*>& buttons);
    /// The back key for the part of the screen under `root`: presses its first reachable button of
    /// `names` (in that order of preference). False when none is there.
    static bool PressBack(const eng::GameObject& root, const std::vector<std::string_view>& names);
    /// The names of the buttons that go back or close, most preferred first.
    static const std::vector<std::string_view>& BackNames();

protected:
    void Awake() override { s_Current = this; }
    void Update() override;
    void OnDisable() override { Unfocus(); }

private:
    void Route(eng::PadButton button, eng::Key key);
    [[nodiscard]] eng::Vec2 Direction();
    /// Keyboard: a direction for the arrows, and whether Tab, Shift+Tab or a press came.
    [[nodiscard]] eng::Vec2 KeyDirection(int& tab, bool& press) const;
    [[nodiscard]] bool PointerMoved();
    void Focus(eng::Button* button);
    void Unfocus();
    void ShowRing(bool shown);

    static inline eng::Handle<PadFocus> s_Current;
    eng::Handle<eng::Button> m_Focused;
    eng::Handle<eng::GameObject> m_Ring;
    eng::Vec3 m_FocusedScale{1, 1, 1};
    eng::Vec2 m_HeldDir;
    eng::Vec2 m_LastPointer{-1, -1};
    bool m_PointerSeen = false;
    bool m_Typing = false;
    bool m_PlayWasOpen = false;
    bool m_PausedByKey = false;  ///< play closed by the player's own pause key
    float m_PlayClosedAt = -1e9f;  ///< a text field had the keys at the last frame
    bool m_Active = true;  ///< the keys or the pad lead; a pointer move turns it off
    float m_HeldFor = 0, m_NextRepeat = 0, m_Pulse = 0;
    eng::Key m_Released[2] = {eng::Key::Unknown, eng::Key::Unknown};
};
