/*
 * Keeps the settings of a rigid body and mirrors them into a Box2D body whenever one exists.
 * Setters check the value, store it in the component and then pass it to the live body, so a body
 * created later can start from the stored values. Getters of motion prefer the live body and fall
 * back to the stored value or the transform. The bridge creates and removes the body as the
 * component is enabled and disabled.
 */
#include "engine/physics/Rigidbody2D.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsBridge.h"
#include "engine/physics/PhysicsJson.h"

namespace eng {

using physics_detail::FromB2;
using physics_detail::kDegreesPerRadian;
using physics_detail::ToB2;

namespace {
constexpr const char* kTag = "Physics";

bool Finite(float v) { return std::isfinite(v); }
bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Callers return straight after this, before storing anything, so neither the component nor the
// body sees the refused value.
void Refuse(const Rigidbody2D& rb, const char* what, const std::string& value) {
    Log::Warning(kTag, StrFormat("Rigidbody2D of \"{0}\": {1} {2} refused; kept as it was", rb.gameObject().GetName(),
                                 what, value));
}
}  // namespace

// Velocities are read through the getters because the stored fields may lag behind a body that has
// been simulated. m_Live is left out on purpose: the copy starts without a body and gets its own
// when enabled.
Rigidbody2D::Rigidbody2D(const Rigidbody2D& o)
    : Component(o),
      m_BodyType(o.m_BodyType),
      m_GravityScale(o.m_GravityScale),
      m_Mass(o.m_Mass),
      m_Drag(o.m_Drag),
      m_AngularDrag(o.m_AngularDrag),
      m_Simulated(o.m_Simulated),
      m_FreezeRotation(o.m_FreezeRotation),
      m_Collision(o.m_Collision),
      m_Velocity(o.velocity()),
      m_AngularVelocity(o.angularVelocity()) {}

Rigidbody2D::~Rigidbody2D() {
    if (m_Live.bridge) m_Live.bridge->DisableBody(*this);
}

void Rigidbody2D::OnEnable() {
    // Without a world for the scene nothing happens here; PhysicsWorld::Create picks up components
    // that are already awake and enabled.
    if (PhysicsWorld* world = PhysicsWorld::ForScene(gameObject().scene())) world->Bridge().EnableBody(*this);
}

void Rigidbody2D::OnDisable() {
    if (m_Live.bridge) m_Live.bridge->DisableBody(*this);
}

void Rigidbody2D::OnDestroy() {
    if (m_Live.bridge) m_Live.bridge->DisableBody(*this);
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
    if (type == m_BodyType) return;
    m_BodyType = type;
    if (!m_Live.body) return;
    // Must precede SetType, which destroys the body's contacts in Box2D; afterwards its neighbours
    // could no longer be found through them.
    PhysicsBridge::WakeTouching(m_Live.body);
    m_Live.body->SetType(type == RigidbodyType2D::Dynamic     ? b2_dynamicBody
                         : type == RigidbodyType2D::Kinematic ? b2_kinematicBody
                                                              : b2_staticBody);
    // SetType makes Box2D recompute the mass from the shapes' densities, so the mass in kg has to
    // be applied again.
    m_Live.bridge->RefreshMass(*this);
}

void Rigidbody2D::SetGravityScale(float scale) {
    if (!Finite(scale)) return Refuse(*this, "gravity scale", std::to_string(scale));
    m_GravityScale = scale;
    if (m_Live.body) {
        m_Live.body->SetGravityScale(scale);
        m_Live.body->SetAwake(true);  // a resting body would not notice
    }
}

void Rigidbody2D::SetMass(float kg) {
    // The negated comparison also refuses 0, which Box2D could not use as the mass of a dynamic
    // body.
    if (!Finite(kg) || !(kg > 0)) return Refuse(*this, "mass", std::to_string(kg));
    m_Mass = kg;
    if (m_Live.body) m_Live.bridge->RefreshMass(*this);
}

void Rigidbody2D::SetDrag(float drag) {
    if (!Finite(drag) || drag < 0) return Refuse(*this, "drag", std::to_string(drag));
    m_Drag = drag;
    if (m_Live.body) m_Live.body->SetLinearDamping(drag);
}

void Rigidbody2D::SetAngularDrag(float drag) {
    if (!Finite(drag) || drag < 0) return Refuse(*this, "angular drag", std::to_string(drag));
    m_AngularDrag = drag;
    if (m_Live.body) m_Live.body->SetAngularDamping(drag);
}

Vec2 Rigidbody2D::velocity() const {
    if (!m_Live.body) return m_Velocity;
    const b2Vec2& v = m_Live.body->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody2D::SetVelocity(Vec2 v) {
    if (!Finite(v)) return Refuse(*this, "velocity", StrFormat("({0}, {1})", v.x, v.y));
    // Stored even when a body exists, but velocity() reads the body as long as there is one.
    m_Velocity = v;
    if (m_Live.body) m_Live.body->SetLinearVelocity(b2Vec2(v.x, v.y));  // Box2D wakes the body
}

float Rigidbody2D::angularVelocity() const {
    return m_Live.body ? m_Live.body->GetAngularVelocity() * kDegreesPerRadian : m_AngularVelocity;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    if (!Finite(degreesPerSecond)) return Refuse(*this, "angular velocity", std::to_string(degreesPerSecond));
    m_AngularVelocity = degreesPerSecond;
    // Box2D would still turn a body of fixed rotation by a velocity set from outside.
    if (m_Live.body && !m_FreezeRotation) m_Live.body->SetAngularVelocity(degreesPerSecond / kDegreesPerRadian);
}

void Rigidbody2D::SetSimulated(bool simulated) {
    m_Simulated = simulated;
    if (!m_Live.body) return;
    // Disabling a body destroys its contacts too, so the neighbours are woken while they can still
    // be reached. Otherwise a sleeping pile could hang in the air after its support is gone.
    if (!simulated) PhysicsBridge::WakeTouching(m_Live.body);
    m_Live.body->SetEnabled(simulated);
}

void Rigidbody2D::SetFreezeRotation(bool freeze) {
    m_FreezeRotation = freeze;
    if (!m_Live.body) return;
    m_Live.body->SetFixedRotation(freeze);
    // SetFixedRotation also resets Box2D's mass data, so mass and inertia are set anew.
    m_Live.bridge->RefreshMass(*this);
}

void Rigidbody2D::SetCollisionDetectionMode(CollisionDetectionMode2D mode) {
    m_Collision = mode;
    if (m_Live.body) m_Live.body->SetBullet(mode == CollisionDetectionMode2D::Continuous);
}

void Rigidbody2D::AddForce(Vec2 force, ForceMode2D mode) {
    if (!Finite(force)) return Refuse(*this, "force", StrFormat("({0}, {1})", force.x, force.y));
    // A push is not remembered: without a dynamic body it is lost, not applied later.
    if (!m_Live.body || m_Live.body->GetType() != b2_dynamicBody) return;
    // An impulse changes the velocity at once: 2 N·s on 4 kg adds 0.5 m/s. A force acts during the
    // next step: 10 N on 2 kg for 0.02 s adds 0.1 m/s, before damping.
    if (mode == ForceMode2D::Impulse)
        m_Live.body->ApplyLinearImpulseToCenter(b2Vec2(force.x, force.y), true);
    else
        m_Live.body->ApplyForceToCenter(b2Vec2(force.x, force.y), true);
}

Vec2 Rigidbody2D::position() const {
    // After code moves the transform this still gives the body's old place until the next sync.
    return m_Live.body ? FromB2(m_Live.body->GetPosition()) : transform().position().XY();
}

float Rigidbody2D::rotation() const {
    return m_Live.body ? m_Live.body->GetAngle() * kDegreesPerRadian : transform().rotation();
}

bool Rigidbody2D::IsAwake() const { return m_Live.body && m_Live.body->IsAwake(); }

void Rigidbody2D::WakeUp() {
    if (m_Live.body) m_Live.body->SetAwake(true);
}

void Rigidbody2D::Sleep() {
    // Box2D also zeroes the velocities and pending forces of a body put to sleep.
    if (m_Live.body) m_Live.body->SetAwake(false);
}

void Rigidbody2D::Load(const nlohmann::json& props, TemplateContext& context) {
    namespace pj = physics_json;
    // The index into the list of names is cast to the enum, so the names must stay in the order of
    // the enum's values.
    int type = static_cast<int>(m_BodyType);
    if (pj::Choice(props, "bodyType", context, {"Dynamic", "Kinematic", "Static"}, type))
        SetBodyType(static_cast<RigidbodyType2D>(type));
    float f = 0;
    if (pj::Float(props, "gravityScale", context, f)) SetGravityScale(f);
    if (pj::Float(props, "mass", context, f)) {
        // Tested here as well as in SetMass so that the warning goes through the template's
        // context.
        if (f > 0)
            SetMass(f);
        else
            context.Warn(StrFormat("\"mass\" {0} must be above 0; kept at {1}", f, m_Mass));
    }
    // Negative damping in a template becomes 0, whereas SetDrag would refuse it and keep the old
    // value.
    if (pj::Float(props, "drag", context, f)) SetDrag(std::fmax(f, 0.f));
    if (pj::Float(props, "angularDrag", context, f)) SetAngularDrag(std::fmax(f, 0.f));
    bool b = false;
    if (pj::Bool(props, "simulated", context, b)) SetSimulated(b);
    if (pj::Bool(props, "freezeRotation", context, b)) SetFreezeRotation(b);
    int mode = static_cast<int>(m_Collision);
    if (pj::Choice(props, "collisionDetection", context, {"Discrete", "Continuous"}, mode))
        SetCollisionDetectionMode(static_cast<CollisionDetectionMode2D>(mode));
    Vec2 v;
    if (pj::Point(props, "velocity", context, v)) SetVelocity(v);
    // Comes after freezeRotation, since SetAngularVelocity looks at that setting.
    if (pj::Float(props, "angularVelocity", context, f)) SetAngularVelocity(f);
    // Applied last, so that a component switched on here is enabled with its other settings in
    // place.
    if (pj::Bool(props, "enabled", context, b)) SetEnabled(b);
}

}  // namespace eng
