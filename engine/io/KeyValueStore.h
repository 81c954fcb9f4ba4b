#pragma once
// The player-prefs store: integers, floats and strings under string keys, kept in one SQLite file.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace eng {

/// How a KeyValueStore opens its file. The defaults suit the game.
struct KeyValueStoreOptions {
    /// How long a write waits for another process holding the file (a second copy of the game), in ms.
    int busyTimeoutMs = 1000;
    /// Largest size the file may grow to, in bytes (rounded down to whole pages); 0 for no limit.
    /// A write past it fails like a full disk.
    std::int64_t maxFileBytes = 0;
};

/// A typed key/value store in a SQLite file. Every Set/Delete is committed before it returns and
/// every Get reads the file, so two stores on one file see each other's writes.
///
/// It never throws and never loses a value it was given during the run:
/// - a file that SQLite reports as damaged or not a database is renamed aside (`<file>.damaged-YYYYMMDD-HHMMSS`) and
///   the store starts empty at the same path;
/// - any other failure to open (full disk, I/O error, read-only folder, a -wal that cannot be
///   opened) keeps the file: its values are read once, changes are kept in memory and every write
///   tries the file again;
/// - a write that fails (disk full, read-only file, another process holding it) is logged, and the
///   value stays readable from this store until a later write gets it onto the disk.
///
/// A value has the type it was set with: reading an int key as a string gives the default.
/// Thread-safe. A moved-from store may only be destroyed or assigned to.
class KeyValueStore {
public:
    /// The file name the game uses inside DataDir::Path().
    static constexpr const char* kPrefsFileName = "prefs.sqlite3";

    /// Opens (or creates) the store at `file`. The folder must exist (DataDir::Ensure()).
    explicit KeyValueStore(const std::filesystem::path& file, const KeyValueStoreOptions& options = {});
    /// Makes a last try to write values whose write failed; logs the keys of any it still can't.
    ~KeyValueStore();
    KeyValueStore(KeyValueStore&&) noexcept;
    KeyValueStore& operator=(KeyValueStore&&) noexcept;
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    /// The value of an int key, or `defaultValue` when the key is missing, of another type, or
    /// holds a value outside the range of int.
    [[nodiscard]] int GetInt(std::string_view key, int defaultValue = 0) const;
    [[nodiscard]] std::int64_t GetInt64(std::string_view key, std::int64_t defaultValue = 0) const;
    [[nodiscard]] float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    [[nodiscard]] std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    /// Set* and Delete* return true when the change is committed to the file, false when it is kept
    /// only in memory for now (it was logged). Any key is allowed, the empty one too.
    bool SetInt(std::string_view key, int value);
    /// Int and Int64 are one type: a value set with either reads back with either.
    bool SetInt64(std::string_view key, std::int64_t value);
    /// NaN is refused (logged, returns false, the old value stays).
    bool SetFloat(std::string_view key, float value);
    /// Any bytes, embedded NULs included.
    bool SetString(std::string_view key, std::string_view value);

    /// True when the key holds a value of any type.
    [[nodiscard]] bool HasKey(std::string_view key) const;
    bool DeleteKey(std::string_view key);
    bool DeleteAll();

    /// The file this store was opened on.
    [[nodiscard]] const std::filesystem::path& FilePath() const;
    /// False when no file could be used and the store lives in memory for this run.
    [[nodiscard]] bool IsPersistent() const;
    /// Where a damaged file was moved when the store opened; empty when none was.
    [[nodiscard]] const std::filesystem::path& AsidePath() const;
    /// How many keys hold a change that is not on the disk yet (failed writes).
    [[nodiscard]] std::size_t UnsavedCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

}  // namespace eng
