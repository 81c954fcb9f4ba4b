// The PostgreSQL store on a server the tests start themselves: the same bests and boards as
// SQLite, the schema's version, and two services sharing one database without going stale.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "server/PostgresRankStore.h"
#include "server/RankService.h"
#include "tests/server/ServiceFixture.h"
#include "tests/server/StoreChecks.h"
#include "tests/server/TestPostgres.h"

namespace {

// Opens one database three times: to fill it, to find the scores again, and to be refused once the
// stored version has been changed.
TEST(PostgresStore, KeepsBestsReadsBoardsAndGuardsItsSchema) {
    REQUIRE_POSTGRES();
    const std::string db = pgtest::TestPostgres::Get().NewDatabase();
    std::string error;
    auto store = rankd::OpenPostgresRankStore(db, 2, error);
    ASSERT_TRUE(store) << error;
    storetest::CheckBestsAndBoards(*store);
    // Closes the first store, so what the next one reads must come from the database and not from
    // an object still in use.
    store.reset();

    // Opening again (a second process, a restart) finds the schema and the scores.
    store = rankd::OpenPostgresRankStore(db, 1, error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(storetest::Board(*store, rankd::Period::All, 0), (std::vector<std::string>{"cy:300", "ann:100", "bo:100"}));
    // rfind with position 0 can match only at the very start, so this asks whether the description
    // begins with the scheme.
    EXPECT_EQ(store->Describe().rfind("postgresql://", 0), 0u) << store->Describe();
    store.reset();

    // Goes round the store with a plain libpq connection. The result of the update is not looked
    // at, but if it failed the version would still be right, the open below would succeed, and the
    // test would fail there.
    PGconn* c = PQconnectdb(db.c_str());
    PQclear(PQexec(c, "UPDATE rankd_meta SET value = '9' WHERE key = 'schema_version'"));
    PQfinish(c);
    EXPECT_FALSE(rankd::OpenPostgresRankStore(db, 1, error));
    EXPECT_NE(error.find("schema version 9"), std::string::npos) << error;
}

TEST(PostgresStore, KeepsVerifiedBestsAndUpgradesAnOlderDatabase) {
    REQUIRE_POSTGRES();
    std::string error;
    {
        // The inner scope closes this store before the second half begins on a database of its
        // own.
        auto store = rankd::OpenPostgresRankStore(pgtest::TestPostgres::Get().NewDatabase(), 2, error);
        ASSERT_TRUE(store) << error;
        storetest::CheckVerifiedBoards(*store);
        // Old days go from the verified boards with the others.
        ASSERT_TRUE(store->Record(storetest::Post("eve", "Eve", 1, "English", 33, 8, 9), error)) << error;
        // The post recorded just above is enough to clear day 30 from the verified boards; no
        // separate clean-up call is made. Month 8 keeps its rows.
        EXPECT_TRUE(storetest::VerifiedBoard(*store, rankd::Period::Day, 30).empty());
        EXPECT_EQ(storetest::VerifiedBoard(*store, rankd::Period::Month, 8), (std::vector<std::string>{"ann:900", "cy:300"}));
    }
    // A database from before verified scores were kept.
    const std::string db = pgtest::TestPostgres::Get().NewDatabase();
    PGconn* c = PQconnectdb(db.c_str());
    // Sent as one string, the statements run in a single implicit transaction, and PQexec returns
    // the last result or the one that failed. One status check therefore covers them all. The two
    // rows use period 2 with key 0, which the all-time board reads back below.
    PGresult* made = PQexec(c, R"sql(
        CREATE TABLE rankd_meta (key text PRIMARY KEY, value text NOT NULL);
        INSERT INTO rankd_meta VALUES ('schema_version', '1');
        CREATE TABLE rankd_best (period smallint NOT NULL, period_key integer NOT NULL, user_id text NOT NULL,
          username text NOT NULL, country text NOT NULL, score bigint NOT NULL, posted_at bigint NOT NULL,
          PRIMARY KEY (period, period_key, user_id));
        CREATE INDEX rankd_best_board ON rankd_best (period, period_key, score DESC, posted_at, user_id);
        CREATE INDEX rankd_best_country ON rankd_best (period, period_key, country, score DESC, posted_at, user_id);
        INSERT INTO rankd_best VALUES (2, 0, 'old', 'Old', 'English', 70, 1), (2, 0, 'older', 'Older', 'English', 60, 2);
    )sql");
    ASSERT_EQ(PQresultStatus(made), PGRES_COMMAND_OK) << PQerrorMessage(c);
    PQclear(made);
    auto store = rankd::OpenPostgresRankStore(db, 1, error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(storetest::Board(*store, rankd::Period::All, 0), (std::vector<std::string>{"old:70", "older:60"}));
    // The old database holds one row for "older", the all-time one, so verifying its 60 changes
    // one board. A fresh post counts on three, as a later test shows.
    int boards = 0;
    ASSERT_TRUE(store->MarkVerified("older", 60, boards, error)) << error;
    EXPECT_EQ(boards, 1);
    // "old" has the higher score but is missing here: the upgrade must not take scores that were
    // already stored as verified.
    EXPECT_EQ(storetest::VerifiedBoard(*store, rankd::Period::All, 0), std::vector<std::string>{"older:60"});
    PGresult* version = PQexec(c, "SELECT value FROM rankd_meta WHERE key = 'schema_version'");
    ASSERT_EQ(PQntuples(version), 1);
    // The version is stored as text, so it is converted before it is compared with the constant.
    EXPECT_EQ(std::atoi(PQgetvalue(version, 0, 0)), rankd::kSchemaVersion);
    PQclear(version);
    PQfinish(c);
}

TEST(PostgresStore, TwoServicesOnOneDatabaseSeeEachOthersPosts) {
    REQUIRE_POSTGRES();
    const std::string db = pgtest::TestPostgres::Get().NewDatabase();
    std::string error;
    auto storeA = rankd::OpenPostgresRankStore(db, 2, error);
    ASSERT_TRUE(storeA) << error;
    // The counting wrapper takes over B's store and counts its reads, which is how the test tells
    // an answer from memory from one out of the database.
    auto storeB = std::make_unique<servicetest::CountingStore>(rankd::OpenPostgresRankStore(db, 2, error));
    rankd::ServiceDef def;
    def.log = [](const std::string&) {};
    // Declared after the stores, so both services are destroyed before the stores they were given.
    rankd::RankService a(*storeA, def), b(*storeB, def);
    const auto board = [](rankd::RankService& s) { return s.Handle({"POST", rankd::kRankPath, R"({"RankID":3})", "x"}).body; };

    EXPECT_EQ(board(b), R"({"Rank":[]})");
    EXPECT_EQ(board(b), R"({"Rank":[]})");
    // Two requests and one read: the second answer did not reach the store, so B now holds an
    // empty board that A's post has to make stale.
    EXPECT_EQ(storeB->reads.load(), 1) << "B serves its board from memory";

    ASSERT_EQ(a.Handle({"POST", rankd::kRankPath, R"({"UserID":"u","Username":"Ann","Score":70,"Country":"English"})", "x"})
                  .status,
              200);
    // B hears of A's post through the database and reads the board again.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The news reaches B at a time the test cannot know, so it polls. The deadline turns lost news
    // into a failed expectation instead of an endless loop.
    while (board(b).find("Ann") == std::string::npos && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_NE(board(b).find(R"("Username":"Ann","Country":"English","Day_Score":"70")"), std::string::npos);
    // One read for the empty board and one after the news. The repeated polls must not add to the
    // count, so a service that went to the database on every request would fail here.
    EXPECT_EQ(storeB->reads.load(), 2);
}

// A score verified through one service shows on the other's verified boards (it hears of it as of
// a post), and both read them from the database, not from a memory of their own.
TEST(PostgresStore, AScoreVerifiedByOneServiceShowsOnTheOthersVerifiedBoards) {
    REQUIRE_POSTGRES();
    const std::string db = pgtest::TestPostgres::Get().NewDatabase();
    std::string error;
    auto storeA = rankd::OpenPostgresRankStore(db, 2, error);
    ASSERT_TRUE(storeA) << error;
    auto storeB = rankd::OpenPostgresRankStore(db, 2, error);
    ASSERT_TRUE(storeB) << error;
    rankd::ServiceDef def;
    def.log = [](const std::string&) {};
    def.verifiedOnly = true;
    rankd::RankService a(*storeA, def), b(*storeB, def);
    const auto board = [](rankd::RankService& s) { return s.Handle({"POST", rankd::kRankPath, R"({"RankID":5})", "x"}).body; };
    ASSERT_EQ(a.Handle({"POST", rankd::kRankPath, R"({"UserID":"u","Username":"Ann","Score":70,"Country":"English"})", "x"})
                  .status,
              200);
    // Asking now also gives B the chance to remember an empty board, so an answer wrongly kept
    // would show in the loop below.
    EXPECT_EQ(board(b), R"({"Rank":[]})") << "not verified yet";
    int boards = 0;
    // Goes straight to A's store and not through service `a`, so B has to hear of it from the
    // database. The count is 3 because a first post is the best for the day, the month and all
    // time at once.
    ASSERT_TRUE(storeA->MarkVerified("u", 70, boards, error)) << error;
    ASSERT_EQ(boards, 3);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (board(b).find("Ann") == std::string::npos && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_NE(board(b).find("Ann"), std::string::npos);
}

// Posts that arrive together are committed together; one the database refuses (here a name that
// is no UTF-8, which the service's checks never let through) fails alone, and the rest are kept.
TEST(PostgresStore, PostsArrivingTogetherAreKeptAndABadOneFailsAlone) {
    REQUIRE_POSTGRES();
    const std::string db = pgtest::TestPostgres::Get().NewDatabase();
    std::string error;
    auto store = rankd::OpenPostgresRankStore(db, 4, error);
    ASSERT_TRUE(store) << error;
    constexpr int kPosters = 32;
    // One int per thread, not vector<bool>, whose packed bits would make neighbouring writes a
    // data race. The starting -1 would show a thread that never stored its result.
    std::vector<int> ok(kPosters, -1);
    std::vector<std::string> errors(kPosters);
    std::atomic<int> ready{0};
    std::vector<std::thread> posters;
    // `i` is captured by value because the loop goes on changing it while the threads run. Each
    // thread counts itself in and spins until all 32 have arrived, so that the calls to Record
    // overlap.
    for (int i = 0; i < kPosters; ++i)
        posters.emplace_back([&, i] {
            rankd::ScorePost post;
            post.userId = "p" + std::to_string(100 + i);
            // The byte FF cannot occur in UTF-8, so the database itself has to refuse this name.
            post.username = i == 7 ? std::string("bad \xff name") : "P" + std::to_string(i);
            post.country = "English";
            post.score = 10 + i;
            ++ready;
            while (ready.load() < kPosters) std::this_thread::yield();
            ok[i] = store->Record(post, errors[i]) ? 1 : 0;
        });
    // The results are written without a lock; joining first is what makes them visible and
    // complete for the checks below.
    for (auto& t : posters) t.join();
    for (int i = 0; i < kPosters; ++i) EXPECT_EQ(ok[i], i == 7 ? 0 : 1) << i << ": " << errors[i];
    // The refusal must reach the poster that caused it, with the database's own reason.
    EXPECT_NE(errors[7].find("UTF8"), std::string::npos) << errors[7];
    std::vector<rankd::BoardEntry> board;
    ASSERT_TRUE(store->Top({rankd::Period::All, 0, ""}, 100, board, error)) << error;
    EXPECT_EQ(board.size(), static_cast<size_t>(kPosters - 1));
    // Scores run from 10 to 41 for p100 to p131, so the last poster leads. The refused one, p107,
    // leaves 31 rows.
    EXPECT_EQ(board.front().userId, "p131");
}

// Over PostgreSQL a post is answered from the committing thread: refused at once, or answered
// once kept, and the board then holds it; what is no post is left to Handle().
TEST(PostgresStore, APostIsAnsweredOnceItIsKeptWithoutAThreadWaiting) {
    REQUIRE_POSTGRES();
    const std::string db = pgtest::TestPostgres::Get().NewDatabase();
    std::string error;
    auto store = rankd::OpenPostgresRankStore(db, 2, error);
    ASSERT_TRUE(store) << error;
    rankd::ServiceDef def;
    def.postsPerMinute = 0;
    def.log = [](const std::string&) {};
    rankd::RankService service(*store, def);
    // Turns the callback into a plain result: whether the service took the request, and the status
    // it answered with, or 0 if no answer came.
    auto later = [&](const std::string& body) {
        std::mutex mutex;
        std::condition_variable wake;
        std::optional<rankd::ServiceResponse> answer;
        const bool taken = service.HandlePostLater({"POST", rankd::kRankPath, body, "10.0.0.1"}, [&](rankd::ServiceResponse r) {
            // The lock is held until notify_one has returned, so the waiting side cannot leave and
            // destroy `wake` while it is still being used.
            std::lock_guard lock(mutex);
            answer = std::move(r);
            wake.notify_one();
        });
        std::unique_lock lock(mutex);
        // If the answer came during the call itself, the condition already holds and there is no
        // wait. A request that was not taken gets no callback, so waiting for one would only use
        // up the ten seconds.
        if (taken) wake.wait_for(lock, std::chrono::seconds(10), [&] { return answer.has_value(); });
        return std::pair{taken, answer ? answer->status : 0};
    };
    // A refused post still counts as taken: the 400 arrives through the callback, and Handle()
    // must not be asked again.
    EXPECT_EQ(later(R"({"UserID":"u","Username":"Ann","Score":-1,"Country":"English"})"), (std::pair{true, 400}));
    EXPECT_EQ(later(R"({"UserID":"u","Username":"Ann","Score":70,"Country":"English"})"), (std::pair{true, 200}));
    // Read at once, without polling, because the 200 promises that the post has already been kept.
    EXPECT_NE(service.Handle({"POST", rankd::kRankPath, R"({"RankID":5})", "x"}).body.find(R"("UserID":"u")"), std::string::npos);
    // A board request, a text that is no JSON, and a post without its other fields are all
    // declined.
    for (const char* other : {R"({"RankID":5})", "not json", R"({"UserID":"u"})"}) EXPECT_FALSE(later(other).first) << other;
}

}  // namespace
