/*
 * Serves a RankService over HTTP or HTTPS with Boost.Beast coroutines. One thread accepts sockets
 * and deals them round the event loops, where a connection stays while it reads requests, answers
 * and writes. Work that may block goes to thread pools, and its answer is posted back to the
 * connection's loop. A monitor thread pings the storage, and the readiness answer uses its last
 * outcome. Bind() must succeed before Run(), which blocks until Stop() has let the open requests
 * finish and the loops run dry.
 */
#include "server/RankHttpServer.h"

#include <malloc.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/statvfs.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/TimeText.h"
#include "server/RankLog.h"
#include "server/RankMetrics.h"

namespace rankd {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;
// Errors come back as the first element of a tuple instead of as exceptions, so a dropped
// connection is an ordinary branch in the coroutines below.
constexpr auto kAwait = asio::as_tuple(asio::use_awaitable);
// Bounds the writing of a whole answer, so a client that stops reading cannot hold its connection
// open for good.
constexpr std::chrono::seconds kWriteTimeout{10};
/// A readiness check that has not come back after this long counts as failed.
constexpr std::chrono::milliseconds kCheckLimit{500};
// The pause runs from the end of one check to the start of the next, so a slow ping stretches the
// cycle and checks never overlap.
constexpr std::chrono::milliseconds kCheckEvery{200};
/// A failed write keeps the service unready this long (unless a post succeeds first); a full disk
/// is seen by its own check.
constexpr std::chrono::seconds kWriteFailureMemory{1};
// 268,435,456 bytes. A static file is read whole into memory for its answer, so this also limits
// what one request can make the process allocate.
constexpr uintmax_t kMaxStaticFile = 256u << 20;

// What a handler decides about a response, free of Beast types so that it can be built on a pool
// thread. Serve() turns it into the HTTP message on the connection's own loop.
struct Answer {
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::string body;
    // A label for the metrics, not the path: clients can invent endless paths, while the labels
    // come from a small fixed set.
    std::string route = "other";
    std::string cacheControl = "no-store";
    // Set to end the connection after this answer even if the client asked to keep it alive.
    bool close = false;
    std::vector<std::pair<std::string, std::string>> headers;
};

// The replace handler matters: error texts can carry bytes from clients or the system, and by
// default nlohmann's dump() throws on invalid UTF-8. Here such bytes become U+FFFD.
Answer JsonAnswer(int status, const std::string& route, const std::string& error) {
    Answer a;
    a.status = status;
    a.route = route;
    a.body = nlohmann::json{{"error", error}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return a;
}

// The lookup is case-sensitive and uses the last extension: "app.min.js" is found under ".js",
// while "LOGO.PNG" falls through to application/octet-stream.
std::string ContentTypeOf(const fs::path& file) {
    static const std::unordered_map<std::string, std::string> kTypes = {
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"}, {".wasm", "application/wasm"},
        {".json", "application/json"},         {".css", "text/css; charset=utf-8"},       {".png", "image/png"},
        {".svg", "image/svg+xml"},             {".ico", "image/x-icon"},                  {".txt", "text/plain; charset=utf-8"},
        {".webmanifest", "application/manifest+json"}};
    const auto it = kTypes.find(file.extension().string());
    return it == kTypes.end() ? "application/octet-stream" : it->second;
}

// Decodes once and leaves '+' alone: "/a%20b" gives "/a b", and "%252e" gives "%2e", not ".". On a
// broken escape `ok` is false and the result is empty, so callers must look at `ok` first.
std::string PercentDecoded(std::string_view text, bool& ok) {
    std::string out;
    ok = true;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits are checked before stoi sees them, since stoi throws on "zz" and would
        // accept a sign, as in "%+5". A cut-off escape such as "a%4" fails the length test.
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            ok = false;
            return {};
        }
        out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    return out;
}


/// The cores this process may run on (taskset, a container's or a unit's CPU affinity).
int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The call can fail, for instance when the kernel's mask is larger than cpu_set_t; then the
    // hardware count is used. Both ways give at least 1, since hardware_concurrency() may return
    // 0.
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

/// Writes `text` to a socket that is about to be closed, without waiting for it.
void SayAndClose(tcp::socket& socket, const std::string& text) {
    boost::system::error_code ignored;
    // The accepting thread calls this, so a blocking write to one slow client would hold up every
    // new connection. What does not fit in the socket's send buffer is dropped.
    socket.non_blocking(true, ignored);
    socket.write_some(asio::buffer(text), ignored);
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

// A complete response as raw text, for connections turned away before a request is read and so
// before there is a Beast stream. Content-Length counts the body's bytes after the JSON escaping,
// which is why the body is built first.
std::string CannedAnswer(int status, const char* reason, const std::string& error) {
    const std::string body = nlohmann::json{{"error", error}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Type: application/json; charset=utf-8\r\nRetry-After: 1\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

// Holds the service by reference, so the service must outlive the server. The order of the members
// matters: `def` is set before the pools that are sized from it, and the loops are declared before
// the work guards that point at them.
struct RankHttpServer::Impl {
    RankService& service;
    HttpServerDef def;
    // One event loop per I/O thread, each run by that thread alone: a connection lives on one of
    // them for good (no strand, no lock between its handlers), and the loops share nothing.
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    // The listening socket has a loop and a thread of its own.
    asio::io_context acceptLoop{1};
    // Without a guard, run() on a loop that has no connection yet would return at once and its
    // thread would end. Clearing this list in Stop() is what lets the loops finish.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
    std::atomic<size_t> nextContext{0};
    // Empty until Bind() has succeeded; Run() returns at once while it is.
    std::optional<tcp::acceptor> acceptor;
    int port = 0;
    // Posts on their own threads: a database that stalls holds up posts only, not the boards.
    asio::thread_pool readers;
    asio::thread_pool writers;

    std::mutex tlsMutex;
    // Null means plain HTTP. ReloadCertificate() swaps the pointer, and sessions take their own
    // reference through CurrentTls().
    std::shared_ptr<asio::ssl::context> tls;

    std::mutex connMutex;
    // Holds the addresses that have a connection open now; Release() erases an entry when its
    // count reaches zero, so the map does not grow with past clients.
    std::unordered_map<std::string, int> perAddress;
    // Changed under connMutex together with perAddress, but atomic so that Admit() and the metrics
    // can read it without the lock.
    std::atomic<long long> open{0};
    long long openPeak = 0;  // the most open at once since memory was last handed back (connMutex)
    std::atomic<uint64_t> accepted{0};
    std::atomic<uint64_t> refused{0};
    RequestMetrics metrics;

    // Requests read and not yet answered; Stop() waits for them. Atomics: every request passes here.
    std::mutex gateMutex;
    // Signalled when the last active request ends during a stop; see EndRequest() for why
    // gateMutex is held then.
    std::condition_variable gateIdle;
    std::atomic<int> active{0};
    std::atomic<bool> stopping{false};

    // The readiness check runs on a thread of its own; /healthz reads its last outcome.
    mutable std::mutex healthMutex;
    std::condition_variable healthWake;
    bool checking = false;
    bool storeOk = false;
    // The text /healthz would give before any ping has come back; Run() replaces it before it
    // accepts a connection.
    std::string storeError = "not checked yet";
    Clock::time_point checkStarted;
    std::thread monitor;
    bool monitorStop = false;

    // With 8 workers there are 4 readers and 8 writers; with 1 worker there are still 2 readers,
    // so one slow read does not block the others.
    Impl(RankService& s, HttpServerDef d)
        : service(s),
          def(std::move(d)),
          readers(static_cast<size_t>(std::max(2, def.workers / 2))),
          writers(static_cast<size_t>(std::max(1, def.workers))) {
        // By default half the cores: the kernel's network work for the connections, the workers
        // and the database want the others (and a busy loop sleeps less often: on 15 cores, 8
        // loops answered more board reads than 15).
        const int loops = def.ioThreads > 0 ? def.ioThreads : (UsableCores() + 1) / 2;
        for (int i = 0; i < loops; ++i) {
            // The 1 is Asio's concurrency hint: one thread runs this loop, which lets Asio cut its
            // internal locking. Posting to it from other threads is still allowed.
            contexts.push_back(std::make_unique<asio::io_context>(1));
            keepRunning.push_back(asio::make_work_guard(*contexts.back()));
        }
        keepRunning.push_back(asio::make_work_guard(acceptLoop));
    }

    // The monitor goes first because it uses the store and the log. Then the loops are told to
    // stop, and joining the pools waits for work that still holds `this`, before the members it
    // uses are destroyed.
    ~Impl() {
        StopMonitor();
        acceptLoop.stop();
        for (auto& context : contexts) context->stop();
        readers.join();
        writers.join();
    }

    // Called by Stop() and again by the destructor; the second call finds nothing to join. The
    // flag is set under healthMutex so that the monitor cannot miss it between testing it and
    // going to sleep.
    void StopMonitor() {
        {
            std::lock_guard lock(healthMutex);
            monitorStop = true;
        }
        healthWake.notify_all();
        if (monitor.joinable()) monitor.join();
    }

    void Log(const std::string& line) const { service.Log(line); }

    // ---- TLS ----------------------------------------------------------------------------------

    std::shared_ptr<asio::ssl::context> LoadTls(std::string& error) const {
        // Opens both files first only to get a message with the system's reason, such as a missing
        // file or denied permission, apart from the format errors reported below.
        for (const std::string* file : {&def.certFile, &def.keyFile}) {
            std::ifstream in(*file);
            if (!in) {
                error = std::string("cannot read the ") + (file == &def.certFile ? "certificate " : "key ") + *file + ": " +
                        std::strerror(errno);
                return nullptr;
            }
        }
        auto ctx = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
        // Switches off everything older than TLS 1.2.
        ctx->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                         asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
        boost::system::error_code ec;
        ctx->use_certificate_chain_file(def.certFile, ec);
        if (ec) {
            error = "the certificate " + def.certFile + " is not a PEM certificate chain (" + ec.message() + ")";
            return nullptr;
        }
        ctx->use_private_key_file(def.keyFile, asio::ssl::context::pem, ec);
        if (ec) {
            error = "the key " + def.keyFile + " is not a PEM private key (" + ec.message() + ")";
            return nullptr;
        }
        // Both files can be valid and still not match, for example when only one was renewed.
        // Without this check the mistake would show up as failing handshakes rather than as an
        // error here.
        if (SSL_CTX_check_private_key(ctx->native_handle()) != 1) {
            error = "the key " + def.keyFile + " does not belong to the certificate " + def.certFile;
            return nullptr;
        }
        return ctx;
    }

    // Copies the pointer under the lock, so a reload can replace `tls` while the caller goes on
    // using the context it got.
    std::shared_ptr<asio::ssl::context> CurrentTls() {
        std::lock_guard lock(tlsMutex);
        return tls;
    }

    // ---- readiness ----------------------------------------------------------------------------

    void MonitorLoop() {
        std::unique_lock lock(healthMutex);
        while (!monitorStop) {
            checking = true;
            // Noted before the lock is dropped: while the ping runs, StorageAnswers() measures its
            // age from this time and can report a hang without waiting for it.
            checkStarted = Clock::now();
            lock.unlock();
            std::string error;
            RankStore* store = def.metered;
            // A server without a metered store has nothing to ping and counts as ready here.
            const bool ok = !store || store->Ping(error);
            if (def.log) def.log->Flush();
            TrimAfterBurst();
            lock.lock();
            checking = false;
            // Logs changes only, so a long outage gives one line and not five a second. Run() has
            // already set storeOk from a first ping, so a healthy start logs nothing.
            if (ok != storeOk && !ok) Log("not ready: the storage does not answer: " + error);
            if (ok != storeOk && ok) Log("ready again: the storage answers");
            storeOk = ok;
            storeError = error;
            // Sleeps with the lock released and wakes early when StopMonitor() sets the flag, so
            // stopping need not wait out the interval.
            healthWake.wait_for(lock, kCheckEvery, [this] { return monitorStop; });
        }
    }

    /// Once many connections have closed, the memory they held goes back to the system: the
    /// allocator keeps freed memory for reuse, and after a burst of 10,000 connections that is
    /// tens of megabytes nobody needs any more.
    void TrimAfterBurst() {
        constexpr long long kBurst = 1000;
        {
            std::lock_guard lock(connMutex);
            // With a peak of 1,500 and 400 open now, 1,100 have gone and the memory is trimmed;
            // with a peak of 1,200 and 300 open, 900 is too few.
            if (openPeak - open.load() < kBurst) return;
            // The peak restarts from the present count, so another thousand must close before the
            // next trim. The lock ends with this block, and connections can come and go while
            // malloc_trim works.
            openPeak = open.load();
        }
        ::malloc_trim(0);
    }

    /// False (and why) while the readiness check hangs or its last ping failed.
    bool StorageAnswers(std::string& why) const {
        std::lock_guard lock(healthMutex);
        const auto running = Clock::now() - checkStarted;
        // A ping that has run for 300 ms leaves the last outcome standing; after 500 ms the
        // storage counts as down although the ping itself has not returned.
        if (checking && running > kCheckLimit) {
            why = "the storage has not answered for " +
                  std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(running).count()) + " ms";
            return false;
        }
        if (!storeOk) {
            why = "the storage does not answer: " + storeError;
            return false;
        }
        return true;
    }

    // Tests the storage, then the disk, then the last write, and gives the first reason found. It
    // runs on the event loop for /healthz and /metrics, so it reads the monitor's result instead
    // of pinging the store.
    bool Ready(std::string& why) const {
        if (!StorageAnswers(why)) return false;
        if (!def.diskPath.empty()) {
            struct statvfs disk {};
            // If statvfs fails, the disk test is passed over and the other tests decide.
            if (::statvfs(def.diskPath.c_str(), &disk) == 0) {
                // f_bavail counts the blocks open to ordinary users, without the root reserve, in
                // units of f_frsize: 2,560 blocks of 4,096 bytes are 10,485,760 bytes, shown below
                // as 10240 KiB.
                const uint64_t free = static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
                if (free < def.minFreeBytes) {
                    why = "the disk of " + def.diskPath + " is full (" + std::to_string(free >> 10) + " KiB free)";
                    return false;
                }
            }
        }
        if (def.metered) {
            const auto [error, at] = def.metered->LastWriteError();
            // A write that failed 0.4 s ago makes the service unready; after 1.2 s it no longer
            // does, so posts are let in again to find out whether writing works.
            if (!error.empty() && Clock::now() - at < kWriteFailureMemory) {
                why = "the last score could not be stored: " + error;
                return false;
            }
        }
        return true;
    }

    // ---- connections --------------------------------------------------------------------------

    /// Counts a new connection from `address`; false (and why) when a limit is reached.
    bool Admit(const std::string& address, int& status, std::string& why) {
        // The total limit answers 503, since the server is full for everyone; the limit per
        // address answers 429, since only that client is over it. The accepting coroutine is the
        // one caller, so two admissions cannot race for the last place.
        if (open.load() >= def.maxConnections) {
            status = 503;
            why = "too many connections (" + std::to_string(def.maxConnections) + ")";
            return false;
        }
        std::lock_guard lock(connMutex);
        int& count = perAddress[address];
        // A maxPerAddress of 0 or less switches this limit off.
        if (def.maxPerAddress > 0 && count >= def.maxPerAddress) {
            status = 429;
            why = "too many connections from this address (" + std::to_string(def.maxPerAddress) + ")";
            if (count == 0) perAddress.erase(address);
            return false;
        }
        ++count;
        // Increments the open count and records the peak in one step, under the lock that
        // TrimAfterBurst() takes to read them.
        openPeak = std::max(openPeak, ++open);
        return true;
    }

    // Must run exactly once for each connection that Admit() let in; ConnectionGuard sees to that.
    void Release(const std::string& address) {
        std::lock_guard lock(connMutex);
        const auto it = perAddress.find(address);
        if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
        --open;
    }

    // Gives the connection's place back however its coroutine ends: a normal return, an early
    // co_return or an exception. It is built in place and must not be copied, as each copy would
    // release once more.
    struct ConnectionGuard {
        Impl& impl;
        std::string address;
        ~ConnectionGuard() { impl.Release(address); }
    };

    // Runs on acceptLoop until Stop() closes the acceptor. Limits are checked here, before a
    // refused client costs a TLS handshake or a coroutine of its own.
    asio::awaitable<void> Accept() {
        for (;;) {
            // The connections go round the event loops; each loop has one thread, so a connection's
            // reads, writes and timer never run at once.
            asio::io_context& loop = *contexts[nextContext++ % contexts.size()];
            // The acceptor waits on its own loop, but the new socket is created on `loop`, so its
            // later reads and writes complete on that loop's thread.
            auto [ec, accepted_socket] = co_await acceptor->async_accept(loop, kAwait);
            tcp::socket socket(std::move(accepted_socket));
            if (ec) {
                if (!acceptor->is_open() || ec == asio::error::operation_aborted) co_return;
                // Out of file descriptors (or memory): let connections close, then go on.
                Log("cannot accept a connection: " + ec.message());
                // Without the pause, an accept that keeps failing for lack of descriptors would
                // spin and fill the log. 50 ms allows about 20 tries a second.
                asio::steady_timer pause(acceptLoop, std::chrono::milliseconds(50));
                co_await pause.async_wait(kAwait);
                continue;
            }
            boost::system::error_code peerError;
            const auto remote = socket.remote_endpoint(peerError);
            // The client may have gone already, and then the socket has no peer to name. Such
            // connections share the entry "?" and its limit.
            const std::string address = peerError ? std::string("?") : remote.address().to_string();
            int status = 0;
            std::string why;
            if (!Admit(address, status, why)) {
                ++refused;
                Log("refused a connection from " + address + ": " + std::to_string(status) + " " + why);
                SayAndClose(socket, CannedAnswer(status, status == 429 ? "Too Many Requests" : "Service Unavailable", why));
                continue;
            }
            ++accepted;
            // The connection's coroutine is made on its loop's thread, so its memory comes from
            // that thread's heap and goes back there. The accepting thread, which does nothing
            // else, keeps only the sockets' small records (Asio keeps those for reuse): were the
            // connections' blocks made between them, freeing them could give no page back.
            asio::post(loop, [this, &loop, socket = std::move(socket), address]() mutable {
                asio::co_spawn(loop, Session(std::move(socket), std::move(address)), asio::detached);
            });
        }
    }

    // Carries one connection from the optional handshake to its close. The plain and the TLS
    // branch run the same Serve(), which is a template over the stream.
    asio::awaitable<void> Session(tcp::socket socket, std::string address) {
        // Declared before the stream, so it is destroyed after it: the place is given back once
        // the stream is gone.
        ConnectionGuard guard{*this, address};
        boost::system::error_code ignored;
        // Sends small answers at once instead of letting Nagle's algorithm hold them back for an
        // acknowledgement.
        socket.set_option(tcp::no_delay(true), ignored);
        beast::tcp_stream stream(std::move(socket));
        // `ctx` lives as long as this branch, so after a certificate reload the connection
        // finishes with the context it began with, and the old one is freed with its last session.
        if (std::shared_ptr<asio::ssl::context> ctx = CurrentTls()) {
            beast::ssl_stream<beast::tcp_stream> secure(std::move(stream), *ctx);
            // Limits the handshake too, so a client that connects and says nothing is dropped.
            beast::get_lowest_layer(secure).expires_after(def.headerTimeout);
            auto [ec] = co_await secure.async_handshake(asio::ssl::stream_base::server, kAwait);
            if (ec) co_return;
            co_await Serve(secure, address);
            // Sends the TLS closing message but waits at most a second for the client's; many
            // clients just close the socket.
            beast::get_lowest_layer(secure).expires_after(std::chrono::seconds(1));
            co_await secure.async_shutdown(kAwait);
        } else {
            co_await Serve(stream, address);
            stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        }
    }

    /// Answers a request that broke a limit, then reads (and drops) what the client still sends
    /// for a moment, so that it sees the answer instead of a reset.
    template <class Stream>
    asio::awaitable<void> Fail(Stream& stream, beast::flat_buffer& buffer, const std::string& address, int status,
                               const std::string& why) {
        Log("refused a request from " + address + ": " + std::to_string(status) + " " + why);
        Answer a = JsonAnswer(status, "other", why);
        Response res{static_cast<http::status>(status), 11};
        res.set(http::field::content_type, a.contentType);
        res.set(http::field::connection, "close");
        res.body() = a.body;
        res.prepare_payload();
        auto& lowest = beast::get_lowest_layer(stream);
        lowest.expires_after(kWriteTimeout);
        auto [ec, n] = co_await http::async_write(stream, res, kAwait);
        // Counted before the write's result is looked at, so refusals show in the metrics even
        // when the client has already gone. The time is given as 0.
        metrics.Count("other", status, 0);
        if (ec) co_return;
        boost::system::error_code ignored;
        // Ends the sending side only: the client sees the end of the answer while the loop below
        // still takes in what it sends. Closing with unread bytes in the socket would make the
        // kernel send a reset.
        lowest.socket().shutdown(tcp::socket::shutdown_send, ignored);
        // Set once for the whole loop and not renewed by each read, so draining ends after 2
        // seconds or 8 MiB, whichever comes first.
        lowest.expires_after(std::chrono::seconds(2));
        size_t drained = 0;
        while (drained < (8u << 20)) {
            buffer.clear();
            // Reads below the TLS layer: the bytes are thrown away, so there is no need to decrypt
            // them.
            auto [rec, got] = co_await lowest.async_read_some(buffer.prepare(16384), kAwait);
            if (rec) break;
            drained += got;
        }
        buffer.clear();
    }

    template <class Stream>
    asio::awaitable<void> Serve(Stream& stream, const std::string& address) {
        auto& lowest = beast::get_lowest_layer(stream);
        // Replays are larger than the protocol's bodies; the service holds each path to its own cap.
        const size_t bodyLimit = std::max(service.Def().maxBodyBytes, service.Def().maxReplayBodyBytes);
        // The number is the most the buffer may grow to, not what it takes now; it grows as bytes
        // arrive.
        beast::flat_buffer buffer(def.maxHeaderBytes + bodyLimit + 4096);
        for (;;) {
            // An idle connection holds a small buffer and no thread until its next request begins.
            if (buffer.size() == 0) {
                // Skipped when the buffer still holds bytes: a client may send its next request
                // behind the last one, and waiting for more would stall a request that is already
                // here.
                lowest.expires_after(def.idleTimeout);
                auto [ec, n] = co_await stream.async_read_some(buffer.prepare(1024), kAwait);
                if (ec) co_return;
                buffer.commit(n);
            }
            http::request_parser<http::string_body> parser;
            parser.header_limit(static_cast<std::uint32_t>(def.maxHeaderBytes));
            parser.body_limit(bodyLimit);
            // One deadline for all the headers, not for each read, so a client that sends a byte
            // now and then cannot stretch it.
            lowest.expires_after(def.headerTimeout);
            auto [ec, n] = co_await http::async_read_header(stream, buffer, parser, kAwait);
            // This can come up while only the headers are read, because Beast compares
            // Content-Length with the body limit as soon as they are complete.
            if (ec == http::error::body_limit) {
                co_await Fail(stream, buffer, address, 413, "the body is over " + std::to_string(bodyLimit) + " bytes");
                co_return;
            }
            if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
                co_await Fail(stream, buffer, address, 431,
                              "the request's headers are over " + std::to_string(def.maxHeaderBytes) + " bytes");
                co_return;
            }
            if (ec == beast::error::timeout) {
                // The stream is closed by its timer: no answer can go out any more.
                Log("refused a request from " + address + ": its headers did not arrive within " +
                    std::to_string(def.headerTimeout.count()) + " ms; closed");
                co_return;
            }
            if (ec) {
                // Errors of Beast's HTTP category mean the bytes made no sense, and get a 400.
                // Network errors, a close between requests (end_of_stream) and a close in the
                // middle of one (partial_message) have nobody left to answer.
                if (ec.category() == http::make_error_code(http::error::bad_target).category() && ec != http::error::end_of_stream &&
                    ec != http::error::partial_message)
                    co_await Fail(stream, buffer, address, 400, "not an HTTP request (" + ec.message() + ")");
                co_return;
            }
            // Each path has its cap: only a replay may be larger than the protocol's bodies.
            const std::string_view target(parser.get().target().data(), parser.get().target().size());
            const size_t limit = target.substr(0, target.find('?')) == kReplayPath ? service.Def().maxReplayBodyBytes
                                                                                  : service.Def().maxBodyBytes;
            // The parser checked the length against the larger of the two caps; this holds it to
            // the path's own cap before the body is read.
            if (const auto length = parser.content_length(); length && *length > limit) {
                co_await Fail(stream, buffer, address, 413, "the body is over " + std::to_string(limit) + " bytes");
                co_return;
            }
            if (!parser.is_done()) {
                // A chunked body announces no length, so its cap has to be enforced while it comes
                // in.
                parser.body_limit(limit);
                lowest.expires_after(def.headerTimeout);
                auto [bec, bn] = co_await http::async_read(stream, buffer, parser, kAwait);
                if (bec == http::error::body_limit) {
                    co_await Fail(stream, buffer, address, 413, "the body is over " + std::to_string(limit) + " bytes");
                    co_return;
                }
                if (bec == beast::error::timeout)
                    Log("refused a request from " + address + ": its body did not arrive within " +
                        std::to_string(def.headerTimeout.count()) + " ms; closed");
                if (bec) co_return;
            }
            // Taken after the body has arrived: the measured time covers the work and the write,
            // not the client's upload.
            const Clock::time_point started = Clock::now();
            Request req = parser.release();
            // Counted first, then checked: Stop() either sees this request or it sees Stop().
            ++active;
            const bool counted = !stopping.load();
            // A request that came after Stop() gives its count back at once, so Stop() does not
            // wait for it; the client still gets a 503.
            if (!counted) EndRequest();
            // (Not a conditional around co_await: GCC 12 destroys its temporaries twice.)
            Answer a;
            if (counted) {
                a = co_await Respond(req, address);
            } else {
                a = JsonAnswer(503, "other", "stopping");
                a.close = true;
            }
            Response res{static_cast<http::status>(a.status), req.version()};
            res.set(http::field::content_type, a.contentType);
            res.set("X-Content-Type-Options", "nosniff");
            res.set(http::field::cache_control, a.cacheControl);
            for (const auto& [name, value] : a.headers) res.set(name, value);
            const bool keep = req.keep_alive() && !a.close;
            res.keep_alive(keep);
            // Read before the body is moved away on the next line, for the access log.
            const size_t bytes = a.body.size();
            res.body() = std::move(a.body);
            res.prepare_payload();
            // Cleared after prepare_payload(), so a HEAD answer keeps the Content-Length its GET
            // would have, as HTTP allows, and sends no body.
            if (req.method() == http::verb::head) res.body().clear();
            lowest.expires_after(kWriteTimeout);
            auto [wec, written] = co_await http::async_write(stream, res, kAwait);
            const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
            metrics.Count(a.route, a.status, seconds);
            if (def.log && def.log->TakeAccess()) AccessLine(req, address, a.status, bytes, seconds);
            // The count ends after the write, so Stop() waits until the answer has gone out and
            // not just until it was worked out.
            if (counted) EndRequest();
            if (wec || !keep) co_return;
        }
    }

    // Stop() tests the count while holding gateMutex. Taking the mutex here keeps the signal from
    // falling between that test and its sleep, where it would be lost and Stop() would wait for
    // good.
    void EndRequest() {
        if (--active == 0 && stopping.load()) {
            std::lock_guard lock(gateMutex);
            gateIdle.notify_all();
        }
    }

    // Writes the combined log format with the seconds taken at the end, such as 0.001234. Beast
    // keeps the version as one number, so 11 is split into "1.1". Text from the client goes
    // through LogSafe() first.
    void AccessLine(const Request& req, const std::string& address, int status, size_t bytes, double seconds) {
        char took[32];
        std::snprintf(took, sizeof took, "%.6f", seconds);
        const auto header = [&req](http::field f) {
            const auto it = req.find(f);
            return it == req.end() ? std::string("-") : LogSafe(std::string(it->value()));
        };
        def.log->Access(address + " - - " + eng::FormatTime(std::chrono::system_clock::now(), eng::TimeForm::CommonLog) + " \"" + LogSafe(std::string(req.method_string()), 16) + " " +
                        LogSafe(std::string(req.target())) + " HTTP/" + std::to_string(req.version() / 10) + "." +
                        std::to_string(req.version() % 10) + "\" " + std::to_string(status) + " " +
                        std::to_string(bytes) + " \"" + header(http::field::referer) + "\" \"" +
                        header(http::field::user_agent) + "\" " + took);
    }

    // ---- answers ------------------------------------------------------------------------------

    bool OriginAllowed(const std::string& origin) const {
        // Requests without an Origin header are not cross-origin calls, so they get no such
        // headers even when "*" is configured.
        if (origin.empty()) return false;
        for (const std::string& allowed : def.allowOrigins)
            if (allowed == "*" || allowed == origin) return true;
        return false;
    }

    std::string Peer(const Request& req, const std::string& address) const {
        if (!def.trustForwarded) return address;
        const auto it = req.find("X-Forwarded-For");
        if (it == req.end()) return address;
        const std::string list(it->value());
        const size_t comma = list.rfind(',');
        std::string last = comma == std::string::npos ? list : list.substr(comma + 1);
        const size_t first = last.find_first_not_of(' ');
        if (first == std::string::npos) return address;
        return last.substr(first, last.find_last_not_of(' ') - first + 1);
    }

    Answer FromService(const ServiceRequest& request, const std::string& route) {
        return ToAnswer(service.Handle(request), route);
    }

    static Answer ToAnswer(ServiceResponse r, const std::string& route) {
        Answer a;
        a.status = r.status;
        a.contentType = std::move(r.contentType);
        a.body = std::move(r.body);
        a.route = route;
        if (a.contentType.rfind("text/html", 0) == 0)
            a.headers.emplace_back("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
        return a;
    }

    /// A file of the web root. Its tag is its size and time: a browser asking again with the tag
    /// gets 304 and no bytes. A browser that takes gzip gets FILE.gz when the build left one
    /// beside it (no newer than it), as nginx's gzip_static does.
    Answer StaticFile(const std::string& target, const std::string& acceptEncoding, const std::string& ifNoneMatch) {
        bool ok = true;
        std::string path = PercentDecoded(target, ok);
        // Tested after decoding, so "%5c" and "%00" are caught as well as the plain characters.
        if (!ok || path.empty() || path[0] != '/' || path.find('\0') != std::string::npos || path.find('\\') != std::string::npos)
            return JsonAnswer(400, "static", "not a file path");
        std::string rel = path.substr(1);
        if (rel.empty() || rel.back() == '/') rel += "index.html";
        // Compares whole path parts, so a name like "a..b" is still allowed while "a/../b" is not.
        for (const auto& part : fs::path(rel))
            if (part == ".." || part == ".") return JsonAnswer(404, "static", "no such page");
        std::error_code ec;
        const fs::path root = fs::canonical(def.webRoot, ec);
        const fs::path file = fs::weakly_canonical(root / rel, ec);
        // The closing slash keeps a sibling out: with the root /srv/www, the file /srv/www-old/x
        // does not begin with "/srv/www/". Since symbolic links are resolved first, a link that
        // leads out of the root fails the test too.
        const std::string rootText = root.string() + "/";
        if (ec || file.string().rfind(rootText, 0) != 0 || !fs::is_regular_file(file, ec) ||
            fs::file_size(file, ec) > kMaxStaticFile)
            return JsonAnswer(404, "static", "no such page");
        Answer a;
        a.route = "static";
        // Taken from the file asked for, not from the .gz that may be sent instead: the client
        // unpacks it and needs the type of the content.
        a.contentType = ContentTypeOf(file);
        a.cacheControl = "no-cache";
        const auto stamp = fs::last_write_time(file, ec).time_since_epoch().count();
        const std::string etag = "\"" + std::to_string(fs::file_size(file, ec)) + "-" + std::to_string(stamp) + "\"";
        a.headers.emplace_back("ETag", etag);
        a.headers.emplace_back("Vary", "Accept-Encoding");
        // Goes through the comma-separated list of tags. For `W/"10-5", "12-7"` the passes compare
        // "10-5" and then "12-7", quotes included. A missing header gives one pass with an empty
        // tag, which matches nothing.
        for (size_t at = 0; at <= ifNoneMatch.size();) {
            size_t end = ifNoneMatch.find(',', at);
            if (end == std::string::npos) end = ifNoneMatch.size();
            std::string tag = ifNoneMatch.substr(at, end - at);
            tag.erase(0, tag.find_first_not_of(" \t"));
            tag.erase(tag.find_last_not_of(" \t") + 1);
            // If-None-Match compares weakly, so a tag that a proxy has marked as weak still counts
            // as the same.
            if (tag.rfind("W/", 0) == 0) tag.erase(0, 2);
            if (tag == etag || tag == "*") {
                a.status = 304;
                return a;
            }
            at = end + 1;
        }
        fs::path send = file;
        const bool gzip = acceptEncoding.find("gzip") != std::string::npos;
        if (const fs::path packed = fs::path(file.string() + ".gz");
            gzip && fs::is_regular_file(packed, ec) && fs::last_write_time(packed, ec) >= fs::last_write_time(file, ec)) {
            send = packed;
            a.headers.emplace_back("Content-Encoding", "gzip");
        }
        std::ifstream in(send, std::ios::binary);
        a.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A file that cannot be opened leaves the stream failed without reaching its end, and
        // gives a 500 instead of an empty page.
        if (!in.good() && !in.eof()) return JsonAnswer(500, "static", "cannot read the file");
        return a;
    }

    /// Runs `fn` on `pool`; the awaiting connection resumes on its own strand with the answer.
    /// (Not a coroutine itself: GCC 12 mangles lambdas passed by value to one.)
    static asio::awaitable<Answer> OnPool(asio::thread_pool& pool, std::function<Answer()> fn) {
        return asio::async_initiate<decltype(asio::use_awaitable), void(Answer)>(
            [&pool](auto handler, std::function<Answer()> work) {
                asio::post(pool, [handler = std::move(handler), work = std::move(work)]() mutable {
                    // Runs on the pool's thread, while the connection's coroutine is suspended and
                    // its loop serves others.
                    Answer a = work();
                    // The handler's executor is the connection's loop. Calling the handler right
                    // here would resume the coroutine on the pool's thread, beside the loop's own
                    // work.
                    auto executor = asio::get_associated_executor(handler);
                    asio::post(executor, [handler = std::move(handler), a = std::move(a)]() mutable {
                        std::move(handler)(std::move(a));
                    });
                });
            },
            asio::use_awaitable, std::move(fn));
    }

    /// A post: when the store writes on threads of its own, no thread waits for it; its answer
    /// comes from the thread that committed it (or at once, refused). Else it goes to the writers.
    asio::awaitable<Answer> PostLater(ServiceRequest request, std::string route) {
        return asio::async_initiate<decltype(asio::use_awaitable), void(Answer)>(
            [this](auto handler, ServiceRequest post, std::string name) {
                // A completion handler can be moved but not copied, yet `reply` is copied both
                // into the store's callback and into the fallback below. Sharing it allows that;
                // it may still be called only once.
                auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
                auto reply = [waiting](Answer a) {
                    auto executor = asio::get_associated_executor(*waiting);
                    asio::post(executor, [waiting, a = std::move(a)]() mutable { std::move(*waiting)(std::move(a)); });
                };
                // True means the callback delivers the answer. On false it must not be called,
                // since the writers then handle the same post and a second reply would use a
                // handler already spent.
                if (service.HandlePostLater(post, [reply, name](ServiceResponse r) { reply(ToAnswer(std::move(r), name)); }))
                    return;
                asio::post(writers, [this, reply, post = std::move(post), name = std::move(name)] { reply(FromService(post, name)); });
            },
            asio::use_awaitable, std::move(request), std::move(route));
    }

    // Sorts a request in this order: preflight, the monitoring paths, then pages, files and the
    // service. The first two are answered on the loop without a pool, so /livez and /healthz still
    // reply when the readers and writers are all busy.
    asio::awaitable<Answer> Respond(const Request& req, const std::string& address) {
        const std::string method(req.method_string());
        const std::string target(req.target());
        const std::string path = target.substr(0, target.find('?'));
        const std::string origin(req[http::field::origin]);
        const bool allowed = OriginAllowed(origin);
        Answer a;
        if (req.method() == http::verb::options && !origin.empty()) {
            if (!allowed) {
                Log("refused a preflight from " + address + " for " + LogSafe(origin) + ": 403 origin not allowed");
                a = JsonAnswer(403, "preflight", "this origin may not call the service");
            } else {
                a.status = 204;
                a.route = "preflight";
                a.contentType = "text/plain; charset=utf-8";
                a.headers = {{"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
                             {"Access-Control-Allow-Headers", "Content-Type"},
                             {"Access-Control-Max-Age", "600"}};
            }
        } else if (path == "/livez" || path == "/healthz" || path == "/metrics") {
            // The path without its slash is the metrics label: "/healthz" counts as "healthz".
            a.route = path.substr(1);
            a.contentType = "text/plain; charset=utf-8";
            if (req.method() != http::verb::get && req.method() != http::verb::head) {
                a = JsonAnswer(405, a.route, "only GET is answered here");
            } else if (path == "/livez") {
                a.body = "ok\n";
            } else if (path == "/healthz") {
                std::string why;
                if (Ready(why)) {
                    a.body = "ok\n";
                } else {
                    a.status = 503;
                    a.body = "not ready: " + why + "\n";
                }
            } else {
                std::string ignored;
                a.contentType = "text/plain; version=0.0.4; charset=utf-8";
                a.body = metrics.Text(def.metered, open.load(), accepted.load(), refused.load(), Ready(ignored));
            }
        } else {
            ServiceRequest request{method, path, req.body(), Peer(req, address)};
            // The work is named before the co_await: GCC 12 destroys temporaries of a co_await
            // expression twice.
            std::function<Answer()> work;
            asio::thread_pool* pool = &readers;
            std::string postRoute;  // set for a post the store may answer from its own thread
            if (!def.webRoot.empty() && path == "/boards") {
                // With a web root, "/" is its index.html, so the service's own page moves to
                // /boards. The path must be changed before the lambda below copies the request.
                request.path = "/";
                work = [this, request] { return FromService(request, "page"); };
            } else if (!def.webRoot.empty() && path != kRankPath &&
                       (req.method() == http::verb::get || req.method() == http::verb::head)) {
                const std::string accepts(req[http::field::accept_encoding]), known(req[http::field::if_none_match]);
                work = [this, path, accepts, known] { return StaticFile(path, accepts, known); };
            } else {
                // Tells a board request from a post by looking for the quoted key in the raw body,
                // which spares the loop a JSON parse. It only picks the pool and the label; the
                // service still gets the whole request.
                const bool board = req.body().find("\"RankID\"") != std::string::npos;
                const std::string route = path == kRankPath ? (board ? "board" : "post") : path == "/" ? "page" : "other";
                if (path == kRankPath && !board) pool = &writers;
                if (path == kRankPath && !board && req.method() == http::verb::post) postRoute = route;
                // Most board requests are answered from memory right here, without a thread hop.
                if (board && path == kRankPath) {
                    if (std::optional<ServiceResponse> quick = service.HandleFromMemory(request)) {
                        a = ToAnswer(std::move(*quick), route);
                        // Null marks the request as answered, so neither the pool branch nor a
                        // second call to the service follows.
                        pool = nullptr;
                    }
                }
                if (pool) work = [this, request, route] { return FromService(request, route); };
            }
            if (!postRoute.empty()) a = co_await PostLater(std::move(request), std::move(postRoute));
            else if (pool) a = co_await OnPool(*pool, std::move(work));
        }
        if (allowed) {
            a.headers.emplace_back("Access-Control-Allow-Origin", origin);
            a.headers.emplace_back("Vary", "Origin");
        }
        // Read again after the work, because a stop may have begun meanwhile. Closing the
        // connection makes a keep-alive client leave, and the loops cannot end while connections
        // remain.
        if (stopping.load()) a.close = true;
        co_return a;
    }
};

RankHttpServer::RankHttpServer(RankService& service, HttpServerDef def)
    : m_Impl(std::make_unique<Impl>(service, std::move(def))) {}

RankHttpServer::~RankHttpServer() = default;

// 0 until Bind() has succeeded, then the port really in use.
int RankHttpServer::Port() const { return m_Impl->port; }

bool RankHttpServer::Ready(std::string& why) const { return m_Impl->Ready(why); }

// Loads the certificate and opens the listening socket without accepting yet, so that mistakes in
// the settings come back as text in `error`. The acceptor stays local until everything has worked;
// a failure closes it and leaves the server unbound.
bool RankHttpServer::Bind(std::string& error) {
    Impl& s = *m_Impl;
    const HttpServerDef& def = s.def;
    if (!def.certFile.empty() || !def.keyFile.empty()) {
        if (def.certFile.empty() || def.keyFile.empty()) {
            error = "HTTPS needs both a certificate (--cert) and a key (--key)";
            return false;
        }
        if (!(s.tls = s.LoadTls(error))) return false;
    }
    // An IPv6 address needs brackets to set it apart from the port: "::1" and 8080 become
    // "[::1]:8080".
    const std::string where = (def.host.find(':') != std::string::npos ? "[" + def.host + "]" : def.host) + ":" +
                              std::to_string(def.port);
    boost::system::error_code ec;
    const asio::ip::address address = asio::ip::make_address(def.host, ec);
    if (ec) {
        error = "cannot listen on " + where + ": not an IP address";
        return false;
    }
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(def.port));
    tcp::acceptor acceptor(s.acceptLoop);
    // SO_REUSEADDR lets a restart bind while old connections linger; on Linux it never lets two
    // processes listen on one port. SO_REUSEPORT would, so only when asked for.
    acceptor.open(endpoint.protocol(), ec);
    // Each step runs only if the ones before it worked, so `ec` keeps the first error. The options
    // must be set before bind(), where the kernel looks at them.
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec && def.reusePort) {
        const int on = 1;
        if (::setsockopt(acceptor.native_handle(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0)
            ec.assign(errno, boost::system::system_category());
    }
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on " + where + ": " + ec.message() +
                (ec == asio::error::address_in_use ? " (another process listens there)" : "");
        return false;
    }
    // Asked of the socket, because with port 0 the kernel picks a free one.
    s.port = acceptor.local_endpoint().port();
    s.acceptor.emplace(std::move(acceptor));
    return true;
}

// Blocks the calling thread, which becomes the accepting thread, until Stop() has been called from
// another one and the loops are empty.
void RankHttpServer::Run() {
    Impl& s = *m_Impl;
    if (!s.acceptor) return;
    // The first check before the first connection is taken: /healthz never answers a guess.
    {
        std::string error;
        const bool ok = !s.def.metered || s.def.metered->Ping(error);
        std::lock_guard lock(s.healthMutex);
        s.storeOk = ok;
        s.storeError = ok ? "" : error;
        // Set before the monitor thread starts, so StorageAnswers() does not measure from an unset
        // time.
        s.checkStarted = Clock::now();
    }
    if (s.def.metered)
        s.def.metered->storageDown = [&s](std::string& why) { return !s.StorageAnswers(why); };
    s.monitor = std::thread([&s] { s.MonitorLoop(); });
    asio::co_spawn(s.acceptLoop, s.Accept(), asio::detached);
    std::vector<std::thread> threads;
    // Exactly one thread for each loop: the connections' handlers take no locks and count on that.
    for (size_t i = 0; i < s.contexts.size(); ++i) threads.emplace_back([&s, i] { s.contexts[i]->run(); });
    s.acceptLoop.run();
    for (auto& t : threads) t.join();
}

// Sets the flag first, so new requests are turned away while the counted ones finish. It blocks
// without a time limit, and must not be called on a loop's thread, which may be needed to finish
// the very requests it waits for.
void RankHttpServer::Stop() {
    Impl& s = *m_Impl;
    s.stopping = true;
    // Posted because the acceptor belongs to acceptLoop's thread. Closing it ends the pending
    // accept with an error, on which Accept() returns.
    asio::post(s.acceptLoop, [&s] {
        boost::system::error_code ignored;
        if (s.acceptor) s.acceptor->close(ignored);
    });
    {
        std::unique_lock lock(s.gateMutex);
        s.gateIdle.wait(lock, [&s] { return s.active.load() == 0; });
    }
    // The loops end once their last connection has gone.
    s.keepRunning.clear();
    // Comes after the wait, so the readiness state stays current for the requests that are still
    // being answered.
    s.StopMonitor();
    if (s.def.metered) s.def.metered->storageDown = nullptr;
}

// Loads the new pair fully before touching the one in use: if it is broken, the call returns false
// and the old certificate goes on serving. Open connections keep theirs, new ones get the fresh
// one. Without TLS there is nothing to reload, and that counts as success.
bool RankHttpServer::ReloadCertificate(std::string& error) {
    Impl& s = *m_Impl;
    if (s.def.certFile.empty()) return true;
    std::shared_ptr<asio::ssl::context> fresh = s.LoadTls(error);
    if (!fresh) return false;
    std::lock_guard lock(s.tlsMutex);
    s.tls = std::move(fresh);
    return true;
}

}  // namespace rankd
