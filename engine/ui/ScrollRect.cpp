/*
 * Scrolls a content transform behind a viewport by drag, wheel, inertia and spring. GetBounds puts
 * both boxes into view space, CalculateOffset finds the shift that closes a gap at an edge, and
 * the drag, wheel and LateUpdate paths add it to a wanted position that SetContentPosition writes
 * and reports. Offsets live in view space but anchoredPosition lives in the space of the content's
 * parent, so values are converted on the way. OnBeginDrag stores the start that OnDrag measures
 * from, and LateUpdate samples the velocity that it uses up after release.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/CanvasWalk.h"
#include "engine/ui/UiJson.h"

namespace eng {
namespace {
// Compresses an overstretch so that it approaches the view size but does not reach it, keeping the
// sign. In a view of 200, 100 past the edge becomes about 43.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize * (overStretching < 0 ? -1.f : 1.f);
}

/// A critically damped spring towards `target` (the usual game-engine smooth damp).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // Keeps the division below finite when the time is zero or negative.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    // Approximates exp(-x) without calling it: for x = 1 it gives about 0.368. The damping stays
    // stable for long frames.
    const float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // True when the step passed or reached the target from either side; it then lands exactly
    // there and stops, so the spring does not swing.
    if ((target - current > 0) == (out > target)) {
        out = target;
        velocity = 0;
    }
    return out;
}

float Get(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }
void Set(Vec2& v, int axis, float value) { (axis == 0 ? v.x : v.y) = value; }
}  // namespace

// Without a viewport the object's own rectangle is the view.
Transform* ScrollRect::ViewTransform() const {
    GameObject* v = viewport.Get();
    return v ? &v->transform() : &transform();
}

// Returns false, leaving both boxes untouched, when there is no content.
bool ScrollRect::GetBounds(Bounds& view, Bounds& cb) const {
    GameObject* c = content.Get();
    if (!c) return false;
    Transform* vt = ViewTransform();
    const Rect vr = vt->rect();
    view = {vr.Min(), vr.Max()};
    // Goes from content space through the world into view space, so scale or rotation anywhere
    // between the two is accounted for.
    const Affine2 m = vt->LocalToWorld().Inverse() * c->transform().LocalToWorld();
    const Rect r = c->transform().rect();
    const Vec2 p[4] = {m.Apply(r.Min()), m.Apply({r.x + r.width, r.y}), m.Apply(r.Max()), m.Apply({r.x, r.y + r.height})};
    // Takes the extremes of all four corners, since after a rotation two opposite corners would
    // not enclose the content.
    Vec2 lo = p[0], hi = p[0];
    for (const Vec2& q : p) {
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
    }
    // Content smaller than the view counts as view-sized, placed by its pivot: a list with its
    // pivot at the top rests against the top.
    Vec2 size = hi - lo, center = (lo + hi) * 0.5f;
    const Vec2 excess = view.Size() - size;
    const Vec2 pivot = c->transform().pivot();
    for (int axis = 0; axis < 2; ++axis)
        if (Get(excess, axis) > 0) {
            // For a view from 0 to 100 and content from 60 to 100 with its pivot at the top, the
            // excess is 60 and the centre moves from 80 to 50. The box then covers 0 to 100 and no
            // correction is needed.
            Set(center, axis, Get(center, axis) - Get(excess, axis) * (Get(pivot, axis) - 0.5f));
            Set(size, axis, Get(view.Size(), axis));
        }
    cb = {center - size * 0.5f, center + size * 0.5f};
    return true;
}

// Converts a distance, not a point, so only the linear part of the matrices applies. A content
// without a parent is treated as living in world space.
Vec2 ScrollRect::ViewToContentParent(Vec2 d) const {
    GameObject* c = content.Get();
    if (!c) return d;
    Transform* parent = c->transform().parent();
    Transform* vt = ViewTransform();
    if (parent == vt) return d;
    const Affine2 toWorld = vt->LocalToWorld();
    const Affine2 fromWorld = parent ? parent->LocalToWorld().Inverse() : Affine2{};
    return fromWorld.ApplyVector(toWorld.ApplyVector(d));
}

// The reverse of ViewToContentParent, used to test a planned move against the view.
Vec2 ScrollRect::ContentParentToView(Vec2 d) const {
    GameObject* c = content.Get();
    if (!c) return d;
    Transform* parent = c->transform().parent();
    Transform* vt = ViewTransform();
    if (parent == vt) return d;
    const Affine2 toWorld = parent ? parent->LocalToWorld() : Affine2{};
    return vt->LocalToWorld().Inverse().ApplyVector(toWorld.ApplyVector(d));
}

// delta is a move not yet made, in view space; the result is what must be added to it to leave no
// gap. Zero means the move is fine or movement is unrestricted.
Vec2 ScrollRect::CalculateOffset(Vec2 delta) const {
    Vec2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    Bounds view, cb;
    if (!GetBounds(view, cb)) return offset;
    const Vec2 lo = cb.min + Axes(delta), hi = cb.max + Axes(delta);
    if (horizontal) {
        const float minOffset = view.min.x - lo.x, maxOffset = view.max.x - hi.x;
        // With a view from 0 to 100 and content from 20 to 220 the offset is -20. GetBounds makes
        // content at least view-sized, so only one end of an axis can show a gap; the small
        // tolerance ignores rounding.
        if (minOffset < -0.001f)
            offset.x = minOffset;
        else if (maxOffset > 0.001f)
            offset.x = maxOffset;
    }
    if (vertical) {
        const float minOffset = view.min.y - lo.y, maxOffset = view.max.y - hi.y;
        if (maxOffset > 0.001f)
            offset.y = maxOffset;
        else if (minOffset < -0.001f)
            offset.y = minOffset;
    }
    return offset;
}

// 0 means the lower edges of content and view meet, 1 the upper ones. With a view of 100 and
// content of 300, a gap of 50 over 200 hidden gives 0.25. Values are not clamped, so an
// overstretched content reads outside 0 to 1.
Vec2 ScrollRect::normalizedPosition() const {
    Bounds view, cb;
    if (!GetBounds(view, cb)) return {};
    Vec2 out;
    for (int axis = 0; axis < 2; ++axis) {
        const float hidden = Get(cb.Size(), axis) - Get(view.Size(), axis);
        const float gap = Get(view.min, axis) - Get(cb.min, axis);
        if (hidden <= 0.001f)
            Set(out, axis, gap > 0.001f ? 1.f : 0.f);
        else
            Set(out, axis, gap / hidden);
    }
    return out;
}

void ScrollRect::SetNormalizedPosition(Vec2 value) {
    GameObject* c = content.Get();
    Bounds view, cb;
    if (!c || !GetBounds(view, cb)) return;
    Vec2 deltaView;
    for (int axis = 0; axis < 2; ++axis) {
        const float v = Clamp01(Get(value, axis));
        const float hidden = Get(cb.Size(), axis) - Get(view.Size(), axis);
        // The inverse of normalizedPosition: 0.25 with 200 hidden puts the content's lower edge 50
        // below that of the view.
        const float wantMin = Get(view.min, axis) - v * hidden;
        Set(deltaView, axis, wantMin - Get(cb.min, axis));
    }
    // Leftover inertia would carry the content away from the requested position.
    m_Velocity = {};
    SetContentPosition(c->transform().anchoredPosition() + ViewToContentParent(deltaView));
}

// The other axis is read and written back, so it is clamped to 0 to 1 too, and the velocity of
// both axes is cleared.
void ScrollRect::SetVerticalNormalizedPosition(float value) {
    SetNormalizedPosition({normalizedPosition().x, value});
}

void ScrollRect::SetHorizontalNormalizedPosition(float value) {
    SetNormalizedPosition({value, normalizedPosition().y});
}

// Every position change in this class ends here, so a disabled axis keeps its value whatever the
// caller computed. Moves under 0.0001 are dropped without an event.
void ScrollRect::SetContentPosition(Vec2 p) {
    GameObject* c = content.Get();
    if (!c) return;
    const Vec2 old = c->transform().anchoredPosition();
    if (!horizontal) p.x = old.x;
    if (!vertical) p.y = old.y;
    if (std::fabs(p.x - old.x) < 1e-4f && std::fabs(p.y - old.y) < 1e-4f) return;
    c->transform().SetAnchoredPosition(p);
    onValueChanged.Invoke(normalizedPosition());
}

// A press stops moving content even if no drag follows.
void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    m_Velocity = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    GameObject* c = content.Get();
    if (e.button != PointerButton::Left || !c) return;
    // If the point cannot be converted, m_Dragging is not set and the following OnDrag calls do
    // nothing.
    if (!ScreenToLocalPoint(*ViewTransform(), e.position, m_PointerStart)) return;
    m_ContentStart = c->transform().anchoredPosition();
    m_Dragging = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    GameObject* c = content.Get();
    if (!m_Dragging || e.button != PointerButton::Left || !c) return;
    Vec2 local;
    if (!ScreenToLocalPoint(*ViewTransform(), e.position, local)) return;
    // Measured from the start of the drag, not from the last event, so rubber band corrections do
    // not pile up.
    Vec2 position = m_ContentStart + ViewToContentParent(Axes(local - m_PointerStart));
    const Vec2 current = c->transform().anchoredPosition();
    const Vec2 offset = CalculateOffset(ContentParentToView(position - current));
    const Vec2 offsetParent = ViewToContentParent(offset);
    // Puts the content exactly at the edge. Clamped movement stays there; elastic movement then
    // gives back a reduced part: for an offset of -100 in a view of 200 it ends about 43 past the
    // edge.
    position += offsetParent;
    if (movementType == MovementType::Elastic) {
        Bounds view, cb;
        if (GetBounds(view, cb)) {
            if (offset.x != 0) position.x -= RubberDelta(offsetParent.x, view.Size().x);
            if (offset.y != 0) position.y -= RubberDelta(offsetParent.y, view.Size().y);
        }
    }
    SetContentPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    // The velocity is left alone, as LateUpdate continues from it.
    m_Dragging = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
    GameObject* c = content.Get();
    if (!c) return;
    Vec2 wheel = e.scrollDelta;
    // A vertical list also scrolls with a sideways wheel, and the other way round.
    if (vertical && !horizontal) {
        // The larger of the two wheel directions wins, so a sideways wheel drives a vertical list
        // without adding to a normal turn.
        if (std::fabs(wheel.x) > std::fabs(wheel.y)) wheel.y = wheel.x;
        wheel.x = 0;
    } else if (horizontal && !vertical) {
        if (std::fabs(wheel.y) > std::fabs(wheel.x)) wheel.x = wheel.y;
        wheel.y = 0;
    }
    // Turning the wheel away from you shows what lies above: the content moves down.
    const Vec2 moveView{-wheel.x * scrollSensitivity, -wheel.y * scrollSensitivity};
    Vec2 position = c->transform().anchoredPosition() + ViewToContentParent(moveView);
    // Only clamped movement is held back here. Elastic content may pass the edge and is pulled
    // back by LateUpdate.
    if (movementType == MovementType::Clamped)
        position += ViewToContentParent(CalculateOffset(ContentParentToView(position - c->transform().anchoredPosition())));
    m_Velocity = {};
    SetContentPosition(position);
}

void ScrollRect::LateUpdate() {
    GameObject* c = content.Get();
    if (!c) return;
    const float dt = Time::unscaledDeltaTime();
    const Vec2 offset = CalculateOffset({});
    // Content at rest inside its limits skips the block. The time check also avoids running the
    // spring in a paused frame.
    if (!m_Dragging && dt > 0 && (offset.x != 0 || offset.y != 0 || m_Velocity.x != 0 || m_Velocity.y != 0)) {
        Vec2 position = c->transform().anchoredPosition();
        const Vec2 offsetParent = ViewToContentParent(offset);
        for (int axis = 0; axis < 2; ++axis) {
            if ((axis == 0 && !horizontal) || (axis == 1 && !vertical)) {
                Set(m_Velocity, axis, 0);
                continue;
            }
            float v = Get(m_Velocity, axis);
            if (movementType == MovementType::Elastic && Get(offset, axis) != 0) {
                const float p = Get(position, axis);
                // The spring aims at the position without a gap, with elasticity as its smoothing
                // time. It goes before inertia, so content past an edge returns instead of
                // coasting on.
                Set(position, axis, SmoothDamp(p, p + Get(offsetParent, axis), v, elasticity, dt));
                if (std::fabs(v) < 1) v = 0;
            } else if (inertia) {
                // The rate is the share of speed left after one second, whatever the frame rate:
                // with 0.25, half a second leaves half the speed. Below 1 unit per second the
                // motion is cut off.
                v *= std::pow(std::clamp(decelerationRate, 0.f, 1.f), dt);
                if (std::fabs(v) < 1) v = 0;
                Set(position, axis, Get(position, axis) + v * dt);
            } else {
                v = 0;
            }
            Set(m_Velocity, axis, v);
        }
        if (movementType == MovementType::Clamped)
            position += ViewToContentParent(CalculateOffset(ContentParentToView(position - c->transform().anchoredPosition())));
        SetContentPosition(position);
    }
    const Vec2 now = c->transform().anchoredPosition();
    // Skipped without a previous position, since the difference would not be a real movement.
    if (m_Dragging && inertia && dt > 0 && m_HasPrev) {
        const Vec2 fresh = (now - m_PrevPosition) / dt;
        // Blends in the newest speed with weight 10 * dt, 0.2 for a frame of 0.02 s and at most 1.
        // This evens out jerky pointer events, and holding still before release lets the speed
        // fade.
        m_Velocity = Vec2::Lerp(m_Velocity, fresh, std::min(1.f, dt * 10));
    }
    // Recorded while not dragging too, so the first frame of a drag has a fresh value to compare
    // with.
    m_PrevPosition = now;
    m_HasPrev = true;
}

void ScrollRect::Awake() {
    if (const Component* original = m_CopyOrigin.TakeOriginal(this)) {
        RemapRef(content, *original, *this);
        RemapRef(viewport, *original, *this);
    }
}

void ScrollRect::OnDisable() {
    m_Dragging = false;
    m_Velocity = {};
    // Otherwise a move made while disabled could count as speed once the object is back.
    m_HasPrev = false;
}

void ScrollRect::Load(const nlohmann::json& props, TemplateContext& context) {
    horizontal = uijson::Bool(props, "horizontal", horizontal);
    vertical = uijson::Bool(props, "vertical", vertical);
    movementType = uijson::Enum<MovementType>(props, "movementType",
                                              {{"Unrestricted", MovementType::Unrestricted},
                                               {"Elastic", MovementType::Elastic},
                                               {"Clamped", MovementType::Clamped}},
                                              movementType);
    elasticity = uijson::Float(props, "elasticity", elasticity);
    inertia = uijson::Bool(props, "inertia", inertia);
    decelerationRate = uijson::Float(props, "decelerationRate", decelerationRate);
    scrollSensitivity = uijson::Float(props, "scrollSensitivity", scrollSensitivity);
    // Takes the node as given, so a null result clears the reference.
    uijson::ResolveNode(context, *this, uijson::String(props, "content", ""), [this](GameObject* node) { content = node; });
    uijson::ResolveNode(context, *this, uijson::String(props, "viewport", ""), [this](GameObject* node) { viewport = node; });
}

}  // namespace eng
