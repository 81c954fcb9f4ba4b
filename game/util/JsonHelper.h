#pragma once
// JSON conversion front for stored records, over nlohmann-json.
//
// A record type opts in with JSON_RECORD(Type, fields...) next to its declaration: members map to
// fields of the same name (case-sensitive), are written in the order the fields are listed (the
// declaration order), and members a text lacks keep their defaults.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

/// Declares the JSON form of a record, members in the order given.
#define JSON_RECORD(Type, ...)                                                                          \
    inline void to_json(nlohmann::ordered_json& nlohmann_json_j, const Type& nlohmann_json_t) {         \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__))                         \
    }                                                                                                   \
    inline void from_json(const nlohmann::ordered_json& nlohmann_json_j, Type& nlohmann_json_t) {       \
        Type nlohmann_json_default_obj;                                                                 \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_FROM_WITH_DEFAULT, __VA_ARGS__))          \
    }

enum class JsonLib : int { Default = 0, Unsupported = 1 };

class JsonHelper {
public:
    /// The record read from `jsonString`; nothing for an empty or unreadable text, or a library
    /// other than 0 (an unreadable text also logs a line).
    template <class T>
    static std::optional<T> ToObject(const std::string& jsonString, int libType = 0) {
        if (jsonString.empty() || libType != static_cast<int>(JsonLib::Default)) return std::nullopt;
        nlohmann::ordered_json j = nlohmann::ordered_json::parse(jsonString, nullptr, false);
        if (j.is_discarded()) {
            eng::Log::Warning("JsonHelper", "text is not valid JSON");
            return std::nullopt;
        }
        try {
            return j.get<T>();
        } catch (const nlohmann::json::exception& e) {
            eng::Log::Warning("JsonHelper", eng::StrFormat("JSON does not fit the record: {0}", e.what()));
            return std::nullopt;
        }
    }

    /// The compact JSON text of `obj` (fields in declaration order); nothing for a null record or
    /// a library other than 0.
    template <class T>
    static std::optional<std::string> ToJson(const T* obj, int libType = 0) {
        if (!obj || libType != static_cast<int>(JsonLib::Default)) return std::nullopt;
        try {
            return nlohmann::ordered_json(*obj).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        } catch (const nlohmann::json::exception& e) {
            eng::Log::Warning("JsonHelper", eng::StrFormat("record cannot be written as JSON: {0}", e.what()));
            return std::nullopt;
        }
    }
};
