#pragma once
// The events file of a data folder read back, one "name key=value ..." text per event.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace eventstest {

/// "name key=value ..." of each line for `destination`, in file order.
inline std::vector<std::string> Events(const std::filesystem::path& file, const std::string& destination = "analytics") {
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded()) {
            out.push_back("damaged: " + line);
            continue;
        }
        if (j.value("destination", "") != destination) continue;
        std::string e = j.value("name", "");
        for (const auto& p : j["parameters"]) {
            const nlohmann::json& v = p["value"];
            e += " " + p.value("name", "") + "=" + (v.is_string() ? v.get<std::string>() : v.dump());
        }
        out.push_back(e);
    }
    return out;
}

}  // namespace eventstest
