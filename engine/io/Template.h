#pragma once
// Templates: node trees stored as JSON under the resource root, and Instantiate.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace eng {

class GameObject;

/// Handed to Component::Load while a template instance is built.
class TemplateContext {
public:
    /// The resource path of the template (for messages), e.g. "UIPrefabs/Common/Watermelon".
    [[nodiscard]] const std::string& ResourcePath() const { return m_Path; }
    /// The root object of the instance being built.
    [[nodiscard]] GameObject* Root() const { return m_Root; }
    /// Runs `fn` once the whole tree is built, before any component wakes (to resolve references
    /// to other nodes by path).
    void AfterBuild(std::function<void()> fn) { m_After.push_back(std::move(fn)); }

    // Used by the instantiator.
    std::string m_Path;
    GameObject* m_Root = nullptr;
    std::vector<std::function<void()>> m_After;
};

/// A loaded template (resource kind "template"): a validated node tree.
class Template;

/// Builds a copy of `tmpl` under `parent` (nullptr: top level) and returns its root; the
/// components of the active part wake up as the copy joins the tree.
GameObject* Instantiate(const Template& tmpl, GameObject* parent = nullptr);
/// Copies a live subtree (its objects and copyable components) under `parent`.
GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr, bool worldPositionStays = false);

}  // namespace eng
