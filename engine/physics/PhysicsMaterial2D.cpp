/*
 * Turns JSON text into a physics material whose fields start at their defaults and are overwritten
 * only by usable values. LoadResource finds and reads the file, then hands the text and its path
 * to FromJson, which checks the top level and calls ReadValue once per key. A bad file gives
 * nullptr, while a bad value costs just that one value.
 */
#include "engine/physics/PhysicsMaterial2D.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace eng {
namespace {
constexpr const char* kTag = "Physics";

/// Reads one value of the material; keeps `out` and logs when it is not a finite number.
void ReadValue(const nlohmann::json& root, const char* key, float low, float high, std::string_view name, float& out) {
    auto it = root.find(key);
    if (it == root.end()) return;
    // The type test must come first: asking nlohmann for a double from a string throws a
    // type_error. So 0.3 written in quotes is logged and the default stays.
    if (!it->is_number() || !std::isfinite(it->get<double>())) {
        Log::Warning(kTag, StrFormat("physics material \"{0}\": \"{1}\" is {2}, not a number; {3} used", name, key,
                                     it->dump(), out));
        return;
    }
    const float v = it->get<float>();
    if (v < low || v > high) {
        // Bounciness 1.5 gives fmax(1.5, 0) = 1.5, then fmin(1.5, 1) = 1; friction -0.2 gives 0.
        const float clamped = std::fmin(std::fmax(v, low), high);
        Log::Warning(kTag, StrFormat("physics material \"{0}\": \"{1}\" {2} is out of range; {3} used", name, key, v,
                                     clamped));
        out = clamped;
        return;
    }
    out = v;
}
}  // namespace

std::shared_ptr<PhysicsMaterial2D> PhysicsMaterial2D::FromJson(std::string_view jsonText, std::string_view name) {
    // The last argument turns exceptions off, so broken text comes back as a discarded value that
    // the next check catches.
    const nlohmann::json root = nlohmann::json::parse(jsonText, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        Log::Error(kTag, StrFormat("physics material \"{0}\" is not a JSON object; colliders use the default "
                                   "material (friction {1}, bounciness {2})",
                                   name, kDefaultFriction, kDefaultBounciness));
        return nullptr;
    }
    auto material = std::make_shared<PhysicsMaterial2D>();
    ReadValue(root, "friction", 0.f, 1e6f, name, material->friction);
    ReadValue(root, "bounciness", 0.f, 1.f, name, material->bounciness);
    material->m_ResourcePath = std::string(name);
    return material;
}

std::shared_ptr<PhysicsMaterial2D> PhysicsMaterial2D::LoadResource(std::string_view resourcePath) {
    const auto file = Resources::Resolve(resourcePath, {".json"});
    std::string text;
    if (file.empty() || !Resources::ReadFile(file, text)) {
        Log::Error(kTag, StrFormat("physics material \"{0}\": {1}; colliders use the default material (friction {2}, "
                                   "bounciness {3})",
                                   resourcePath, Resources::Describe(resourcePath, ".json"), kDefaultFriction, kDefaultBounciness));
        return nullptr;
    }
    return FromJson(text, resourcePath);
}

}  // namespace eng
