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

    // The first store is closed before the file is opened again, so the board below can only come
    // from what was written to the file.
    store.reset();
    store = rankd::OpenSqliteRankStore(file, error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(storetest::Board(*store, rankd::Period::All, 0), (std::vector<std::string>{"cy:300", "ann:100", "bo:100"}));
}

TEST_F(SqliteStoreTest, BoardsOlderThanThePreviousPeriodAreDropped) {
    std::string error;
    auto store = rankd::OpenSqliteRankStore(file, error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->Record(storetest::Post("a", "A", 5, "English", 10, 5, 1), error));
    ASSERT_TRUE(store->Record(storetest::Post("b", "B", 6, "English", 11, 5, 2), error));
    // Day 11 is now the latest and day 10 the one before it, so the board of day 10 is still kept.
    EXPECT_EQ(storetest::Board(*store, rankd::Period::Day, 10), std::vector<std::string>{"a:5"});
    // This post for day 12 and month 7 moves the limits to day 11 and month 6: day 10 and month 5
    // go, day 11 stays, and the all-time board keeps all three players.
    ASSERT_TRUE(store->Record(storetest::Post("c", "C", 7, "English", 12, 7, 3), error));
    EXPECT_TRUE(storetest::Board(*store, rankd::Period::Day, 10).empty());
    EXPECT_EQ(storetest::Board(*store, rankd::Period::Day, 11), std::vector<std::string>{"b:6"});
    EXPECT_TRUE(storetest::Board(*store, rankd::Period::Month, 5).empty());
    EXPECT_EQ(storetest::Board(*store, rankd::Period::All, 0).size(), 3u);
}

TEST_F(SqliteStoreTest, RefusesANewerSchemaAndAFileThatIsNoDatabase) {
    std::string error;
    // The returned store lives only for this check, so the file has its schema and is closed
    // before SQLite opens it directly.
    ASSERT_TRUE(rankd::OpenSqliteRankStore(file, error)) << error;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // An UPDATE that matches no row also returns SQLITE_OK; the search for "schema version 7"
    // below is what shows the change took hold.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE rankd_meta SET value = '7' WHERE key = 'schema_version'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_FALSE(rankd::OpenSqliteRankStore(file, error));
    EXPECT_NE(error.find("schema version 7"), std::string::npos) << error;

    const std::string junk = (dir / "junk.sqlite3").string();
    // The temporary stream is closed at the end of this statement, so the 4096 bytes are written
    // out before the store tries the file.
    std::ofstream(junk) << std::string(4096, 'x');
    EXPECT_FALSE(rankd::OpenSqliteRankStore(junk, error));
    EXPECT_NE(error.find(junk), std::string::npos) << error;
}

}  // namespace
