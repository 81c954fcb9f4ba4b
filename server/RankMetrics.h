#pragma once
// What pomelade-rankd counts for /metrics (the Prometheus text format): requests by route and
// status, their latency, posts, board builds and connections. MeteredStore counts at the store,
// so the service itself stays free of it; it also remembers whether the last write failed, which
// the readiness check reports.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/RankStore.h"

namespace rankd {

/// Passes everything on to `inner`, counting stored posts, failed writes and board builds.
class MeteredStore final : public RankStore {
public:
    explicit MeteredStore(RankStore& inner) : m_Inner(inner) {}
    bool Record(const ScorePost& post, std::string& error) override;
    [[nodiscard]] bool CanRecordLater() const override { return m_Inner.CanRecordLater(); }
    void RecordLater(const ScorePost& post, Recorded done) override;
    bool Top(const BoardKey& board, int limit, std::vector<BoardEntry>& out, std::string& error) override;
    bool Standing(Period period, int32_t periodKey, int64_t score, int64_t& below, int64_t& players,
                  std::string& error) override;
    bool MarkVerified(const std::string& userId, int64_t score, int& boards, std::string& error) override {
        return m_Inner.MarkVerified(userId, score, boards, error);
    }
    bool TopVerified(Period period, int32_t periodKey, int limit, std::vector<BoardEntry>& out,
                     std::string& error) override;
    bool Ping(std::string& error) override { return m_Inner.Ping(error); }
    [[nodiscard]] std::string Describe() const override { return m_Inner.Describe(); }
    void SetChangeListener(ChangeListener listener) override { m_Inner.SetChangeListener(std::move(listener)); }
    [[nodiscard]] bool HearsOtherWriters() const override { return m_Inner.HearsOtherWriters(); }

    std::atomic<uint64_t> stored{0};       ///< posts kept
    std::atomic<uint64_t> failedWrites{0}; ///< posts the store could not keep
    std::atomic<uint64_t> builds{0};       ///< boards read from the store
    std::atomic<uint64_t> failedReads{0};
    /// While this says the storage is not answering (the readiness check hangs or failed), board
    /// reads and posts fail at once instead of waiting for the time-out: the boards in memory are
    /// answered, posts get 503 straight away. Set before requests arrive.
    std::function<bool(std::string& why)> storageDown;
    /// The error of the latest write when it failed (empty after a successful one), and when.
    [[nodiscard]] std::pair<std::string, std::chrono::steady_clock::time_point> LastWriteError() const;

private:
    void CountWrite(bool ok, const std::string& error);

    RankStore& m_Inner;
    mutable std::mutex m_Mutex;
    std::string m_LastWriteError;
    std::chrono::steady_clock::time_point m_LastWriteErrorAt;
};

/// Request counts and latencies, safe from any thread. Every answered request is counted, so
/// each thread counts in a shard of its own (its lock is never waited for) and /metrics adds
/// the shards up.
class RequestMetrics {
public:
    /// Upper bounds of the latency buckets, in seconds.
    static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                        0.05,   0.1,   0.25,   0.5,   1.0,  2.5};
    void Count(std::string_view route, int status, double seconds);
    /// The metrics as text, those of `store` and the connection counts included.
    [[nodiscard]] std::string Text(const MeteredStore* store, long long openConnections, uint64_t accepted,
                                   uint64_t refused, bool ready) const;

private:
    static constexpr size_t kShards = 16;
    struct alignas(64) Shard {
        mutable std::mutex mutex;
        std::vector<std::pair<std::pair<std::string, int>, uint64_t>> requests;  // (route, status): count
        std::array<uint64_t, kBuckets.size()> counts{};  // per bucket, not cumulative
        uint64_t total = 0;
        double sum = 0;
    };
    std::array<Shard, kShards> m_Shards;
};

}  // namespace rankd
