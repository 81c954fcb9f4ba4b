/*
 * Sizes canvases to the screen, works out their scale and draw order, and holds the sorting layer
 * names. Each Canvas joins a shared list when constructed and leaves it when destroyed, and
 * CanvasesOf filters that list by scene. On enable and on every update a canvas runs FitToScreen:
 * a root canvas takes its factor from an enabled CanvasScaler, or 1 without one, and resizes
 * itself, while a nested one gives up any driven layout and reads the root's factor.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Screen.h"
#include "engine/ui/UiJson.h"

namespace eng {
namespace {
std::vector<std::string>& LayerNames() {
    static std::vector<std::string> names{"Default", "pop"};
    return names;
}

// Every Canvas alive. Canvases are made and walked on the main thread; the lock only keeps a
// stray maker on another thread (a test's) from tearing the list.
struct CanvasList {
    std::mutex mutex;
    std::vector<Canvas*> all;
};
CanvasList& Canvases() {
    static CanvasList list;
    return list;
}

Vec2 ScreenSize() { return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}; }
}  // namespace

// The list must not become empty: IndexOf calls front() on it and falls back to index 0.
void SortingLayers::SetNames(std::vector<std::string> names) {
    if (names.empty()) names.push_back("Default");
    LayerNames() = std::move(names);
}

const std::vector<std::string>& SortingLayers::Names() { return LayerNames(); }

int SortingLayers::IndexOf(std::string_view name) {
    const auto& names = LayerNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    // Lives as long as the process, so each unknown name is logged once however often it is looked
    // up.
    static std::set<std::string, std::less<>> reported;
    if (reported.insert(std::string(name)).second)
        Log::Warning("UI", StrFormat("unknown sorting layer \"{0}\"; drawn on \"{1}\"", name, names.front()));
    return 0;
}

// --- Canvas ---------------------------------------------------------------------------------------

Canvas::Canvas() {
    CanvasList& list = Canvases();
    std::lock_guard lock(list.mutex);
    list.all.push_back(this);
}

// Written out because the copy must add itself to the list; a defaulted copy constructor would
// leave it out of CanvasesOf. The driven flag travels with the saved layout, so a copy placed
// under another canvas can still restore it.
Canvas::Canvas(const Canvas& other)
    : Component(other),
      overrideSorting(other.overrideSorting),
      sortingOrder(other.sortingOrder),
      sortingLayerName(other.sortingLayerName),
      m_ScaleFactor(other.m_ScaleFactor),
      m_Driven(other.m_Driven),
      m_SavedSizeDelta(other.m_SavedSizeDelta),
      m_SavedAnchorMin(other.m_SavedAnchorMin),
      m_SavedAnchorMax(other.m_SavedAnchorMax) {
    CanvasList& list = Canvases();
    std::lock_guard lock(list.mutex);
    list.all.push_back(this);
}

Canvas::~Canvas() {
    CanvasList& list = Canvases();
    std::lock_guard lock(list.mutex);
    auto it = std::find(list.all.begin(), list.all.end(), this);
    // Fills the gap with the last entry, so the list does not keep creation order: removing A from
    // A, B, C leaves C, B.
    if (it != list.all.end()) {
        *it = list.all.back();
        list.all.pop_back();
    }
}

// Appends to out without clearing it. Attachment is tested before gameObject() is used, since a
// canvas is listed from its constructor on, before it belongs to an object.
void Canvas::CanvasesOf(const Scene& scene, std::vector<Canvas*>& out) {
    CanvasList& list = Canvases();
    std::lock_guard lock(list.mutex);
    for (Canvas* c : list.all)
        if (c->IsAttached() && &c->gameObject().scene() == &scene) out.push_back(c);
}

bool Canvas::isRootCanvas() const {
    for (GameObject* p = gameObject().GetParent(); p; p = p->GetParent())
        if (p->GetComponent<Canvas>()) return false;
    return true;
}

// Does not stop at the first canvas found: each higher one replaces it, so the topmost wins. With
// none above, the canvas is its own root.
Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    for (GameObject* p = gameObject().GetParent(); p; p = p->GetParent())
        if (Canvas* c = p->GetComponent<Canvas>()) root = c;
    return root;
}

float Canvas::scaleFactor() const {
    const Canvas* root = rootCanvas();
    return root->m_ScaleFactor;
}

// Keeps the previous factor when given NaN, infinity or anything up to 1e-4, because FitToScreen
// divides by the stored value.
void Canvas::SetScaleFactor(float factor) {
    if (std::isfinite(factor) && factor > 1e-4f) m_ScaleFactor = factor;
}

// Asks the nearest canvas above, which in turn asks its own, until one overrides sorting or is the
// root. With a root order of 5, a middle canvas overriding with 20 and a plain leaf of 3, the leaf
// gets 20; without the override it gets 5.
int Canvas::renderOrder() const {
    if (overrideSorting) return sortingOrder;
    for (GameObject* p = gameObject().GetParent(); p; p = p->GetParent())
        if (Canvas* c = p->GetComponent<Canvas>()) return c->renderOrder();
    return sortingOrder;
}

void Canvas::FitToScreen(Vec2 screen) {
    Transform& t = transform();
    if (!isRootCanvas()) {
        // The canvas was a root earlier and has since been moved under another one, so its own
        // anchors and size come back, once.
        if (m_Driven) {
            m_Driven = false;
            t.SetAnchorMin(m_SavedAnchorMin);
            t.SetAnchorMax(m_SavedAnchorMax);
            t.SetSizeDelta(m_SavedSizeDelta);
        }
        return;
    }
    // Saves the layout only on the first fit; on later frames the size delta would already be the
    // driven one.
    if (!m_Driven) {
        m_Driven = true;
        m_SavedAnchorMin = t.anchorMin();
        m_SavedAnchorMax = t.anchorMax();
        m_SavedSizeDelta = t.sizeDelta();
    }
    float factor = 1;
    if (auto* scaler = gameObject().GetComponent<CanvasScaler>(); scaler && scaler->enabled())
        factor = scaler->ComputeScaleFactor(screen);
    SetScaleFactor(factor);
    // Divides by the stored factor, not the local one, which SetScaleFactor may have refused. A
    // 1920x1080 screen at factor 1.5 gives a 1280x720 canvas.
    transform().SetSize(screen / m_ScaleFactor);
}

// Maps the root rect's x, y corner to the screen's origin. For a centred 1280x720 rect at scale
// 1.5 the corner is (-640, -360) and the offset (960, 540), so the local point (0, 0) lands on
// (960, 540).
Affine2 Canvas::CanvasToScreen() const {
    const Canvas* root = rootCanvas();
    const Rect r = root->transform().rect();
    const float s = root->m_ScaleFactor;
    return {s, 0, 0, s, -r.x * s, -r.y * s};
}

void Canvas::OnEnable() { FitToScreen(ScreenSize()); }
void Canvas::Update() { FitToScreen(ScreenSize()); }

void Canvas::Load(const nlohmann::json& props, TemplateContext&) {
    overrideSorting = uijson::Bool(props, "overrideSorting", overrideSorting);
    sortingOrder = uijson::Int(props, "sortingOrder", sortingOrder);
    sortingLayerName = uijson::String(props, "sortingLayerName", uijson::String(props, "sortingLayer", sortingLayerName));
}

// --- CanvasScaler ---------------------------------------------------------------------------------

float CanvasScaler::ComputeScaleFactor(Vec2 screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.f;
    // Sizes of zero or less would break the divisions and logarithms below.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    const float rw = screen.x / referenceResolution.x, rh = screen.y / referenceResolution.y;
    // With a reference of 800x600 and a screen of 3200x600 the ratios are 4 and 1: Expand gives 1,
    // Shrink gives 4, and an even match gives 2.
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand: return std::min(rw, rh);
        case ScreenMatchMode::Shrink: return std::max(rw, rh);
        case ScreenMatchMode::MatchWidthOrHeight:
        default: {
            // Blending in log space keeps the result symmetric: half-way between doubling the width
            // and doubling the height is a factor of sqrt(2), not 1.5.
            const float t = Clamp01(matchWidthOrHeight);
            const float logScale = std::log2(rw) + (std::log2(rh) - std::log2(rw)) * t;
            return std::exp2(logScale);
        }
    }
}

// Refits at once, so the canvas takes up this scaler's factor without waiting for its next Update.
void CanvasScaler::OnEnable() {
    if (Canvas* c = gameObject().GetComponent<Canvas>()) c->FitToScreen(ScreenSize());
}

void CanvasScaler::Load(const nlohmann::json& props, TemplateContext&) {
    uiScaleMode = uijson::Enum<ScaleMode>(
        props, "uiScaleMode", {{"ConstantPixelSize", ScaleMode::ConstantPixelSize}, {"ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize}},
        uiScaleMode);
    referenceResolution = uijson::Vec(props, "referenceResolution", referenceResolution);
    screenMatchMode = uijson::Enum<ScreenMatchMode>(props, "screenMatchMode",
                                                    {{"MatchWidthOrHeight", ScreenMatchMode::MatchWidthOrHeight},
                                                     {"Expand", ScreenMatchMode::Expand},
                                                     {"Shrink", ScreenMatchMode::Shrink}},
                                                    screenMatchMode);
    // ComputeScaleFactor clamps again, since code can set the field without passing through here.
    matchWidthOrHeight = Clamp01(uijson::Float(props, "matchWidthOrHeight", matchWidthOrHeight));
    scaleFactor = uijson::Float(props, "scaleFactor", scaleFactor);
    referencePixelsPerUnit = uijson::Float(props, "referencePixelsPerUnit", referencePixelsPerUnit);
}

// --- GraphicRaycaster -----------------------------------------------------------------------------

Canvas* GraphicRaycaster::canvas() const { return gameObject().GetComponent<Canvas>(); }

// Passes the current values as fallbacks, as the other Load methods do.
void GraphicRaycaster::Load(const nlohmann::json& props, TemplateContext&) {
    ignoreReversedGraphics = uijson::Bool(props, "ignoreReversedGraphics", ignoreReversedGraphics);
    blockingObjects = uijson::Enum<BlockingObjects>(
        props, "blockingObjects",
        {{"None", BlockingObjects::None}, {"TwoD", BlockingObjects::TwoD}, {"ThreeD", BlockingObjects::ThreeD}, {"All", BlockingObjects::All}},
        blockingObjects);
}

}  // namespace eng
