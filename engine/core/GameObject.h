#pragma once
// A node of the scene tree: name, tag, layer, active flag, parent, ordered children, components.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace eng {

class Scene;

/// Scene object. Owned by its parent (or by the scene for top-level objects); owns its children
/// and components. Create objects through Scene::CreateGameObject or Instantiate.
class GameObject final : public Object {
public:
    ~GameObject() override;

    [[nodiscard]] Scene& scene() const { return *m_Scene; }
    [[nodiscard]] Transform& transform() { return m_Transform; }
    [[nodiscard]] const Transform& transform() const { return m_Transform; }

    [[nodiscard]] const std::string& tag() const { return m_Tag; }
    void SetTag(std::string tag) { m_Tag = std::move(tag); }
    [[nodiscard]] bool CompareTag(std::string_view tag) const { return m_Tag == tag; }
    [[nodiscard]] int layer() const { return m_Layer; }  ///< 0..31
    void SetLayer(int layer) { m_Layer = layer; }

    [[nodiscard]] bool activeSelf() const { return m_ActiveSelf; }
    [[nodiscard]] bool activeInHierarchy() const { return m_ActiveInHierarchy; }
    /// Activation wakes and enables the components of the subtree that become active;
    /// deactivation disables them and stops their routines.
    void SetActive(bool active);

    /// The parent object, or nullptr for a top-level object.
    [[nodiscard]] GameObject* GetParent() const;
    /// Moves the object under `parent` (nullptr: top level). With `worldPositionStays` the world
    /// position, rotation and scale are kept; otherwise the local values are.
    void SetParent(GameObject* parent, bool worldPositionStays = false);
    [[nodiscard]] size_t ChildCount() const { return m_Children.size(); }
    [[nodiscard]] GameObject* GetChild(size_t index) const;
    [[nodiscard]] int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(-1); }
    /// Children in sibling order (a copy: safe against changes while walking).
    [[nodiscard]] std::vector<GameObject*> Children() const;

    /// Finds a descendant by a path of child names ("tra_animation/btn_alive/Free"); inactive
    /// objects are found too. Returns nullptr when any step is missing.
    [[nodiscard]] GameObject* Find(std::string_view path) const;
    /// Depth-first search of the whole subtree (this object excluded) for a name.
    [[nodiscard]] GameObject* FindDeep(std::string_view name) const;
    /// True when `ancestor` is this object or one of its parents.
    [[nodiscard]] bool IsChildOf(const GameObject* ancestor) const;

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        AttachComponent(std::move(component));
        return raw;
    }
    /// Attaches a component built elsewhere (templates); runs Awake/OnEnable when active.
    Component* AttachComponent(std::unique_ptr<Component> component);

    template <class T>
    [[nodiscard]] T* GetComponent() const {
        for (const auto& c : m_Components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : m_Components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    /// First T on this object or its descendants, depth first; inactive ones only when asked.
    template <class T>
    [[nodiscard]] T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !m_ActiveInHierarchy) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (const auto& child : m_Children)
            if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    [[nodiscard]] std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    /// First T on this object or one of its parents.
    template <class T>
    [[nodiscard]] T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->GetParent())
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    [[nodiscard]] const std::vector<std::unique_ptr<Component>>& Components() const { return m_Components; }

    /// True from Destroy() on until the object goes at the end of the frame.
    [[nodiscard]] bool IsDestroying() const { return m_DestroyQueued || m_Dying; }
    /// Marks the object to survive scene loads (kept for the managers; the game loads no scene).
    void MarkDontDestroyOnLoad() { m_DontDestroyOnLoad = true; }
    [[nodiscard]] bool IsDontDestroyOnLoad() const { return m_DontDestroyOnLoad; }

private:
    friend class Scene;
    friend class Transform;
    friend class TemplateInstantiator;

    GameObject(Scene& scene, std::string name);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !m_ActiveInHierarchy) return;
        GetComponents(out);
        for (const auto& child : m_Children) child->CollectInChildren(out, includeInactive);
    }
    void UpdateActiveInHierarchy(bool parentActive);
    std::unique_ptr<GameObject> DetachFromParent();
    void AdoptChild(std::unique_ptr<GameObject> child, int index);

    Scene* m_Scene;
    GameObject* m_Parent = nullptr;  ///< the scene's hidden root for top-level objects
    Transform m_Transform;
    std::string m_Tag = "Untagged";
    int m_Layer = 0;
    bool m_ActiveSelf = true;
    bool m_ActiveInHierarchy = false;
    bool m_DestroyQueued = false;
    bool m_Dying = false;
    bool m_DontDestroyOnLoad = false;
    std::vector<std::unique_ptr<GameObject>> m_Children;
    std::vector<std::unique_ptr<Component>> m_Components;
};

}  // namespace eng
