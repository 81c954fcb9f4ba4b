#pragma once
// The level map: every check point on a long scrolling map, passed, current or locked; a tap on a
// passed or the current one plays it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/ui/BaseWindow.h"

namespace eng {
class ScrollRect;
}

class Panel_MapCheckPoint : public BaseWindow {
public:
    static constexpr const char* kPrefabPath = "UIPrefabs/CheckPoint/Panel_MapCheckPoint";
    static constexpr float kPageHeight = 7722;     ///< canvas units of one map page
    static constexpr float kContentTrim = 300;     ///< the content is this much shorter than its pages
    static constexpr float kHandX = 150, kHandY = -70;
    static constexpr float kLockedShakeDegrees = 12;  ///< a locked slot's shake when tapped
    static constexpr float kLockedShakeTime = 0.06f;  ///< seconds of each swing
    /// Pages share a scenery for this many pages, then the next one follows.
    static constexpr int kPagesPerScene = 3;
    static constexpr int kScenes = 4;

    int _showCPCount = 27;
    eng::Handle<eng::GameObject> srv_cont;
    eng::ScrollRect* srv_map = nullptr;
    eng::Handle<eng::GameObject> btn_buttom, btn_top;
    eng::Handle<eng::GameObject> img_hand;
    int passCP = 1;
    int maxCP = 300;
    eng::Handle<eng::GameObject> tra_passCP;  ///< the current slot, when there is one
    eng::Handle<eng::GameObject> m_LastSlot;  ///< the last check point's slot
    eng::Vec2 _screenRealSize{750, 1334};

    /// The check point a slot's name stands for: a whole number 1 to `maxCP` written plainly
    /// (no sign, no leading zero, no spaces), else nothing.
    static std::optional<int> SlotNumber(std::string_view name, int maxCP);
    /// Plays check point `n` (whether it is unlocked or not: the caller decides): curCheckPoint = n,
    /// and the game window opens in check-point mode. False (logged) when it did not open or the
    /// level table has no such check point.
    static bool OpenCheckPoint(int n);
    /// The names the window looks up in its template.
    static const std::vector<std::string_view>& LookedUpNames();

    void OnInitProperty(UIWindowProperty& property) override;
    void OnInit() override;
    void OnClickCollider(eng::GameObject* button, const std::vector<std::any>& args) override;
    /// The scroll position that brings the current slot (else the top, with every check point
    /// passed) to the middle of the view.
    [[nodiscard]] float CurrentScrollPosition() const;
    void ScrollToCurrent();

protected:
    void OnUpdate() override;
    void OnAndroidBackDown() override;

private:
    void BuildMap();
    void Pulse();
    void FollowFocus();
    void ShakeLocked(eng::GameObject* slot);
    float m_HandSide = 1;  ///< -1: the hand points from the left of its slot
    /// Only the pages in and next to the view stay active: the others would be walked and drawn
    /// every frame for nothing.
    void ShowPagesInView();
    bool m_Built = false;
    std::vector<eng::Handle<eng::GameObject>> m_Pages;
};
