/*
 * Checks that WriteWholeFile replaces a file completely or not at all, and that CanWriteFile
 * answers without leaving a trace. Each test works in its own temporary folder or on device files,
 * and failures must come back as false with a reason.
 */
#include "engine/io/FileWrite.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>

namespace {
namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct FileWriteTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pomelade-write-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
};

// A disk that fills up part-way: a file-size cap, as a full disk looks to the writer.
TEST_F(FileWriteTest, AFullDiskLeavesTheOldFileAndNoPartOfTheNew) {
    const fs::path file = dir / "report.json";
    std::ofstream(file) << "old report";
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the size cap raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write call returns an error that the writer can handle.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit drops, to 4096 bytes against the 65536 to be written. The hard limit
    // stays, so the process is allowed to raise the soft one again.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool ok = eng::WriteWholeFile(file, std::string(64 * 1024, 'x'), error);
    // Put back before the checks, because the cap applies to every file this process writes,
    // including a test report.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadBytes(file), "old report");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "a part file was left";

    ASSERT_TRUE(eng::WriteWholeFile(file, "new report", error)) << error;
    EXPECT_EQ(ReadBytes(file), "new report");
}

TEST_F(FileWriteTest, DevicesAreWrittenDirectlyAndTheirErrorsCount) {
    std::string error;
    EXPECT_TRUE(eng::WriteWholeFile("/dev/null", "bytes", error)) << error;
    // On Linux, /dev/full opens normally but fails each write with "no space left", so the error
    // has to come from writing.
    EXPECT_FALSE(eng::WriteWholeFile("/dev/full", "bytes", error));
    EXPECT_FALSE(error.empty());
}

TEST_F(FileWriteTest, CanWriteFileChecksWithoutLeavingAnything) {
    std::string error;
    EXPECT_TRUE(eng::CanWriteFile(dir / "new.json", error)) << error;
    EXPECT_FALSE(fs::exists(dir / "new.json"));
    EXPECT_FALSE(eng::CanWriteFile(dir / "missing" / "new.json", error));
    // An existing folder cannot be the target of a file write.
    EXPECT_FALSE(eng::CanWriteFile(dir, error));
}
}  // namespace
