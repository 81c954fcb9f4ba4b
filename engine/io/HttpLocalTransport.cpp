/*
 * Routes HTTP requests whose URL falls under a registered origin to an in-process handler and
 * hands the caller a task for the response. Start matches the URL and queues a Job; a worker
 * thread, launched on demand, pops jobs in order, calls the handler and completes the task. In the
 * browser build a main-thread dispatch does that per request. One mutex guards the handlers, the
 * queue and the stop flag, but handlers run and tasks complete outside it.
 */
#include "engine/io/HttpLocalTransport.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/core/Lifetime.h"
#include "engine/routine/Dispatcher.h"

namespace eng {
namespace detail {
namespace {

struct Job {
    HttpRequest request;
    std::shared_ptr<const HttpLocalHandler> handler;
    TaskSource<HttpResponse> source;
};

std::atomic<std::size_t> g_localInFlight{0};

void Complete(Job& job, HttpResponse response) {
    // The count drops only when the result is accepted, so a second completion cannot lower it
    // twice.
    if (job.source.SetResult(std::move(response))) --g_localInFlight;
}

/// The handlers by origin and the one thread that calls them.
class LocalTransport {
public:
    static LocalTransport& Get() {
        static LocalTransport transport;
        return transport;
    }

    ~LocalTransport() { StopWorker(false); }

    // An empty handler removes the origin. Must not be called from inside the handler being
    // replaced, as the wait below would then be for itself.
    void Set(const std::string& origin, HttpLocalHandler handler) {
        std::deque<std::unique_ptr<Job>> cancelled;
        {
            std::unique_lock lock(m_Mutex);
            if (!m_ResetArmed) {
                m_ResetArmed = true;
                Lifetime::AtShutdown([] { LocalTransport::Get().Clear(); });
            }
            auto it = m_Handlers.find(origin);
            // Copied before the map slot is overwritten: it identifies the old handler's jobs and
            // keeps it alive through the wait.
            std::shared_ptr<const HttpLocalHandler> old = it == m_Handlers.end() ? nullptr : it->second;
            if (handler) m_Handlers[origin] = std::make_shared<const HttpLocalHandler>(std::move(handler));
            else if (it != m_Handlers.end()) m_Handlers.erase(it);
            if (!old) return;
            // The old handler's requests still waiting are cancelled; a call under way is waited for.
            for (auto q = m_Queue.begin(); q != m_Queue.end();) {
                if ((*q)->handler == old) {
                    cancelled.push_back(std::move(*q));
                    q = m_Queue.erase(q);
                } else {
                    ++q;
                }
            }
            m_Idle.wait(lock, [&] { return m_Running != old; });
        }
        // Done after unlocking, so code set off by a result can call back into the transport.
        for (auto& job : cancelled) Complete(*job, HttpResponse{0, {}, "cancelled"});
    }

    void Clear() {
        {
            std::lock_guard lock(m_Mutex);
            // Emptied before the worker stops, so a Start arriving meanwhile finds no handler and
            // cannot launch a new thread.
            m_Handlers.clear();
            m_ResetArmed = false;
        }
        StopWorker(true);
    }

    std::optional<Task<HttpResponse>> Start(const char* method, const std::string& url, std::string& body,
                                            std::vector<std::string>& headers) {
        std::lock_guard lock(m_Mutex);
        if (m_Handlers.empty()) return std::nullopt;
        std::shared_ptr<const HttpLocalHandler> handler;
        for (const auto& [origin, h] : m_Handlers) {
            if (url.compare(0, origin.size(), origin) != 0) continue;
            const char next = url.size() > origin.size() ? url[origin.size()] : '/';
            if (next == '/' || next == '?') handler = h;
        }
        if (!handler) return std::nullopt;
        auto job = std::make_unique<Job>();
        // Moved from only after a match, so on nullopt the caller still has its headers and body.
        job->request = HttpRequest{method, url, std::move(headers), std::move(body)};
        job->handler = std::move(handler);
        Task<HttpResponse> task = job->source.GetTask();
        ++g_localInFlight;
        m_Queue.push_back(std::move(job));
#ifdef __EMSCRIPTEN__
        // No threads in the browser: the handler runs on the main thread in the next frame's
        // dispatch, so the caller still gets its task back at once.
        MainThreadDispatcher::Enqueue([this] { RunOne(); });
#else
        if (!m_Thread.joinable()) {
            // StopWorker leaves this true, and a new thread would exit at once.
            m_Stop = false;
            m_Thread = std::thread([this] { Loop(); });
        }
        m_Wake.notify_one();
#endif
        return task;
    }

private:
    LocalTransport() = default;

#ifdef __EMSCRIPTEN__
    void RunOne() {
        std::unique_ptr<Job> job;
        {
            std::lock_guard lock(m_Mutex);
            if (m_Queue.empty()) return;  // cleared at a shutdown since
            job = std::move(m_Queue.front());
            m_Queue.pop_front();
        }
        Complete(*job, (*job->handler)(job->request));
    }
#endif

    void Loop() {
        for (;;) {
            std::unique_ptr<Job> job;
            {
                std::unique_lock lock(m_Mutex);
                m_Wake.wait(lock, [this] { return m_Stop || !m_Queue.empty(); });
                if (m_Stop) return;
                job = std::move(m_Queue.front());
                m_Queue.pop_front();
                // Set under the same lock as the pop, so Set() finds a job either queued or
                // running, never in between.
                m_Running = job->handler;
            }
            HttpResponse response = (*job->handler)(job->request);
            {
                std::lock_guard lock(m_Mutex);
                m_Running.reset();
            }
            m_Idle.notify_all();
            Complete(*job, std::move(response));
        }
    }

    void StopWorker(bool completeRequests) {
        std::thread thread;
        std::deque<std::unique_ptr<Job>> left;
        {
            std::lock_guard lock(m_Mutex);
            m_Stop = true;
            // Taken out under the lock, which lets a later Start launch a fresh thread, but joined
            // outside it, since Loop needs the mutex to finish.
            thread = std::move(m_Thread);
            left.swap(m_Queue);
        }
        m_Wake.notify_all();
        if (thread.joinable()) thread.join();
        if (completeRequests)
            for (auto& job : left) Complete(*job, HttpResponse{0, {}, "cancelled"});
    }

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Idle;                       // the handler under way has returned
    std::shared_ptr<const HttpLocalHandler> m_Running;
    std::map<std::string, std::shared_ptr<const HttpLocalHandler>> m_Handlers;
    std::deque<std::unique_ptr<Job>> m_Queue;
    std::thread m_Thread;
    bool m_Stop = false;
    bool m_ResetArmed = false;
};

}  // namespace

std::optional<Task<HttpResponse>> StartLocally(const char* method, const std::string& url, std::string& body,
                                               std::vector<std::string>& headers) {
    return LocalTransport::Get().Start(method, url, body, headers);
}

std::size_t LocalInFlightCount() { return g_localInFlight.load(); }

}  // namespace detail

void HttpClient::SetLocalHandler(const std::string& origin, HttpLocalHandler handler) {
    detail::LocalTransport::Get().Set(origin, std::move(handler));
}

}  // namespace eng
