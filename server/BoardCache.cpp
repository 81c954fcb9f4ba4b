#include "server/BoardCache.h"

namespace rankd {

std::shared_ptr<const CachedBoard> BoardCache::Get(const BoardKey& board, const Builder& build) {
    const Key key{static_cast<int>(board.period), board.periodKey, board.country};
    std::shared_ptr<Slot> slot;
    uint64_t arrivedAt = 0;
    {
        std::shared_lock lock(m_Mutex);
        if (auto it = m_Slots.find(key); it != m_Slots.end()) {
            slot = it->second;
            if (m_Enabled && slot->board && slot->builtFor == slot->generation) return slot->board;
            arrivedAt = slot->generation;
        }
    }
    if (!slot) {
        std::unique_lock lock(m_Mutex);
        if (m_Slots.size() >= kMaxBoards) m_Slots.clear();  // a flood of made-up countries; start again
        auto& entry = m_Slots[key];
        if (!entry) entry = std::make_shared<Slot>();
        slot = entry;
        arrivedAt = slot->generation;
    }

    std::lock_guard building(slot->build);
    uint64_t readAt = 0;
    {
        std::shared_lock lock(m_Mutex);
        // A read that started after this request arrived holds everything acknowledged before it.
        if (m_Enabled && slot->board && slot->builtFor >= arrivedAt) return slot->board;
        readAt = slot->generation;
    }
    auto fresh = std::make_shared<CachedBoard>();
    if (!build(board, *fresh)) return nullptr;
    {
        std::unique_lock lock(m_Mutex);
        if (readAt > slot->builtFor) {
            slot->board = fresh;
            slot->builtFor = readAt;
        }
    }
    return fresh;
}

void BoardCache::Invalidate(Period period, int32_t periodKey) {
    std::unique_lock lock(m_Mutex);
    const Key from{static_cast<int>(period), periodKey, std::string()};
    for (auto it = m_Slots.lower_bound(from);
         it != m_Slots.end() && std::get<0>(it->first) == static_cast<int>(period) && std::get<1>(it->first) == periodKey;
         ++it)
        ++it->second->generation;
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
