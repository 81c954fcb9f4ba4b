#pragma once
// A rigid body: makes its object (and the colliders on it and below it) move under physics.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class b2Body;

namespace eng {

class Collider2D;
class PhysicsBridge;

enum class RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };
enum class ForceMode2D { Force = 0, Impulse = 1 };
enum class CollisionDetectionMode2D { Discrete = 0, Continuous = 1 };

/// The Box2D body of its object. The body exists while the component is enabled and its object
/// active, and a PhysicsWorld runs (created in OnEnable, or when the world is created; destroyed in
/// OnDisable). Colliders on this object and on children without a body of their own become its
/// shapes. After each step the body writes its world position and z rotation to its object's
/// transform; when code moves the transform (or a parent), the body jumps there before the next
/// step, keeping its velocity. Settings may be changed at any time, with or without a body.
/// Units as in Physics2D.h: canvas units for places, m/s for velocities, kg, degrees.
class Rigidbody2D : public Component {
public:
    Rigidbody2D() = default;
    /// Copies the settings and the current velocities (Instantiate), not the body.
    Rigidbody2D(const Rigidbody2D& other);
    ~Rigidbody2D() override;

    [[nodiscard]] RigidbodyType2D bodyType() const { return m_BodyType; }
    void SetBodyType(RigidbodyType2D type);
    /// Multiplies the world's gravity for this body (1 by default; 0 floats).
    [[nodiscard]] float gravityScale() const { return m_GravityScale; }
    void SetGravityScale(float scale);
    /// Mass in kg (1 by default), whatever the size of the colliders; the rotational inertia
    /// follows the colliders' shapes. Values that are not above 0 are refused with a log line.
    [[nodiscard]] float mass() const { return m_Mass; }
    void SetMass(float kg);
    /// Linear and angular damping, 1/s (0 and 0.05 by default).
    [[nodiscard]] float drag() const { return m_Drag; }
    void SetDrag(float drag);
    [[nodiscard]] float angularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);

    /// Linear velocity, m/s.
    [[nodiscard]] Vec2 velocity() const;
    void SetVelocity(Vec2 metresPerSecond);
    /// Angular velocity, degrees per second (counter-clockwise positive).
    [[nodiscard]] float angularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);

    /// Off: the body takes no part in the simulation (no motion, no contacts), but keeps its
    /// settings and still follows its transform.
    [[nodiscard]] bool simulated() const { return m_Simulated; }
    void SetSimulated(bool simulated);
    /// On: the body does not rotate.
    [[nodiscard]] bool freezeRotation() const { return m_FreezeRotation; }
    void SetFreezeRotation(bool freeze);
    /// Continuous: fast dynamic bodies do not tunnel through other dynamic bodies either.
    [[nodiscard]] CollisionDetectionMode2D collisionDetectionMode() const { return m_Collision; }
    void SetCollisionDetectionMode(CollisionDetectionMode2D mode);

    /// Pushes the body at its centre of mass: Force in N (over the next step), Impulse in N·s.
    /// Does nothing without a body or for a body that is not dynamic.
    void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
    /// World position of the body, canvas units (the transform's while there is no body).
    [[nodiscard]] Vec2 position() const;
    /// World z rotation of the body, degrees (the transform's while there is no body).
    [[nodiscard]] float rotation() const;

    [[nodiscard]] bool IsAwake() const;
    void WakeUp();
    void Sleep();
    /// True while the Box2D body exists.
    [[nodiscard]] bool HasBody() const { return m_Live.body != nullptr; }
    /// Number of enabled colliders that are shapes of this body.
    [[nodiscard]] size_t attachedColliderCount() const { return m_Live.colliders.size(); }

    /// Template settings: "bodyType" ("Dynamic", "Kinematic", "Static" or 0..2), "gravityScale",
    /// "mass", "drag", "angularDrag", "simulated", "freezeRotation", "collisionDetection"
    /// ("Discrete" or "Continuous"), "velocity" [x, y], "angularVelocity", "enabled".
    void Load(const nlohmann::json& props, TemplateContext& context) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsBridge;

    /// Runtime state: not copied with the settings.
    struct Live {
        Live() = default;
        Live(const Live&) {}
        Live& operator=(const Live&) { return *this; }
        void Clear() {
            bridge = nullptr;
            body = nullptr;
            record = -1;
            colliders.clear();
        }
        PhysicsBridge* bridge = nullptr;
        b2Body* body = nullptr;
        int32_t record = -1;                ///< place in the bridge's list of bodies it syncs
        std::vector<Collider2D*> colliders;
    };

    RigidbodyType2D m_BodyType = RigidbodyType2D::Dynamic;
    float m_GravityScale = 1;
    float m_Mass = 1;
    float m_Drag = 0;
    float m_AngularDrag = 0.05f;
    bool m_Simulated = true;
    bool m_FreezeRotation = false;
    CollisionDetectionMode2D m_Collision = CollisionDetectionMode2D::Discrete;
    Vec2 m_Velocity;               ///< kept while there is no body
    float m_AngularVelocity = 0;   ///< degrees per second, kept while there is no body
    Live m_Live;
};

}  // namespace eng
