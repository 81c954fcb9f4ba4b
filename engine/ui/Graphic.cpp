/*
 * Combines a graphic's own colour with its tint and the group opacity, and loads the properties
 * shared by derived graphics.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiJson.h"

namespace eng {

Color Graphic::DrawColor(float groupAlpha) const {
    return {Clamp01(color.r * m_Tint.r), Clamp01(color.g * m_Tint.g), Clamp01(color.b * m_Tint.b),
            Clamp01(color.a * m_Tint.a * groupAlpha)};
}

Canvas* Graphic::canvas() const { return gameObject().GetComponentInParent<Canvas>(); }

void Graphic::Load(const nlohmann::json& props, TemplateContext&) {
    color = uijson::ColorOf(props, "color", color);
    // Read after "color", so an explicit alpha replaces the one that colour brought in.
    if (uijson::Has(props, "alpha")) color.a = Clamp01(uijson::Float(props, "alpha", color.a));
    raycastTarget = uijson::Bool(props, "raycastTarget", raycastTarget);
}

void RectMask2D::Load(const nlohmann::json&, TemplateContext&) {}

}  // namespace eng
