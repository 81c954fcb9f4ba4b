#pragma once
// What interface graphics draw into: textured triangles in screen pixels.
#include <memory>
#include <optional>
#include <span>

#include "engine/core/Math.h"

namespace eng {

class Texture;

/// A corner of a triangle: screen pixels (origin bottom-left, y up), a straight colour that tints
/// the texture, and texture coordinates (0..1, v from the top of the texture).
struct DrawVertex {
    Vec2 position;
    Color color;
    Vec2 uv;
};

/// Receives the geometry of one frame in drawing order. A null texture draws plain colour.
class Painter {
public:
    virtual ~Painter() = default;

    /// Triangles given by `indices` (three a triangle) into `vertices`.
    virtual void DrawMesh(const std::shared_ptr<Texture>& texture, std::span<const DrawVertex> vertices,
                          std::span<const int> indices) = 0;
    /// A quad: corners bottom-left, bottom-right, top-right, top-left (screen pixels, y up) and the
    /// texture rectangle `uv` (x, y = u, v of the top-left corner; width, height in uv units).
    /// Painters may take a faster path when the quad is upright.
    virtual void DrawQuad(const std::shared_ptr<Texture>& texture, const Vec2 corners[4], Rect uv, Color color);
    /// Restricts drawing to a screen rectangle (pixels, y up); nullopt draws everywhere.
    virtual void SetClip(std::optional<Rect> screenRect) = 0;
    /// Frame counter for caches (bumped by the owner once a frame).
    [[nodiscard]] virtual int FrameIndex() const { return 0; }
};

}  // namespace eng
