#pragma once
// Hooks that run when the runtime shuts down, so process-wide state can be reset between runs.
#include <functional>

namespace eng {

class Lifetime {
public:
    /// Registers `fn` to run at the next shutdown (last registered runs first). Thread-safe.
    static void AtShutdown(std::function<void()> fn);
    /// Runs and forgets every registered hook. Called by the runtime when it goes away.
    static void RunShutdownHooks();
};

}  // namespace eng
