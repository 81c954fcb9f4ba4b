#pragma once
// A scroll view: content moved inside a viewport by dragging and the mouse wheel.
#include "engine/core/Math.h"
#include "engine/ui/CopyRemap.h"
#include "engine/ui/EventData.h"
#include "engine/ui/UiEvent.h"

namespace eng {

/// Moves `content` inside `viewport` (its own object when not set). Drag it, turn the wheel over
/// it, or set normalizedPosition (0 bottom .. 1 top for the vertical axis). After a drag the
/// content glides on and slows down (inertia); past the ends it springs back (Elastic) or stops
/// (Clamped). Put a RectMask2D on the viewport to hide what lies outside it.
class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    Handle<GameObject> content;
    Handle<GameObject> viewport;
    bool horizontal = false;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;           ///< seconds the spring takes to bring the content back
    bool inertia = true;
    float decelerationRate = 0.135f;   ///< velocity kept after one second
    /// Canvas units the content moves for one wheel notch.
    float scrollSensitivity = 50;

    UiEvent<Vec2> onValueChanged;      ///< the normalized position after each move

    /// 0..1 per axis (x: 0 left, y: 0 bottom); outside 0..1 while stretched past an end. Content
    /// no larger than the view reads 1 when it sits above (right of) its resting place, else 0.
    [[nodiscard]] Vec2 normalizedPosition() const;
    [[nodiscard]] float verticalNormalizedPosition() const { return normalizedPosition().y; }
    [[nodiscard]] float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    /// Moves the content so the position reads `value` (clamped to 0..1); stops any gliding.
    void SetNormalizedPosition(Vec2 value);
    void SetVerticalNormalizedPosition(float value);
    void SetHorizontalNormalizedPosition(float value);
    /// Canvas units per second the content glides with.
    [[nodiscard]] Vec2 velocity() const { return m_Velocity; }
    void SetVelocity(Vec2 v) { m_Velocity = v; }
    void StopMovement() { m_Velocity = {}; }
    [[nodiscard]] bool isDragging() const { return m_Dragging; }

    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void OnScroll(PointerEventData& eventData) override;

    void Load(const nlohmann::json& props, TemplateContext& context) override;

protected:
    void Awake() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    struct Bounds {
        Vec2 min, max;
        [[nodiscard]] Vec2 Size() const { return max - min; }
    };
    [[nodiscard]] Transform* ViewTransform() const;
    [[nodiscard]] bool GetBounds(Bounds& view, Bounds& contentBounds) const;
    /// How far the content must move (viewport units) to be back inside its limits after `delta`.
    [[nodiscard]] Vec2 CalculateOffset(Vec2 delta) const;
    void SetContentPosition(Vec2 anchoredPosition);
    [[nodiscard]] Vec2 ViewToContentParent(Vec2 viewDelta) const;
    [[nodiscard]] Vec2 ContentParentToView(Vec2 delta) const;
    [[nodiscard]] Vec2 Axes(Vec2 v) const { return {horizontal ? v.x : 0.f, vertical ? v.y : 0.f}; }

    Vec2 m_Velocity;
    bool m_Dragging = false;
    Vec2 m_PointerStart;         ///< viewport local point where the drag began
    Vec2 m_ContentStart;         ///< content anchored position then
    Vec2 m_PrevPosition;
    bool m_HasPrev = false;
    CopyOrigin m_CopyOrigin{this};
};

}  // namespace eng
