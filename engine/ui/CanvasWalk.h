#pragma once
// The walk over the scene's canvases in draw order, shared by drawing and pointer hits.
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace eng {

class Canvas;
class GameObject;
class Graphic;
class Painter;
class Scene;
class Transform;

/// One graphic met by the walk, with what the canvases and groups above it say.
struct GraphicVisit {
    Graphic* graphic = nullptr;
    Affine2 toScreen;             ///< the graphic's local space to screen pixels
    float alpha = 1;              ///< canvas group opacity above and on its object
    bool blocksRaycasts = true;   ///< no canvas group above switches hits off
    bool hittable = false;        ///< its canvas has an enabled GraphicRaycaster
    const Rect* clip = nullptr;   ///< screen rectangle of the RectMask2Ds above, or nullptr
    Canvas* rootCanvas = nullptr;
    float scaleFactor = 1;        ///< the root canvas's screen pixels per canvas unit
};

/// A graphic under a screen point.
struct RaycastResult {
    Handle<GameObject> gameObject;   ///< the graphic's object
    Graphic* graphic = nullptr;      ///< valid until the scene changes
    Canvas* rootCanvas = nullptr;
    int depth = 0;                   ///< place in draw order; higher is in front
};

/// Fits every root canvas of the scene to a screen of `screen` pixels (scalers applied).
void FitRootCanvases(Scene& scene, Vec2 screen);
/// Calls `visit` for every active, enabled graphic under a canvas, back to front: canvases by
/// sorting layer, then order, then hierarchy; inside a canvas parents before children and earlier
/// siblings first. Inactive objects and disabled canvases hide their subtree.
void WalkGraphics(Scene& scene, const std::function<void(const GraphicVisit&)>& visit);
/// Draws every canvas into `painter`.
void DrawCanvases(Scene& scene, Painter& painter);
/// The graphics that take a pointer at `screen` (pixels, y up), topmost first.
[[nodiscard]] std::vector<RaycastResult> RaycastGraphics(Scene& scene, Vec2 screen);

/// The matrix from `t`'s local space to screen pixels; false when `t` is under no canvas.
bool LocalToScreenMatrix(const Transform& t, Affine2& out);
/// A screen point in `t`'s local space; false when `t` is under no canvas or is scaled to nothing.
bool ScreenToLocalPoint(const Transform& t, Vec2 screen, Vec2& local);
/// A screen point in the local space (canvas units) of the topmost root canvas at that point
/// (or of the first root canvas); false when the scene has none.
bool ScreenToCanvasPoint(Scene& scene, Vec2 screen, Vec2& canvasPoint);

}  // namespace eng
