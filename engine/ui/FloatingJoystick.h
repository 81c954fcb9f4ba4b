#pragma once
// A virtual joystick that appears where the finger touches down.
#include "engine/core/Math.h"
#include "engine/ui/CopyRemap.h"
#include "engine/ui/EventData.h"

namespace eng {

/// Put it on a raycast-target area (a transparent Image over the play field). A press shows the
/// `background` at the pointer; dragging moves the `handle` within the background's radius; the
/// direction reads as Horizontal()/Vertical() from -1 to 1. Inside the dead zone both read 0.
/// Release hides the background and resets the value.
class FloatingJoystick : public Component, public IPointerDownHandler, public IDragHandler, public IPointerUpHandler,
                         public IInitializePotentialDragHandler {
public:
    enum class AxisOptions { Both, Horizontal, Vertical };

    Handle<GameObject> background;   ///< usually a child; hidden while not pressed
    Handle<GameObject> handle;       ///< a child of the background
    float handleRange = 1;           ///< how far the handle travels, in background radii
    float deadZone = 0;              ///< 0..1 of the radius
    AxisOptions axisOptions = AxisOptions::Both;

    [[nodiscard]] float Horizontal() const { return m_Input.x; }
    [[nodiscard]] float Vertical() const { return m_Input.y; }
    [[nodiscard]] Vec2 Direction() const { return m_Input; }
    [[nodiscard]] bool isPressed() const { return m_PointerId != kNoPointer; }

    void OnPointerDown(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;

    void Load(const nlohmann::json& props, TemplateContext& context) override;

protected:
    void Awake() override;
    void Start() override;
    void OnDisable() override;

private:
    static constexpr int kNoPointer = -1000;
    void Release();
    Vec2 m_Input;
    int m_PointerId = kNoPointer;
    CopyOrigin m_CopyOrigin{this};
};

}  // namespace eng
