#pragma once
// The physics system: one Box2D world stepped at the runtime's fixed steps.
#include <cstddef>
#include <memory>

#include "engine/app/Runtime.h"
#include "engine/core/Math.h"

class b2World;

namespace eng {

class PhysicsBridge;

/// Settings of a new world.
struct PhysicsWorldDef {
    Vec2 gravity{0, -9.81f};      ///< m/s²
    /// Box2D solver iterations per step. Eight position iterations rather than Box2D's usual
    /// three: measured on piles of 100 fruits (bench_physics, BM_PileCalm, five layouts), 8/3
    /// leaves a pile creeping at 1.5 mm/s and asleep only after 20 s, 8/8 at 0.08 mm/s and asleep
    /// after 7 s, for the same time per step (107 against 112 µs; position iterations stop once
    /// the pile is resolved) and 50 instead of 130 ms of processor time from drop to rest.
    int velocityIterations = 8;
    int positionIterations = 8;
    bool allowSleeping = true;    ///< resting bodies stop being simulated until touched
    /// Frames come at the display's rate, steps every 0.02 s of game time, so a frame holds one
    /// step, several or none. When on, every body the last step moved is drawn between its poses
    /// before and after that step, as far along as the game time since then (the part of a step
    /// the runtime has not stepped yet). Only the drawing sees these poses: the transforms hold the
    /// stepped poses again once the frame is drawn, so the simulation is the same either way.
    bool interpolate = true;
};

/// Steps Box2D once per fixed step of the runtime, then:
/// 1. before the step, bodies and static colliders whose transforms code moved jump there, and
///    shapes whose size, scale or layer changed are rebuilt;
/// 2. Box2D steps (contacts are only recorded while it runs);
/// 3. moving bodies write their world position and z rotation to their objects' transforms;
/// 4. the step's contact-start and trigger-enter notifications go to the components of both
///    objects, in the order Box2D found the contacts, first collider A's side, then B's. Before
///    each call the receiving object, the receiving component and the other collider are checked
///    to be alive, active and (the component) enabled, so no notification reaches a destroyed or
///    deactivated object. A collider disabled by an earlier handler still has its own call.
/// Handlers may destroy, disable, create or move objects and change bodies: nothing of Box2D is
/// locked then.
///
/// Owned by whoever creates it. Destroyed, it removes itself from the runtime's systems and lets
/// go of every body and collider, which keep their settings; it may also outlive its runtime
/// (it then only frees Box2D).
class PhysicsWorld final : public System {
public:
    /// Creates a world, adds it to `runtime` as a system, and gives bodies to the enabled
    /// rigid bodies and colliders already in the runtime's scene.
    [[nodiscard]] static std::unique_ptr<PhysicsWorld> Create(Runtime& runtime, const PhysicsWorldDef& def = {});
    /// The world of the current runtime (the one created last for it), or nullptr.
    [[nodiscard]] static PhysicsWorld* Current();
    /// The world of the runtime that owns `scene` (the one created last for it), or nullptr.
    [[nodiscard]] static PhysicsWorld* ForScene(const Scene& scene);

    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// One step of `dt` seconds (the runtime calls it; tests and tools may call it too).
    void FixedStep(float dt) override;
    /// Moves bodies to their transforms and rebuilds changed shapes now (step 1 above).
    void SyncTransforms();
    /// Starts over with a fresh Box2D world before the next step: every body, fixture, contact and
    /// broad-phase entry goes, and the enabled bodies and colliders of the scene (those not being
    /// destroyed) get new ones in the scene's tree order, bodies first, keeping their velocities.
    /// Box2D's solver order follows the order its bodies, contacts and tree nodes were made in, so
    /// a world that has lived through other games steps a new pile differently from a new world;
    /// rebuilt at every game start, a game plays the same however many games came before it.
    void Rebuild() { m_RebuildDue = true; }
    /// In a drawn frame (see PhysicsWorldDef::interpolate): moves the bodies to their drawn
    /// poses before the drawing and back to their stepped poses after it.
    void BeforeDraw() override;
    void AfterDraw() override;
    void SetInterpolate(bool on);

    [[nodiscard]] Vec2 gravity() const;
    void SetGravity(Vec2 metresPerSecondSquared);
    [[nodiscard]] const PhysicsWorldDef& settings() const { return m_Def; }
    void SetIterations(int velocityIterations, int positionIterations);

    [[nodiscard]] Runtime& runtime() const { return m_Runtime; }
    /// Number of Box2D bodies (one per rigid body, one per static collider).
    [[nodiscard]] size_t BodyCount() const;
    /// Number of touching contacts after the last step.
    [[nodiscard]] size_t TouchingContactCount() const;
    /// The Box2D world, for tools and benchmarks that include Box2D themselves.
    [[nodiscard]] b2World& NativeWorld() const;
    [[nodiscard]] PhysicsBridge& Bridge() const { return *m_Bridge; }

private:
    PhysicsWorld(Runtime& runtime, const PhysicsWorldDef& def);
    /// Gives bodies to the enabled rigid bodies and colliders of the scene, in tree order.
    void AdoptScene();
    void RebuildNow();

    Runtime& m_Runtime;
    bool m_RuntimeAlive = true;
    std::shared_ptr<PhysicsWorld*> m_Self;  ///< lets the runtime's shutdown hook find a live world
    PhysicsWorldDef m_Def;
    std::unique_ptr<PhysicsBridge> m_Bridge;
    bool m_RebuildDue = false;
};

}  // namespace eng
