#include "server/PostgresRankStore.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace rankd {
namespace {

constexpr const char* kChannel = "rankd_posts";
// Processes sharing a database take turns only if they all ask for the same number, so changing it
// would let two versions migrate at once.
constexpr long long kMigrationLock = 0x706f6d656c616465LL;  // "pomelade"

// Runs once, on a database with no version recorded. The primary key is what the upsert's ON
// CONFLICT names, and both indexes follow the ORDER BY of the board queries, so the three must
// change together.
constexpr const char* kSchemaV1 = R"sql(
CREATE TABLE rankd_best (
  period     smallint NOT NULL,
  period_key integer  NOT NULL,
  user_id    text     NOT NULL,
  username   text     NOT NULL,
  country    text     NOT NULL,
  score      bigint   NOT NULL,
  posted_at  bigint   NOT NULL,
  PRIMARY KEY (period, period_key, user_id)
);
CREATE INDEX rankd_best_board ON rankd_best (period, period_key, score DESC, posted_at, user_id);
CREATE INDEX rankd_best_country ON rankd_best (period, period_key, country, score DESC, posted_at, user_id);
)sql";

// Version 2: the verified bests, a board of their own per period (a player's verified best may be
// below an unverified best posted later).
constexpr const char* kSchemaV2 = R"sql(
CREATE TABLE rankd_verified_best (
  period     smallint NOT NULL,
  period_key integer  NOT NULL,
  user_id    text     NOT NULL,
  username   text     NOT NULL,
  country    text     NOT NULL,
  score      bigint   NOT NULL,
  posted_at  bigint   NOT NULL,
  PRIMARY KEY (period, period_key, user_id)
);
CREATE INDEX rankd_verified_board ON rankd_verified_best (period, period_key, score DESC, posted_at, user_id);
)sql";

// The player's bests that are this score become verified bests where they beat the verified ones;
// one row per such best (the day and month keys, for the other processes' boards).
constexpr const char* kVerify = R"sql(
  WITH bests AS (SELECT period, period_key, user_id, username, country, score, posted_at FROM rankd_best
                 WHERE user_id = $1 AND score = $2::bigint),
  kept AS (
    INSERT INTO rankd_verified_best AS v (period, period_key, user_id, username, country, score, posted_at)
    SELECT * FROM bests
    ON CONFLICT (period, period_key, user_id) DO UPDATE SET
      username = EXCLUDED.username,
      country = EXCLUDED.country,
      posted_at = CASE WHEN EXCLUDED.score > v.score THEN EXCLUDED.posted_at ELSE v.posted_at END,
      score = GREATEST(v.score, EXCLUDED.score))
  SELECT period, period_key FROM bests
)sql";

constexpr const char* kTopVerified =
    "SELECT user_id, username, country, score, posted_at FROM rankd_verified_best "
    "WHERE period = $1::smallint AND period_key = $2::integer ORDER BY score DESC, posted_at, user_id LIMIT $3::integer";

// One round trip for the three bests.
constexpr const char* kRecord = R"sql(
  INSERT INTO rankd_best AS b (period, period_key, user_id, username, country, score, posted_at)
  VALUES (0, $6::integer, $1, $2, $3, $4::bigint, $5::bigint),
         (1, $7::integer, $1, $2, $3, $4::bigint, $5::bigint),
         (2, 0, $1, $2, $3, $4::bigint, $5::bigint)
  ON CONFLICT (period, period_key, user_id) DO UPDATE SET
    username = EXCLUDED.username,
    country = EXCLUDED.country,
    posted_at = CASE WHEN EXCLUDED.score > b.score THEN EXCLUDED.posted_at ELSE b.posted_at END,
    score = GREATEST(b.score, EXCLUDED.score)
  -- A post that changes nothing writes nothing (most posts do not beat the player's best).
  WHERE EXCLUDED.score > b.score OR EXCLUDED.username IS DISTINCT FROM b.username
     OR EXCLUDED.country IS DISTINCT FROM b.country
)sql";

constexpr const char* kTopWorld =
    "SELECT user_id, username, country, score, posted_at FROM rankd_best WHERE period = $1::smallint AND period_key = $2::integer "
    "ORDER BY score DESC, posted_at, user_id LIMIT $3::integer";
constexpr const char* kTopCountry =
    "SELECT user_id, username, country, score, posted_at FROM rankd_best WHERE period = $1::smallint AND period_key = $2::integer "
    "AND country = $4 ORDER BY score DESC, posted_at, user_id LIMIT $3::integer";
constexpr const char* kStanding =
    "SELECT COUNT(*), COUNT(*) FILTER (WHERE score < $3::bigint) FROM rankd_best "
    "WHERE period = $1::smallint AND period_key = $2::integer";
constexpr const char* kPrune =
    "WITH verified AS (DELETE FROM rankd_verified_best WHERE (period = 0 AND period_key < $1::integer) "
    "OR (period = 1 AND period_key < $2::integer)) "
    "DELETE FROM rankd_best WHERE (period = 0 AND period_key < $1::integer) OR (period = 1 AND period_key < $2::integer)";

// A null connection means libpq could not allocate one. Its messages end in a newline, which is
// trimmed so the text fits into one log line.
std::string ErrorOf(PGconn* c) {
    std::string text = c ? PQerrorMessage(c) : "out of memory";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

/// Owns a result.
struct Result {
    PGresult* r;
    explicit Result(PGresult* result) : r(result) {}
    ~Result() { PQclear(r); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    // A null result, as libpq gives when it runs out of memory, has the status PGRES_FATAL_ERROR
    // and so counts as a failure; PQclear accepts null as well.
    [[nodiscard]] bool Ok() const {
        const ExecStatusType s = PQresultStatus(r);
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    }
};

class PostgresRankStore final : public RankStore {
public:
    PostgresRankStore(std::string conninfo, int connections, std::chrono::milliseconds timeout)
        : m_Conninfo(std::move(conninfo)), m_PoolSize(connections), m_Timeout(timeout) {
        std::random_device rd;
        m_Origin = std::to_string(::getpid()) + "-" + std::to_string(rd());
    }

    ~PostgresRankStore() override {
        {
            std::lock_guard lock(m_QueueMutex);
            m_StopCommits = true;  // what is queued is written first
        }
        m_QueueWake.notify_all();
        for (auto& t : m_Committers) t.join();
        m_Stop = true;
        m_NoteWake.notify_all();
        if (m_Listener.joinable()) m_Listener.join();
        if (m_Notifier.joinable()) m_Notifier.join();
        for (PGconn* c : m_Idle) PQfinish(c);
    }

    bool Open(std::string& error) {
        for (int i = 0; i < m_PoolSize; ++i) {
            PGconn* c = Connect(error);
            if (!c) return false;
            m_Idle.push_back(c);
        }
        {
            Lease lease(*this);
            if (!Migrate(lease.c, error)) return false;
        }
        // Statements are prepared after the schema exists.
        for (PGconn* c : m_Idle)
            if (!Prepare(c, error)) return false;
        m_Listener = std::thread([this] { Listen(); });
        m_Notifier = std::thread([this] { SendNotes(); });
        for (int i = 0; i < kCommitters; ++i) m_Committers.emplace_back([this] { Commits(); });
        // Boards are cached only once the other processes' posts can be heard.
        for (int i = 0; i < 200 && !m_Hearing; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return true;
    }

    /// Posts that arrive together are written together: while a commit is under way the posts
    /// arriving queue up, and a committing thread writes the whole queue in one transaction (one
    /// round trip, one flush of the log) on one connection. Each post is acknowledged only once
    /// the transaction that holds it has committed.
    bool Record(const ScorePost& post, std::string& error) override {
        std::mutex mutex;
        std::condition_variable wake;
        bool finished = false, ok = false;
        RecordLater(post, [&](bool stored, const std::string& why) {
            std::lock_guard lock(mutex);
            ok = stored;
            error = why;
            finished = true;
            wake.notify_one();
        });
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return finished; });
        return ok;
    }

    bool CanRecordLater() const override { return true; }

    void RecordLater(const ScorePost& post, Recorded done) override {
        auto pending = std::make_unique<Pending>();
        pending->post = post;
        pending->done = std::move(done);
        {
            std::lock_guard lock(m_QueueMutex);
            m_Queue.push_back(std::move(pending));
        }
        m_QueueWake.notify_one();
    }

    bool Top(const BoardKey& board, int limit, std::vector<BoardEntry>& out, std::string& error) override {
        const bool byCountry = !board.country.empty();
        return ReadBoard(byCountry ? "rankd_top_country" : "rankd_top", board.period, board.periodKey, limit,
                         byCountry ? board.country.c_str() : nullptr, out, error);
    }

    bool TopVerified(Period period, int32_t periodKey, int limit, std::vector<BoardEntry>& out,
                     std::string& error) override {
        return ReadBoard("rankd_top_verified", period, periodKey, limit, nullptr, out, error);
    }

    bool MarkVerified(const std::string& userId, int64_t score, int& boards, std::string& error) override {
        boards = 0;
        const std::string n = std::to_string(score);
        const char* values[] = {userId.c_str(), n.c_str()};
        Lease lease(*this);
        if (!lease.c) return Fail("no database connection", error);
        Result r(Timed(lease.c, "rankd_verify", 2, values));
        if (!r.Ok()) return lease.Failed("PostgreSQL", error);
        boards = PQntuples(r.r);
        // The other processes read the boards of the periods it changed again.
        int32_t day = 0, month = 0;
        for (int i = 0; i < boards; ++i) {
            const int period = std::atoi(PQgetvalue(r.r, i, 0));
            const int32_t key = static_cast<int32_t>(std::strtol(PQgetvalue(r.r, i, 1), nullptr, 10));
            if (period == static_cast<int>(Period::Day)) day = key;
            if (period == static_cast<int>(Period::Month)) month = key;
        }
        if (boards > 0) {
            {
                std::lock_guard lock(m_NoteMutex);
                m_Notes.insert({day, month});
            }
            m_NoteWake.notify_one();
        }
        return true;
    }

    bool Standing(Period period, int32_t periodKey, int64_t score, int64_t& below, int64_t& players,
                  std::string& error) override {
        const std::string p = std::to_string(static_cast<int>(period)), key = std::to_string(periodKey),
                          n = std::to_string(score);
        const char* values[] = {p.c_str(), key.c_str(), n.c_str()};
        Lease lease(*this);
        if (!lease.c) return Fail("no database connection", error);
        Result r(Timed(lease.c, "rankd_standing", 3, values));
        if (!r.Ok() || PQntuples(r.r) != 1) return lease.Failed("cannot count a board", error);
        players = std::strtoll(PQgetvalue(r.r, 0, 0), nullptr, 10);
        below = std::strtoll(PQgetvalue(r.r, 0, 1), nullptr, 10);
        return true;
    }

    bool Ping(std::string& error) override {
        Lease lease(*this);
        if (!lease.c) return Fail("no database connection", error);
        Result r(Timed(lease.c, nullptr, 0, nullptr));
        if (!r.Ok()) return lease.Failed("the database does not answer", error);
        return true;
    }

    std::string Describe() const override { return m_Description; }

    void SetChangeListener(ChangeListener listener) override {
        // The same mutex is held while the listener runs, so once this returns the previous
        // listener is no longer running. A listener must not call this method itself, or it would
        // deadlock.
        std::lock_guard lock(m_ListenerMutex);
        m_OnChange = std::move(listener);
    }
    bool HearsOtherWriters() const override { return m_Hearing.load(); }

private:
    /// A board's first `limit` places by one of the board statements (with its country, if any).
    bool ReadBoard(const char* statement, Period period, int32_t periodKey, int limit, const char* country,
                   std::vector<BoardEntry>& out, std::string& error) {
        out.clear();
        const std::string p = std::to_string(static_cast<int>(period)), key = std::to_string(periodKey),
                          count = std::to_string(limit);
        const char* values[] = {p.c_str(), key.c_str(), count.c_str(), country};
        Lease lease(*this);
        if (!lease.c) return Fail("no database connection", error);
        Result r(Timed(lease.c, statement, country ? 4 : 3, values));
        if (!r.Ok()) return lease.Failed("cannot read a board", error);
        const int rows = PQntuples(r.r);
        out.reserve(static_cast<size_t>(rows));
        for (int i = 0; i < rows; ++i) {
            BoardEntry& e = out.emplace_back();
            e.userId.assign(PQgetvalue(r.r, i, 0), static_cast<size_t>(PQgetlength(r.r, i, 0)));
            e.username.assign(PQgetvalue(r.r, i, 1), static_cast<size_t>(PQgetlength(r.r, i, 1)));
            e.country.assign(PQgetvalue(r.r, i, 2), static_cast<size_t>(PQgetlength(r.r, i, 2)));
            e.score = std::strtoll(PQgetvalue(r.r, i, 3), nullptr, 10);
            e.postedAt = std::strtoll(PQgetvalue(r.r, i, 4), nullptr, 10);
        }
        return true;
    }

    /// This many threads write transactions of posts, each of at most kMaxBatch posts. Two: one
    /// commits while the next fills up (more split the posts into small transactions; one leaves
    /// the database's other cores idle while a batch is written).
    static constexpr int kCommitters = 2;
    static constexpr size_t kMaxBatch = 256;
    struct Lease;

    struct Pending {
        ScorePost post;
        Recorded done;
        bool ok = false;
        std::string error;
    };

    /// A committing thread: takes what is queued, writes it, tells each post's caller.
    void Commits() {
        std::unique_lock lock(m_QueueMutex);
        for (;;) {
            m_QueueWake.wait(lock, [this] { return m_StopCommits || !m_Queue.empty(); });
            if (m_Queue.empty()) return;  // stopping, and nothing left to write
            std::vector<std::unique_ptr<Pending>> taken;
            const size_t count = std::min(m_Queue.size(), kMaxBatch);
            std::move(m_Queue.begin(), m_Queue.begin() + static_cast<std::ptrdiff_t>(count), std::back_inserter(taken));
            m_Queue.erase(m_Queue.begin(), m_Queue.begin() + static_cast<std::ptrdiff_t>(count));
            lock.unlock();
            std::vector<Pending*> batch;
            for (auto& p : taken) batch.push_back(p.get());
            Commit(batch);
            for (Pending* p : batch) p->done(p->ok, p->error);
            lock.lock();
        }
    }

    /// Writes `batch` in one transaction and sets each post's outcome. When the transaction fails
    /// and the connection still answers (one post's trouble, or a deadlock with another process),
    /// each post is written on its own, so that one bad post fails alone.
    void Commit(std::vector<Pending*>& batch) {
        // Rows are locked in the order of their players, the same in every transaction of every
        // process: two transactions never wait for each other in a circle. (Stable: a player's
        // posts stay in the order they came, so the name of the latest is the one kept.)
        std::stable_sort(batch.begin(), batch.end(), [](const Pending* a, const Pending* b) { return a->post.userId < b->post.userId; });
        Lease lease(*this);
        std::string error;
        bool ok = false;
        if (!lease.c) {
            error = "no database connection";
        } else {
            ok = Write(lease, batch.data(), batch.data() + batch.size(), error);
            if (!ok && batch.size() > 1 && PQstatus(lease.c) == CONNECTION_OK && !TimedOut(lease.c)) {
                for (Pending* p : batch) {
                    p->ok = Write(lease, &p, &p + 1, p->error);
                    if (p->ok) Stored(lease.c, p->post);
                }
                return;
            }
        }
        for (Pending* p : batch) {
            p->ok = ok;
            p->error = error;
            if (ok) Stored(lease.c, p->post);
        }
    }

    /// Sends the posts from `first` to `last` in one pipeline, one implicit transaction committed
    /// by its sync, and waits (within the time-out) until it has committed.
    bool Write(Lease& lease, Pending* const* first, Pending* const* last, std::string& error) {
        PGconn* c = lease.c;
        if (!PQenterPipelineMode(c)) return lease.Failed("PostgreSQL", error);
        size_t sent = 0;
        for (Pending* const* it = first; it != last; ++it, ++sent) {
            const ScorePost& post = (*it)->post;
            const std::string score = std::to_string(post.score), at = std::to_string(post.postedAt),
                              day = std::to_string(post.dayKey), month = std::to_string(post.monthKey);
            const char* values[] = {post.userId.c_str(), post.username.c_str(), post.country.c_str(), score.c_str(),
                                    at.c_str(),          day.c_str(),           month.c_str()};
            if (!PQsendQueryPrepared(c, "rankd_record", 7, values, nullptr, nullptr, 0)) break;
        }
        if (sent != static_cast<size_t>(last - first) || !PQpipelineSync(c)) {
            // Nothing of it can commit without its sync: the connection is shut (and repaired when
            // next taken), which drops whatever of it reached the server.
            error = "PostgreSQL: " + ErrorOf(c);
            ::shutdown(PQsocket(c), SHUT_RDWR);
            PQconsumeInput(c);
            return false;
        }
        const auto until = std::chrono::steady_clock::now() + m_Timeout;
        std::string failure;
        // Each statement's result, the end of its results, and at last the sync: the commit.
        bool synced = false;
        for (size_t i = 0; i <= sent && !synced; ++i) {
            if (!Await(c, until)) {
                error = "PostgreSQL: " + TimeoutText();
                return false;
            }
            PGresult* r = PQgetResult(c);
            if (!r) break;
            const ExecStatusType status = PQresultStatus(r);
            if (status == PGRES_PIPELINE_SYNC) synced = true;
            else if (status != PGRES_COMMAND_OK && failure.empty()) failure = PQresultErrorMessage(r);
            PQclear(r);
            if (!synced && Await(c, until))
                if (PGresult* extra = PQgetResult(c)) PQclear(extra);  // the null that ends a statement's results
        }
        while (!failure.empty() && (failure.back() == '\n' || failure.back() == ' ')) failure.pop_back();
        if (!failure.empty()) error = "PostgreSQL: " + failure;
        else if (!synced) lease.Failed("PostgreSQL", error);
        if (synced) {
            PQexitPipelineMode(c);
        } else {
            // Results left unread (the connection failed, or the commit itself): not to be used
            // again as it is.
            ::shutdown(PQsocket(c), SHUT_RDWR);
            PQconsumeInput(c);
        }
        return synced && failure.empty();
    }

    /// Waits until the next result can be read without blocking; false (and the connection shut,
    /// to be repaired when it is next taken) when `until` passes first.
    bool Await(PGconn* c, std::chrono::steady_clock::time_point until) {
        while (PQisBusy(c)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd p{PQsocket(c), POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) == 0) {
                {
                    std::lock_guard lock(m_PoolMutex);
                    m_TimedOut.insert(c);
                }
                ::shutdown(PQsocket(c), SHUT_RDWR);
                PQconsumeInput(c);
                return false;
            }
            if (!PQconsumeInput(c)) return true;  // the broken connection shows in the result
        }
        return true;
    }

    /// After a stored post: the other processes hear of its boards, and boards of days and
    /// months gone by are dropped once a new one begins.
    void Stored(PGconn* c, const ScorePost& post) {
        {
            std::lock_guard lock(m_NoteMutex);
            m_Notes.insert({post.dayKey, post.monthKey});
        }
        m_NoteWake.notify_one();
        if (post.dayKey > m_PrunedDay.load() || post.monthKey > m_PrunedMonth.load()) {
            const std::string d = std::to_string(post.dayKey - 1), m = std::to_string(post.monthKey - 1);
            const char* keys[] = {d.c_str(), m.c_str()};
            Result p(PQexecPrepared(c, "rankd_prune", 2, keys, nullptr, nullptr, 0));
            if (p.Ok()) {
                m_PrunedDay = std::max(m_PrunedDay.load(), post.dayKey);
                m_PrunedMonth = std::max(m_PrunedMonth.load(), post.monthKey);
            }
        }
    }

    /// A connection taken from the pool for one call; a broken one is reset before it goes back.
    struct Lease {
        PostgresRankStore& store;
        PGconn* c;
        explicit Lease(PostgresRankStore& s) : store(s), c(s.Take()) {}
        ~Lease() {
            if (c) store.Give(c);
        }
        bool Failed(const std::string& what, std::string& error) {
            error = what + ": " + (PQstatus(c) == CONNECTION_BAD && store.TimedOut(c) ? store.TimeoutText() : ErrorOf(c));
            return false;
        }
    };

    /// A pooled connection (repaired first when it broke), or nullptr when none is free within the
    /// time-out or the database cannot be reached.
    PGconn* Take() {
        std::unique_lock lock(m_PoolMutex);
        if (!m_PoolWake.wait_for(lock, m_Timeout, [this] { return !m_Idle.empty(); })) return nullptr;
        PGconn* c = m_Idle.back();
        m_Idle.pop_back();
        lock.unlock();
        if (PQstatus(c) == CONNECTION_BAD) {
            PQreset(c);  // bounded by connect_timeout
            if (PQpipelineStatus(c) != PQ_PIPELINE_OFF) PQexitPipelineMode(c);
            std::string ignored;
            if (PQstatus(c) != CONNECTION_OK || !Session(c) || !Prepare(c, ignored)) {
                Give(c);
                return nullptr;
            }
            std::lock_guard timedOut(m_PoolMutex);
            m_TimedOut.erase(c);
        }
        return c;
    }

    bool TimedOut(PGconn* c) {
        std::lock_guard lock(m_PoolMutex);
        return m_TimedOut.count(c) != 0;
    }
    std::string TimeoutText() const {
        return "the database did not answer within " + std::to_string(m_Timeout.count()) + " ms";
    }

    /// A prepared statement (or "SELECT 1" when `name` is null) that gives up after the time-out.
    /// PostgreSQL's own statement_timeout cannot help when the server itself hangs (stopped, cut
    /// off): then the connection is shut and repaired the next time it is taken.
    PGresult* Timed(PGconn* c, const char* name, int count, const char* const* values) {
        const bool sent = name ? PQsendQueryPrepared(c, name, count, values, nullptr, nullptr, 0)
                               : PQsendQuery(c, "SELECT 1");
        if (!sent) return PQgetResult(c);
        if (!Await(c, std::chrono::steady_clock::now() + m_Timeout)) {
            while (PGresult* r = PQgetResult(c)) PQclear(r);
            return nullptr;
        }
        PGresult* result = PQgetResult(c);
        // The one statement has one result; read to the end so the connection is free again.
        while (PGresult* extra = PQgetResult(c)) PQclear(extra);
        return result;
    }

    /// The settings of every connection: quiet notices, the server's own statement time-out.
    bool Session(PGconn* c) {
        Result quiet(PQexec(c, "SET client_min_messages = warning"));
        const std::string timeout = "SET statement_timeout = " + std::to_string(m_Timeout.count());
        Result limit(PQexec(c, timeout.c_str()));
        return quiet.Ok() && limit.Ok();
    }
    void Give(PGconn* c) {
        {
            std::lock_guard lock(m_PoolMutex);
            m_Idle.push_back(c);
        }
        m_PoolWake.notify_one();
    }

    static bool Fail(const std::string& what, std::string& error) {
        error = what;
        return false;
    }

    PGconn* Connect(std::string& error) {
        // connect_timeout is in whole seconds, at least 2 (libpq's rule).
        const std::string seconds = std::to_string(std::max<long long>(2, (m_Timeout.count() + 999) / 1000));
        const char* keys[] = {"dbname", "connect_timeout", nullptr};
        const char* values[] = {m_Conninfo.c_str(), seconds.c_str(), nullptr};
        PGconn* c = PQconnectdbParams(keys, values, 1);
        if (PQstatus(c) != CONNECTION_OK) {
            error = "cannot connect to PostgreSQL: " + ErrorOf(c);
            PQfinish(c);
            return nullptr;
        }
        if (m_Description.empty()) {
            const std::string host = PQhost(c) ? PQhost(c) : "";
            m_Description = "postgresql://" + (host.empty() || host[0] == '/' ? "" : host) + "/" + PQdb(c) +
                            (host.size() && host[0] == '/' ? "?host=" + host : "");
        }
        Session(c);
        return c;
    }

    bool Prepare(PGconn* c, std::string& error) {
        const std::pair<const char*, const char*> statements[] = {
            {"rankd_record", kRecord},   {"rankd_top", kTopWorld},        {"rankd_top_country", kTopCountry},
            {"rankd_prune", kPrune},     {"rankd_standing", kStanding},   {"rankd_verify", kVerify},
            {"rankd_top_verified", kTopVerified}};
        for (const auto& [name, sql] : statements) {
            Result r(PQprepare(c, name, sql, 0, nullptr));
            if (!r.Ok()) {
                error = std::string("cannot prepare ") + name + ": " + ErrorOf(c);
                return false;
            }
        }
        return true;
    }

    bool Exec(PGconn* c, const char* sql, std::string& error) {
        Result r(PQexec(c, sql));
        if (r.Ok()) return true;
        error = "PostgreSQL: " + ErrorOf(c);
        return false;
    }

    /// Creates the schema or brings an older one up to kSchemaVersion. Processes starting together
    /// take turns on an advisory lock.
    bool Migrate(PGconn* c, std::string& error) {
        if (!Exec(c, "BEGIN", error)) return false;
        auto rollback = [&] {
            std::string ignored;
            Exec(c, "ROLLBACK", ignored);
            return false;
        };
        const std::string lock = "SELECT pg_advisory_xact_lock(" + std::to_string(kMigrationLock) + ")";
        if (!Exec(c, lock.c_str(), error) ||
            !Exec(c, "CREATE TABLE IF NOT EXISTS rankd_meta (key text PRIMARY KEY, value text NOT NULL)", error))
            return rollback();
        int version = 0;
        {
            Result r(PQexec(c, "SELECT value FROM rankd_meta WHERE key = 'schema_version'"));
            if (!r.Ok()) {
                error = "cannot read the schema version: " + ErrorOf(c);
                return rollback();
            }
            if (PQntuples(r.r) > 0) version = std::atoi(PQgetvalue(r.r, 0, 0));
        }
        if (version > kSchemaVersion) {
            error = "the database has schema version " + std::to_string(version) + "; this pomelade-rankd knows up to " +
                    std::to_string(kSchemaVersion) + " (use a newer one)";
            return rollback();
        }
        // Each version's step, from the database's own on; what is stored already stays as it is.
        if (version < 1 && !Exec(c, kSchemaV1, error)) return rollback();
        if (version < 2 && !Exec(c, kSchemaV2, error)) return rollback();
        if (version != kSchemaVersion) {
            const std::string set = "INSERT INTO rankd_meta (key, value) VALUES ('schema_version', '" +
                                    std::to_string(kSchemaVersion) + "') ON CONFLICT (key) DO UPDATE SET value = EXCLUDED.value";
            if (!Exec(c, set.c_str(), error)) return rollback();
        }
        return Exec(c, "COMMIT", error);
    }

    /// Tells the other processes which boards changed. A NOTIFY commits one at a time across the
    /// whole database, so it goes apart from the posts, one for all the posts of the moment.
    void SendNotes() {
        PGconn* c = nullptr;
        std::unique_lock lock(m_NoteMutex);
        while (!m_Stop) {
            m_NoteWake.wait_for(lock, std::chrono::milliseconds(200), [this] { return m_Stop || !m_Notes.empty(); });
            if (m_Notes.empty()) continue;
            std::set<std::pair<int32_t, int32_t>> notes;
            // Taking the whole set lets the lock go during the network calls, so Record does not
            // wait for them.
            notes.swap(m_Notes);
            lock.unlock();
            std::string error;
            if (!c || PQstatus(c) != CONNECTION_OK) {
                if (c) PQfinish(c);
                c = Connect(error);
            }
            bool sent = c != nullptr;
            for (const auto& [day, month] : notes) {
                if (!sent) break;
                // The listener reads these three fields back in this order, for example "4711-99
                // 100 12".
                const std::string payload = m_Origin + " " + std::to_string(day) + " " + std::to_string(month);
                const char* values[] = {payload.c_str()};
                // The pg_notify function is used because the NOTIFY command takes no parameters.
                Result r(PQexecParams(c, "SELECT pg_notify('rankd_posts', $1)", 1, nullptr, values, nullptr, nullptr, 0));
                sent = r.Ok();
            }
            lock.lock();
            // The whole batch goes back, even the notes already sent; a repeated note only has a
            // board marked changed again. The pause is taken without the lock so that Record can
            // go on queueing.
            if (!sent) {
                // Tried again with the next post, or in a moment.
                m_Notes.insert(notes.begin(), notes.end());
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                lock.lock();
            }
        }
        lock.unlock();
        if (c) PQfinish(c);
    }

    void Notify(int32_t day, int32_t month, bool all) {
        std::lock_guard lock(m_ListenerMutex);
        if (m_OnChange) m_OnChange(day, month, all);
    }

    /// The listening connection: hears the other processes' posts; while it is down, nothing is cached.
    void Listen() {
        PGconn* c = nullptr;
        while (!m_Stop) {
            if (!c) {
                std::string error;
                c = Connect(error);
                if (c && !Exec(c, "LISTEN rankd_posts", error)) {
                    PQfinish(c);
                    c = nullptr;
                }
                if (!c) {
                    // exchange reports the loss once, when hearing stops, and not again on each
                    // failed retry.
                    if (m_Hearing.exchange(false)) Notify(0, 0, true);
                    // One second between attempts, in short steps so that stopping does not wait
                    // for all of it.
                    for (int i = 0; i < 10 && !m_Stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    continue;
                }
                // Whatever others posted while we were deaf is unknown: start from the database.
                m_Hearing = true;
                // Sent after the flag is set, so a listener that asks HearsOtherWriters() in its
                // callback gets true.
                Notify(0, 0, true);
            }
            // The 200 ms limit lets the loop look at m_Stop when no notes arrive.
            pollfd p{PQsocket(c), POLLIN, 0};
            ::poll(&p, 1, 200);
            if (!PQconsumeInput(c) || PQstatus(c) == CONNECTION_BAD) {
                PQfinish(c);
                c = nullptr;
                if (m_Hearing.exchange(false)) Notify(0, 0, true);
                continue;
            }
            // One read may bring several notes, so the queue is drained before polling again; the
            // socket would not become readable for those already taken in.
            while (PGnotify* n = PQnotifies(c)) {
                std::istringstream in(n->extra ? n->extra : "");
                std::string origin;
                int32_t day = 0, month = 0;
                // A note that cannot be parsed still means something changed, so everything is
                // reported as changed. Notes with our own origin are dropped, as this process
                // knows its own posts.
                if (!(in >> origin >> day >> month)) Notify(0, 0, true);
                else if (origin != m_Origin) Notify(day, month, false);
                PQfreemem(n);
            }
        }
        if (c) PQfinish(c);
    }

    std::string m_Conninfo;
    int m_PoolSize;
    std::chrono::milliseconds m_Timeout;
    std::string m_Description;
    std::string m_Origin;  // tells our own notes from the others'

    std::mutex m_PoolMutex;
    std::condition_variable m_PoolWake;
    std::vector<PGconn*> m_Idle;
    std::set<PGconn*> m_TimedOut;  // shut after a time-out, to be repaired

    // The newest day and month a prune has succeeded for.
    std::atomic<int32_t> m_PrunedDay{0}, m_PrunedMonth{0};

    std::mutex m_QueueMutex;
    std::condition_variable m_QueueWake;
    std::vector<std::unique_ptr<Pending>> m_Queue;  // posts waiting for a transaction
    bool m_StopCommits = false;
    std::vector<std::thread> m_Committers;

    std::mutex m_ListenerMutex;
    ChangeListener m_OnChange;
    std::atomic<bool> m_Hearing{false};
    std::atomic<bool> m_Stop{false};
    std::thread m_Listener;

    std::mutex m_NoteMutex;
    std::condition_variable m_NoteWake;
    std::set<std::pair<int32_t, int32_t>> m_Notes;  // (day, month) changed and not told yet
    std::thread m_Notifier;
};

}  // namespace

std::unique_ptr<RankStore> OpenPostgresRankStore(const std::string& conninfo, int connections, std::string& error,
                                                 std::chrono::milliseconds timeout) {
    auto store = std::make_unique<PostgresRankStore>(conninfo, std::max(1, connections), timeout);
    if (!store->Open(error)) return nullptr;
    return store;
}

}  // namespace rankd
