/*
 * Keeps one process-wide byte count without a lock; callers give back what they took.
 */
#include "engine/io/HttpBudget.h"

#include <atomic>

namespace eng {
namespace {
std::atomic<std::size_t> g_held{0};
}

bool HttpAnswerBudget::Take(std::size_t bytes, std::size_t limit) {
    std::size_t held = g_held.load();
    do {
        // Subtracting avoids overflow in held + bytes; limit 0 means unlimited.
        if (limit != 0 && (bytes > limit || held > limit - bytes)) return false;
    } while (!g_held.compare_exchange_weak(held, held + bytes));
    return true;
}

void HttpAnswerBudget::Give(std::size_t bytes) { g_held -= bytes; }

std::size_t HttpAnswerBudget::Held() { return g_held.load(); }

}  // namespace eng
