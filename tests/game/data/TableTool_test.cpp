// The table exporter pomelade-table, run as the build runs it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "tests/game/data/TableFixtures.h"

using namespace tablefix;
namespace fs = std::filesystem;

namespace {

// Starts the built pomelade-table program through the shell and judges it by its exit code, its
// two output streams and the files it writes. The fixture gives each test its own folder under the
// temp directory; inputs are written there, Run redirects both streams into files beside them, and
// reads these back into a RunResult once the program has ended. The dump tests compare rows
// printed as JSON with the shipped table file or with small tables made in memory. The build tests
// go the other way, from JSON sources to a table file, and check that a refused build leaves the
// existing output as it was.
struct RunResult {
    // Lies outside the 0 to 255 of real exit statuses, so a run without a normal exit can't match
    // an expected code.
    int exitCode = -1;
    std::string out, err;
};

/// The path in single quotes, for the shell.
std::string Quoted(const fs::path& path) {
    // Inside single quotes the shell takes spaces, $ and * literally, so the path reaches the tool
    // as one argument.
    std::string quoted;
    quoted += '\'';
    quoted += path.string();
    quoted += '\'';
    return quoted;
}

std::string ReadText(const fs::path& path) {
    const std::vector<uint8_t> bytes = ReadFile(path.string());
    return std::string(bytes.begin(), bytes.end());
}

class TableToolTest : public ::testing::Test {
protected:
    // The folder name joins the test name and the process id, so tests running at the same time in
    // separate processes don't share files. Removing it first clears what an ended run with the
    // same id may have left.
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("pomelade-table-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The arguments go into the shell command unchanged, so callers must quote paths themselves,
    // with Quoted or through Write.
    RunResult Run(const std::string& args) {
        const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
        std::string command = Quoted(fs::path(POMELADE_BINARY_DIR) / "pomelade-table");
        command += ' ';
        command += args;
        command += " >" + Quoted(out) + " 2>" + Quoted(err);
        // Waits for the command to end, so both output files are complete when they are read
        // below.
        const int status = std::system(command.c_str());
        RunResult r;
        // The status is in the form wait() gives, not the exit code itself: the macros have to
        // take it apart, and a program ended by a signal gives -1.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadText(out);
        r.err = ReadText(err);
        return r;
    }

    // Returns the path already quoted, ready to be joined to the arguments of Run. Quoting it
    // again would spoil it.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path path = dir / name;
        WriteFile(path.string(), bytes);
        return Quoted(path);
    }

    void WriteText(const fs::path& path, const std::string& text) {
        WriteFile(path.string(), std::vector<uint8_t>(text.begin(), text.end()));
    }

    fs::path dir;
};

// getline drops the newline, and a final newline adds no empty entry: "a\nb\n" gives two lines.
// The caller can therefore parse each entry as JSON.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST_F(TableToolTest, DumpsTheShippedFileOneRowPerLine) {
    const RunResult r = Run("dump " + Quoted(ShippedConfigPath()));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    size_t levels = 0, texts = 0;
    // Rises with each level row, so the rows must come out as List 1, 2, 3 and so on, without a
    // gap or a repeat.
    int expectedList = 1;
    for (const std::string& line : Lines(r.out)) {
        const nlohmann::json row = nlohmann::json::parse(line);  // every line is a JSON object
        if (row["table"] == "LevelData") {
            ++levels;
            EXPECT_EQ(row["List"], expectedList++);
        } else {
            ASSERT_EQ(row["table"], "language") << line;
            ++texts;
        }
    }
    EXPECT_EQ(levels, 300u);
    // A lower bound, unlike the exact level count above: texts can be added to the sources without
    // changing this test.
    EXPECT_GE(texts, 13u);
    // Searched in the raw text, because a parsed object no longer shows member order or spacing.
    // The closing \n also proves that nothing follows Level_step.
    EXPECT_NE(r.out.find("{\"table\":\"LevelData\",\"List\":1,\"ID\":1,\"Success_condition\":\"3,2\","
                         "\"Level_map\":1,\"Level_step\":20}\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("\"ID\":\"Level\",\"c_english\":\"Level\",\"c_chs\":\"关卡\""), std::string::npos);
}

TEST_F(TableToolTest, DumpLeavesOutFieldsARowDoesNotCarryAndKeepsFileOrder) {
    // The level row carries two of its five fields. The exact comparison below shows that the
    // other three are left out, not printed as null or 0, and that rows keep the order in which
    // they were written.
    TableWriter w;
    w.WriteRecord(Table::kLevelRowTag, [](TableWriter& f) {
        f.WriteInt32Field(LevelDataDefine::kList, 3);
        f.WriteInt32Field(LevelDataDefine::kLevel_step, 9);
    });
    w.WriteRecord(Table::kLanguageRowTag, [](TableWriter& f) {
        f.WriteStringField(0, "Level");
        f.WriteStringField(1, "Level");
        f.WriteStringField(2, "关卡");
    });
    const RunResult r = Run("dump " + Write("partial.bytes", FileOfBody(w)));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"table\":\"LevelData\",\"List\":3,\"Level_step\":9}\n"
              "{\"table\":\"language\",\"ID\":\"Level\",\"c_english\":\"Level\",\"c_chs\":\"关卡\"}\n");
}

TEST_F(TableToolTest, DumpOfADamagedFileSaysWhatIsWrongAndExitsNonZero) {
    const std::vector<uint8_t> good = ReadFile(ShippedConfigPath());
    // The damage below is placed relative to the start of the body, so the flipped byte and the
    // cut both fall behind the header.
    const size_t bodyAt = TableBodyOffset(good).value();

    std::vector<uint8_t> flipped = good;
    // Flips a single bit and keeps the length, so the size of the file gives no hint of the
    // damage.
    flipped[bodyAt + 100] ^= 0x20;
    std::vector<uint8_t> wrongMagic = good;
    wrongMagic[4] = 'X';
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(bodyAt + 50));
    // With a matching checksum the shortened file gets past the check that stops the flipped byte,
    // and the reader runs out of data inside a row instead. That is why this case expects 2 and
    // not 1.
    ASSERT_TRUE(ResignTableFile(cut));

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int exitCode;
        std::vector<std::string> says;
    };
    // Exit code 1 stands for a file refused by its checks and 2 for data that ends too early. The
    // runs after the loop add 3 for a path that can't be read as a file and 64 for a missing
    // argument.
    const Case cases[] = {
        {"flipped body byte", flipped, 1, {"combine file crack!", "4"}},
        {"wrong magic", wrongMagic, 1, {"combine file crack!", "result 1"}},
        {"cut inside a row, checksum fixed", cut, 2, {"Out of struct bound"}},
        {"empty file", {}, 2, {"Out of struct bound"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = Run("dump " + Write("damaged.bytes", c.bytes));
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        for (const std::string& text : c.says) EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << "no rows of a bad file are printed";
    }
    const RunResult missing = Run("dump " + Quoted(dir / "nothing.bytes"));
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos);
    EXPECT_EQ(Run("dump").exitCode, 64);
    const RunResult folder = Run("dump " + Quoted(dir));  // a folder is not a file, and no crash
    EXPECT_EQ(folder.exitCode, 3);
}

TEST_F(TableToolTest, DumpTakesTheResourcePathWithoutItsExtension) {
    // build/assets/Config is both the resource of the table file and the folder of the
    // configuration assets.
    const RunResult r = Run("dump " + Quoted(std::string(POMELADE_ASSETS_DIR) + "/Config"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The comma closes the number, so 300 is matched as a whole and not as the start of a longer
    // one.
    EXPECT_NE(r.out.find(R"("List":300,)"), std::string::npos);
}

TEST_F(TableToolTest, BuildingTheRealSourcesAgainGivesTheShippedFile) {
    const fs::path out = dir / "out" / "Config.bytes";  // the folder is made as needed
    const RunResult r = Run("build " + Quoted(fs::path(POMELADE_SOURCE_DIR) / "data" / "tables") + " " + Quoted(out));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Checked separately because warnings don't change the exit code: a build with a missing
    // language still ends with 0.
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
    // Compares byte for byte, so a change to the sources or to the writer fails here until the
    // shipped file agrees again.
    EXPECT_EQ(ReadFile(out.string()), ReadFile(ShippedConfigPath()));
}

TEST_F(TableToolTest, BuildRejectsBadSourcesAndLeavesTheOldFileAlone) {
    const fs::path src = dir / "src";
    fs::create_directories(src);
    const fs::path out = dir / "Config.bytes";
    WriteText(out, "old file");

    // Has no c_chs text, which is worth a warning but no error, so the failures in the loop come
    // from levels.json alone.
    const std::string goodText = R"({"table":"language","rows":[{"ID":"Level","c_english":"Level"}]})";
    struct Case {
        const char* name;
        std::string levels;
        std::string says;
    };
    const std::string head = R"({"table":"LevelData","rows":[)";
    // Each case adds its rows and the closing brackets to head; the first replaces the whole text.
    // Goals are pairs that begin with a fruit level: "5,2,7" leaves 7 without a partner, "5,2,5,1"
    // names level 5 twice, and "1,3" asks for level 1. 4294967296 is 2^32, one more than 32 bits
    // can hold.
    const Case cases[] = {
        {"not JSON", "{\"table\":", "levels.json: is not valid JSON"},
        {"odd goal items", head + R"({"List":1,"ID":1,"Success_condition":"5,2,7","Level_map":1,"Level_step":9}]})",
         "row 1: Success_condition \"5,2,7\": needs whole pairs"},
        {"a goal level twice",
         head + R"({"List":1,"ID":1,"Success_condition":"5,2,5,1","Level_map":1,"Level_step":9}]})", "is a goal twice"},
        {"goal of level 1",
         head + R"({"List":1,"ID":1,"Success_condition":"1,3","Level_map":1,"Level_step":9}]})", "fruit level 1"},
        {"spaces in goals",
         head + R"({"List":1,"ID":1,"Success_condition":"5, 2","Level_map":1,"Level_step":9}]})", "\" 2\""},
        {"duplicate List",
         head + R"({"List":1,"ID":1,"Success_condition":"3,2","Level_map":1,"Level_step":9},)" +
             R"({"List":1,"ID":2,"Success_condition":"3,2","Level_map":1,"Level_step":9}]})",
         "row 2: check point 1 is given twice (first in levels.json row 1)"},
        {"member given twice",
         head + R"({"List":1,"ID":1,"Success_condition":"3,2","Level_map":1,"Level_step":9,"Level_step":5}]})",
         "\"Level_step\" twice"},
        {"misspelt member",
         head + R"({"List":1,"ID":1,"Success_condition":"3,2","Level_map":1,"Level_steps":9}]})",
         "unknown member \"Level_steps\""},
        {"shape out of range",
         head + R"({"List":1,"ID":1,"Success_condition":"3,2","Level_map":9,"Level_step":9}]})", "Level_map"},
        {"not a whole number",
         head + R"({"List":1,"ID":1,"Success_condition":"3,2","Level_map":1,"Level_step":9.5}]})", "Level_step must"},
        {"too large", head + R"({"List":1,"ID":1,"Success_condition":"3,2","Level_map":1,"Level_step":4294967296}]})",
         "32 bits"},
    };
    // Both sources are written anew for each case but the output is not, so "old file" must
    // survive all the failed builds in turn.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(src / "language.json", goodText);
        WriteText(src / "levels.json", c.levels);
        const RunResult r = Run("build " + Quoted(src) + " " + Quoted(out));
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("was not written"), std::string::npos) << r.err;
        EXPECT_EQ(ReadText(out), "old file");
    }

    // Text rows: a key twice and a key with spaces around it are errors; a missing language a warning.
    WriteText(src / "levels.json", head + R"({"List":1,"ID":1,"Success_condition":"3,2","Level_map":1,"Level_step":9}]})");
    WriteText(src / "language.json",
              R"({"table":"language","rows":[{"ID":"Level","c_english":"Level"},{"ID":"Level","c_english":"x"},)"
              R"({"ID":" Level ","c_english":"y"}]})");
    // One run has to report both row 2 and row 3, so the tool may not stop at the first error it
    // finds.
    RunResult r = Run("build " + Quoted(src) + " " + Quoted(out));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("language.json: row 2: text \"Level\" is given twice"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("row 3: text \" Level \": the key has spaces around it"), std::string::npos) << r.err;
    // Every space the label trims counts, not only ASCII ones; spaces inside a key are its own.
    for (const char* key : {"\u00a0Level", "Level\u3000", "\ufeffLevel"}) {
        WriteText(src / "language.json", std::string(R"({"table":"language","rows":[{"ID":")") + key +
                                              R"(","c_english":"y"}]})");
        r = Run("build " + Quoted(src) + " " + Quoted(out));
        EXPECT_EQ(r.exitCode, 1) << key;
        EXPECT_NE(r.err.find("the key has spaces around it"), std::string::npos) << key << ": " << r.err;
    }

    // With the good texts back, and the valid level row still in levels.json, the same output path
    // is now overwritten. Decoding it proves that the old text is gone and that one row of each
    // table arrived.
    WriteText(src / "language.json", goodText);
    r = Run("build " + Quoted(src) + " " + Quoted(out));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("warning: language.json: row 1: text \"Level\" has no c_chs text"), std::string::npos) << r.err;
    Table table;
    ASSERT_TRUE(DecodeTableFile(ReadFile(out.string()), table).Ok());
    EXPECT_EQ(table.LevelData.size(), 1u);
    EXPECT_EQ(table.language.size(), 1u);
}
