#pragma once
// Position, rotation and scale of a scene object, with the rectangle of interface layout.
#include <cstdint>

#include "engine/core/Math.h"

namespace eng {

class GameObject;

/// Every GameObject has exactly one Transform, owned by the object. It is also the object's layout
/// rectangle: anchors into the parent's rectangle, a pivot and a size. The stored position is the
/// anchored position (pivot relative to the anchor reference point), so a child keeps its place
/// relative to its anchors when the parent is resized; for a parent without a rectangle (size 0)
/// the anchored position and the local position are the same.
class Transform {
public:
    explicit Transform(GameObject& owner) : m_Owner(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    [[nodiscard]] GameObject& gameObject() const { return m_Owner; }
    [[nodiscard]] Transform* parent() const;

    // Local space (relative to the parent), canvas units and degrees.
    [[nodiscard]] Vec3 localPosition() const;
    void SetLocalPosition(Vec3 p);
    [[nodiscard]] float localRotation() const { return m_Rotation; }  ///< z rotation, degrees
    void SetLocalRotation(float degrees) { m_Rotation = degrees, ++m_Edits; }
    [[nodiscard]] Vec3 localScale() const { return m_Scale; }
    void SetLocalScale(Vec3 s) { m_Scale = s, ++m_Edits; }

    // World space (the scene's root space), canvas units and degrees.
    [[nodiscard]] Vec3 position() const;
    void SetPosition(Vec3 p);
    [[nodiscard]] float rotation() const;
    void SetRotation(float degrees);
    /// Product of the scales up the chain (x and y), ignoring rotation shear.
    [[nodiscard]] Vec2 lossyScale() const;

    /// Local-to-world matrix of this object.
    [[nodiscard]] Affine2 LocalToWorld() const;
    [[nodiscard]] Affine2 LocalMatrix() const;
    [[nodiscard]] Vec2 TransformPoint(Vec2 local) const { return LocalToWorld().Apply(local); }
    [[nodiscard]] Vec2 InverseTransformPoint(Vec2 world) const { return LocalToWorld().Inverse().Apply(world); }

    // Layout rectangle.
    [[nodiscard]] Vec2 anchorMin() const { return m_AnchorMin; }
    [[nodiscard]] Vec2 anchorMax() const { return m_AnchorMax; }
    [[nodiscard]] Vec2 pivot() const { return m_Pivot; }
    [[nodiscard]] Vec2 sizeDelta() const { return m_SizeDelta; }
    [[nodiscard]] Vec2 anchoredPosition() const { return m_Anchored; }
    void SetAnchorMin(Vec2 v) { m_AnchorMin = v, ++m_Edits; }
    void SetAnchorMax(Vec2 v) { m_AnchorMax = v, ++m_Edits; }
    void SetPivot(Vec2 v) { m_Pivot = v, ++m_Edits; }
    void SetSizeDelta(Vec2 v) { m_SizeDelta = v, ++m_Edits; }
    void SetAnchoredPosition(Vec2 v) { m_Anchored = v, ++m_Edits; }
    /// The rectangle in local space: its lower-left corner is -pivot * size.
    [[nodiscard]] Rect rect() const;
    /// Sets the size along both axes so that rect().Size() becomes `size` (anchors kept).
    void SetSize(Vec2 size);
    /// Anchors at the parent's corners with the given insets (left, bottom, right, top).
    void StretchToParent(float left = 0, float bottom = 0, float right = 0, float top = 0);
    /// Resets local position, rotation and scale (not the rectangle).
    void ResetLocal();
    /// Goes up with every change of the local values above (any setter, even to the same value):
    /// the same count means nothing was changed since it was read.
    [[nodiscard]] uint32_t edits() const { return m_Edits; }

private:
    [[nodiscard]] Vec2 AnchorReference() const;

    GameObject& m_Owner;
    Vec2 m_Anchored{};
    float m_Z = 0;
    float m_Rotation = 0;
    Vec3 m_Scale = Vec3::One();
    Vec2 m_AnchorMin{0.5f, 0.5f};
    Vec2 m_AnchorMax{0.5f, 0.5f};
    Vec2 m_Pivot{0.5f, 0.5f};
    Vec2 m_SizeDelta{};
    uint32_t m_Edits = 0;

    friend class GameObject;
};

using RectTransform = Transform;

}  // namespace eng
