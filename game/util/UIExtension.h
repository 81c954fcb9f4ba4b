#pragma once
// Get-or-attach lookup for components.
#include "engine/core/GameObject.h"

class UIExtension {
public:
    /// The T on the component's object, attached when missing.
    template <class T>
    static T* GetOrAddComponent(eng::Component* c) {
        return c ? GetOrAddComponent<T>(&c->gameObject()) : nullptr;
    }
    template <class T>
    static T* GetOrAddComponent(eng::GameObject* o) {
        if (!o) return nullptr;
        if (T* t = o->GetComponent<T>()) return t;
        return o->AddComponent<T>();
    }
};
