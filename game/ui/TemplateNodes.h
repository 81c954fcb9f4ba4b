#pragma once
// A window's nodes, looked up by name anywhere under its template's root. A node or component the
// template lacks gets a warning tagged with the window's name, and the window goes on without it.
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

/// The node `name` under `root`; nullptr, after a warning tagged `tag`, when there is none.
inline eng::GameObject* FindNode(const eng::GameObject& root, std::string_view name, const char* tag) {
    eng::GameObject* node = root.FindDeep(name);
    if (!node) eng::Log::Warning(tag, eng::StrFormat("the template has no \"{0}\"", std::string(name)));
    return node;
}

/// The component C of the node `name` under `root`; nullptr, after a warning, when either is missing.
template <class C>
C* FindComponent(const eng::GameObject& root, std::string_view name, const char* tag) {
    eng::GameObject* node = FindNode(root, name, tag);
    C* c = node ? node->GetComponent<C>() : nullptr;
    if (node && !c) eng::Log::Warning(tag, eng::StrFormat("\"{0}\" lacks the component the window needs", std::string(name)));
    return c;
}
