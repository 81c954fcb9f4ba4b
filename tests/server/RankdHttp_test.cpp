// pomelade-rankd's HTTP layer as a real process: idle and slow connections cost others nothing
// and are timed out, the header, connection and port limits, readiness while PostgreSQL hangs,
// a full disk, the access log and SIGHUP, /metrics, CORS and the web root.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/RunGame.h"
#include "tests/server/RankdProcess.h"
#include "tests/server/TestPostgres.h"

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

/// A raw TCP connection to the loopback port; closed with the object.
struct RawConnection {
    // -1 stands for "no connection": after a failed connect or a move. Send and the destructor
    // both check for it.
    int fd = -1;
    // A failed connect does not throw or fail the test here. It shows later, as Send returning
    // false or ReadAll returning nothing.
    explicit RawConnection(int port) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~RawConnection() {
        if (fd >= 0) ::close(fd);
    }
    // The tests keep these in vectors, which move their elements when they grow. Clearing the
    // source keeps its destructor from closing the descriptor that now belongs to the new object.
    RawConnection(RawConnection&& o) noexcept : fd(o.fd) { o.fd = -1; }
    // MSG_NOSIGNAL matters because the server often closes first: writing to such a connection
    // would otherwise raise SIGPIPE and end the whole test program. A partial send counts as
    // failure.
    bool Send(const std::string& text) const { return fd >= 0 && ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size()); }
    /// Everything until the server closes (or `limit` passes); `closed` tells which.
    std::string ReadAll(milliseconds limit, bool* closed = nullptr) const {
        std::string out;
        const auto until = steady_clock::now() + limit;
        // Reset at the start, so a flag reused from an earlier call cannot report a close that did
        // not happen this time.
        if (closed) *closed = false;
        while (steady_clock::now() < until) {
            // Waits in slices of 20 ms so the deadline is checked again even when nothing arrives;
            // the call can overrun its limit by about one slice. With a descriptor of -1, poll
            // ignores the entry and the loop simply runs out its time.
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            // Zero is an orderly close and a negative value an error such as a reset. Both count
            // as closed by the server.
            if (n <= 0) {
                if (closed) *closed = true;
                break;
            }
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }
};

// Gives each test a directory of its own and the ways to talk to the service. The tests hold their
// service process as a local variable, so it is gone before TearDown deletes the files.
struct RankdHttp : ::testing::Test {
    // Process id and test name together keep tests that run at the same time, or in separate
    // processes, out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("rankd-http-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Built from dir, so it has to stay declared after it: members are initialized in the order of
    // declaration.
    std::string err = (dir / "stderr.txt").string();
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    // Arguments for a service on an SQLite file in the test's directory, with the post limit
    // lifted so that it cannot disturb tests of other limits. Extra flags follow at the end.
    std::vector<std::string> Sqlite(std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"--db", "sqlite:" + (dir / "r.sqlite3").string(), "--post-rate", "0"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    // Returns 0 when no HTTP answer came at all, so callers can compare with a status and need not
    // check for a missing response. `answer` is left as it was in that case.
    static int Post(const rankdtest::RankdProcess& rankd, const std::string& body, std::string* answer = nullptr) {
        auto c = rankd.Client();
        auto r = c->Post("/tavrin-waterrank-user02", body, "application/json;charset=utf-8");
        if (answer && r) *answer = r->body;
        return r ? r->status : 0;
    }
    // Opens a fresh connection each time, so the figure includes being accepted by the server,
    // which is where a flood of idle connections would be felt.
    static double MillisToReadBoard(const rankdtest::RankdProcess& rankd) {
        const auto start = steady_clock::now();
        httplib::Client c("127.0.0.1", rankd.Port());
        c.set_read_timeout(10, 0);
        auto r = c.Post("/tavrin-waterrank-user02", "{\"RankID\":5}", "application/json");
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this method
        // returns a double.
        EXPECT_TRUE(r && r->status == 200);
        return duration<double, std::milli>(steady_clock::now() - start).count();
    }
};

TEST_F(RankdHttp, IdleAndSlowConnectionsDelayNobodyAndAreTimedOut) {
    // All 400 connections come from the loopback address, so the limit per address has to be off.
    // The two time-outs, 1.5 s and 2.5 s, are longer than the three rounds should take and short
    // enough for the test to wait for.
    rankdtest::RankdProcess rankd(Sqlite({"--max-per-address", "0", "--header-timeout", "1500", "--idle-timeout", "2500"}), err);
    ASSERT_GT(rankd.Port(), 0) << rankd.ErrorOutput();
    ASSERT_EQ(Post(rankd, R"({"UserID":"u","Username":"Ann","Score":5,"Country":"English"})"), 200);
    // More connections than the old server had threads, idle or dripping a header line now and then.
    std::vector<RawConnection> idle, slow;
    for (int i = 0; i < 300; ++i) idle.emplace_back(rankd.Port());
    for (int i = 0; i < 100; ++i) {
        slow.emplace_back(rankd.Port());
        // The blank line that ends the headers is left out, so the server goes on waiting for the
        // rest of the request.
        slow.back().Send("POST /tavrin-waterrank-user02 HTTP/1.1\r\nHost: x\r\n");
    }
    // The rounds take little more than 600 ms in all, so the boards are timed while the
    // connections are still open, not after the time-outs have cleared them away.
    for (int round = 0; round < 3; ++round) {
        for (auto& s : slow) s.Send("X-Slow: " + std::to_string(round) + "\r\n");
        EXPECT_LT(MillisToReadBoard(rankd), 500.0) << "round " << round;
        std::this_thread::sleep_for(milliseconds(200));
    }
    // The slow ones hit the header time-out, the idle ones the idle time-out, each closed.
    bool closed = false;
    // Anything the server sends first is read and dropped; only the close counts. One connection
    // of each kind stands for its group.
    slow.front().ReadAll(seconds(3), &closed);
    EXPECT_TRUE(closed);
    idle.front().ReadAll(seconds(3), &closed);
    EXPECT_TRUE(closed);
    EXPECT_LT(MillisToReadBoard(rankd), 500.0);
    EXPECT_EQ(rankd.Stop(SIGTERM), 0);
}

// Runs each limit against a service of its own, started with just that flag, then checks three
// things: the refusal comes with the right status and a close, normal requests work again
// afterwards, and the refusal was logged.
TEST_F(RankdHttp, LimitsAnswerAtOnceAndClose) {
    struct Case {
        std::vector<std::string> flags;
        int open;             // connections held open first
        std::string request;  // then sent on one more
        std::string status;
    };
    // Grows below to just over 1 MiB, far past the 8192 bytes that its case allows.
    std::string headers = "GET /livez HTTP/1.1\r\nHost: x\r\n";
    while (headers.size() < (1u << 20)) headers += "X-Filler: " + std::string(60, 'a') + "\r\n";
    // The body case announces 999999 bytes but sends one, so the 413 has to come from the
    // announced length. For the connection limits, `open` equals the limit: with three held, the
    // fourth is the first one too many.
    const Case cases[] = {
        {{"--header-limit", "8192"}, 0, headers + "\r\n", "HTTP/1.1 431"},
        {{"--body-limit", "1024"}, 0, "POST /tavrin-waterrank-user02 HTTP/1.1\r\nContent-Length: 999999\r\n\r\n{", "HTTP/1.1 413"},
        {{"--max-per-address", "3"}, 3, "GET /livez HTTP/1.1\r\n\r\n", "HTTP/1.1 429"},
        {{"--max-connections", "2"}, 2, "GET /livez HTTP/1.1\r\n\r\n", "HTTP/1.1 503"},
        {{}, 0, "BREW /livez HTCPCP/1.0\r\n\r\n", "HTTP/1.1 400"},
    };
    for (const Case& c : cases) {
        rankdtest::RankdProcess rankd(Sqlite(c.flags), err);
        ASSERT_GT(rankd.Port(), 0) << rankd.ErrorOutput();
        std::vector<RawConnection> held;
        for (int i = 0; i < c.open; ++i) held.emplace_back(rankd.Port());
        std::this_thread::sleep_for(milliseconds(100));  // accepted before the next one
        RawConnection extra(rankd.Port());
        // The result is deliberately not checked: the server may refuse and close before it has
        // taken the whole of the long header.
        extra.Send(c.request);
        bool closed = false;
        const std::string answer = extra.ReadAll(seconds(5), &closed);
        // rfind with position 0 looks only at the start, so this asks whether the answer begins
        // with the status line.
        EXPECT_EQ(answer.rfind(c.status, 0), 0u) << c.status << ": " << answer.substr(0, 200);
        EXPECT_TRUE(closed) << c.status;
        // Closes the held connections through their destructors.
        held.clear();
        // The held connections free their places once the service has seen them close (a moment
        // later); then it answers as before.
        int status = 0;
        // Asks every 20 ms for up to two seconds rather than once, since the places are freed a
        // little after the close. It stops at the first 200.
        for (auto until = steady_clock::now() + seconds(2); status != 200 && steady_clock::now() < until;) {
            httplib::Client again("127.0.0.1", rankd.Port());
            auto r = again.Post("/tavrin-waterrank-user02", "{\"RankID\":5}", "application/json");
            status = r ? r->status : 0;
            if (status != 200) std::this_thread::sleep_for(milliseconds(20));
        }
        EXPECT_EQ(status, 200) << c.status;
        EXPECT_NE(rankd.ErrorOutput().find("refused"), std::string::npos) << c.status;
    }
}

TEST_F(RankdHttp, ASecondProcessOnTheSamePortExitsWithOneLine) {
    rankdtest::RankdProcess first(Sqlite(), err);
    ASSERT_GT(first.Port(), 0) << first.ErrorOutput();
    // Started through the shell and not through RankdProcess, because the whole output and the
    // exit status are of interest here and the process is expected to end by itself.
    const std::string program = std::string(POMELADE_BINARY_DIR) + "/server/pomelade-rankd";
    // Its own database file makes the port the only thing the two processes can clash over.
    // Standard error is sent into the pipe so that the message can be read.
    FILE* pipe = ::popen((program + " --db sqlite:" + (dir / "second.sqlite3").string() + " --listen 127.0.0.1:" +
                          std::to_string(first.Port()) + " 2>&1")
                             .c_str(),
                         "r");
    std::string out;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    // pclose waits for the process and returns its wait status, from which WEXITSTATUS takes the
    // exit code.
    const int status = ::pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    // Counting line breaks makes sure the failure is a single line, without follow-up messages.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("Address already in use"), std::string::npos) << out;
}

/// `signal` to the postmaster `pid` and all its backends.
void SignalTree(pid_t pid, int signal) {
    ::kill(pid, signal);
    // On SIGSTOP the postmaster has been signalled first, so it cannot start another backend while
    // /proc is being searched.
    DIR* proc = ::opendir("/proc");
    while (dirent* e = proc ? ::readdir(proc) : nullptr) {
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string pidText, name, state;
        pid_t parent = 0;
        // The fields of a stat file begin with the id, the name, the state and the parent's id.
        // Entries of /proc that are not processes have no such file or do not match, so the reads
        // fail and they are passed over. Only direct children are signalled.
        if (stat >> pidText >> name >> state >> parent && parent == pid) ::kill(std::stoi(pidText), signal);
    }
    if (proc) ::closedir(proc);
}

TEST_F(RankdHttp, AStalledPostgresKeepsBoardsServedAndReadinessTruthful) {
    REQUIRE_POSTGRES();
    auto& pg = pgtest::TestPostgres::Get();
    // The database gets 500 ms to answer; the waits and limits further down are chosen around this
    // figure.
    rankdtest::RankdProcess rankd({"--db", pg.NewDatabase(), "--post-rate", "0", "--pg-timeout", "500"}, err);
    ASSERT_GT(rankd.Port(), 0) << rankd.ErrorOutput();
    ASSERT_EQ(Post(rankd, R"({"UserID":"u","Username":"Ann","Score":5,"Country":"English"})"), 200);
    MillisToReadBoard(rankd);  // in memory from now on
    // A new client for each question, and 0 if no answer comes, so the waiting loop can go on
    // asking.
    auto health = [&] {
        httplib::Client c("127.0.0.1", rankd.Port());
        auto r = c.Get("/healthz");
        return r ? r->status : 0;
    };
    ASSERT_EQ(health(), 200);

    // A stopped server keeps its connections open and just never answers. Unlike a killed one it
    // gives no error, so only the service's own time-out can notice.
    SignalTree(pg.Pid(), SIGSTOP);
    // Runs beside the test because this post has to wait for the time-out, while readiness and
    // boards are checked in the meantime.
    std::thread post([&] {
        const auto start = steady_clock::now();
        EXPECT_EQ(Post(rankd, R"({"UserID":"v","Username":"Bo","Score":7,"Country":"English"})"), 503);
        EXPECT_LT(duration<double>(steady_clock::now() - start).count(), 3.0);
    });
    // Twice the database time-out, so the service has had time to notice the stall.
    std::this_thread::sleep_for(milliseconds(1000));
    EXPECT_EQ(health(), 503);
    // Tighter than the other timings and far below the database time-out, so an answer that had
    // waited for PostgreSQL could not pass.
    EXPECT_LT(MillisToReadBoard(rankd), 50.0);
    // Joined before the database wakes up, or the post might still succeed and the expected 503
    // would depend on timing.
    post.join();
    // Must be reached on the way out, as the database is shared through TestPostgres::Get and
    // would otherwise stay frozen. That is why the checks since the stop are EXPECT and do not
    // leave the test early.
    SignalTree(pg.Pid(), SIGCONT);

    const auto until = steady_clock::now() + seconds(5);
    while (health() != 200 && steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(health(), 200) << rankd.ErrorOutput();
    // The same post that was refused during the stall, now accepted through the same running
    // service without a restart.
    EXPECT_EQ(Post(rankd, R"({"UserID":"v","Username":"Bo","Score":7,"Country":"English"})"), 200) << rankd.ErrorOutput();
    EXPECT_EQ(rankd.Stop(SIGTERM), 0);
    // The message must be put in front of the cause once, not once by each layer it passes.
    EXPECT_EQ(rankd.ErrorOutput().find("cannot store a score: cannot store a score"), std::string::npos);
}

/// A small file system of the test's own (a tmpfs), unmounted with the object. Mounting needs
/// root (or CAP_SYS_ADMIN); `why` says so when it cannot be had.
struct SmallDisk {
    // Set only when the mount succeeded, so an empty path tells the destructor that there is
    // nothing to unmount.
    fs::path at;
    std::string why;
    SmallDisk(const fs::path& where, int megabytes) {
        fs::create_directories(where);
        const std::string options = "size=" + std::to_string(megabytes) + "m";
        if (::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0) at = where;
        else why = "cannot mount a small tmpfs to fill (" + std::string(std::strerror(errno)) + "): needs root or CAP_SYS_ADMIN";
    }
    ~SmallDisk() {
        // MNT_DETACH takes the mount out of the tree even if some file on it is still open. It has
        // to be gone before TearDown deletes the directory it sits in.
        if (!at.empty()) ::umount2(at.c_str(), MNT_DETACH);
    }
    // A copy would unmount the same place a second time.
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    /// Writes a file until no byte more fits.
    void Fill() const {
        std::FILE* f = std::fopen((at / "filler").c_str(), "wb");
        ASSERT_TRUE(f);
        // Without a buffer, what fwrite returns is what the file system took. With one, writes
        // could look successful while the bytes were still in memory.
        std::setvbuf(f, nullptr, _IONBF, 0);
        const std::string block(64 * 1024, 'x');
        // Whole 64 KiB blocks first, until one no longer fits.
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
        }
        // The size halves from 4096 down to 1 and each size is written until it fails, so even a
        // gap of a few bytes ends up filled.
        for (size_t bytes = 4096; bytes > 0; bytes /= 2)  // the last partial block
            while (std::fwrite(block.data(), 1, bytes, f) == bytes) {
            }
        std::fclose(f);
    }
    void Free() const { fs::remove(at / "filler"); }
};

TEST_F(RankdHttp, AFullDiskMakesItUnreadyRefusesPostsAndStopsAStartWithAClearMessage) {
    // Declared before the service, so it is destroyed after it and the process is gone when the
    // disk is unmounted.
    SmallDisk disk(dir / "disk", 24);
    if (!disk.why.empty()) GTEST_SKIP() << disk.why;
    const std::string db = "sqlite:" + (disk.at / "r.sqlite3").string();
    rankdtest::RankdProcess rankd({"--db", db, "--post-rate", "0"}, err);
    ASSERT_GT(rankd.Port(), 0) << rankd.ErrorOutput();
    // Also hands back the body, which has to name the reason when the service is not ready.
    auto health = [&](std::string* body = nullptr) {
        httplib::Client c("127.0.0.1", rankd.Port());
        auto r = c.Get("/healthz");
        if (body && r) *body = r->body;
        return r ? r->status : 0;
    };
    // Each number is a user of its own with that number as score, so each call adds a new row and
    // can be looked up later, as with u1 and u1000.
    auto post = [&](int i) {
        return Post(rankd, R"({"UserID":"u)" + std::to_string(i) + R"(","Username":"Ann","Score":)" + std::to_string(i) +
                               R"(,"Country":"English"})");
    };
    ASSERT_EQ(post(1), 200);
    ASSERT_EQ(health(), 200);

    disk.Fill();
    const auto filled = steady_clock::now();
    // Holds the text of the last health answer once the loop below ends.
    std::string why;
    while (health(&why) != 503 && steady_clock::now() - filled < seconds(2)) std::this_thread::sleep_for(milliseconds(20));
    // The loop allows two seconds but the requirement is one, so a service that is merely slow
    // gives a measured time and not just a missing 503.
    EXPECT_LT(duration<double>(steady_clock::now() - filled).count(), 1.0);
    EXPECT_NE(why.find("is full"), std::string::npos) << why;
    // A post needs a little room in the log; none is left.
    int status = 200;
    // The database may still have some room in space it already holds, so the first posts can
    // succeed. The loop goes on to the first one that fails, with 198 tries at most.
    for (int i = 2; i < 200 && status == 200; ++i) status = post(i);
    EXPECT_EQ(status, 503);
    // The log line may appear a little after the client has its answer, hence the wait.
    for (const auto until = steady_clock::now() + seconds(5);
         rankd.ErrorOutput().find("cannot store a score") == std::string::npos && steady_clock::now() < until;)
        std::this_thread::sleep_for(milliseconds(20));
    const std::string log = rankd.ErrorOutput();
    const size_t line = log.find("cannot store a score");
    ASSERT_NE(line, std::string::npos) << log;
    // Cuts out just the one line, from the message to its line break, so that "full" in some other
    // line cannot satisfy the check.
    EXPECT_NE(log.substr(line, log.find('\n', line) - line).find("full"), std::string::npos) << log;

    // A second service cannot start a new file on the full disk, and says why.
    {
        rankdtest::RankdProcess second({"--db", "sqlite:" + (disk.at / "new.sqlite3").string()}, (dir / "second.txt").string());
        // A port of 0 means the process never came to listen; Stop then returns the code it ended
        // with by itself.
        EXPECT_EQ(second.Port(), 0);
        EXPECT_EQ(second.Stop(SIGTERM), 1);
        std::ifstream in(dir / "second.txt");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("is full"), std::string::npos) << text;
    }

    // Room again: ready, posts kept, nothing acknowledged lost.
    disk.Free();
    const auto freed = steady_clock::now();
    while (health() != 200 && steady_clock::now() - freed < seconds(3)) std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(health(), 200) << rankd.ErrorOutput();
    // The first post after space has returned must succeed in the same process.
    EXPECT_EQ(post(1000), 200);
    auto c = rankd.Client();
    auto board = c->Post("/tavrin-waterrank-user02", R"({"RankID":5})", "application/json");
    ASSERT_TRUE(board);
    // u1 was acknowledged before the disk filled and u1000 after it was freed. Both have to be on
    // the all-time board.
    EXPECT_NE(board->body.find(R"("UserID":"u1")"), std::string::npos) << board->body;
    EXPECT_NE(board->body.find(R"("UserID":"u1000")"), std::string::npos) << board->body;
    EXPECT_EQ(rankd.Stop(SIGTERM), 0);
}

TEST_F(RankdHttp, AccessLogMetricsAndSighupReopen) {
    const fs::path access = dir / "access.log";
    rankdtest::RankdProcess rankd(Sqlite({"--access-log", access.string()}), err);
    ASSERT_GT(rankd.Port(), 0) << rankd.ErrorOutput();
    ASSERT_EQ(Post(rankd, R"({"UserID":"u","Username":"Ann","Score":5,"Country":"English"})"), 200);
    MillisToReadBoard(rankd);
    httplib::Client c("127.0.0.1", rankd.Port());
    // A request is counted once its answer has gone out, just before its access line is written:
    // with both lines there, both requests are in the figures.
    for (const auto until = steady_clock::now() + seconds(5); steady_clock::now() < until;) {
        std::ifstream in(access);
        if (std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n') >= 2) break;
        std::this_thread::sleep_for(milliseconds(20));
    }
    // The figures below rest on exactly two earlier requests, one post and one board. A further
    // request before this line would change the expected counts.
    auto metrics = c.Get("/metrics");
    ASSERT_TRUE(metrics && metrics->status == 200);
    for (const char* line : {"rankd_requests_total{route=\"post\",status=\"200\"} 1",
                             "rankd_requests_total{route=\"board\",status=\"200\"} 1", "rankd_posts_total{result=\"stored\"} 1",
                             "rankd_request_duration_seconds_count 2", "rankd_ready 1"})
        EXPECT_NE(metrics->body.find(line), std::string::npos) << line << "\n" << metrics->body;

    // A rotation: the old file is moved away, SIGHUP, and the next lines go to a new one. (Each
    // line is written once its answer has gone out: wait for the third.)
    auto lineCount = [](const fs::path& file) {
        std::ifstream in(file);
        return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
    };
    for (auto until = steady_clock::now() + seconds(5); lineCount(access) < 3 && steady_clock::now() < until;)
        std::this_thread::sleep_for(milliseconds(10));
    // The service still has the file open, so until it reopens it would go on writing to the
    // renamed one.
    fs::rename(access, dir / "access.log.1");
    ::kill(rankd.Pid(), SIGHUP);
    // The new file appearing is the sign that the signal has been handled. Asking for /livez
    // earlier could put its line into the old file.
    const auto until = steady_clock::now() + seconds(5);
    while (!fs::exists(access) && steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(20));
    EXPECT_TRUE(c.Get("/livez"));
    // Stopped before the files are read, so that the last line has been written.
    EXPECT_EQ(rankd.Stop(SIGTERM), 0);
    std::ifstream oldFile(dir / "access.log.1"), newFile(access);
    std::string line;
    std::vector<std::string> old;
    while (std::getline(oldFile, line)) old.push_back(line);
    // The post, the board and the metrics request, in that order. The one after the signal must
    // not be among them.
    ASSERT_EQ(old.size(), 3u);
    // The numbers after the request are the status and the size of the body in bytes: 2 for a
    // post's answer here, 3 for /livez below.
    EXPECT_NE(old[0].find("\"POST /tavrin-waterrank-user02 HTTP/1.1\" 200 2 "), std::string::npos) << old[0];
    EXPECT_EQ(old[0].rfind("127.0.0.1 - - [", 0), 0u) << old[0];
    ASSERT_TRUE(std::getline(newFile, line));
    EXPECT_NE(line.find("\"GET /livez HTTP/1.1\" 200 3 "), std::string::npos) << line;
}

TEST_F(RankdHttp, AccessLinesPastTheRateAreCountedAndNoneIsLost) {
    const fs::path access = dir / "access.log";
    // Five lines a second against 60 quick requests, so most of them have to end up in a count.
    rankdtest::RankdProcess rankd(Sqlite({"--access-log", access.string(), "--access-log-rate", "5"}), err);
    ASSERT_GT(rankd.Port(), 0) << rankd.ErrorOutput();
    auto c = rankd.Client();
    constexpr long long kRequests = 60;
    for (int i = 0; i < kRequests; ++i) ASSERT_EQ(c->Get("/livez")->status, 200);
    // Every request is a line or part of a count, whichever seconds they fell in.
    long long lines = 0, counted = 0;
    for (const auto until = steady_clock::now() + seconds(5); steady_clock::now() < until;) {
        std::ifstream in(access);
        // The file is read from the start on each try, so both sums start again from zero or lines
        // would be added twice.
        lines = counted = 0;
        for (std::string line; std::getline(in, line);) {
            if (line.find("\"GET /livez HTTP/1.1\" 200") != std::string::npos) ++lines;
            // The number stands just before the phrase. The search goes back from there to the
            // space in front of it and reads from the next character on. If there is no such
            // space, npos + 1 wraps to 0 and the number is read from the start of the line.
            if (const size_t at = line.find(" more requests not logged in the last second"); at != std::string::npos)
                counted += std::stoll(line.substr(line.rfind(' ', at - 1) + 1));
        }
        if (lines + counted >= kRequests) break;
        std::this_thread::sleep_for(milliseconds(50));
    }
    EXPECT_GE(lines, 5);
    // At least one request must have been left to a count, or the limit was not tested at all.
    EXPECT_LT(lines, kRequests);
    // Holds however the requests spread over the seconds: each is either a line or in a count, and
    // none is in both.
    EXPECT_EQ(lines + counted, kRequests);
}

TEST_F(RankdHttp, AFloodOfRefusalsIsLoggedAsAFewLinesAndACount) {
    // The access log is off, so what is looked at here is only what goes to the error output.
    rankdtest::RankdProcess rankd(Sqlite({"--access-log", "off"}), err);
    ASSERT_GT(rankd.Port(), 0) << rankd.ErrorOutput();
    auto c = rankd.Client();
    for (int i = 0; i < 300; ++i) ASSERT_EQ(c->Get("/no-such-page")->status, 404);
    const auto until = steady_clock::now() + seconds(5);
    // The count is written later than the refusals it covers, so its appearance marks the end of
    // the wait.
    while (rankd.ErrorOutput().find("not logged") == std::string::npos && steady_clock::now() < until)
        std::this_thread::sleep_for(milliseconds(50));
    const std::string log = rankd.ErrorOutput();
    size_t lines = 0;
    // Counts the matches by searching on from one character past the last one.
    for (size_t at = log.find("refused GET /no-such-page"); at != std::string::npos; at = log.find("refused GET /no-such-page", at + 1))
        ++lines;
    // The first refusals must still be logged in full, so that the log shows what is being
    // refused, but not all 300 of them.
    EXPECT_GE(lines, 20u);
    EXPECT_LT(lines, 300u);
    EXPECT_NE(log.find("more refusals not logged in the last second"), std::string::npos) << log;
}

TEST_F(RankdHttp, CorsForConfiguredOriginsAndTheWebRoot) {
    fs::create_directories(dir / "web");
    std::ofstream(dir / "web" / "index.html") << "<!DOCTYPE html><title>game</title>";
    // Lies just outside the web root, where one step up with ".." would reach it.
    std::ofstream(dir / "secret.txt") << "not for the web";
    // Two origins in one argument with a space after the comma; the second one is used below, so
    // the space must not become part of it.
    rankdtest::RankdProcess rankd(Sqlite({"--allow-origin", "https://play.example, http://127.0.0.1:9",
                                          "--web-root", (dir / "web").string()}),
                                  err);
    ASSERT_GT(rankd.Port(), 0) << rankd.ErrorOutput();
    httplib::Client c("127.0.0.1", rankd.Port());
    // The question a browser puts before it sends a JSON post to another origin.
    const httplib::Headers preflight = {{"Origin", "https://play.example"}, {"Access-Control-Request-Method", "POST"},
                                        {"Access-Control-Request-Headers", "content-type"}};
    auto ok = c.Options("/tavrin-waterrank-user02", preflight);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 204);
    // The origin itself is sent back, not a wildcard.
    EXPECT_EQ(ok->get_header_value("Access-Control-Allow-Origin"), "https://play.example");
    EXPECT_NE(ok->get_header_value("Access-Control-Allow-Headers").find("Content-Type"), std::string::npos);
    auto refused = c.Options("/tavrin-waterrank-user02", {{"Origin", "https://evil.example"}, {"Access-Control-Request-Method", "POST"}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    // Without this header the browser keeps the answer from the page, so its absence matters as
    // much as the status.
    EXPECT_FALSE(refused->has_header("Access-Control-Allow-Origin"));
    // The real request needs the header too, not just the preflight before it.
    auto board = c.Post("/tavrin-waterrank-user02", {{"Origin", "http://127.0.0.1:9"}}, "{\"RankID\":3}", "application/json");
    ASSERT_TRUE(board);
    EXPECT_EQ(board->status, 200);
    EXPECT_EQ(board->get_header_value("Access-Control-Allow-Origin"), "http://127.0.0.1:9");

    auto page = c.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body, "<!DOCTYPE html><title>game</title>");
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    // With a web root set, "/" belongs to its index.html, and the page with the leaderboards is
    // found here.
    auto boards = c.Get("/boards");
    ASSERT_TRUE(boards);
    EXPECT_NE(boards->body.find("Pomelade leaderboards"), std::string::npos);
    // The second path is the first with its dots percent-encoded, so the check has to hold after
    // decoding as well. The third is a plain missing file and gets the same 404.
    for (const char* path : {"/../secret.txt", "/%2e%2e/secret.txt", "/nothing.js"}) {
        // A raw connection sends the path exactly as written, with no client library in between
        // that might tidy it up.
        RawConnection raw(rankd.Port());
        raw.Send(std::string("GET ") + path + " HTTP/1.1\r\nConnection: close\r\n\r\n");
        const std::string answer = raw.ReadAll(seconds(3));
        EXPECT_EQ(answer.rfind("HTTP/1.1 404", 0), 0u) << path << ": " << answer;
    }
}

// The web root's files carry a tag: asked again with it, an unchanged file costs a 304 and no bytes,
// a changed one comes whole. A browser that takes gzip gets the compressed copy the build left
// beside a file, one that does not gets the file itself, and a stale copy is never sent.
TEST_F(RankdHttp, TheWebRootsFilesAreTaggedAndSentCompressedWhereACopyIsBeside) {
    fs::create_directories(dir / "web");
    std::ofstream(dir / "web" / "index.wasm", std::ios::binary) << "the program";
    // Not real gzip data but a different text, so the body alone tells which of the two files was
    // sent. It is written after the original and so is not older than it.
    std::ofstream(dir / "web" / "index.wasm.gz", std::ios::binary) << "compressed program";
    rankdtest::RankdProcess rankd(Sqlite({"--web-root", (dir / "web").string()}), err);
    ASSERT_GT(rankd.Port(), 0) << rankd.ErrorOutput();
    httplib::Client c("127.0.0.1", rankd.Port());
    // Keeps the client from unpacking the body, which would fail on this text and hide what was
    // sent.
    c.set_decompress(false);

    auto packed = c.Get("/index.wasm", {{"Accept-Encoding", "gzip, deflate"}});
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->status, 200);
    EXPECT_EQ(packed->body, "compressed program");
    EXPECT_EQ(packed->get_header_value("Content-Encoding"), "gzip");
    // Tells caches to keep the two forms apart, or a browser without gzip could be handed the
    // compressed one.
    EXPECT_EQ(packed->get_header_value("Vary"), "Accept-Encoding");
    const std::string tag = packed->get_header_value("ETag");
    ASSERT_FALSE(tag.empty());

    auto plain = c.Get("/index.wasm");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->body, "the program");
    EXPECT_FALSE(plain->has_header("Content-Encoding"));
    // Both forms share one tag, so it stands for the version of the file and not for the bytes
    // that were sent.
    EXPECT_EQ(plain->get_header_value("ETag"), tag);

    // The matching tag comes second in the list, so the whole header has to be searched, not just
    // compared with the tag.
    auto same = c.Get("/index.wasm", {{"If-None-Match", "\"other\", " + tag}});
    ASSERT_TRUE(same);
    EXPECT_EQ(same->status, 304);
    EXPECT_TRUE(same->body.empty());

    // A rebuilt file: a new tag, and its compressed copy, now older, is not sent for it.
    std::this_thread::sleep_for(milliseconds(20));
    std::ofstream(dir / "web" / "index.wasm", std::ios::binary | std::ios::trunc) << "the new program";
    // Sends the old tag and accepts gzip, so both shortcuts, the 304 and the compressed copy, are
    // offered and both have to be turned down.
    auto changed = c.Get("/index.wasm", {{"If-None-Match", tag}, {"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200);
    EXPECT_EQ(changed->body, "the new program");
    EXPECT_FALSE(changed->has_header("Content-Encoding"));
    EXPECT_NE(changed->get_header_value("ETag"), tag);
}

}  // namespace
