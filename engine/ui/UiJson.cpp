/*
 * Reads typed values out of a widget's JSON properties and links widgets to other nodes of a
 * template. The readers look the key up through Find and return the caller's fallback when it is
 * missing or has an unusable type; ColorOf also logs values it cannot read. ResolveNode works
 * later: it queues a lookup that runs once the template's objects are built.
 */
#include "engine/ui/UiJson.h"

#include <cstdlib>
#include <set>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/Template.h"

namespace eng::uijson {
namespace {
constexpr const char* kTag = "UI";

// The returned pointer refers into props, so it is valid only while props lives unchanged. A key
// holding an explicit null is still found, so Has reports it as present.
const nlohmann::json* Find(const nlohmann::json& props, const char* key) {
    if (!props.is_object()) return nullptr;
    auto it = props.find(key);
    return it == props.end() ? nullptr : &*it;
}

// A channel that is present but not a number reads as 0, unlike a missing alpha, which ColorOf
// sets to 1.
float Channel(const nlohmann::json& v) { return v.is_number() ? v.get<float>() : 0.f; }
}  // namespace

bool Has(const nlohmann::json& props, const char* key) { return Find(props, key) != nullptr; }

float Float(const nlohmann::json& props, const char* key, float fallback) {
    const auto* v = Find(props, key);
    return v && v->is_number() ? v->get<float>() : fallback;
}

int Int(const nlohmann::json& props, const char* key, int fallback) {
    const auto* v = Find(props, key);
    if (!v || !v->is_number()) return fallback;
    const double d = v->get<double>();
    // Converting a double outside int's range is undefined, so such values are refused first; the
    // negated test also catches NaN. Fractions are cut towards zero: 2.9 becomes 2.
    if (!(d > -2e9 && d < 2e9)) return fallback;
    return static_cast<int>(d);
}

bool Bool(const nlohmann::json& props, const char* key, bool fallback) {
    const auto* v = Find(props, key);
    if (!v) return fallback;
    if (v->is_boolean()) return v->get<bool>();
    // Any non-zero number counts as true; strings such as "true" give the fallback.
    if (v->is_number()) return v->get<double>() != 0;
    return fallback;
}

std::string String(const nlohmann::json& props, const char* key, std::string fallback) {
    const auto* v = Find(props, key);
    return v && v->is_string() ? v->get<std::string>() : fallback;
}

Vec2 Vec(const nlohmann::json& props, const char* key, Vec2 fallback) {
    const auto* v = Find(props, key);
    if (!v) return fallback;
    // An array needs both numbers or the whole fallback is used, while an object falls back per
    // axis: {"y": 5} over (1, 2) gives (1, 5).
    if (v->is_array() && v->size() >= 2 && (*v)[0].is_number() && (*v)[1].is_number())
        return {(*v)[0].get<float>(), (*v)[1].get<float>()};
    if (v->is_object()) return {Float(*v, "x", fallback.x), Float(*v, "y", fallback.y)};
    return fallback;
}

Color ColorOf(const nlohmann::json& props, const char* key, Color fallback) {
    const auto* v = Find(props, key);
    if (!v) return fallback;
    if (v->is_string()) {
        const std::string& s = v->get_ref<const std::string&>();
        // Seven characters are # with six digits, nine add two for alpha.
        if (s.size() == 7 || s.size() == 9) {
            if (s[0] == '#') {
                char* end = nullptr;
                const unsigned long n = std::strtoul(s.c_str() + 1, &end, 16);
                // Parsing must have stopped at the end of the string, so a stray non-hex character
                // leads to the warning below.
                if (end && *end == '\0') {
                    const bool hasAlpha = s.size() == 9;
                    // Six digits are shifted up to make room for an opaque alpha: ff8000 becomes
                    // ff8000ff, so both forms unpack alike.
                    const unsigned long rgba = hasAlpha ? n : (n << 8) | 0xff;
                    return {((rgba >> 24) & 0xff) / 255.f, ((rgba >> 16) & 0xff) / 255.f, ((rgba >> 8) & 0xff) / 255.f,
                            (rgba & 0xff) / 255.f};
                }
            }
        }
        WarnUnknown(key, s);
        return fallback;
    }
    Color c = fallback;
    if (v->is_array() && v->size() >= 3) {
        c = {Channel((*v)[0]), Channel((*v)[1]), Channel((*v)[2]), v->size() >= 4 ? Channel((*v)[3]) : 1.f};
        // Byte values are accepted too: [255, 128, 0] reads as 0..255.
        if (c.r > 1 || c.g > 1 || c.b > 1 || c.a > 1) {
            // One channel above 1 makes the whole array count as bytes. The alpha filled in as 1
            // must not be divided too, or [255, 128, 0] would come out almost transparent.
            const bool alphaGiven = v->size() >= 4;
            c = {c.r / 255.f, c.g / 255.f, c.b / 255.f, alphaGiven ? c.a / 255.f : 1.f};
        }
    } else if (v->is_object()) {
        // Missing channels read as 1 here, not as the fallback's, and values are not scaled from
        // bytes: 255 is simply clamped to 1.
        c = {Float(*v, "r", 1), Float(*v, "g", 1), Float(*v, "b", 1), Float(*v, "a", 1)};
    } else {
        WarnUnknown(key, v->dump());
        return fallback;
    }
    return {Clamp01(c.r), Clamp01(c.g), Clamp01(c.b), Clamp01(c.a)};
}

// Each key and value pair is logged once per run, however many widgets repeat it.
void WarnUnknown(const char* key, const std::string& value) {
    static std::set<std::string> seen;
    if (seen.insert(std::string(key) + "=" + value).second)
        Log::Warning(kTag, StrFormat("unknown value {0} for \"{1}\"; the default is used", value, key));
}

void ResolveNode(TemplateContext& context, Component& self, const std::string& path,
                 std::function<void(GameObject*)> assign) {
    // assign is not called for an empty path, so the target keeps what it had.
    if (path.empty()) return;
    // The lookup runs later, when the component may be gone; the handle lets the callback notice
    // that and stop.
    Handle<Component> handle(&self);
    context.AfterBuild([handle, path, assign = std::move(assign), where = context.ResourcePath(),
                          rootHandle = Handle<GameObject>(context.Root())] {
        Component* c = handle.Get();
        if (!c) return;
        // The path is tried from the component's own object first and then from the template's
        // root, so a nearer match wins.
        GameObject* node = path == "." ? &c->gameObject() : c->gameObject().Find(path);
        if (!node)
            if (GameObject* root = rootHandle.Get()) node = path == "." ? root : root->Find(path);
        if (!node)
            Log::Warning(kTag, StrFormat("node \"{0}\" not found for {1} on \"{2}\" in {3}", path,
                                         c->GetName().empty() ? std::string("a component") : c->GetName(),
                                         c->gameObject().GetName(), where));
        // assign also runs when nothing was found, so it must accept null.
        assign(node);
    });
}

}  // namespace eng::uijson
