/*
 * Turns pointer events into press feedback and clicks. The handlers record hover and press state,
 * SetPressed applies or undoes the scale at once, and ApplyTint works out the tint afresh from the
 * current state, so it has to run after each state change. LateUpdate repeats the tint every
 * frame.
 */
#include "engine/ui/Button.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiJson.h"

namespace eng {

bool Button::IsInteractable() const { return interactable && GroupStateOf(gameObject()).interactable; }

// Pointer clicks come through here too, so input and code pass the same checks.
void Button::Click() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

// Remapping comes before the fallback, which fills only an empty handle; a handle that is already
// set is kept.
void Button::Awake() {
    if (const Component* original = m_CopyOrigin.TakeOriginal(this)) RemapRef(targetGraphic, *original, *this);
    if (!targetGraphic) targetGraphic = gameObject().GetComponent<Graphic>();
    ApplyTint();
}

// Undoes the press here so that the object does not keep its reduced scale while disabled.
void Button::OnDisable() {
    m_Hovered = false;
    SetPressed(false);
    ApplyTint();
}

void Button::LateUpdate() {
    // Interactable can change from code or a canvas group at any time.
    if (m_Pressed && !IsInteractable()) SetPressed(false);
    ApplyTint();
}

void Button::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerButton::Left || !IsInteractable()) return;
    SetPressed(true);
    ApplyTint();
}

// Unlike the press, the release does not ask for interactability: a button locked in mid-press
// must still get its scale back.
void Button::OnPointerUp(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    SetPressed(false);
    ApplyTint();
}

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    Click();
}

void Button::OnPointerEnter(PointerEventData&) {
    m_Hovered = true;
    ApplyTint();
}

void Button::OnPointerExit(PointerEventData&) {
    m_Hovered = false;
    ApplyTint();
}

// m_Scaled, not the transition, decides whether there is a scale to undo, so changing the
// transition in mid-press still restores it. It also stops a repeated press from saving the
// reduced scale as the base: with pressedScale 0.95, a base of 2 goes to 1.9 and back to 2, never
// on to 1.805.
void Button::SetPressed(bool pressed) {
    m_Pressed = pressed;
    const bool scale = transition == Transition::Scale || transition == Transition::ColorTintAndScale;
    if (pressed && scale && !m_Scaled) {
        m_BaseScale = transform().localScale();
        transform().SetLocalScale({m_BaseScale.x * pressedScale, m_BaseScale.y * pressedScale, m_BaseScale.z});
        m_Scaled = true;
    } else if (!pressed && m_Scaled) {
        transform().SetLocalScale(m_BaseScale);
        m_Scaled = false;
    }
}

void Button::ApplyTint() {
    Graphic* g = targetGraphic.Get();
    if (!g) return;
    // Writes white instead of just returning, so that a tint left from an earlier transition
    // setting is cleared.
    if (transition != Transition::ColorTint && transition != Transition::ColorTintAndScale) {
        g->SetTransitionTint(Color::White());
        return;
    }
    Color tint = normalColor;
    // The first match wins: a pressed button that is also hovered shows pressedColor, and one that
    // is not interactable shows disabledColor whatever the pointer does.
    if (!IsInteractable())
        tint = disabledColor;
    else if (m_Pressed)
        tint = pressedColor;
    else if (m_Hovered)
        tint = highlightedColor;
    g->SetTransitionTint(tint);
}

void Button::Load(const nlohmann::json& props, TemplateContext& context) {
    interactable = uijson::Bool(props, "interactable", interactable);
    transition = uijson::Enum<Transition>(props, "transition",
                                          {{"None", Transition::None},
                                           {"ColorTint", Transition::ColorTint},
                                           {"Scale", Transition::Scale},
                                           {"ColorTintAndScale", Transition::ColorTintAndScale}},
                                          transition);
    normalColor = uijson::ColorOf(props, "normalColor", normalColor);
    highlightedColor = uijson::ColorOf(props, "highlightedColor", highlightedColor);
    pressedColor = uijson::ColorOf(props, "pressedColor", pressedColor);
    disabledColor = uijson::ColorOf(props, "disabledColor", disabledColor);
    pressedScale = uijson::Float(props, "pressedScale", pressedScale);
    uijson::ResolveNode(context, *this, uijson::String(props, "targetGraphic", ""), [this](GameObject* node) {
        // A null node leaves the current targetGraphic in place.
        if (node) targetGraphic = node->GetComponent<Graphic>();
    });
}

}  // namespace eng
