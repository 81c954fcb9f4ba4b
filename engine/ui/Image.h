#pragma once
// A sprite (or a plain colour) drawn over the layout rectangle.
#include <memory>

#include "engine/ui/Graphic.h"

namespace eng {

class Sprite;

/// Draws its sprite stretched over the object's rectangle, tinted by `color`. Without a sprite it
/// draws a plain colour rectangle (masks, backgrounds).
class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    /// fillOrigin values: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top;
    /// Radial360 0 bottom, 1 right, 2 top, 3 left.
    enum Origin360 { Bottom = 0, Right = 1, Top = 2, Left = 3 };

    std::shared_ptr<Sprite> sprite;     ///< shared with the atlas; may be null
    Type type = Type::Simple;
    bool preserveAspect = false;        ///< Simple and Filled: fit the sprite's shape inside the rectangle
    bool fillCenter = true;             ///< Sliced: draw the middle part
    FillMethod fillMethod = FillMethod::Radial360;
    float fillAmount = 1;               ///< 0..1 of the sweep (or of the width/height)
    bool fillClockwise = true;          ///< Radial360: direction of the sweep seen on screen
    int fillOrigin = Bottom;
    float pixelsPerUnitMultiplier = 1;  ///< Sliced: scales the borders

    /// Sizes the rectangle to the sprite's native size (pixels / pixelsPerUnit); nothing without a sprite.
    void SetNativeSize();

    void Paint(const PaintContext& context) override;
    void Load(const nlohmann::json& props, TemplateContext& context) override;

private:
    void PaintSliced(const PaintContext& context, const Rect& r, Color color, const Rect& uv);
    void PaintFilled(const PaintContext& context, const Rect& r, Color color, const Rect& uv);
    bool m_Reported = false;  ///< a bad sprite was logged
};

}  // namespace eng
