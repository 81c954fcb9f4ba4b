#pragma once
// Behaviour attached to a GameObject, with the lifecycle hooks the runtime calls.
#include <nlohmann/json_fwd.hpp>

#include "engine/core/Object.h"

namespace eng {

class GameObject;
class Transform;
class Scene;
struct Collision2D;
class Collider2D;
class TemplateContext;

/// A component is owned by its GameObject. The runtime calls, in this order over its life:
/// Awake (when its object is first active in the hierarchy), OnEnable, Start (before its first
/// Update), Update / LateUpdate each frame while enabled and active, OnDisable, OnDestroy (only
/// when Awake ran). Routines started on a component end when it is destroyed or its object is
/// deactivated.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    [[nodiscard]] GameObject& gameObject() const { return *m_Owner; }
    /// False while the component is not yet (or no longer) on an object: a prototype, a clone being made.
    [[nodiscard]] bool IsAttached() const { return m_Owner != nullptr; }
    [[nodiscard]] Transform& transform() const;
    [[nodiscard]] bool enabled() const { return m_Enabled; }
    /// Enabling or disabling runs OnEnable / OnDisable when the object is active.
    void SetEnabled(bool enabled);
    [[nodiscard]] bool isActiveAndEnabled() const;
    [[nodiscard]] bool HasAwoken() const { return m_Awoken; }
    [[nodiscard]] bool HasStarted() const { return m_Started; }
    /// True from Destroy() (or the object's destruction) on, until it is gone.
    [[nodiscard]] bool IsDestroying() const { return m_DestroyQueued || m_Dying; }

    /// Reads the component's settings from a template node's "components" entry. Unknown keys are
    /// ignored. Called before Awake, while the object is still being built.
    virtual void Load(const nlohmann::json& props, TemplateContext& context);

    /// Physics notifications, delivered after the physics step (never during it).
    virtual void OnCollisionEnter2D(const Collision2D& collision) { (void)collision; }
    virtual void OnTriggerEnter2D(Collider2D& other) { (void)other; }

    /// Count of routines running on this component (kept by the routine scheduler).
    int m_RunningRoutines = 0;

protected:
    /// Copies the settings of another component (not its owner or lifecycle state); used when a
    /// live subtree is instantiated.
    Component(const Component& other) : Object(other), m_Enabled(other.m_Enabled) {}

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    /// The base versions only note that the class has no per-frame work, so the scene stops
    /// calling them (an override that calls the base gets the same treatment).
    virtual void Update() { m_NoUpdate = true; }
    virtual void LateUpdate() { m_NoLateUpdate = true; }
    virtual void OnDestroy() {}

private:
    friend class GameObject;
    friend class Scene;

    GameObject* m_Owner = nullptr;
    bool m_Enabled = true;
    bool m_Awoken = false;
    bool m_Started = false;
    bool m_EnabledCalled = false;  ///< OnEnable ran and OnDisable has not yet
    bool m_StartQueued = false;
    bool m_DestroyQueued = false;
    bool m_Dying = false;
    bool m_NoUpdate = false;       ///< Update is the empty base one
    bool m_NoLateUpdate = false;   ///< LateUpdate is the empty base one
    int32_t m_UpdateIndex = -1;      ///< place in the scene's Update list, -1 when not listed
    int32_t m_LateUpdateIndex = -1;  ///< place in the scene's LateUpdate list, -1 when not listed
};

}  // namespace eng
