#pragma once
// What a fade or colour tween drives: interface elements (images, texts, canvas groups) implement
// these next to being a Component, and the tween keeps a weak handle to that component.
#include "engine/core/Math.h"

namespace eng {

/// Opacity that a fade tween reads at its start and writes each frame (0 transparent .. 1 opaque).
class IAlphaTarget {
public:
    virtual ~IAlphaTarget();
    [[nodiscard]] virtual float GetAlpha() const = 0;
    virtual void SetAlpha(float alpha) = 0;
};

/// Colour (alpha included) that a colour tween reads at its start and writes each frame.
class IColorTarget {
public:
    virtual ~IColorTarget();
    [[nodiscard]] virtual Color GetColor() const = 0;
    virtual void SetColor(Color color) = 0;
};

}  // namespace eng
