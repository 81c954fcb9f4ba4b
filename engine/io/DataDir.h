#pragma once
// Where the game keeps what it writes: preferences, save slots, the high-score table.
#include <filesystem>
#include <string_view>

namespace eng {

/// The game's data folder. Process-wide; safe to call from any thread.
class DataDir {
public:
    /// Uses `path` in place of the usual folder (the app passes `--data-dir DIR` here). An empty path
    /// goes back to the usual folder. A relative path is taken from the current folder, once, now.
    /// The override is cleared when the runtime shuts down.
    static void SetOverride(const std::filesystem::path& path);

    /// The folder: the override, else `$XDG_DATA_HOME/pomelade`, else `HOME/.local/share/pomelade`
    /// (HOME as HomeFolder() finds it), else `%APPDATA%/pomelade`, else `pomelade` in the current
    /// folder (with a warning). Never empty. Does not touch the disk.
    [[nodiscard]] static std::filesystem::path Path();

    /// The user's home folder: `$HOME` when it is set and absolute, else the one the password
    /// database gives the user running the program; empty when neither does.
    [[nodiscard]] static std::filesystem::path HomeFolder();

    /// Creates the folder (and its parents) when missing. Logs and returns false when it can't be
    /// created or something that is not a folder is in the way.
    static bool Ensure();

    /// When the disk holding `file` is full (less than 64 KiB free for us), says so once a run for
    /// that folder, in one line, and returns true: the caller then logs its own details as
    /// information only, so a full disk is one line however many files and writes it stops.
    /// False (nothing said) when there is room or the space cannot be told.
    static bool TellIfFull(const std::filesystem::path& file);
    /// Logs `line`, a problem writing `file`, as an error; as information when the disk is full
    /// (TellIfFull has then said that in its one line).
    static void LogWriteProblem(std::string_view tag, const std::filesystem::path& file, std::string_view line);

    /// Says that files in the folder changed and should outlive the program. On a desktop they are
    /// on the disk already and this does nothing. In the browser the folder lives in memory and is
    /// copied to the browser's lasting storage: the copy starts now (a copy already running is
    /// followed by one more); a copy that fails is logged and tried again until one succeeds.
    static void Persist();
};

}  // namespace eng
