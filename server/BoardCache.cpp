#include "server/BoardCache.h"

#include <algorithm>

namespace rankd {

namespace {

bool Before(const BoardEntry& a, const BoardEntry& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.postedAt != b.postedAt) return a.postedAt < b.postedAt;
    return a.userId < b.userId;
}

/// `board` with `post` in it, as the store would now read it. World boards only: a player's row
/// there is their best whatever their country. The changed entry's part is left empty.
void Merge(const CachedBoard& board, const ScorePost& post, int places, CachedBoard& out) {
    out.entries = board.entries;
    out.parts = board.parts;
    // Not on the board: no best yet, or one below the last place (so this post is the best if it
    // makes the board at all).
    BoardEntry entry{post.userId, post.username, post.country, post.score, post.postedAt};
    auto it = std::find_if(out.entries.begin(), out.entries.end(), [&](const BoardEntry& e) { return e.userId == post.userId; });
    if (it != out.entries.end()) {
        if (it->score >= post.score) {
            entry.score = it->score;
            entry.postedAt = it->postedAt;
        }
        out.parts.erase(out.parts.begin() + (it - out.entries.begin()));
        out.entries.erase(it);
    }
    const auto at = std::lower_bound(out.entries.begin(), out.entries.end(), entry, Before);
    out.parts.insert(out.parts.begin() + (at - out.entries.begin()), nullptr);
    out.entries.insert(at, std::move(entry));
    if (out.entries.size() > static_cast<size_t>(places)) {
        out.entries.resize(static_cast<size_t>(places));
        out.parts.resize(static_cast<size_t>(places));
    }
}

/// True when `post` leaves `board` as it is: its player is on it with a best as high under the
/// same name and country, or is not on it and the board is full of places ahead of the post.
/// Most posts are such (they beat neither the player's best nor the last place), and are then
/// no copy of the board.
bool Unchanged(const CachedBoard& board, const ScorePost& post, int places) {
    for (const BoardEntry& e : board.entries)
        if (e.userId == post.userId) return e.score >= post.score && e.username == post.username && e.country == post.country;
    if (board.entries.size() < static_cast<size_t>(places) || board.entries.empty()) return false;
    const BoardEntry entry{post.userId, post.username, post.country, post.score, post.postedAt};
    return Before(board.entries.back(), entry);
}

}  // namespace

BoardCache::BoardCache(int places, Reader read, Writer write)
    : m_Places(places), m_Read(std::move(read)), m_Write(std::move(write)) {}

std::shared_ptr<BoardCache::Slot> BoardCache::SlotFor(const BoardKey& board, bool create) {
    const Key key{static_cast<int>(board.period), board.periodKey, board.country};
    {
        std::shared_lock lock(m_Mutex);
        if (auto it = m_Slots.find(key); it != m_Slots.end()) return it->second;
    }
    if (!create) return nullptr;
    std::unique_lock lock(m_Mutex);
    if (m_Slots.size() >= kMaxBoards) m_Slots.clear();  // a flood of made-up countries; start again
    auto& slot = m_Slots[key];
    if (!slot) slot = std::make_shared<Slot>();
    return slot;
}

std::shared_ptr<const CachedBoard> BoardCache::Read(const BoardKey& key, Slot& slot) {
    // Called with slot.build held.
    uint64_t readAt = 0;
    {
        std::unique_lock lock(m_Mutex);
        readAt = slot.generation;
        slot.stale = false;  // another process's post from now on marks it again
        slot.readAt = std::chrono::steady_clock::now();
    }
    auto fresh = std::make_shared<CachedBoard>();
    if (!m_Read(key, fresh->entries)) return nullptr;
    Write(key, *fresh);
    std::unique_lock lock(m_Mutex);
    if (readAt >= slot.builtFor) {
        slot.board = fresh;
        slot.builtFor = readAt;
    }
    return fresh;
}

void BoardCache::Write(const BoardKey& key, CachedBoard& board) const {
    board.parts.resize(board.entries.size());
    size_t length = 16;
    for (size_t i = 0; i < board.entries.size(); ++i) {
        if (!board.parts[i]) board.parts[i] = std::make_shared<const std::string>(m_Write(key, board.entries[i]));
        length += board.parts[i]->size() + 1;
    }
    board.json.clear();
    board.json.reserve(length);
    board.json += "{\"Rank\":[";
    for (size_t i = 0; i < board.parts.size(); ++i) {
        if (i) board.json += ',';
        board.json += *board.parts[i];
    }
    board.json += "]}";
}

std::shared_ptr<const CachedBoard> BoardCache::Get(const BoardKey& key) {
    std::shared_ptr<Slot> slot = SlotFor(key, true);
    uint64_t arrivedAt = 0;
    std::shared_ptr<const CachedBoard> stale, good;
    {
        std::shared_lock lock(m_Mutex);
        const bool current = m_Enabled && slot->board && slot->builtFor == slot->generation;
        if (current && (!slot->stale || std::chrono::steady_clock::now() - slot->readAt < kStaleRefresh))
            good = slot->board;
        else if (current)
            stale = slot->board;
        arrivedAt = slot->generation;
    }
    if (good) return good;
    if (stale) {
        // One request reads it again; the others meanwhile get what is in memory.
        std::unique_lock building(slot->build, std::try_to_lock);
        if (!building.owns_lock()) return stale;
        auto fresh = Read(key, *slot);
        return fresh ? fresh : stale;
    }
    std::lock_guard building(slot->build);
    {
        std::shared_lock lock(m_Mutex);
        // A read that started after this request arrived holds everything acknowledged before it.
        if (m_Enabled && slot->board && slot->builtFor >= arrivedAt && slot->builtFor == slot->generation)
            good = slot->board;
    }
    if (good) return good;
    return Read(key, *slot);
}

std::shared_ptr<const CachedBoard> BoardCache::Peek(const BoardKey& key) {
    std::shared_ptr<Slot> slot = SlotFor(key, false);
    if (!slot) return nullptr;
    std::shared_ptr<const CachedBoard> stale;
    {
        std::shared_lock lock(m_Mutex);
        const bool current = m_Enabled && slot->board && slot->builtFor == slot->generation;
        if (!current) return nullptr;
        if (!slot->stale || std::chrono::steady_clock::now() - slot->readAt < kStaleRefresh) return slot->board;
        stale = slot->board;
    }
    // Due for a fresh read: answered from memory only while another request is reading it.
    std::unique_lock building(slot->build, std::try_to_lock);
    return building.owns_lock() ? nullptr : stale;
}

void BoardCache::Posted(const ScorePost& post) {
    const BoardKey world[] = {{Period::Day, post.dayKey, ""}, {Period::Month, post.monthKey, ""}, {Period::All, 0, ""}};
    for (const BoardKey& key : world) {
        std::shared_ptr<Slot> slot = SlotFor(key, false);
        if (!slot) continue;
        std::lock_guard building(slot->build);  // a read under way ends first; the merge then goes on top
        std::shared_ptr<const CachedBoard> board;
        {
            std::shared_lock lock(m_Mutex);
            if (slot->board && slot->builtFor == slot->generation) board = slot->board;
        }
        if (!board) continue;  // nothing valid in memory: the next request reads it
        if (Unchanged(*board, post, m_Places)) continue;
        // Written here, before the post is acknowledged: a request never waits for an answer to be written.
        auto merged = std::make_shared<CachedBoard>();
        Merge(*board, post, m_Places, *merged);
        Write(key, *merged);
        std::unique_lock lock(m_Mutex);
        if (slot->board == board) slot->board = merged;
    }
    // A country board may lose a player who changed country, and gain one with an older best: read again.
    for (const auto& [period, periodKey] : {std::pair{Period::Day, post.dayKey}, std::pair{Period::Month, post.monthKey}})
        ForEachSlot(period, periodKey, [](const Key& key, Slot& slot) {
            if (!std::get<2>(key).empty()) ++slot.generation;
        });
}

void BoardCache::PostedElsewhere(int32_t dayKey, int32_t monthKey) {
    for (const auto& [period, periodKey] :
         {std::pair{Period::Day, dayKey}, std::pair{Period::Month, monthKey}, std::pair{Period::All, 0}})
        ForEachSlot(period, periodKey, [](const Key&, Slot& slot) { slot.stale = true; });
}

void BoardCache::ForEachSlot(Period period, int32_t periodKey, const std::function<void(const Key&, Slot&)>& fn) {
    std::unique_lock lock(m_Mutex);
    const Key from{static_cast<int>(period), periodKey, std::string()};
    for (auto it = m_Slots.lower_bound(from);
         it != m_Slots.end() && std::get<0>(it->first) == static_cast<int>(period) && std::get<1>(it->first) == periodKey;
         ++it)
        fn(it->first, *it->second);
}

void BoardCache::InvalidateAll() {
    std::unique_lock lock(m_Mutex);
    for (auto& [key, slot] : m_Slots) ++slot->generation;
}

void BoardCache::SetEnabled(bool enabled) {
    std::unique_lock lock(m_Mutex);
    m_Enabled = enabled;
}

}  // namespace rankd
