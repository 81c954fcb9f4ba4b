#pragma once
// Where the game keeps what it writes: preferences, save slots, the high-score table.
#include <filesystem>

namespace eng {

/// The game's data folder. Process-wide; safe to call from any thread.
class DataDir {
public:
    /// Uses `path` in place of the usual folder (the app passes `--data-dir DIR` here). An empty path
    /// goes back to the usual folder. A relative path is taken from the current folder, once, now.
    /// The override is cleared when the runtime shuts down.
    static void SetOverride(const std::filesystem::path& path);

    /// The folder: the override, else `$XDG_DATA_HOME/pomelade`, else `$HOME/.local/share/pomelade`,
    /// else `%APPDATA%/pomelade`, else `pomelade` in the current folder (with a warning). Never empty.
    /// Does not touch the disk.
    [[nodiscard]] static std::filesystem::path Path();

    /// Creates the folder (and its parents) when missing. Logs and returns false when it can't be
    /// created or something that is not a folder is in the way.
    static bool Ensure();

    /// Says that files in the folder changed and should outlive the program. On a desktop they are
    /// on the disk already and this does nothing. In the browser the folder lives in memory and is
    /// copied to the browser's lasting storage: the copy starts now (a copy already running is
    /// followed by one more); a copy that fails is logged and tried again until one succeeds.
    static void Persist();
};

}  // namespace eng
