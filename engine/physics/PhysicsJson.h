/*
 * Reads typed values out of a JSON settings object, so a caller can set a default first and let
 * the template override it. The readers share one path: Find looks up the key, the value's kind is
 * checked, and only then is the output written. A failed check goes to Bad, which warns through
 * the TemplateContext. A false result therefore covers both an absent key and a rejected value;
 * only the warning tells them apart.
 */
#pragma once
// Private to engine/physics: readers of the physics components' template settings. Each returns
// false and leaves `out` alone when the key is absent; a value of the wrong kind is also left
// alone and warned about, naming the template and node.
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/io/Template.h"

namespace eng::physics_json {

inline const nlohmann::json* Find(const nlohmann::json& props, const char* key) {
    // Settings that are not an object, null included, count as having no keys, so no warning
    // follows. The pointer returned points into `props` and lasts only as long as that element.
    if (!props.is_object()) return nullptr;
    auto it = props.find(key);
    return it == props.end() ? nullptr : &*it;
}

inline void Bad(TemplateContext& ctx, const char* key, const nlohmann::json& v, const char* want) {
    ctx.Warn(StrFormat("\"{0}\" is {1}, not {2}; kept as it was", key, v.dump(), want));
}

inline bool Float(const nlohmann::json& props, const char* key, TemplateContext& ctx, float& out) {
    const nlohmann::json* v = Find(props, key);
    if (!v) return false;
    // The kind is tested first because get<double>() throws on a value that is not a number.
    if (!v->is_number() || !std::isfinite(v->get<double>())) {
        Bad(ctx, key, *v, "a number");
        return false;
    }
    out = v->get<float>();
    return true;
}

inline bool Bool(const nlohmann::json& props, const char* key, TemplateContext& ctx, bool& out) {
    const nlohmann::json* v = Find(props, key);
    if (!v) return false;
    if (!v->is_boolean()) {
        Bad(ctx, key, *v, "true or false");
        return false;
    }
    out = v->get<bool>();
    return true;
}

inline bool IsPoint(const nlohmann::json& v) {
    return v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number() &&
           std::isfinite(v[0].get<double>()) && std::isfinite(v[1].get<double>());
}

inline bool Point(const nlohmann::json& props, const char* key, TemplateContext& ctx, Vec2& out) {
    const nlohmann::json* v = Find(props, key);
    if (!v) return false;
    if (!IsPoint(*v)) {
        Bad(ctx, key, *v, "[x, y]");
        return false;
    }
    out = {(*v)[0].get<float>(), (*v)[1].get<float>()};
    return true;
}

inline bool Points(const nlohmann::json& props, const char* key, TemplateContext& ctx, std::vector<Vec2>& out) {
    const nlohmann::json* v = Find(props, key);
    if (!v) return false;
    bool ok = v->is_array();
    // Every entry is checked before `out` is touched, so one bad point rejects the whole list and
    // keeps the old points. An empty array passes and empties `out`.
    for (size_t i = 0; ok && i < v->size(); ++i) ok = IsPoint((*v)[i]);
    if (!ok) {
        Bad(ctx, key, *v, "a list of [x, y] points");
        return false;
    }
    out.clear();
    for (const auto& p : *v) out.push_back({p[0].get<float>(), p[1].get<float>()});
    return true;
}

/// A name out of `names` (any case) or its index; false (warned) for anything else.
inline bool Choice(const nlohmann::json& props, const char* key, TemplateContext& ctx,
                   std::initializer_list<const char*> names, int& out) {
    const nlohmann::json* v = Find(props, key);
    if (!v) return false;
    const int count = static_cast<int>(names.size());
    // Only integers count as an index: with three names 0 to 2 are taken, while 3, -1 and 1.0 fall
    // through to the warning.
    if (v->is_number_integer() && v->get<int>() >= 0 && v->get<int>() < count) {
        out = v->get<int>();
        return true;
    }
    if (v->is_string()) {
        std::string s = v->get<std::string>();
        // tolower is undefined for negative char values, hence the cast to unsigned char.
        for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        int i = 0;
        for (const char* name : names) {
            std::string n = name;
            for (char& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (n == s) {
                out = i;
                return true;
            }
            ++i;
        }
    }
    std::string list;
    for (const char* name : names) list += std::string(list.empty() ? "" : ", ") + name;
    Bad(ctx, key, *v, list.c_str());
    return false;
}

}  // namespace eng::physics_json
