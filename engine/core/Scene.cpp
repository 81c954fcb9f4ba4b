/*
 * Drives component callbacks through a scene's life: waking and enabling, then Start, the two
 * update walks and the removal of queued objects. Callbacks may destroy, disable or create things
 * while a walk is running, so queues hold weak handles, destruction works from snapshots, and the
 * update lists blank an entry instead of erasing it. State flags on each component are changed
 * before the matching callback runs, which keeps a nested call from repeating it.
 */
#include "engine/core/Scene.h"

#include "engine/core/Log.h"
#include "engine/routine/Routine.h"

namespace eng {
namespace {
Scene* g_activeScene = nullptr;
}

Scene* Scene::Active() { return g_activeScene; }
void Scene::SetActive(Scene* scene) { g_activeScene = scene; }

Scene::Scene() {
    // WakeAndEnable and DisableSubtree go by m_ActiveInHierarchy; the root has no parent to take
    // it from, so it is set by hand.
    m_Root.reset(new GameObject(*this, "<scene>"));
    m_Root->m_ActiveInHierarchy = true;
}

Scene::~Scene() {
    m_TearingDown = true;
    for (GameObject* top : RootObjects()) DestroyImmediate(top);
    // DestroyImmediate refuses the root, so it is released here, after the top-level objects have
    // had their callbacks. The active pointer is cleared last, so those callbacks can still reach
    // this scene through Active().
    m_Root.reset();
    if (g_activeScene == this) g_activeScene = nullptr;
}

GameObject* Scene::CreateGameObject(std::string name, GameObject* parent) {
    std::unique_ptr<GameObject> object(new GameObject(*this, std::move(name)));
    GameObject* raw = object.get();
    (parent ? parent : m_Root.get())->AdoptChild(std::move(object), -1);
    return raw;
}

std::vector<GameObject*> Scene::RootObjects() const { return m_Root->Children(); }

GameObject* Scene::Find(std::string_view path) const { return m_Root->Find(path); }

// --- lifecycle -------------------------------------------------------------------------------

void Scene::UpdateList::Add(Component* c, int32_t& index) {
    // The index doubles as the membership flag: negative means not listed, so a second Add cannot
    // create a duplicate.
    if (index >= 0) return;
    index = static_cast<int32_t>(items.size());
    items.push_back(c);
}

void Scene::UpdateList::Remove(int32_t& index) {
    if (index < 0) return;
    // Leaving a hole keeps the other components' indices valid and lets a component leave while
    // RunUpdates is walking the list.
    items[static_cast<size_t>(index)] = nullptr;
    index = -1;
    ++holes;
}

void Scene::UpdateList::Compact(int32_t Component::*index) {
    // Needs more than 64 holes and more than half the list empty: 200 items with 100 holes stay,
    // with 101 they are packed.
    if (holes <= 64 || holes * 2 <= items.size()) return;
    size_t out = 0;
    for (Component* c : items) {
        if (!c) continue;
        c->*index = static_cast<int32_t>(out);
        // The write position never passes the read position, so packing in place loses nothing and
        // keeps the call order.
        items[out++] = c;
    }
    items.resize(out);
    holes = 0;
}

void Scene::ListUpdatable(Component* c) {
    // A class found to have no per-frame work stays off the lists for good.
    if (!c->m_NoUpdate) m_Updates.Add(c, c->m_UpdateIndex);
    if (!c->m_NoLateUpdate) m_LateUpdates.Add(c, c->m_LateUpdateIndex);
}

void Scene::UnlistUpdatable(Component* c) {
    m_Updates.Remove(c->m_UpdateIndex);
    m_LateUpdates.Remove(c->m_LateUpdateIndex);
}

void Scene::WakeAndEnable(Component* c) {
    Handle<Component> alive(c);
    if (!c->m_Awoken) {
        c->m_Awoken = true;
        c->Awake();
        if (!alive || c->m_Dying) return;  // Awake may destroy its own object
    }
    // Tested after Awake, which may have changed the enabled state. m_EnabledCalled pairs each
    // OnEnable with one OnDisable.
    if (!c->m_Enabled || c->m_EnabledCalled || !c->m_Owner->m_ActiveInHierarchy) return;
    c->m_EnabledCalled = true;
    ListUpdatable(c);
    if (!c->m_Started && !c->m_StartQueued) {
        c->m_StartQueued = true;
        m_StartQueue.emplace_back(c);
    }
    // Comes last because the callback may disable or destroy c; nothing touches c afterwards.
    c->OnEnable();
}

void Scene::DisableComponent(Component* c, bool stopRoutines) {
    // Done before the m_EnabledCalled test, so routines are also stopped on a component whose
    // OnEnable has not run.
    if (stopRoutines && c->m_RunningRoutines > 0 && m_Routines) m_Routines->StopAllFor(c);
    if (!c->m_EnabledCalled) return;
    c->m_EnabledCalled = false;
    UnlistUpdatable(c);
    c->OnDisable();
}

void Scene::RunStarts() {
    // Components enabled during a Start get their Start in the same pass; a bound keeps a
    // component that re-creates itself forever from hanging the frame.
    for (int pass = 0; pass < 16 && !m_StartQueue.empty(); ++pass) {
        std::vector<Handle<Component>> queue;
        // The swap leaves the member queue free to collect components enabled by these Starts.
        // Whatever is left after 16 passes waits for the next call.
        queue.swap(m_StartQueue);
        for (const auto& h : queue) {
            Component* c = h.Get();
            if (!c) continue;
            c->m_StartQueued = false;
            if (c->m_Started || c->m_Dying) continue;
            if (!c->m_EnabledCalled) continue;  // queued again on its next enable
            c->m_Started = true;
            c->Start();
        }
    }
}

void Scene::RunUpdates() {
    // The count is fixed up front, so components listed during this walk get their first Update in
    // the next one. Remove does not shrink the vector, so the positions stay valid.
    const size_t count = m_Updates.items.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = m_Updates.items[i];
        if (!c || !c->m_Started || !c->m_EnabledCalled) continue;
        c->Update();
        // The base Update marks a class without one; it leaves the list. (The call may have
        // destroyed c: its slot is empty then.)
        if (m_Updates.items[i] == c && c->m_NoUpdate) m_Updates.Remove(c->m_UpdateIndex);
    }
    m_Updates.Compact(&Component::m_UpdateIndex);
}

void Scene::RunLateUpdates() {
    const size_t count = m_LateUpdates.items.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = m_LateUpdates.items[i];
        if (!c || !c->m_Started || !c->m_EnabledCalled) continue;
        c->LateUpdate();
        // The slot is compared before c is read, since LateUpdate may have freed c.
        if (m_LateUpdates.items[i] == c && c->m_NoLateUpdate) m_LateUpdates.Remove(c->m_LateUpdateIndex);
    }
    m_LateUpdates.Compact(&Component::m_LateUpdateIndex);
}

// --- destruction -----------------------------------------------------------------------------

void Scene::Destroy(GameObject* object) {
    if (!object || object == m_Root.get() || object->m_DestroyQueued || object->m_Dying) return;
    object->m_DestroyQueued = true;
    m_DestroyQueue.emplace_back(object);
}

void Scene::Destroy(Component* component) {
    if (!component || component->m_DestroyQueued || component->m_Dying) return;
    component->m_DestroyQueued = true;
    m_DestroyQueue.emplace_back(component);
}

void Scene::FlushDestroyed() {
    // OnDestroy may queue more objects; they go in this same flush.
    for (int pass = 0; pass < 16 && !m_DestroyQueue.empty(); ++pass) {
        std::vector<Handle<Object>> queue;
        queue.swap(m_DestroyQueue);
        for (const auto& h : queue) {
            // Handles cover overlap: if a parent and its child are both queued and the parent goes
            // first, the child's handle reads empty and is skipped.
            Object* o = h.Get();
            if (!o) continue;
            if (auto* go = dynamic_cast<GameObject*>(o))
                DestroyImmediate(go);
            else if (auto* c = dynamic_cast<Component*>(o))
                DestroyImmediate(c);
        }
    }
}

void Scene::MarkDying(GameObject* object) {
    object->m_Dying = true;
    // Marks game objects only; CallOnDestroy tests and sets each component's own flag, so marking
    // those here would suppress their OnDestroy.
    for (const auto& child : object->m_Children) MarkDying(child.get());
}

void Scene::DisableSubtree(GameObject* object) {
    // Stopping here skips the whole subtree, which relies on nothing below an inactive object
    // being active in the hierarchy.
    if (!object->m_ActiveInHierarchy) return;
    object->m_ActiveInHierarchy = false;
    std::vector<Handle<Component>> snapshot;
    for (const auto& c : object->m_Components) snapshot.emplace_back(c.get());
    for (const auto& h : snapshot)
        if (Component* c = h.Get()) DisableComponent(c, true);
    for (GameObject* child : object->Children()) DisableSubtree(child);
}

void Scene::CallOnDestroy(GameObject* object) {
    std::vector<Handle<Component>> snapshot;
    for (const auto& c : object->m_Components) snapshot.emplace_back(c.get());
    for (const auto& h : snapshot) {
        Component* c = h.Get();
        if (!c || c->m_Dying) continue;
        c->m_Dying = true;
        if (c->m_RunningRoutines > 0 && m_Routines) m_Routines->StopAllFor(c);
        // A component that never had Awake gets no OnDestroy. An object's own components are told
        // before those of its children.
        if (c->m_Awoken) c->OnDestroy();
    }
    std::vector<Handle<GameObject>> children;
    for (const auto& child : object->m_Children) children.emplace_back(child.get());
    for (const auto& h : children)
        if (GameObject* child = h.Get()) CallOnDestroy(child);
}

void Scene::DestroyImmediate(GameObject* object) {
    if (!object || object == m_Root.get() || object->m_Dying) return;
    Handle<GameObject> alive(object);
    // Dying objects refuse SetActive, so callbacks cannot bring the subtree back to life.
    MarkDying(object);
    DisableSubtree(object);  // OnDisable first, then OnDestroy
    CallOnDestroy(object);
    // A callback may already have freed the object, for example by destroying its parent component
    // tree directly.
    if (!alive) return;
    std::unique_ptr<GameObject> owned = object->DetachFromParent();
    owned.reset();
}

void Scene::DestroyImmediate(Component* component) {
    if (!component || component->m_Dying) return;
    GameObject* owner = component->m_Owner;
    Handle<Component> alive(component);
    if (component->m_EnabledCalled) DisableComponent(component, true);
    if (!alive) return;
    component->m_Dying = true;
    if (component->m_RunningRoutines > 0 && m_Routines) m_Routines->StopAllFor(component);
    if (component->m_Awoken) component->OnDestroy();
    if (!alive || !owner) return;
    auto& list = owner->m_Components;
    // The position is searched for only now, because the callbacks above may have changed the
    // owner's list. Erasing the entry frees the component.
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == component) {
            list.erase(it);
            break;
        }
    }
}

// The scene is taken from the object itself, so this also works when Active() is null or a
// different scene.
void Destroy(GameObject* object) {
    if (object) object->scene().Destroy(object);
}
void Destroy(Component* component) {
    if (component) component->gameObject().scene().Destroy(component);
}
void DestroyImmediate(GameObject* object) {
    if (object) object->scene().DestroyImmediate(object);
}
void DestroyImmediate(Component* component) {
    if (component) component->gameObject().scene().DestroyImmediate(component);
}

}  // namespace eng
