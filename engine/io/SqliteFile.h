#pragma once
// One way to open the game's SQLite files (the preferences, this computer's boards): what counts
// as a damaged file, how it is checked and where it is set aside.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace eng::sqlite {

struct DbCloser {
    void operator()(sqlite3* db) const;
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const;
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

/// Why a file could not be opened: its bytes are damaged (it may be set aside), or the disk,
/// the folder or another process kept it from us (it stays where it is: its rows are still the
/// player's once the disk is freed).
enum class OpenFailure { Damaged, Unavailable };

/// Only SQLite's own verdict on the file's bytes (SQLITE_CORRUPT, SQLITE_NOTADB) or something that
/// is not a file in its place counts as damage; a file that did not exist never is.
[[nodiscard]] OpenFailure Classify(int rc, const std::filesystem::path& file, bool fileExisted);

/// True for a code that means the disk is full (SQLITE_FULL, or an I/O error whose system error
/// is ENOSPC or EDQUOT). `db` may be null.
[[nodiscard]] bool IsDiskFull(sqlite3* db, int rc);

/// "message, SQLITE_NAME code" for the connection's latest call (or the bare code without one).
[[nodiscard]] std::string Describe(sqlite3* db, int rc);

/// Runs one statement to its end; `firstValue` gets the first column of its first row.
int Exec(sqlite3* db, const char* sql, std::string* firstValue, std::string& error);

/// `PRAGMA quick_check`: reads every page and index, so damage shows at open and not mid-game.
/// SQLITE_OK, or SQLITE_CORRUPT (or the code the check failed with) with the finding in `error`.
int QuickCheck(sqlite3* db, std::string& error);

/// Opens an existing file read-only and runs the quick check on it; SQLITE_OK when it is sound.
/// Writes nothing (a full disk or a read-only folder do not stand in its way unless it needs
/// its -wal replayed and cannot).
int CheckFile(const std::filesystem::path& file, std::string& error);

/// Moves `file` and its -wal, -shm and -journal to `<file>.damaged-YYYYMMDD-HHMMSS` (local time),
/// `...-2`, `-3` and so on: a name already taken is never reused, so three damaged files in one
/// second are three copies. False, with the reason, when it cannot.
bool MoveAside(const std::filesystem::path& file, std::filesystem::path& aside, std::string& error);

/// The text of a path as SQLite wants it (UTF-8).
[[nodiscard]] std::string Utf8(const std::filesystem::path& path);

}  // namespace eng::sqlite
