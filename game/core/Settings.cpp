/*
 * Keeps every setting as text in one map shared by the whole process. Load fills it from two files
 * through Merge, where a later file replaces equal keys, so the order of the merges decides which
 * value wins. The getters read that map, and Set overwrites single entries.
 */
#include "game/core/Settings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/io/DataDir.h"

std::map<std::string, std::string>& Settings::Values() {
    static std::map<std::string, std::string> values;
    return values;
}

std::filesystem::path Settings::UserFile() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // An empty or relative XDG_CONFIG_HOME is passed over in favour of the home folder.
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg) / "pomelade/settings.json";
    if (auto home = eng::DataDir::HomeFolder(); !home.empty()) return home / ".config/pomelade/settings.json";
    return {};
}

bool Settings::Merge(const std::filesystem::path& file, std::string* error) {
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(file, ec)) return true;
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, bad text gives a discarded value; an empty file ends up there too.
    const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    auto fail = [&](const std::string& why) {
        if (error) *error = "settings file " + file.string() + " ignored: " + why;
        return false;
    };
    if (j.is_discarded()) return fail("it is not valid JSON");
    if (!j.is_object()) return fail("it is not a JSON object");
    // Collected apart first, so {"a": 1, "b": []} fails at "b" without having changed "a".
    std::map<std::string, std::string> read;
    for (const auto& [key, value] : j.items()) {
        if (key.rfind("//", 0) == 0) continue;  // comments
        if (value.is_string()) read[key] = value.get<std::string>();
        else if (value.is_boolean() || value.is_number()) read[key] = value.dump();
        else return fail("the value of \"" + key + "\" is not a string, number or boolean");
    }
    for (auto& [k, v] : read) Values()[k] = std::move(v);
    return true;
}

void Settings::Load(const std::filesystem::path& defaultsFile, std::string* error) {
    // Drops values given through Set as well, so overrides must be set after Load.
    Values().clear();
    std::string first, second;
    Merge(defaultsFile, &first);
    Merge(UserFile(), &second);
    // One message at most: the user file's problem shows only when the defaults had none.
    if (error) *error = !first.empty() ? first : second;
}

std::string Settings::Get(const std::string& key) {
    auto it = Values().find(key);
    return it == Values().end() ? std::string() : it->second;
}

// Matches exact spellings: a JSON 1 is stored as "1" and reads as true, while "True", "yes" or a
// missing key gives `fallback`.
bool Settings::GetBool(const std::string& key, bool fallback) {
    const std::string v = Get(key);
    if (v == "true" || v == "1") return true;
    if (v == "false" || v == "0") return false;
    return fallback;
}

void Settings::Set(const std::string& key, std::string value) { Values()[key] = std::move(value); }
void Settings::Clear() { Values().clear(); }

std::string Settings::PromotionUrl() { return Get("promotion_link"); }
