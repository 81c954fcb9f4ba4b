#pragma once
// The window's size and full-screen state, kept between runs in "window.json" in the data folder.
#include <filesystem>
#include <optional>
#include <string>

struct WindowState {
    int width = 450, height = 800;  ///< last windowed size, points
    bool fullscreen = false;

    /// The state stored in `file`; nothing when there is none. A damaged or out-of-range file is
    /// ignored with a line in `warning` (the window then opens at its default size).
    static std::optional<WindowState> Load(const std::filesystem::path& file, std::string* warning = nullptr);
    /// Writes the state through a temporary file and a rename, so a failed write leaves the old
    /// one; false with a line in `error` when it cannot be written.
    [[nodiscard]] bool Save(const std::filesystem::path& file, std::string* error = nullptr) const;
};
