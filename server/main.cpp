// pomelade-rankd: the game's leaderboard service.
//
//   pomelade-rankd --db sqlite:ranks.sqlite3 --listen 127.0.0.1:8080
//   pomelade-rankd --db postgresql://rankd@db.example.org/ranks --listen 0.0.0.0:8080
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <unistd.h>
#include <filesystem>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "server/PostgresRankStore.h"
#include "server/RankHttpServer.h"
#include "server/ReplayVerifier.h"
#include "server/RankService.h"
#include "server/RankStore.h"

namespace {

constexpr const char* kHelp = R"(pomelade-rankd: the Pomelade leaderboard service.

  --db sqlite:PATH           keep the scores in one SQLite file (default sqlite:pomelade-rankd.sqlite3)
  --db postgresql://...      or in PostgreSQL (a libpq address); several pomelade-rankd processes
                             may share one database behind any load balancer
  --sqlite-sync full|normal  full (default): a post is on the disk before it is acknowledged;
                             normal: safe from a crash of the service, not from a power cut, far quicker
  --pg-connections N         database connections per process (PostgreSQL; default 16)
  --listen ADDR:PORT         where to answer (default 127.0.0.1:8080; [::1]:8080 for IPv6; port 0: any)
  --cert FILE --key FILE     answer HTTPS with this PEM certificate chain and key
  --threads N                connections served at once (default 64; keep it above the keep-alive
                             connections of your load balancer)
  --top N                    places on a board (default 500)
  --max-score N              higher scores are refused (default 1000000)
  --name-length N            names are cut to N characters (default 24)
  --post-rate N              posts per minute from one address after a burst (default 30; 0: no limit)
  --post-burst N             posts one address may send at once (default 10)
  --body-limit BYTES         longer requests are refused (default 8192)
  --page-rows N              places per board on the web page (default 100)
  --trust-forwarded          take the client's address from X-Forwarded-For (behind your own proxy only)
  --replay-player FILE       the game program that plays POST /replay bodies (default: pomelade beside
                             this program or one folder up; none there: replays are refused)
  --replay-seconds N         a replay taking longer is killed and refused (default 10)
  --replay-memory MB         the replay player's address space (default 1024)
  --verified-only            world boards list only scores whose replay played to them
  --help                     this text

POST /tavrin-waterrank-user02 is the game's protocol; GET / the boards as a web page; GET /healthz
answers "ok" while the storage answers. SIGTERM or SIGINT stop it after the requests under way.
)";

bool ParseNumber(const char* text, long long low, long long high, long long& out) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno || end == text || *end != '\0' || value < low || value > high) return false;
    out = value;
    return true;
}

bool ParseListen(const std::string& text, std::string& host, int& port) {
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = text.substr(0, colon);
    if (host.front() == '[') {
        if (host.back() != ']') return false;
        host = host.substr(1, host.size() - 2);
    }
    long long value = 0;
    if (!ParseNumber(text.c_str() + colon + 1, 0, 65535, value)) return false;
    port = static_cast<int>(value);
    return !host.empty();
}

int Usage(const std::string& message) {
    std::fprintf(stderr, "pomelade-rankd: %s (see --help)\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string db = "sqlite:pomelade-rankd.sqlite3";
    int pgConnections = 16;
    bool sqliteSync = true;
    rankd::ServiceDef service;
    rankd::HttpServerDef http;
    rankd::VerifierDef verifier;
    bool playerGiven = false;

    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (flag == "--trust-forwarded") {
            http.trustForwarded = true;
            continue;
        }
        if (flag == "--verified-only") {
            service.verifiedOnly = true;
            continue;
        }
        static const char* const kValueFlags[] = {"--db", "--sqlite-sync", "--listen", "--cert", "--key", "--threads", "--pg-connections",
                                                  "--top", "--max-score", "--name-length", "--post-rate", "--post-burst",
                                                  "--body-limit", "--page-rows", "--replay-player", "--replay-seconds",
                                                  "--replay-memory"};
        if (std::find(std::begin(kValueFlags), std::end(kValueFlags), flag) == std::end(kValueFlags))
            return Usage("unknown flag '" + flag + "'");
        if (i + 1 >= argc) return Usage("flag '" + flag + "' needs a value");
        const char* value = argv[++i];
        long long n = 0;
        auto number = [&](long long low, long long high) {
            if (ParseNumber(value, low, high, n)) return true;
            Usage("flag '" + flag + "' needs a number from " + std::to_string(low) + " to " + std::to_string(high) +
                  ", not '" + value + "'");
            return false;
        };
        if (flag == "--db") db = value;
        else if (flag == "--sqlite-sync") {
            if (std::strcmp(value, "full") != 0 && std::strcmp(value, "normal") != 0)
                return Usage("flag '--sqlite-sync' needs full or normal, not '" + std::string(value) + "'");
            sqliteSync = std::strcmp(value, "full") == 0;
        }
        else if (flag == "--listen") {
            if (!ParseListen(value, http.host, http.port)) return Usage("flag '--listen' needs ADDR:PORT, not '" + std::string(value) + "'");
        } else if (flag == "--cert") http.certFile = value;
        else if (flag == "--key") http.keyFile = value;
        else if (flag == "--threads") { if (!number(1, 1024)) return 2; http.threads = static_cast<int>(n); }
        else if (flag == "--pg-connections") { if (!number(1, 256)) return 2; pgConnections = static_cast<int>(n); }
        else if (flag == "--top") { if (!number(1, 10000)) return 2; service.topPlaces = static_cast<int>(n); }
        else if (flag == "--max-score") { if (!number(0, 2147483647)) return 2; service.maxScore = n; }
        else if (flag == "--name-length") { if (!number(1, 200)) return 2; service.maxNameLength = static_cast<size_t>(n); }
        else if (flag == "--post-rate") { if (!number(0, 1000000)) return 2; service.postsPerMinute = static_cast<double>(n); }
        else if (flag == "--post-burst") { if (!number(1, 1000000)) return 2; service.postBurst = static_cast<int>(n); }
        else if (flag == "--body-limit") { if (!number(64, 1 << 20)) return 2; service.maxBodyBytes = static_cast<size_t>(n); }
        else if (flag == "--page-rows") { if (!number(1, 10000)) return 2; service.pageRows = static_cast<int>(n); }
        else if (flag == "--replay-player") { verifier.player = value; playerGiven = true; }
        else if (flag == "--replay-seconds") { if (!number(1, 600)) return 2; verifier.seconds = static_cast<double>(n); }
        else if (flag == "--replay-memory") { if (!number(64, 65536)) return 2; verifier.memoryBytes = static_cast<size_t>(n) << 20; }
        else return Usage("unknown flag '" + flag + "'");
    }

    // SIGTERM and SIGINT are taken by one thread that stops the server; every other thread blocks them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::string error;
    std::unique_ptr<rankd::RankStore> store;
    if (db.rfind("sqlite:", 0) == 0) {
        store = rankd::OpenSqliteRankStore(db.substr(7), error, sqliteSync);
    } else if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0) {
        store = rankd::OpenPostgresRankStore(db, pgConnections, error);
    } else {
        return Usage("flag '--db' needs sqlite:PATH or postgresql://..., not '" + db + "'");
    }
    if (!store) {
        std::fprintf(stderr, "pomelade-rankd: %s\n", error.c_str());
        return 1;
    }

    if (!playerGiven) {
        std::error_code ec;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
        // Installed side by side; in the build tree the game is one folder up.
        for (const std::filesystem::path& beside : {self.parent_path() / "pomelade", self.parent_path().parent_path() / "pomelade"})
            if (!ec && verifier.player.empty() && ::access(beside.c_str(), X_OK) == 0) verifier.player = beside.string();
    } else if (::access(verifier.player.c_str(), X_OK) != 0) {
        return Usage("flag '--replay-player' needs a program that can be run, not '" + verifier.player + "'");
    }
    rankd::ReplayVerifier replays(verifier);
    auto rankService = std::make_unique<rankd::RankService>(*store, service);
    rankService->SetVerifier(&replays);
    rankd::RankHttpServer server(*rankService, http);
    if (!server.Bind(error)) {
        std::fprintf(stderr, "pomelade-rankd: %s\n", error.c_str());
        return 1;
    }
    const bool https = !http.certFile.empty();
    const std::string shownHost = http.host.find(':') != std::string::npos ? "[" + http.host + "]" : http.host;
    std::printf("pomelade-rankd: listening on %s://%s:%d (%s)\n", https ? "https" : "http", shownHost.c_str(),
                server.Port(), store->Describe().c_str());
    std::fflush(stdout);

    std::thread serving([&] { server.Run(); });
    int signal = 0;
    sigwait(&stopSignals, &signal);
    std::fprintf(stderr, "pomelade-rankd: %s, stopping\n", signal == SIGTERM ? "SIGTERM" : "SIGINT");
    // No new requests; those under way are answered. Every post acknowledged is in the store.
    server.Stop();
    rankService.reset();
    store.reset();
    std::printf("pomelade-rankd: stopped\n");
    std::fflush(stdout);
    std::fflush(stderr);
    // Idle keep-alive connections would hold the server's threads for their time-out: leave them.
    serving.detach();
    std::_Exit(0);
}
