#pragma once
// A clickable widget with press feedback.
#include "engine/core/Math.h"
#include "engine/ui/CopyRemap.h"
#include "engine/ui/EventData.h"
#include "engine/ui/UiEvent.h"

namespace eng {

class Graphic;

/// Calls onClick when the left button (or a finger) is pressed and released on it. Needs a
/// raycast target on its object or below it to be hit (usually its Image).
class Button : public Component,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler,
               public IPointerEnterHandler,
               public IPointerExitHandler {
public:
    enum class Transition { None, ColorTint, Scale, ColorTintAndScale };

    UiEvent<> onClick;
    bool interactable = true;
    Transition transition = Transition::ColorTint;
    /// The graphic that shows the tint; the Graphic on the button's object when not set.
    Handle<Graphic> targetGraphic;
    Color normalColor = Color::White();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float pressedScale = 0.95f;   ///< Scale transitions: scale of the object while pressed

    /// Its own flag and every canvas group above allow interaction.
    [[nodiscard]] bool IsInteractable() const;
    [[nodiscard]] bool isPressed() const { return m_Pressed; }
    /// Clicks from code (bots): calls onClick when active and interactable.
    void Click();

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerClick(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;

    void Load(const nlohmann::json& props, TemplateContext& context) override;

protected:
    void Awake() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    void SetPressed(bool pressed);
    void ApplyTint();

    bool m_Pressed = false;
    bool m_Hovered = false;
    bool m_Scaled = false;
    Vec3 m_BaseScale = Vec3::One();
    CopyOrigin m_CopyOrigin{this};
};

}  // namespace eng
