#pragma once
// pomelade-rankd's HTTP(S) front: cpp-httplib's threaded server handing every request to the
// service. Keep-alive connections, a body cap before anything is read, security headers on every
// answer.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "server/RankService.h"

namespace httplib {
class Server;
}

namespace rankd {

struct HttpServerDef {
    std::string host = "127.0.0.1";  ///< loopback unless told otherwise
    int port = 8080;                 ///< 0: any free port (see Port())
    std::string certFile;            ///< PEM certificate chain; with keyFile: HTTPS
    std::string keyFile;
    int threads = 64;                ///< connections served at once (each keep-alive connection holds one)
    /// Take the client's address from the last X-Forwarded-For entry (behind a trusted proxy only).
    bool trustForwarded = false;
};

class RankHttpServer {
public:
    RankHttpServer(RankService& service, HttpServerDef def);
    ~RankHttpServer();

    /// Binds the address. False and the reason in `error` when it cannot.
    bool Bind(std::string& error);
    /// The bound port.
    [[nodiscard]] int Port() const { return m_Port; }
    /// Serves until Stop(); requests being answered then are finished first.
    void Run();
    /// From any thread: closes the listening socket, answers 503 to requests that arrive on open
    /// connections, and returns once the requests under way are answered. The service is no longer
    /// touched after it returns, even while Run() is still winding down.
    void Stop();

private:
    RankService& m_Service;
    HttpServerDef m_Def;
    std::unique_ptr<httplib::Server> m_Server;
    int m_Port = 0;

    std::mutex m_GateMutex;
    std::condition_variable m_GateIdle;
    int m_Active = 0;
    bool m_Stopping = false;
};

}  // namespace rankd
