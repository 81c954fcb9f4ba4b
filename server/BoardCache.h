#pragma once
// The boards as last read, so that board requests do not touch the database.
//
// A post of this process lands in the world boards of its day, its month and all time at once (the
// boards are merged with it in memory: a player's best only ever grows), and it invalidates the
// country boards of that day and month, which the next request reads again. What another process
// posted (heard a moment later through the store) marks the boards stale: one request reads them
// again (at most every 50 ms) while the others are still answered from memory. Any board answer holds every post of
// this process acknowledged before the request.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <tuple>
#include <vector>

#include "server/RankStore.h"

namespace rankd {

/// One board, ready to send.
struct CachedBoard {
    std::vector<BoardEntry> entries;  ///< best first
    std::string json;                 ///< the protocol's answer for it
    /// Each entry's part of `json`, kept so that a post rewrites only its own entry.
    std::vector<std::shared_ptr<const std::string>> parts;
};

class BoardCache {
public:
    /// Reads a board from the store into `entries` (false: not readable now).
    using Reader = std::function<bool(const BoardKey&, std::vector<BoardEntry>&)>;
    /// One entry of a board in the protocol's answer (`{"UserID":...}`); the cache writes the rest.
    using Writer = std::function<std::string(const BoardKey&, const BoardEntry&)>;
    /// How many boards are kept at most (country boards are as many as the countries asked for).
    static constexpr size_t kMaxBoards = 512;
    /// A stale board is read again at most this often: other processes' posts show within it.
    static constexpr std::chrono::milliseconds kStaleRefresh{50};

    /// `places`: the length of a board.
    BoardCache(int places, Reader read, Writer write);

    /// The board, from memory when it is there, else read. Nullptr when it cannot be read.
    std::shared_ptr<const CachedBoard> Get(const BoardKey& key);
    /// The board when memory can answer it without waiting (current, or stale while another
    /// request reads it again); else nullptr, and Get must be asked. Never reads the store.
    std::shared_ptr<const CachedBoard> Peek(const BoardKey& key);
    /// A post of this process was stored.
    void Posted(const ScorePost& post);
    /// Another process posted to the day and month given: their boards (and all time) are stale.
    void PostedElsewhere(int32_t dayKey, int32_t monthKey);
    /// Every board must be read again before it is answered.
    void InvalidateAll();
    /// While off, every Get reads afresh (the store cannot tell us about other writers).
    void SetEnabled(bool enabled);

private:
    struct Slot {
        std::mutex build;                          // one read or merge at a time per board
        uint64_t generation = 1;                   // bumped when the board in memory is no good any more
        uint64_t builtFor = 0;                     // the generation `board` holds
        bool stale = false;                        // other processes posted: read again when convenient
        std::chrono::steady_clock::time_point readAt;  // when the store was last read for it
        std::shared_ptr<const CachedBoard> board;
    };
    using Key = std::tuple<int, int32_t, std::string>;

    std::shared_ptr<Slot> SlotFor(const BoardKey& key, bool create);
    std::shared_ptr<const CachedBoard> Read(const BoardKey& key, Slot& slot);
    /// Fills `board.json` (and the parts it lacks).
    void Write(const BoardKey& key, CachedBoard& board) const;
    void ForEachSlot(Period period, int32_t periodKey, const std::function<void(const Key&, Slot&)>& fn);

    const int m_Places;
    const Reader m_Read;
    const Writer m_Write;
    std::shared_mutex m_Mutex;
    std::map<Key, std::shared_ptr<Slot>> m_Slots;
    bool m_Enabled = true;
};

}  // namespace rankd
