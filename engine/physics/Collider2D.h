#pragma once
// Colliders: the shapes of bodies (circle, box, polygon, edge), with trigger flag and material.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class b2Body;
class b2Fixture;

namespace eng {

class PhysicsBridge;
class PhysicsMaterial2D;
class Rigidbody2D;

/// Base of the colliders. A collider is a shape of the nearest Rigidbody2D on its object or a
/// parent; without one it is static (a fixed body of its own at its object's place, which follows
/// the object when code moves it). Its shapes exist while it is enabled and its object active and
/// a PhysicsWorld runs. Geometry is given in the object's local canvas units and follows the
/// object's world scale (a circle takes the larger of the x and y scales). The object's layer
/// decides what the collider meets (Physics2D::IgnoreLayerCollision); changing the layer takes
/// effect at the next step. Like all Box2D polygons, boxes, polygons and edges carry a skin of
/// 1 canvas unit (b2_polygonRadius) around them; circles have none.
class Collider2D : public Component {
public:
    /// One convex piece in the object's local canvas units.
    struct Shape {
        enum class Kind { Circle, Polygon, Edge };
        Kind kind = Kind::Circle;
        Vec2 center;               ///< circle centre
        float radius = 0;          ///< circle radius
        std::vector<Vec2> points;  ///< polygon: 3 to 8 convex points; edge: 2 points
    };

    Collider2D() = default;
    Collider2D(const Collider2D&) = default;  ///< copies the settings (Instantiate), not the shapes
    ~Collider2D() override;

    /// A trigger detects others (OnTriggerEnter2D on both sides) without pushing them.
    [[nodiscard]] bool isTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    /// Shift of the shape from the object's pivot, local canvas units.
    [[nodiscard]] Vec2 offset() const { return m_Offset; }
    void SetOffset(Vec2 offset);

    /// The material (nullptr: the default one, friction 0.4 and bounciness 0).
    [[nodiscard]] const std::shared_ptr<PhysicsMaterial2D>& sharedMaterial() const { return m_Material; }
    void SetSharedMaterial(std::shared_ptr<PhysicsMaterial2D> material);
    /// Loads a material resource ("Material/Watermelon_small") and uses it; a missing or bad one
    /// gives the default material (the loader logs why). False then.
    bool SetMaterial(std::string_view resourcePath);
    [[nodiscard]] float friction() const;
    [[nodiscard]] float bounciness() const;

    /// The body this collider is a shape of, or nullptr while it is static or has no shapes.
    [[nodiscard]] Rigidbody2D* attachedRigidbody() const { return m_Live.attached; }
    /// True while the collider's Box2D shapes exist.
    [[nodiscard]] bool HasShapes() const { return !m_Live.fixtures.empty(); }

    /// The collider's pieces in its object's local canvas units (offset applied).
    virtual void GetShapes(std::vector<Shape>& out) const = 0;

    /// Template settings: "isTrigger", "offset" [x, y], "material" (a resource path), "enabled",
    /// and those of each kind ("radius", "size", "points").
    void Load(const nlohmann::json& props, TemplateContext& context) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    /// The kinds call this when their geometry changes; the shapes are rebuilt at once.
    void MarkShapeChanged();

private:
    friend class PhysicsBridge;

    /// Runtime state: not copied with the settings.
    struct Live {
        Live() = default;
        Live(const Live&) {}
        Live& operator=(const Live&) { return *this; }
        void Clear() {
            bridge = nullptr;
            attached = nullptr;
            ownBody = nullptr;
            fixtures.clear();
            index = -1;
            record = -1;
            builtVersion = 0;
            filterLayer = -1;
        }
        PhysicsBridge* bridge = nullptr;
        Rigidbody2D* attached = nullptr;    ///< body whose shapes these are
        b2Body* ownBody = nullptr;          ///< the static body of a collider without a Rigidbody2D
        std::vector<b2Fixture*> fixtures;
        int32_t index = -1;                 ///< place in the bridge's collider list
        int32_t record = -1;                ///< own static body: place in the bridge's sync list
        Affine2 builtToBody;                ///< local canvas units to body metres, as built
        uint32_t builtVersion = 0;
        int filterLayer = -1;               ///< the object's layer when the filter was last set
    };

    bool m_IsTrigger = false;
    Vec2 m_Offset;
    std::shared_ptr<PhysicsMaterial2D> m_Material;
    uint32_t m_ShapeVersion = 1;
    Live m_Live;
};

/// A circle.
class CircleCollider2D : public Collider2D {
public:
    /// Local canvas units (50 by default), scaled by the larger of the object's world x/y scales.
    [[nodiscard]] float radius() const { return m_Radius; }
    /// Negative values are taken as 0 (a body keeps a tiny circle of 0.5 canvas units).
    void SetRadius(float radius);
    void GetShapes(std::vector<Shape>& out) const override;
    void Load(const nlohmann::json& props, TemplateContext& context) override;

private:
    float m_Radius = 50;
};

/// An axis-aligned box in the object's local space.
class BoxCollider2D : public Collider2D {
public:
    /// Width and height, local canvas units (100 × 100 by default).
    [[nodiscard]] Vec2 size() const { return m_Size; }
    void SetSize(Vec2 size);
    void GetShapes(std::vector<Shape>& out) const override;
    void Load(const nlohmann::json& props, TemplateContext& context) override;

private:
    Vec2 m_Size{100, 100};
};

/// A closed polygon given by its outline (either winding). Concave outlines are cut into
/// triangles; an outline that crosses itself is cut as far as it goes (logged once).
class PolygonCollider2D : public Collider2D {
public:
    [[nodiscard]] const std::vector<Vec2>& points() const { return m_Points; }
    /// Local canvas units. Fewer than 3 points give no shape.
    void SetPoints(std::vector<Vec2> points);
    void GetShapes(std::vector<Shape>& out) const override;
    void Load(const nlohmann::json& props, TemplateContext& context) override;

private:
    std::vector<Vec2> m_Points{{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};
    mutable bool m_Reported = false;
};

/// An open line of segments, solid from both sides (walls, floors, container outlines).
class EdgeCollider2D : public Collider2D {
public:
    [[nodiscard]] const std::vector<Vec2>& points() const { return m_Points; }
    /// Local canvas units; fewer than 2 points give no shape.
    void SetPoints(std::vector<Vec2> points);
    void GetShapes(std::vector<Shape>& out) const override;
    void Load(const nlohmann::json& props, TemplateContext& context) override;

private:
    std::vector<Vec2> m_Points{{-50, 0}, {50, 0}};
};

}  // namespace eng
