// The embedded store: one SQLite file in WAL mode, one connection that writes and one that reads
// (WAL lets boards be read while a post commits). Boards are range reads on an index ordered as the
// board is. Posts arriving together are committed together: each commit waits for the disk, so
// one transaction for all the posts that queued meanwhile. The log is copied back into the file on
// a thread of its own.
#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "server/RankStore.h"

namespace rankd {
namespace {

constexpr const char* kSchemaV1 = R"sql(
CREATE TABLE best (
  period     INTEGER NOT NULL,
  period_key INTEGER NOT NULL,
  user_id    TEXT    NOT NULL,
  username   TEXT    NOT NULL,
  country    TEXT    NOT NULL,
  score      INTEGER NOT NULL,
  posted_at  INTEGER NOT NULL,
  PRIMARY KEY (period, period_key, user_id)
) WITHOUT ROWID;
CREATE INDEX best_board ON best (period, period_key, score DESC, posted_at, user_id);
CREATE INDEX best_country ON best (period, period_key, country, score DESC, posted_at, user_id);
)sql";

// Version 2: the verified bests, a board of their own per period (a player's verified best may be
// below an unverified best posted later).
constexpr const char* kSchemaV2 = R"sql(
CREATE TABLE verified_best (
  period     INTEGER NOT NULL,
  period_key INTEGER NOT NULL,
  user_id    TEXT    NOT NULL,
  username   TEXT    NOT NULL,
  country    TEXT    NOT NULL,
  score      INTEGER NOT NULL,
  posted_at  INTEGER NOT NULL,
  PRIMARY KEY (period, period_key, user_id)
) WITHOUT ROWID;
CREATE INDEX verified_board ON verified_best (period, period_key, score DESC, posted_at, user_id);
)sql";

// The player's bests that are this score become verified bests where they beat the verified ones.
constexpr const char* kVerify = R"sql(
INSERT INTO verified_best (period, period_key, user_id, username, country, score, posted_at)
SELECT period, period_key, user_id, username, country, score, posted_at FROM best WHERE user_id = ?1 AND score = ?2
ON CONFLICT (period, period_key, user_id) DO UPDATE SET
  username = excluded.username,
  country = excluded.country,
  posted_at = CASE WHEN excluded.score > verified_best.score THEN excluded.posted_at ELSE verified_best.posted_at END,
  score = MAX(verified_best.score, excluded.score)
)sql";
constexpr const char* kVerifiedCount = "SELECT COUNT(*) FROM best WHERE user_id = ?1 AND score = ?2";

constexpr const char* kUpsert = R"sql(
INSERT INTO best (period, period_key, user_id, username, country, score, posted_at) VALUES (?, ?, ?, ?, ?, ?, ?)
ON CONFLICT (period, period_key, user_id) DO UPDATE SET
  username = excluded.username,
  country = excluded.country,
  posted_at = CASE WHEN excluded.score > best.score THEN excluded.posted_at ELSE best.posted_at END,
  score = MAX(best.score, excluded.score)
-- A post that changes nothing writes nothing (most posts do not beat the player's best).
WHERE excluded.score > best.score OR excluded.username IS NOT best.username OR excluded.country IS NOT best.country
)sql";

constexpr const char* kTopWorld =
    "SELECT user_id, username, country, score, posted_at FROM best WHERE period = ? AND period_key = ? "
    "ORDER BY score DESC, posted_at, user_id LIMIT ?";
constexpr const char* kTopCountry =
    "SELECT user_id, username, country, score, posted_at FROM best WHERE period = ? AND period_key = ? AND country = ? "
    "ORDER BY score DESC, posted_at, user_id LIMIT ?";
// Both counts walk the board's index; the period's players and those whose best is below ?3.
constexpr const char* kStanding =
    "SELECT COUNT(*), COUNT(CASE WHEN score < ?3 THEN 1 END) FROM best WHERE period = ?1 AND period_key = ?2";
constexpr const char* kTopVerified =
    "SELECT user_id, username, country, score, posted_at FROM verified_best WHERE period = ? AND period_key = ? "
    "ORDER BY score DESC, posted_at, user_id LIMIT ?";
// Boards older than the previous period are never read again.
constexpr const char* kPrune = "DELETE FROM best WHERE period = ? AND period_key < ?";
constexpr const char* kPruneVerified = "DELETE FROM verified_best WHERE period = ? AND period_key < ?";

class Statement {
public:
    Statement() = default;
    ~Statement() { sqlite3_finalize(m_Stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool Prepare(sqlite3* db, const char* sql) { return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_Stmt, nullptr) == SQLITE_OK; }
    sqlite3_stmt* get() const { return m_Stmt; }

private:
    sqlite3_stmt* m_Stmt = nullptr;
};

/// Resets a statement when it goes out of scope, whatever happened to it.
struct ResetOnExit {
    sqlite3_stmt* stmt;
    ~ResetOnExit() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

class SqliteRankStore final : public RankStore {
public:
    SqliteRankStore(std::string path, bool sync) : m_Path(std::move(path)), m_Sync(sync) {}
    ~SqliteRankStore() override {
        {
            std::lock_guard lock(m_CheckpointMutex);
            m_StopCheckpoints = true;
        }
        m_CheckpointWake.notify_all();
        if (m_Checkpointer.joinable()) m_Checkpointer.join();
        if (m_CheckpointDb) sqlite3_close_v2(m_CheckpointDb);
        // Closing waits for the statements, which go with the members below.
        if (m_Db) sqlite3_close_v2(m_Db);
        if (m_ReadDb) sqlite3_close_v2(m_ReadDb);
    }

    bool Open(std::string& error) {
        if (sqlite3_open_v2(m_Path.c_str(), &m_Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            error = "cannot open the SQLite file " + m_Path + ": " + (m_Db ? sqlite3_errmsg(m_Db) : "out of memory");
            return false;
        }
        sqlite3_busy_timeout(m_Db, 5000);
        // FULL: a post is on the disk before it is acknowledged, even if the machine loses power.
        // NORMAL (in WAL mode): it is in the operating system's hands, safe from a crash of ours.
        if (!Exec("PRAGMA journal_mode=WAL", error) ||
            !Exec(m_Sync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL", error))
            return false;
        // Boards and upserts walk the indexes of every player: keep them in memory.
        if (!Exec("PRAGMA cache_size=-65536", error) || !Exec("PRAGMA mmap_size=268435456", error) ||
            !Exec("PRAGMA journal_size_limit=67108864", error))
            return false;
        if (!Migrate(error)) return false;
        const std::pair<Statement*, const char*> statements[] = {{&m_Upsert, kUpsert},
                                                                 {&m_Prune, kPrune},
                                                                 {&m_PruneVerified, kPruneVerified},
                                                                 {&m_Verify, kVerify},
                                                                 {&m_VerifiedCount, kVerifiedCount}};
        for (const auto& [stmt, sql] : statements)
            if (!stmt->Prepare(m_Db, sql)) return Fail("cannot prepare a statement", error);
        if (sqlite3_open_v2(m_Path.c_str(), &m_ReadDb, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            error = "cannot open the SQLite file " + m_Path + " for reading: " +
                    (m_ReadDb ? sqlite3_errmsg(m_ReadDb) : "out of memory");
            return false;
        }
        sqlite3_busy_timeout(m_ReadDb, 5000);
        sqlite3_exec(m_ReadDb, "PRAGMA cache_size=-65536; PRAGMA mmap_size=268435456", nullptr, nullptr, nullptr);
        if (!m_TopWorld.Prepare(m_ReadDb, kTopWorld) || !m_TopCountry.Prepare(m_ReadDb, kTopCountry) ||
            !m_TopVerified.Prepare(m_ReadDb, kTopVerified) || !m_Standing.Prepare(m_ReadDb, kStanding)) {
            error = "cannot prepare a statement in " + m_Path + ": " + sqlite3_errmsg(m_ReadDb);
            return false;
        }
        // The log is copied back into the file by a thread of its own, so that no post waits for it.
        if (sqlite3_open_v2(m_Path.c_str(), &m_CheckpointDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
            SQLITE_OK) {
            sqlite3_busy_timeout(m_CheckpointDb, 5000);
            // A connection knows the file is in WAL mode only once it has read it.
            sqlite3_exec(m_CheckpointDb, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            sqlite3_wal_hook(m_Db, &SqliteRankStore::OnWalCommit, this);
            m_Checkpointer = std::thread([this] { Checkpoints(); });
        }
        return true;
    }

    bool Record(const ScorePost& post, std::string& error) override {
        Pending me{&post, false, false, {}, {}};
        std::unique_lock queue(m_QueueMutex);
        m_Queue.push_back(&me);
        while (!me.done) {
            if (m_Committing) {
                me.wake.wait(queue);
                continue;
            }
            // This post's thread commits everything queued, its own included.
            m_Committing = true;
            std::vector<Pending*> batch;
            batch.swap(m_Queue);
            queue.unlock();
            std::string batchError;
            const bool ok = Commit(batch, batchError);
            queue.lock();
            m_Committing = false;
            // Each post's own thread is woken, and one of those queued meanwhile to commit them.
            for (Pending* p : batch) {
                p->ok = ok;
                p->error = batchError;
                p->done = true;
                if (p != &me) p->wake.notify_one();
            }
            if (!m_Queue.empty()) m_Queue.front()->wake.notify_one();
        }
        error = me.error;
        return me.ok;
    }

    bool Top(const BoardKey& board, int limit, std::vector<BoardEntry>& out, std::string& error) override {
        std::lock_guard lock(m_ReadMutex);
        const bool byCountry = !board.country.empty();
        sqlite3_stmt* s = byCountry ? m_TopCountry.get() : m_TopWorld.get();
        ResetOnExit reset{s};
        int i = 1;
        sqlite3_bind_int(s, i++, static_cast<int>(board.period));
        sqlite3_bind_int(s, i++, board.periodKey);
        if (byCountry)
            sqlite3_bind_text(s, i++, board.country.data(), static_cast<int>(board.country.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, i++, limit);
        return ReadBoard(s, out, error);
    }

    bool TopVerified(Period period, int32_t periodKey, int limit, std::vector<BoardEntry>& out,
                     std::string& error) override {
        std::lock_guard lock(m_ReadMutex);
        sqlite3_stmt* s = m_TopVerified.get();
        ResetOnExit reset{s};
        sqlite3_bind_int(s, 1, static_cast<int>(period));
        sqlite3_bind_int(s, 2, periodKey);
        sqlite3_bind_int(s, 3, limit);
        return ReadBoard(s, out, error);
    }

    bool MarkVerified(const std::string& userId, int64_t score, int& boards, std::string& error) override {
        std::lock_guard lock(m_WriteMutex);
        boards = 0;
        if (!Exec("BEGIN IMMEDIATE", error)) return false;
        for (sqlite3_stmt* s : {m_VerifiedCount.get(), m_Verify.get()}) {
            ResetOnExit reset{s};
            sqlite3_bind_text(s, 1, userId.data(), static_cast<int>(userId.size()), SQLITE_STATIC);
            sqlite3_bind_int64(s, 2, score);
            const int rc = sqlite3_step(s);
            if (rc == SQLITE_ROW) boards = sqlite3_column_int(s, 0);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                Fail("SQLite refused the verified score", error);
                Rollback();
                return false;
            }
        }
        if (!Exec("COMMIT", error)) {
            Rollback();
            return false;
        }
        return true;
    }

    bool Standing(Period period, int32_t periodKey, int64_t score, int64_t& below, int64_t& players,
                  std::string& error) override {
        std::lock_guard lock(m_ReadMutex);
        sqlite3_stmt* s = m_Standing.get();
        ResetOnExit reset{s};
        sqlite3_bind_int(s, 1, static_cast<int>(period));
        sqlite3_bind_int(s, 2, periodKey);
        sqlite3_bind_int64(s, 3, score);
        if (sqlite3_step(s) != SQLITE_ROW) {
            error = "cannot count a board in " + m_Path + ": " + sqlite3_errmsg(m_ReadDb);
            return false;
        }
        players = sqlite3_column_int64(s, 0);
        below = sqlite3_column_int64(s, 1);
        return true;
    }

    bool Ping(std::string& error) override {
        std::lock_guard lock(m_WriteMutex);
        return Exec("SELECT 1", error);
    }

    std::string Describe() const override { return "sqlite:" + m_Path; }

private:
    /// The rows of a board statement bound already (called with m_ReadMutex held).
    bool ReadBoard(sqlite3_stmt* s, std::vector<BoardEntry>& out, std::string& error) {
        out.clear();
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            BoardEntry& e = out.emplace_back();
            e.userId = Text(s, 0);
            e.username = Text(s, 1);
            e.country = Text(s, 2);
            e.score = sqlite3_column_int64(s, 3);
            e.postedAt = sqlite3_column_int64(s, 4);
        }
        if (rc != SQLITE_DONE) {
            error = "cannot read a board in " + m_Path + ": " + sqlite3_errmsg(m_ReadDb);
            return false;
        }
        return true;
    }

    /// Pages in the log after which it is copied back.
    static constexpr int kCheckpointPages = 2000;

    static int OnWalCommit(void* self, sqlite3*, const char*, int pages) {
        if (pages >= kCheckpointPages) {
            auto* store = static_cast<SqliteRankStore*>(self);
            {
                std::lock_guard lock(store->m_CheckpointMutex);
                store->m_CheckpointDue = true;
            }
            store->m_CheckpointWake.notify_one();
        }
        return SQLITE_OK;
    }

    void Checkpoints() {
        std::unique_lock lock(m_CheckpointMutex);
        for (;;) {
            m_CheckpointWake.wait(lock, [this] { return m_StopCheckpoints || m_CheckpointDue; });
            if (m_StopCheckpoints) return;
            m_CheckpointDue = false;
            lock.unlock();
            // PASSIVE copies most of the log without holding anyone up; RESTART then copies the few
            // pages written meanwhile (posts wait for that much only) so that the log starts over
            // instead of growing for as long as posts keep coming.
            sqlite3_wal_checkpoint_v2(m_CheckpointDb, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            sqlite3_wal_checkpoint_v2(m_CheckpointDb, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
            lock.lock();
        }
    }

    struct Pending {
        const ScorePost* post;
        bool done = false;
        bool ok = false;
        std::string error;
        std::condition_variable wake;
    };

    /// One transaction for `batch`: all of it is stored, or none.
    bool Commit(const std::vector<Pending*>& batch, std::string& error) {
        std::lock_guard lock(m_WriteMutex);
        if (!Exec("BEGIN IMMEDIATE", error)) return false;
        int32_t day = 0, month = 0;
        for (const Pending* p : batch) {
            const ScorePost& post = *p->post;
            day = std::max(day, post.dayKey);
            month = std::max(month, post.monthKey);
            const struct {
                Period period;
                int32_t key;
            } rows[] = {{Period::Day, post.dayKey}, {Period::Month, post.monthKey}, {Period::All, 0}};
            for (const auto& row : rows) {
                sqlite3_stmt* s = m_Upsert.get();
                ResetOnExit reset{s};
                sqlite3_bind_int(s, 1, static_cast<int>(row.period));
                sqlite3_bind_int(s, 2, row.key);
                sqlite3_bind_text(s, 3, post.userId.data(), static_cast<int>(post.userId.size()), SQLITE_STATIC);
                sqlite3_bind_text(s, 4, post.username.data(), static_cast<int>(post.username.size()), SQLITE_STATIC);
                sqlite3_bind_text(s, 5, post.country.data(), static_cast<int>(post.country.size()), SQLITE_STATIC);
                sqlite3_bind_int64(s, 6, post.score);
                sqlite3_bind_int64(s, 7, post.postedAt);
                if (sqlite3_step(s) != SQLITE_DONE) {
                    Fail("SQLite refused the write", error);
                    Rollback();
                    return false;
                }
            }
        }
        if (day > m_PrunedDay || month > m_PrunedMonth) {
            if (!Prune(Period::Day, day - 1) || !Prune(Period::Month, month - 1)) {
                Fail("cannot drop old boards", error);
                Rollback();
                return false;
            }
        }
        if (!Exec("COMMIT", error)) {
            Rollback();
            return false;
        }
        m_PrunedDay = std::max(m_PrunedDay, day);
        m_PrunedMonth = std::max(m_PrunedMonth, month);
        return true;
    }

    static std::string Text(sqlite3_stmt* s, int column) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s, column))) : std::string();
    }

    bool Fail(const std::string& what, std::string& error) {
        error = what + " in " + m_Path + ": " + sqlite3_errmsg(m_Db);
        return false;
    }

    bool Exec(const char* sql, std::string& error) {
        char* message = nullptr;
        if (sqlite3_exec(m_Db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
        error = std::string("SQLite error in ") + m_Path + ": " + (message ? message : sqlite3_errmsg(m_Db));
        sqlite3_free(message);
        return false;
    }

    void Rollback() {
        std::string ignored;
        Exec("ROLLBACK", ignored);
    }

    bool Prune(Period period, int32_t before) {
        for (sqlite3_stmt* s : {m_Prune.get(), m_PruneVerified.get()}) {
            ResetOnExit reset{s};
            sqlite3_bind_int(s, 1, static_cast<int>(period));
            sqlite3_bind_int(s, 2, before);
            if (sqlite3_step(s) != SQLITE_DONE) return false;
        }
        return true;
    }

    /// Creates the schema or brings an older one up to kSchemaVersion, in one transaction.
    bool Migrate(std::string& error) {
        if (!Exec("BEGIN IMMEDIATE", error)) return false;
        if (!Exec("CREATE TABLE IF NOT EXISTS rankd_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)", error)) {
            Rollback();
            return false;
        }
        int version = 0;
        {
            Statement read;
            if (!read.Prepare(m_Db, "SELECT value FROM rankd_meta WHERE key = 'schema_version'")) {
                Fail("cannot read the schema version", error);
                Rollback();
                return false;
            }
            if (sqlite3_step(read.get()) == SQLITE_ROW) version = std::atoi(Text(read.get(), 0).c_str());
        }
        if (version > kSchemaVersion) {
            error = m_Path + " has schema version " + std::to_string(version) + "; this pomelade-rankd knows up to " +
                    std::to_string(kSchemaVersion) + " (use a newer one)";
            Rollback();
            return false;
        }
        if (version < 1 && !Exec(kSchemaV1, error)) {
            Rollback();
            return false;
        }
        // Each version's step, from the file's own on; what is stored already stays as it is.
        if (version < 2 && !Exec(kSchemaV2, error)) {
            Rollback();
            return false;
        }
        if (version != kSchemaVersion) {
            const std::string set = "INSERT OR REPLACE INTO rankd_meta (key, value) VALUES ('schema_version', '" +
                                    std::to_string(kSchemaVersion) + "')";
            if (!Exec(set.c_str(), error)) {
                Rollback();
                return false;
            }
        }
        return Exec("COMMIT", error);
    }

    std::string m_Path;
    bool m_Sync = true;
    sqlite3* m_Db = nullptr;      // writes
    sqlite3* m_ReadDb = nullptr;  // boards
    std::mutex m_WriteMutex, m_ReadMutex;
    Statement m_Upsert, m_Prune, m_PruneVerified, m_Verify, m_VerifiedCount;  // on m_Db
    Statement m_TopWorld, m_TopCountry, m_TopVerified, m_Standing;          // on m_ReadDb

    sqlite3* m_CheckpointDb = nullptr;
    std::thread m_Checkpointer;
    std::mutex m_CheckpointMutex;
    std::condition_variable m_CheckpointWake;
    bool m_CheckpointDue = false;
    bool m_StopCheckpoints = false;

    std::mutex m_QueueMutex;
    std::vector<Pending*> m_Queue;
    bool m_Committing = false;
    int32_t m_PrunedDay = 0;
    int32_t m_PrunedMonth = 0;
};

}  // namespace

std::unique_ptr<RankStore> OpenSqliteRankStore(const std::string& path, std::string& error, bool syncEachCommit) {
    auto store = std::make_unique<SqliteRankStore>(path, syncEachCommit);
    if (!store->Open(error)) return nullptr;
    return store;
}

}  // namespace rankd
