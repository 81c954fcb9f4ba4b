/*
 * Default quad drawing for painters without a faster path: splits the quad along its bottom-left
 * to top-right diagonal and passes both triangles to DrawMesh.
 */
#include "engine/render/Painter.h"

namespace eng {

void Painter::DrawQuad(const std::shared_ptr<Texture>& texture, const Vec2 corners[4], Rect uv, Color color) {
    const float u0 = uv.x, u1 = uv.x + uv.width, v0 = uv.y, v1 = uv.y + uv.height;
    // Corners start at the bottom, where v is largest, so the first two take v1.
    const DrawVertex v[4] = {{corners[0], color, {u0, v1}},
                             {corners[1], color, {u1, v1}},
                             {corners[2], color, {u1, v0}},
                             {corners[3], color, {u0, v0}}};
    static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
    DrawMesh(texture, v, kIndices);
}

}  // namespace eng
