#pragma once
// The game's persistent key/value store: "prefs.sqlite3" in the data folder, opened on first use.
//
// Every Set is committed before it returns and every Get reads the store, so nothing is cached
// here. The store closes when the runtime shuts down (the next use opens it again, from the data
// folder of that moment), so each run and each test starts from what is on the disk.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

class PlayerPrefs {
public:
    /// The value of an int key, or `defaultValue` when it is missing or holds another type.
    [[nodiscard]] static int GetInt(std::string_view key, int defaultValue = 0);
    [[nodiscard]] static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    [[nodiscard]] static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    /// True when the key holds a value of any type.
    [[nodiscard]] static bool HasKey(std::string_view key);

    /// Set* and DeleteKey return true when the change is on the disk; false when the write failed
    /// (logged by the store) and the value is kept in memory for the rest of the run.
    static bool SetInt(std::string_view key, int value);
    static bool SetFloat(std::string_view key, float value);
    static bool SetString(std::string_view key, std::string_view value);
    static bool DeleteKey(std::string_view key);

    /// The file of the store (opens it when it is not open yet).
    [[nodiscard]] static std::filesystem::path FilePath();
    /// Closes the store now; the next call opens it again. Shutdown does this by itself.
    static void Close();
    /// The text keys of the notes the game shows when progress is in danger.
    static constexpr const char* kNoticeSetAside = "Your saved progress was damaged and has been set aside.";
    static constexpr const char* kNoticeUnsaved = "Progress cannot be saved for now; it is kept until the disk has room.";
    /// The text key of a note the player has not been shown yet (and forgets it), or empty. Each
    /// trouble is told once a process, here and on standard error.
    [[nodiscard]] static std::string TakeNotice();
    /// How many writes (Set*, DeleteKey) were asked of the store since the process started.
    [[nodiscard]] static uint64_t WriteCount();
};
