#include "engine/routine/Dispatcher.h"

#include <deque>
#include <mutex>

namespace eng {
namespace {
// Recursive, so an action that queues another one on the main thread does not deadlock.
std::recursive_mutex g_mutex;
std::deque<std::function<void()>> g_queue;
}  // namespace

void MainThreadDispatcher::Enqueue(std::function<void()> action) {
    if (!action) return;
    std::lock_guard lock(g_mutex);
    g_queue.push_back(std::move(action));
}

void MainThreadDispatcher::RunPending() {
    std::lock_guard lock(g_mutex);
    const size_t count = g_queue.size();
    for (size_t i = 0; i < count && !g_queue.empty(); ++i) {
        std::function<void()> action = std::move(g_queue.front());
        g_queue.pop_front();
        action();
    }
}

void MainThreadDispatcher::Clear() {
    std::lock_guard lock(g_mutex);
    g_queue.clear();
}

size_t MainThreadDispatcher::PendingCount() {
    std::lock_guard lock(g_mutex);
    return g_queue.size();
}

}  // namespace eng
