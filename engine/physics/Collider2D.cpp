/*
 * Holds the settings of the four collider kinds and turns them into convex pieces in local units.
 * Load reads template values and passes them to the setters, which refuse non-finite geometry,
 * store the rest and tell the PhysicsBridge in m_Live, if there is one, what changed. Geometry
 * changes go through MarkShapeChanged, while trigger and material have bridge calls of their own.
 * Without a bridge the setters just store, and OnEnable hands the collider over once its scene has
 * a PhysicsWorld. GetShapes appends to the caller's list, and polygons that are concave or have
 * more than 8 corners are ear-clipped there.
 */
#include "engine/physics/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/Resources.h"
#include "engine/physics/PhysicsBridge.h"
#include "engine/physics/PhysicsJson.h"
#include "engine/physics/PhysicsMaterial2D.h"

namespace eng {
namespace {

constexpr const char* kTag = "Physics";

// Twice the signed area of triangle o, a, b: positive when b lies to the left of the line from o
// to a, 0 when all three are in line. For (0,0), (1,0), (0,1) it is 1.
float Cross(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Shoelace sum, positive for a counter-clockwise outline. The default 100 by 100 polygon gives
// 10000, and the same corners in reverse order give -10000.
float SignedArea(const std::vector<Vec2>& p) {
    float area = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec2 a = p[i], b = p[(i + 1) % p.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return area * 0.5f;
}

/// True when the counter-clockwise outline turns left (or goes straight) at every corner.
bool IsConvex(const std::vector<Vec2>& ccw) {
    const size_t n = ccw.size();
    for (size_t i = 0; i < n; ++i)
        if (Cross(ccw[i], ccw[(i + 1) % n], ccw[(i + 2) % n]) < 0) return false;
    return true;
}

// Needs a, b, c counter-clockwise. Points on the border count as inside, so a corner that merely
// touches a candidate ear blocks it.
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

/// True when two edges of the closed outline that do not share a corner cross or touch.
bool SelfIntersects(const std::vector<Vec2>& ring) {
    const size_t n = ring.size();
    auto crosses = [](Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
        // Each pair tells on which sides of one edge the ends of the other lie. The edges meet
        // when both pairs straddle, and a 0 (an end exactly on the line) counts as straddling.
        const float d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
        return ((d1 > 0) != (d2 > 0) || d1 == 0 || d2 == 0) && ((d3 > 0) != (d4 > 0) || d3 == 0 || d4 == 0) &&
               !(d1 == 0 && d2 == 0);  // collinear neighbours along one line are left to the cutter
    };
    // The inner loop starts at i + 2 because edge i + 1 shares a corner with edge i. With 4
    // corners only the pairs 0-2 and 1-3 are tested.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;  // they share corner 0
            if (crosses(ring[i], ring[(i + 1) % n], ring[j], ring[(j + 1) % n])) return true;
        }
    return false;
}

/// Ear clipping of a counter-clockwise outline into triangles; false when it got stuck (the
/// outline crosses itself), with the triangles cut so far.
bool Triangulate(std::vector<Vec2> ring, std::vector<std::vector<Vec2>>& out) {
    // A bound on the passes, far above the need: each pass removes one corner or returns, so 10
    // corners take at most 7 passes while the guard allows 108.
    size_t guard = ring.size() * ring.size() + 8;
    while (ring.size() > 3 && guard-- > 0) {
        const size_t n = ring.size();
        bool cut = false;
        for (size_t i = 0; i < n && !cut; ++i) {
            const Vec2 a = ring[(i + n - 1) % n], b = ring[i], c = ring[(i + 1) % n];
            const float turn = Cross(a, b, c);
            if (turn < 0) continue;  // a reflex corner is no ear
            if (turn == 0) {         // a straight corner adds nothing
                // Erasing shifts the indices and makes n stale, so the scan stops here and the
                // next pass starts afresh.
                ring.erase(ring.begin() + static_cast<long>(i));
                cut = true;
                break;
            }
            bool empty = true;
            for (size_t j = 0; j < n && empty; ++j) {
                if (j == i || j == (i + n - 1) % n || j == (i + 1) % n) continue;
                empty = !InTriangle(ring[j], a, b, c);
            }
            if (!empty) continue;
            out.push_back({a, b, c});
            ring.erase(ring.begin() + static_cast<long>(i));
            cut = true;
        }
        // A full round without an ear or a straight corner would repeat forever, so give up; `out`
        // keeps what was cut.
        if (!cut) return false;
    }
    // A flat remainder is dropped, yet still counts as success. Without straight corners, n
    // corners end as n - 2 triangles.
    if (ring.size() == 3 && Cross(ring[0], ring[1], ring[2]) > 0) out.push_back(ring);
    return ring.size() <= 3;
}

}  // namespace

// --- Collider2D ------------------------------------------------------------------------------

Collider2D::~Collider2D() {
    // The derived part is already gone here, so nothing reached from this call may use GetShapes,
    // which is pure virtual at this level.
    if (m_Live.bridge) m_Live.bridge->DisableCollider(*this);
}

void Collider2D::OnEnable() {
    if (PhysicsWorld* world = PhysicsWorld::ForScene(gameObject().scene())) world->Bridge().EnableCollider(*this);
}

void Collider2D::OnDisable() {
    if (m_Live.bridge) m_Live.bridge->DisableCollider(*this);
}

void Collider2D::OnDestroy() {
    if (m_Live.bridge) m_Live.bridge->DisableCollider(*this);
}

void Collider2D::MarkShapeChanged() {
    // Counted even without a bridge. It starts at 1 while Live::builtVersion starts at 0, so a
    // collider never built differs from the start.
    ++m_ShapeVersion;
    if (m_Live.bridge) m_Live.bridge->Reshape(*this);
}

void Collider2D::SetIsTrigger(bool trigger) {
    if (trigger == m_IsTrigger) return;
    m_IsTrigger = trigger;
    if (m_Live.bridge) m_Live.bridge->ApplyTrigger(*this);
}

void Collider2D::SetOffset(Vec2 offset) {
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) {
        Log::Warning(kTag, StrFormat("collider of \"{0}\": offset must be finite; kept as it was", gameObject().GetName()));
        return;
    }
    if (offset == m_Offset) return;
    m_Offset = offset;
    MarkShapeChanged();
}

void Collider2D::SetSharedMaterial(std::shared_ptr<PhysicsMaterial2D> material) {
    m_Material = std::move(material);
    if (m_Live.bridge) m_Live.bridge->ApplyMaterial(*this);
}

bool Collider2D::SetMaterial(std::string_view resourcePath) {
    auto material = Resources::Load<PhysicsMaterial2D>(resourcePath);
    // Must be read before the move below empties `material`. A failed load still replaces the
    // previous material with null, which friction() and bounciness() read as the defaults.
    const bool found = material != nullptr;
    SetSharedMaterial(std::move(material));
    return found;
}

float Collider2D::friction() const { return m_Material ? m_Material->friction : PhysicsMaterial2D::kDefaultFriction; }

float Collider2D::bounciness() const {
    return m_Material ? m_Material->bounciness : PhysicsMaterial2D::kDefaultBounciness;
}

void Collider2D::Load(const nlohmann::json& props, TemplateContext& context) {
    namespace pj = physics_json;
    bool b = false;
    if (pj::Bool(props, "isTrigger", context, b)) SetIsTrigger(b);
    Vec2 v;
    if (pj::Point(props, "offset", context, v)) SetOffset(v);
    if (const nlohmann::json* m = pj::Find(props, "material")) {
        if (m->is_string())
            SetMaterial(m->get<std::string>());
        else
            pj::Bad(context, "material", *m, "a resource path");
    }
    // `b` may still hold the isTrigger value, but it is used only when Bool returns true. The
    // derived kinds read their geometry after this, as they call the base Load first.
    if (pj::Bool(props, "enabled", context, b)) SetEnabled(b);
}

// --- the kinds -------------------------------------------------------------------------------

void CircleCollider2D::SetRadius(float radius) {
    // Has to come before the clamp: fmax(NaN, 0) is 0, so a NaN would otherwise pass as a zero
    // radius.
    if (!std::isfinite(radius)) {
        Log::Warning(kTag, StrFormat("circle of \"{0}\": radius must be finite; kept as it was", gameObject().GetName()));
        return;
    }
    radius = std::fmax(radius, 0.f);
    if (radius == m_Radius) return;
    m_Radius = radius;
    MarkShapeChanged();
}

void CircleCollider2D::GetShapes(std::vector<Shape>& out) const {
    Shape s;
    s.kind = Shape::Kind::Circle;
    s.center = offset();
    s.radius = m_Radius;
    out.push_back(std::move(s));
}

void CircleCollider2D::Load(const nlohmann::json& props, TemplateContext& context) {
    Collider2D::Load(props, context);
    float r = 0;
    if (physics_json::Float(props, "radius", context, r)) SetRadius(r);
}

void BoxCollider2D::SetSize(Vec2 size) {
    if (!std::isfinite(size.x) || !std::isfinite(size.y)) {
        Log::Warning(kTag, StrFormat("box of \"{0}\": size must be finite; kept as it was", gameObject().GetName()));
        return;
    }
    // A single negative side would turn the corners in GetShapes clockwise. (-40, 20) is stored as
    // (40, 20).
    size = {std::fabs(size.x), std::fabs(size.y)};
    if (size == m_Size) return;
    m_Size = size;
    MarkShapeChanged();
}

void BoxCollider2D::GetShapes(std::vector<Shape>& out) const {
    const Vec2 h = m_Size * 0.5f, o = offset();
    Shape s;
    s.kind = Shape::Kind::Polygon;
    // Counter-clockwise from the corner with the lowest x and y. Size (100, 100) with offset (10,
    // 0) gives (-40,-50), (60,-50), (60,50), (-40,50).
    s.points = {o + Vec2{-h.x, -h.y}, o + Vec2{h.x, -h.y}, o + Vec2{h.x, h.y}, o + Vec2{-h.x, h.y}};
    out.push_back(std::move(s));
}

void BoxCollider2D::Load(const nlohmann::json& props, TemplateContext& context) {
    Collider2D::Load(props, context);
    Vec2 v;
    if (physics_json::Point(props, "size", context, v)) SetSize(v);
}

namespace {
// An empty list passes, so SetPoints with no points is accepted and leaves the collider without
// shapes.
bool AllFinite(const std::vector<Vec2>& points) {
    for (const Vec2& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return true;
}
}  // namespace

void PolygonCollider2D::SetPoints(std::vector<Vec2> points) {
    if (!AllFinite(points)) {
        Log::Warning(kTag, StrFormat("polygon of \"{0}\": points must be finite; kept as they were", gameObject().GetName()));
        return;
    }
    m_Points = std::move(points);
    // Reset before MarkShapeChanged, so that a rebuild it sets off can already warn about the new
    // outline.
    m_Reported = false;
    MarkShapeChanged();
}

void PolygonCollider2D::GetShapes(std::vector<Shape>& out) const {
    if (m_Points.size() < 3) return;
    std::vector<Vec2> ring;
    ring.reserve(m_Points.size());
    for (const Vec2& p : m_Points) ring.push_back(p + offset());
    const float area = SignedArea(ring);
    // Points all on one line, for example, enclose nothing and have no winding to go by.
    if (area == 0) return;
    // IsConvex and Triangulate both expect counter-clockwise order.
    if (area < 0) std::reverse(ring.begin(), ring.end());
    std::vector<std::vector<Vec2>> pieces;
    // 8 is the most points a polygon Shape may have. A strictly convex outline of 9 corners
    // therefore goes through Triangulate and becomes 7 triangles.
    if (ring.size() <= 8 && IsConvex(ring)) {
        pieces.push_back(std::move(ring));
    } else {
        const bool crossed = SelfIntersects(ring);
        // Triangulate stands first so that it runs, and fills `pieces`, even when the warning was
        // already given. `crossed` is needed too, since a crossing outline can still be cut to the
        // end.
        if ((!Triangulate(ring, pieces) || crossed) && !m_Reported) {
            m_Reported = true;
            Log::Warning(kTag, StrFormat("polygon of \"{0}\" crosses itself; it collides only roughly as drawn",
                                         gameObject().GetName()));
        }
    }
    for (auto& piece : pieces) {
        Shape s;
        s.kind = Shape::Kind::Polygon;
        s.points = std::move(piece);
        out.push_back(std::move(s));
    }
}

void PolygonCollider2D::Load(const nlohmann::json& props, TemplateContext& context) {
    Collider2D::Load(props, context);
    std::vector<Vec2> points;
    if (physics_json::Points(props, "points", context, points)) SetPoints(std::move(points));
}

void EdgeCollider2D::SetPoints(std::vector<Vec2> points) {
    if (!AllFinite(points)) {
        Log::Warning(kTag, StrFormat("edge of \"{0}\": points must be finite; kept as they were", gameObject().GetName()));
        return;
    }
    m_Points = std::move(points);
    MarkShapeChanged();
}

void EdgeCollider2D::GetShapes(std::vector<Shape>& out) const {
    // Written as i + 1 < size because size() - 1 would wrap around on an empty list. Three points
    // give two segments; the line is closed only if the first point is repeated at the end.
    for (size_t i = 0; i + 1 < m_Points.size(); ++i) {
        Shape s;
        s.kind = Shape::Kind::Edge;
        s.points = {m_Points[i] + offset(), m_Points[i + 1] + offset()};
        out.push_back(std::move(s));
    }
}

void EdgeCollider2D::Load(const nlohmann::json& props, TemplateContext& context) {
    Collider2D::Load(props, context);
    std::vector<Vec2> points;
    if (physics_json::Points(props, "points", context, points)) SetPoints(std::move(points));
}

}  // namespace eng
