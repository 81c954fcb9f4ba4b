#pragma once
// Base of everything drawn on a canvas: colour, pointer hits, and the paint call.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/tween/TweenTargets.h"

namespace eng {

class Canvas;
class Painter;
class Scene;

/// What a graphic draws with.
struct PaintContext {
    Painter& painter;
    Affine2 toScreen;        ///< the object's local space to screen pixels (y up)
    float alpha = 1;         ///< opacity of the canvas groups above
    float canvasScale = 1;   ///< screen pixels per canvas unit of the root canvas
};

/// A drawn interface element filling its object's layout rectangle. Drawn in hierarchy order on
/// its canvas (parents before children, earlier siblings before later ones); hit by pointers
/// when raycastTarget is on and its canvas has an enabled GraphicRaycaster. A graphic at alpha 0
/// is not drawn but still takes hits.
class Graphic : public Component, public IAlphaTarget, public IColorTarget {
public:
    Graphic();
    Graphic(const Graphic& other);
    Graphic& operator=(const Graphic&) = default;
    ~Graphic() override;

    Color color = Color::White();
    bool raycastTarget = true;

    /// Appends the graphics of `scene` that take pointer hits now (raycastTarget on, active and
    /// enabled), in no particular order. Every graphic notes itself, so this walks no tree.
    static void RaycastTargetsOf(const Scene& scene, std::vector<Graphic*>& out);

    [[nodiscard]] Color GetColor() const override { return color; }
    void SetColor(Color c) override { color = c; }
    [[nodiscard]] float GetAlpha() const override { return color.a; }
    void SetAlpha(float a) override { color.a = Clamp01(a); }

    /// A colour multiplied in while drawing, kept apart from `color` (button press feedback).
    void SetTransitionTint(Color tint) { m_Tint = tint; }
    [[nodiscard]] Color transitionTint() const { return m_Tint; }
    /// The colour to draw with: color times the tint, alpha times `groupAlpha`.
    [[nodiscard]] Color DrawColor(float groupAlpha) const;

    /// The nearest Canvas on this object or an ancestor, or nullptr.
    [[nodiscard]] Canvas* canvas() const;

    /// Emits the graphic's triangles. Called only for active, enabled graphics.
    virtual void Paint(const PaintContext& context) = 0;
    /// Extra hit test for a point inside the rectangle (local units); true by default.
    [[nodiscard]] virtual bool IsRaycastLocationValid(Vec2 local) const { (void)local; return true; }

    void Load(const nlohmann::json& props, TemplateContext& context) override;

private:
    Color m_Tint = Color::White();
};

/// Clips the drawing and the pointer hits of its subtree to its rectangle (axis-aligned on screen).
class RectMask2D : public Component {
public:
    void Load(const nlohmann::json& props, TemplateContext& context) override;
};

}  // namespace eng
