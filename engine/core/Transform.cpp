/*
 * Derives a transform's rectangle, position, rotation and scale from its stored anchored values
 * and its chain of parents. Nothing derived is cached: each query walks up through the owners'
 * parents, so a change in a parent shows at the next call. Setters for derived values run the same
 * arithmetic backwards and store the result relative to the parent.
 */
#include "engine/core/Transform.h"

#include "engine/core/GameObject.h"

namespace eng {

Transform* Transform::parent() const {
    GameObject* p = m_Owner.GetParent();
    return p ? &p->transform() : nullptr;
}

Rect Transform::rect() const {
    Vec2 parentSize{};
    // The recursion ends at the root, whose parent size is zero, leaving its size delta as its
    // whole size.
    if (Transform* p = parent()) parentSize = p->rect().Size();
    const Vec2 size = parentSize.Scaled(m_AnchorMax - m_AnchorMin) + m_SizeDelta;
    return {-m_Pivot.x * size.x, -m_Pivot.y * size.y, size.x, size.y};
}

void Transform::SetSize(Vec2 size) {
    ++m_Edits;
    Vec2 parentSize{};
    if (Transform* p = parent()) parentSize = p->rect().Size();
    // Solves rect() for the size delta: a parent 200 wide with anchors 0 to 1 and a wanted width
    // of 150 stores -50.
    m_SizeDelta = size - parentSize.Scaled(m_AnchorMax - m_AnchorMin);
}

void Transform::StretchToParent(float left, float bottom, float right, float top) {
    ++m_Edits;
    m_AnchorMin = {0, 0};
    m_AnchorMax = {1, 1};
    // With stretched anchors the rectangle is the parent's minus the insets; the anchored
    // position moves the pivot by the difference of the insets.
    m_SizeDelta = {-(left + right), -(bottom + top)};
    // With left 10, right 30 and pivot 0.5, x is 5 - 15 = -10.
    m_Anchored = {left * (1 - m_Pivot.x) - right * m_Pivot.x, bottom * (1 - m_Pivot.y) - top * m_Pivot.y};
}

void Transform::ResetLocal() {
    ++m_Edits;
    // Stores minus the anchor reference, so the anchored position need not be zero.
    SetLocalPosition({0, 0, 0});
    m_Rotation = 0;
    m_Scale = Vec3::One();
}

Vec2 Transform::AnchorReference() const {
    Transform* p = parent();
    if (!p) return {};
    const Rect pr = p->rect();
    if (pr.width == 0 && pr.height == 0) return {};
    const Vec2 amin = pr.Min() + pr.Size().Scaled(m_AnchorMin);
    const Vec2 amax = pr.Min() + pr.Size().Scaled(m_AnchorMax);
    // The pivot picks the point between the anchors; when both anchors coincide it has no effect.
    return amin + (amax - amin).Scaled(m_Pivot);
}

Vec3 Transform::localPosition() const { return Vec3(AnchorReference() + m_Anchored, m_Z); }

void Transform::SetLocalPosition(Vec3 p) {
    ++m_Edits;
    m_Anchored = p.XY() - AnchorReference();
    m_Z = p.z;
}

Affine2 Transform::LocalMatrix() const {
    return Affine2::TRS(localPosition().XY(), m_Rotation, {m_Scale.x, m_Scale.y});
}

Affine2 Transform::LocalToWorld() const {
    Affine2 m = LocalMatrix();
    // Each parent multiplies from the left, so a point passes through this object's matrix first
    // and the root's last.
    for (Transform* p = parent(); p; p = p->parent()) m = p->LocalMatrix() * m;
    return m;
}

Vec3 Transform::position() const {
    Transform* p = parent();
    const Vec3 local = localPosition();
    if (!p) return local;
    float z = local.z;
    // Depth is a plain sum up the chain, untouched by rotation or scale.
    for (Transform* q = p; q; q = q->parent()) z += q->m_Z;
    return Vec3(p->LocalToWorld().Apply(local.XY()), z);
}

void Transform::SetPosition(Vec3 world) {
    ++m_Edits;
    Transform* p = parent();
    if (!p) {
        SetLocalPosition(world);
        return;
    }
    float parentZ = 0;
    for (Transform* q = p; q; q = q->parent()) parentZ += q->m_Z;
    // Undoes position(): the inverse matrix for x and y, a subtraction for z.
    SetLocalPosition(Vec3(p->LocalToWorld().Inverse().Apply(world.XY()), world.z - parentZ));
}

float Transform::rotation() const {
    float r = m_Rotation;
    for (Transform* p = parent(); p; p = p->parent()) r += p->m_Rotation;
    return r;
}

void Transform::SetRotation(float degrees) {
    ++m_Edits;
    float parentRotation = 0;
    for (Transform* p = parent(); p; p = p->parent()) parentRotation += p->m_Rotation;
    m_Rotation = degrees - parentRotation;
}

Vec2 Transform::lossyScale() const {
    Vec2 s{m_Scale.x, m_Scale.y};
    for (Transform* p = parent(); p; p = p->parent()) s = s.Scaled({p->m_Scale.x, p->m_Scale.y});
    return s;
}

}  // namespace eng
