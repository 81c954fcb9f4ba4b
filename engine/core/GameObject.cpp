/*
 * Keeps the object tree and carries the active state down it. A node owns its children through
 * unique_ptr, so a move takes the pointer out with DetachFromParent and hands it to AdoptChild,
 * which sets the new parent and then refreshes the active state. SetActive and AdoptChild both
 * lead to UpdateActiveInHierarchy, which has the scene wake or disable components from the top of
 * the subtree down. Top-level objects hang under the scene's hidden root, which GetParent reports
 * as nullptr.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace eng {

GameObject::GameObject(Scene& scene, std::string name) : m_Scene(&scene), m_Transform(*this) {
    SetName(std::move(name));
}

GameObject::~GameObject() = default;

GameObject* GameObject::GetParent() const {
    if (!m_Parent || m_Parent == &m_Scene->HiddenRoot()) return nullptr;
    return m_Parent;
}

GameObject* GameObject::GetChild(size_t index) const {
    return index < m_Children.size() ? m_Children[index].get() : nullptr;
}

std::vector<GameObject*> GameObject::Children() const {
    std::vector<GameObject*> out;
    out.reserve(m_Children.size());
    for (const auto& c : m_Children) out.push_back(c.get());
    return out;
}

int GameObject::GetSiblingIndex() const {
    if (!m_Parent) return 0;
    const auto& siblings = m_Parent->m_Children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    return 0;
}

void GameObject::SetSiblingIndex(int index) {
    if (!m_Parent) return;
    auto& siblings = m_Parent->m_Children;
    const int from = GetSiblingIndex();
    const int last = static_cast<int>(siblings.size()) - 1;
    // An index out of range, such as -1, means the last place.
    const int to = (index < 0 || index > last) ? last : index;
    if (from == to) return;
    auto self = std::move(siblings[from]);
    siblings.erase(siblings.begin() + from);
    // `to` is the final place even though the erase has shifted the rest: moving B from 1 to 3 in
    // A B C D gives A C D B.
    siblings.insert(siblings.begin() + to, std::move(self));
}

GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* node = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty steps are skipped, so "a//b" finds the same as "a/b", and an empty path gives this
        // object.
        if (part.empty()) continue;
        const GameObject* next = nullptr;
        for (const auto& child : node->m_Children)
            if (child->GetName() == part) { next = child.get(); break; }
        if (!next) return nullptr;
        node = next;
    }
    return const_cast<GameObject*>(node);
}

GameObject* GameObject::FindDeep(std::string_view name) const {
    for (const auto& child : m_Children) {
        if (child->GetName() == name) return child.get();
        // A child's whole subtree comes before its next sibling, so a deep match under the first
        // child wins over the second child itself.
        if (GameObject* found = child->FindDeep(name)) return found;
    }
    return nullptr;
}

bool GameObject::IsChildOf(const GameObject* ancestor) const {
    for (const GameObject* o = this; o; o = o->m_Parent)
        if (o == ancestor) return true;
    return false;
}

void GameObject::SetActive(bool active) {
    if (m_ActiveSelf == active || m_Dying) return;
    m_ActiveSelf = active;
    // An object without a parent counts as inactive, whatever its own flag says.
    UpdateActiveInHierarchy(m_Parent ? m_Parent->m_ActiveInHierarchy : false);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
    const bool now = parentActive && m_ActiveSelf && !m_Dying;
    if (now == m_ActiveInHierarchy) return;
    // Set before the callbacks, so that they see the new state and the loops below can detect a
    // nested flip.
    m_ActiveInHierarchy = now;
    // Callbacks may change the tree under us: walk snapshots of handles and stop as soon as this
    // object's state flips again.
    std::vector<Handle<Component>> snapshot;
    snapshot.reserve(m_Components.size());
    for (const auto& c : m_Components) snapshot.emplace_back(c.get());
    for (const auto& h : snapshot) {
        if (m_ActiveInHierarchy != now) return;
        Component* c = h.Get();
        // An earlier callback may have destroyed this component.
        if (!c || c->m_Owner != this) continue;
        if (now)
            m_Scene->WakeAndEnable(c);
        else
            m_Scene->DisableComponent(c, true);
    }
    std::vector<Handle<GameObject>> children;
    children.reserve(m_Children.size());
    for (const auto& child : m_Children) children.emplace_back(child.get());
    for (const auto& h : children) {
        if (m_ActiveInHierarchy != now) return;
        GameObject* child = h.Get();
        // A child that a callback moved elsewhere already got its state from the new parent in
        // AdoptChild.
        if (child && child->m_Parent == this) child->UpdateActiveInHierarchy(now);
    }
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> component) {
    if (!component) return nullptr;
    Component* raw = component.get();
    raw->m_Owner = this;
    m_Components.push_back(std::move(component));
    // Comes after the owner is set and the component is listed, so that Awake and OnEnable can
    // already reach the object and find the component on it.
    if (m_ActiveInHierarchy && !m_Dying) m_Scene->WakeAndEnable(raw);
    return raw;
}

std::unique_ptr<GameObject> GameObject::DetachFromParent() {
    if (!m_Parent) return nullptr;
    auto& siblings = m_Parent->m_Children;
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
        if (it->get() == this) {
            // Taken out before the erase, since erasing a filled pointer would destroy this
            // object.
            std::unique_ptr<GameObject> self = std::move(*it);
            siblings.erase(it);
            m_Parent = nullptr;
            return self;
        }
    }
    return nullptr;
}

void GameObject::AdoptChild(std::unique_ptr<GameObject> child, int index) {
    GameObject* raw = child.get();
    raw->m_Parent = this;
    if (index < 0 || index >= static_cast<int>(m_Children.size()))
        m_Children.push_back(std::move(child));
    else
        m_Children.insert(m_Children.begin() + index, std::move(child));
    raw->UpdateActiveInHierarchy(m_ActiveInHierarchy);
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    GameObject* target = parent ? parent : &m_Scene->HiddenRoot();
    if (target == m_Parent || m_Dying) return;
    // Such a move would make the subtree own itself. IsChildOf counts the object too, so making it
    // its own parent is refused as well.
    if (target->IsChildOf(this)) {
        Log::Error("Scene", StrFormat("cannot move {0} under its own descendant {1}", GetName(), target->GetName()));
        return;
    }
    // World values depend on the parent chain, so they are read before the detach.
    Vec3 worldPos;
    float worldRot = 0;
    Vec2 worldScale;
    if (worldPositionStays) {
        worldPos = m_Transform.position();
        worldRot = m_Transform.rotation();
        worldScale = m_Transform.lossyScale();
    }
    std::unique_ptr<GameObject> self = DetachFromParent();
    if (!self) return;
    target->AdoptChild(std::move(self), -1);
    if (worldPositionStays) {
        m_Transform.SetPosition(worldPos);
        m_Transform.SetRotation(worldRot);
        GameObject* p = GetParent();
        const Vec2 parentScale = p ? p->transform().lossyScale() : Vec2{1, 1};
        // World scale 2 under a parent scaled 4 gives local scale 0.5. A parent scale of 0 cannot
        // be divided by, so the world value is then taken as it is.
        m_Transform.SetLocalScale({parentScale.x != 0 ? worldScale.x / parentScale.x : worldScale.x,
                                   parentScale.y != 0 ? worldScale.y / parentScale.y : worldScale.y,
                                   m_Transform.localScale().z});
    }
}

}  // namespace eng
