#pragma once
// The scene tree and the per-frame walks over its components.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"

namespace eng {

class RoutineScheduler;

/// Owns every GameObject through a hidden root. Runs Start/Update/LateUpdate over the enabled
/// components and removes objects destroyed with Destroy() at the end of the frame.
class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    /// The scene the running frame belongs to (set by the runtime), or nullptr.
    [[nodiscard]] static Scene* Active();
    static void SetActive(Scene* scene);

    /// Creates an active object under `parent` (nullptr: top level). Owned by the tree.
    GameObject* CreateGameObject(std::string name, GameObject* parent = nullptr);

    /// Queues the object (with its subtree) to go at the end of the frame; it can still be
    /// found and used until then. A second call does nothing.
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    /// Removes now: OnDisable and OnDestroy run, then the object is freed.
    void DestroyImmediate(GameObject* object);
    void DestroyImmediate(Component* component);

    [[nodiscard]] std::vector<GameObject*> RootObjects() const;
    /// Finds by path from the top level ("UI Root/Canvas/PopupRoot"); inactive objects count.
    [[nodiscard]] GameObject* Find(std::string_view path) const;

    /// First component of class T in the scene, depth first over the tree.
    template <class T>
    [[nodiscard]] T* FindObjectOfType(bool includeInactive = false) const {
        for (const auto& child : m_Root->m_Children)
            if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    [[nodiscard]] std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const auto& child : m_Root->m_Children) {
            auto part = child->GetComponentsInChildren<T>(includeInactive);
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }

    // Frame steps, called by the runtime in frame order.
    void RunStarts();
    void RunUpdates();
    void RunLateUpdates();
    void FlushDestroyed();

    void SetRoutineScheduler(RoutineScheduler* scheduler) { m_Routines = scheduler; }
    [[nodiscard]] RoutineScheduler* Routines() const { return m_Routines; }
    [[nodiscard]] GameObject& HiddenRoot() const { return *m_Root; }
    /// Components whose Update the frame calls.
    [[nodiscard]] size_t UpdatableCount() const { return m_Updates.Count(); }

private:
    friend class GameObject;
    friend class Component;

    void WakeAndEnable(Component* component);
    void DisableComponent(Component* component, bool stopRoutines);
    void MarkDying(GameObject* object);
    void DisableSubtree(GameObject* object);
    void CallOnDestroy(GameObject* object);
    void ListUpdatable(Component* component);
    void UnlistUpdatable(Component* component);

    std::unique_ptr<GameObject> m_Root;
    /// Components the frame calls, with holes where some left; compacted when mostly holes.
    struct UpdateList {
        std::vector<Component*> items;
        size_t holes = 0;
        [[nodiscard]] size_t Count() const { return items.size() - holes; }
        void Add(Component* c, int32_t& index);
        void Remove(int32_t& index);
        void Compact(int32_t Component::*index);
    };
    UpdateList m_Updates;
    UpdateList m_LateUpdates;
    std::vector<Handle<Component>> m_StartQueue;
    std::vector<Handle<Object>> m_DestroyQueue;
    RoutineScheduler* m_Routines = nullptr;
    bool m_TearingDown = false;
};

/// Shorthands for the active scene.
void Destroy(GameObject* object);
void Destroy(Component* component);
void DestroyImmediate(GameObject* object);
void DestroyImmediate(Component* component);

}  // namespace eng
