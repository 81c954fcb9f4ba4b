#pragma once
// Widgets refer to nodes of their own subtree (a scroll view's content, a button's graphic). When
// a live widget is copied with Instantiate, its copy must refer to the matching nodes of the copy.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace eng {

/// The node under `copyRoot` that sits where `target` sits under `originalRoot` (same child
/// indices); `target` itself when it lies outside the original's subtree; nullptr when the copy's
/// tree has no such node.
[[nodiscard]] GameObject* RemapIntoCopy(const GameObject& originalRoot, GameObject& copyRoot, GameObject* target);

/// Kept by a widget: remembers which component it was copied from, so its Awake can move its
/// references over to the copy's own nodes.
class CopyOrigin {
public:
    explicit CopyOrigin(const Component* self) : m_Origin(self) {}
    /// The original when `self` is a copy that has not been fixed yet, else nullptr; from then on
    /// `self` counts as its own original.
    [[nodiscard]] const Component* TakeOriginal(const Component* self) {
        const Component* original = m_Origin.Get();
        m_Origin = self;
        return original && original != self ? original : nullptr;
    }

private:
    Handle<Component> m_Origin;
};

/// Moves `ref` (a handle to a node, or to a component T on it) over to the copy.
template <class T>
void RemapRef(Handle<T>& ref, const Component& original, Component& copy) {
    T* target = ref.Get();
    if (!target) return;
    if constexpr (std::is_same_v<T, GameObject>) {
        ref = RemapIntoCopy(original.gameObject(), copy.gameObject(), target);
    } else {
        GameObject* node = RemapIntoCopy(original.gameObject(), copy.gameObject(), &target->gameObject());
        if (node != &target->gameObject()) ref = node ? node->GetComponent<T>() : nullptr;
    }
}

}  // namespace eng
