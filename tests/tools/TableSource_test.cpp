// The table exporter's checks on the level table: every check point from 1 to the last has a row,
// or nothing is built (a map slot would lead nowhere).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/table/TableSource.h"

namespace {
namespace fs = std::filesystem;

// Each pass of the loop below builds the same path, since neither the seed nor the test name
// changes, so one TempDir must be gone before the next is made.
struct TempDir {
    TempDir() {
        path = fs::temp_directory_path() / ("pomelade-table-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same seed may have left behind.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

// Each number serves as both List and ID, so {1, 9} gives two rows with a gap of seven between
// them.
std::string LevelFile(const std::vector<int>& checkPoints) {
    std::string rows;
    for (int n : checkPoints) {
        rows += (rows.empty() ? "" : ",") + std::string("{\"List\":") + std::to_string(n) + ",\"ID\":" + std::to_string(n) +
                ",\"Success_condition\":\"3,2\",\"Level_map\":1,\"Level_step\":20}";
    }
    return "{\"table\":\"LevelData\",\"rows\":[" + rows + "]}";
}

TEST(TableSources, ALevelTableWithAMissingCheckPointIsRefused) {
    const struct {
        std::vector<int> checkPoints;
        std::string error;  // empty: built
    } cases[] = {
        {{1, 2, 3}, ""},
        {{1, 2, 4}, "1 check point(s) between 1 and 4 have no row (3)"},
        {{2, 3}, "1 check point(s) between 1 and 3 have no row (1)"},
        {{1, 9}, "7 check point(s) between 1 and 9 have no row (2, 3, 4, 5, 6, ...)"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // LoadTableSources reads the directory.
        std::ofstream(dir.path / "levels.json") << LevelFile(c.checkPoints);
        const TableSources sources = LoadTableSources(dir.path);
        if (c.error.empty()) {
            // The message is evaluated only when the check fails, so front() isn't called on an
            // empty list.
            EXPECT_TRUE(sources.errors.empty()) << sources.errors.front();
            EXPECT_EQ(sources.table.LevelData.size(), c.checkPoints.size());
        } else {
            // ASSERT leaves the test on a mismatch, because errors[0] below needs an entry.
            ASSERT_EQ(sources.errors.size(), 1u) << c.error;
            EXPECT_NE(sources.errors[0].find(c.error), std::string::npos) << sources.errors[0];
        }
    }
}

}  // namespace
