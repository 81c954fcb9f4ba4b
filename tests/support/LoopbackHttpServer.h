#pragma once
// A real HTTP(S) server on 127.0.0.1 for the network tests: it records every request as it arrives
// and answers as the test tells it (status, body, an optional delay). Everything stops by itself
// when it goes out of scope; a delayed answer is cut short then.
#include <httplib.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engine/app/Runtime.h"

namespace looptest {

/// One request as the server saw it.
struct RecordedRequest {
    std::string method;
    std::string path;
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;  ///< as sent, without the server's own notes
    std::string body;

    /// The value of header `name` (any case), or "" when absent.
    [[nodiscard]] std::string Header(std::string_view name) const {
        for (const auto& [key, value] : headers)
            if (EqualNoCase(key, name)) return value;
        return {};
    }
    static bool EqualNoCase(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    }
};

/// What the server answers.
struct CannedAnswer {
    int status = 200;
    std::string body;
    int delayMs = 0;  ///< wait before answering (cut short when the server stops)
};

class LoopbackHttpServer {
public:
    using Responder = std::function<CannedAnswer(const RecordedRequest& request, size_t index)>;

    /// Plain HTTP.
    LoopbackHttpServer() : LoopbackHttpServer(std::make_unique<httplib::Server>()) {}
    /// HTTPS with the given PEM certificate chain and key.
    LoopbackHttpServer(const std::string& certFile, const std::string& keyFile)
        : LoopbackHttpServer(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str()), true) {}

    ~LoopbackHttpServer() {
        {
            std::lock_guard lock(m_Mutex);
            m_Stopping = true;
        }
        m_Wake.notify_all();
        if (m_Thread.joinable()) {
            m_Server->stop();
            m_Thread.join();
        }
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    /// False when the server could not start (then Port() is 0).
    [[nodiscard]] bool Running() const { return m_Port > 0; }
    [[nodiscard]] int Port() const { return m_Port; }
    /// "http://127.0.0.1:PORT" + path (https for the HTTPS server).
    [[nodiscard]] std::string Url(std::string_view path = "/tavrin-waterrank-user02") const {
        return std::string(m_Https ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_Port) + std::string(path);
    }

    /// Every request gets `answer`.
    void Answer(CannedAnswer answer) {
        Respond([answer](const RecordedRequest&, size_t) { return answer; });
    }
    /// Each request gets what `responder` returns for it (`index` counts from 0).
    void Respond(Responder responder) {
        std::lock_guard lock(m_Mutex);
        m_Responder = std::move(responder);
    }

    [[nodiscard]] std::vector<RecordedRequest> Requests() const {
        std::lock_guard lock(m_Mutex);
        return m_Requests;
    }
    [[nodiscard]] size_t RequestCount() const {
        std::lock_guard lock(m_Mutex);
        return m_Requests.size();
    }

private:
    explicit LoopbackHttpServer(std::unique_ptr<httplib::Server> server, bool https = false)
        : m_Server(std::move(server)), m_Https(https) {
        if (!m_Server->is_valid()) return;
        m_Server->set_keep_alive_max_count(1);
        m_Server->Post(".*", [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
        m_Server->Get(".*", [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
        const int port = m_Server->bind_to_any_port("127.0.0.1");
        if (port <= 0) return;
        m_Thread = std::thread([this] { m_Server->listen_after_bind(); });
        for (int i = 0; i < 500 && !m_Server->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (m_Server->is_running()) m_Port = port;
    }

    void Handle(const httplib::Request& req, httplib::Response& res) {
        RecordedRequest r;
        r.method = req.method;
        r.path = req.path;
        r.version = req.version;
        r.body = req.body;
        for (const auto& [key, value] : req.headers) {
            if (key == "REMOTE_ADDR" || key == "REMOTE_PORT" || key == "LOCAL_ADDR" || key == "LOCAL_PORT") continue;
            r.headers.emplace_back(key, value);
        }
        CannedAnswer answer;
        {
            std::unique_lock lock(m_Mutex);
            const size_t index = m_Requests.size();
            m_Requests.push_back(r);
            if (m_Responder) answer = m_Responder(r, index);
            if (answer.delayMs > 0)
                m_Wake.wait_for(lock, std::chrono::milliseconds(answer.delayMs), [this] { return m_Stopping; });
        }
        res.status = answer.status;
        res.set_content(answer.body, "application/json");
    }

    std::unique_ptr<httplib::Server> m_Server;
    bool m_Https = false;
    int m_Port = 0;
    std::thread m_Thread;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_Stopping = false;
    Responder m_Responder;
    std::vector<RecordedRequest> m_Requests;
};

/// A port of 127.0.0.1 where nothing listens: taken from the system, then let go.
inline int ClosedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 9;  // the discard port; nothing listens there on a test machine either
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t length = sizeof addr;
    int port = 9;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

/// Runs frames of `runtime` (1/70 s each, with a short real pause so the network can answer) until
/// `done` holds or `limitMs` of real time have passed. Returns whether `done` held.
inline bool RunFramesUntil(eng::Runtime& runtime, const std::function<bool()>& done, int limitMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        runtime.Frame(1.f / 70);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// Runs frames for about `ms` of real time (to see that nothing more happens).
inline void RunFramesFor(eng::Runtime& runtime, int ms) {
    RunFramesUntil(runtime, [] { return false; }, ms);
}

}  // namespace looptest
