// pomelade-rankd: the game's leaderboard service.
//
//   pomelade-rankd --db sqlite:ranks.sqlite3 --listen 127.0.0.1:8080
//   pomelade-rankd --db postgresql://rankd@db.example.org/ranks --listen 127.0.0.1:8080 (behind nginx)
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/app/CommandLine.h"
#include "server/PostgresRankStore.h"
#include "server/RankHttpServer.h"
#include "server/RankLog.h"
#include "server/RankMetrics.h"
#include "server/RankService.h"
#include "server/ReplayVerifier.h"
#include "server/RankStore.h"

#ifndef POMELADE_VERSION
#define POMELADE_VERSION "0"
#endif

namespace {

// As a raw string this text reaches the terminal with exactly the line breaks seen here, so wrap
// it by hand.
constexpr const char* kSummary = R"(pomelade-rankd: the Pomelade leaderboard service.

POST /tavrin-waterrank-user02 is the game's protocol; GET / the boards as a web page (/boards with
--web-root); GET /livez answers while the process runs, GET /healthz while it can store scores
(database answering, disk not full), GET /metrics the Prometheus metrics. SIGTERM or SIGINT stop
it after the requests under way; SIGHUP reopens the log files and reloads the certificate.
Put it behind a TLS-terminating proxy (see server/README.md) rather than on a public address.)";

// Each entry gives a flag's name, the placeholder for its value, its help text and sometimes a
// one-letter form; an empty placeholder makes a flag that takes no value. The defaults and limits
// quoted in the texts are words only: the values in force come from main and the Def structs, so a
// change there needs the same change here.
const std::vector<eng::FlagDef> kFlags = {
    {"db", "DB", "sqlite:PATH (default sqlite:pomelade-rankd.sqlite3) or postgresql://... (a libpq address)"},
    {"sqlite-sync", "MODE", "full (default): a post is on the disk when acknowledged; normal: quicker, not power-cut safe"},
    {"pg-connections", "N", "database connections per process (PostgreSQL; default 16)"},
    {"pg-timeout", "MS", "PostgreSQL connect and statement time-out (default 2000)"},
    {"listen", "ADDR:PORT", "where to answer (default 127.0.0.1:8080; [::1]:8080 for IPv6; port 0: any)"},
    {"reuse-port", "", "share the port with other processes (SO_REUSEPORT); by default a port in use is refused"},
    {"cert", "FILE", "answer HTTPS with this PEM certificate chain (with --key; reloaded on SIGHUP)"},
    {"key", "FILE", "the PEM private key of --cert"},
    {"threads", "N", "threads answering requests that touch the store (default 16)"},
    {"io-threads", "N", "threads running the connections (default: half the cores it may run on)"},
    {"max-connections", "N", "connections open at once; more are refused at once (default 20000)"},
    {"max-per-address", "N", "connections open at once from one address (default 256; 0: no limit)"},
    {"header-limit", "BYTES", "request line and headers; more get 431 (default 16384)"},
    {"header-timeout", "MS", "time for a request to arrive once begun (default 10000)"},
    {"idle-timeout", "MS", "a kept-alive connection without a request is closed after (default 60000)"},
    {"top", "N", "places on a board (default 500)"},
    {"max-score", "N", "higher scores are refused (default 1000000)"},
    {"name-length", "N", "names are cut to N characters (default 24)"},
    {"post-rate", "N", "posts per minute from one address after a burst (default 30; 0: no limit)"},
    {"post-burst", "N", "posts one address may send at once (default 10)"},
    {"body-limit", "BYTES", "longer request bodies get 413 (default 8192)"},
    {"page-rows", "N", "places per board on the web page (default 100)"},
    {"trust-forwarded", "", "take the client's address from X-Forwarded-For (behind your own proxy only)"},
    {"allow-origin", "LIST", "origins (comma-separated, or *) whose pages may call the service (CORS; none by default)"},
    {"web-root", "DIR", "also serve the files of DIR (the browser build) from the same origin"},
    {"log", "FILE", "the service's log lines (default: standard error)"},
    {"access-log", "FILE", "one line per request, Combined Log Format (default: standard error; off: none)"},
    {"access-log-rate", "N", "access lines a second at most, the rest counted (default 1000)"},
    {"replay-player", "FILE", "the game program that plays POST /replay bodies (default: pomelade beside this program or one folder up; none: replays are refused)"},
    {"replay-seconds", "N", "a replay taking longer is killed and refused (default 10)"},
    {"replay-memory", "MB", "the replay player's address space (default 1024)"},
    {"verified-only", "", "world boards list only scores whose replay played to them"},
    {"help", "", "this text", 'h'},
    {"version", "", "the version", 'V'},
};

// Returning the exit code lets main write "return Usage(...)". A bad command line ends with 2,
// while a failure to start with valid flags ends with 1.
int Usage(const std::string& message) {
    std::fprintf(stderr, "pomelade-rankd: %s (see --help)\n", message.c_str());
    return 2;
}

// Splits at the last colon, so an IPv6 host keeps its own: "[::1]:8080" gives host "::1" and port
// 8080. The outputs may already be changed when the result is false, so a caller must not use them
// then.
bool ParseListen(const std::string& text, std::string& host, int& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = text.substr(0, colon);
    if (host.front() == '[') {
        if (host.back() != ']') return false;
        host = host.substr(1, host.size() - 2);
    }
    // At most five digits are let through, which keeps std::stoi from throwing on overflow;
    // "65536" passes here and is refused by the range check below. The final test also turns down
    // "[]:80", whose host is empty once the brackets are gone.
    const std::string digits = text.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    port = std::stoi(digits);
    return port <= 65535 && !host.empty();
}

// Cuts a comma-separated list into items without surrounding spaces and drops empty ones: "a, b,"
// gives "a" and "b", and an empty text gives an empty list.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> out;
    size_t from = 0;
    while (from <= text.size()) {
        // Without a further comma find returns npos, which min turns into the end of the text;
        // from then becomes size + 1 and the loop ends after the last item.
        const size_t comma = std::min(text.find(',', from), text.size());
        std::string item = text.substr(from, comma - from);
        while (!item.empty() && item.front() == ' ') item.erase(0, 1);
        while (!item.empty() && item.back() == ' ') item.pop_back();
        if (!item.empty()) out.push_back(item);
        from = comma + 1;
    }
    return out;
}

/// An idle connection costs a file descriptor: take all the system lets us have.
void RaiseFileLimit() {
    // A process may raise its soft limit up to the hard one without privileges. Failure is not
    // reported, since the service can still run with the limit it was given.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

int main(int argc, char** argv) {
    eng::CommandLine cli(kFlags);
    if (!cli.Parse(argc, argv)) return Usage(cli.Error());
    // Help and version are answered before any value is checked, so they work even beside a flag
    // whose value would be refused below.
    if (cli.Has("help")) {
        std::fputs(cli.Help("pomelade-rankd", kSummary).c_str(), stdout);
        return 0;
    }
    if (cli.Has("version")) {
        std::printf("pomelade-rankd %s\n", POMELADE_VERSION);
        return 0;
    }

    std::string db = cli.Value("db").value_or("sqlite:pomelade-rankd.sqlite3");
    rankd::ServiceDef service;
    rankd::HttpServerDef http;
    rankd::RankLogDef logDef;
    const std::string sync = cli.Value("sqlite-sync").value_or("full");
    // Checked whatever the database is, so a mistyped mode is refused with PostgreSQL too, where
    // the setting has no effect.
    if (sync != "full" && sync != "normal") return Usage("flag '--sqlite-sync' needs full or normal, not '" + sync + "'");
    if (auto listen = cli.Value("listen"); listen && !ParseListen(*listen, http.host, http.port))
        return Usage("flag '--listen' needs ADDR:PORT, not '" + *listen + "'");

    bool bad = false;
    // Reads one whole-number flag into out, cast to the type of that field. An absent flag leaves
    // out as it was, so the default stands. After the first bad value the later calls do nothing,
    // which keeps cli.Error() on the flag that failed first; the single check of bad after the
    // last call then covers them all.
    auto integer = [&](const char* name, long long low, long long high, auto& out) {
        if (!cli.Has(name) || bad) return;
        if (const auto n = cli.Integer(name, low, high)) out = static_cast<std::decay_t<decltype(out)>>(*n);
        else bad = true;
    };
    // These locals, like the replay ones below, carry their own defaults and are copied over
    // unconditionally, so they override whatever the Def structs start with. Fields passed
    // straight to integer keep the struct's default instead.
    int pgConnections = 16;
    long long pgTimeoutMs = 2000, headerMs = 10000, idleMs = 60000;
    integer("pg-connections", 1, 256, pgConnections);
    integer("pg-timeout", 100, 600000, pgTimeoutMs);
    integer("threads", 1, 1024, http.workers);
    integer("io-threads", 1, 64, http.ioThreads);
    integer("max-connections", 1, 1000000, http.maxConnections);
    integer("max-per-address", 0, 1000000, http.maxPerAddress);
    integer("header-limit", 1024, 1 << 20, http.maxHeaderBytes);
    integer("header-timeout", 100, 600000, headerMs);
    integer("idle-timeout", 100, 3600000, idleMs);
    integer("top", 1, 10000, service.topPlaces);
    integer("max-score", 0, 2147483647, service.maxScore);
    integer("name-length", 1, 200, service.maxNameLength);
    integer("post-rate", 0, 1000000, service.postsPerMinute);
    integer("post-burst", 1, 1000000, service.postBurst);
    integer("body-limit", 64, 1 << 20, service.maxBodyBytes);
    integer("page-rows", 1, 10000, service.pageRows);
    integer("access-log-rate", 0, 1000000, logDef.accessPerSecond);
    rankd::VerifierDef verifier;
    long long replaySeconds = 10, replayMegabytes = 1024;
    integer("replay-seconds", 1, 600, replaySeconds);
    integer("replay-memory", 64, 65536, replayMegabytes);
    verifier.seconds = static_cast<double>(replaySeconds);
    // Megabytes become bytes by a shift of 20 bits: the default 1024 gives 1073741824.
    verifier.memoryBytes = static_cast<size_t>(replayMegabytes) << 20;
    service.verifiedOnly = cli.Has("verified-only");
    if (bad) return Usage(cli.Error());
    http.headerTimeout = std::chrono::milliseconds(headerMs);
    http.idleTimeout = std::chrono::milliseconds(idleMs);
    http.certFile = cli.Value("cert").value_or("");
    http.keyFile = cli.Value("key").value_or("");
    http.reusePort = cli.Has("reuse-port");
    http.trustForwarded = cli.Has("trust-forwarded");
    http.allowOrigins = SplitList(cli.Value("allow-origin").value_or(""));
    if (auto root = cli.Value("web-root")) {
        std::error_code ec;
        // The error_code form makes a missing or unreadable path come back as false instead of
        // throwing.
        if (!std::filesystem::is_directory(*root, ec)) return Usage("flag '--web-root' needs a folder, not '" + *root + "'");
        http.webRoot = *root;
    }
    if (auto player = cli.Value("replay-player")) {
        // A player named on the command line must be runnable or the start fails, whereas the
        // search in the other branch may find nothing and leave the player empty.
        if (::access(player->c_str(), X_OK) != 0)
            return Usage("flag '--replay-player' needs a program that can be run, not '" + *player + "'");
        verifier.player = *player;
    } else {
        // Installed side by side; in the build tree the game is one folder up.
        std::error_code ec;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
        // The first match wins because a filled player stops further tries. For
        // /opt/build/server/pomelade-rankd the candidates are /opt/build/server/pomelade and then
        // /opt/build/pomelade. If the link could not be read, ec rules out both.
        for (const std::filesystem::path& beside : {self.parent_path() / "pomelade", self.parent_path().parent_path() / "pomelade"})
            if (!ec && verifier.player.empty() && ::access(beside.c_str(), X_OK) == 0) verifier.player = beside.string();
    }
    logDef.file = cli.Value("log").value_or("");
    logDef.accessFile = cli.Value("access-log").value_or("");

    // SIGTERM, SIGINT and SIGHUP are taken by the main thread; every other thread blocks them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    // A new thread inherits the mask of the one that creates it, so this must come before any
    // thread starts. A signal sent during start-up stays pending until the sigwait below takes it.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the client has closed would otherwise kill the process; ignored, it
    // becomes an EPIPE error from the write.
    signal(SIGPIPE, SIG_IGN);
    RaiseFileLimit();

    std::string error;
    rankd::RankLog log(logDef);
    if (!log.Open(error)) {
        std::fprintf(stderr, "pomelade-rankd: %s\n", error.c_str());
        return 1;
    }
    // The callback holds a reference to log, so log has to outlive the service that gets this
    // definition.
    service.log = [&log](const std::string& line) { log.Line(line); };

    std::unique_ptr<rankd::RankStore> store;
    if (db.rfind("sqlite:", 0) == 0) {
        const std::string path = db.substr(7);
        store = rankd::OpenSqliteRankStore(path, error, sync == "full");
        // Made absolute first because a bare file name has no parent: "ranks.sqlite3" started in
        // /srv gives "/srv". The disk check after a failed open uses this folder.
        http.diskPath = std::filesystem::absolute(path).parent_path().string();
    } else if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0) {
        store = rankd::OpenPostgresRankStore(db, pgConnections, error, std::chrono::milliseconds(pgTimeoutMs));
    } else {
        return Usage("flag '--db' needs sqlite:PATH or postgresql://..., not '" + db + "'");
    }
    if (!store) {
        // SQLite tells a full disk as "disk I/O error" when it cannot even create its journal.
        struct statvfs disk {};
        // f_bavail counts the blocks an unprivileged process may still use, in units of f_frsize.
        // The cast comes before the multiplication so that the product is worked out in 64 bits.
        if (!http.diskPath.empty() && ::statvfs(http.diskPath.c_str(), &disk) == 0 &&
            static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize < http.minFreeBytes)
            error += " (the disk of " + http.diskPath + " is full)";
        std::fprintf(stderr, "pomelade-rankd: %s\n", error.c_str());
        return 1;
    }

    // The service reaches the database through this wrapper, which refers to the store without
    // owning it. The same object goes into http, so server and service share one set of
    // measurements.
    rankd::MeteredStore metered(*store);
    http.metered = &metered;
    http.log = &log;
    rankd::ReplayVerifier replays(verifier);
    auto rankService = std::make_unique<rankd::RankService>(metered, service);
    // Only a pointer is handed over; replays stays a local of main and so remains in place until
    // the process ends.
    rankService->SetVerifier(&replays);
    rankd::RankHttpServer server(*rankService, http);
    // Binding happens before the serving thread starts and before the line on standard output, so
    // a port that cannot be had ends the process with 1 and nobody is told it is listening.
    if (!server.Bind(error)) {
        std::fprintf(stderr, "pomelade-rankd: %s\n", error.c_str());
        return 1;
    }
    const bool https = !http.certFile.empty();
    // ParseListen took the brackets off an IPv6 host; they go back on here because a URL needs
    // them: "::1" is shown as "[::1]".
    const std::string shownHost = http.host.find(':') != std::string::npos ? "[" + http.host + "]" : http.host;
    std::printf("pomelade-rankd: listening on %s://%s:%d (%s)\n", https ? "https" : "http", shownHost.c_str(),
                server.Port(), store->Describe().c_str());
    // Standard output is fully buffered when it is a pipe or a file, so without the flush a
    // program waiting for this line would not see it.
    std::fflush(stdout);

    // Run gets a thread of its own because the main thread spends its time in sigwait.
    std::thread serving([&] { server.Run(); });
    int signal = 0;
    for (;;) {
        sigwait(&signals, &signal);
        // The set holds three signals, so leaving the loop means SIGTERM or SIGINT, which the log
        // line after it relies on.
        if (signal != SIGHUP) break;
        // Log rotation and certificate renewal: both without dropping a connection.
        std::string why;
        // The steps run in order and stop at the first that fails, so each SIGHUP leaves one line
        // telling how far it got.
        if (!log.Open(why)) rankService->Log("SIGHUP: " + why + "; writing to the old file");
        else if (!server.ReloadCertificate(why)) rankService->Log("SIGHUP: " + why + "; keeping the old certificate");
        else rankService->Log(std::string("SIGHUP: log reopened") + (https ? ", certificate reloaded" : ""));
    }
    rankService->Log(signal == SIGTERM ? "SIGTERM, stopping" : "SIGINT, stopping");
    // No new requests; those under way are answered. Every post acknowledged is in the store.
    server.Stop();
    // The order matters: the server stops first, then the service goes, and the store last, since
    // the service works on it through metered until its end.
    rankService.reset();
    store.reset();
    std::printf("pomelade-rankd: stopped\n");
    std::fflush(stdout);
    std::fflush(stderr);
    // Connections still open hold nothing of value now: leave them.
    serving.detach();
    // _Exit runs no destructors and flushes no streams, hence the explicit flushes above.
    // Returning from main instead would destroy server and log while the detached thread may still
    // be using them.
    std::_Exit(0);
}
