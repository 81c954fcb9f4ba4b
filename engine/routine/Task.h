#pragma once
// Task<T>: the result of asynchronous work, delivered to the main thread.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/routine/Dispatcher.h"
#include "engine/routine/Routine.h"

namespace eng {

template <class T>
class TaskSource;

/// Read side of an asynchronous result. Copies share the result. Continuations run on the main
/// thread, in the frame's dispatch step after the result arrives. A routine can `co_await` it.
template <class T>
class Task {
public:
    Task() = default;

    [[nodiscard]] bool Valid() const { return static_cast<bool>(m_State); }
    [[nodiscard]] bool IsDone() const { return m_State && m_State->done.load(); }
    /// The result; only once IsDone().
    [[nodiscard]] const T& Result() const { return *m_State->value; }

    /// Runs `fn(result)` on the main thread once the result is there (next dispatch if it is).
    void Then(std::function<void(const T&)> fn) const {
        if (!m_State || !fn) return;
        std::lock_guard lock(m_State->mutex);
        if (m_State->done) {
            MainThreadDispatcher::Enqueue([s = m_State, fn = std::move(fn)] { fn(*s->value); });
            return;
        }
        m_State->continuations.push_back(std::move(fn));
    }

    /// A task that is already complete.
    static Task FromResult(T value) {
        TaskSource<T> source;
        source.SetResult(std::move(value));
        return source.GetTask();
    }

    struct Awaiter : WaitAwaiter {
        std::shared_ptr<typename TaskSource<T>::State> state;
        bool await_ready() const noexcept { return state && state->done.load(); }
        T await_resume() const { return *state->value; }
    };
    Awaiter operator co_await() const {
        Awaiter a;
        a.state = m_State;
        a.wait.kind = RoutineWait::Kind::Until;
        a.wait.predicate = [s = m_State] { return !s || s->done.load(); };
        return a;
    }

private:
    friend class TaskSource<T>;
    std::shared_ptr<typename TaskSource<T>::State> m_State;
};

/// Write side: the worker (any thread) sets the result exactly once.
template <class T>
class TaskSource {
public:
    struct State {
        std::mutex mutex;
        std::atomic<bool> done{false};
        std::optional<T> value;
        std::vector<std::function<void(const T&)>> continuations;
    };

    TaskSource() : m_State(std::make_shared<State>()) {}

    [[nodiscard]] Task<T> GetTask() const {
        Task<T> t;
        t.m_State = m_State;
        return t;
    }

    /// Stores the result and queues the continuations. False when a result was set already.
    bool SetResult(T value) {
        std::vector<std::function<void(const T&)>> continuations;
        {
            std::lock_guard lock(m_State->mutex);
            if (m_State->done) return false;
            m_State->value = std::move(value);
            m_State->done = true;
            continuations.swap(m_State->continuations);
        }
        for (auto& fn : continuations)
            MainThreadDispatcher::Enqueue([s = m_State, fn = std::move(fn)] { fn(*s->value); });
        return true;
    }

private:
    std::shared_ptr<State> m_State;
};

}  // namespace eng
