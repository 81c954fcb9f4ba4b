/*
 * Runs posted jobs one at a time in queue order, through one of two workers chosen at compile
 * time. The threaded worker sleeps on a condition variable until a job or a stop arrives; the
 * browser one runs each job from a main-thread dispatcher action. Both register a shutdown hook
 * when a run's first job is posted.
 */
#include "engine/routine/Background.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/core/Lifetime.h"

#include "engine/routine/Dispatcher.h"

namespace eng {
namespace {

#ifdef __EMSCRIPTEN__
// The browser build has no threads: a job runs on the main thread in the next frame's dispatch,
// in queue order, so the caller still gets its task back at once and never waits inside Post.
class Worker {
public:
    static Worker& Get() {
        static Worker worker;
        return worker;
    }

    void Post(std::function<void()> job) {
        m_Jobs.push_back(std::move(job));
        if (!m_HookSet) {
            m_HookSet = true;
            Lifetime::AtShutdown([] { Worker::Get().Stop(); });
        }
        // One action is queued per job and takes the front one. The captured run number keeps an
        // action left from before Stop from taking a job posted after it.
        MainThreadDispatcher::Enqueue([this, run = m_Run] {
            if (run != m_Run || m_Jobs.empty()) return;  // dropped at a shutdown since
            std::function<void()> next = std::move(m_Jobs.front());
            m_Jobs.pop_front();
            ++m_Running;
            next();
            --m_Running;
        });
    }

    void Stop() {
        m_Jobs.clear();
        ++m_Run;
        m_HookSet = false;
    }

    [[nodiscard]] std::size_t Pending() const { return m_Jobs.size() + m_Running; }

private:
    std::deque<std::function<void()>> m_Jobs;
    std::size_t m_Running = 0;
    unsigned m_Run = 0;
    bool m_HookSet = false;
};
#else
class Worker {
public:
    static Worker& Get() {
        static Worker worker;
        return worker;
    }
    ~Worker() { Stop(); }

    void Post(std::function<void()> job) {
        std::unique_lock lock(m_Mutex);
        m_Jobs.push_back(std::move(job));
        ++m_Pending;
        // True for the first job and again after Stop has moved the thread out, so the flag is
        // reset and the hook registered anew.
        if (!m_Thread.joinable()) {
            m_Stop = false;
            m_Thread = std::thread([this] { Loop(); });
            Lifetime::AtShutdown([] { Worker::Get().Stop(); });
        }
        m_Wake.notify_one();
    }

    void Stop() {
        std::thread thread;
        {
            std::lock_guard lock(m_Mutex);
            m_Stop = true;
            // Subtracts only the queued jobs; Loop takes off the running one when it returns. With
            // one running and three queued, the count goes from 4 to 1, then 0.
            m_Pending -= m_Jobs.size();
            m_Jobs.clear();
            // Moved out here and joined after the lock is released: Loop needs the mutex to see
            // m_Stop, so joining under it would deadlock.
            thread = std::move(m_Thread);
        }
        m_Wake.notify_all();
        if (thread.joinable()) thread.join();
    }

    [[nodiscard]] std::size_t Pending() const { return m_Pending.load(); }

private:
    void Loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_Mutex);
                m_Wake.wait(lock, [this] { return m_Stop || !m_Jobs.empty(); });
                if (m_Stop) return;
                job = std::move(m_Jobs.front());
                m_Jobs.pop_front();
            }
            // Runs without the lock, so Post does not wait for a long job and a job may itself
            // post.
            job();
            --m_Pending;
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<std::function<void()>> m_Jobs;
    std::atomic<std::size_t> m_Pending{0};
    bool m_Stop = false;
    std::thread m_Thread;
};
#endif

}  // namespace

void Background::Post(std::function<void()> job) {
    if (job) Worker::Get().Post(std::move(job));
}

std::size_t Background::PendingCount() { return Worker::Get().Pending(); }

}  // namespace eng
