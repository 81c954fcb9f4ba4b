/*
 * Ties one Box2D world, held by a PhysicsBridge, to a runtime and its scene. Create registers the
 * world as a system of the runtime and hands the scene's components to the bridge; stepping,
 * syncing and drawn poses are then passed on to that bridge. The static lookups search g_worlds,
 * and m_RuntimeAlive, cleared by a shutdown hook, tells when m_Runtime may no longer be touched.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <vector>

#include "engine/core/Lifetime.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsBridge.h"

namespace eng {
namespace {
std::vector<PhysicsWorld*> g_worlds;  // live worlds, oldest first

/// Runs when a runtime goes: the world of that runtime (the current one while it shuts down)
/// notes that it is gone; the others wait for the next shutdown.
void WatchRuntime(std::weak_ptr<PhysicsWorld*> self, Runtime* runtime, bool* alive) {
    // `alive` points into the world, so the expired() test has to come before the write through
    // it.
    Lifetime::AtShutdown([self, runtime, alive] {
        if (self.expired()) return;
        if (Runtime::Current() == runtime)
            *alive = false;
        else
            WatchRuntime(self, runtime, alive);
    });
}
}  // namespace

std::unique_ptr<PhysicsWorld> PhysicsWorld::Create(Runtime& runtime, const PhysicsWorldDef& def) {
    std::unique_ptr<PhysicsWorld> world(new PhysicsWorld(runtime, def));
    g_worlds.push_back(world.get());
    // Must be set before WatchRuntime: the hook keeps a weak reference to it, and an empty one
    // would count as a world already gone.
    world->m_Self = std::make_shared<PhysicsWorld*>(world.get());
    WatchRuntime(world->m_Self, &runtime, &world->m_RuntimeAlive);
    runtime.AddSystem(world.get());
    world->AdoptScene();
    return world;
}

namespace {
/// The component, or an object above it, waits to be destroyed at the end of the frame.
bool Going(const Component& c) {
    if (c.IsDestroying()) return true;
    for (const GameObject* o = &c.gameObject(); o; o = o->GetParent())
        if (o->IsDestroying()) return true;
    return false;
}
}  // namespace

void PhysicsWorld::AdoptScene() {
    // Bodies first, so colliders already in the scene find theirs.
    Scene& scene = m_Runtime.GetScene();
    for (Rigidbody2D* rb : scene.FindObjectsOfType<Rigidbody2D>())
        if (rb->isActiveAndEnabled() && rb->HasAwoken() && !Going(*rb)) m_Bridge->EnableBody(*rb);
    for (Collider2D* c : scene.FindObjectsOfType<Collider2D>())
        if (c->isActiveAndEnabled() && c->HasAwoken() && !Going(*c)) m_Bridge->EnableCollider(*c);
}

void PhysicsWorld::RebuildNow() {
    // Cleared first, so a Rebuild() requested while the scene is being adopted stays due for the
    // next step.
    m_RebuildDue = false;
    // The old bridge lets go of every component first (they keep their settings and velocities).
    m_Bridge.reset();
    // Built from m_Def, where SetGravity also stores its value, so a changed gravity outlives the
    // rebuild.
    m_Bridge = std::make_unique<PhysicsBridge>(*this, m_Def);
    if (m_RuntimeAlive) AdoptScene();
}

PhysicsWorld* PhysicsWorld::Current() {
    Runtime* runtime = Runtime::Current();
    // The alive flag is tested as well as the address, since a new runtime may lie where a dead
    // one was.
    for (auto it = g_worlds.rbegin(); it != g_worlds.rend(); ++it)
        if ((*it)->m_RuntimeAlive && &(*it)->m_Runtime == runtime) return *it;
    return nullptr;
}

PhysicsWorld* PhysicsWorld::ForScene(const Scene& scene) {
    // The alive test comes first because GetScene() must not be called on a runtime that is gone.
    for (auto it = g_worlds.rbegin(); it != g_worlds.rend(); ++it)
        if ((*it)->m_RuntimeAlive && &(*it)->m_Runtime.GetScene() == &scene) return *it;
    return nullptr;
}

PhysicsWorld::PhysicsWorld(Runtime& runtime, const PhysicsWorldDef& def)
    : m_Runtime(runtime), m_Def(def), m_Bridge(std::make_unique<PhysicsBridge>(*this, def)) {
    SetIterations(def.velocityIterations, def.positionIterations);
}

PhysicsWorld::~PhysicsWorld() {
    if (m_RuntimeAlive) m_Runtime.RemoveSystem(this);
    // Expires the hooks still waiting for a shutdown. With the g_worlds entry removed too, lookups
    // no longer return this world while the bridge lets go of its components.
    m_Self.reset();
    g_worlds.erase(std::remove(g_worlds.begin(), g_worlds.end(), this), g_worlds.end());
    m_Bridge.reset();
}

void PhysicsWorld::FixedStep(float dt) {
    // Written this way round to refuse NaN as well. A rebuild that is due stays due.
    if (!(dt > 0)) return;
    if (m_RebuildDue) RebuildNow();
    m_Bridge->Step(dt, m_Def.velocityIterations, m_Def.positionIterations);
}

void PhysicsWorld::SyncTransforms() { m_Bridge->Sync(); }

void PhysicsWorld::BeforeDraw() {
    if (!m_Def.interpolate || !m_RuntimeAlive) return;
    const Clock& clock = m_Runtime.GetClock();
    if (!(clock.fixedDeltaTime > 0)) return;
    // The share of a step to draw ahead: drawAhead 0.005 with steps of 0.02 gives 0.25, a quarter
    // of the way.
    m_Bridge->ApplyDrawnPoses(static_cast<float>(std::clamp(clock.drawAhead / clock.fixedDeltaTime, 0.0, 1.0)));
}

void PhysicsWorld::AfterDraw() { m_Bridge->RestoreDrawnPoses(); }

void PhysicsWorld::SetInterpolate(bool on) {
    m_Def.interpolate = on;
    if (!on) m_Bridge->RestoreDrawnPoses();
}

Vec2 PhysicsWorld::gravity() const {
    const b2Vec2 g = m_Bridge->World().GetGravity();
    return {g.x, g.y};
}

void PhysicsWorld::SetGravity(Vec2 g) {
    if (!std::isfinite(g.x) || !std::isfinite(g.y)) {
        Log::Warning("Physics", "gravity must be finite; kept as it was");
        return;
    }
    m_Def.gravity = g;
    m_Bridge->World().SetGravity(b2Vec2(g.x, g.y));
    // Resting bodies would not notice the change.
    for (b2Body* b = m_Bridge->World().GetBodyList(); b; b = b->GetNext()) b->SetAwake(true);
}

void PhysicsWorld::SetIterations(int velocityIterations, int positionIterations) {
    // Zero or negative counts become 1; the next FixedStep reads the stored values.
    m_Def.velocityIterations = std::max(1, velocityIterations);
    m_Def.positionIterations = std::max(1, positionIterations);
}

size_t PhysicsWorld::BodyCount() const { return static_cast<size_t>(m_Bridge->World().GetBodyCount()); }

size_t PhysicsWorld::TouchingContactCount() const {
    size_t n = 0;
    // Box2D also lists contacts whose bounding boxes merely overlap, so the list's length would
    // count too many.
    for (const b2Contact* c = m_Bridge->World().GetContactList(); c; c = c->GetNext())
        if (c->IsTouching()) ++n;
    return n;
}

b2World& PhysicsWorld::NativeWorld() const { return m_Bridge->World(); }

}  // namespace eng
