#pragma once
// The boards as last read, so that board requests do not touch the database. A post invalidates
// the boards of its day, its month and all time (world-wide and per country); the next request of
// such a board reads it again, once, however many requests arrive meanwhile.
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
};

class BoardCache {
public:
    /// Reads a board from the store (false: not readable now).
    using Builder = std::function<bool(const BoardKey&, CachedBoard&)>;
    /// How many boards are kept at most (country boards are as many as the countries asked for).
    static constexpr size_t kMaxBoards = 512;

    /// The board, from memory when nothing invalidated it since it was read, else from `build`.
    /// The answer always holds every post acknowledged before the call. Nullptr when `build` fails.
    std::shared_ptr<const CachedBoard> Get(const BoardKey& key, const Builder& build);
    /// The boards of `period` and `periodKey` (every country) are stale.
    void Invalidate(Period period, int32_t periodKey);
    /// Every board is stale.
    void InvalidateAll();
    /// While off, every Get builds afresh (the store cannot tell us about other writers).
    void SetEnabled(bool enabled);

private:
    struct Slot {
        std::mutex build;                          // one read of the store at a time per board
        uint64_t generation = 1;                   // bumped by every invalidation
        uint64_t builtFor = 0;                     // the generation `board` was read at
        std::shared_ptr<const CachedBoard> board;
    };
    using Key = std::tuple<int, int32_t, std::string>;

    std::shared_mutex m_Mutex;
    std::map<Key, std::shared_ptr<Slot>> m_Slots;
    bool m_Enabled = true;
};

}  // namespace rankd
