#pragma once
// Drawing layers of the interface: canvases with their sorting, the screen-fit scaler, and the
// pointer hit tester that makes a canvas's graphics clickable.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

/// The named sorting layers, lowest first; a canvas on a later layer draws above every canvas on
/// an earlier one. The defaults are "Default" and "pop".
class SortingLayers {
public:
    static void SetNames(std::vector<std::string> names);
    [[nodiscard]] static const std::vector<std::string>& Names();
    /// Position of the named layer; an unknown name counts as "Default" (0), logged once.
    [[nodiscard]] static int IndexOf(std::string_view name);
};

/// A drawing layer. A root canvas (no Canvas above it) covers the screen: its rectangle is the
/// screen size divided by the scale factor, and its space is mapped onto the screen. A canvas
/// under another one draws as part of it, in hierarchy order, unless it overrides the sorting:
/// then it is ordered among the root canvases by its own layer and order.
///
/// Draw order of the sorted canvases: sorting layer, then sortingOrder, then hierarchy order.
class Canvas : public Component {
public:
    Canvas();
    Canvas(const Canvas& other);
    Canvas& operator=(const Canvas&) = delete;
    ~Canvas() override;

    /// Every canvas on an object of `scene`, enabled or not, in no set order (the drawing and
    /// the pointer walks sort them). Each canvas notes itself from its making to its end, so
    /// finding them never searches the scene.
    static void CanvasesOf(const Scene& scene, std::vector<Canvas*>& out);

    bool overrideSorting = false;          ///< only for a canvas under another canvas
    int sortingOrder = 0;
    std::string sortingLayerName = "Default";

    /// True when no Canvas sits on an ancestor.
    [[nodiscard]] bool isRootCanvas() const;
    /// The root canvas this canvas belongs to (itself for a root canvas).
    [[nodiscard]] Canvas* rootCanvas() const;
    /// Screen pixels per canvas unit (set by a CanvasScaler; 1 without one). For a nested canvas,
    /// its root's.
    [[nodiscard]] float scaleFactor() const;
    void SetScaleFactor(float factor);
    [[nodiscard]] int sortingLayerIndex() const { return SortingLayers::IndexOf(sortingLayerName); }
    /// The sorting order the canvas draws with: its own when it is a root canvas or overrides
    /// sorting, otherwise its parent canvas's.
    [[nodiscard]] int renderOrder() const;

    /// Fits a root canvas to a screen of `screen` pixels: applies the scaler, then sets the
    /// rectangle to screen / scaleFactor. A canvas that was fitted as a root and has since been
    /// put under another canvas gets its own rectangle settings back (a window built at the top
    /// level and then moved under its layer keeps the layout of its template).
    void FitToScreen(Vec2 screen);
    /// Root-canvas local space to screen pixels (origin bottom-left, y up).
    [[nodiscard]] Affine2 CanvasToScreen() const;

    void Load(const nlohmann::json& props, TemplateContext& context) override;

protected:
    void OnEnable() override;
    void Update() override;

private:
    float m_ScaleFactor = 1;
    bool m_Driven = false;          ///< the rectangle below is saved and overridden
    Vec2 m_SavedSizeDelta;
    Vec2 m_SavedAnchorMin, m_SavedAnchorMax;
};

/// Sets its root canvas's scale factor from the screen size.
class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{750, 1334};  ///< canvas units of the design
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    /// 0 fits the width, 1 fits the height, in between blends them logarithmically.
    float matchWidthOrHeight = 0;
    float scaleFactor = 1;                ///< for ConstantPixelSize
    float referencePixelsPerUnit = 100;

    /// The scale factor for a screen of `screen` pixels.
    [[nodiscard]] float ComputeScaleFactor(Vec2 screen) const;

    void Load(const nlohmann::json& props, TemplateContext& context) override;

protected:
    void OnEnable() override;
};

/// Makes the graphics of its canvas (those whose nearest canvas it is) hittable by pointers.
class GraphicRaycaster : public Component {
public:
    enum class BlockingObjects { None, TwoD, ThreeD, All };

    /// Kept for templates; interface graphics here only rotate about z, so none faces away.
    bool ignoreReversedGraphics = true;
    /// Kept for templates; physics objects do not block interface hits here.
    BlockingObjects blockingObjects = BlockingObjects::None;

    [[nodiscard]] Canvas* canvas() const;

    void Load(const nlohmann::json& props, TemplateContext& context) override;
};

}  // namespace eng
