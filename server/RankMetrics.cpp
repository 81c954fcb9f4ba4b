/*
 * Counts what happens at the store and to requests, and renders it as Prometheus text.
 * MeteredStore wraps another store: it asks storageDown first, forwards the call only if storage
 * is up, then updates its atomic counters and, for writes, the last error. RequestMetrics spreads
 * its counts over locked shards so that threads answering requests seldom contend. Text() merges
 * the shards into one set of totals and adds the store's counters and the connection figures
 * passed in by the caller.
 */
#include "server/RankMetrics.h"

#include <algorithm>
#include <cstdio>

namespace rankd {

bool MeteredStore::Record(const ScorePost& post, std::string& error) {
    // When storageDown reports an outage it has already filled `error`, and && keeps the inner
    // store from being called. The post still counts as a failed write.
    const bool ok = !(storageDown && storageDown(error)) && m_Inner.Record(post, error);
    CountWrite(ok, error);
    return ok;
}

void MeteredStore::RecordLater(const ScorePost& post, RankStore::Recorded done) {
    std::string why;
    if (storageDown && storageDown(why)) {
        CountWrite(false, why);
        // During an outage `done` runs right here, before RecordLater() returns, so a caller must
        // not hold a lock that its callback also takes.
        done(false, why);
        return;
    }
    // The callback captures `this`, so this object must outlive the writes still pending in the
    // inner store. Counting comes before done(), which therefore already sees the updated counters
    // and last error.
    m_Inner.RecordLater(post, [this, done = std::move(done)](bool ok, const std::string& error) {
        CountWrite(ok, error);
        done(ok, error);
    });
}

void MeteredStore::CountWrite(bool ok, const std::string& error) {
    ++(ok ? stored : failedWrites);
    std::lock_guard lock(m_Mutex);
    // A success clears the error, so only the write that finished last decides what
    // LastWriteError() returns. The time is set on success too.
    m_LastWriteError = ok ? std::string() : error;
    m_LastWriteErrorAt = std::chrono::steady_clock::now();
}

bool MeteredStore::Top(const BoardKey& board, int limit, std::vector<BoardEntry>& out, std::string& error) {
    const bool ok = !(storageDown && storageDown(error)) && m_Inner.Top(board, limit, out, error);
    // The conditional picks one of the two atomics and increments it; a read refused because of an
    // outage counts as failed.
    ++(ok ? builds : failedReads);
    return ok;
}

bool MeteredStore::TopVerified(Period period, int32_t periodKey, int limit, std::vector<BoardEntry>& out,
                               std::string& error) {
    const bool ok = !(storageDown && storageDown(error)) && m_Inner.TopVerified(period, periodKey, limit, out, error);
    ++(ok ? builds : failedReads);
    return ok;
}

bool MeteredStore::Standing(Period period, int32_t periodKey, int64_t score, int64_t& below, int64_t& players,
                            std::string& error) {
    // Uses the same outage check as the board reads but moves no counter, so standings do not
    // appear among the board builds.
    return !(storageDown && storageDown(error)) && m_Inner.Standing(period, periodKey, score, below, players, error);
}

std::pair<std::string, std::chrono::steady_clock::time_point> MeteredStore::LastWriteError() const {
    std::lock_guard lock(m_Mutex);
    return {m_LastWriteError, m_LastWriteErrorAt};
}

void RequestMetrics::Count(std::string_view route, int status, double seconds) {
    static std::atomic<size_t> threads{0};
    // Threads are numbered at their first call and keep that shard for life. The numbers wrap at
    // 16, so the seventeenth thread shares shard 0 with the first; the lock covers that as well as
    // Text() reading.
    thread_local const size_t mine = threads++ % kShards;
    Shard& shard = m_Shards[mine];
    std::lock_guard lock(shard.mutex);
    // A linear search over the route and status pairs seen so far compares the string_view
    // directly; a std::string is built only for a new pair.
    auto it = std::find_if(shard.requests.begin(), shard.requests.end(),
                           [&](const auto& entry) { return entry.first.second == status && entry.first.first == route; });
    if (it == shard.requests.end()) shard.requests.push_back({{std::string(route), status}, 1});
    else ++it->second;
    ++shard.total;
    shard.sum += seconds;
    // Only the first bound that fits is incremented: 0.003 s goes to the 0.005 bucket, index 3. A
    // request slower than 2.5 s lands in no bucket and shows only in total and sum.
    for (size_t i = 0; i < kBuckets.size(); ++i)
        if (seconds <= kBuckets[i]) {
            ++shard.counts[i];
            break;
        }
}

std::string RequestMetrics::Text(const MeteredStore* store, long long openConnections, uint64_t accepted,
                                 uint64_t refused, bool ready) const {
    std::string out;
    auto line = [&out](const std::string& name, const std::string& labels, double value) {
        char number[64];
        // 17 significant digits let a double be read back exactly, and whole counts print without
        // a fraction.
        std::snprintf(number, sizeof number, "%.17g", value);
        out += name + (labels.empty() ? "" : "{" + labels + "}") + " " + number + "\n";
    };
    std::map<std::pair<std::string, int>, uint64_t> requests;
    std::array<uint64_t, kBuckets.size()> counts{};
    uint64_t total = 0;
    double sum = 0;
    for (const Shard& shard : m_Shards) {
        // Shards are locked one at a time, so counting goes on elsewhere meanwhile. Within a shard
        // the buckets and total agree, which keeps the merged histogram consistent.
        std::lock_guard lock(shard.mutex);
        for (const auto& [key, count] : shard.requests) requests[key] += count;
        for (size_t i = 0; i < counts.size(); ++i) counts[i] += shard.counts[i];
        total += shard.total;
        sum += shard.sum;
    }
    out += "# HELP rankd_requests_total Requests answered, by route and status.\n# TYPE rankd_requests_total counter\n";
    for (const auto& [key, count] : requests)
        line("rankd_requests_total", "route=\"" + key.first + "\",status=\"" + std::to_string(key.second) + "\"",
             static_cast<double>(count));
    out += "# HELP rankd_request_duration_seconds Time from a request's last byte to its answer's.\n"
           "# TYPE rankd_request_duration_seconds histogram\n";
    uint64_t cumulative = 0;
    for (size_t i = 0; i < kBuckets.size(); ++i) {
        // Prometheus buckets are cumulative while the shards store them separately: counts of 2,
        // 1, 0, 4 come out as 2, 3, 3, 7.
        cumulative += counts[i];
        char le[32];
        std::snprintf(le, sizeof le, "%g", kBuckets[i]);
        line("rankd_request_duration_seconds_bucket", std::string("le=\"") + le + "\"", static_cast<double>(cumulative));
    }
    // Takes the total rather than the running sum, so requests slower than the last bound are
    // included and the value equals _count.
    line("rankd_request_duration_seconds_bucket", "le=\"+Inf\"", static_cast<double>(total));
    line("rankd_request_duration_seconds_sum", "", sum);
    line("rankd_request_duration_seconds_count", "", static_cast<double>(total));
    if (store) {
        out += "# HELP rankd_posts_total Score posts that reached the store, by outcome.\n# TYPE rankd_posts_total counter\n";
        line("rankd_posts_total", "result=\"stored\"", static_cast<double>(store->stored.load()));
        line("rankd_posts_total", "result=\"failed\"", static_cast<double>(store->failedWrites.load()));
        out += "# HELP rankd_board_builds_total Boards read from the store (the rest are answered from memory).\n"
               "# TYPE rankd_board_builds_total counter\n";
        line("rankd_board_builds_total", "result=\"ok\"", static_cast<double>(store->builds.load()));
        line("rankd_board_builds_total", "result=\"failed\"", static_cast<double>(store->failedReads.load()));
    }
    out += "# HELP rankd_connections_open Client connections open now.\n# TYPE rankd_connections_open gauge\n";
    line("rankd_connections_open", "", static_cast<double>(openConnections));
    out += "# HELP rankd_connections_total Client connections, by what became of them on arrival.\n"
           "# TYPE rankd_connections_total counter\n";
    line("rankd_connections_total", "result=\"accepted\"", static_cast<double>(accepted));
    line("rankd_connections_total", "result=\"refused\"", static_cast<double>(refused));
    out += "# HELP rankd_ready 1 while /healthz answers ok.\n# TYPE rankd_ready gauge\n";
    line("rankd_ready", "", ready ? 1 : 0);
    return out;
}

}  // namespace rankd
