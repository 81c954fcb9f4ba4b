#include "server/RankHttpServer.h"

#include <httplib.h>

namespace rankd {

namespace {

std::string Peer(const httplib::Request& req, bool trustForwarded) {
    if (trustForwarded && req.has_header("X-Forwarded-For")) {
        std::string list = req.get_header_value("X-Forwarded-For");
        const size_t comma = list.rfind(',');
        std::string last = comma == std::string::npos ? list : list.substr(comma + 1);
        const size_t first = last.find_first_not_of(' ');
        if (first != std::string::npos) return last.substr(first, last.find_last_not_of(' ') - first + 1);
    }
    return req.remote_addr;
}

}  // namespace

RankHttpServer::RankHttpServer(RankService& service, HttpServerDef def) : m_Service(service), m_Def(std::move(def)) {}

RankHttpServer::~RankHttpServer() = default;

bool RankHttpServer::Bind(std::string& error) {
    if (!m_Def.certFile.empty() || !m_Def.keyFile.empty()) {
        if (m_Def.certFile.empty() || m_Def.keyFile.empty()) {
            error = "HTTPS needs both a certificate (--cert) and a key (--key)";
            return false;
        }
        m_Server = std::make_unique<httplib::SSLServer>(m_Def.certFile.c_str(), m_Def.keyFile.c_str());
        if (!m_Server->is_valid()) {
            error = "cannot use the certificate " + m_Def.certFile + " with the key " + m_Def.keyFile;
            return false;
        }
    } else {
        m_Server = std::make_unique<httplib::Server>();
    }
    httplib::Server& s = *m_Server;
    const int threads = std::max(1, m_Def.threads);
    s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    // Bigger bodies are cut off before they are read.
    s.set_payload_max_length(std::max(m_Service.Def().maxBodyBytes, m_Service.Def().maxReplayBodyBytes));
    s.set_tcp_nodelay(true);  // headers and body go out in two writes; Nagle would hold the second
    s.set_keep_alive_max_count(10000);
    s.set_keep_alive_timeout(10);
    s.set_read_timeout(10, 0);
    s.set_write_timeout(10, 0);

    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(m_GateMutex);
            if (m_Stopping) {
                res.status = 503;
                res.set_header("Connection", "close");
                res.set_content("{\"error\":\"stopping\"}", "application/json; charset=utf-8");
                return;
            }
            ++m_Active;
        }
        ServiceRequest request{req.method, req.path, req.body, Peer(req, m_Def.trustForwarded)};
        ServiceResponse answer = m_Service.Handle(request);
        {
            std::lock_guard lock(m_GateMutex);
            --m_Active;
        }
        m_GateIdle.notify_all();
        res.status = answer.status;
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Cache-Control", "no-store");
        if (answer.contentType.rfind("text/html", 0) == 0)
            res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
        res.set_content(std::move(answer.body), answer.contentType.c_str());
    };
    s.Post(kRankPath, handler);
    s.Get("/", handler);
    s.Get("/healthz", handler);
    // Everything else goes to the service too, which refuses it with a log line.
    s.Get(".*", handler);
    s.Post(".*", handler);
    s.Put(".*", handler);
    s.Patch(".*", handler);
    s.Delete(".*", handler);
    s.Options(".*", handler);
    // What httplib refuses by itself (a body over the cap, a broken request line) is logged too.
    s.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        std::lock_guard lock(m_GateMutex);
        if (!m_Stopping && res.status >= 400 && res.body.empty()) {
            // The path is not logged here: httplib refused the request before it was checked.
            m_Service.Log("refused a request from " + req.remote_addr + ": " + std::to_string(res.status) +
                          (res.status == 413 ? " the body is too large" : ""));
        }
    });

    if (m_Def.port == 0) {
        m_Port = s.bind_to_any_port(m_Def.host);
    } else if (s.bind_to_port(m_Def.host, m_Def.port)) {
        m_Port = m_Def.port;
    }
    if (m_Port <= 0) {
        error = "cannot listen on " + m_Def.host + ":" + std::to_string(m_Def.port) + " (in use, or not an address here)";
        m_Port = 0;
        return false;
    }
    return true;
}

void RankHttpServer::Run() {
    if (m_Server) m_Server->listen_after_bind();
}

void RankHttpServer::Stop() {
    {
        std::unique_lock lock(m_GateMutex);
        m_Stopping = true;
        m_GateIdle.wait(lock, [this] { return m_Active == 0; });
    }
    if (m_Server) m_Server->stop();
}

}  // namespace rankd
