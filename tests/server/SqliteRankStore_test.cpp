// The SQLite store: bests and boards, what survives reopening, and a file it must not touch.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "server/RankStore.h"
#include "tests/server/StoreChecks.h"

namespace {

struct SqliteStoreTest : ::testing::Test {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("rankd-sqlite-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::string file = (dir / "ranks.sqlite3").string();
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(SqliteStoreTest, KeepsEachPlayersBestPerPeriodAndReadsBoardsInOrder) {
    std::string error;
    auto store = rankd::OpenSqliteRankStore(file, error);
    ASSERT_TRUE(store) << error;
    storetest::CheckBestsAndBoards(*store);

    // Released first because the assignment alone would open the file a second time while the old
    // store still held it.
    store.reset();
    store = rankd::OpenSqliteRankStore(file, error);
    ASSERT_TRUE(store) << error;
    // Ann posted 100, 80 and 90, so 100 is her all-time best; she precedes bo at 100 because her
    // post has time 1 and his has 3.
    EXPECT_EQ(storetest::Board(*store, rankd::Period::All, 0), (std::vector<std::string>{"cy:300", "ann:100", "bo:100"}));
}

// Three posts move the day key from 10 to 11 to 12 and the month key from 5 to 7, and the boards
// are read between them to see when each one goes.
TEST_F(SqliteStoreTest, BoardsOlderThanThePreviousPeriodAreDropped) {
    std::string error;
    auto store = rankd::OpenSqliteRankStore(file, error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->Record(storetest::Post("a", "A", 5, "English", 10, 5, 1), error));
    ASSERT_TRUE(store->Record(storetest::Post("b", "B", 6, "English", 11, 5, 2), error));
    // Day 10 is the previous day once day 11 has a post, so it is still there.
    EXPECT_EQ(storetest::Board(*store, rankd::Period::Day, 10), std::vector<std::string>{"a:5"});
    int boards = 0;
    // Verified while day 10 still exists, so that the next post has a verified board to drop as
    // well.
    ASSERT_TRUE(store->MarkVerified("a", 5, boards, error)) << error;
    EXPECT_EQ(storetest::VerifiedBoard(*store, rankd::Period::Day, 10), std::vector<std::string>{"a:5"});
    // Day 12 keeps days 11 and 12; month 7 keeps 6 and 7, so month 5 goes although no post ever
    // used month 6.
    ASSERT_TRUE(store->Record(storetest::Post("c", "C", 7, "English", 12, 7, 3), error));
    EXPECT_TRUE(storetest::Board(*store, rankd::Period::Day, 10).empty());
    EXPECT_TRUE(storetest::VerifiedBoard(*store, rankd::Period::Day, 10).empty()) << "verified boards go with theirs";
    // All time has the single key 0 and never ages, so the verified score outlives its day.
    EXPECT_EQ(storetest::VerifiedBoard(*store, rankd::Period::All, 0), std::vector<std::string>{"a:5"});
    EXPECT_EQ(storetest::Board(*store, rankd::Period::Day, 11), std::vector<std::string>{"b:6"});
    EXPECT_TRUE(storetest::Board(*store, rankd::Period::Month, 5).empty());
    EXPECT_EQ(storetest::Board(*store, rankd::Period::All, 0).size(), 3u);
}

TEST_F(SqliteStoreTest, RefusesANewerSchemaAndAFileThatIsNoDatabase) {
    std::string error;
    // Creates a valid file; the returned store is a temporary and is gone before the raw
    // connection below opens the same file.
    ASSERT_TRUE(rankd::OpenSqliteRankStore(file, error)) << error;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE rankd_meta SET value = '7' WHERE key = 'schema_version'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_FALSE(rankd::OpenSqliteRankStore(file, error));
    // The message has to name the version found, which shows that the refusal came from the
    // version check and not from some other failure.
    EXPECT_NE(error.find("schema version 7"), std::string::npos) << error;

    const std::string junk = (dir / "junk.sqlite3").string();
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // the open. They lack the header an SQLite file starts with.
    std::ofstream(junk) << std::string(4096, 'x');
    EXPECT_FALSE(rankd::OpenSqliteRankStore(junk, error));
    EXPECT_NE(error.find(junk), std::string::npos) << error;
}

TEST_F(SqliteStoreTest, KeepsVerifiedBestsAcrossReopening) {
    std::string error;
    auto store = rankd::OpenSqliteRankStore(file, error);
    ASSERT_TRUE(store) << error;
    storetest::CheckVerifiedBoards(*store);
    store.reset();
    store = rankd::OpenSqliteRankStore(file, error);
    ASSERT_TRUE(store) << error;
    // Dee's 400 and bo's 200 were posted but never verified, so they stay off although 400 beats
    // cy's 300.
    EXPECT_EQ(storetest::VerifiedBoard(*store, rankd::Period::All, 0), (std::vector<std::string>{"ann:900", "cy:300"}));
}

// A file written before verified scores were kept: opened, it keeps every best and takes them.
TEST_F(SqliteStoreTest, AnOlderFileIsUpgradedKeepingItsScores) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The old layout has only the `best` table, with nothing about verification. Its two rows have
    // period 2 and key 0, which the checks below read back as the all-time board.
    const char* v1 = R"sql(
        CREATE TABLE rankd_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
        INSERT INTO rankd_meta VALUES ('schema_version', '1');
        CREATE TABLE best (period INTEGER NOT NULL, period_key INTEGER NOT NULL, user_id TEXT NOT NULL,
          username TEXT NOT NULL, country TEXT NOT NULL, score INTEGER NOT NULL, posted_at INTEGER NOT NULL,
          PRIMARY KEY (period, period_key, user_id)) WITHOUT ROWID;
        CREATE INDEX best_board ON best (period, period_key, score DESC, posted_at, user_id);
        CREATE INDEX best_country ON best (period, period_key, country, score DESC, posted_at, user_id);
        INSERT INTO best VALUES (2, 0, 'old', 'Old', 'English', 70, 1), (2, 0, 'older', 'Older', 'English', 60, 2);
    )sql";
    ASSERT_EQ(sqlite3_exec(db, v1, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // Closed before the store opens the file, so the upgrade meets no second connection.
    sqlite3_close(db);

    std::string error;
    auto store = rankd::OpenSqliteRankStore(file, error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(storetest::Board(*store, rankd::Period::All, 0), (std::vector<std::string>{"old:70", "older:60"}));
    int boards = 0;
    ASSERT_TRUE(store->MarkVerified("older", 60, boards, error)) << error;
    // One board, not three: the old file holds only an all-time row for this player, with no day
    // or month row to match 60.
    EXPECT_EQ(boards, 1);
    EXPECT_EQ(storetest::VerifiedBoard(*store, rankd::Period::All, 0), std::vector<std::string>{"older:60"});
    store.reset();
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* read = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM rankd_meta WHERE key = 'schema_version'", -1, &read, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(read), SQLITE_ROW);
    // The value is stored as text, '1' at first; sqlite3_column_int converts it, and it must now
    // equal the current version.
    EXPECT_EQ(sqlite3_column_int(read, 0), rankd::kSchemaVersion);
    // The statement goes before the connection, because sqlite3_close refuses to close while one
    // is still open.
    sqlite3_finalize(read);
    sqlite3_close(db);
}

}  // namespace
