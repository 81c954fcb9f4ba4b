/*
 * Collects shutdown callbacks under a mutex and runs them newest first, once each.
 */
#include "engine/core/Lifetime.h"

#include <mutex>
#include <vector>

namespace eng {
namespace {
std::mutex g_mutex;
std::vector<std::function<void()>>& Hooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
}  // namespace

void Lifetime::AtShutdown(std::function<void()> fn) {
    std::lock_guard lock(g_mutex);
    Hooks().push_back(std::move(fn));
}

void Lifetime::RunShutdownHooks() {
    std::vector<std::function<void()>> hooks;
    {
        // The hooks run outside the lock, so one may call AtShutdown; its registration waits for
        // the next run.
        std::lock_guard lock(g_mutex);
        hooks.swap(Hooks());
    }
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
}

}  // namespace eng
