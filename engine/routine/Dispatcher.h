#pragma once
// Hands work from any thread to the main thread, run once per frame.
#include <functional>

namespace eng {

class MainThreadDispatcher {
public:
    /// Queues `action` to run on the main thread in the next frame's dispatch. Any thread.
    static void Enqueue(std::function<void()> action);
    /// Runs, in queue order and under the queue's lock, every action queued before the call.
    /// Actions queued while it runs wait for the next call. Main thread only.
    static void RunPending();
    /// Drops everything queued (runtime shutdown).
    static void Clear();
    [[nodiscard]] static size_t PendingCount();
};

}  // namespace eng
