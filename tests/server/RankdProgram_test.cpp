// pomelade-rankd as a program: acknowledged posts survive SIGKILL (SQLite and PostgreSQL), SIGTERM
// stops it cleanly, HTTPS with a certificate, the game's own client against it (boards and the
// share of players a score beats), two bots that see
// each other's scores, and the flags.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/app/Runtime.h"
#include "game/leaderboard/VantryRankHelper.h"
#include "support/LoopbackHttpServer.h"
#include "support/RunGame.h"
#include "tests/server/PercentChecks.h"
#include "tests/server/RankdProcess.h"
#include "tests/server/TestPostgres.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own directory, named from the process id and the test name, so tests running
// side by side never share a database or a log. The tests keep their servers as locals of the test
// body, so those are killed and reaped before TearDown deletes the directory under them.
struct RankdProgram : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("rankd-program-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Declared after `dir` because its initialiser reads it. RankdProcess opens this file for
    // appending, so a server started later in the same test adds to the earlier one's log.
    std::string err = (dir / "stderr.txt").string();
    // The directory has to exist before a server starts: the child creates its error file but not
    // the folder around it.
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // A failed request gives "no answer", which is not JSON: a caller that parses it gets a
    // non-object, and one that searches it finds no player.
    static std::string Board(const rankdtest::RankdProcess& rankd, int kind) {
        auto c = rankd.Client();
        auto r = c->Post("/tavrin-waterrank-user02", "{\"RankID\":" + std::to_string(kind) + "}", "application/json");
        return r && r->status == 200 ? r->body : std::string("no answer");
    }

    /// Twenty acknowledged posts one after another, then posts from eight clients at once (they
    /// are committed together) cut short by a SIGKILL, a restart on the same storage: every
    /// acknowledged post is there.
    void PostsSurviveAKill(const std::vector<std::string>& db) {
        std::vector<std::string> args = db;
        args.insert(args.end(), {"--post-rate", "0"});
        // Joins the JSON without escaping, which holds because the ids used here are only letters,
        // digits and dashes.
        auto body = [](const std::string& user, int score) {
            return R"({"UserID":")" + user + R"(","Username":"P)" + user + R"(","Score":)" + std::to_string(score) +
                   R"(,"Country":"English"})";
        };
        constexpr int kClients = 8;
        // One list per client thread, sized before the threads start and never resized, so each
        // thread appends to its own without a lock. It lives outside the block below because it is
        // compared with the restarted server's board.
        std::vector<std::vector<std::pair<std::string, int>>> acknowledged(kClients);
        {
            rankdtest::RankdProcess rankd(args, err);
            ASSERT_GT(rankd.Port(), 0) << rankd.ErrorOutput();
            auto c = rankd.Client();
            for (int i = 0; i < 20; ++i) {
                auto r = c->Post("/tavrin-waterrank-user02", body(std::to_string(i), 100 + i), "application/json;charset=utf-8");
                ASSERT_TRUE(r) << "post " << i;
                ASSERT_EQ(r->status, 200) << r->body;
            }
            // Counts replies of whatever status, while `acknowledged` takes only the 200s.
            std::atomic<int> answered{0};
            std::vector<std::thread> clients;
            for (int t = 0; t < kClients; ++t)
                clients.emplace_back([&, t] {
                    auto mine = rankd.Client();
                    for (int i = 0; i < 50; ++i) {
                        const std::string user = "c" + std::to_string(t) + "-" + std::to_string(i);
                        // Scores are unique across clients: client 0 posts 1000 to 1049, client 1
                        // posts 1100 to 1149, client 7 ends at 1749. All lie above the 100 to 119
                        // of the sequential posts, so player 0 stays lowest.
                        const int score = 1000 + t * 100 + i;
                        auto r = mine->Post("/tavrin-waterrank-user02", body(user, score), "application/json;charset=utf-8");
                        // A post without a reply may or may not have been stored, so it is not
                        // recorded and nothing is claimed about it later.
                        if (!r) return;  // killed
                        if (r->status == 200) acknowledged[t].emplace_back(user, score);
                        ++answered;
                    }
                });
            // The clients would send 8 * 50 = 400 posts; killing after about 150 replies is meant
            // to land while others are still under way. The deadline ends the wait if the replies
            // stall.
            for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                 answered.load() < 150 && std::chrono::steady_clock::now() < until;)
                std::this_thread::yield();
            // Stop reaps the child, so the process is gone before the restart. 128 + 9 = 137 shows
            // it died of this signal and had not exited earlier by itself.
            EXPECT_EQ(rankd.Stop(SIGKILL), 128 + SIGKILL);
            // The threads end once their requests fail. They must be joined before `acknowledged`
            // is read and before `rankd`, which they hold by reference, leaves scope.
            for (auto& t : clients) t.join();
        }
        rankdtest::RankdProcess again(args, err);
        ASSERT_GT(again.Port(), 0) << again.ErrorOutput();
        // Parsing without exceptions turns a bad answer into a failed assertion on the next line
        // instead of a throw.
        const auto board = nlohmann::json::parse(Board(again, 5), nullptr, false);
        ASSERT_TRUE(board.is_object());
        std::map<std::string, std::string> kept;
        for (const auto& entry : board["Rank"]) kept[entry["UserID"]] = entry["History_Score"];
        size_t burst = 0;
        for (const auto& client : acknowledged)
            for (const auto& [user, score] : client) {
                // A lost user makes `kept[user]` an empty string, which never equals a score, so a
                // missing post fails here just as a wrong score does.
                EXPECT_EQ(kept[user], std::to_string(score)) << user << " was acknowledged";
                ++burst;
            }
        // Keeps the loop above from passing on nothing: the burst must have had a good number of
        // acknowledged posts to check.
        EXPECT_GE(burst, 100u);
        EXPECT_EQ(kept["19"], "119");
        EXPECT_EQ(kept["0"], "100");
        EXPECT_EQ(board["Rank"].back()["Username"], "P0");

        // An exit status of 0 means the service handled the signal and returned; dying of it would
        // give 128 + 15 = 143.
        EXPECT_EQ(again.Stop(SIGTERM), 0);
        // Read after Stop, so the closed pipe ends the reading. The constructor has already
        // consumed the listening line, so this text is what came after it.
        EXPECT_NE(again.RestOfOutput().find("stopped"), std::string::npos);
        EXPECT_NE(again.ErrorOutput().find("SIGTERM, stopping"), std::string::npos);
    }
};

TEST_F(RankdProgram, AcknowledgedPostsSurviveSigkillOnSqlite) { PostsSurviveAKill({"--db", "sqlite:" + (dir / "r.sqlite3").string()}); }

TEST_F(RankdProgram, AcknowledgedPostsSurviveSigkillOnPostgres) {
    REQUIRE_POSTGRES();
    PostsSurviveAKill({"--db", pgtest::TestPostgres::Get().NewDatabase()});
}

TEST_F(RankdProgram, TheGamesClientPostsAndReadsOverHttpAndOversizedBodiesAreCut) {
    rankdtest::RankdProcess rankd({"--db", "sqlite:" + (dir / "r.sqlite3").string(), "--body-limit", "1024"}, err);
    ASSERT_GT(rankd.Port(), 0) << rankd.ErrorOutput();
    eng::Runtime runtime;
    ASSERT_TRUE(VantryRankHelper::SetRankUrl(rankd.Url()));
    const auto posted = VantryRankHelper::PostRankData("id-1", "Zoë", 640, "German");
    // Requests finish while the runtime's frames run, so frames are pumped until the result is
    // there; the assertion keeps Result() from being read too early.
    ASSERT_TRUE(looptest::RunFramesUntil(runtime, [&] { return posted.IsDone(); }));
    EXPECT_TRUE(posted.Result());
    const auto board = VantryRankHelper::GetRankData(RankRequestType::MonthWithCountry, "German");
    ASSERT_TRUE(looptest::RunFramesUntil(runtime, [&] { return board.IsDone(); }));
    ASSERT_TRUE(board.Result());
    // The cast is unchecked: the type named here has to match the request type passed to
    // GetRankData.
    const auto& rank = static_cast<const ServerCountryRankData_Month&>(*board.Result()).Rank;
    ASSERT_EQ(rank.size(), 1u);
    EXPECT_EQ(rank[0], (OneUserScoreData_Month{{"id-1", "Zoë", "German"}, "640"}));

    auto c = rankd.Client();
    // Small enough to be sent whole before the answer comes (a bigger one may be cut off mid-way).
    auto big = c->Post("/tavrin-waterrank-user02", std::string(3000, ' '), "application/json");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    // The refusal is logged after the answer has gone out: wait for the line, then stop.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (rankd.ErrorOutput().find("413") == std::string::npos && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_NE(rankd.ErrorOutput().find("413"), std::string::npos) << rankd.ErrorOutput();
    EXPECT_EQ(rankd.Stop(SIGTERM), 0);
}

TEST_F(RankdProgram, TellsTheShareOfPlayersAScoreBeatsFromTheirAllTimeBests) {
    rankdtest::RankdProcess rankd({"--db", "sqlite:" + (dir / "r.sqlite3").string(), "--post-rate", "0"}, err);
    ASSERT_GT(rankd.Port(), 0) << rankd.ErrorOutput();
    auto c = rankd.Client();
    for (const std::string& body : percenttest::PostBodies()) {
        auto r = c->Post("/tavrin-waterrank-user02", body, "application/json;charset=utf-8");
        ASSERT_TRUE(r && r->status == 200) << body;
    }
    eng::Runtime runtime;
    ASSERT_TRUE(VantryRankHelper::SetRankUrl(rankd.Url()));
    percenttest::CheckPercents([&](int score) {
        const auto percent = VantryRankHelper::GetPercent(score);
        EXPECT_TRUE(looptest::RunFramesUntil(runtime, [&] { return percent.IsDone(); }));
        // A request that never finishes is reported by the expectation above and then passed on as
        // no value, since ASSERT cannot be used in a lambda that returns one.
        return percent.IsDone() ? percent.Result() : std::nullopt;
    });
    EXPECT_EQ(rankd.Stop(SIGTERM), 0);
}

TEST_F(RankdProgram, AnswersHttpsWithTheGivenCertificateAndTakesARenewedOneOnSighup) {
    const std::string key = (dir / "k.pem").string(), cert = (dir / "c.pem").string();
    const std::string make = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -keyout " +
                             key + " -out " + cert + " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::string oldCert = (dir / "old.pem").string();
    // Kept aside before the renewal overwrites it, to show later that the old certificate no
    // longer verifies the server.
    fs::copy_file(cert, oldCert);
    rankdtest::RankdProcess rankd({"--db", "sqlite:" + (dir / "r.sqlite3").string(), "--cert", cert, "--key", key}, err);
    ASSERT_GT(rankd.Port(), 0) << rankd.ErrorOutput();
    httplib::SSLClient c("127.0.0.1", rankd.Port());
    // The certificate is self-signed, so it serves as its own authority.
    c.set_ca_cert_path(cert.c_str());
    c.enable_server_certificate_verification(true);
    auto r = c.Get("/healthz");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->body, "ok\n");
    httplib::Client plain("127.0.0.1", rankd.Port());
    // Passes when plain HTTP gets no reply at all as well as when it gets a status other than 200.
    EXPECT_FALSE(plain.Get("/healthz") && plain.Get("/healthz")->status == 200);

    // Renewed in place: after SIGHUP new connections get the new pair, trusted by the new certificate only.
    ASSERT_EQ(std::system(make.c_str()), 0);
    ::kill(rankd.Pid(), SIGHUP);
    // Builds a new client for every try, because the certificate is presented in the handshake and
    // a connection already open would not show the change.
    auto trusts = [&](const std::string& ca) {
        httplib::SSLClient fresh("127.0.0.1", rankd.Port());
        fresh.set_ca_cert_path(ca.c_str());
        fresh.enable_server_certificate_verification(true);
        auto answer = fresh.Get("/livez");
        return answer && answer->status == 200;
    };
    // The signal returns before the reload is done, so the new certificate is polled for up to 5
    // s. The old one is tested only after that, as it would still verify until the switch.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!trusts(cert) && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(trusts(cert)) << rankd.ErrorOutput();
    EXPECT_FALSE(trusts(oldCert));
    EXPECT_NE(rankd.ErrorOutput().find("certificate reloaded"), std::string::npos) << rankd.ErrorOutput();
    EXPECT_EQ(rankd.Stop(SIGTERM), 0);
}

TEST_F(RankdProgram, TwoBotsSeeEachOthersScores) {
    rankdtest::RankdProcess rankd({"--db", "sqlite:" + (dir / "r.sqlite3").string()}, err);
    ASSERT_GT(rankd.Port(), 0) << rankd.ErrorOutput();
    RunResult ann, bo;
    auto play = [&](const std::string& name, int seed, RunResult& out) {
        // Each bot has its own data folder and its own RunResult, so the two threads share nothing
        // but the server; the results are read after both joins.
        fs::create_directories(dir / name);
        out = RunGame("--data-dir '" + (dir / name).string() + "' --autoplay 1 --seed " + std::to_string(seed) +
                      " --bot-name " + name + " --rank-url " + rankd.Url() + " --log");
    };
    std::thread first([&] { play("Ann", 4, ann); });  // both seeds lose their game, so both post
    std::thread second([&] { play("Bo", 2, bo); });
    first.join();
    second.join();
    ASSERT_EQ(ann.status, 0) << ann.out;
    ASSERT_EQ(bo.status, 0) << bo.out;
    const std::string all = Board(rankd, 5);
    EXPECT_NE(all.find(R"("Username":"Ann")"), std::string::npos) << all;
    EXPECT_NE(all.find(R"("Username":"Bo")"), std::string::npos) << all;
    // The later of the two fetched a board with the other's score on it.
    const bool annSawBo = ann.out.find(R"("Username":"Bo")") != std::string::npos;
    // Which bot finishes first is not fixed. If Ann reads the board before Bo has posted, only Bo
    // sees the other, so one direction is enough.
    const bool boSawAnn = bo.out.find(R"("Username":"Ann")") != std::string::npos;
    EXPECT_TRUE(annSawBo || boSawAnn);
}

TEST_F(RankdProgram, FlagsAreCheckedBeforeAnythingStarts) {
    const std::string program = std::string(POMELADE_BINARY_DIR) + "/server/pomelade-rankd";
    // Collects both output streams through a shell until the program closes them, so a case that
    // left the service running would block here. A death by signal gives -1, which matches no
    // case.
    auto run = [&](const std::string& args) {
        RunResult r;
        FILE* pipe = ::popen((program + " " + args + " 2>&1").c_str(), "r");
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
        const int raw = ::pclose(pipe);
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return r;
    };
    struct Case {
        std::string args;
        int status;
        std::string says;
    };
    // Status 2 goes with flags that are wrong in themselves, 1 with well-formed flags whose
    // database or certificate cannot be used. The PostgreSQL case names the test's directory as
    // host, which libpq takes as a socket folder, and no server listens there. The certificate
    // cases give a usable SQLite path, so the failure comes from the certificate.
    const Case cases[] = {
        {"-h", 0, "--allow-origin LIST"},
        {"-V", 0, "pomelade-rankd 0."},
        {"--nope", 2, "unknown flag '--nope'"},
        {"--reuse-port=yes", 2, "takes no value"},
        {"--web-root " + (dir / "none").string(), 2, "--web-root"},
        {"--listen 127.0.0.1", 2, "ADDR:PORT"},
        {"--top 0", 2, "--top"},
        {"--db mysql://x", 2, "sqlite:PATH or postgresql://"},
        {"--db sqlite:" + (dir / "no" / "such" / "r.db").string(), 1, "cannot open the SQLite file"},
        {"--db postgresql:///x?host=" + dir.string(), 1, "cannot connect to PostgreSQL"},
        {"--db sqlite:" + (dir / "r.db").string() + " --cert " + (dir / "none.pem").string(), 1, "both a certificate"},
        {"--db sqlite:" + (dir / "r.db").string() + " --cert " + (dir / "none.pem").string() + " --key " +
             (dir / "none.pem").string(), 1, "cannot read the certificate"},
    };
    for (const Case& c : cases) {
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << ": " << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
    }
}

}  // namespace
