/*
 * Keeps a process-wide list of living graphics, so that a hit test can gather its candidates
 * without walking the scene. Constructors add to the list, the destructor removes, and
 * RaycastTargetsOf filters it, all under one lock. The drawing colour and the JSON properties are
 * worked out here too.
 */
#include "engine/ui/Graphic.h"

#include <mutex>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiJson.h"

namespace eng {
namespace {
// Every Graphic alive. Graphics are made and hit on the main thread; the lock only keeps a stray
// maker on another thread (a test's) from tearing the list.
struct GraphicList {
    std::mutex mutex;
    std::vector<Graphic*> all;
};
GraphicList& Graphics() {
    static GraphicList list;
    return list;
}
void Note(Graphic* g) {
    GraphicList& list = Graphics();
    std::lock_guard lock(list.mutex);
    list.all.push_back(g);
}
}  // namespace

Graphic::Graphic() { Note(this); }

// A copy is a new object and must be listed itself, or pointers would never hit it.
Graphic::Graphic(const Graphic& other)
    : Component(other), IAlphaTarget(other), IColorTarget(other), color(other.color), raycastTarget(other.raycastTarget),
      m_Tint(other.m_Tint) {
    Note(this);
}

Graphic::~Graphic() {
    GraphicList& list = Graphics();
    std::lock_guard lock(list.mutex);
    for (Graphic*& g : list.all)
        if (g == this) {
            // The last entry fills the gap, so nothing shifts, but the list keeps no order.
            g = list.all.back();
            list.all.pop_back();
            break;
        }
}

void Graphic::RaycastTargetsOf(const Scene& scene, std::vector<Graphic*>& out) {
    GraphicList& list = Graphics();
    std::lock_guard lock(list.mutex);
    for (Graphic* g : list.all)
        if (g->raycastTarget && g->IsAttached() && g->isActiveAndEnabled() && &g->gameObject().scene() == &scene)
            out.push_back(g);
}

// Clamped because SetColor stores values as given. Alpha 0.8, tint 0.5 and group 0.5 give 0.2.
Color Graphic::DrawColor(float groupAlpha) const {
    return {Clamp01(color.r * m_Tint.r), Clamp01(color.g * m_Tint.g), Clamp01(color.b * m_Tint.b),
            Clamp01(color.a * m_Tint.a * groupAlpha)};
}

Canvas* Graphic::canvas() const { return gameObject().GetComponentInParent<Canvas>(); }

void Graphic::Load(const nlohmann::json& props, TemplateContext&) {
    color = uijson::ColorOf(props, "color", color);
    // Read after the colour, so "alpha" overrides the alpha in "color".
    if (uijson::Has(props, "alpha")) color.a = Clamp01(uijson::Float(props, "alpha", color.a));
    raycastTarget = uijson::Bool(props, "raycastTarget", raycastTarget);
}

void RectMask2D::Load(const nlohmann::json&, TemplateContext&) {}

}  // namespace eng
