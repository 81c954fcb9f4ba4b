#include "engine/io/KeyValueStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>    // Required for: std::isnan()
#include <cstdlib>  // Required for: std::strtoll()
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <variant>

#include "engine/core/Log.h"
#include "engine/core/TimeText.h"
#include "engine/io/DataDir.h"
#include "engine/io/SqliteFile.h"

namespace eng {
namespace {
using sqlite::Describe;
using sqlite::Exec;
using sqlite::Utf8;

constexpr const char* kTag = "KeyValueStore";

// What a key holds; monostate is "no value" (a delete that still has to reach the disk).
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

constexpr std::string_view kTypeInt = "int";
constexpr std::string_view kTypeFloat = "float";
constexpr std::string_view kTypeString = "string";

// `value` has no declared type on purpose: any declared type gives it an affinity, and an affinity
// would turn the string "42" into the integer 42.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value) WITHOUT ROWID";
constexpr const char* kSelectSql = "SELECT type, value FROM kv WHERE key = ?1";
constexpr const char* kUpsertSql =
    "INSERT INTO kv (key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kDeleteSql = "DELETE FROM kv WHERE key = ?1";
constexpr const char* kDeleteAllSql = "DELETE FROM kv";

using sqlite::DbPtr;
using sqlite::StatementPtr;

// Bindings point into the caller's string_views, so they must be dropped before the call returns.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* statement) : m_Statement(statement) {}
    ~StatementUse() {
        sqlite3_reset(m_Statement);
        sqlite3_clear_bindings(m_Statement);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* m_Statement;
};

// A null pointer would bind SQL NULL; an empty key or value is still text.
int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    return sqlite3_bind_text64(statement, index, text.data() != nullptr ? text.data() : "", text.size(),
                               SQLITE_STATIC, SQLITE_UTF8);
}

// A path as the path part of a file: URI.
std::string UriPath(std::string_view path) {
    std::string out;
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            out += StrFormat("%{0}{1}", "0123456789ABCDEF"[(c >> 4) & 0xf], "0123456789ABCDEF"[c & 0xf]);
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

struct KeyValueStore::Impl {
    std::filesystem::path m_File;
    KeyValueStoreOptions m_Options;
    mutable std::mutex m_Mutex;
    // The connection is declared before its statements so the statements are finalized first.
    DbPtr m_Db;
    StatementPtr m_Select, m_Upsert, m_Erase, m_EraseAll, m_Begin, m_Commit, m_Rollback;
    bool m_Persistent = false;
    // Changes whose write failed, by key; they win over the file until they are written.
    std::map<std::string, Value, std::less<>> m_Pending;
    // A DeleteAll() that failed: everything in the file reads as gone until it is written.
    bool m_PendingDeleteAll = false;
    mutable bool m_ReadErrorLogged = false;
    // After an open that failed for the disk's sake: no connection, the file's values as read at
    // the start, and a new try at the file with every write.
    bool m_RetryFile = false;
    std::map<std::string, Value, std::less<>> m_Snapshot;
    // Where a damaged file was moved; empty when none was.
    std::filesystem::path m_Aside;

    Impl(const std::filesystem::path& path, const KeyValueStoreOptions& opts)
        : m_File(path), m_Options(opts) {}

    void Disconnect() {
        m_Select.reset();
        m_Upsert.reset();
        m_Erase.reset();
        m_EraseAll.reset();
        m_Begin.reset();
        m_Commit.reset();
        m_Rollback.reset();
        m_Db.reset();
    }

    int Prepare(const char* sql, StatementPtr& out, std::string& error) {
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v3(m_Db.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        out.reset(raw);
        if (rc != SQLITE_OK) error = Describe(m_Db.get(), rc);
        return rc;
    }

    int Connect(bool inMemory, std::string& error) {
        sqlite3* raw = nullptr;
        const std::string name = inMemory ? ":memory:" : Utf8(m_File);
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (inMemory) flags |= SQLITE_OPEN_MEMORY;
        int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
        m_Db.reset(raw);
        if (rc != SQLITE_OK) {
            error = Describe(m_Db.get(), rc);
            return rc;
        }
        sqlite3_extended_result_codes(m_Db.get(), 1);
        sqlite3_busy_timeout(m_Db.get(), m_Options.busyTimeoutMs);
        // Closing checkpoints and deletes the -wal; if the checks below fail, that log may hold the
        // last good commits and has to go aside with the file, so no checkpoint until they pass.
        sqlite3_db_config(m_Db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

        // Opening is lazy; this reads every page, so a damaged file shows now and not mid-game.
        if ((rc = sqlite::QuickCheck(m_Db.get(), error)) != SQLITE_OK) return rc;
        if ((rc = Exec(m_Db.get(), kCreateTable, nullptr, error)) != SQLITE_OK) return rc;
        // A database that is not ours (a `kv` table of another shape) fails here, before anything
        // below changes its header.
        for (const auto& [sql, statement] : {std::pair{kSelectSql, &m_Select}, std::pair{kUpsertSql, &m_Upsert},
                                             std::pair{kDeleteSql, &m_Erase}}) {
            if ((rc = Prepare(sql, *statement, error)) == SQLITE_OK) continue;
            // The schema is read by now: a plain error here is a file that is not our store.
            return rc == SQLITE_ERROR ? SQLITE_NOTADB : rc;
        }
        if ((rc = Prepare(kDeleteAllSql, m_EraseAll, error)) != SQLITE_OK) return rc;
        if ((rc = Prepare("BEGIN IMMEDIATE", m_Begin, error)) != SQLITE_OK) return rc;
        if ((rc = Prepare("COMMIT", m_Commit, error)) != SQLITE_OK) return rc;
        if ((rc = Prepare("ROLLBACK", m_Rollback, error)) != SQLITE_OK) return rc;
        if (!inMemory) {
            std::string mode;
#ifdef __EMSCRIPTEN__
            // The browser's in-memory file system maps no memory shared between connections, which
            // WAL's index needs; a rollback journal needs none, and each commit lands in the one
            // file that is copied to the browser's storage.
            constexpr const char* kJournal = "delete";
            rc = Exec(m_Db.get(), "PRAGMA journal_mode = DELETE", &mode, error);
#else
            constexpr const char* kJournal = "wal";
            rc = Exec(m_Db.get(), "PRAGMA journal_mode = WAL", &mode, error);
#endif
            if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_READONLY) return rc;
            if (mode != kJournal) {
                Log::Warning(
                    kTag, StrFormat("{0} stays in journal mode '{1}'; writes may fail", Utf8(m_File), mode));
            }
            // FULL: in WAL mode NORMAL already keeps a commit through a killed process, but a power
            // cut or a handheld running flat can still take the last commits. Prefs are written a
            // few times a session, so an fsync per write is cheap insurance for a best score.
            if ((rc = Exec(m_Db.get(), "PRAGMA synchronous = FULL", nullptr, error)) != SQLITE_OK) return rc;
            if (m_Options.maxFileBytes > 0) {
                std::string pageSize;
                if ((rc = Exec(m_Db.get(), "PRAGMA page_size", &pageSize, error)) != SQLITE_OK) return rc;
                const std::int64_t bytesPerPage =
                    std::max<std::int64_t>(1, std::strtoll(pageSize.c_str(), nullptr, 10));
                const std::int64_t pages = std::max<std::int64_t>(1, m_Options.maxFileBytes / bytesPerPage);
                const std::string limit = "PRAGMA max_page_count = " + std::to_string(pages);
                if ((rc = Exec(m_Db.get(), limit.c_str(), nullptr, error)) != SQLITE_OK) return rc;
            }
        }
        sqlite3_db_config(m_Db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        return SQLITE_OK;
    }

    // A problem with the file: an error, unless the disk is full, which is said once for every
    // file on it (the details are then information).
    void LogFileProblem(const std::string& line) const { DataDir::LogWriteProblem(kTag, m_File, line); }

    void OpenInMemory() {
        std::string error;
        if (Connect(true, error) != SQLITE_OK) {
            Disconnect();
            // Still usable: every change lands in `m_Pending` and reads come from there.
            Log::Error(kTag,
                       StrFormat("cannot create even an in-memory store ({0}); keeping values in a plain map",
                                 error));
        }
    }

    void Open() {
        if (m_File.empty()) {
            Log::Warning(kTag, "no file given; preferences are kept in memory for this run");
            OpenInMemory();
            return;
        }
        std::error_code ec;
        const bool existed = std::filesystem::exists(std::filesystem::symlink_status(m_File, ec));
        std::string error;
        int rc = Connect(false, error);
        if (rc == SQLITE_OK) {
            m_Persistent = true;
            return;
        }
        Disconnect();
        if (sqlite::Classify(rc, m_File, existed) == sqlite::OpenFailure::Damaged) {
            std::filesystem::path aside;
            std::string moveError;
            if (sqlite::MoveAside(m_File, aside, moveError)) {
                m_Aside = aside;
                Log::Error(
                    kTag,
                    StrFormat("{0} is damaged ({1}); moved it to {2} and starting with empty preferences",
                              Utf8(m_File), error, Utf8(aside)));
                rc = Connect(false, error);
                if (rc == SQLITE_OK) {
                    m_Persistent = true;
                    return;
                }
                Disconnect();
                LogFileProblem(StrFormat("cannot create a fresh store at {0} ({1}); preferences are kept in "
                                         "memory for this run",
                                         Utf8(m_File), error));
            } else {
                Log::Error(kTag,
                           StrFormat("{0} is damaged ({1}) and was left in place ({2}); preferences are kept "
                                     "in memory for this run",
                                     Utf8(m_File), error, moveError));
            }
            OpenInMemory();
            return;
        }
        // The file is kept: what it holds is read once, changes live in memory and every later
        // write tries the file again, as for a file another process holds.
        const std::size_t loaded = existed ? LoadSnapshot() : 0;
        m_RetryFile = true;
        LogFileProblem(StrFormat("cannot open {0} ({1}); {2}preferences are kept in memory and saved "
                                 "once the file can be written again",
                                 Utf8(m_File), error,
                                 loaded > 0 ? StrFormat("read {0} value(s) from it; ", loaded) : ""));
    }

    // Reads the file's values into `m_Snapshot` through a read-only connection, so nothing is
    // written to a disk that cannot take it. Without the -shm (a read-only folder, a full disk)
    // the file is read as it stands on the disk.
    std::size_t LoadSnapshot() {
        const std::string path = Utf8(m_File);
        std::size_t loaded = 0;
        for (const bool immutable : {false, true}) {
            sqlite3* raw = nullptr;
            const std::string name = immutable ? "file:" + UriPath(path) + "?immutable=1" : path;
            const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | (immutable ? SQLITE_OPEN_URI : 0);
            DbPtr db;
            int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
            db.reset(raw);
            if (rc != SQLITE_OK) continue;
            sqlite3_busy_timeout(db.get(), m_Options.busyTimeoutMs);
            sqlite3_stmt* stmtRaw = nullptr;
            rc = sqlite3_prepare_v2(db.get(), "SELECT key, type, value FROM kv", -1, &stmtRaw, nullptr);
            StatementPtr statement(stmtRaw);
            if (rc != SQLITE_OK) continue;
            std::map<std::string, Value, std::less<>> values;
            while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
                const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
                const auto* typeText = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 1));
                if (keyText == nullptr || typeText == nullptr) continue;
                std::string key(keyText, static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), 0)));
                const std::string_view type(typeText);
                const int storage = sqlite3_column_type(statement.get(), 2);
                if (type == kTypeInt && storage == SQLITE_INTEGER) {
                    values.emplace(std::move(key), sqlite3_column_int64(statement.get(), 2));
                } else if (type == kTypeFloat && storage == SQLITE_FLOAT) {
                    values.emplace(std::move(key), sqlite3_column_double(statement.get(), 2));
                } else if (type == kTypeString && storage == SQLITE_TEXT) {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 2));
                    values.emplace(std::move(key),
                                   std::string(text != nullptr ? text : "",
                                               static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), 2))));
                }
            }
            if (rc != SQLITE_DONE) continue;
            loaded = values.size();
            m_Snapshot = std::move(values);
            break;
        }
        return loaded;
    }

    // Another try at the file after an open that failed for the disk's sake; true once it is in use.
    // The values read at the start are still in the file, so they are simply dropped.
    bool RetryFile() {
        if (!m_RetryFile) return true;
        std::string error;
        if (Connect(false, error) != SQLITE_OK) {
            Disconnect();
            return false;
        }
        m_Snapshot.clear();
        m_RetryFile = false;
        m_Persistent = true;
        Log::Info(kTag, StrFormat("{0} can be written again", Utf8(m_File)));
        return true;
    }

    int StepSimple(sqlite3_stmt* statement, std::string& error) {
        StatementUse use(statement);
        const int rc = sqlite3_step(statement);
        if (rc != SQLITE_DONE) {
            error = Describe(m_Db.get(), rc);
            return rc;
        }
        return SQLITE_OK;
    }

    // One statement: committed on its own, or part of the open transaction.
    int StepWrite(std::string_view key, const Value& value, std::string& error) {
        if (!m_Db) {
            error = "no database";
            return SQLITE_CANTOPEN;
        }
        sqlite3_stmt* statement =
            std::holds_alternative<std::monostate>(value) ? m_Erase.get() : m_Upsert.get();
        StatementUse use(statement);
        BindText(statement, 1, key);
        if (const auto* i = std::get_if<std::int64_t>(&value)) {
            BindText(statement, 2, kTypeInt);
            sqlite3_bind_int64(statement, 3, *i);
        } else if (const auto* d = std::get_if<double>(&value)) {
            BindText(statement, 2, kTypeFloat);
            sqlite3_bind_double(statement, 3, *d);
        } else if (const auto* s = std::get_if<std::string>(&value)) {
            BindText(statement, 2, kTypeString);
            BindText(statement, 3, *s);
        }
        const int rc = sqlite3_step(statement);
        if (rc != SQLITE_DONE) {
            error = Describe(m_Db.get(), rc);
            return rc;
        }
        return SQLITE_OK;
    }

    // Writes every pending change in one transaction, so a DeleteAll() that failed earlier cannot
    // land after a value set since.
    bool WritePending(std::string& error) {
        if (!m_Db) {
            error = "no database";
            return false;
        }
        bool ok = StepSimple(m_Begin.get(), error) == SQLITE_OK;
        if (!ok) return false;
        if (m_PendingDeleteAll) ok = StepSimple(m_EraseAll.get(), error) == SQLITE_OK;
        for (auto it = m_Pending.begin(); ok && it != m_Pending.end(); ++it) {
            ok = StepWrite(it->first, it->second, error) == SQLITE_OK;
        }
        if (ok) ok = StepSimple(m_Commit.get(), error) == SQLITE_OK;
        if (!ok && sqlite3_get_autocommit(m_Db.get()) == 0) {
            std::string ignored;
            StepSimple(m_Rollback.get(), ignored);
        }
        if (ok) {
            m_Pending.clear();
            m_PendingDeleteAll = false;
            DataDir::Persist();
        }
        return ok;
    }

    // `told`: the open failure has said the file cannot be used, so each key's write is a detail.
    void LogUnsaved(std::string_view key, const Value& value, const std::string& error, bool told = false) const {
        const bool deleting = std::holds_alternative<std::monostate>(value);
        const std::string line =
            StrFormat(deleting ? "cannot delete '{0}' from {1} ({2}); it reads as missing for the rest of the run"
                               : "cannot save '{0}' to {1} ({2}); the value is kept in memory for the rest of the run",
                      key, Utf8(m_File), error);
        if (told) {
            Log::Info(kTag, line);
        } else {
            LogFileProblem(line);
        }
    }

    bool Assign(std::string_view key, Value value) {
        std::lock_guard lock(m_Mutex);
        std::string error;
        if (!RetryFile()) {
            m_Pending.insert_or_assign(std::string(key), value);
            LogUnsaved(key, value, "the file cannot be opened", true);
            return false;
        }
        if (m_Pending.empty() && !m_PendingDeleteAll) {
            if (StepWrite(key, value, error) == SQLITE_OK) {
                DataDir::Persist();
                return true;
            }
            LogUnsaved(key, value, error);
            m_Pending.insert_or_assign(std::string(key), std::move(value));
            return false;
        }
        // Earlier failures ride along: a write that works now likely means the disk works again.
        const std::size_t earlier = m_Pending.size() - (m_Pending.find(key) != m_Pending.end() ? 1 : 0) +
                                    (m_PendingDeleteAll ? 1 : 0);
        m_Pending.insert_or_assign(std::string(key), value);
        if (WritePending(error)) {
            if (earlier > 0) {
                Log::Info(kTag, StrFormat("wrote {0} earlier change(s) to {1} that had failed before",
                                          earlier, Utf8(m_File)));
            }
            return true;
        }
        // One big value can keep the batch from fitting; this one key may still go through alone.
        std::string soloError;
        if (!m_PendingDeleteAll && StepWrite(key, value, soloError) == SQLITE_OK) {
            m_Pending.erase(m_Pending.find(key));
            DataDir::Persist();
            return true;
        }
        LogUnsaved(key, value, soloError.empty() ? error : soloError);
        return false;
    }

    std::optional<Value> Read(std::string_view key) const {
        std::lock_guard lock(m_Mutex);
        if (auto it = m_Pending.find(key); it != m_Pending.end()) {
            if (std::holds_alternative<std::monostate>(it->second)) return std::nullopt;
            return it->second;
        }
        if (m_PendingDeleteAll) return std::nullopt;
        if (auto it = m_Snapshot.find(key); it != m_Snapshot.end()) return it->second;
        if (!m_Db) return std::nullopt;

        sqlite3_stmt* statement = m_Select.get();
        StatementUse use(statement);
        BindText(statement, 1, key);
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE) return std::nullopt;
        if (rc != SQLITE_ROW) {
            if (!m_ReadErrorLogged) {
                m_ReadErrorLogged = true;
                Log::Error(kTag,
                           StrFormat("cannot read '{0}' from {1} ({2}); using defaults (further read errors "
                                     "are not logged)",
                                     key, Utf8(m_File), Describe(m_Db.get(), rc)));
            }
            return std::nullopt;
        }
        const auto* typeText = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        const std::string_view type(typeText != nullptr ? typeText : "",
                                    static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
        const int storage = sqlite3_column_type(statement, 1);
        if (type == kTypeInt && storage == SQLITE_INTEGER) return Value(sqlite3_column_int64(statement, 1));
        if (type == kTypeFloat && storage == SQLITE_FLOAT) return Value(sqlite3_column_double(statement, 1));
        if (type == kTypeString && storage == SQLITE_TEXT) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
            return Value(std::string(text != nullptr ? text : "",
                                     static_cast<std::size_t>(sqlite3_column_bytes(statement, 1))));
        }
        // A row edited by hand into something we never write: treat the key as missing.
        return std::nullopt;
    }

    void WriteBackOnClose() {
        std::lock_guard lock(m_Mutex);
        if (m_Pending.empty() && !m_PendingDeleteAll) return;
        std::string error = "no database";
        if (RetryFile() && WritePending(error)) {
            Log::Info(kTag, StrFormat("wrote the changes that had failed before to {0}", Utf8(m_File)));
            return;
        }
        std::string keys;
        int listed = 0;
        for (const auto& [key, value] : m_Pending) {
            if (listed++ == 10) {
                keys += ", ...";
                break;
            }
            keys += (keys.empty() ? "'" : ", '") + key + "'";
        }
        LogFileProblem(StrFormat("closing {0} with {1} change(s) that could not be written ({2}){3}{4}",
                                   Utf8(m_File), m_Pending.size() + (m_PendingDeleteAll ? 1 : 0), error,
                                   m_PendingDeleteAll ? "; the clear-all is lost" : "",
                                   keys.empty() ? "" : "; lost keys: " + keys));
    }
};

KeyValueStore::KeyValueStore(const std::filesystem::path& file, const KeyValueStoreOptions& options)
    : m_Impl(std::make_unique<Impl>(file, options)) {
    m_Impl->Open();
}

KeyValueStore::~KeyValueStore() {
    if (m_Impl) m_Impl->WriteBackOnClose();
}

KeyValueStore::KeyValueStore(KeyValueStore&&) noexcept = default;
KeyValueStore& KeyValueStore::operator=(KeyValueStore&& other) noexcept {
    if (this != &other) {
        if (m_Impl) m_Impl->WriteBackOnClose();
        m_Impl = std::move(other.m_Impl);
    }
    return *this;
}

int KeyValueStore::GetInt(std::string_view key, int defaultValue) const {
    const std::int64_t value = GetInt64(key, defaultValue);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return defaultValue;
    return static_cast<int>(value);
}

std::int64_t KeyValueStore::GetInt64(std::string_view key, std::int64_t defaultValue) const {
    const std::optional<Value> value = m_Impl->Read(key);
    const auto* i = value ? std::get_if<std::int64_t>(&*value) : nullptr;
    return i != nullptr ? *i : defaultValue;
}

float KeyValueStore::GetFloat(std::string_view key, float defaultValue) const {
    const std::optional<Value> value = m_Impl->Read(key);
    const auto* d = value ? std::get_if<double>(&*value) : nullptr;
    return d != nullptr ? static_cast<float>(*d) : defaultValue;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) const {
    std::optional<Value> value = m_Impl->Read(key);
    auto* s = value ? std::get_if<std::string>(&*value) : nullptr;
    return s != nullptr ? std::move(*s) : std::string(defaultValue);
}

bool KeyValueStore::SetInt(std::string_view key, int value) {
    return SetInt64(key, value);
}

bool KeyValueStore::SetInt64(std::string_view key, std::int64_t value) {
    return m_Impl->Assign(key, value);
}

bool KeyValueStore::SetFloat(std::string_view key, float value) {
    // SQLite stores NaN as NULL, so it could never be read back.
    if (std::isnan(value)) {
        Log::Warning(kTag, StrFormat("refusing to store NaN under '{0}'; the old value stays", key));
        return false;
    }
    return m_Impl->Assign(key, static_cast<double>(value));
}

bool KeyValueStore::SetString(std::string_view key, std::string_view value) {
    return m_Impl->Assign(key, std::string(value));
}

bool KeyValueStore::HasKey(std::string_view key) const {
    return m_Impl->Read(key).has_value();
}

bool KeyValueStore::DeleteKey(std::string_view key) {
    return m_Impl->Assign(key, std::monostate{});
}

bool KeyValueStore::DeleteAll() {
    Impl& impl = *m_Impl;
    std::lock_guard lock(impl.m_Mutex);
    impl.m_Pending.clear();
    impl.m_Snapshot.clear();
    impl.m_PendingDeleteAll = true;
    std::string error;
    if (impl.RetryFile() && impl.WritePending(error)) return true;
    impl.LogFileProblem(StrFormat("cannot clear {0} ({1}); it reads as empty for the rest of the run",
                                  Utf8(impl.m_File), error));
    return false;
}

const std::filesystem::path& KeyValueStore::FilePath() const {
    return m_Impl->m_File;
}

bool KeyValueStore::IsPersistent() const {
    return m_Impl->m_Persistent;
}

const std::filesystem::path& KeyValueStore::AsidePath() const {
    return m_Impl->m_Aside;
}

std::size_t KeyValueStore::UnsavedCount() const {
    std::lock_guard lock(m_Impl->m_Mutex);
    return m_Impl->m_Pending.size();
}

}  // namespace eng
