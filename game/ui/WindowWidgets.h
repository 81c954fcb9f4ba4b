#pragma once
// The few widget operations the window framework needs, in one place.
#include <functional>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace eng {
class Canvas;
class GraphicRaycaster;
class Image;
}  // namespace eng

namespace window_widgets {

/// The canvas on `root` itself, or nullptr.
eng::Canvas* CanvasOn(eng::GameObject* root);
/// The hit tester on `root`; added when missing (reversed graphics ignored, nothing blocks).
eng::GraphicRaycaster* EnsureRaycaster(eng::GameObject* root);
/// Every canvas in the subtree, inactive ones included when asked.
std::vector<eng::Canvas*> CanvasesUnder(eng::GameObject* node, bool includeInactive);
int SortingOrder(const eng::Canvas* canvas);
/// True for a canvas with no canvas above it.
bool IsRootCanvas(const eng::Canvas* canvas);
eng::GameObject* ObjectOf(eng::Canvas* canvas);
void SetSortingOrder(eng::Canvas* canvas, int order);
/// True when the canvas takes part in drawing (enabled, object active in the hierarchy).
bool IsDrawing(const eng::Canvas* canvas);
/// A full-size image of `color` on `node`, catching touches.
eng::Image* AddMaskImage(eng::GameObject* node, eng::Color color);
eng::Image* ImageOn(eng::GameObject* node);
void SetImageColor(eng::Image* image, eng::Color color);
/// Calls `onClick` when the node is clicked.
void AddClickRelay(eng::GameObject* node, std::function<void()> onClick);
/// Every button in the subtree, inactive ones included.
std::vector<eng::GameObject*> ButtonsUnder(eng::GameObject* node);
void AddButtonListener(eng::GameObject* button, std::function<void()> onClick);
/// Fades the opacity of every image and text under `node` to `alpha`.
void FadeGraphicsUnder(eng::GameObject* node, float alpha, float seconds, int ease);
/// Animates the local scale of `node` to `to` over `seconds` with `ease` (an eng::Ease value),
/// then calls `done` (if the node still exists).
void ScaleTo(eng::GameObject* node, eng::Vec3 to, float seconds, int ease, std::function<void()> done);
/// True when the back key went down in this frame.
bool BackKeyDown();

}  // namespace window_widgets
