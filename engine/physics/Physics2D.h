#pragma once
// The 2D physics settings and queries: units, layers and their collision matrix, ray casts.
//
// Units. Physics runs in the canvas space of the interface (the scene's world space), mapped to
// Box2D metres at kCanvasUnitsPerMetre (100) canvas units per metre:
// - positions, offsets, sizes, radii, ray origins, ray lengths and hit points: canvas units;
// - velocities: metres per second (so a velocity of (0, -10) falls 10 m/s, 1000 canvas units/s);
// - accelerations: m/s² (gravity -9.81 m/s² times a body's gravity scale);
// - mass: kg; forces: N; impulses: N·s; angles: degrees; angular velocities: degrees per second.
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace eng {

class Collider2D;
class Rigidbody2D;
class Transform;

/// Canvas units in one Box2D metre.
inline constexpr float kCanvasUnitsPerMetre = 100.f;
/// Number of physics layers (a GameObject's layer is 0..31).
inline constexpr int kLayerCount = 32;
/// Every layer but "Ignore Raycast" (2): the mask ray casts use by default.
inline constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);
/// Every layer.
inline constexpr uint32_t kAllLayers = 0xffffffffu;

/// Names of the 32 layers. Built-in names: 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast",
/// 4 "Water", 5 "UI"; the game names its own (Physics2D::LoadSettings or SetLayerName).
class LayerMask {
public:
    /// The layer of that name, or -1 when no layer has it.
    [[nodiscard]] static int NameToLayer(std::string_view name);
    /// The name of a layer; empty for an unnamed layer or a number outside 0..31.
    [[nodiscard]] static std::string LayerToName(int layer);
    /// The mask with the bits of the named layers; unknown names are left out (logged once each).
    [[nodiscard]] static uint32_t GetMask(std::initializer_list<std::string_view> names);
    /// Names a layer (an empty name unnames it). Numbers outside 0..31 are refused with a log line.
    static void SetLayerName(int layer, std::string_view name);
};

/// Result of a ray cast. Pointers are valid until something is destroyed; test with `if (hit)`.
struct RaycastHit2D {
    Collider2D* collider = nullptr;    ///< the collider hit, nullptr when nothing was hit
    Rigidbody2D* rigidbody = nullptr;  ///< its attached body, nullptr for a static collider
    Transform* transform = nullptr;    ///< the collider's object's transform
    Vec2 point;                        ///< hit point, canvas units
    Vec2 normal;                       ///< surface normal at the hit point (unit length)
    float distance = 0;                ///< from the origin to the point, canvas units
    float fraction = 0;                ///< distance / cast length
    [[nodiscard]] explicit operator bool() const { return collider != nullptr; }
};

/// Project-wide physics settings and the queries on the current world (PhysicsWorld::Current()).
class Physics2D {
public:
    /// Ray length that stands for "unlimited" (cast to 1e6 canvas units).
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    /// Makes the layers `a` and `b` pass through each other (or collide again). Applies to every
    /// world from its next step. Numbers outside 0..31 are refused with a log line.
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    [[nodiscard]] static bool GetIgnoreLayerCollision(int a, int b);
    /// The layers that collide with `layer` (bit i set: layer i collides), 0 for a bad number.
    [[nodiscard]] static uint32_t GetLayerCollisionMask(int layer);

    /// Whether ray casts hit trigger colliders (true by default).
    static void SetQueriesHitTriggers(bool hit);
    [[nodiscard]] static bool queriesHitTriggers();

    /// Restores the default layer names, the full collision matrix and queriesHitTriggers (also
    /// done when the runtime shuts down, so one run's settings never leak into the next).
    static void ResetSettings();
    /// Reads layer names and ignored pairs from a JSON resource:
    ///   {"layers": {"9": "Fruit", "10": "Collider"}, "ignore": [["Collider", "Lose"]]}
    /// Layers in "ignore" are names or numbers. Bad entries are logged and skipped; false when the
    /// file is missing or not such an object (nothing is changed then).
    static bool LoadSettings(std::string_view resourcePath);

    /// The closest collider on the layers of `layerMask` that a ray from `origin` (canvas units)
    /// along `direction` (any length but 0) meets within `distance` canvas units. Colliders the
    /// origin lies inside are not hit. Sees the bodies as of the last step or sync: call
    /// SyncTransforms() first to see transforms moved since. Empty without a world.
    [[nodiscard]] static RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance = kInfinity,
                                              uint32_t layerMask = kDefaultRaycastLayers);
    /// Moves the current world's bodies to their objects' transforms now (each step does it too).
    static void SyncTransforms();

    /// Gravity of the current world, m/s² ((0, -9.81) by default; (0, 0) without a world).
    [[nodiscard]] static Vec2 gravity();
    static void SetGravity(Vec2 metresPerSecondSquared);
};

}  // namespace eng
