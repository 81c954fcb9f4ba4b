/*
 * Runs a rank service inside the test process, so a test sends requests straight to Handle and
 * sees both the answer and the reads beneath it. Start comes first: it opens the SQLite store,
 * wraps it in the counter and gives that to the service. A request then goes from a helper to the
 * service and, where it needs the store, through the counter to the file. The service also calls
 * back into the fixture for time and logging, so it has to go before the members it uses.
 */
#pragma once
// A service over a SQLite file in a temporary folder, with a clock the test sets, its log lines
// kept, and a count of the board reads that reached the store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/RankService.h"
#include "server/RankStore.h"

namespace servicetest {

using namespace std::chrono;

/// Passes everything on to `inner`, counting the board reads.
class CountingStore : public rankd::RankStore {
public:
    explicit CountingStore(std::unique_ptr<rankd::RankStore> inner) : m_Inner(std::move(inner)) {}
    bool Record(const rankd::ScorePost& post, std::string& error) override { return m_Inner->Record(post, error); }
    bool Top(const rankd::BoardKey& board, int limit, std::vector<rankd::BoardEntry>& out, std::string& error) override {
        // Counted before the call, so a read that fails counts too.
        ++reads;
        return m_Inner->Top(board, limit, out, error);
    }
    bool Standing(rankd::Period period, int32_t periodKey, int64_t score, int64_t& below, int64_t& players,
                  std::string& error) override {
        return m_Inner->Standing(period, periodKey, score, below, players, error);
    }
    bool MarkVerified(const std::string& userId, int64_t score, int& boards, std::string& error) override {
        return m_Inner->MarkVerified(userId, score, boards, error);
    }
    bool TopVerified(rankd::Period period, int32_t periodKey, int limit, std::vector<rankd::BoardEntry>& out,
                     std::string& error) override {
        ++reads;
        return m_Inner->TopVerified(period, periodKey, limit, out, error);
    }
    bool Ping(std::string& error) override { return m_Inner->Ping(error); }
    std::string Describe() const override { return m_Inner->Describe(); }
    // The listener goes to the inner store, which is the one that reports changes; the wrapper
    // raises none itself.
    void SetChangeListener(ChangeListener listener) override { m_Inner->SetChangeListener(std::move(listener)); }
    bool HearsOtherWriters() const override { return m_Inner->HearsOtherWriters(); }

    std::atomic<int> reads{0};

private:
    std::unique_ptr<rankd::RankStore> m_Inner;
};

/// 2026-03-10 12:00:00 UTC.
inline const rankd::UtcTime kNoon = sys_days{year{2026} / March / 10} + hours{12};

struct ServiceTest : ::testing::Test {
    // Process id plus test name keeps test programs running side by side out of each other's
    // files.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("rankd-service-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    rankd::UtcTime now = kNoon;
    std::mutex logMutex;
    std::vector<std::string> logLines;
    std::unique_ptr<CountingStore> store;
    std::unique_ptr<rankd::RankService> service;

    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override {
        // The service was given a reference to the store, so it goes first; the store then lets go
        // of the file before its folder is removed.
        service.reset();
        store.reset();
        std::filesystem::remove_all(dir);
    }

    /// Starts the service with `def` (its clock and log are the test's).
    void Start(rankd::ServiceDef def = {}) {
        // A failed ASSERT only leaves Start, with service still null, so the test itself carries
        // on unless it checks.
        std::string error;
        auto sqlite = rankd::OpenSqliteRankStore((dir / "ranks.sqlite3").string(), error);
        ASSERT_TRUE(sqlite) << error;
        store = std::make_unique<CountingStore>(std::move(sqlite));
        // Read through `this` on every call, so a test moves time by assigning `now`, even after
        // Start.
        def.clock = [this] { return now; };
        def.log = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            logLines.push_back(line);
        };
        service = std::make_unique<rankd::RankService>(*store, def);
    }

    rankd::ServiceResponse PostBody(const std::string& body, const std::string& peer = "10.0.0.1") {
        return service->Handle({"POST", rankd::kRankPath, body, peer});
    }
    rankd::ServiceResponse Score(const std::string& user, const std::string& name, int score,
                                 const std::string& country = "English", const std::string& peer = "10.0.0.1") {
        // The strings go into the JSON unescaped, so pass none with quotes or backslashes.
        return PostBody(R"({"UserID":")" + user + R"(","Username":")" + name + R"(","Score":)" + std::to_string(score) +
                            R"(,"Country":")" + country + R"("})",
                        peer);
    }
    std::string BoardText(int kind, const std::string& country = "") {
        // BoardText(2) sends {"RankID":2}; with "French" it sends {"Country":"French","RankID":2}.
        const std::string body = country.empty() ? "{\"RankID\":" + std::to_string(kind) + "}"
                                                 : "{\"Country\":\"" + country + "\",\"RankID\":" + std::to_string(kind) + "}";
        const rankd::ServiceResponse r = PostBody(body);
        EXPECT_EQ(r.status, 200) << r.body;
        return r.body;
    }
    size_t LogCount(const std::string& part) {
        std::lock_guard lock(logMutex);
        size_t n = 0;
        // Adds 1 per matching line, however often `part` occurs in it.
        for (const auto& line : logLines) n += line.find(part) != std::string::npos;
        return n;
    }
};

}  // namespace servicetest
