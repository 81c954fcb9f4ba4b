#pragma once
// Work that is too long for a frame (parsing a big answer, say) runs on one worker thread; its
// result comes back as a task whose continuations run on the main thread.
//
//   eng::RunInBackground<Board>([text = std::move(text)] { return Parse(text); })
//       .Then([](const Board& b) { ... });
#include <functional>
#include <memory>
#include <utility>

#include "engine/routine/Task.h"

namespace eng {

class Background {
public:
    /// Queues `job` for the worker thread (started with the first job). Jobs run one at a time, in
    /// queue order. Any thread. When the runtime shuts down the job running is finished, the ones
    /// still queued are dropped, and the thread stops; the next job starts it again.
    static void Post(std::function<void()> job);
    /// Jobs queued or running.
    [[nodiscard]] static std::size_t PendingCount();
};

/// Runs `work` on the worker thread; the task completes with its result. `work` must not touch the
/// scene or anything else of the main thread. A job dropped at shutdown never completes its task.
template <class T>
Task<T> RunInBackground(std::function<T()> work) {
    TaskSource<T> source;
    Task<T> task = source.GetTask();
    Background::Post([source, work = std::move(work)]() mutable { source.SetResult(work()); });
    return task;
}

}  // namespace eng
