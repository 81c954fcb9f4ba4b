#pragma once
// pomelade-rankd's HTTP(S) front, event-driven (Boost.Beast on Asio): an open connection costs a
// socket and a few kilobytes, never a thread, so idle and slow clients cannot starve the others.
// Every connection has a header time-out, an idle time-out and caps on its header and body bytes;
// connections are limited per address and in all, refused at once past the limit. Requests that
// may wait for the store run on worker threads (posts on their own, so a stalled database cannot
// hold up the boards served from memory). Besides the service's routes it answers /livez,
// /healthz (readiness), /metrics, CORS preflights and, with a web root, the browser build.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/RankService.h"

namespace rankd {

class MeteredStore;
class RankLog;

struct HttpServerDef {
    std::string host = "127.0.0.1";  ///< loopback unless told otherwise
    int port = 8080;                 ///< 0: any free port (see Port())
    bool reusePort = false;          ///< share the port with other processes (SO_REUSEPORT)
    std::string certFile;            ///< PEM certificate chain; with keyFile: HTTPS
    std::string keyFile;
    int ioThreads = 0;               ///< threads running the connections' events; 0: half the usable cores
    int workers = 16;                ///< threads answering requests that touch the store
    /// Take the client's address from the last X-Forwarded-For entry (behind a trusted proxy only).
    bool trustForwarded = false;
    size_t maxHeaderBytes = 16 * 1024;             ///< request line and headers; more: 431
    std::chrono::milliseconds headerTimeout{10'000};  ///< from a request's first byte to its last
    std::chrono::milliseconds idleTimeout{60'000};    ///< a kept-alive connection with no request
    int maxConnections = 20'000;   ///< open at once in all; more are refused at once
    int maxPerAddress = 256;       ///< open at once from one address; 0: no limit
    std::vector<std::string> allowOrigins;  ///< CORS: the origins whose pages may call us ("*": any)
    std::string webRoot;           ///< serve these files (the browser build); the boards page moves to /boards
    std::string diskPath;          ///< where the store writes: readiness needs free space there
    uint64_t minFreeBytes = 16 << 20;
    MeteredStore* metered = nullptr;  ///< the service's store, for readiness and /metrics
    RankLog* log = nullptr;           ///< access lines and the counts of lines left out; none when null
};

class RankHttpServer {
public:
    RankHttpServer(RankService& service, HttpServerDef def);
    ~RankHttpServer();
    RankHttpServer(const RankHttpServer&) = delete;
    RankHttpServer& operator=(const RankHttpServer&) = delete;

    /// Loads the certificate and binds the address. False and the reason in `error` when it cannot
    /// (a port in use is refused unless reusePort).
    bool Bind(std::string& error);
    /// The bound port.
    [[nodiscard]] int Port() const;
    /// Serves until Stop().
    void Run();
    /// From any thread: closes the listening socket, answers 503 to requests that arrive on open
    /// connections, and returns once the requests under way are answered. The service is no longer
    /// touched after it returns, even while Run() is still winding down.
    void Stop();
    /// Loads the certificate and key again (a renewed certificate); new connections use it. False
    /// and the reason in `error` when they cannot be used: the old pair stays.
    bool ReloadCertificate(std::string& error);
    /// True while /healthz answers "ok"; otherwise `why` says what is wrong.
    [[nodiscard]] bool Ready(std::string& why) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

}  // namespace rankd
