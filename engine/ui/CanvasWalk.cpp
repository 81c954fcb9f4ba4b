/*
 * Orders the scene's separately sorted canvases and uses that order for painting and for
 * converting between screen and canvas coordinates. SortedUnits gathers and sorts the units,
 * WalkGraphics descends through each one and hands a visitor the matrix, opacity and clip
 * collected on the way down, and DrawCanvases paints what it receives. RaycastGraphics does not
 * run that walk: it climbs from each raycast target and rebuilds the same sort keys, so a change
 * to the ordering, hiding or clipping rules has to be made in both places.
 */
#include "engine/ui/CanvasWalk.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Painter.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace eng {
namespace {

/// A canvas that is sorted on its own: a root canvas or one that overrides the sorting.
struct Unit {
    GameObject* object = nullptr;
    Canvas* canvas = nullptr;
    // Same as canvas for a root canvas; for an overriding one, the outermost canvas above it,
    // whose scale factor the walk reports.
    Canvas* root = nullptr;
    int layer = 0, order = 0;
    std::vector<int> path;  ///< sibling indices from the top of the scene: hierarchy order
};

/// The canvases of one walk: the sorted units, and the objects that hold a canvas (so the walk
/// inside a unit meets nested canvases without asking every object for one).
struct Units {
    std::vector<Unit> sorted;
    // Includes disabled and inactive canvases, which sorted leaves out, so that the walk can
    // notice a disabled nested canvas and stop there.
    std::unordered_set<const GameObject*> holders;
    [[nodiscard]] bool HoldsCanvas(const GameObject& go) const { return holders.count(&go) != 0; }
};

Units SortedUnits(Scene& scene) {
    Units units;
    std::vector<Canvas*> canvases;
    Canvas::CanvasesOf(scene, canvases);
    units.holders.reserve(canvases.size() * 2);
    for (const Canvas* c : canvases) units.holders.insert(&c->gameObject());
    for (Canvas* c : canvases) {
        GameObject& go = c->gameObject();
        // The first canvas of an object speaks for it, and only an enabled one on an active object draws.
        if (!go.activeInHierarchy() || !c->enabled() || go.GetComponent<Canvas>() != c) continue;
        // A disabled canvas above hides this one; the outermost canvas above is its root.
        Canvas* root = nullptr;
        bool hidden = false;
        // Each canvas met replaces root, so the outermost one remains. The climb stops early at a
        // disabled canvas, where root no longer matters because the unit is dropped.
        for (GameObject* p = go.GetParent(); p && !hidden; p = p->GetParent()) {
            if (!units.HoldsCanvas(*p)) continue;
            Canvas* above = p->GetComponent<Canvas>();
            hidden = !above->enabled();
            root = above;
        }
        // A nested canvas without its own sorting gets no unit; WalkNode draws it as part of the
        // unit around it.
        if (hidden || (root && !c->overrideSorting)) continue;
        Unit u{&go, c, root ? root : c, c->sortingLayerIndex(), c->sortingOrder, {}};
        for (const GameObject* o = &go; o; o = o->GetParent()) u.path.push_back(o->GetSiblingIndex());
        // The climb collected indices from the bottom up. Top first, the lexicographic compare
        // gives hierarchy order: {0,2} sorts before its child {0,2,1}, and both before {1}.
        std::reverse(u.path.begin(), u.path.end());
        units.sorted.push_back(std::move(u));
    }
    std::sort(units.sorted.begin(), units.sorted.end(), [](const Unit& a, const Unit& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        return a.path < b.path;
    });
    return units;
}

bool HasRaycaster(const Canvas* c) {
    const auto* r = c ? c->gameObject().GetComponent<GraphicRaycaster>() : nullptr;
    return r && r->enabled();
}

// Axis-aligned box around the four transformed corners. A rotated rectangle gets a larger box: a 2
// by 2 square turned 45 degrees yields about 2.83 by 2.83, so masks clip to that box and not to
// the turned shape.
Rect ScreenBounds(const Affine2& m, const Rect& r) {
    const Vec2 p[4] = {m.Apply(r.Min()), m.Apply({r.x + r.width, r.y}), m.Apply(r.Max()), m.Apply({r.x, r.y + r.height})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vec2& q : p) {
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that do not meet give zero size instead of a negative one: spans 0..10 and 20..30
    // give x0 = 20, x1 = 10 and width 0.
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// Passed by value down the walk, so what a node changes reaches its subtree but not its siblings.
struct WalkState {
    float scaleFactor = 1;
    GroupState group;
    bool hittable = false;
    // Points at a local of a WalkNode call still on the stack, so a visitor that keeps the
    // rectangle must copy it.
    const Rect* clip = nullptr;
};

void WalkNode(GameObject& go, const Affine2& m, WalkState s, const Unit& unit, const Units& units, bool isUnitRoot,
              const std::function<void(const GraphicVisit&)>& visit) {
    // The unit's own canvas is exempt; an overriding canvas would otherwise return here and never
    // draw.
    if (!isUnitRoot && units.HoldsCanvas(go)) {
        if (Canvas* c = go.GetComponent<Canvas>()) {
            if (!c->enabled() || c->overrideSorting) return;  // hidden, or drawn as its own unit
            // Replaces the inherited value instead of combining with it: the nearest canvas alone
            // decides whether its graphics can be hit.
            s.hittable = HasRaycaster(c);
        }
    }
    if (const auto* g = go.GetComponent<CanvasGroup>(); g && g->enabled()) s.group.Apply(*g);
    // Declared outside the if because s.clip may point to it until the recursion over the children
    // has finished.
    Rect clipRect;
    if (const auto* mask = go.GetComponent<RectMask2D>(); mask && mask->enabled()) {
        clipRect = ScreenBounds(m, go.transform().rect());
        if (s.clip) clipRect = Intersect(*s.clip, clipRect);
        s.clip = &clipRect;
    }
    // The object's own graphics come before its children, in component order, and its own group
    // and mask already apply to them.
    for (const auto& component : go.Components()) {
        auto* graphic = dynamic_cast<Graphic*>(component.get());
        if (!graphic || !graphic->enabled()) continue;
        visit(GraphicVisit{graphic, m, s.group.alpha, s.group.blocksRaycasts, s.hittable, s.clip, unit.root, s.scaleFactor});
    }
    for (size_t i = 0; i < go.ChildCount(); ++i) {
        GameObject& child = *go.GetChild(i);
        if (!child.activeInHierarchy()) continue;
        WalkNode(child, m * child.transform().LocalMatrix(), s, unit, units, false, visit);
    }
}

// Outermost canvas object at or above t, counting disabled canvases too; nullptr when there is
// none.
GameObject* TopCanvasObject(const Transform& t) {
    GameObject* top = nullptr;
    for (GameObject* o = &t.gameObject(); o; o = o->GetParent())
        if (o->GetComponent<Canvas>()) top = o;
    return top;
}

// Exact float comparison is enough here, since a needless mismatch only costs one more SetClip.
bool SameClip(const std::optional<Rect>& a, const std::optional<Rect>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height;
}
}  // namespace

void FitRootCanvases(Scene& scene, Vec2 screen) {
    // The units include overriding nested canvases, so FitToScreen is called on those as well as
    // on the roots.
    for (const Unit& u : SortedUnits(scene).sorted) u.canvas->FitToScreen(screen);
}

void WalkGraphics(Scene& scene, const std::function<void(const GraphicVisit&)>& visit) {
    const Units units = SortedUnits(scene);
    for (const Unit& u : units.sorted) {
        Affine2 m;
        if (!LocalToScreenMatrix(u.object->transform(), m)) continue;
        // The clip starts empty for each unit, so a mask above an overriding canvas does not cut
        // it.
        WalkState s;
        // Starts at the parent because WalkNode applies the object's own group; starting at the
        // object would count that twice, turning alpha 0.5 into 0.25.
        if (GameObject* parent = u.object->GetParent()) s.group = GroupStateOf(*parent);
        s.hittable = HasRaycaster(u.canvas);
        s.scaleFactor = u.root->scaleFactor();
        WalkNode(*u.object, m, s, u, units, true, visit);
    }
}

void DrawCanvases(Scene& scene, Painter& painter) {
    // Mirrors the clip last given to the painter, so SetClip runs only on a change. It assumes the
    // painter starts without one.
    std::optional<Rect> current;
    WalkGraphics(scene, [&](const GraphicVisit& v) {
        if (v.alpha <= 0) return;
        std::optional<Rect> want;
        if (v.clip) want = *v.clip;
        if (!SameClip(want, current)) {
            painter.SetClip(want);
            current = want;
        }
        v.graphic->Paint(PaintContext{painter, v.toScreen, v.alpha, v.scaleFactor});
    });
    if (current) painter.SetClip(std::nullopt);
}

std::vector<RaycastResult> RaycastGraphics(Scene& scene, Vec2 screen) {
    // Over the graphics that take hits (they note themselves), not a walk of the whole scene: each
    // one is placed by walking up from it, as the draw walk would have met it.
    std::vector<Graphic*> targets;
    Graphic::RaycastTargetsOf(scene, targets);
    if (targets.empty()) return {};
    std::vector<Canvas*> all;
    Canvas::CanvasesOf(scene, all);
    std::unordered_map<const GameObject*, Canvas*> canvasOf;  // an object's first canvas speaks for it
    for (Canvas* c : all)
        if (!canvasOf.count(&c->gameObject())) canvasOf.emplace(&c->gameObject(), c->gameObject().GetComponent<Canvas>());

    struct Hit {
        RaycastResult result;
        int layer = 0, order = 0;
        std::vector<int> unitPath, innerPath;  ///< sibling indices from the top to the unit, then on to the graphic
        int component = 0;
    };
    std::vector<Hit> hits;
    std::vector<GameObject*> chain;  // the graphic's object, then its parents
    std::vector<Affine2> toScreen;   // per chain entry, from the top canvas down
    for (Graphic* g : targets) {
        chain.clear();
        // Indices into chain, where a larger index is higher up: the outermost canvas, the canvas
        // that sorts this graphic, and the closest canvas. -1 means none found.
        int top = -1, unit = -1, nearest = -1;
        bool hidden = false;
        for (GameObject* o = &g->gameObject(); o; o = o->GetParent()) {
            chain.push_back(o);
            auto it = canvasOf.find(o);
            if (it == canvasOf.end()) continue;
            const int i = static_cast<int>(chain.size()) - 1;
            if (!it->second->enabled()) hidden = true;
            if (nearest < 0) nearest = i;
            if (unit < 0 && it->second->overrideSorting) unit = i;
            top = i;
        }
        if (hidden || top < 0) continue;
        if (unit < 0) unit = top;
        toScreen.assign(chain.size(), Affine2{});
        // The top canvas contributes CanvasToScreen in place of its local matrix, as in
        // LocalToScreenMatrix. Entries above top are not read.
        toScreen[top] = canvasOf[chain[top]]->CanvasToScreen();
        for (int i = top - 1; i >= 0; --i) toScreen[i] = toScreen[i + 1] * chain[i]->transform().LocalMatrix();
        const Affine2& m = toScreen[0];
        // A graphic scaled to nothing (an opening animation's first frame) covers no point.
        if (std::fabs(m.a * m.d - m.b * m.c) < 1e-9f) continue;
        const Rect r = g->transform().rect();
        if (r.width <= 0 || r.height <= 0) continue;
        const Vec2 local = m.Inverse().Apply(screen);
        if (!r.Contains(local)) continue;
        // The dearer checks only for the few under the point: the raycaster, the groups, the masks.
        if (!HasRaycaster(canvasOf[chain[nearest]]) || !GroupStateOf(g->gameObject()).blocksRaycasts) continue;
        bool clipped = false;
        // Only masks from the unit down count, matching the empty clip each unit starts with in
        // the draw walk.
        for (int i = unit; i >= 0 && !clipped; --i)
            if (const auto* mask = chain[i]->GetComponent<RectMask2D>(); mask && mask->enabled())
                clipped = !ScreenBounds(toScreen[i], chain[i]->transform().rect()).Contains(screen);
        if (clipped || !g->IsRaycastLocationValid(local)) continue;
        Hit hit;
        Canvas* unitCanvas = canvasOf[chain[unit]];
        hit.result = RaycastResult{Handle<GameObject>(&g->gameObject()), g, canvasOf[chain[top]], 0};
        hit.layer = unitCanvas->sortingLayerIndex();
        hit.order = unitCanvas->sortingOrder;
        // Runs from the top of the scene down. With four chain entries and unit 1, entries 3, 2
        // and 1 go to unitPath and 0 to innerPath.
        for (size_t i = chain.size(); i-- > 0;)
            (static_cast<int>(i) >= unit ? hit.unitPath : hit.innerPath).push_back(chain[i]->GetSiblingIndex());
        const auto& components = g->gameObject().Components();
        for (size_t i = 0; i < components.size(); ++i)
            if (components[i].get() == g) hit.component = static_cast<int>(i);
        hits.push_back(std::move(hit));
    }
    // Draw order, then front first.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        // Units are compared whole before their contents. With equal layer and order, a graphic at
        // {0,2} in canvas {0} stays behind everything in an overriding canvas at {0,1}, though one
        // joined path would put it in front.
        if (a.unitPath != b.unitPath) return a.unitPath < b.unitPath;
        if (a.innerPath != b.innerPath) return a.innerPath < b.innerPath;
        return a.component < b.component;
    });
    std::vector<RaycastResult> out;
    out.reserve(hits.size());
    for (size_t i = hits.size(); i-- > 0;) {
        out.push_back(hits[i].result);
        // Depth counts only the hits under this point: three hits come out as 3, 2, 1.
        out.back().depth = static_cast<int>(i) + 1;
    }
    return out;
}

bool LocalToScreenMatrix(const Transform& t, Affine2& out) {
    GameObject* top = TopCanvasObject(t);
    if (!top) return false;
    Affine2 m;
    // Each ancestor multiplies from the left, so canvas > A > B gives A * B. The top object's own
    // local matrix is left out.
    for (const GameObject* o = &t.gameObject(); o != top; o = o->GetParent()) m = o->transform().LocalMatrix() * m;
    out = top->GetComponent<Canvas>()->CanvasToScreen() * m;
    return true;
}

bool ScreenToLocalPoint(const Transform& t, Vec2 screen, Vec2& local) {
    Affine2 m;
    if (!LocalToScreenMatrix(t, m)) return false;
    // A determinant this small has no usable inverse; a scale of 0.00001 on both axes gives 1e-10
    // and is refused, leaving local unchanged.
    if (std::fabs(m.a * m.d - m.b * m.c) < 1e-9f) return false;
    local = m.Inverse().Apply(screen);
    return true;
}

bool ScreenToCanvasPoint(Scene& scene, Vec2 screen, Vec2& canvasPoint) {
    const std::vector<Unit> units = SortedUnits(scene).sorted;
    const Canvas* chosen = nullptr;
    // Goes front to back, so the first root canvas containing the point is the topmost.
    for (auto it = units.rbegin(); it != units.rend(); ++it) {
        if (it->canvas != it->root) continue;
        // Fallback for a point outside every root canvas: the frontmost root is used.
        if (!chosen) chosen = it->canvas;
        const Affine2 m = it->canvas->CanvasToScreen();
        if (ScreenBounds(m, it->canvas->transform().rect()).Contains(screen)) {
            chosen = it->canvas;
            break;
        }
    }
    if (!chosen) return false;
    canvasPoint = chosen->CanvasToScreen().Inverse().Apply(screen);
    return true;
}

}  // namespace eng
