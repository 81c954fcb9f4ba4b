#include "engine/io/SqliteFile.h"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/TimeText.h"

namespace eng::sqlite {
// The v2 close waits for statements that are still open, so a StatementPtr may outlive its DbPtr.
void DbCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }
void StatementFinalizer::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

namespace {

const char* CodeName(int rc) {
    // Extended codes keep the primary code in the low byte: 778 (SQLITE_IOERR_WRITE) & 0xff is 10,
    // SQLITE_IOERR.
    switch (rc & 0xff) {
        case SQLITE_ERROR: return "SQLITE_ERROR";
        case SQLITE_PERM: return "SQLITE_PERM";
        case SQLITE_BUSY: return "SQLITE_BUSY";
        case SQLITE_LOCKED: return "SQLITE_LOCKED";
        case SQLITE_NOMEM: return "SQLITE_NOMEM";
        case SQLITE_READONLY: return "SQLITE_READONLY";
        case SQLITE_IOERR: return "SQLITE_IOERR";
        case SQLITE_CORRUPT: return "SQLITE_CORRUPT";
        case SQLITE_FULL: return "SQLITE_FULL";
        case SQLITE_CANTOPEN: return "SQLITE_CANTOPEN";
        case SQLITE_TOOBIG: return "SQLITE_TOOBIG";
        case SQLITE_CONSTRAINT: return "SQLITE_CONSTRAINT";
        case SQLITE_NOTADB: return "SQLITE_NOTADB";
        default: return "SQLite error";
    }
}

std::filesystem::path WithSuffix(const std::filesystem::path& path, std::string_view suffix) {
    std::filesystem::path out = path;
    out += std::string(suffix);
    return out;
}

bool Exists(const std::filesystem::path& path) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link still counts as a name in use.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// The companions go along: a stale -wal or -journal left at the old name would be replayed into
// the fresh file and damage it again.
constexpr std::string_view kCompanions[] = {"-wal", "-shm", "-journal"};
}  // namespace

std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string Describe(sqlite3* db, int rc) {
    // sqlite3_errmsg speaks of the latest call on the connection, so call this before using the
    // connection again.
    const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return StrFormat("{0}, {1} {2}", message, CodeName(rc), rc);
}

// Only the first statement in `sql` is compiled; text after it is ignored. Without a row
// `firstValue` keeps its old content, and a NULL column gives an empty string.
int Exec(sqlite3* db, const char* sql, std::string* firstValue, std::string& error) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    StatementPtr statement(raw);
    if (rc != SQLITE_OK) {
        error = Describe(db, rc);
        return rc;
    }
    bool first = true;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        if (first && firstValue != nullptr) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
            *firstValue = text != nullptr ? text : "";
        }
        // Later rows are still stepped through, because an error may only show up there.
        first = false;
    }
    if (rc != SQLITE_DONE) {
        error = Describe(db, rc);
        return rc;
    }
    return SQLITE_OK;
}

int QuickCheck(sqlite3* db, std::string& error) {
    std::string check;
    if (const int rc = Exec(db, "PRAGMA quick_check", &check, error); rc != SQLITE_OK) return rc;
    // Damage arrives as ordinary rows while the statement itself succeeds, so the SQLITE_CORRUPT
    // code has to be supplied here. Only the first finding reaches `error`.
    if (check != "ok") {
        error = StrFormat("integrity check failed: {0}", check);
        return SQLITE_CORRUPT;
    }
    return SQLITE_OK;
}

int CheckFile(const std::filesystem::path& file, std::string& error) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(Utf8(file).c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // A failed open usually still yields a handle. Owning it before the test closes it on each
    // path and lets Describe read its message.
    DbPtr db(raw);
    if (rc != SQLITE_OK) {
        error = Describe(db.get(), rc);
        return rc;
    }
    sqlite3_extended_result_codes(db.get(), 1);
    // A locked file is retried for up to a second; the SQLITE_BUSY that may follow classifies as
    // Unavailable, not Damaged.
    sqlite3_busy_timeout(db.get(), 1000);
    return QuickCheck(db.get(), error);
}

OpenFailure Classify(int rc, const std::filesystem::path& file, bool fileExisted) {
    // `fileExisted` must be found out before the open, since an open that may create files can
    // leave a new one behind.
    if (!fileExisted) return OpenFailure::Unavailable;
    // A folder (or anything else that is not a file) in the file's place can never be opened.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec) && !ec) return OpenFailure::Damaged;
    switch (rc & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: return OpenFailure::Damaged;
        default: return OpenFailure::Unavailable;
    }
}

bool IsDiskFull(sqlite3* db, int rc) {
    if ((rc & 0xff) == SQLITE_FULL) return true;
    // A plain I/O error needs the connection to tell its cause; without one the answer is false.
    if ((rc & 0xff) != SQLITE_IOERR || db == nullptr) return false;
    const int system = sqlite3_system_errno(db);
    return system == ENOSPC || system == EDQUOT;
}

bool MoveAside(const std::filesystem::path& file, std::filesystem::path& aside, std::string& error) {
    const std::filesystem::path base = WithSuffix(file, ".damaged-" + FormatTime(std::chrono::system_clock::now(), TimeForm::FileStamp, TimeZone::Local));
    aside = base;
    // Companion names count too: renaming a -wal onto one left by an earlier copy could replace
    // it.
    auto taken = [](const std::filesystem::path& name) {
        if (Exists(name)) return true;
        for (std::string_view suffix : kCompanions)
            if (Exists(WithSuffix(name, suffix))) return true;
        return false;
    };
    // Each try starts from `base`, giving base, base-2, base-3 and not base-2-3.
    for (int n = 2; taken(aside); ++n) aside = WithSuffix(base, StrFormat("-{0}", n));
    std::error_code ec;
    // rename() would replace a file that appeared since the look above; a hard link cannot.
    std::filesystem::create_hard_link(file, aside, ec);
    if (!ec) {
        std::filesystem::remove(file, ec);
    } else if (!Exists(aside)) {
        // A file system without hard links: the name was free a moment ago.
        std::filesystem::rename(file, aside, ec);
    }
    if (ec) {
        error = StrFormat("cannot rename it: {0}", ec.message());
        return false;
    }
    // The companions follow the main file's new name, so they still belong together. If one fails,
    // the main file has already moved and `aside` tells where.
    for (std::string_view suffix : kCompanions) {
        const std::filesystem::path companion = WithSuffix(file, suffix);
        if (!Exists(companion)) continue;
        std::filesystem::rename(companion, WithSuffix(aside, suffix), ec);
        if (ec) {
            error = StrFormat("moved it to {0} but cannot move {1}: {2}", Utf8(aside), Utf8(companion),
                              ec.message());
            return false;
        }
    }
    return true;
}

}  // namespace eng::sqlite
