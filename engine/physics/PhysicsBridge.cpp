/*
 * Runs one Box2D world behind the body and collider components: transforms are copied into bodies
 * before a step, and bodies are written back to transforms after it. Each Box2D body made here has
 * a record holding the pose last exchanged, and comparing against it tells code that moved an
 * object from the simulation's own writes. Contacts found during the step are only queued, and
 * handlers hear of them once transforms are written and the world is unlocked. Destruction asked
 * for while the world is locked is queued the same way and done at the next flush. Records and
 * colliders sit in swap-removed lists, so the index kept in each component must follow its entry.
 */
#include "engine/physics/PhysicsBridge.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/PhysicsMaterial2D.h"

namespace eng {

using physics_detail::FromB2;
using physics_detail::kDegreesPerRadian;
using physics_detail::PoseCache;
using physics_detail::SafeLayer;
using physics_detail::ToB2;

namespace {

constexpr const char* kTag = "Physics";
/// Smallest circle a body keeps (a fruit born at scale 0 still has a shape to push with).
constexpr float kMinRadius = b2_linearSlop;
/// Ray lengths are cut to this many canvas units (Box2D needs an end point).
constexpr float kMaxRayLength = 1e6f;

/// Equal up to rounding: 1e-6 on the linear part (about 1e-4 of a canvas-scale entry) and 1e-5 m
/// (a thousandth of a canvas unit) on the shift, so a child collider recomputed from freshly
/// written transforms is not rebuilt (and its body woken) every step.
bool SameAffine(const Affine2& x, const Affine2& y) {
    constexpr float kLinear = 1e-6f, kShift = 1e-5f;
    return std::fabs(x.a - y.a) <= kLinear && std::fabs(x.b - y.b) <= kLinear && std::fabs(x.c - y.c) <= kLinear &&
           std::fabs(x.d - y.d) <= kLinear && std::fabs(x.tx - y.tx) <= kShift && std::fabs(x.ty - y.ty) <= kShift;
}

bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

/// Local canvas units of an object to metres in the frame of a body at the same object.
Affine2 ScaleToBody(Vec2 scale) {
    // The body carries position and rotation itself, so only scale and the unit change are left.
    // With scale (2, 1) the local point (50, 50) becomes (1, 0.5) metres.
    constexpr float k = 1.f / kCanvasUnitsPerMetre;
    return {scale.x * k, 0, 0, scale.y * k, 0, 0};
}

b2BodyType ToB2Type(RigidbodyType2D type) {
    switch (type) {
        case RigidbodyType2D::Kinematic: return b2_kinematicBody;
        case RigidbodyType2D::Static: return b2_staticBody;
        default: return b2_dynamicBody;
    }
}

/// A piece of a collider in body metres, ready for a fixture.
struct BuiltShape {
    // Only the member named by type is filled in. The reference from shape() lasts as long as this
    // object; that suffices for fixtures, because Box2D clones the shape it is given.
    b2Shape::Type type = b2Shape::e_circle;
    b2CircleShape circle;
    b2PolygonShape polygon;
    b2EdgeShape edge;
    [[nodiscard]] const b2Shape& shape() const {
        if (type == b2Shape::e_polygon) return polygon;
        if (type == b2Shape::e_edge) return edge;
        return circle;
    }
};

/// Box2D turns a degenerate polygon into a 1 m box; we keep a tiny circle at its middle instead.
bool MakePolygon(const std::vector<Vec2>& local, const Affine2& toBody, b2PolygonShape& out, b2Vec2& middle) {
    // Welds near-equal points, keeps at most b2_maxPolygonVertices of them and refuses what is too
    // thin. The middle averages the whole input, welded and surplus points included, so the caller
    // has a place for its circle when this returns false.
    b2Vec2 v[b2_maxPolygonVertices];
    int n = 0;
    middle.SetZero();
    // Squared distance of half a slop, 0.0025 m or a quarter of a canvas unit. Points closer than
    // this count as one, so a shape scaled near zero drops below three points and is refused here
    // rather than inside Box2D.
    const float weld = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
    for (const Vec2& p : local) {
        const Vec2 m = toBody.Apply(p);
        const b2Vec2 bv(m.x, m.y);
        middle += bv;
        if (n == b2_maxPolygonVertices) continue;
        bool unique = true;
        for (int i = 0; i < n && unique; ++i) unique = b2DistanceSquared(v[i], bv) > weld;
        if (unique) v[n++] = bv;
    }
    if (!local.empty()) middle *= 1.f / static_cast<float>(local.size());
    if (n < 3) return false;
    // The cross products add up to twice the signed area; fabs makes the winding irrelevant. The
    // limit is 16 × 0.005² = 0.0004 m², or 4 square canvas units: a sliver of 1 by 3 units has
    // 0.0003 m² and is refused.
    float area = 0;
    for (int i = 0; i < n; ++i) area += b2Cross(v[i], v[(i + 1) % n]);
    if (std::fabs(area) * 0.5f < 16.f * b2_linearSlop * b2_linearSlop) return false;
    out.Set(v, n);
    return true;
}

void BuildPieces(const std::vector<Collider2D::Shape>& shapes, const Affine2& toBody, std::vector<BuiltShape>& out) {
    out.clear();
    // Length of the longer transformed axis, which stays right when a child is rotated against its
    // body. A radius of 50 under scale (2, 1) gives 50 × 0.02 = 1 m.
    const float scale = std::max(std::hypot(toBody.a, toBody.b), std::hypot(toBody.c, toBody.d));
    for (const auto& s : shapes) {
        BuiltShape b;
        switch (s.kind) {
            case Collider2D::Shape::Kind::Circle: {
                const Vec2 c = toBody.Apply(s.center);
                b.type = b2Shape::e_circle;
                b.circle.m_p.Set(c.x, c.y);
                b.circle.m_radius = std::max(kMinRadius, s.radius * scale);
                break;
            }
            case Collider2D::Shape::Kind::Polygon: {
                b2Vec2 middle;
                if (MakePolygon(s.points, toBody, b.polygon, middle)) {
                    b.type = b2Shape::e_polygon;
                } else {
                    b.type = b2Shape::e_circle;
                    b.circle.m_p = middle;
                    b.circle.m_radius = kMinRadius;
                }
                break;
            }
            case Collider2D::Shape::Kind::Edge: {
                // This continue leaves the switch and goes on with the next shape, so a bad edge
                // yields no piece at all, while a bad polygon still yields a circle. The number of
                // pieces can therefore differ from the number of shapes, which BuildShapes allows
                // for.
                if (s.points.size() < 2) continue;
                const Vec2 p0 = toBody.Apply(s.points[0]), p1 = toBody.Apply(s.points[1]);
                if (Vec2::Distance(p0, p1) < b2_linearSlop) continue;  // Box2D cannot take a zero-length edge
                b.type = b2Shape::e_edge;
                b.edge.SetTwoSided(b2Vec2(p0.x, p0.y), b2Vec2(p1.x, p1.y));
                break;
            }
        }
        out.push_back(b);
    }
}

// Scratch list that keeps its capacity between builds. Each BuildShapes call overwrites it, so
// nothing may hold on to its elements; being per thread, worlds stepped on different threads do
// not share it.
thread_local std::vector<BuiltShape> t_pieces;

}  // namespace

// --- poses -----------------------------------------------------------------------------------

namespace physics_detail {

// Starts a new reading of the transforms: within a pass a parent is read once and then served from
// its frame. Call it before reading poses whenever code may have moved something, or an old parent
// pose is used.
void PoseCache::BeginPass() {
    ++m_Pass;
    // Frames of parents not seen for a while are dropped (their objects may be long gone).
    constexpr uint64_t kKeep = 256;
    // With 256 passes kept, a cleanup at pass 512 drops a frame last seen at 255 and keeps one
    // seen at 256. Keys are only compared here, not followed, because the transform behind an old
    // one may no longer exist.
    if (m_Pass % kKeep == 0) {
        m_Frames.erase(std::remove_if(m_Frames.begin(), m_Frames.end(),
                                      [&](const Frame& f) { return f.pass + kKeep < m_Pass; }),
                       m_Frames.end());
        m_Last = 0;
    }
}

// Point in the parent's space from which the anchored position is measured. For a parent rect from
// (0, 0) to (200, 100), anchors (0, 0) and (1, 1) and pivot (0.5, 0.5), it is (100, 50). Without a
// parent, or with an empty rect, it is the origin.
Vec2 PoseCache::AnchorReference(const Transform& t, const Frame& parent) {
    // The same reference point Transform uses for the anchored position.
    if (!parent.key) return {};
    const Rect& pr = parent.rect;
    if (pr.width == 0 && pr.height == 0) return {};
    const Vec2 amin = pr.Min() + pr.Size().Scaled(t.anchorMin());
    const Vec2 amax = pr.Min() + pr.Size().Scaled(t.anchorMax());
    return amin + (amax - amin).Scaled(t.pivot());
}

// Looks up the cached parent frame, trying the last hit first because neighbouring records often
// share a parent. The result points into a vector that grows when a new parent is seen, so a
// reference must not be kept across the lookup of another parent.
const PoseCache::Frame& PoseCache::FindFrame(const Transform* p) {
    if (!p) return m_Top;
    Frame* f = nullptr;
    if (m_Last < m_Frames.size() && m_Frames[m_Last].key == p) {
        f = &m_Frames[m_Last];
    } else {
        for (size_t i = 0; i < m_Frames.size() && !f; ++i)
            if (m_Frames[i].key == p) {
                m_Last = i;
                f = &m_Frames[i];
            }
        if (!f) {
            m_Frames.emplace_back();
            m_Last = m_Frames.size() - 1;
            f = &m_Frames.back();
            f->key = p;
        }
    }
    if (f->pass == m_Pass) return *f;
    f->pass = m_Pass;
    const Affine2 world = p->LocalToWorld();
    // Summed from the parent up, as Transform::SetRotation does, so a written rotation reads back.
    float rotation = 0;
    for (const Transform* q = p; q; q = q->parent()) rotation += q->localRotation();
    const Vec2 scale = p->lossyScale();
    const Rect rect = p->rect();
    const Affine2& w = f->world;
    // The comparison is exact on purpose: the stamp must change with the slightest change of the
    // parent, since the quick test in SyncRecord relies on it. Stamp 0 marks a frame that has not
    // been filled yet.
    const bool same = f->stamp != 0 && w.a == world.a && w.b == world.b && w.c == world.c && w.d == world.d &&
                      w.tx == world.tx && w.ty == world.ty && f->rotation == rotation && f->scale == scale &&
                      f->rect.x == rect.x && f->rect.y == rect.y && f->rect.width == rect.width &&
                      f->rect.height == rect.height;
    if (!same) {
        // Stamps come from one counter shared by the frames. A frame that was dropped and made
        // again thus gets a new number and cannot match inputs stored under the old one.
        f->stamp = ++m_Stamps;
        f->world = world;
        f->inverse = world.Inverse();
        f->rotation = rotation;
        f->scale = scale;
        f->rect = rect;
    }
    return *f;
}

// Composes the pose from the parent's frame and the object's own values. Under an unrotated parent
// at (100, 0) with scale 2, a local position of (10, 0) lands at (120, 0); rotations add up and
// scales multiply per axis. The result is a copy, so it outlives changes to the cache.
PoseCache::Pose PoseCache::WorldPose(const Transform& t) {
    const Frame& f = ParentFrame(t);
    const Vec2 local = AnchorReference(t, f) + t.anchoredPosition();
    const Vec3 s = t.localScale();
    return {f.world.Apply(local), f.rotation + t.localRotation(), f.scale.Scaled({s.x, s.y})};
}

// Gathers what WorldPose depends on, with key and stamp standing for the whole parent side. If
// these values are equal to the stored ones, the pose need not be composed again.
PoseCache::Inputs PoseCache::InputsOf(const Transform& t) {
    const Frame& f = ParentFrame(t);
    const Vec3 s = t.localScale();
    return {f.key, f.stamp, t.anchoredPosition(), t.anchorMin(), t.anchorMax(), t.pivot(), t.localRotation(), {s.x, s.y},
            t.edits()};
}

// Inverse of WorldPose: takes the parent out of a world pose and stores the rest. It returns the
// pose as it reads back, not the one asked for; rounding can make them differ, and records must
// hold the former or the next sync would see a move.
PoseCache::Pose PoseCache::Write(Transform& t, Vec2 position, float rotation) {
    const Frame& f = ParentFrame(t);
    t.SetAnchoredPosition(f.inverse.Apply(position) - AnchorReference(t, f));
    t.SetLocalRotation(rotation - f.rotation);
    const Pose back = WorldPose(t);
    // Frames of parents at or below this object are to be read again (a body under a body).
    const GameObject& written = t.gameObject();
    // The pass is tested before the key is followed: a frame seen in this pass has a live
    // transform, an older one may not.
    if (written.ChildCount() > 0)
        for (Frame& fr : m_Frames)
            if (fr.pass == m_Pass && fr.key->gameObject().IsChildOf(&written)) fr.pass = 0;
    return back;
}

}  // namespace physics_detail

// --- life of the bridge ----------------------------------------------------------------------

PhysicsBridge::PhysicsBridge(PhysicsWorld& owner, const PhysicsWorldDef& def)
    : m_Owner(owner), m_World(b2Vec2(def.gravity.x, def.gravity.y)) {
    m_World.SetContactListener(this);
    m_World.SetContactFilter(this);
    m_World.SetAllowSleeping(def.allowSleeping);
    // Colliders added later take the matrix as it is now, so the starting version is noted and the
    // first sync does not refilter them for nothing.
    m_MatrixVersion = physics_detail::MatrixVersion();
}

PhysicsBridge::~PhysicsBridge() {
    // The components outlive the world: they keep their settings and lose their Box2D objects,
    // which the b2World frees with itself.
    for (const Record& r : m_Records) {
        // Velocities go back in the component's units, m/s and degrees per second, so that
        // EnableBody in a later world carries the motion on. Records of static colliders have no
        // rb and nothing to save.
        if (Rigidbody2D* rb = r.rb) {
            rb->m_Velocity = {r.body->GetLinearVelocity().x, r.body->GetLinearVelocity().y};
            rb->m_AngularVelocity = r.body->GetAngularVelocity() * kDegreesPerRadian;
            rb->m_Live.Clear();
        }
    }
    for (Collider2D* c : m_Colliders) c->m_Live.Clear();
    m_World.SetContactListener(nullptr);
    m_World.SetContactFilter(nullptr);
}

// Starts at the collider's own object and goes up, passing over disabled bodies, so a collider can
// fall to a body further up. The body found may not have joined a bridge yet; callers test its
// m_Live.bridge before using it.
Rigidbody2D* PhysicsBridge::FindBodyFor(const Collider2D& c) const {
    for (const GameObject* o = &c.gameObject(); o; o = o->GetParent())
        if (Rigidbody2D* rb = o->GetComponent<Rigidbody2D>(); rb && rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

size_t PhysicsBridge::AddRecord(const Record& r) {
    m_Records.push_back(r);
    return m_Records.size() - 1;
}

// Fills the gap with the last record and tells that record's owner its new index. With five
// records, removing 1 moves record 4 to place 1. References and indices into m_Records taken
// earlier are no longer good after this.
void PhysicsBridge::RemoveRecord(int32_t index) {
    const auto i = static_cast<size_t>(index);
    m_Records[i] = m_Records.back();
    m_Records.pop_back();
    if (i == m_Records.size()) return;
    Record& moved = m_Records[i];
    if (moved.rb) moved.rb->m_Live.record = index;
    if (moved.own) moved.own->m_Live.record = index;
}

// Creates the Box2D body from the component's settings, then gathers the colliders that belong to
// it. A second call does nothing, as the bridge pointer is already set.
void PhysicsBridge::EnableBody(Rigidbody2D& rb) {
    if (rb.m_Live.bridge) return;
    m_Cache.BeginPass();
    const PoseCache::Pose pose = m_Cache.WorldPose(rb.transform());
    b2BodyDef def;
    def.type = ToB2Type(rb.m_BodyType);
    if (Finite(pose.position) && std::isfinite(pose.rotation)) {
        def.position = ToB2(pose.position);
        def.angle = pose.rotation / kDegreesPerRadian;
    } else {
        Log::Warning(kTag, StrFormat("object \"{0}\" has no finite position; its body starts at the origin",
                                     rb.gameObject().GetName()));
    }
    def.linearVelocity.Set(rb.m_Velocity.x, rb.m_Velocity.y);
    def.angularVelocity = rb.m_FreezeRotation ? 0.f : rb.m_AngularVelocity / kDegreesPerRadian;
    def.gravityScale = rb.m_GravityScale;
    def.linearDamping = rb.m_Drag;
    def.angularDamping = rb.m_AngularDrag;
    def.fixedRotation = rb.m_FreezeRotation;
    def.bullet = rb.m_Collision == CollisionDetectionMode2D::Continuous;
    def.enabled = rb.m_Simulated;
    // FlushDeferred gets from the Box2D body back to its component through this pointer. Static
    // bodies of lone colliders leave it at 0.
    def.userData.pointer = reinterpret_cast<uintptr_t>(&rb);
    b2Body* body = m_World.CreateBody(&def);

    Record r;
    r.body = body;
    r.transform = &rb.transform();
    r.object = &rb.gameObject();
    r.rb = &rb;
    // The pose as read is stored, so the first sync finds no difference and does not move the body
    // again.
    r.position = pose.position;
    r.rotation = pose.rotation;
    r.scale = pose.scale;
    r.layer = rb.gameObject().layer();
    // These must be set before any collider is attached: Attach reads the record through its index
    // and builds the fixtures on the body.
    rb.m_Live.bridge = this;
    rb.m_Live.body = body;
    rb.m_Live.record = static_cast<int32_t>(AddRecord(r));

    // Colliders of this object and of children without a nearer body become its shapes, also
    // those whose own OnEnable has not run yet (it then finds them attached).
    for (Collider2D* c : rb.gameObject().GetComponentsInChildren<Collider2D>()) {
        if (!c->isActiveAndEnabled() || FindBodyFor(*c) != &rb) continue;
        if (c->m_Live.bridge && c->m_Live.bridge != this) continue;
        if (!c->m_Live.bridge) Register(*c);
        // Takes the collider off a static body of its own or off a body further up, whose mass is
        // then refreshed. Removing a static body's record can move this body's record, which is
        // why its index is read from m_Live each time.
        Detach(*c, true);
        Attach(*c, rb);
    }
    // Once, after the last collider is in, since the mass is shared out over the whole set of
    // shapes.
    RefreshMass(rb);
}

void PhysicsBridge::DisableBody(Rigidbody2D& rb) {
    if (rb.m_Live.bridge != this) return;
    b2Body* body = rb.m_Live.body;
    // Kept in the component because the Box2D body is about to go; enabling it again starts from
    // these values.
    rb.m_Velocity = {body->GetLinearVelocity().x, body->GetLinearVelocity().y};
    rb.m_AngularVelocity = body->GetAngularVelocity() * kDegreesPerRadian;
    // The fixtures go with the body; the colliders wait, and the next sync gives those still
    // enabled a new home (a body further up, or a static body of their own).
    for (Collider2D* c : rb.m_Live.colliders) {
        // Only the list is emptied, as destroying the body frees the fixtures. The collider stays
        // registered and is queued by handle, so it may be destroyed before the next sync.
        c->m_Live.fixtures.clear();
        c->m_Live.attached = nullptr;
        m_Waiting.emplace_back(c);
    }
    DestroyBodySafely(body);
    // Must come before Clear, which resets the record index needed here.
    RemoveRecord(rb.m_Live.record);
    rb.m_Live.Clear();
}

void PhysicsBridge::Register(Collider2D& c) {
    c.m_Live.bridge = this;
    c.m_Live.index = static_cast<int32_t>(m_Colliders.size());
    m_Colliders.push_back(&c);
}

// Swap removal, like RemoveRecord. The collider must be detached first: Clear forgets its fixtures
// and body without destroying them.
void PhysicsBridge::Unregister(Collider2D& c) {
    const auto index = static_cast<size_t>(c.m_Live.index);
    m_Colliders[index] = m_Colliders.back();
    m_Colliders[index]->m_Live.index = static_cast<int32_t>(index);
    m_Colliders.pop_back();
    c.m_Live.Clear();
}

void PhysicsBridge::EnableCollider(Collider2D& c) {
    if (c.m_Live.bridge) return;
    Register(c);
    Rigidbody2D* rb = FindBodyFor(c);
    // A body already in this bridge takes the collider at once, no body at all gives it a static
    // one, and a body that has not joined yet leaves it waiting without shapes.
    if (rb && rb->m_Live.bridge == this) {
        Attach(c, *rb);
        RefreshMass(*rb);
    } else if (!rb) {
        CreateOwnBody(c);
    } else {
        // Its body is enabled but has not run OnEnable yet: it takes the collider then, or the
        // next sync finds it a home.
        m_Waiting.emplace_back(&c);
    }
}

void PhysicsBridge::DisableCollider(Collider2D& c) {
    if (c.m_Live.bridge != this) return;
    Detach(c, true);
    Unregister(c);
}

void PhysicsBridge::UpdateOnlyOwnObject(Rigidbody2D& rb) {
    Record& r = m_Records[static_cast<size_t>(rb.m_Live.record)];
    // True when the body's colliders all sit on its own object, and also when it has none. Their
    // shapes then depend on the object's scale alone, and SyncRecord can skip an unmoved body; a
    // collider on a child can shift against the body and has to be compared each time.
    r.onlyOwnObject = true;
    for (const Collider2D* c : rb.m_Live.colliders) r.onlyOwnObject = r.onlyOwnObject && &c->gameObject() == r.object;
}

// Links both sides and builds the fixtures but leaves the mass alone; callers run RefreshMass
// afterwards, which lets EnableBody attach many colliders and compute it once.
void PhysicsBridge::Attach(Collider2D& c, Rigidbody2D& rb) {
    c.m_Live.attached = &rb;
    rb.m_Live.colliders.push_back(&c);
    UpdateOnlyOwnObject(rb);
    m_Cache.BeginPass();
    // ShouldCollide goes by this stored layer, not by the object's current one, so it is set
    // before the fixtures exist.
    c.m_Live.filterLayer = c.gameObject().layer();
    BuildShapes(c, rb.m_Live.body, ToBody(c, rb, m_Cache.WorldPose(rb.transform())));
}

// Removes the collider's shapes but leaves it registered. A shared body loses just these fixtures,
// and its mass is refreshed only after the collider has left its list; a static body of its own is
// destroyed whole. With neither, nothing but the fixture list is cleared.
void PhysicsBridge::Detach(Collider2D& c, bool refreshMass) {
    if (Rigidbody2D* rb = c.m_Live.attached) {
        DestroyFixtures(c);
        auto& list = rb->m_Live.colliders;
        list.erase(std::remove(list.begin(), list.end(), &c), list.end());
        c.m_Live.attached = nullptr;
        UpdateOnlyOwnObject(*rb);
        if (refreshMass) RefreshMass(*rb);
    } else if (c.m_Live.ownBody) {
        c.m_Live.fixtures.clear();
        DestroyBodySafely(c.m_Live.ownBody);
        c.m_Live.ownBody = nullptr;
        RemoveRecord(c.m_Live.record);
        c.m_Live.record = -1;
    }
    c.m_Live.fixtures.clear();
}

// The body takes position and rotation, the shapes only the scale. A pose that is not finite
// leaves the body at the origin, and SyncRecord moves it once the pose becomes finite.
void PhysicsBridge::CreateOwnBody(Collider2D& c) {
    m_Cache.BeginPass();
    const PoseCache::Pose pose = m_Cache.WorldPose(c.transform());
    b2BodyDef def;
    def.type = b2_staticBody;
    if (Finite(pose.position) && std::isfinite(pose.rotation)) {
        def.position = ToB2(pose.position);
        def.angle = pose.rotation / kDegreesPerRadian;
    }
    b2Body* body = m_World.CreateBody(&def);
    Record r;
    r.body = body;
    r.transform = &c.transform();
    r.object = &c.gameObject();
    r.own = &c;
    r.position = pose.position;
    r.rotation = pose.rotation;
    r.scale = pose.scale;
    r.layer = c.gameObject().layer();
    c.m_Live.ownBody = body;
    c.m_Live.record = static_cast<int32_t>(AddRecord(r));
    c.m_Live.filterLayer = r.layer;
    BuildShapes(c, body, ScaleToBody(pose.scale));
}

// --- shapes ----------------------------------------------------------------------------------

Affine2 PhysicsBridge::ToBody(const Collider2D& c, const Rigidbody2D& rb, const PoseCache::Pose& bodyPose) {
    // The body's frame is built with scale 1, so the object's scale stays in the result and ends
    // up in the shape; a Box2D body has none. A child 200 canvas units to the right of an
    // unrotated body gets tx = 2 m.
    constexpr float k = 1.f / kCanvasUnitsPerMetre;
    if (&c.gameObject() == &rb.gameObject()) return ScaleToBody(bodyPose.scale);
    // A collider on a child: its local space seen from the body's frame (position and rotation).
    const Affine2 rel = Affine2::TRS(bodyPose.position, bodyPose.rotation, {1, 1}).Inverse() * c.transform().LocalToWorld();
    return {rel.a * k, rel.b * k, rel.c * k, rel.d * k, rel.tx * k, rel.ty * k};
}

void PhysicsBridge::BuildShapes(Collider2D& c, b2Body* body, const Affine2& toBody) {
    m_ShapeScratch.clear();
    c.GetShapes(m_ShapeScratch);
    BuildPieces(m_ShapeScratch, toBody, t_pieces);
    // Remembered so that SyncRecord can tell whether a collider on a child has to be built again.
    c.m_Live.builtToBody = toBody;
    c.m_Live.builtVersion = c.m_ShapeVersion;

    auto& fixtures = c.m_Live.fixtures;
    bool sameKinds = fixtures.size() == t_pieces.size();
    for (size_t i = 0; sameKinds && i < fixtures.size(); ++i) sameKinds = fixtures[i]->GetType() == t_pieces[i].type;
    if (sameKinds && !fixtures.empty()) {
        // Changing the shapes in place keeps the contacts, so a growing fruit does not start its
        // touches over again.
        for (size_t i = 0; i < fixtures.size(); ++i) {
            b2Shape* s = fixtures[i]->GetShape();
            const BuiltShape& p = t_pieces[i];
            // Circle, polygon and edge each have one child shape in Box2D, so the fixture's
            // existing broad-phase entry still fits after the copy. Density, friction and sensor
            // flag stay as they are, and the body's mass is for the caller to refresh.
            if (p.type == b2Shape::e_circle) *static_cast<b2CircleShape*>(s) = p.circle;
            else if (p.type == b2Shape::e_polygon) *static_cast<b2PolygonShape*>(s) = p.polygon;
            else *static_cast<b2EdgeShape*>(s) = p.edge;
        }
        // Refreshes the broad-phase boxes of every fixture of the body.
        body->SetTransform(body->GetPosition(), body->GetAngle());
        return;
    }
    DestroyFixtures(c);
    b2FixtureDef def;
    def.density = c.m_IsTrigger ? 0.f : 1.f;  // the body's mass is set apart; densities only share it out
    def.friction = c.friction();
    def.restitution = c.bounciness();
    def.isSensor = c.m_IsTrigger;
    // Contacts and ray casts find the collider through this pointer. It is set to 0 when the
    // fixture has to wait for its destruction.
    def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    for (const BuiltShape& p : t_pieces) {
        def.shape = &p.shape();
        fixtures.push_back(body->CreateFixture(&def));
    }
}

void PhysicsBridge::WakeTouching(b2Body* body) {
    // A sleeping body stays where it is when its support moves, since b2Body::SetTransform wakes
    // no neighbours. Call this while the contacts still exist, before fixtures or the body are
    // destroyed.
    for (b2ContactEdge* e = body->GetContactList(); e; e = e->next) e->other->SetAwake(true);
}

void PhysicsBridge::Reshape(Collider2D& c) {
    if (m_World.IsLocked()) {
        // The next sync rebuilds it: a scale that matches nothing forces that.
        const int32_t record = c.m_Live.attached ? c.m_Live.attached->m_Live.record : c.m_Live.record;
        if (record >= 0) m_Records[static_cast<size_t>(record)].scale = {std::nanf(""), std::nanf("")};
        return;
    }
    m_Cache.BeginPass();
    if (Rigidbody2D* rb = c.m_Live.attached) {
        b2Body* body = rb->m_Live.body;
        // Done before the build, which may replace fixtures and with them the contacts that lead
        // to the neighbours.
        WakeTouching(body);
        BuildShapes(c, body, ToBody(c, *rb, m_Cache.WorldPose(rb->transform())));
        RefreshMass(*rb);
        body->SetAwake(true);
    } else if (b2Body* body = c.m_Live.ownBody) {
        WakeTouching(body);
        BuildShapes(c, body, ScaleToBody(m_Cache.WorldPose(c.transform()).scale));
    }
    m_Cache.BeginPass();
}

void PhysicsBridge::DestroyFixtures(Collider2D& c) {
    // The fixtures of one collider share a body, so the first stands for the rest.
    if (!c.m_Live.fixtures.empty()) WakeTouching(c.m_Live.fixtures.front()->GetBody());
    for (b2Fixture* f : c.m_Live.fixtures) DestroyFixtureSafely(f);
    c.m_Live.fixtures.clear();
}

void PhysicsBridge::RefreshMass(Rigidbody2D& rb) {
    b2Body* body = rb.m_Live.body;
    // Static and kinematic bodies have no mass in Box2D. While the world is locked the mass cannot
    // be set; FlushDeferred calls this again after it has removed the waiting fixtures.
    if (!body || body->GetType() != b2_dynamicBody || m_World.IsLocked()) return;
    body->ResetMassData();
    b2MassData md;
    body->GetMassData(&md);
    bool hasArea = false;
    for (const Collider2D* c : rb.m_Live.colliders) hasArea = hasArea || (!c->m_IsTrigger && !c->m_Live.fixtures.empty());
    if (hasArea && md.mass > 0) {
        // Every fixture has density 1, so scaling mass and inertia together keeps the shape's
        // distribution and gives the mass asked for.
        const float f = rb.m_Mass / md.mass;
        md.mass = rb.m_Mass;
        md.I *= f;
    } else {
        // Without solid area, as with triggers only, there is nothing to derive a distribution
        // from. The body gets its mass at its origin and no inertia, so it falls and can be pushed
        // but torques do not turn it.
        md.mass = rb.m_Mass;
        md.center.SetZero();
        md.I = 0;
    }
    body->SetMassData(&md);
}

void PhysicsBridge::ApplyMaterial(Collider2D& c) {
    if (!c.m_Live.fixtures.empty()) WakeTouching(c.m_Live.fixtures.front()->GetBody());
    for (b2Fixture* f : c.m_Live.fixtures) {
        f->SetFriction(c.friction());
        f->SetRestitution(c.bounciness());
        // Contacts mix the two materials once, when they begin: mix again.
        for (b2ContactEdge* e = f->GetBody()->GetContactList(); e; e = e->next) {
            b2Contact* contact = e->contact;
            // The contact list belongs to the body, so contacts of its other fixtures turn up here
            // too and are passed over.
            if (contact->GetFixtureA() == f || contact->GetFixtureB() == f) {
                contact->ResetFriction();
                contact->ResetRestitution();
            }
        }
    }
}

void PhysicsBridge::ApplyTrigger(Collider2D& c) {
    if (!c.m_Live.fixtures.empty()) WakeTouching(c.m_Live.fixtures.front()->GetBody());
    for (b2Fixture* f : c.m_Live.fixtures) {
        f->SetSensor(c.m_IsTrigger);
        // A trigger must add no mass. SetDensity alone does not change the body's mass, hence the
        // RefreshMass after the loop.
        f->SetDensity(c.m_IsTrigger ? 0.f : 1.f);
        f->GetBody()->SetAwake(true);
    }
    if (c.m_Live.attached) RefreshMass(*c.m_Live.attached);
}

void PhysicsBridge::Refilter(Collider2D& c) {
    // The layer is stored first because the filtering that Refilter asks for ends in
    // ShouldCollide, which reads it. Box2D then looks at existing contacts and at pairs it had
    // turned away.
    c.m_Live.filterLayer = c.gameObject().layer();
    for (b2Fixture* f : c.m_Live.fixtures) f->Refilter();
}

void PhysicsBridge::ApplyMatrix() {
    const uint32_t version = physics_detail::MatrixVersion();
    if (version == m_MatrixVersion) return;
    m_MatrixVersion = version;
    for (Collider2D* c : m_Colliders) Refilter(*c);
}

// --- the step --------------------------------------------------------------------------------

void PhysicsBridge::Sync() {
    // Order matters: dead fixtures go first so they are not synced or refiltered, then bodies
    // follow their transforms, and homeless colliders come last because giving them static bodies
    // adds records, which must not happen while the loop walks m_Records.
    FlushDeferred();
    ApplyMatrix();
    m_Cache.BeginPass();
    for (Record& r : m_Records) SyncRecord(r);
    if (!m_Waiting.empty()) {
        std::vector<Handle<Collider2D>> waiting;
        // The list is taken over before the walk, so colliders queued meanwhile wait for the next
        // sync. Handles of destroyed colliders give nullptr and are skipped.
        waiting.swap(m_Waiting);
        for (const Handle<Collider2D>& h : waiting)
            if (Collider2D* c = h.Get()) Resolve(*c);
        m_Cache.BeginPass();
    }
}

void PhysicsBridge::Resolve(Collider2D& c) {
    // Only colliders still enabled here and without a home: their body went away, or never
    // ran OnEnable.
    if (c.m_Live.bridge != this || c.m_Live.attached || c.m_Live.ownBody || !c.isActiveAndEnabled()) return;
    Rigidbody2D* rb = FindBodyFor(c);
    if (rb && rb->m_Live.bridge == this) {
        Attach(c, *rb);
        RefreshMass(*rb);
    } else {
        // Also taken when a body was found that has not joined this bridge. The collider is static
        // until then, and EnableBody moves it over. One queued twice already has a home the second
        // time and returns above.
        CreateOwnBody(c);
    }
}

void PhysicsBridge::SyncRecord(Record& r) {
    b2Body* body = r.body;
    // Only bodies whose colliders share their object may take this way out; a child collider can
    // move while the body's own transform stays the same.
    if (r.onlyOwnObject && m_Cache.Unchanged(*r.transform, r.inputs)) {
        // Nothing moved (most bodies, most steps); only the layer may have changed.
        if (r.object->layer() == r.layer) return;
    }
    const PoseCache::Pose pose = m_Cache.WorldPose(*r.transform);
    r.inputs = m_Cache.InputsOf(*r.transform);
    // Exact comparison works because WriteBack stored the pose as it read back from the transform,
    // so a body moved only by the simulation compares equal.
    if (pose.position != r.position || pose.rotation != r.rotation) {
        // Code (or a tween, or a moving parent) moved the object: the body jumps there.
        if (Finite(pose.position) && std::isfinite(pose.rotation)) {
            WakeTouching(body);
            body->SetTransform(ToB2(pose.position), pose.rotation / kDegreesPerRadian);
            if (body->GetType() != b2_staticBody) body->SetAwake(true);
        }
        // Noted even when the pose was not finite and the body stayed where it was.
        r.position = pose.position;
        r.rotation = pose.rotation;
    }
    bool reshaped = false;
    if (r.onlyOwnObject) {
        // The common case, checked without touching the colliders: same scale, same layer.
        const int layer = r.object->layer();
        if (pose.scale == r.scale && layer == r.layer) return;
        const bool rescaled = pose.scale != r.scale;
        r.scale = pose.scale;
        r.layer = layer;
        auto update = [&](Collider2D& c) {
            if (c.m_Live.filterLayer != layer) Refilter(c);
            if (rescaled) {
                BuildShapes(c, body, ScaleToBody(pose.scale));
                reshaped = true;
            }
        };
        if (r.own) update(*r.own);
        if (r.rb)
            for (Collider2D* c : r.rb->m_Live.colliders) update(*c);
    } else {
        r.scale = pose.scale;
        for (Collider2D* c : r.rb->m_Live.colliders) {
            if (c->gameObject().layer() != c->m_Live.filterLayer) Refilter(*c);
            const Affine2 toBody = ToBody(*c, *r.rb, pose);
            // Two reasons to rebuild: the geometry was changed, which raises the version, or the
            // child moved, turned or scaled against its body beyond rounding.
            if (c->m_ShapeVersion != c->m_Live.builtVersion || !SameAffine(toBody, c->m_Live.builtToBody)) {
                BuildShapes(*c, body, toBody);
                reshaped = true;
            }
        }
    }
    if (!reshaped) return;
    // Skipped when nothing was rebuilt; otherwise the new area has changed what Box2D holds as
    // mass and the old support may be gone, so mass, neighbours and the body itself are brought up
    // to date.
    if (r.rb) RefreshMass(*r.rb);
    WakeTouching(body);
    if (body->GetType() != b2_staticBody) body->SetAwake(true);
}

bool PhysicsBridge::AnyAwake() const {
    for (const b2Body* b = m_World.GetBodyList(); b; b = b->GetNext())
        if (b->GetType() != b2_staticBody && b->IsAwake() && b->IsEnabled()) return true;
    return false;
}

void PhysicsBridge::Step(float dt, int velocityIterations, int positionIterations) {
    Sync();
    m_Events.clear();
    // With every body asleep (a settled pile, nothing moved by code: Sync wakes what it moves)
    // Box2D's step would move nothing and report nothing; it would only walk its lists. Contacts
    // of shapes made since are found at the next step that runs, before anything can touch.
    if (AnyAwake()) m_World.Step(dt, velocityIterations, positionIterations);
    // Runs before transforms are written, so bodies and fixtures given up during the step are gone
    // by then. Deliver comes last: handlers see the transforms after the step and may destroy
    // objects freely, as the world is no longer locked.
    FlushDeferred();
    WriteBack();
    Deliver();
}

void PhysicsBridge::WriteBack() {
    m_Cache.BeginPass();
    // Serves as the mark of the latest step: a record whose writtenStep equals it was moved by
    // this step. Sleeping bodies keep an older number and are not blended by ApplyDrawnPoses.
    ++m_Steps;
    for (Record& r : m_Records) {
        const b2Body* body = r.body;
        if (!r.rb || body->GetType() == b2_staticBody || !body->IsAwake() || !body->IsEnabled()) continue;
        const Vec2 position = FromB2(body->GetPosition());
        const float rotation = body->GetAngle() * kDegreesPerRadian;
        // A body that has gone to infinity or NaN is not written, so the object keeps its last
        // good transform.
        if (!Finite(position) || !std::isfinite(rotation)) continue;
        // Where the step started from: what the last step wrote, or where code has put it since.
        r.drawFrom = r.transform->anchoredPosition();
        r.drawFromRotation = r.transform->localRotation();
        const PoseCache::Pose back = m_Cache.Write(*r.transform, position, rotation);
        r.drawTo = r.transform->anchoredPosition();
        r.drawToRotation = r.transform->localRotation();
        r.writtenStep = m_Steps;
        // Storing the read-back pose together with the inputs lets the next sync skip this body if
        // no code touches it in between.
        r.position = back.position;
        r.rotation = back.rotation;
        r.inputs = m_Cache.InputsOf(*r.transform);
    }
}

void PhysicsBridge::ApplyDrawnPoses(float alpha) {
    // Earlier drawn poses are undone first; a transform still showing one would fail the
    // comparison with drawTo below and be taken for moved by code.
    RestoreDrawnPoses();
    // The negated test turns away NaN as well as negative values.
    if (m_Steps == 0 || !(alpha >= 0)) return;
    alpha = std::min(alpha, 1.f);
    for (const Record& r : m_Records) {
        if (r.writtenStep != m_Steps || !r.rb) continue;
        Transform& t = *r.transform;
        // Code (a merge, a tween, the dropper) moved it after the step: draw it where it was put.
        if (t.anchoredPosition() != r.drawTo || t.localRotation() != r.drawToRotation) continue;
        if (r.drawFrom == r.drawTo && r.drawFromRotation == r.drawToRotation) continue;
        m_Drawn.push_back(DrawnPose{Handle<GameObject>(r.object), r.drawTo, r.drawToRotation});
        // Blends between the poses before and after the step: from 100 to 110 with alpha 0.25
        // draws at 102.5. These are not simulation poses, so RestoreDrawnPoses has to run before
        // the next sync, which would otherwise move the bodies to them.
        t.SetAnchoredPosition(r.drawFrom + (r.drawTo - r.drawFrom) * alpha);
        t.SetLocalRotation(r.drawFromRotation + (r.drawToRotation - r.drawFromRotation) * alpha);
    }
}

void PhysicsBridge::RestoreDrawnPoses() {
    // Puts back the exact values WriteBack left, so the stored pose and inputs match again.
    // Objects destroyed since give nullptr.
    for (const DrawnPose& d : m_Drawn)
        if (GameObject* o = d.object.Get()) {
            o->transform().SetAnchoredPosition(d.anchored);
            o->transform().SetLocalRotation(d.rotation);
        }
    m_Drawn.clear();
}

// --- Box2D callbacks: read and record only ----------------------------------------------------

bool PhysicsBridge::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    const Collider2D* ca = ColliderOf(a);
    const Collider2D* cb = ColliderOf(b);
    // A fixture waiting for destruction has no collider any more and meets nothing.
    if (!ca || !cb) return false;
    // Bit j of row i says whether layers i and j meet: for layers 9 and 10, row 9 is shifted right
    // by 10 and its lowest bit taken. Triggers go through the same matrix.
    return (physics_detail::CollisionRow(SafeLayer(ca->m_Live.filterLayer)) >> SafeLayer(cb->m_Live.filterLayer)) & 1u;
}

void PhysicsBridge::BeginContact(b2Contact* contact) {
    const b2Fixture* fa = contact->GetFixtureA();
    const b2Fixture* fb = contact->GetFixtureB();
    Collider2D* ca = ColliderOf(fa);
    Collider2D* cb = ColliderOf(fb);
    if (!ca || !cb) return;
    // Sub-stepping may report a pair again within one step; it began once.
    for (const ContactEvent& e : m_Events)
        if (e.fixtureA == fa && e.fixtureB == fb) return;
    ContactEvent e;
    e.a = ca;
    e.b = cb;
    // Kept as handles, because a handler for an earlier event may destroy them before this one is
    // delivered. The fixture pointers only serve to recognise a repeated pair.
    e.bodyA = ca->m_Live.attached;
    e.bodyB = cb->m_Live.attached;
    e.fixtureA = fa;
    e.fixtureB = fb;
    e.trigger = fa->IsSensor() || fb->IsSensor();
    const b2Body* ba = fa->GetBody();
    const b2Body* bb = fb->GetBody();
    if (e.trigger) {
        // Box2D computes no contact points for sensors, so the count stays as it was and the
        // difference of the centre velocities has to do.
        const b2Vec2 v = ba->GetLinearVelocity() - bb->GetLinearVelocity();
        e.velocityAB = {v.x, v.y};
    } else {
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        e.count = std::min(contact->GetManifold()->pointCount, 2);
        for (int i = 0; i < e.count; ++i) {
            e.points[i] = FromB2(wm.points[i]);
            e.separations[i] = wm.separations[i] * kCanvasUnitsPerMetre;
        }
        e.normal = {wm.normal.x, wm.normal.y};
        // Spin counts at the contact point, so velocities are taken there, or at A's centre of
        // mass if there is no point. The stored value is A minus B: A falling at 5 m/s onto a
        // resting B gives (0, -5).
        const b2Vec2 at = e.count > 0 ? wm.points[0] : ba->GetWorldCenter();
        const b2Vec2 v = ba->GetLinearVelocityFromWorldPoint(at) - bb->GetLinearVelocityFromWorldPoint(at);
        e.velocityAB = {v.x, v.y};
    }
    m_Events.push_back(e);
}

// --- notifications ---------------------------------------------------------------------------

void PhysicsBridge::Deliver() {
    if (m_Events.empty()) return;
    // Handlers run game code, so the loop walks a list of its own that changes to m_Events cannot
    // disturb. Side A of a pair hears of the contact before side B.
    std::vector<ContactEvent> events;
    events.swap(m_Events);
    for (const ContactEvent& e : events) {
        DeliverSide(e, true);
        DeliverSide(e, false);
    }
}

void PhysicsBridge::DeliverSide(const ContactEvent& e, bool sideA) {
    const Handle<Collider2D>& selfHandle = sideA ? e.a : e.b;
    const Handle<Collider2D>& otherHandle = sideA ? e.b : e.a;
    const Handle<Rigidbody2D>& selfBody = sideA ? e.bodyA : e.bodyB;
    const Handle<Rigidbody2D>& otherBody = sideA ? e.bodyB : e.bodyA;
    // Looks at the object's active state, not at whether the collider itself is enabled.
    auto live = [](const Handle<Collider2D>& h) -> Collider2D* {
        Collider2D* c = h.Get();
        return c && c->gameObject().activeInHierarchy() ? c : nullptr;
    };
    Collider2D* self = live(selfHandle);
    if (!self || !live(otherHandle)) return;

    // The collider's object hears of it, and its body's object when that is another one.
    Handle<GameObject> receivers[2] = {&self->gameObject(), nullptr};
    // A collider on a child reports to the child and to the parent holding the body; when both are
    // the same object, the second place stays empty and it is called once.
    if (Rigidbody2D* rb = selfBody.Get(); rb && &rb->gameObject() != &self->gameObject()) receivers[1] = &rb->gameObject();

    for (const Handle<GameObject>& receiver : receivers) {
        GameObject* object = receiver.Get();
        if (!object || !object->activeInHierarchy()) continue;
        // Handlers may add or remove components: walk a list of handles.
        std::vector<Handle<Component>> snapshot;
        snapshot.reserve(object->Components().size());
        for (const auto& comp : object->Components()) snapshot.emplace_back(comp.get());
        for (const Handle<Component>& h : snapshot) {
            Component* comp = h.Get();
            if (!comp || !comp->isActiveAndEnabled()) continue;
            // Checked again before every call: an earlier handler may have killed either side.
            self = live(selfHandle);
            Collider2D* other = live(otherHandle);
            // Returning rather than skipping ends this side's calls for both receivers, since the
            // pair no longer exists.
            if (!self || !other) return;
            if (e.trigger) {
                comp->OnTriggerEnter2D(*other);
                continue;
            }
            Collision2D collision;
            collision.collider = other;
            collision.otherCollider = self;
            collision.rigidbody = otherBody.Get();
            collision.otherRigidbody = selfBody.Get();
            collision.gameObject = &other->gameObject();
            collision.transform = &other->transform();
            collision.contactCount = e.count;
            // Each side wants the normal pointing towards itself and its own velocity minus the
            // other's. With A above B, Box2D's normal is (0, -1): A receives (0, 1) and B (0, -1).
            // A velocityAB of (0, -5) goes unchanged to A and as (0, 5) to B.
            const float side = sideA ? -1.f : 1.f;  // Box2D's normal points from A to B
            for (int i = 0; i < e.count; ++i)
                collision.contacts[i] = {e.points[i], e.normal * side, e.separations[i]};
            collision.relativeVelocity = e.velocityAB * -side;
            comp->OnCollisionEnter2D(collision);
        }
    }
}

// --- ray casts -------------------------------------------------------------------------------

RaycastHit2D PhysicsBridge::Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask) {
    const float len = direction.Length();
    // Written as a negated greater-than so that a NaN length is refused too. An infinite distance
    // passes and is cut to kMaxRayLength below.
    if (!(len > 1e-12f) || !Finite(origin) || !Finite(direction) || std::isnan(distance)) {
        Log::Warning(kTag, "Raycast needs a finite origin and a direction that is not zero; nothing is hit");
        return {};
    }
    distance = std::min(distance, kMaxRayLength);
    if (!(distance > 1e-4f)) return {};
    // Dividing by the length lets the direction have any size: (0, -2) with distance 300 ends 300
    // units below the origin.
    const Vec2 end = origin + direction * (distance / len);
    // The members up to m_RayLength are the arguments and the result of ReportFixture, which Box2D
    // calls during the cast.
    m_RayMask = layerMask;
    m_RayHitsTriggers = Physics2D::queriesHitTriggers();
    m_RayHit = {};
    m_RayLength = distance;
    m_World.RayCast(this, ToB2(origin), ToB2(end));
    RaycastHit2D hit = m_RayHit;
    // Cleared so that no pointers to colliders stay behind after the call.
    m_RayHit = {};
    return hit;
}

float PhysicsBridge::ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) {
    Collider2D* c = ColliderOf(fixture);
    // Returning -1 tells Box2D to act as if this fixture were not there and go on at full length.
    if (!c) return -1;
    // Uses the object's layer as it is now, whereas ShouldCollide uses the one stored at the last
    // refilter.
    if (!((m_RayMask >> SafeLayer(c->gameObject().layer())) & 1u)) return -1;
    if (fixture->IsSensor() && !m_RayHitsTriggers) return -1;
    m_RayHit.collider = c;
    m_RayHit.rigidbody = c->m_Live.attached;
    m_RayHit.transform = &c->transform();
    m_RayHit.point = FromB2(point);
    m_RayHit.normal = {normal.x, normal.y};
    m_RayHit.fraction = fraction;
    m_RayHit.distance = fraction * m_RayLength;
    // Returning the fraction cuts the ray at this point, so later reports can only be nearer and
    // may overwrite the hit without a comparison. Fraction 0.25 on a ray of 400 units is a
    // distance of 100.
    return fraction;  // keep looking for a closer one
}

// --- destruction while Box2D is locked -------------------------------------------------------

void PhysicsBridge::DestroyBodySafely(b2Body* body) {
    WakeTouching(body);
    // Fixtures of this body waiting to go would outlive it otherwise.
    if (!m_DeadFixtures.empty())
        m_DeadFixtures.erase(std::remove_if(m_DeadFixtures.begin(), m_DeadFixtures.end(),
                                            [body](const b2Fixture* f) { return f->GetBody() == body; }),
                             m_DeadFixtures.end());
    if (!m_World.IsLocked()) {
        m_World.DestroyBody(body);
        return;
    }
    // Until the flush the body still takes part in the running step; without their pointers its
    // fixtures are ignored by the filter and by BeginContact, and the components are free to go.
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) f->GetUserData().pointer = 0;
    body->GetUserData().pointer = 0;
    m_DeadBodies.push_back(body);
}

void PhysicsBridge::DestroyFixtureSafely(b2Fixture* fixture) {
    if (!m_World.IsLocked()) {
        fixture->GetBody()->DestroyFixture(fixture);
        return;
    }
    fixture->GetUserData().pointer = 0;
    m_DeadFixtures.push_back(fixture);
}

void PhysicsBridge::FlushDeferred() {
    if (m_World.IsLocked()) return;
    // Fixtures go before bodies, because destroying a body frees its fixtures; DestroyBodySafely
    // has already taken those of dying bodies off this list.
    for (b2Fixture* f : m_DeadFixtures) {
        b2Body* body = f->GetBody();
        body->DestroyFixture(f);
        // The mass could not be refreshed while the world was locked, so it is done here for
        // bodies that still have a component.
        if (auto* rb = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer)) RefreshMass(*rb);
    }
    m_DeadFixtures.clear();
    for (b2Body* b : m_DeadBodies) m_World.DestroyBody(b);
    m_DeadBodies.clear();
}

}  // namespace eng
