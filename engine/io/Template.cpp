/*
 * Turns a JSON node tree into a checked Template, and builds object trees from a Template or from
 * an object already in a scene. Parse runs TemplateParser over the document and returns a Template
 * only if every node passed. TemplateInstantiator builds the objects detached, then calls Load on
 * the components, then runs the queued AfterBuild callbacks, and joins the result to its parent
 * last; one TemplateContext carries the paths and callbacks through these steps. Copying a live
 * object goes through ComponentRegistry::Clone instead, without a context or callbacks.
 */
#include "engine/io/Template.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeName.h"
#include "engine/io/ComponentRegistry.h"

namespace eng {

using nlohmann::json;

// One checked node. Members the JSON left out keep the defaults given here. Children are held by
// value, so the root node owns the whole tree.
struct Template::Node {
    struct ComponentEntry {
        std::string type;
        json props;  ///< the whole entry, "type" included
    };

    std::string name;
    bool active = true;
    std::string tag = "Untagged";
    int layer = 0;
    // Empty means the JSON did not give the member. ApplyTransform then makes no call for it,
    // which leaves the Transform's own default in place.
    std::optional<Vec2> anchorMin, anchorMax, pivot, size, pos;
    std::optional<float> z, rotation;
    std::optional<Vec3> scale;
    std::optional<std::array<float, 4>> stretch;
    std::vector<ComponentEntry> components;
    std::vector<Node> children;
};

namespace {
constexpr const char* kTag = "Template";
// Far deeper than any window; keeps a hostile file from running the parser out of stack.
constexpr int kMaxDepth = 128;

// Applies to the members of nodes and rects. Component entries are not filtered; their comment
// keys reach Load with the rest.
bool IsComment(const std::string& key) { return key.size() >= 2 && key[0] == '/' && key[1] == '/'; }

// A number that fits a float (a larger one would not convert soundly).
bool ReadFloat(const json& v, float& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    // Written as a negated <= so that NaN fails as well. 1e39 is a valid double but lies above the
    // float limit of about 3.4e38, so it is refused and `out` stays untouched.
    if (!(std::fabs(d) <= std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(d);
    return true;
}

// `out` needs room for maxCount values. After a failure it may be partly written and `count` is
// not set, so callers read into a local array and store it only on success. With limits 2 and 3,
// [4, 5] gives count 2 and leaves out[2] as it was.
bool ReadFloats(const json& v, float* out, size_t minCount, size_t maxCount, size_t& count) {
    if (!v.is_array() || v.size() < minCount || v.size() > maxCount) return false;
    for (size_t i = 0; i < v.size(); ++i)
        if (!ReadFloat(v[i], out[i])) return false;
    count = v.size();
    return true;
}

/// Reads and checks a template document into nodes; the first problem stops it.
class TemplateParser {
public:
    std::string error;
    size_t nodes = 0;

    /// `parentPath` is empty for the root; `index` is the node's place among its siblings.
    bool ParseNode(const json& j, Template::Node& node, const std::string& parentPath, size_t index, int depth) {
        // Until the name is known, a node is named by its place.
        const std::string where = parentPath.empty() ? "(root)" : StrFormat("{0}/children[{1}]", parentPath, index);
        // The root has depth 0, so depth 128 still passes and 129 fails. The test comes before any
        // recursion into this node's children.
        if (depth > kMaxDepth) return Fail(StrFormat("nodes nested deeper than {0} at '{1}'", kMaxDepth, where));
        if (!j.is_object()) return Fail(StrFormat("node '{0}' is not an object", where));
        auto name = j.find("name");
        // The name is looked up ahead of the loop because the loop visits keys in sorted order:
        // "active" and "children" come before "name", yet their messages and child paths need it.
        if (name == j.end() || !name->is_string()) return Fail(StrFormat("node '{0}' has no string \"name\"", where));
        node.name = name->get<std::string>();
        const std::string path = parentPath.empty() ? node.name : parentPath + "/" + node.name;
        ++nodes;

        bool transformOnNode = false;
        for (const auto& [key, value] : j.items()) {
            if (key == "name" || IsComment(key)) continue;
            if (key == "active") {
                if (!value.is_boolean()) return Fail(StrFormat("\"active\" of node '{0}' is not true or false", path));
                node.active = value.get<bool>();
            } else if (key == "tag") {
                if (!value.is_string()) return Fail(StrFormat("\"tag\" of node '{0}' is not a string", path));
                node.tag = value.get<std::string>();
            } else if (key == "layer") {
                // A value that is not a number becomes -1 and fails the range test. That test also
                // runs before the cast, so the cast to int only sees 0 to 31: 5.0 passes, while
                // 5.5 turns into 5, differs and is refused.
                const double layer = value.is_number() ? value.get<double>() : -1;
                if (layer < 0 || layer > 31 || layer != static_cast<double>(static_cast<int>(layer)))
                    return Fail(StrFormat("\"layer\" of node '{0}' is not a whole number 0..31", path));
                node.layer = static_cast<int>(layer);
            } else if (key == "rect") {
                if (!value.is_object()) return Fail(StrFormat("\"rect\" of node '{0}' is not an object", path));
                if (!ParseRect(value, node, path)) return false;
            } else if (key == "pos" || key == "rotation" || key == "scale") {
                // Only noted here. "pos" sorts before "rect", so whether the two places clash is
                // not known until the loop has finished.
                transformOnNode = true;
            } else if (key == "components") {
                if (!ParseComponents(value, node, path)) return false;
            } else if (key == "children") {
                if (!value.is_array()) return Fail(StrFormat("\"children\" of node '{0}' is not an array", path));
                // Sized once before the recursion, so the reference each ParseNode call fills
                // stays valid while its siblings are parsed.
                node.children.resize(value.size());
                for (size_t i = 0; i < value.size(); ++i)
                    if (!ParseNode(value[i], node.children[i], path, i, depth + 1))
                        return false;
            } else {
                return Fail(StrFormat("unknown member \"{0}\" in node '{1}'", key, path));
            }
        }
        if (transformOnNode) {
            // At this point only ParseRect can have set these. One of them in the rect rules out
            // all three on the node: a "pos" in the rect and a "rotation" on the node are refused
            // together.
            if (node.pos || node.rotation || node.scale)
                return Fail(StrFormat("node '{0}' gives its position, rotation or scale both in \"rect\" and on the node", path));
            for (const char* key : {"pos", "rotation", "scale"})
                if (auto it = j.find(key); it != j.end() && !ParseTransformMember(key, *it, node, path)) return false;
        }
        return true;
    }

private:
    // Returns false so that a check can record its message and leave in one statement. Callers
    // pass the false up unchanged, which keeps the first message.
    bool Fail(std::string message) {
        error = std::move(message);
        return false;
    }

    bool ReadVec2(const json& v, std::optional<Vec2>& out, const char* key, const std::string& path) {
        float f[2];
        size_t n = 0;
        if (!ReadFloats(v, f, 2, 2, n)) return Fail(StrFormat("\"{0}\" of node '{1}' is not [x, y]", key, path));
        out = Vec2{f[0], f[1]};
        return true;
    }

    // Shared by the rect and the node itself, so both places accept the same forms. `key` must be
    // "pos", "rotation" or "scale"; anything else would be read as a scale.
    bool ParseTransformMember(const std::string& key, const json& value, Template::Node& node, const std::string& path) {
        if (key == "pos") {
            float f[3];
            size_t n = 0;
            if (!ReadFloats(value, f, 2, 3, n)) return Fail(StrFormat("\"pos\" of node '{0}' is not [x, y] or [x, y, z]", path));
            node.pos = Vec2{f[0], f[1]};
            // With two numbers z stays empty, so ApplyTransform leaves the local z alone. A z
            // therefore never comes without a position.
            if (n == 3) node.z = f[2];
        } else if (key == "rotation") {
            float degrees = 0;
            if (!ReadFloat(value, degrees)) return Fail(StrFormat("\"rotation\" of node '{0}' is not a number", path));
            node.rotation = degrees;
        } else {  // scale
            float f[3] = {1, 1, 1};
            size_t n = 0;
            if (!ReadFloats(value, f, 2, 3, n)) return Fail(StrFormat("\"scale\" of node '{0}' is not [x, y] or [x, y, z]", path));
            // [2, 3] becomes (2, 3, 1), while [2, 3, 4] is taken as written.
            node.scale = Vec3{f[0], f[1], n == 3 ? f[2] : 1.f};
        }
        return true;
    }

    bool ParseRect(const json& rect, Template::Node& node, const std::string& path) {
        for (const auto& [key, value] : rect.items()) {
            if (IsComment(key)) continue;
            if (key == "anchorMin") {
                if (!ReadVec2(value, node.anchorMin, "anchorMin", path)) return false;
            } else if (key == "anchorMax") {
                if (!ReadVec2(value, node.anchorMax, "anchorMax", path)) return false;
            } else if (key == "pivot") {
                if (!ReadVec2(value, node.pivot, "pivot", path)) return false;
            } else if (key == "size") {
                if (!ReadVec2(value, node.size, "size", path)) return false;
            } else if (key == "pos" || key == "rotation" || key == "scale") {
                if (!ParseTransformMember(key, value, node, path)) return false;
            } else if (key == "stretch") {
                std::array<float, 4> f{};
                size_t n = 0;
                if (!ReadFloats(value, f.data(), 4, 4, n))
                    return Fail(StrFormat("\"stretch\" of node '{0}' is not [left, bottom, right, top]", path));
                node.stretch = f;
            } else {
                return Fail(StrFormat("unknown member \"{0}\" in the rect of node '{1}'", key, path));
            }
        }
        // Checked after the loop, against the raw keys, so the order of the members does not
        // matter. "pivot", "rotation" and "scale" may stand beside "stretch".
        if (node.stretch) {
            for (const char* key : {"anchorMin", "anchorMax", "size", "pos"})
                if (rect.contains(key))
                    return Fail(StrFormat("the rect of node '{0}' has both \"stretch\" and \"{1}\"", path, key));
        }
        return true;
    }

    bool ParseComponents(const json& list, Template::Node& node, const std::string& path) {
        if (!list.is_array()) return Fail(StrFormat("\"components\" of node '{0}' is not an array", path));
        node.components.reserve(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            const json& entry = list[i];
            if (!entry.is_object()) return Fail(StrFormat("components[{0}] of node '{1}' is not an object", i, path));
            auto type = entry.find("type");
            if (type == entry.end() || !type->is_string())
                return Fail(StrFormat("components[{0}] of node '{1}' has no string \"type\"", i, path));
            const std::string& name = type->get_ref<const std::string&>();
            // Component types must be registered before a template is parsed, or the whole
            // template is refused. The other settings of the entry are not looked at here; a bad
            // one shows only when Load runs.
            if (!ComponentRegistry::Has(name)) return Fail(StrFormat("unknown component type '{0}' at node '{1}'", name, path));
            // Stores a copy of the entry, so the node does not depend on the parsed document,
            // which is gone once Parse returns.
            node.components.push_back({name, entry});
        }
        return true;
    }
};

// The order matters: the pivot goes in before StretchToParent, which uses it, and the position
// comes last because the calls before it can shift it. Build attaches a child to its parent before
// calling this, so the parent is there to stretch to.
void ApplyTransform(Transform& t, const Template::Node& n) {
    if (n.anchorMin) t.SetAnchorMin(*n.anchorMin);
    if (n.anchorMax) t.SetAnchorMax(*n.anchorMax);
    if (n.pivot) t.SetPivot(*n.pivot);
    if (n.size) t.SetSizeDelta(*n.size);
    if (n.stretch) t.StretchToParent((*n.stretch)[0], (*n.stretch)[1], (*n.stretch)[2], (*n.stretch)[3]);
    if (n.rotation) t.SetLocalRotation(*n.rotation);
    if (n.scale) t.SetLocalScale(*n.scale);
    // Read after the anchors, size and stretch are set. Without a "pos" this picks up the position
    // they produced, and the last line puts that same value back.
    const Vec2 anchored = n.pos ? *n.pos : t.anchoredPosition();
    // z only goes in through the local position; the anchored position is set afterwards so it
    // stays exactly as written.
    if (n.z) t.SetLocalPosition({0, 0, *n.z});
    t.SetAnchoredPosition(anchored);
}

// Takes over the local values in the same order as ApplyTransform, with z through the local
// position and the anchored position last.
void CopyTransform(const Transform& from, Transform& to) {
    to.SetAnchorMin(from.anchorMin());
    to.SetAnchorMax(from.anchorMax());
    to.SetPivot(from.pivot());
    to.SetSizeDelta(from.sizeDelta());
    to.SetLocalRotation(from.localRotation());
    to.SetLocalScale(from.localScale());
    to.SetLocalPosition({0, 0, from.localPosition().z});
    to.SetAnchoredPosition(from.anchoredPosition());
}

// Climbs to the topmost parent and puts each name in front: "btn_ok" under "Panel" gives
// "Panel/btn_ok". FromLive uses it only to name objects in warnings.
std::string PathOf(const GameObject& object) {
    std::string path = object.GetName();
    for (const GameObject* p = object.GetParent(); p; p = p->GetParent()) path = p->GetName() + "/" + path;
    return path;
}
}  // namespace

// --- Template ------------------------------------------------------------------------------------

Template::Template() = default;
// Defined here because destroying m_Root needs the full Node type, which the header only declares.
Template::~Template() = default;

// Needs a template that came from Parse; a default-constructed one has no root node to read.
const std::string& Template::RootName() const { return m_Root->name; }

std::shared_ptr<Template> Template::LoadResource(std::string_view resourcePath) {
    const std::filesystem::path file = Resources::Resolve(resourcePath, {".json"});
    if (file.empty()) {
        Log::Error(kTag, StrFormat("template {0}: {1}", resourcePath, Resources::Describe(resourcePath, ".json")));
        return nullptr;
    }
    std::string text;
    if (!Resources::ReadFile(file, text)) {
        Log::Error(kTag, StrFormat("template {0}: cannot read {1}", resourcePath, file.string()));
        return nullptr;
    }
    // The file's own name in the messages: that is what the player can look at or replace.
    return Parse(text, resourcePath, file.string());
}

std::shared_ptr<Template> Template::FromJson(std::string_view jsonText, std::string_view name) {
    return Parse(jsonText, name, name);
}

std::shared_ptr<Template> Template::Parse(std::string_view jsonText, std::string_view name, std::string_view shown) {
    json doc;
    try {
        // Strict JSON: a real // comment in the text is a syntax error. Only members whose key
        // starts with // work as comments.
        doc = json::parse(jsonText);
    } catch (const json::exception& e) {
        Log::Error(kTag, StrFormat("template {0}: invalid JSON ({1})", shown, e.what()));
        return nullptr;
    }
    auto tmpl = std::make_shared<Template>();
    tmpl->m_Root = std::make_unique<Node>();
    TemplateParser parser;
    // The empty parent path marks the root. The nodes are parsed straight into the new template,
    // so on failure the half-filled tree is dropped along with it.
    if (!parser.ParseNode(doc, *tmpl->m_Root, std::string(), 0, 0)) {
        Log::Error(kTag, StrFormat("template {0}: {1}", shown, parser.error));
        return nullptr;
    }
    tmpl->m_NodeCount = parser.nodes;
    tmpl->m_ResourcePath = std::string(name);
    return tmpl;
}

// The node path is the one FromTemplate sets before each Load. It is cleared before the AfterBuild
// callbacks run, so a warning from a callback names no node unless the callback puts it in the
// message.
void TemplateContext::Warn(std::string_view message) const {
    Log::Warning(kTag, StrFormat("template {0}: node '{1}': {2}", m_Path, m_NodePath, message));
}

// --- Instantiate ---------------------------------------------------------------------------------

/// Builds copies detached from the scene tree (so nothing wakes while they are built) and then
/// adopts them. A friend of GameObject for its private constructor and tree links.
class TemplateInstantiator {
public:
    static GameObject* FromTemplate(const Template& tmpl, GameObject* parent) {
        Scene* scene = TargetScene(parent, Scene::Active(), tmpl.ResourcePath());
        if (!scene) return nullptr;
        TemplateContext context;
        context.m_Path = tmpl.ResourcePath();
        std::vector<PendingLoad> loads;
        // Collects the components parent before child, and in list order within a node; the loop
        // below loads them in that order. No Load has run yet, so each one finds the complete
        // tree.
        std::unique_ptr<GameObject> root = Build(*scene, tmpl.RootNode(), nullptr, tmpl.RootNode().name, loads);
        context.m_Root = root.get();

        for (PendingLoad& load : loads) {
            // An earlier Load may have destroyed this component or the object that holds it, so it
            // is looked up again through its handle.
            Component* c = load.component.Get();
            if (!c || c->IsDestroying()) continue;
            context.m_NodePath = std::move(load.nodePath);
            // An exception costs only this one component the rest of its loading: it stays on its
            // object with whatever was set so far, and the remaining ones still load.
            try {
                c->Load(*load.props, context);
            } catch (const std::exception& e) {
                Log::Error(kTag, StrFormat("template {0}: component '{1}' at node '{2}' failed to load: {3}", context.m_Path,
                                           load.props->value("type", std::string()), context.m_NodePath, e.what()));
            }
        }
        context.m_NodePath.clear();
        // Callbacks may add more callbacks; run until none is left.
        for (size_t i = 0; i < context.m_After.size(); ++i) {
            // Moved out of the vector before the call, because a callback that adds another can
            // make the vector reallocate and shift its elements. The loop goes by index for the
            // same reason.
            std::function<void()> fn = std::move(context.m_After[i]);
            try {
                if (fn) fn();
            } catch (const std::exception& e) {
                Log::Error(kTag, StrFormat("template {0}: an after-build step failed: {1}", context.m_Path, e.what()));
            }
        }
        // Load or a callback may have marked the root for destruction. It is not attached to
        // anything yet, so returning here frees the whole tree through the unique_ptr.
        if (root->m_Dying) {
            Log::Error(kTag, StrFormat("template {0}: the root was destroyed while it was built", context.m_Path));
            return nullptr;
        }
        return Adopt(std::move(root), parent ? parent : &scene->HiddenRoot());
    }

    static GameObject* FromLive(const GameObject& original, GameObject* parent, bool worldPositionStays) {
        if (&original == &original.scene().HiddenRoot()) {
            Log::Error(kTag, "Instantiate: the scene's hidden root cannot be copied");
            return nullptr;
        }
        Scene* scene = TargetScene(parent, &original.scene(), original.GetName());
        if (!scene) return nullptr;
        // The copy is finished before it joins the target. An original copied under itself or one
        // of its own children therefore does not run into its own copy while its children are
        // walked.
        std::unique_ptr<GameObject> root = Copy(*scene, original, PathOf(original));
        GameObject* target = parent ? parent : &scene->HiddenRoot();
        if (worldPositionStays) {
            const Transform& from = original.transform();
            const Vec3 position = from.position();
            const float rotation = from.rotation();
            const Vec2 scale = from.lossyScale();
            // Linked up only for the transform's sake: the copy is not yet among the target's
            // children and stays inactive until it is adopted below.
            root->m_Parent = target;
            Transform& t = root->transform();
            t.SetPosition(position);
            t.SetRotation(rotation);
            const GameObject* p = root->GetParent();
            const Vec2 parentScale = p ? p->transform().lossyScale() : Vec2{1, 1};
            // Divides the wanted world scale by the parent's: a world scale of 2 under a parent
            // scaled by 4 needs a local 0.5. A parent scale of 0 cannot be divided by, so the
            // world value is used directly. lossyScale has only x and y, so z keeps the copied
            // local value.
            t.SetLocalScale({parentScale.x != 0 ? scale.x / parentScale.x : scale.x,
                             parentScale.y != 0 ? scale.y / parentScale.y : scale.y, t.localScale().z});
            // Unlinked again so that Adopt receives a detached object, as it does when this branch
            // is skipped.
            root->m_Parent = nullptr;
        }
        return Adopt(std::move(root), target);
    }

private:
    // A component waiting for its Load. `props` points into the template's nodes, so the template
    // must stay alive until the loads are done; the handle allows for a component that is
    // destroyed before its turn.
    struct PendingLoad {
        Handle<Component> component;
        const json* props;
        std::string nodePath;
    };

    // A given parent decides the scene, and `fallback` counts only without one: the active scene
    // for a template, the original's scene for a live copy. `what` is only for the messages.
    static Scene* TargetScene(GameObject* parent, Scene* fallback, const std::string& what) {
        if (parent && parent->m_Dying) {
            Log::Error(kTag, StrFormat("Instantiate {0}: the parent '{1}' is being destroyed", what, parent->GetName()));
            return nullptr;
        }
        Scene* scene = parent ? &parent->scene() : fallback;
        if (!scene) Log::Error(kTag, StrFormat("Instantiate {0}: no active scene and no parent", what));
        return scene;
    }

    static std::unique_ptr<GameObject> NewObject(Scene& scene, std::string name) {
        // std::make_unique could not reach the private GameObject constructor; this class can, as
        // a friend.
        return std::unique_ptr<GameObject>(new GameObject(scene, std::move(name)));
    }

    static std::unique_ptr<GameObject> Build(Scene& scene, const Template::Node& node, GameObject* parent,
                                             const std::string& path, std::vector<PendingLoad>& loads) {
        std::unique_ptr<GameObject> object = NewObject(scene, node.name);
        GameObject* raw = object.get();
        raw->m_Tag = node.tag;
        raw->m_Layer = node.layer;
        // Tag, layer and active flag are written straight to the members, so no setter runs while
        // the object is half built.
        raw->m_ActiveSelf = node.active;
        // Ownership goes to the parent here; `raw` stays usable because the object itself does not
        // move.
        if (parent) parent->AdoptChild(std::move(object), -1);
        ApplyTransform(raw->transform(), node);
        for (const auto& entry : node.components) {
            std::unique_ptr<Component> c = ComponentRegistry::Create(entry.type);
            if (!c) {
                // Only when the registry changed since the template was loaded.
                Log::Warning(kTag, StrFormat("Instantiate: component type '{0}' at node '{1}' is no longer registered",
                                             entry.type, path));
                continue;
            }
            loads.push_back({Handle<Component>(raw->AttachComponent(std::move(c))), &entry.props, path});
        }
        for (const auto& child : node.children) Build(scene, child, raw, path + "/" + child.name, loads);
        return object;  // empty for a child: its parent owns it
    }

    static std::unique_ptr<GameObject> Copy(Scene& scene, const GameObject& original, const std::string& path) {
        std::unique_ptr<GameObject> copy = NewObject(scene, original.GetName());
        copy->m_Tag = original.m_Tag;
        copy->m_Layer = original.m_Layer;
        copy->m_ActiveSelf = original.m_ActiveSelf;
        CopyTransform(original.transform(), copy->transform());
        for (const auto& owned : original.m_Components) {
            const Component& c = *owned;
            if (c.IsDestroying()) continue;
            std::unique_ptr<Component> clone = ComponentRegistry::Clone(c);
            // A missing clone has two causes, told apart by the name: an empty one means the type
            // is not registered, otherwise it is registered but cannot be copied.
            if (!clone) {
                const std::string name = ComponentRegistry::NameOf(c);
                Log::Warning(kTag, StrFormat("Instantiate {0}: component {1} is {2}; the copy goes without it", path,
                                             name.empty() ? ReadableTypeName(typeid(c)) : name,
                                             name.empty() ? "not registered" : "not copyable"));
                continue;
            }
            copy->AttachComponent(std::move(clone));
        }
        for (const auto& child : original.m_Children) {
            if (child->m_Dying) continue;
            // Each child's subtree is complete before it is attached. Objects and components
            // already being destroyed are left out of the copy.
            std::unique_ptr<GameObject> childCopy = Copy(scene, *child, path + "/" + child->GetName());
            copy->AdoptChild(std::move(childCopy), -1);
        }
        return copy;
    }

    static GameObject* Adopt(std::unique_ptr<GameObject> root, GameObject* target) {
        // Taken before ownership is handed over. Joining the tree wakes the active components, and
        // if one of them destroys the new root, the handle gives nullptr where a raw pointer would
        // dangle.
        Handle<GameObject> handle(root.get());
        target->AdoptChild(std::move(root), -1);
        return handle.Get();
    }
};

GameObject* Instantiate(const Template& tmpl, GameObject* parent) {
    return TemplateInstantiator::FromTemplate(tmpl, parent);
}

GameObject* Instantiate(const GameObject& original, GameObject* parent, bool worldPositionStays) {
    return TemplateInstantiator::FromLive(original, parent, worldPositionStays);
}

}  // namespace eng
