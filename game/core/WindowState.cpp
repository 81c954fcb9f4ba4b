/*
 * Reads and writes the window's size and full-screen flag as one small JSON object. Load gives
 * back a state only when each of the three members has the right type and both sides are in range,
 * so a caller never gets a half-filled one. Save writes the same three members, which is the form
 * Load accepts.
 */
#include "game/core/WindowState.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

namespace {
constexpr int kMinSide = 16, kMaxSide = 16384;

void Say(std::string* out, const std::string& text) {
    if (out) *out = text;
}
}  // namespace

std::optional<WindowState> WindowState::Load(const std::filesystem::path& file, std::string* warning) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return std::nullopt;
    std::ifstream in(file);
    // With exceptions off, a syntax error gives a discarded value, which is not an object and so
    // fails the check below.
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    WindowState s;
    if (!doc.is_object() || !doc.value("width", nlohmann::json()).is_number_integer() ||
        !doc.value("height", nlohmann::json()).is_number_integer() ||
        !doc.value("fullscreen", nlohmann::json()).is_boolean()) {
        Say(warning, file.string() + " is damaged; the window opens at its usual size");
        return std::nullopt;
    }
    s.width = doc["width"].get<int>();
    s.height = doc["height"].get<int>();
    s.fullscreen = doc["fullscreen"].get<bool>();
    if (s.width < kMinSide || s.height < kMinSide || s.width > kMaxSide || s.height > kMaxSide) {
        Say(warning, file.string() + " holds a window size out of range; the window opens at its usual size");
        return std::nullopt;
    }
    return s;
}

bool WindowState::Save(const std::filesystem::path& file, std::string* error) const {
    std::error_code ec;
    // The result is not tested here: if the folder is still missing, opening the stream below
    // fails and reports it.
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::filesystem::path temp = file.string() + ".tmp";
    {
        // The block closes the stream before the rename, so the finished file is what gets moved.
        std::ofstream out(temp, std::ios::trunc);
        out << nlohmann::json{{"width", width}, {"height", height}, {"fullscreen", fullscreen}}.dump() << '\n';
        out.flush();
        if (!out) {
            std::filesystem::remove(temp, ec);
            Say(error, "cannot write " + temp.string() + "; the window size is not remembered");
            return false;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        Say(error, "cannot replace " + file.string() + "; the window size is not remembered");
        return false;
    }
    return true;
}
