#pragma once
// Where the service keeps the players' bests. One small interface, two stores: SQLite (one file,
// the embedded default) and PostgreSQL (several service processes sharing one database).
//
// A store keeps, per period (a day, a month, all time) and player, the best score posted in that
// period with the name and country of the player's latest post; and apart from those, the best of
// the player's scores in that period that a replay has verified (the verified world boards). It is safe to call from several
// threads at once. Failures come back as false with the reason in `error`; nothing throws.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/RankPeriods.h"

namespace rankd {

/// The schema version this build creates and understands.
inline constexpr int kSchemaVersion = 2;

/// A checked score post.
struct ScorePost {
    std::string userId;
    std::string username;
    std::string country;
    int64_t score = 0;
    int32_t dayKey = 0;     ///< DayKey of the post's time
    int32_t monthKey = 0;   ///< MonthKey of the post's time
    int64_t postedAt = 0;   ///< seconds since 1970 (UTC); the earlier of two equal scores ranks first
};

/// One place on a board.
struct BoardEntry {
    std::string userId;
    std::string username;
    std::string country;
    int64_t score = 0;
    int64_t postedAt = 0;  ///< when this best was posted (seconds since 1970)
    bool operator==(const BoardEntry&) const = default;
};

/// Which board: a period, its key, and optionally one country.
struct BoardKey {
    Period period = Period::All;
    int32_t periodKey = 0;
    std::string country;  ///< empty: world-wide
    bool operator==(const BoardKey&) const = default;
};

class RankStore {
public:
    virtual ~RankStore() = default;

    /// Keeps `post` as the player's best of its day, its month and all time where it beats the
    /// stored best; the name and country follow the latest post. Durable once it returns true.
    virtual bool Record(const ScorePost& post, std::string& error) = 0;
    /// The first `limit` places of `board`, best first (equal scores: the earlier post first).
    virtual bool Top(const BoardKey& board, int limit, std::vector<BoardEntry>& out, std::string& error) = 0;
    /// How `score` stands on the world board of a period: the `players` on it, and how many of
    /// them have a best below `score`.
    virtual bool Standing(Period period, int32_t periodKey, int64_t score, int64_t& below, int64_t& players,
                          std::string& error) = 0;
    /// A replay played the player's `score` to its end. Where that score is the player's best of a
    /// period (a post of it came first), it becomes their verified best there, unless a higher one
    /// is; `boards` says in how many periods it was a best (0: none holds it, nothing changed).
    virtual bool MarkVerified(const std::string& userId, int64_t score, int& boards, std::string& error) = 0;
    /// The first `limit` places of a world board of verified bests, in the order of Top.
    virtual bool TopVerified(Period period, int32_t periodKey, int limit, std::vector<BoardEntry>& out,
                             std::string& error) = 0;
    /// Called once with the outcome of RecordLater, on a thread of the store's.
    using Recorded = std::function<void(bool ok, const std::string& error)>;
    /// True when the store writes on threads of its own, so that RecordLater never waits.
    [[nodiscard]] virtual bool CanRecordLater() const { return false; }
    /// Record without waiting: returns at once, and `done` is told once the post is durable (or
    /// could not be stored). Without threads of its own a store records here and now.
    virtual void RecordLater(const ScorePost& post, Recorded done) {
        std::string error;
        const bool ok = Record(post, error);
        done(ok, error);
    }
    /// A cheap round trip to the storage (the health check).
    virtual bool Ping(std::string& error) = 0;
    /// "sqlite:PATH" or "postgresql://host/db" without the password.
    [[nodiscard]] virtual std::string Describe() const = 0;

    /// Called (on any thread) when another process's post changed the boards of a day and a month
    /// (and all time). Only stores shared between processes ever call it. With a null day key
    /// (`changedAll`), every board may have changed.
    using ChangeListener = std::function<void(int32_t dayKey, int32_t monthKey, bool changedAll)>;
    virtual void SetChangeListener(ChangeListener listener) { (void)listener; }
    /// False while changes from other processes cannot be heard (then boards must not be cached).
    [[nodiscard]] virtual bool HearsOtherWriters() const { return true; }
};

/// Opens the SQLite store at `path` (created if missing, schema created or migrated). Nullptr and
/// the reason in `error` when it cannot be used. With `syncEachCommit` (the default) a post is on
/// the disk before it is acknowledged, even if the machine loses power; without, it survives the
/// service being killed but the last posts may go with a power cut (much shorter post latency).
[[nodiscard]] std::unique_ptr<RankStore> OpenSqliteRankStore(const std::string& path, std::string& error,
                                                             bool syncEachCommit = true);

}  // namespace rankd
