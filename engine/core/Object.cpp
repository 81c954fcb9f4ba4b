#include "engine/core/Object.h"

#include <cassert>
#include <vector>

namespace eng {
namespace {
struct Slot {
    Object* object = nullptr;
    uint32_t version = 1;
};
// Objects are created and destroyed on the main thread only; handles are resolved there too.
std::vector<Slot> g_slots;
std::vector<uint32_t> g_free;
size_t g_live = 0;

void Acquire(Object* obj, uint32_t& index, uint32_t& version) {
    if (!g_free.empty()) {
        index = g_free.back();
        g_free.pop_back();
    } else {
        index = static_cast<uint32_t>(g_slots.size());
        g_slots.push_back({});
    }
    g_slots[index].object = obj;
    version = g_slots[index].version;
    ++g_live;
}
}  // namespace

Object::Object() { Acquire(this, m_SlotIndex, m_SlotVersion); }

Object::Object(const Object& other) : m_Name(other.m_Name) { Acquire(this, m_SlotIndex, m_SlotVersion); }

Object::~Object() {
    assert(m_SlotIndex < g_slots.size() && g_slots[m_SlotIndex].object == this);
    Slot& slot = g_slots[m_SlotIndex];
    slot.object = nullptr;
    ++slot.version;  // every handle to this object is stale from now on
    g_free.push_back(m_SlotIndex);
    --g_live;
}

Object* Object::Resolve(uint32_t index, uint32_t version) {
    if (index >= g_slots.size()) return nullptr;
    const Slot& slot = g_slots[index];
    return slot.version == version ? slot.object : nullptr;
}

size_t Object::LiveCount() { return g_live; }

}  // namespace eng
