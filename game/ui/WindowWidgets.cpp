/*
 * Wraps the canvas, image, button, tween and input calls that windows use, keeping no state of its
 * own. The canvas and image lookups give nullptr when nothing is there, and the small canvas and
 * image helpers accept nullptr, so their calls can be chained without checks.
 */
#include "game/ui/WindowWidgets.h"

#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Input.h"
#include "engine/ui/Text.h"
#include "game/ui/UIEventListener.h"

namespace window_widgets {

eng::Canvas* CanvasOn(eng::GameObject* root) { return root ? root->GetComponent<eng::Canvas>() : nullptr; }

// An existing raycaster comes back with its settings untouched; the two settings below go only to
// one added here. The root must not be null.
eng::GraphicRaycaster* EnsureRaycaster(eng::GameObject* root) {
    if (auto* r = root->GetComponent<eng::GraphicRaycaster>()) return r;
    auto* r = root->AddComponent<eng::GraphicRaycaster>();
    r->ignoreReversedGraphics = true;
    r->blockingObjects = eng::GraphicRaycaster::BlockingObjects::None;
    return r;
}

std::vector<eng::Canvas*> CanvasesUnder(eng::GameObject* node, bool includeInactive) {
    return node ? node->GetComponentsInChildren<eng::Canvas>(includeInactive) : std::vector<eng::Canvas*>{};
}

int SortingOrder(const eng::Canvas* canvas) { return canvas ? canvas->sortingOrder : 0; }
void SetSortingOrder(eng::Canvas* canvas, int order) {
    if (canvas) canvas->sortingOrder = order;
}
bool IsRootCanvas(const eng::Canvas* canvas) { return canvas && canvas->isRootCanvas(); }
eng::GameObject* ObjectOf(eng::Canvas* canvas) { return canvas ? &canvas->gameObject() : nullptr; }
bool IsDrawing(const eng::Canvas* canvas) { return canvas && canvas->isActiveAndEnabled(); }

eng::Image* AddMaskImage(eng::GameObject* node, eng::Color color) {
    auto* image = node->AddComponent<eng::Image>();
    image->color = color;
    image->raycastTarget = true;
    return image;
}

eng::Image* ImageOn(eng::GameObject* node) { return node ? node->GetComponent<eng::Image>() : nullptr; }
void SetImageColor(eng::Image* image, eng::Color color) {
    if (image) image->color = color;
}

// The node's relay is reused and holds one callback, so a second call replaces the first.
// AddButtonListener instead adds to the listeners the button already has.
void AddClickRelay(eng::GameObject* node, std::function<void()> onClick) {
    auto* relay = node->GetComponent<UIEventListener>();
    if (!relay) relay = node->AddComponent<UIEventListener>();
    relay->onClick = std::move(onClick);
}

// The node must not be null here, unlike in CanvasesUnder, which gives an empty list for it.
std::vector<eng::GameObject*> ButtonsUnder(eng::GameObject* node) {
    std::vector<eng::GameObject*> out;
    for (eng::Button* b : node->GetComponentsInChildren<eng::Button>(true)) out.push_back(&b->gameObject());
    return out;
}

// An object without a button is passed over, and the callback is dropped.
void AddButtonListener(eng::GameObject* button, std::function<void()> onClick) {
    if (auto* b = button->GetComponent<eng::Button>()) b->onClick.AddListener(std::move(onClick));
}

// Starts a separate tween on each graphic, inactive ones included. The ease travels as an int,
// which keeps the tween types out of the header; it must be a valid eng::Ease value.
void FadeGraphicsUnder(eng::GameObject* node, float alpha, float seconds, int ease) {
    for (eng::Graphic* g : node->GetComponentsInChildren<eng::Graphic>(true))
        eng::Tweens::Fade(g, alpha, seconds).SetEase(static_cast<eng::Ease>(ease));
}

void ScaleTo(eng::GameObject* node, eng::Vec3 to, float seconds, int ease, std::function<void()> done) {
    eng::Tweens::Scale(node, to, seconds).SetEase(static_cast<eng::Ease>(ease)).OnComplete(std::move(done));
}

bool BackKeyDown() { return eng::Input::GetKeyDown(eng::Key::Escape); }

}  // namespace window_widgets
