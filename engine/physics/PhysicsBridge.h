#pragma once
// Private to engine/physics: the Box2D side of the physics world. Only the physics sources
// include this header (it brings in Box2D).
#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

namespace eng {

class GameObject;

namespace physics_detail {

inline b2Vec2 ToB2(Vec2 canvas) { return {canvas.x / kCanvasUnitsPerMetre, canvas.y / kCanvasUnitsPerMetre}; }
inline Vec2 FromB2(const b2Vec2& metres) { return {metres.x * kCanvasUnitsPerMetre, metres.y * kCanvasUnitsPerMetre}; }
inline constexpr float kDegreesPerRadian = 57.2957795130823f;

/// The layer a collider's filter uses: the object's layer, 0 for a number outside 0..31.
inline int SafeLayer(int layer) { return layer >= 0 && layer < kLayerCount ? layer : 0; }
/// The layers that collide with `layer` (see Physics2D::GetLayerCollisionMask) and the count of
/// matrix changes so far, so worlds can refilter when it moves.
uint32_t CollisionRow(int layer);
uint32_t MatrixVersion();

/// World poses of transforms. Each parent's world frame (a walk up the tree) is read once per
/// pass and stamped: the stamp changes only when the frame does, so a body can tell that nothing
/// moved by comparing its transform's own values and its parent's stamp, without any arithmetic.
/// A pass lasts while no transform changes except through Write(); BeginPass() starts the next.
class PoseCache {
public:
    struct Pose {
        Vec2 position;   ///< world, canvas units
        float rotation;  ///< world z, degrees
        Vec2 scale;      ///< lossy world scale
    };
    /// What a world pose was computed from.
    struct Inputs {
        const Transform* parent = nullptr;
        uint64_t stamp = ~0ull;
        Vec2 anchored, anchorMin, anchorMax, pivot;
        float rotation = 0;
        Vec2 scale;
        uint32_t edits = 0;  ///< the transform's edit count then
    };

    void BeginPass();
    [[nodiscard]] Pose WorldPose(const Transform& t);
    [[nodiscard]] Inputs InputsOf(const Transform& t);
    /// True when the transform's own values and its parent's frame are still those of `inputs`.
    /// Untouched since (a sleeping body nobody moved) costs one comparison; set again to the same
    /// values (a drawn pose put back) is found equal and noted in `inputs`.
    [[nodiscard]] bool Unchanged(const Transform& t, Inputs& in) {
        const Frame& f = ParentFrame(t);
        if (f.key != in.parent || f.stamp != in.stamp) return false;
        if (t.edits() == in.edits) return true;
        const Vec3 s = t.localScale();
        if (!(t.anchoredPosition() == in.anchored && t.localRotation() == in.rotation && s.x == in.scale.x &&
              s.y == in.scale.y && t.pivot() == in.pivot && t.anchorMin() == in.anchorMin && t.anchorMax() == in.anchorMax))
            return false;
        in.edits = t.edits();
        return true;
    }
    /// Sets the world position (z kept) and rotation; returns the pose as read back.
    Pose Write(Transform& t, Vec2 position, float rotation);

private:
    struct Frame {
        const Transform* key = nullptr;  ///< the parent; nullptr for top-level objects
        uint64_t stamp = 0;
        uint64_t pass = 0;               ///< pass the frame was last read in
        Affine2 world;
        Affine2 inverse;
        float rotation = 0;
        Vec2 scale{1, 1};
        Rect rect;
    };
    /// The frame of t's parent as of this pass (the last one asked for is the common answer).
    const Frame& ParentFrame(const Transform& t) {
        const Transform* p = t.parent();
        if (m_Last < m_Frames.size()) {
            const Frame& f = m_Frames[m_Last];
            if (f.key == p && f.pass == m_Pass) return f;
        }
        return FindFrame(p);
    }
    const Frame& FindFrame(const Transform* parent);
    static Vec2 AnchorReference(const Transform& t, const Frame& parent);

    std::vector<Frame> m_Frames;
    size_t m_Last = 0;
    uint64_t m_Pass = 1;
    uint64_t m_Stamps = 0;
    Frame m_Top;
};

}  // namespace physics_detail

/// Owns the b2World and keeps the components and the Box2D objects in step. Box2D calls
/// BeginContact and ShouldCollide during the step; both only read and record.
class PhysicsBridge final : public b2ContactListener, public b2ContactFilter, public b2RayCastCallback {
public:
    PhysicsBridge(PhysicsWorld& owner, const PhysicsWorldDef& def);
    ~PhysicsBridge() override;

    // From the components' lifecycle.
    void EnableBody(Rigidbody2D& rb);
    void DisableBody(Rigidbody2D& rb);
    void EnableCollider(Collider2D& c);
    void DisableCollider(Collider2D& c);
    /// After a setting of the body that Box2D keeps changed.
    void RefreshMass(Rigidbody2D& rb);
    void ApplyMaterial(Collider2D& c);
    void ApplyTrigger(Collider2D& c);
    /// After the collider's geometry changed: rebuilds its shapes now (when it has any).
    void Reshape(Collider2D& c);
    /// Wakes the bodies touching `body`: Box2D leaves them asleep when a body under them goes,
    /// is switched off or changes, and they would hang in the air.
    static void WakeTouching(b2Body* body);

    void Step(float dt, int velocityIterations, int positionIterations);
    void Sync();
    /// Moves the transforms of the bodies the last step moved to `alpha` (0..1) of the way from
    /// their pose before that step to their pose after it, for drawing; a transform that code has
    /// moved since the step is left where it is. RestoreDrawnPoses() puts the stepped poses back.
    void ApplyDrawnPoses(float alpha);
    void RestoreDrawnPoses();
    [[nodiscard]] RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask);

    [[nodiscard]] b2World& World() { return m_World; }
    [[nodiscard]] PhysicsWorld& Owner() const { return m_Owner; }

    // Box2D callbacks.
    void BeginContact(b2Contact* contact) override;
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override;

private:
    struct ContactEvent {
        Handle<Collider2D> a, b;
        Handle<Rigidbody2D> bodyA, bodyB;
        const b2Fixture* fixtureA = nullptr;  ///< only to tell a repeated report apart
        const b2Fixture* fixtureB = nullptr;
        bool trigger = false;
        int count = 0;
        Vec2 points[2];
        float separations[2] = {0, 0};
        Vec2 normal;         ///< from A to B
        Vec2 velocityAB;     ///< velocity of A minus velocity of B at the first point, m/s
    };

    static Collider2D* ColliderOf(const b2Fixture* f) {
        // GetUserData has no const form in Box2D 2.4.1; it is only read here.
        return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
    }

    /// A Box2D body kept in step with a transform: a rigid body's, or a static collider's own.
    /// Kept apart from the components, in one array, because the sync before every step reads
    /// it for every body (most of them asleep and unchanged).
    struct Record {
        b2Body* body = nullptr;
        Transform* transform = nullptr;
        GameObject* object = nullptr;
        Rigidbody2D* rb = nullptr;   ///< nullptr for a static collider's own body
        Collider2D* own = nullptr;   ///< the collider owning a static body
        Vec2 position;               ///< world pose written or read at the last sync
        float rotation = 0;
        physics_detail::PoseCache::Inputs inputs;  ///< what that pose came from
        Vec2 scale;                  ///< world scale the shapes on the object were built for
        int layer = -1;              ///< the object's layer when their filters were set
        bool onlyOwnObject = true;   ///< every collider sits on the object itself (no child colliders)
        // For drawing between steps: the transform's local values before and after the last
        // step that wrote them, and which step that was.
        Vec2 drawFrom, drawTo;
        float drawFromRotation = 0, drawToRotation = 0;
        uint64_t writtenStep = 0;
    };
    /// A transform moved for drawing, with the stepped values to put back.
    struct DrawnPose {
        Handle<GameObject> object;
        Vec2 anchored;
        float rotation = 0;
    };

    Rigidbody2D* FindBodyFor(const Collider2D& c) const;
    size_t AddRecord(const Record& r);
    void RemoveRecord(int32_t index);
    void Register(Collider2D& c);
    void Unregister(Collider2D& c);
    void Attach(Collider2D& c, Rigidbody2D& rb);
    void Detach(Collider2D& c, bool refreshMass);
    void CreateOwnBody(Collider2D& c);
    void UpdateOnlyOwnObject(Rigidbody2D& rb);
    void SyncRecord(Record& r);
    /// True when a body that moves (not static, enabled) is awake.
    [[nodiscard]] bool AnyAwake() const;
    void Resolve(Collider2D& c);
    /// Local canvas units of the collider to metres in its body's frame.
    Affine2 ToBody(const Collider2D& c, const Rigidbody2D& rb, const physics_detail::PoseCache::Pose& bodyPose);
    /// Rebuilds the collider's fixtures on `body` (in place when the pieces keep their kinds).
    void BuildShapes(Collider2D& c, b2Body* body, const Affine2& toBody);
    void DestroyFixtures(Collider2D& c);
    void Refilter(Collider2D& c);
    void ApplyMatrix();
    void WriteBack();
    void Deliver();
    void DeliverSide(const ContactEvent& e, bool sideA);
    void DestroyBodySafely(b2Body* body);
    void DestroyFixtureSafely(b2Fixture* fixture);
    void FlushDeferred();

    PhysicsWorld& m_Owner;
    b2World m_World;
    std::vector<Record> m_Records;               ///< every body synced with a transform
    uint64_t m_Steps = 0;                        ///< steps taken
    std::vector<DrawnPose> m_Drawn;              ///< moved by ApplyDrawnPoses, until restored
    std::vector<Collider2D*> m_Colliders;        ///< every enabled collider of this world
    std::vector<Handle<Collider2D>> m_Waiting;   ///< colliders waiting for a body (checked at sync)
    std::vector<ContactEvent> m_Events;          ///< recorded during the step, delivered after it
    std::vector<b2Body*> m_DeadBodies;           ///< destroyed while Box2D was locked
    std::vector<b2Fixture*> m_DeadFixtures;
    physics_detail::PoseCache m_Cache;
    uint32_t m_MatrixVersion = 0;
    std::vector<Collider2D::Shape> m_ShapeScratch;

    // The running ray cast.
    uint32_t m_RayMask = 0;
    bool m_RayHitsTriggers = true;
    RaycastHit2D m_RayHit;
    float m_RayLength = 0;
};

}  // namespace eng
