/*
 * A press claims the stick by storing its pointer id, then places the background at the pointer
 * and shows it. From then on only events carrying that id change the value. The press ends by
 * calling OnDrag, so one routine works out both the reading and the handle position. Release is
 * the shared way back to rest, used when the owning pointer lifts and when the component is
 * disabled.
 */
#include "engine/ui/FloatingJoystick.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasWalk.h"
#include "engine/ui/UiJson.h"

namespace eng {

void FloatingJoystick::Awake() {
    // On a copy, both references are remapped from the original to this object, and the press
    // state is cleared so that the copy starts at rest.
    if (const Component* original = m_CopyOrigin.TakeOriginal(this)) {
        RemapRef(background, *original, *this);
        RemapRef(handle, *original, *this);
        m_PointerId = kNoPointer;
        m_Input = {};
    }
}

void FloatingJoystick::Start() {
    // A press that came before Start keeps its background visible.
    if (GameObject* bg = background.Get(); bg && !isPressed()) bg->SetActive(false);
}

void FloatingJoystick::OnDisable() { Release(); }

void FloatingJoystick::OnInitializePotentialDrag(PointerEventData& e) {
    // The handle follows the finger from the first pixel.
    e.useDragThreshold = false;
}

void FloatingJoystick::OnPointerDown(PointerEventData& e) {
    if (isPressed()) return;  // a second finger does not take the stick over
    GameObject* bg = background.Get();
    if (!bg) return;
    Transform* parent = bg->transform().parent();
    Vec2 local;
    if (!parent || !ScreenToLocalPoint(*parent, e.position, local)) return;
    // Claimed only after the conversion succeeded, and before OnDrag, which ignores events from
    // other pointers.
    m_PointerId = e.pointerId;
    bg->transform().SetLocalPosition(Vec3(local, bg->transform().localPosition().z));
    bg->SetActive(true);
    OnDrag(e);
}

void FloatingJoystick::OnDrag(PointerEventData& e) {
    if (e.pointerId != m_PointerId) return;
    GameObject* bg = background.Get();
    if (!bg) return;
    Vec2 local;
    if (!ScreenToLocalPoint(bg->transform(), e.position, local)) return;
    const Rect r = bg->transform().rect();
    const Vec2 radius = r.Size() * 0.5f;
    if (radius.x <= 0 || radius.y <= 0) return;
    // The pointer relative to the background's centre, in radii.
    Vec2 input = (local - r.Center()).Scaled({1 / radius.x, 1 / radius.y});
    // The unused axis goes before the length is taken: (0.6, 0.9) in Horizontal mode becomes 0.6
    // long, not about 1.08, so it is not shortened.
    if (axisOptions == AxisOptions::Horizontal) input.y = 0;
    if (axisOptions == AxisOptions::Vertical) input.x = 0;
    const float magnitude = input.Length();
    if (magnitude <= std::clamp(deadZone, 0.f, 1.f))
        input = {};
    else if (magnitude > 1)
        input = input / magnitude;
    m_Input = input;
    // handleRange moves only the picture; the reading in m_Input is unaffected.
    if (GameObject* h = handle.Get()) h->transform().SetAnchoredPosition(input.Scaled(radius) * handleRange);
}

void FloatingJoystick::OnPointerUp(PointerEventData& e) {
    if (e.pointerId != m_PointerId) return;
    Release();
}

void FloatingJoystick::Release() {
    m_PointerId = kNoPointer;
    m_Input = {};
    if (GameObject* h = handle.Get()) h->transform().SetAnchoredPosition({});
    if (GameObject* bg = background.Get()) bg->SetActive(false);
}

void FloatingJoystick::Load(const nlohmann::json& props, TemplateContext& context) {
    handleRange = uijson::Float(props, "handleRange", handleRange);
    deadZone = Clamp01(uijson::Float(props, "deadZone", deadZone));
    axisOptions = uijson::Enum<AxisOptions>(
        props, "axisOptions",
        {{"Both", AxisOptions::Both}, {"Horizontal", AxisOptions::Horizontal}, {"Vertical", AxisOptions::Vertical}},
        axisOptions);
    uijson::ResolveNode(context, *this, uijson::String(props, "background", ""), [this](GameObject* n) { background = n; });
    uijson::ResolveNode(context, *this, uijson::String(props, "handle", ""), [this](GameObject* n) { handle = n; });
}

}  // namespace eng
