#pragma once
// Reading widget settings from template JSON: tolerant getters that never throw.
#include <algorithm>
#include <cctype>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"

namespace eng {

class Component;
class GameObject;
class TemplateContext;

namespace uijson {

[[nodiscard]] bool Has(const nlohmann::json& props, const char* key);
[[nodiscard]] float Float(const nlohmann::json& props, const char* key, float fallback);
[[nodiscard]] int Int(const nlohmann::json& props, const char* key, int fallback);
[[nodiscard]] bool Bool(const nlohmann::json& props, const char* key, bool fallback);
[[nodiscard]] std::string String(const nlohmann::json& props, const char* key, std::string fallback);
/// [x, y] or {"x":, "y":}.
[[nodiscard]] Vec2 Vec(const nlohmann::json& props, const char* key, Vec2 fallback);
/// [r, g, b(, a)] with channels 0..1 (or 0..255 when any is above 1), {"r":..}, or "#RRGGBB(AA)".
[[nodiscard]] Color ColorOf(const nlohmann::json& props, const char* key, Color fallback);

/// An enumeration written as its name (case-insensitive) or as its number.
template <class E>
[[nodiscard]] E Enum(const nlohmann::json& props, const char* key, std::initializer_list<std::pair<const char*, E>> names,
                     E fallback);
/// Logs an unknown value of a setting (once per key and value).
void WarnUnknown(const char* key, const std::string& value);

/// Calls `assign` with the node at `path` once the template is built: the path is looked up from
/// the component's own object first, then from the template root. An empty path does nothing;
/// a missing node logs a warning with the template's name.
void ResolveNode(TemplateContext& context, Component& self, const std::string& path,
                 std::function<void(GameObject*)> assign);

template <class E>
E Enum(const nlohmann::json& props, const char* key, std::initializer_list<std::pair<const char*, E>> names, E fallback) {
    if (!props.is_object()) return fallback;
    auto it = props.find(key);
    if (it == props.end()) return fallback;
    if (it->is_number_integer()) return static_cast<E>(it->template get<int>());
    for (const auto& [name, value] : names) {
        if (!it->is_string()) break;
        const std::string& s = it->template get_ref<const std::string&>();
        if (s.size() == std::char_traits<char>::length(name) &&
            std::equal(s.begin(), s.end(), name, [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
            return value;
    }
    WarnUnknown(key, it->dump());
    return fallback;
}

}  // namespace uijson
}  // namespace eng
