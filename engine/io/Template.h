#pragma once
// Templates: node trees stored as JSON under the resource root, and Instantiate.
//
// The template "UIPrefabs/UI Root" is the file "UIPrefabs/UI Root.json". It holds one node, the
// root of the tree; a node is
//
//   {"name": "Panel_Welcome",                 required string
//    "active": true,                          the object's own active flag      (default true)
//    "tag": "Untagged",                                                         (default "Untagged")
//    "layer": 5,                              0..31                             (default 0)
//    "rect": {"anchorMin": [0, 0],                                              (default [0.5, 0.5])
//             "anchorMax": [1, 1],                                              (default [0.5, 0.5])
//             "pivot": [0.5, 0.5],                                              (default [0.5, 0.5])
//             "size": [0, 0],                 sizeDelta                         (default [0, 0])
//             "pos": [0, 0],                  anchored position; [x, y, z] sets z too
//             "rotation": 0,                  z rotation, degrees
//             "scale": [1, 1, 1],             [x, y] keeps z at 1
//             "stretch": [l, b, r, t]},       anchors at the parent's corners, inset by l, b, r, t
//    "components": [{"type": "Canvas", "overrideSorting": true, "sortingOrder": 100},
//                   {"type": "Image", "sprite": "Atlas/UI:panel", "color": "#ffffffff"}],
//    "children": [ ...nodes, in sibling order... ]}
//
// - Every member but "name" is optional; numbers may be ints or floats; members whose key starts
//   with "//" are comments.
// - Objects that are not interface elements may give "pos", "rotation" and "scale" on the node
//   itself instead of inside "rect" (one place or the other, not both). For a parent without a
//   rectangle the anchored position is the local position.
// - "stretch" sets the anchors, size and position at once (it uses "pivot"), so it does not go
//   with "anchorMin", "anchorMax", "size" or "pos".
// - A component entry's "type" is a name registered with the ComponentRegistry; the whole entry
//   is handed to the component's Load(props, context), which ignores what it does not know.
//   Sprites are named by resource path: "Some/Picture" or "Atlas/Name:sprite".
// - Loading checks the whole tree (kinds of every member, unknown node or rect members, unknown
//   component types). A bad template gives nothing and one log line naming the file, the node
//   and the problem.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/io/Resources.h"

namespace eng {

class GameObject;

/// Handed to Component::Load while a template instance is built.
class TemplateContext {
public:
    /// The resource path of the template (for messages), e.g. "UIPrefabs/Common/Watermelon".
    [[nodiscard]] const std::string& ResourcePath() const { return m_Path; }
    /// The root object of the instance being built.
    [[nodiscard]] GameObject* Root() const { return m_Root; }
    /// Path of the node whose component is loading, from the root's name ("Panel/btn_ok").
    [[nodiscard]] const std::string& NodePath() const { return m_NodePath; }
    /// Runs `fn` once the whole tree is built, before any component wakes (to resolve references
    /// to other nodes by path).
    void AfterBuild(std::function<void()> fn) { m_After.push_back(std::move(fn)); }
    /// Logs a warning about a setting of the loading component, naming the template and the node.
    void Warn(std::string_view message) const;

    // Used by the instantiator.
    std::string m_Path;
    std::string m_NodePath;
    GameObject* m_Root = nullptr;
    std::vector<std::function<void()>> m_After;
};

/// A loaded template (resource kind "template"): a node tree, checked when it was loaded.
/// Immutable once loaded; instantiate it as often as needed.
class Template : public Asset {
public:
    struct Node;  ///< the parsed tree (Template.cpp)

    Template();
    ~Template() override;

    /// Loads and checks "<path>.json"; nullptr (one log line naming the file and the problem)
    /// when it is missing, not JSON, or not a sound template.
    static std::shared_ptr<Template> LoadResource(std::string_view resourcePath);
    /// Parses template text; `name` stands for the file in messages and becomes ResourcePath().
    static std::shared_ptr<Template> FromJson(std::string_view jsonText, std::string_view name);

    /// Name of the root node.
    [[nodiscard]] const std::string& RootName() const;
    /// Number of nodes in the tree, the root included.
    [[nodiscard]] size_t NodeCount() const { return m_NodeCount; }
    [[nodiscard]] const Node& RootNode() const { return *m_Root; }

private:
    /// FromJson, naming the source `shown` in messages.
    static std::shared_ptr<Template> Parse(std::string_view jsonText, std::string_view name, std::string_view shown);

    std::unique_ptr<Node> m_Root;
    size_t m_NodeCount = 0;
};

/// Builds a copy of `tmpl` under `parent` (nullptr: top level of the active scene) and returns
/// its root. The tree is built detached, every component's Load runs, then the context's
/// AfterBuild callbacks; only then does the copy join the tree, so the active part wakes up parent
/// first (Awake and OnEnable per object). nullptr (logged) without a scene or under a parent
/// that is being destroyed; nullptr too when a component's Awake destroyed the new root at once.
GameObject* Instantiate(const Template& tmpl, GameObject* parent = nullptr);
/// Copies a live subtree under `parent` (nullptr: top level of the original's scene): names,
/// tags, layers, active flags, transforms and every component through ComponentRegistry::Clone
/// (components whose type is not registered or not copyable are skipped with a warning). With
/// `worldPositionStays` the copy takes the original's world position, rotation and scale; else
/// its local values. References between the copied objects are not remapped.
GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr, bool worldPositionStays = false);

}  // namespace eng
