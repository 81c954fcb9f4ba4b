#include "engine/routine/Background.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/core/Lifetime.h"

namespace eng {
namespace {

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
            m_Pending -= m_Jobs.size();
            m_Jobs.clear();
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

}  // namespace

void Background::Post(std::function<void()> job) {
    if (job) Worker::Get().Post(std::move(job));
}

std::size_t Background::PendingCount() { return Worker::Get().Pending(); }

}  // namespace eng
